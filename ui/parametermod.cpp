/*
 * Loads and edits one user's parameters in the system database. Tdm_PARAMETERMOD copies any
 * missing parameters to the user, reads whether the user may change program-wide ones, and writes
 * changes back; Tfrm_PARAMETERMOD shows the parameters as a grouped tree. ShowParameterEditor runs
 * the steps in the needed order: the dataset is registered with the dialog, Open runs, and then
 * FillTree builds the nodes from Rows. Each edit in the tree reaches ChangeParameter when it
 * happens, and all statements run in the one transaction tr_PARAMS. After the dialog is accepted,
 * the settings in memory are reloaded if they belong to the edited user.
 */
#include "ui/parametermod.h"

#include "app/appconfig.h"
#include "platform/core/berexception.h"
#include "platform/db/ibextdataset.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "ui/ibextdialogdataset.h"
#include "ui/uierrors.h"

#include <QApplication>
#include <QHash>
#include <QScopeGuard>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vb {

namespace {

// Unites the user's own rows (group other than 0) with the program-wide rows of group 0, which
// carry USERID 0 and their value from PARAMETEREK; only visible parameters are included. Ordering
// by column 12, the group name, and then column 5, the description, keeps each group's rows
// together. FillTree relies on this to start one group node per run of rows.
const char *const ParamsSelect =
    "select UP.USERID, UP.PARAMETER_ID, UP.PARAMVALUE, P.PARAMNAME, P.MEGNEVEZES as PARANMEGNEV, P.TIPUS,\n"
    "  P.LOOKUP_TABLE, P.LOOKUP_FIELDS, P.LOOKUP_PRKEY, P.LOOKUP_WHERE, P.PARAMEDITABLE, G.MEGNEVEZES as GROUPNEV,\n"
    "  P.PARAMGROUP_ID\n"
    "from USER_PARAMS UP\n"
    "  join PARAMETEREK P on P.PARAMETER_ID = UP.PARAMETER_ID\n"
    "  join PARAMGROUP G on G.PARAMGROUP_ID = P.PARAMGROUP_ID\n"
    "where UP.USERID = :MYUSERID and P.PARAMGROUP_ID <> 0 and P.PARAMVISIBLE = 1\n"
    "union all\n"
    "select 0, P.PARAMETER_ID, P.PARAMVALUE, P.PARAMNAME, P.MEGNEVEZES, P.TIPUS,\n"
    "  P.LOOKUP_TABLE, P.LOOKUP_FIELDS, P.LOOKUP_PRKEY, P.LOOKUP_WHERE, P.PARAMEDITABLE, G.MEGNEVEZES,\n"
    "  P.PARAMGROUP_ID\n"
    "from PARAMETEREK P\n"
    "  join PARAMGROUP G on G.PARAMGROUP_ID = P.PARAMGROUP_ID\n"
    "where P.PARAMGROUP_ID = 0 and P.PARAMVISIBLE = 1\n"
    "order by 12, 5";

} // namespace

struct Tdm_PARAMETERMOD::Parts {
    // tr is declared before params, so the query is built on an already constructed transaction.
    explicit Parts(db::Connection &c) : tr(c), params(tr) {}
    db::Transaction tr;
    db::TIBExtQuery params;
};

Tdm_PARAMETERMOD::Tdm_PARAMETERMOD(db::Connection &systemDatabase, int userId, QObject *parent)
    : QObject(parent), d(std::make_unique<Parts>(systemDatabase)), tr_PARAMS(d->tr), eds_USERPARAMS(d->params), userId_(userId)
{
    setObjectName(QStringLiteral("dm_PARAMETERMOD"));
    eds_USERPARAMS.SelectSQL = QString::fromUtf8(ParamsSelect);
    // All records are fetched when the query opens, so Rows can read them by index up to
    // recordCount.
    eds_USERPARAMS.FetchAllRecord = true;
    eds_USERPARAMS.setParam(QStringLiteral("MYUSERID"), userId_);
}

Tdm_PARAMETERMOD::~Tdm_PARAMETERMOD() = default;

void Tdm_PARAMETERMOD::Open()
{
    // Not only a user without any row: a parameter added by a later update reaches him too.
    db::Statement copy(tr_PARAMS, QStringLiteral(
                                      "insert into USER_PARAMS (USERID, PARAMETER_ID, PARAMVALUE) "
                                      "select cast(:UID as integer), P.PARAMETER_ID, P.PARAMVALUE from PARAMETEREK P "
                                      "where P.PARAMGROUP_ID <> 0 and not exists (select 1 from USER_PARAMS UP "
                                      "where UP.USERID = :UID2 and UP.PARAMETER_ID = P.PARAMETER_ID)"));
    // The same user id is bound under two names, one for each place it appears in the statement.
    copy.setParam(QStringLiteral("UID"), userId_);
    copy.setParam(QStringLiteral("UID2"), userId_);
    copy.execute();
    // Read after the copy and before the reopen, so Rows marks editability with the current right.
    canEditProgramWide_ = readRight();
    // Reopened so that the rows just copied in the same transaction are listed.
    eds_USERPARAMS.close();
    eds_USERPARAMS.open();
}

bool Tdm_PARAMETERMOD::readRight()
{
    // User 1 may always edit program-wide parameters.
    if (userId_ == 1)
        return true;
    db::Statement q(tr_PARAMS, QStringLiteral("select UJ.EXECFUNC from USER_JOGOK UJ join JOGOK J on J.JOG_ID = UJ.JOG_ID "
                                              "where UJ.USERID = :USERID and J.ACTIONNAME = :ACTIONNAME"));
    q.setParam(QStringLiteral("USERID"), userId_);
    q.setParam(QStringLiteral("ACTIONNAME"), ProgramParamRight);
    q.open();
    bool allowed = false;
    // Any matching row with EXECFUNC equal to 1 grants the right. Null or other values grant
    // nothing, and no rows at all means no right.
    while (q.fetch())
        allowed = allowed || (!q.value(0).isNull() && q.value(0).toInt() == 1);
    return allowed;
}

QList<ParamRow> Tdm_PARAMETERMOD::Rows() const
{
    QList<ParamRow> rows;
    db::TIBExtQuery &q = eds_USERPARAMS;
    // Column indexes are looked up once by name; every record is then read by position.
    const int group = q.fieldByName(QStringLiteral("GROUPNEV")).index();
    const int groupId = q.fieldByName(QStringLiteral("PARAMGROUP_ID")).index();
    const int name = q.fieldByName(QStringLiteral("PARAMNAME")).index();
    const int desc = q.fieldByName(QStringLiteral("PARANMEGNEV")).index();
    const int value = q.fieldByName(QStringLiteral("PARAMVALUE")).index();
    const int tipus = q.fieldByName(QStringLiteral("TIPUS")).index();
    for (int i = 0; i < q.recordCount(); ++i) {
        ParamRow r;
        r.group = q.valueAt(i, group).toString();
        r.groupId = q.valueAt(i, groupId).toInt();
        // The trimmed name becomes the node's Ident, which ChangeParameter matches against
        // PARAMNAME.
        r.name = q.valueAt(i, name).toString().trimmed();
        r.description = q.valueAt(i, desc).toString();
        r.value = q.valueAt(i, value).toString();
        r.tipus = q.valueAt(i, tipus).toInt();
        // Rows of a group other than 0 are editable; program-wide rows are editable only with the
        // right.
        r.editable = r.groupId != 0 || canEditProgramWide_;
        rows.append(r);
    }
    return rows;
}

TParamClass Tdm_PARAMETERMOD::ClassOfTipus(int tipus)
{
    // TIPUS 1 is a yes/no value and 2 a number; every other value, unknown ones included, is
    // edited as text.
    switch (tipus) {
    case 1: return TParamClass::pcBoolean;
    case 2: return TParamClass::pcSpin;
    default: return TParamClass::pcEdit;
    }
}

QString Tdm_PARAMETERMOD::StoredValue(TParamClass kind, const QString &shown)
{
    if (kind == TParamClass::pcBoolean)
        return shown.toUpper() == QLatin1String("IGEN") ? QStringLiteral("True") : QStringLiteral("False");
    return shown;
}

void Tdm_PARAMETERMOD::ChangeParameter(const QString &name, TParamClass kind, const QString &shown)
{
    const QString value = StoredValue(kind, shown);
    db::Statement own(tr_PARAMS, QStringLiteral(
                                     "update USER_PARAMS UP set UP.PARAMVALUE = :PARAMVALUE where UP.USERID = :USERID "
                                     "and UP.PARAMETER_ID = (select P.PARAMETER_ID from PARAMETEREK P "
                                     "where P.PARAMNAME = :PARAMNAME and P.PARAMGROUP_ID <> 0)"));
    own.setParam(QStringLiteral("PARAMVALUE"), value);
    own.setParam(QStringLiteral("USERID"), userId_);
    own.setParam(QStringLiteral("PARAMNAME"), name);
    // The user's own row is tried first. A row count above zero means it was a user parameter, and
    // nothing more is done.
    if (own.execute() > 0)
        return;
    db::Statement isProgramWide(tr_PARAMS, QStringLiteral("select count(*) from PARAMETEREK where PARAMNAME = :PARAMNAME and PARAMGROUP_ID = 0"));
    isProgramWide.setParam(QStringLiteral("PARAMNAME"), name);
    isProgramWide.open();
    // A name that matches neither a user row nor a program-wide parameter is left alone without an
    // error.
    if (!isProgramWide.fetch() || isProgramWide.value(0).toInt() == 0)
        return;
    isProgramWide.close();
    // Without the right, the change is refused with an exception that propagates out of the tree's
    // change callback.
    if (!canEditProgramWide_)
        throw ber_EXCEPTION(ProgramParamReadOnlyText);
    db::Statement wide(tr_PARAMS, QStringLiteral("update PARAMETEREK P set P.PARAMVALUE = :PARAMVALUE "
                                                 "where P.PARAMNAME = :PARAMNAME and P.PARAMGROUP_ID = 0"));
    wide.setParam(QStringLiteral("PARAMVALUE"), value);
    wide.setParam(QStringLiteral("PARAMNAME"), name);
    wide.execute();
}

// ---- Tfrm_PARAMETERMOD ----

Tfrm_PARAMETERMOD::Tfrm_PARAMETERMOD(Tdm_PARAMETERMOD *dm, QWidget *parent) : Tfrm_BASEDBDIALOG_SIMPLE(parent), dm_(dm)
{
    setObjectName(QStringLiteral("frm_PARAMETERMOD"));
    setWindowTitle(QStringLiteral("Paraméterek"));
    auto *layout = new QVBoxLayout(ClientPanel());
    auto *pages = new QTabWidget(ClientPanel());
    pages->setObjectName(QStringLiteral("pc_PARAMS"));
    auto *page = new QWidget(pages);
    page->setObjectName(QStringLiteral("ts_PARAMS"));
    auto *pageLayout = new QVBoxLayout(page);
    tree_ = new TParamTreeView(page);
    tree_->setObjectName(QStringLiteral("ptv_PARAMS"));
    pageLayout->addWidget(tree_);
    pages->addTab(page, QStringLiteral("Paraméterek"));
    layout->addWidget(pages);
    resize(520, 460);
    // The tree reports changes while FillTree sets values too; filling_ keeps those from being
    // written back.
    tree_->OnChangeParameter = [this](TParamTreeView *, TParamTreeNode *node) {
        if (!filling_)
            dm_->ChangeParameter(node->Ident, node->ParamClass, node->Parameter());
    };
}

void Tfrm_PARAMETERMOD::FillTree()
{
    filling_ = true;
    // The guard clears filling_ even if building the tree throws, so later edits still reach the
    // data module.
    auto done = qScopeGuard([this] { filling_ = false; });
    tree_->clear();
    TParamTreeNode *group = nullptr;
    for (const ParamRow &r : dm_->Rows()) {
        // A new group node starts whenever the group name differs, ignoring case, from the
        // previous row's; with the SQL ordering, each group appears once.
        if (!group || group->Text().compare(r.group, Qt::CaseInsensitive) != 0) {
            group = tree_->AddNode(nullptr, r.group);
            group->setParameter(QString());
            group->setFontStyles(fsBold);
        }
        TParamTreeNode *node = tree_->AddNode(group, r.description + QStringLiteral(" : "));
        node->Ident = r.name;
        node->ParamClass = Tdm_PARAMETERMOD::ClassOfTipus(r.tipus);
        node->setParameter(r.value);
        if (node->ParamClass == TParamClass::pcBoolean)
            node->setParameter(r.value.toUpper() == QLatin1String("TRUE") ? QStringLiteral("Igen") : QStringLiteral("Nem"));
        else if (node->ParamClass == TParamClass::pcSpin) {
            node->setParamColor(Qt::blue);
            node->setParamFontStyles(fsBold | fsUnderline);
        }
        if (!r.editable) {
            // Shown, not editable: no editor opens and the value does not look clickable.
            node->ParamClass = TParamClass::pcCheckbox;
            node->setParamColor(Qt::gray);
            node->setParamFontStyles(0);
        }
    }
    tree_->expandAll();
}

void Tfrm_PARAMETERMOD::DoChildKey(int key, Qt::KeyboardModifiers shift, bool &handled)
{
    QWidget *focus = QApplication::focusWidget();
    QWidget *editor = tree_->Editor();
    // Focus counts as inside the editor or the tree when it is on that widget itself or on one of
    // its children.
    const bool inEditor = focus && editor && (focus == editor || editor->isAncestorOf(focus));
    const bool inTree = focus && (focus == tree_ || tree_->isAncestorOf(focus));
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
    // Enter, Return and Space in the tree or its editor, and Escape in the editor, are withheld
    // from the base dialog's key handling, so they act on the tree; handled is left as it was.
    if ((inEditor && (enter || key == Qt::Key_Escape)) || (inTree && enter))
        return;
    Tfrm_BASEDBDIALOG_SIMPLE::DoChildKey(key, shift, handled);
}

void ShowParameterEditor(db::Connection &systemDatabase, int userId, const QString &userName, QWidget *parent)
{
    // dm is declared before the dialog, so it outlives the dialog that keeps a pointer to it.
    Tdm_PARAMETERMOD dm(systemDatabase, userId);
    Tfrm_PARAMETERMOD dialog(&dm, parent);
    dialog.setWindowTitle(dialog.windowTitle() + QStringLiteral(" (") + userName + u')');
    AddIBExtDataset(&dialog, dm.eds_USERPARAMS);
    // Open must run before FillTree, which reads the rows that Open loads.
    dm.Open();
    dialog.FillTree();
    if (dialog.exec() != QDialog::Accepted)
        return;
    TUserConfig &user = AppConfig().User;
    // Only the logged-in user's settings are reloaded; editing another user changes nothing in
    // memory.
    if (user.UserId == userId)
        user.Reload();
}

} // namespace vb
