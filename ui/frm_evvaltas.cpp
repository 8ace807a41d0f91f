/*
 * Dialogs of the first start and of the year change. The first-start dialog shows fixed texts with
 * Continue and Exit buttons. The year dialog offers a year in the working range with the current
 * year preset. The question dialog shows the two carry-over ticks and hides those that
 * YearChangeQuestionsFor rules out for the year. ChangeYearDialog passes the chosen year, or
 * nullopt when cancelled, to ChangeYear; AskYearChangeOptionsDialog returns the ticks, or nullopt
 * when cancelled.
 */
#include "ui/frm_evvaltas.h"

#include "app/appconfig.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vb {

Tfrm_FIRSTSTART::Tfrm_FIRSTSTART(QWidget *parent) : Tfrm_CUSTOMDIALOG(parent)
{
    setWindowTitle(FirstStartCaption);
    auto *heading = new QLabel(FirstStartHeading, this);
    heading->setAlignment(Qt::AlignCenter);
    auto *text = new QLabel(FirstStartLines.join(u'\n'), this);
    contentLayout()->addWidget(heading);
    contentLayout()->addWidget(text);
    btn_OK()->setText(QStringLiteral("Folytatás"));
    btn_OK()->setDefault(true);
    btn_CANCEL()->setText(QStringLiteral("Kilépés"));
}

Tfrm_EVVALTAS::Tfrm_EVVALTAS(int year, QWidget *parent) : Tfrm_CUSTOMDIALOG(parent)
{
    setWindowTitle(QStringLiteral("Évváltás"));
    contentLayout()->addWidget(new QLabel(QStringLiteral("Kérem a használni kívánt évet :"), this));
    se_EV = new QSpinBox(this);
    se_EV->setObjectName(QStringLiteral("se_EV"));
    // The spin box keeps values within MinimumWorkingYear and MaximumWorkingYear(), so a current
    // year outside that range shows clamped to it.
    se_EV->setRange(MinimumWorkingYear, MaximumWorkingYear());
    se_EV->setValue(year);
    contentLayout()->addWidget(se_EV);
    auto *note = new QLabel(YearChangeNote, this);
    note->setWordWrap(true);
    contentLayout()->addWidget(note);
    btn_OK()->setText(QStringLiteral("Évet vált"));
}

Tfrm_EVVALTASQUESTION::Tfrm_EVVALTASQUESTION(int year, QWidget *parent) : Tfrm_CUSTOMDIALOG(parent)
{
    setWindowTitle(QStringLiteral("Évváltás"));
    const YearChangeQuestions q = YearChangeQuestionsFor(year);
    auto add = [this](const QString &question, const char *name, bool visible) {
        auto *label = new QLabel(question, this);
        label->setWordWrap(true);
        auto *box = new QCheckBox(CarryOverTick, this);
        box->setObjectName(QString::fromLatin1(name));
        // A hidden question's box still exists and starts unticked, so it reports false.
        label->setVisible(visible);
        box->setVisible(visible);
        contentLayout()->addWidget(label);
        contentLayout()->addWidget(box);
        return box;
    };
    cb_ADOJOVAIRAS = add(TaxCreditQuestion, "cb_ADOJOVAIRAS", q.TaxCredit);
    cb_EHO = add(HealthContributionQuestion, "cb_EHO", q.HealthContribution);
    btn_OK()->setText(QStringLiteral("Tovabb"));
    btn_CANCEL()->hide();
}

bool ChangeYearDialog(QWidget *parent)
{
    Tfrm_EVVALTAS dialog(AppConfig().Company.Year, parent);
    std::optional<int> chosen;
    // A cancelled dialog leaves chosen empty, and ChangeYear is still called with nullopt.
    if (dialog.exec() == QDialog::Accepted)
        chosen = dialog.se_EV->value();
    return ChangeYear(chosen);
}

std::optional<YearCarryOver> AskYearChangeOptionsDialog(const YearChangeQuestions &, QWidget *parent)
{
    // The dialog works out which questions to show from the configured company year.
    Tfrm_EVVALTASQUESTION dialog(AppConfig().Company.Year, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Boxes of hidden questions were never ticked, so a question that does not apply yields false.
    return YearCarryOver{dialog.cb_ADOJOVAIRAS->isChecked(), dialog.cb_EHO->isChecked()};
}

} // namespace vb
