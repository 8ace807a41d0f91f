/*
 * Manages the users of the system database through four windows. A browse window lists the users
 * and adds password and rights actions, and there are also a record dialog, a password dialog and
 * a rights dialog. The rights dialog holds a tree of action rights, templates and company access.
 * Tfrm_USER shows only NEV, keys rows on USERID and treats user 1 specially: that user cannot be
 * deleted and its rights cannot be edited. The record and password dialogs pass both boxes to
 * Tdm_USER::ApplyPasswords before commit. Tfrm_USERJOGOK sets filling_ during its own fills, so
 * only user clicks reach ToggleRight and applyTemplate.
 */
#include "ui/frm_user.h"

#include "platform/core/berexception.h"
#include "platform/core/uiservices.h"
#include "platform/db/ibextdataset.h"
#include "platform/db/transaction.h"
#include "ui/filteredit.h"
#include "ui/ibextdialogdataset.h"
#include "ui/uierrors.h"
#include "ui/velmoradbgrid.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vb {

namespace {

// The box is masked and given an object name so it can be found by that name.
QLineEdit *passwordBox(QWidget *parent, const QString &name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setEchoMode(QLineEdit::Password);
    return e;
}

// The record and password dialogs refuse two different passwords with both boxes emptied.
void applyPasswords(Tdm_USER *dm, QLineEdit *password, QLineEdit *check)
{
    // On rejection both boxes are emptied, focus returns to the first box, and the same exception
    // is rethrown to the caller.
    try {
        dm->ApplyPasswords(password->text(), check->text());
    } catch (const ber_EXCEPTION &) {
        password->clear();
        check->clear();
        password->setFocus();
        throw;
    }
}

bool isEditing(const db::TIBExtDataSet &ds)
{
    // Field writes happen only while the dataset is in edit or insert state.
    return ds.state() == db::DataSetState::Edit || ds.state() == db::DataSetState::Insert;
}

} // namespace

// ---- Tfrm_USER ----

Tfrm_USER::Tfrm_USER(Tdm_USER *dm, db::Connection &systemDatabase, QWidget *parent)
    : Tfrm_BASE_BROWSE(parent), dm_(dm), systemDatabase_(systemDatabase)
{
    setWindowTitle(QStringLiteral("Felhasználók"));
    AttachDataModule(dm);
    db::TIBExtDataSet &ds = dm->eds_USERS;
    // Every field except NEV is hidden in the grid.
    for (int i = 0; i < ds.fieldCount(); ++i)
        ds.field(i).Visible = ds.field(i).FieldName == QLatin1String("NEV");
    gr_BROWSE()->KeyField = QStringLiteral("USERID");
    gr_BROWSE()->Sortablecolumns = {QStringLiteral("NEV")};
    // Delete is disabled whenever the current row is user 1.
    setOnActionEnabled([this](Tfrm_CUSTOM_BASEBROWSE *, QObject *a, bool &enabled) {
        if (a->objectName() == QLatin1String("a_EDIT_DELETE") && currentUserId() == 1)
            enabled = false;
    });

    password_ = new QAction(QStringLiteral("&Jelszó"), this);
    password_->setObjectName(QStringLiteral("a_EGYEB_PASSWORD"));
    rights_ = new QAction(QStringLiteral("Jogos&ultságok"), this);
    rights_->setObjectName(QStringLiteral("a_EGYEB_JOGOSULTSAG"));
    connect(password_, &QAction::triggered, this, [this] { runGuarded([this] { ChangePassword(); }); });
    connect(rights_, &QAction::triggered, this, [this] { runGuarded([this] { EditRights(); }); });
    // The menu entries are added only if the base form has a tb_MENU bar; the buttons below are
    // added either way.
    if (auto *menu = findChild<QMenuBar *>(QStringLiteral("tb_MENU"))) {
        QMenu *other = menu->addMenu(QStringLiteral("&Egyéb"));
        other->addAction(password_);
        other->addAction(rights_);
    }
    // The last item in the button column is a stretch, so the new buttons are placed just before
    // it, in order.
    int at = buttonColumn()->count() - 1; // above the stretch
    for (auto [a, name] : {std::pair{password_, "btn_PASSWORD"}, std::pair{rights_, "btn_JOGOSULTSAG"}}) {
        auto *b = new QPushButton(a->text(), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        // Each button triggers its action and copies the action's enabled state whenever
        // QAction::changed fires.
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        connect(a, &QAction::changed, b, [a, b] { b->setEnabled(a->isEnabled()); });
        buttonColumn()->insertWidget(at++, b);
    }

    // The dataset is opened before BrowseCreate attaches it. The filter then matches NEV from its
    // start.
    ds.open();
    BrowseCreate(&ds);
    bfe_FIELD()->setDisplayFields({{QStringLiteral("Név"), QStringLiteral("NEV"), TCharcases::ecNormal, {}, 30, TFiltermethod::fmStartingwith}});
    bfe_FIELD()->setDefaultField(QStringLiteral("NEV"));
    // Each call creates a new edit dialog over the same data module.
    setEditDialogClass([dm](QWidget *parent) { return new Tfrm_USERMOD(dm, parent); });
    UpdateBrowseActions();
}

int Tfrm_USER::currentUserId() const
{
    db::TIBExtDataSet &ds = dm_->eds_USERS;
    // With no open or non-empty dataset the result is -1, which disables both extra actions.
    if (!ds.active() || ds.isEmpty())
        return -1;
    return int(ds.fieldByName(QStringLiteral("USERID")).asInteger());
}

void Tfrm_USER::UpdateBrowseActions()
{
    Tfrm_BASE_BROWSE::UpdateBrowseActions();
    // Until the actions exist, only the base update is done.
    if (!password_)
        return;
    const int id = currentUserId();
    // For example, id -1 disables both actions, id 1 allows only the password action, and id 5
    // allows both.
    password_->setEnabled(id > 0);
    rights_->setEnabled(id > 0 && id != 1);
}

void Tfrm_USER::ChangePassword()
{
    db::TIBExtDataSet &ds = dm_->eds_USERS;
    if (ds.isEmpty())
        return;
    // The data module name stays exposed while the dialog runs. The scope guard hides it on every
    // exit, including when edit or exec throws.
    ExposeDataModuleName();
    auto hide = qScopeGuard([this] { HideDataModuleName(); });
    Tfrm_USERPWDMOD dialog(dm_);
    dialog.setWindowTitle(QStringLiteral("Jelszó megadása (%1)").arg(ds.fieldByName(QStringLiteral("NEV")).asString()));
    AddIBExtDataset(&dialog, ds);
    // The dialog is attached to the dataset first; then the row goes into edit with ProtectedEdit
    // off.
    ds.ProtectedEdit = false;
    ds.edit();
    dialog.exec();
}

void Tfrm_USER::EditRights()
{
    const int id = currentUserId();
    if (id <= 0)
        return;
    // User 1 is refused here too, not only through the disabled action.
    if (id == 1)
        throw ber_EXCEPTION(AdminRightsText);
    // The name is cut to 255 characters before it goes into the rights dialog's title.
    ShowUserRights(systemDatabase_, id, dm_->eds_USERS.fieldByName(QStringLiteral("NEV")).asString().left(255), this);
}

// ---- Tfrm_USERMOD ----

Tfrm_USERMOD::Tfrm_USERMOD(Tdm_USER *dm, QWidget *parent) : Tfrm_BASEDBDIALOG_SIMPLE(parent), dm_(dm)
{
    setObjectName(QStringLiteral("frm_USERMOD"));
    db::TIBExtDataSet &ds = dm->eds_USERS;
    // The title depends on insert state: a new user has no name yet to show.
    const bool inserting = ds.state() == db::DataSetState::Insert;
    setWindowTitle(inserting ? QStringLiteral("Felhasználó adatai")
                             : QStringLiteral("Felhasználó adatai (%1)").arg(ds.fieldByName(QStringLiteral("NEV")).asString()));
    auto *form = new QFormLayout(ClientPanel());
    nev_ = new QLineEdit(ClientPanel());
    nev_->setObjectName(QStringLiteral("ed_NEV"));
    nev_->setMaxLength(30);
    login_ = new QLineEdit(ClientPanel());
    login_->setObjectName(QStringLiteral("ed_LOGINNAME"));
    login_->setMaxLength(15);
    password_ = passwordBox(ClientPanel(), QStringLiteral("ed_PASSWORD"));
    check_ = passwordBox(ClientPanel(), QStringLiteral("ed_PASSWORD2"));
    form->addRow(QStringLiteral("Teljes név"), nev_);
    form->addRow(QStringLiteral("Bejelentkezési azonosító"), login_);
    form->addRow(QStringLiteral("Jelszó"), password_);
    form->addRow(QStringLiteral("Jelszó az ellenőrzéshez :"), check_);
    nev_->setText(ds.fieldByName(QStringLiteral("NEV")).asString());
    login_->setText(ds.fieldByName(QStringLiteral("LOGINNAME")).asString());
    if (ds.state() == db::DataSetState::Edit) {
        // Passwords change through "&Jelszó"; the administrator keeps his name.
        password_->setEnabled(false);
        check_->setEnabled(false);
        if (ds.fieldByName(QStringLiteral("USERID")).asInteger() == 1)
            nev_->setEnabled(false);
    }
    // Each keystroke writes the field while the row is editable; an emptied box stores NULL rather
    // than an empty string.
    auto set = [&ds](const char *field, const QString &v) {
        if (isEditing(ds))
            ds.fieldByName(QString::fromLatin1(field)).setValue(v.isEmpty() ? QVariant() : QVariant(v));
    };
    connect(nev_, &QLineEdit::textChanged, this, [set](const QString &t) { set("NEV", t); });
    connect(login_, &QLineEdit::textChanged, this, [set](const QString &t) { set("LOGINNAME", t); });
    // Passwords are applied only when inserting; in edit state the boxes are disabled and left
    // alone.
    setOnBeforeCommit([this](Tfrm_CUSTOM_BASEDBDIALOG *, bool &) {
        if (dm_->eds_USERS.state() == db::DataSetState::Insert)
            applyPasswords(dm_, password_, check_);
    });
}

// ---- Tfrm_USERPWDMOD ----

Tfrm_USERPWDMOD::Tfrm_USERPWDMOD(Tdm_USER *dm, QWidget *parent) : Tfrm_BASEDBDIALOG_SIMPLE(parent)
{
    setObjectName(QStringLiteral("frm_USERPWDMOD"));
    setWindowTitle(QStringLiteral("Jelszó megadása"));
    auto *form = new QFormLayout(ClientPanel());
    password_ = passwordBox(ClientPanel(), QStringLiteral("ed_PASSWORD"));
    check_ = passwordBox(ClientPanel(), QStringLiteral("ed_PASSWORD2"));
    form->addRow(QStringLiteral("Jelszó :"), password_);
    form->addRow(QStringLiteral("Jelszó az ellenőrzéshez :"), check_);
    // Every commit of this dialog applies the passwords, so a refusal throws out of the commit.
    setOnBeforeCommit([this, dm](Tfrm_CUSTOM_BASEDBDIALOG *, bool &) { applyPasswords(dm, password_, check_); });
}

// ---- Tfrm_USERJOGOK ----

Tfrm_USERJOGOK::Tfrm_USERJOGOK(Tdm_USERJOGOK *dm, QWidget *parent) : Tfrm_BASEDBDIALOG_SIMPLE(parent), dm_(dm)
{
    setObjectName(QStringLiteral("frm_USERJOGOK"));
    setWindowTitle(QStringLiteral("Jogosultságok beállítása"));
    setSizeGripEnabled(true);
    resize(560, 600);
    auto *layout = new QVBoxLayout(ClientPanel());
    auto *pages = new QTabWidget(ClientPanel());
    pages->setObjectName(QStringLiteral("pc_JOGOK"));
    layout->addWidget(pages);

    auto *actionsPage = new QWidget(pages);
    actionsPage->setObjectName(QStringLiteral("ts_MUVELET"));
    auto *al = new QVBoxLayout(actionsPage);
    auto *chooser = new QFormLayout;
    templates_ = new QComboBox(actionsPage);
    templates_->setObjectName(QStringLiteral("cb_JOGSABLON"));
    chooser->addRow(QStringLiteral("Jogosultsági sablon"), templates_);
    al->addLayout(chooser);
    tree_ = new QTreeWidget(actionsPage);
    tree_->setObjectName(QStringLiteral("tv_JOGOK"));
    tree_->setHeaderHidden(true);
    tree_->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The tree's context menu offers saving the current rights as a template.
    auto *addTemplate = new QAction(QStringLiteral("Hozzáadás a sablonokhoz"), tree_);
    addTemplate->setObjectName(QStringLiteral("mi_ADDTOTEMPLATES"));
    tree_->addAction(addTemplate);
    al->addWidget(tree_, 1);
    pages->addTab(actionsPage, QStringLiteral("Művelet hozzáférés"));

    auto *companyPage = new QWidget(pages);
    companyPage->setObjectName(QStringLiteral("ts_CEG"));
    auto *cl = new QVBoxLayout(companyPage);
    companies_ = new QListWidget(companyPage);
    companies_->setObjectName(QStringLiteral("clb_COMPANIES"));
    cl->addWidget(companies_);
    pages->addTab(companyPage, QStringLiteral("Cég hozzáférés"));

    // The administrator may do everything: his rights are shown but cannot be changed.
    tree_->setEnabled(dm->UserId() != 1);
    templates_->setEnabled(dm->UserId() != 1);

    connect(addTemplate, &QAction::triggered, this, [this] { runGuarded([this] { AddToTemplates(); }); });
    // Signals caused by the dialog's own fills are ignored through filling_; changes made by the
    // user run guarded.
    connect(templates_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!filling_)
            runGuarded([this, i] { applyTemplate(i); });
    });
    connect(tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int) {
        if (!filling_)
            runGuarded([this, item] { ToggleRight(item->data(0, Qt::UserRole).toInt()); });
    });

    for (const CompanyAccess &c : dm->Companies()) {
        auto *item = new QListWidgetItem(c.name, companies_);
        item->setData(Qt::UserRole, c.companyId);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(c.allowed ? Qt::Checked : Qt::Unchecked);
    }
    // On commit, the ids of all ticked companies are read from UserRole and saved in a single
    // call.
    setOnBeforeCommit([this](Tfrm_CUSTOM_BASEDBDIALOG *, bool &) {
        QList<int> ticked;
        for (int i = 0; i < companies_->count(); ++i)
            if (companies_->item(i)->checkState() == Qt::Checked)
                ticked << companies_->item(i)->data(Qt::UserRole).toInt();
        dm_->SaveCompanies(ticked);
    });
    // Both fills run after the signals are connected; filling_ keeps these fills from applying a
    // template or toggling rights.
    FillTemplates();
    FillTree();
}

void Tfrm_USERJOGOK::FillTemplates()
{
    // The scope guard clears filling_ even if the fill throws.
    filling_ = true;
    auto done = qScopeGuard([this] { filling_ = false; });
    templates_->clear();
    // Index 0 is a blank entry with null data, meaning no template; applyTemplate ignores it.
    templates_->addItem(QString(), QVariant());
    db::TIBExtQuery &q = dm_->qry_JOGSABLON;
    for (int i = 0; i < q.recordCount(); ++i)
        templates_->addItem(q.valueAt(i, 1).toString(), q.valueAt(i, 0));
}

void Tfrm_USERJOGOK::FillTree()
{
    filling_ = true;
    auto done = qScopeGuard([this] { filling_ = false; });
    // The tree is rebuilt from the data module's current rights, and items_ maps each right id to
    // its item.
    rights_.Load(dm_->Rights());
    tree_->clear();
    items_.clear();
    std::function<void(QTreeWidgetItem *, int)> add = [&](QTreeWidgetItem *parent, int jogId) {
        const RightNode *n = rights_.Node(jogId);
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
        item->setText(0, n->name);
        item->setData(0, Qt::UserRole, jogId);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, n->allowed ? Qt::Checked : Qt::Unchecked);
        items_.insert(jogId, item);
        const QList<int> children = rights_.Children(jogId);
        // Nodes that have children are drawn in blue.
        if (!children.isEmpty())
            item->setForeground(0, Qt::blue);
        for (int child : children)
            add(item, child);
    };
    for (int root : rights_.Roots())
        add(nullptr, root);
    tree_->expandAll();
}

QTreeWidgetItem *Tfrm_USERJOGOK::NodeOf(int jogId) const
{
    // Returns nullptr for an id that has no item.
    return items_.value(jogId);
}

void Tfrm_USERJOGOK::showState(int jogId)
{
    if (QTreeWidgetItem *item = items_.value(jogId)) {
        // filling_ is set around setCheckState so the itemChanged signal does not toggle the right
        // a second time.
        filling_ = true;
        item->setCheckState(0, rights_.IsAllowed(jogId) ? Qt::Checked : Qt::Unchecked);
        filling_ = false;
    }
}

void Tfrm_USERJOGOK::ToggleRight(int jogId)
{
    // Flips a single right. rights_.Set calls back for each right it changes; the callback writes
    // that right to the data module and records its id.
    if (!rights_.Node(jogId))
        return;
    QList<int> changed;
    try {
        rights_.Set(jogId, !rights_.IsAllowed(jogId), [&](int id, bool allowed) {
            dm_->SetUserRight(id, allowed);
            changed << id;
        });
    } catch (...) {
        // If the change fails partway, the clicked item and every right changed so far are redrawn
        // from rights_, and then the error is rethrown.
        showState(jogId);
        for (int id : changed)
            showState(id);
        throw;
    }
    showState(jogId);
    for (int id : changed)
        showState(id);
    // After any change the chooser shows the blank entry; filling_ keeps that from calling
    // applyTemplate.
    if (!changed.isEmpty()) {
        filling_ = true;
        templates_->setCurrentIndex(0);
        filling_ = false;
    }
}

void Tfrm_USERJOGOK::applyTemplate(int index)
{
    const QVariant id = templates_->itemData(index);
    // Index 0, or an item with null data, applies nothing.
    if (index <= 0 || id.isNull())
        return;
    dm_->ApplyTemplate(id.toInt());
    // After the template is applied, the tree is refilled from the data module.
    FillTree();
}

void Tfrm_USERJOGOK::AddToTemplates()
{
    QString name;
    // If the user cancels the name prompt, nothing is added; after an add, the template list is
    // refilled.
    if (!uiServices().inputText(QStringLiteral("Sablon"), QStringLiteral("Kérem a sablon nevét?"), name))
        return;
    dm_->AddTemplate(name);
    FillTemplates();
}

void ShowUsers(db::Connection &systemDatabase, QWidget *caller)
{
    QPointer<Tfrm_USER> form;
    // ShowBrowse is given the factory; each form it creates gets a new Tdm_USER over the system
    // database.
    Tfrm_BASE_BROWSE::ShowBrowse(form, caller, {}, [&] { return new Tfrm_USER(new Tdm_USER(systemDatabase), systemDatabase); });
}

void ShowUserRights(db::Connection &systemDatabase, int userId, const QString &userName, QWidget *parent)
{
    // The data module lives on the stack for the dialog's lifetime. It is opened before the
    // dialog's constructor reads its companies, templates and rights.
    Tdm_USERJOGOK dm(systemDatabase, userId);
    dm.Open();
    Tfrm_USERJOGOK dialog(&dm, parent);
    // The name is cut to 255 characters for the title again here, since this function can be
    // called directly.
    dialog.setWindowTitle(dialog.windowTitle() + QStringLiteral(" (") + userName.left(255) + u')');
    AddIBExtDataset(&dialog, dm.eds_USERJOGOK);
    dialog.exec();
}

} // namespace vb
