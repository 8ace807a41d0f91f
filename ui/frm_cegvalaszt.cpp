/*
 * Dialogs for choosing companies. Tfrm_CEGVALASZT lists company names and accepts once a row is
 * selected; a double-click acts as the OK button. Tfrm_CEGVALASZTMULTI shows a table with a tick
 * column, name, tax number and tax identifier, plus three combo columns in mnyp2006 mode; its
 * Validate copies the table into the bound rows and lets ValidateMultiCompanyChoice judge them.
 * The two factory functions wrap the dialogs as the picker callbacks the chooser logic takes, and
 * the multi picker edits a copy that it hands back only on acceptance.
 */
#include "ui/frm_cegvalaszt.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vb {

Tfrm_CEGVALASZT::Tfrm_CEGVALASZT(const std::vector<CompanyRow> &rows, int preselect, QWidget *parent) : Tfrm_CUSTOMDIALOG(parent)
{
    setWindowTitle(QStringLiteral("Cég választás"));
    gr_CEGEK = new QListWidget(this);
    gr_CEGEK->setObjectName(QStringLiteral("gr_CEGEK"));
    for (const CompanyRow &r : rows)
        gr_CEGEK->addItem(r.CEGNEV);
    // A preselect outside the list, e.g. -1, leaves no row current, so Validate refuses until the
    // user picks one.
    gr_CEGEK->setCurrentRow(preselect);
    contentLayout()->addWidget(gr_CEGEK);
    btn_OK()->setText(QStringLiteral("Választ"));
    btn_CANCEL()->hide();
    // A double-click goes through the OK button, the same path as clicking it.
    connect(gr_CEGEK, &QListWidget::itemDoubleClicked, this, [this] { btn_OK()->click(); });
}

bool Tfrm_CEGVALASZT::Validate(QString &) { return gr_CEGEK->currentRow() >= 0; }

// rows_ refers to the vector passed in; takeRows writes into it during Validate, so that vector
// must outlive the dialog.
Tfrm_CEGVALASZTMULTI::Tfrm_CEGVALASZTMULTI(std::vector<MultiCompanyRow> &rows, const QString &label, bool mnyp2006, QWidget *parent)
    : Tfrm_CUSTOMDIALOG(parent), rows_(rows), mnyp2006_(mnyp2006)
{
    setWindowTitle(QStringLiteral("Cég választása"));
    lb_INFO = new QLabel(label, this);
    lb_INFO->setWordWrap(true);
    contentLayout()->addWidget(lb_INFO);
    QStringList headers{QStringLiteral("V"), QStringLiteral("Cégnév"), QStringLiteral("Adószám"), QStringLiteral("Adóazonosító")};
    if (mnyp2006)
        headers << QStringLiteral("Típus") << QStringLiteral("Jelleg") << QStringLiteral("Fajta");
    // Columns: 0 is the tick, 1 to 3 are the texts, and 4 to 6 are combos that exist only in
    // mnyp2006 mode.
    gr_CEGEK = new QTableWidget(int(rows.size()), int(headers.size()), this);
    gr_CEGEK->setObjectName(QStringLiteral("gr_CEGEK"));
    gr_CEGEK->setHorizontalHeaderLabels(headers);
    gr_CEGEK->verticalHeader()->hide();
    // Combos are cell widgets that takeRows reads back; a current value not in the list leaves the
    // first entry selected, which is the empty one where that is allowed.
    auto combo = [this](int row, int col, const QStringList &values, const QString &current, bool allowEmpty) {
        auto *box = new QComboBox(gr_CEGEK);
        if (allowEmpty)
            box->addItem(QString());
        box->addItems(values);
        box->setCurrentText(current);
        gr_CEGEK->setCellWidget(row, col, box);
    };
    for (int i = 0; i < int(rows.size()); ++i) {
        auto *tick = new QTableWidgetItem;
        tick->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        tick->setCheckState(rows[size_t(i)].SEL ? Qt::Checked : Qt::Unchecked);
        gr_CEGEK->setItem(i, 0, tick);
        const CompanyRow &c = rows[size_t(i)].Company;
        int col = 1;
        for (const QString &text : {c.CEGNEV, c.ADOSZAM, c.ADOAZONOSITO}) {
            auto *item = new QTableWidgetItem(text);
            // Text cells can be selected but not edited.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            gr_CEGEK->setItem(i, col++, item);
        }
        if (mnyp2006) {
            // The type has no empty entry, so an unknown type shows the first of TipusValues;
            // Jelleg and Fajta may stay empty.
            combo(i, 4, TipusValues, rows[size_t(i)].TIPUS, false);
            combo(i, 5, JellegValues, rows[size_t(i)].JELLEG, true);
            combo(i, 6, FajtaValues, rows[size_t(i)].FAJTA, true);
        }
    }
    // The context menu lists the widget's actions, the tick-all and untick-all added below.
    gr_CEGEK->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto tickAll = [this](Qt::CheckState s) {
        for (int i = 0; i < gr_CEGEK->rowCount(); ++i)
            gr_CEGEK->item(i, 0)->setCheckState(s);
    };
    auto *all = new QAction(QStringLiteral("Összes céget kijelől"), gr_CEGEK);
    connect(all, &QAction::triggered, this, [tickAll] { tickAll(Qt::Checked); });
    auto *none = new QAction(QStringLiteral("Az összes jelőlést megszűnteti"), gr_CEGEK);
    connect(none, &QAction::triggered, this, [tickAll] { tickAll(Qt::Unchecked); });
    gr_CEGEK->addAction(all);
    gr_CEGEK->addAction(none);
    contentLayout()->addWidget(gr_CEGEK);
}

// Copies the ticks, and in mnyp2006 mode the combo texts, back into rows_; table row i is
// rows_[i], as the constructor built them.
void Tfrm_CEGVALASZTMULTI::takeRows()
{
    for (int i = 0; i < gr_CEGEK->rowCount(); ++i) {
        MultiCompanyRow &r = rows_[size_t(i)];
        r.SEL = gr_CEGEK->item(i, 0)->checkState() == Qt::Checked;
        if (mnyp2006_) {
            r.TIPUS = static_cast<QComboBox *>(gr_CEGEK->cellWidget(i, 4))->currentText();
            r.JELLEG = static_cast<QComboBox *>(gr_CEGEK->cellWidget(i, 5))->currentText();
            r.FAJTA = static_cast<QComboBox *>(gr_CEGEK->cellWidget(i, 6))->currentText();
        }
    }
}

bool Tfrm_CEGVALASZTMULTI::Validate(QString &errorText)
{
    takeRows();
    // An empty error text means the choice is accepted.
    errorText = ValidateMultiCompanyChoice(rows_);
    return errorText.isEmpty();
}

CompanyPicker CompanyPickerDialog(QWidget *parent)
{
    return [parent](const std::vector<CompanyRow> &rows, int preselect) -> std::optional<int> {
        Tfrm_CEGVALASZT dialog(rows, preselect, parent);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        // The index is not negative, because Validate accepted only with a row selected.
        return dialog.gr_CEGEK->currentRow();
    };
}

MultiCompanyDialog MultiCompanyPickerDialog(bool mnyp2006, QWidget *parent)
{
    return [mnyp2006, parent](std::vector<MultiCompanyRow> &rows, const QString &label) {
        // Works on a copy, so a cancelled dialog leaves the caller's rows unchanged even though
        // Validate wrote into the copy.
        std::vector<MultiCompanyRow> edited = rows;
        Tfrm_CEGVALASZTMULTI dialog(edited, label, mnyp2006, parent);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        rows = edited;
        return true;
    };
}

} // namespace vb
