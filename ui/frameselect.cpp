/*
 * Builds a six-tab chooser of which employees to select, plus the dialog and the function that ask
 * for it. The tab index is the kind: setKinds hides tabs, and GetSelection reads the current tab,
 * checks that its choice is made and returns the kind and a value. The SelectionSource supplies
 * every list and the employee details; the EmployeePicker picks the employee whose relationships
 * then fill the grid. SelectOption runs Tfrm_SELECT modally and copies the result and ticked
 * options out only when it is accepted.
 */
#include "ui/frameselect.h"

#include "platform/core/uiservices.h"
#include "ui/gradbtn.h"
#include "ui/useroptions.h"
#include "ui/uierrors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vb {

namespace {
// Each item keeps its id as item data. No item is preselected, so GetSelection refuses a combo the
// user has not touched.
QComboBox *lookup(QWidget *parent, const char *name, const QList<SelectionItem> &items)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    for (const SelectionItem &i : items)
        c->addItem(i.name, i.id);
    c->setCurrentIndex(-1);
    return c;
}

// Returns false, so a check can both report and fail in one return statement.
bool refuse(const QString &text)
{
    uiServices().error(text, QStringLiteral("Hiba"));
    return false;
}

// Both employee tabs get the same kind of button, and both buttons run chooseEmployee.
TGradBtn *pickerButton(QWidget *parent, const char *name)
{
    auto *b = new TGradBtn(QStringLiteral("Dolgozó &választás"), parent);
    b->setObjectName(QLatin1String(name));
    b->setFixedSize(120, 25);
    return b;
}
} // namespace

Tframe_SELECT::Tframe_SELECT(SelectionSource &source, EmployeePicker picker, QWidget *parent,
                             bool relationshipsNewestFirst)
    : QWidget(parent), source_(source), picker_(std::move(picker)), newestFirst_(relationshipsNewestFirst)
{
    setObjectName(QStringLiteral("frame_SELECT"));
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    // The order of the addTab calls gives each tab its index, which is the kind GetSelection
    // reports for it.
    pc_SELECT = new QTabWidget(this);
    pc_SELECT->setObjectName(QStringLiteral("pc_SELECT"));
    box->addWidget(pc_SELECT);

    auto *company = new QWidget;
    auto *companyText = new QLabel(
        QStringLiteral("Ha ezt az opciót választja, akkor a cég összes dolgozóját kiválasztotta"), company);
    companyText->setWordWrap(true);
    (new QVBoxLayout(company))->addWidget(companyText);
    pc_SELECT->addTab(company, QStringLiteral("&Cég"));

    auto *type = new QWidget;
    lc_JOGVISZONY = lookup(type, "lc_JOGVISZONY", source_.relationshipTypes());
    (new QFormLayout(type))->addRow(QStringLiteral("Jogviszony"), lc_JOGVISZONY);
    pc_SELECT->addTab(type, QStringLiteral("&Jogviszony"));

    // The group list is fetched once and fills the combos of both the group tab and the codes tab.
    const QList<SelectionItem> groups = source_.collectionGroups();
    auto *group = new QWidget;
    lc_GYUJTOKODCSOPORT = lookup(group, "lc_GYUJTOKODCSOPORT", groups);
    (new QFormLayout(group))->addRow(QStringLiteral("Gyüjtőkódcsoport"), lc_GYUJTOKODCSOPORT);
    pc_SELECT->addTab(group, QStringLiteral("Gyüjtőkódcsoport"));

    auto *codes = new QWidget;
    auto *codesForm = new QFormLayout(codes);
    lc_KODCSOPORT = lookup(codes, "lc_KODCSOPORT", groups);
    clb_GYUJTOKOD = new QListWidget(codes);
    clb_GYUJTOKOD->setObjectName(QStringLiteral("clb_GYUJTOKOD"));
    clb_GYUJTOKOD->setContextMenuPolicy(Qt::CustomContextMenu);
    codesForm->addRow(QStringLiteral("Gyüjtőkódcsoport"), lc_KODCSOPORT);
    codesForm->addRow(clb_GYUJTOKOD);
    pc_SELECT->addTab(codes, QStringLiteral("Gyüjtőkód"));
    // Picking a group replaces the code list with that group's codes, all unticked.
    connect(lc_KODCSOPORT, &QComboBox::currentIndexChanged, this, [this] { fillCodes(); });
    connect(clb_GYUJTOKOD, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu;
        menu.addAction(QStringLiteral("Összeset kijelől"), [this] { setAllTicked(true); });
        menu.addAction(QStringLiteral("Összes kijelőlést megszűnteti"), [this] { setAllTicked(false); });
        menu.exec(clb_GYUJTOKOD->mapToGlobal(at));
    });

    auto *one = new QWidget;
    auto *oneBox = new QVBoxLayout(one);
    btn_DOLGOZO = pickerButton(one, "btn_DOLGOZO");
    lb_DOLGOZO = new QLabel(one);
    lb_DOLGOZO->setObjectName(QStringLiteral("lb_DOLGOZO"));
    oneBox->addWidget(btn_DOLGOZO);
    oneBox->addWidget(lb_DOLGOZO);
    oneBox->addStretch(1);
    pc_SELECT->addTab(one, QStringLiteral("&Dolgozó"));

    auto *rel = new QWidget;
    auto *relBox = new QVBoxLayout(rel);
    btn_DOLGOZO2 = pickerButton(rel, "btn_DOLGOZO2");
    lb_DOLGOZO2 = new QLabel(rel);
    lb_DOLGOZO2->setObjectName(QStringLiteral("lb_DOLGOZO2"));
    gr_JOGVISZONY = new QTableWidget(0, 3, rel);
    gr_JOGVISZONY->setObjectName(QStringLiteral("gr_JOGVISZONY"));
    gr_JOGVISZONY->setHorizontalHeaderLabels({QStringLiteral("Kezdete"), QStringLiteral("Vége"), QStringLiteral("Megnevezés")});
    gr_JOGVISZONY->setSelectionBehavior(QAbstractItemView::SelectRows);
    gr_JOGVISZONY->setSelectionMode(QAbstractItemView::SingleSelection);
    gr_JOGVISZONY->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gr_JOGVISZONY->horizontalHeader()->setStretchLastSection(true);
    relBox->addWidget(btn_DOLGOZO2);
    relBox->addWidget(lb_DOLGOZO2);
    relBox->addWidget(gr_JOGVISZONY);
    pc_SELECT->addTab(rel, QStringLiteral("Dolgozó jogviszony"));

    // Choosing on either tab sets the one employee that both tabs share.
    for (TGradBtn *b : {btn_DOLGOZO, btn_DOLGOZO2})
        connect(b, &QAbstractButton::clicked, this, [this] { runGuarded([this] { chooseEmployee(); }); });
}

void Tframe_SELECT::setKinds(const QSet<int> &kinds)
{
    int first = -1;
    // For kinds {2, 4} the group and employee tabs are shown and the group tab becomes current. An
    // empty set hides every tab and leaves the current index as it was.
    for (int i = 0; i < pc_SELECT->count(); ++i) {
        const bool shown = kinds.contains(i);
        pc_SELECT->setTabVisible(i, shown);
        if (shown && first < 0)
            first = i;
    }
    if (first >= 0)
        pc_SELECT->setCurrentIndex(first);
}

int Tframe_SELECT::currentKind() const
{
    return pc_SELECT->currentIndex();
}

void Tframe_SELECT::fillCodes()
{
    clb_GYUJTOKOD->clear();
    // With no group chosen, the list stays empty.
    if (lc_KODCSOPORT->currentIndex() < 0)
        return;
    for (const SelectionItem &code : source_.collectionCodes(lc_KODCSOPORT->currentData().toInt())) {
        auto *item = new QListWidgetItem(code.name, clb_GYUJTOKOD);
        // The code's id is kept under Qt::UserRole for GetSelection.
        item->setData(Qt::UserRole, code.id);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

void Tframe_SELECT::setAllTicked(bool on)
{
    for (int i = 0; i < clb_GYUJTOKOD->count(); ++i)
        clb_GYUJTOKOD->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void Tframe_SELECT::chooseEmployee()
{
    // Without a picker, or when the picker returns nothing, any earlier employee is dropped.
    employee_ = picker_ ? picker_() : std::nullopt;
    showEmployee();
}

void Tframe_SELECT::showEmployee()
{
    // Cleared first, so an empty choice leaves an empty grid and blank labels.
    relationships_.clear();
    gr_JOGVISZONY->setRowCount(0);
    QString shown;
    if (employee_) {
        // If the source knows no such employee, the labels stay blank but the relationships are
        // still listed.
        if (const auto e = source_.employee(*employee_))
            shown = e->code + QStringLiteral("  ") + e->name;
        relationships_ = source_.relationships(*employee_, newestFirst_);
    }
    lb_DOLGOZO->setText(shown);
    lb_DOLGOZO2->setText(shown);
    gr_JOGVISZONY->setRowCount(int(relationships_.size()));
    // Dates show as year.month.day; an invalid date shows as empty text.
    const QString format = QStringLiteral("yyyy.MM.dd");
    for (int r = 0; r < relationships_.size(); ++r) {
        const SelectionRelationship &rel = relationships_[r];
        gr_JOGVISZONY->setItem(r, 0, new QTableWidgetItem(rel.start.toString(format)));
        gr_JOGVISZONY->setItem(r, 1, new QTableWidgetItem(rel.end.toString(format)));
        gr_JOGVISZONY->setItem(r, 2, new QTableWidgetItem(rel.type));
    }
    // The first relationship is selected, so the relationship tab has a choice as soon as an
    // employee is picked.
    if (!relationships_.isEmpty())
        gr_JOGVISZONY->selectRow(0);
}

// On success it sets kind and value. On failure it leaves both as they were, after an error
// message except on an unknown tab.
bool Tframe_SELECT::GetSelection(int &kind, QVariant &value)
{
    const int k = currentKind();
    switch (k) {
    // Company needs no value and leaves the caller's value untouched.
    case Company:
        break;
    case RelationshipType:
        if (lc_JOGVISZONY->currentIndex() < 0)
            return refuse(QStringLiteral("Nem választott jogviszony típust!"));
        value = lc_JOGVISZONY->currentData();
        break;
    case CollectionGroup:
        if (lc_GYUJTOKODCSOPORT->currentIndex() < 0)
            return refuse(QStringLiteral("Nem választott gyüjtőkódcsoportot!"));
        value = lc_GYUJTOKODCSOPORT->currentData();
        break;
    case CollectionCodes: {
        if (lc_KODCSOPORT->currentIndex() < 0)
            return refuse(QStringLiteral("Nem választott gyüjtőkódcsoportot!"));
        QList<int> ids;
        for (int i = 0; i < clb_GYUJTOKOD->count(); ++i)
            if (clb_GYUJTOKOD->item(i)->checkState() == Qt::Checked)
                ids << clb_GYUJTOKOD->item(i)->data(Qt::UserRole).toInt();
        if (ids.isEmpty())
            return refuse(QStringLiteral("Nem választott gyüjtőkódot!"));
        // A 0 is appended after the ticked ids: ticking codes 3 and 7 gives {3, 7, 0}.
        ids << 0;
        value = QVariant::fromValue(ids);
        break;
    }
    case Employee:
        if (!employee_)
            return refuse(QStringLiteral("Nem választott dolgozót!"));
        value = *employee_;
        break;
    case EmployeeRelationship: {
        if (!employee_)
            return refuse(QStringLiteral("Nem választott dolgozót!"));
        const int row = gr_JOGVISZONY->currentRow();
        // The row is checked against the relationship list, which the grid holds row for row.
        if (row < 0 || row >= relationships_.size())
            return refuse(QStringLiteral("Nem választott jogviszonyt!"));
        value = relationships_[row].id;
        break;
    }
    // A tab index outside the six kinds fails without a message.
    default:
        return false;
    }
    kind = k;
    return true;
}

// --- Tfrm_SELECT / SelectOption -----------------------------------------------------------

Tfrm_SELECT::Tfrm_SELECT(SelectionSource &source, EmployeePicker picker, QWidget *parent) : Tfrm_CUSTOM_BASE(parent)
{
    setWindowTitle(QStringLiteral("Válasszon opciót"));
    setPosition(FormPosition::ScreenCenter);
    auto *box = new QVBoxLayout(this);
    // The frame is asked for relationships with the newest-first flag set.
    frame = new Tframe_SELECT(source, std::move(picker), this, true);
    box->addWidget(frame);
    // Leavers and EFO entries are included by default; separate pages start off.
    cb_KILEPETTEK = new QCheckBox(QStringLiteral("Kilépettek is legyenek rajta"), this);
    cb_KILEPETTEK->setObjectName(QStringLiteral("cb_KILEPETTEK"));
    cb_KILEPETTEK->setChecked(true);
    cb_EFO = new QCheckBox(QStringLiteral("EFO fogl. is legyenek rajta"), this);
    cb_EFO->setObjectName(QStringLiteral("cb_EFO"));
    cb_EFO->setChecked(true);
    cb_KULONLAP = new QCheckBox(QStringLiteral("Minden dolgozó külön lapon"), this);
    cb_KULONLAP->setObjectName(QStringLiteral("cb_KULONLAP"));
    for (QCheckBox *c : {cb_KILEPETTEK, cb_EFO, cb_KULONLAP})
        box->addWidget(c);
    btn_TOVABB = new TGradBtn(QStringLiteral("&Tovább"), this);
    btn_TOVABB->setObjectName(QStringLiteral("btn_TOVABB"));
    btn_TOVABB->setFixedSize(75, 25);
    box->addWidget(btn_TOVABB, 0, Qt::AlignRight);
    // Accepts only when the frame's selection passes its checks; after a refusal the dialog stays
    // open for another try.
    connect(btn_TOVABB, &QAbstractButton::clicked, this, [this] {
        runGuarded([this] {
            if (frame->GetSelection(kind, value))
                accept();
        });
    });
    runGuarded([this] {
        // The Esc and Enter behaviour comes from the user's options.
        setEscToClose(userSwitch(QStringLiteral("EDIT_ESCTOCLOSE")));
        setEnterToNextControl(userSwitch(QStringLiteral("EDIT_ENTERTONEXT")));
    });
}

// options is a bit mask: 1 shows the leavers box, 2 the EFO box and 4 the separate-pages box. Each
// flag is written back only when its bit is set: with options 5, includeLeavers and separatePages
// are set and includeSimplified is left alone.
bool SelectOption(SelectionSource &source, EmployeePicker picker, const QSet<int> &kinds, int &kind, QVariant &value,
                  bool &includeLeavers, bool &includeSimplified, bool &separatePages, int options)
{
    Tfrm_SELECT dlg(source, std::move(picker));
    dlg.cb_KILEPETTEK->setVisible(options & 1);
    dlg.cb_EFO->setVisible(options & 2);
    dlg.cb_KULONLAP->setVisible(options & 4);
    dlg.frame->setKinds(kinds);
    // The incoming value is put into the dialog, so a company selection hands it back unchanged.
    dlg.value = value;
    // On cancel nothing is written and false is returned.
    if (dlg.exec() != QDialog::Accepted)
        return false;
    kind = dlg.kind;
    value = dlg.value;
    if (options & 1)
        includeLeavers = dlg.cb_KILEPETTEK->isChecked();
    if (options & 2)
        includeSimplified = dlg.cb_EFO->isChecked();
    if (options & 4)
        separatePages = dlg.cb_KULONLAP->isChecked();
    return true;
}

} // namespace vb
