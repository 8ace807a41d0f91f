/*
 * Implements the users' data module, the rights tree and the rights module for one user. Tdm_USER
 * sets its dataset's SQL over USERS and hides the password column. Its hooks before edit, post and
 * delete keep user 1 and keep login names non-blank and unique, and ApplyPasswords writes a fresh
 * hash into the edited record. TRightsTree keeps rights by id with child lists and spreads a
 * change down on deny and up on allow. Tdm_USERJOGOK reads rights, companies and templates through
 * queries on its own transaction and writes through statements it never commits.
 */
#include "ui/userrights.h"

#include "platform/core/berexception.h"
#include "platform/db/ibextdataset.h"
#include "platform/db/statement.h"
#include "platform/db/toolkit.h"
#include "platform/db/transaction.h"
#include "ui/frm_login.h"
#include "ui/userlogin.h"

#include <QSet>

namespace vb {

namespace {

constexpr int AdminUserId = 1;

} // namespace

// ---- Tdm_USER ----

struct Tdm_USER::Parts {
    // Members are built in declaration order, so the transaction exists before the dataset that
    // takes it.
    explicit Parts(db::Connection &c) : tr(c), eds(tr) {}
    db::Transaction tr;
    db::TIBExtDataSet eds;
};

Tdm_USER::Tdm_USER(db::Connection &systemDatabase, QObject *parent)
    : QObject(parent), d(std::make_unique<Parts>(systemDatabase)), tr_USER(d->tr), eds_USERS(d->eds)
{
    setObjectName(QStringLiteral("dm_USER"));
    eds_USERS.SelectSQL = QStringLiteral("select * from USERS order by NEV asc");
    eds_USERS.RefreshSQL = QStringLiteral("select * from USERS where USERID = :USERID");
    eds_USERS.InsertSQL = QStringLiteral("insert into USERS (USERID, NEV, LOGINNAME, LOGINPSWD) "
                                         "values (:USERID, :NEV, :LOGINNAME, :LOGINPSWD)");
    eds_USERS.ModifySQL = QStringLiteral("update USERS set NEV = :NEV, LOGINNAME = :LOGINNAME, LOGINPSWD = :LOGINPSWD "
                                         "where USERID = :OLD_USERID");
    // The administrator's row stays even if a caller got past the check below.
    eds_USERS.DeleteSQL = QStringLiteral("delete from USERS where USERID = :OLD_USERID and USERID <> 1");
    eds_USERS.setGenerator(QStringLiteral("USERID"), QStringLiteral("GEN_USER_ID"));
    eds_USERS.prepareFields();
    eds_USERS.fieldByName(QStringLiteral("NEV")).DisplayLabel = QStringLiteral("Név");
    eds_USERS.fieldByName(QStringLiteral("LOGINNAME")).DisplayLabel = QStringLiteral("Bejelentkezési azonosító");
    eds_USERS.fieldByName(QStringLiteral("LOGINPSWD")).Visible = false;
    // Keeps the name as it was before editing, so checkRecord can tell whether user 1 is being
    // renamed.
    eds_USERS.BeforeEdit = [this](db::TIBExtDataSet &ds) { editedName_ = ds.fieldByName(QStringLiteral("NEV")).asString(); };
    eds_USERS.BeforePost = [this](db::TIBExtDataSet &) { checkRecord(); };
    // Throws before any delete is done for user 1; DeleteSQL's own condition guards the same row
    // too.
    eds_USERS.BeforeDelete = [](db::TIBExtDataSet &ds) {
        if (ds.fieldByName(QStringLiteral("USERID")).asInteger() == AdminUserId)
            throw ber_EXCEPTION(AdminDeleteText);
    };
}

Tdm_USER::~Tdm_USER() = default;

// Runs before every post, both insert and edit. A null LOGINNAME returns without error, a blank
// one throws, and a name held by another row throws with that name in the text. The rename check
// applies only in Edit state, so an inserted row is not checked for it.
void Tdm_USER::checkRecord()
{
    db::TIBExtDataSet &ds = eds_USERS;
    const QVariant id = ds.fieldByName(QStringLiteral("USERID")).value();
    if (ds.state() == db::DataSetState::Edit && id.toInt() == AdminUserId
        && ds.fieldByName(QStringLiteral("NEV")).asString() != editedName_)
        throw ber_EXCEPTION(AdminRenameText);
    const QString login = ds.fieldByName(QStringLiteral("LOGINNAME")).asString();
    if (ds.fieldByName(QStringLiteral("LOGINNAME")).isNull())
        return; // the required-field check names the field
    if (login.trimmed().isEmpty())
        throw ber_EXCEPTION(LoginNameEmptyText);
    // The login looks a user up by this name alone: two rows with it would let one user's
    // password open the other's account.
    db::Statement q(tr_USER, QStringLiteral("select count(*) from USERS where LOGINNAME = :LOGINNAME and USERID <> :USERID"));
    q.setParam(QStringLiteral("LOGINNAME"), login);
    // A new record without a USERID compares against -1, so every existing row counts. For
    // example, inserting the login 'anna' while row 2 is 'anna' gives a count of 1 and the save is
    // refused.
    q.setParam(QStringLiteral("USERID"), id.isNull() ? -1 : id.toInt());
    q.open();
    if (q.fetch() && q.value(0).toInt() > 0)
        throw ber_EXCEPTION(LoginNameTakenText.arg(login));
}

// The mismatch is checked first, so a password with an empty check is refused, while both empty
// leave LOGINPSWD as it is. Only the field is set; the dataset's post saves it.
void Tdm_USER::ApplyPasswords(const QString &password, const QString &check)
{
    if (password != check)
        throw ber_EXCEPTION(PasswordMismatchText);
    if (password.isEmpty())
        return;
    eds_USERS.fieldByName(QStringLiteral("LOGINPSWD")).setValue(HashPassword(password));
}

// ---- TRightsTree ----

void TRightsTree::Load(const QList<RightNode> &rows)
{
    // All nodes go in before any parent test, so a parent listed after its child is still found.
    // For example, rows 5 (parent 0), 7 (parent 5) and 9 (parent 42) give the roots [5, 9] and
    // children_[5] = [7]. A repeated jogId keeps its last row in nodes_ but is listed once per
    // row.
    nodes_.clear();
    children_.clear();
    roots_.clear();
    for (const RightNode &r : rows)
        nodes_.insert(r.jogId, r);
    for (const RightNode &r : rows) {
        if (r.parentId != 0 && r.parentId != r.jogId && nodes_.contains(r.parentId))
            children_[r.parentId].append(r.jogId);
        else
            roots_.append(r.jogId);
    }
}

const RightNode *TRightsTree::Node(int jogId) const
{
    // The returned pointer points into nodes_ and is invalid after the next Load.
    auto it = nodes_.constFind(jogId);
    return it == nodes_.constEnd() ? nullptr : &it.value();
}

bool TRightsTree::IsAllowed(int jogId) const
{
    const RightNode *n = Node(jogId);
    return n && n->allowed;
}

void TRightsTree::Set(int jogId, bool allowed, const std::function<void(int, bool)> &store)
{
    // An unknown id does nothing.
    auto it = nodes_.find(jogId);
    if (it == nodes_.end())
        return;
    // store runs before the node changes, and only for a changed value; if store throws, the node
    // keeps its old value and the walk stops there.
    if (it->allowed != allowed) {
        store(jogId, allowed);
        it->allowed = allowed;
    }
    // A deny walks every descendant even when this node was already denied. An allow climbs parent
    // by parent; for example, in the chain 1→2→3 with all denied, Set(3, true) stores (3, true),
    // (2, true) and (1, true) in that order.
    if (!allowed) {
        for (int child : children_.value(jogId))
            Set(child, false, store);
    } else {
        const int parent = it->parentId;
        if (parent != 0 && parent != jogId && nodes_.contains(parent))
            Set(parent, true, store);
    }
}

// ---- Tdm_USERJOGOK ----

struct Tdm_USERJOGOK::Parts {
    // The transaction is declared first, so it is built before the three queries that take it.
    explicit Parts(db::Connection &c) : tr(c), rights(tr), companies(tr), templates(tr) {}
    db::Transaction tr;
    db::TIBExtQuery rights;
    db::TIBExtQuery companies;
    db::TIBExtQuery templates;
};

Tdm_USERJOGOK::Tdm_USERJOGOK(db::Connection &systemDatabase, int userId, QObject *parent)
    : QObject(parent), d(std::make_unique<Parts>(systemDatabase)), tr_USERJOGOK(d->tr), eds_USERJOGOK(d->rights),
      qry_USER_CEG(d->companies), qry_JOGSABLON(d->templates), userId_(userId)
{
    setObjectName(QStringLiteral("dm_USERJOGOK"));
    // The inner join lists only rights that have a USER_JOGOK row for this user; "order by 4, 3"
    // sorts them by MEGNEVEZES, then by EXECFUNC.
    eds_USERJOGOK.SelectSQL = QStringLiteral(
        "select UJ.USERID, UJ.JOG_ID, UJ.EXECFUNC, J.MEGNEVEZES, J.PARENT_ID from USER_JOGOK UJ, JOGOK J "
        "where UJ.JOG_ID = J.JOG_ID and UJ.USERID = :USER_ID order by 4, 3");
    eds_USERJOGOK.FetchAllRecord = true;
    // The left join lists every company with TOROLT = 0. UC.CEG_ID is null where the user has no
    // USER_CEG row, which Companies() reads as not allowed. C.CEG_ID gets a second name because
    // both columns are called CEG_ID.
    qry_USER_CEG.SelectSQL = QStringLiteral(
        "select UC.CEG_ID, C.CEGNEV, C.CEG_ID as CEG_CEGID from CEGEK C "
        "left join USER_CEG UC on UC.CEG_ID = C.CEG_ID and UC.USERID = :USER_ID "
        "where C.TOROLT = 0 order by C.CEGNEV");
    qry_USER_CEG.FetchAllRecord = true;
    qry_JOGSABLON.SelectSQL = QStringLiteral("select JOGSABLON_ID, MEGNEVEZES from JOGSABLON order by MEGNEVEZES");
    qry_JOGSABLON.FetchAllRecord = true;
    // Bound once; the user of this module never changes.
    eds_USERJOGOK.setParam(QStringLiteral("USER_ID"), userId_);
    qry_USER_CEG.setParam(QStringLiteral("USER_ID"), userId_);
}

Tdm_USERJOGOK::~Tdm_USERJOGOK() = default;

void Tdm_USERJOGOK::Open()
{
    // Closing first means a repeated Open() reads the rows again.
    for (db::TIBExtQuery *q : {&eds_USERJOGOK, &qry_USER_CEG, &qry_JOGSABLON}) {
        q->close();
        q->open();
    }
}

QList<RightNode> Tdm_USERJOGOK::Rights() const
{
    QList<RightNode> rows;
    db::TIBExtQuery &q = eds_USERJOGOK;
    // Field indexes are looked up once for the loop. An EXECFUNC of null or anything but 1, for
    // example 2, gives a denied node.
    const int id = q.fieldByName(QStringLiteral("JOG_ID")).index();
    const int parent = q.fieldByName(QStringLiteral("PARENT_ID")).index();
    const int name = q.fieldByName(QStringLiteral("MEGNEVEZES")).index();
    const int exec = q.fieldByName(QStringLiteral("EXECFUNC")).index();
    for (int i = 0; i < q.recordCount(); ++i)
        rows.append({q.valueAt(i, id).toInt(), q.valueAt(i, parent).toInt(), q.valueAt(i, name).toString(),
                     !q.valueAt(i, exec).isNull() && q.valueAt(i, exec).toInt() == 1});
    return rows;
}

// Reads the stored row through the module's transaction, not the rows Rights() last read, so it
// reflects SetUserRight calls made since. No row gives false.
bool Tdm_USERJOGOK::RightState(int jogId)
{
    db::Statement q(tr_USERJOGOK, QStringLiteral("select EXECFUNC from USER_JOGOK where USERID = :USER_ID and JOG_ID = :JOG_ID"));
    q.setParam(QStringLiteral("USER_ID"), userId_);
    q.setParam(QStringLiteral("JOG_ID"), jogId);
    q.open();
    return q.fetch() && !q.value(0).isNull() && q.value(0).toInt() == 1;
}

void Tdm_USERJOGOK::refuseForAdmin() const
{
    if (userId_ == AdminUserId)
        throw ber_EXCEPTION(AdminRightsText);
}

// Updates an existing row only; a right without a USER_JOGOK row stays without one. eds_USERJOGOK
// is not reopened.
void Tdm_USERJOGOK::SetUserRight(int jogId, bool allowed)
{
    refuseForAdmin();
    db::Statement st(tr_USERJOGOK, QStringLiteral("update USER_JOGOK set EXECFUNC = :EXECFUNC where USERID = :USER_ID and JOG_ID = :JOG_ID"));
    st.setParam(QStringLiteral("EXECFUNC"), allowed ? 1 : 0);
    st.setParam(QStringLiteral("USER_ID"), userId_);
    st.setParam(QStringLiteral("JOG_ID"), jogId);
    st.execute();
}

void Tdm_USERJOGOK::ApplyTemplate(int templateId)
{
    refuseForAdmin();
    // The subquery is null for a right the template lacks, so that right's EXECFUNC becomes null,
    // which Rights() reads as denied.
    db::Statement st(tr_USERJOGOK, QStringLiteral(
                                       "update USER_JOGOK UJ set UJ.EXECFUNC = (select JJ.EXECFUNC from JOGSABLON_JOG JJ "
                                       "where JJ.JOGSABLON_ID = :JOGSABLON_ID and JJ.JOG_ID = UJ.JOG_ID) where UJ.USERID = :USER_ID"));
    st.setParam(QStringLiteral("JOGSABLON_ID"), templateId);
    st.setParam(QStringLiteral("USER_ID"), userId_);
    st.execute();
    // Reopened so Rights() returns the template's values.
    eds_USERJOGOK.close();
    eds_USERJOGOK.open();
}

int Tdm_USERJOGOK::AddTemplate(const QString &name)
{
    // The new id is taken before the insert, and the copy below reuses it.
    const int id = db::NextGeneratorValue(tr_USERJOGOK, QStringLiteral("GEN_JOGSABLON_ID"), 1);
    db::Statement ins(tr_USERJOGOK, QStringLiteral("insert into JOGSABLON (JOGSABLON_ID, MEGNEVEZES) values (:JOGSABLON_ID, :MEGNEVEZES)"));
    ins.setParam(QStringLiteral("JOGSABLON_ID"), id);
    ins.setParam(QStringLiteral("MEGNEVEZES"), name);
    ins.execute();
    // The cast gives the parameter a type in the select list. Rights with a null EXECFUNC are
    // copied as null.
    db::Statement copy(tr_USERJOGOK, QStringLiteral(
                                         "insert into JOGSABLON_JOG (JOGSABLON_JOG_ID, JOGSABLON_ID, JOG_ID, EXECFUNC) "
                                         "select gen_id(GEN_JOGSABLON_JOG_ID, 1), cast(:JOGSABLON_ID as integer), JOG_ID, EXECFUNC "
                                         "from USER_JOGOK where USERID = :USER_ID"));
    copy.setParam(QStringLiteral("JOGSABLON_ID"), id);
    copy.setParam(QStringLiteral("USER_ID"), userId_);
    copy.execute();
    // Reopened so the template list includes the new one; nothing here is committed.
    qry_JOGSABLON.close();
    qry_JOGSABLON.open();
    return id;
}

QList<CompanyAccess> Tdm_USERJOGOK::Companies() const
{
    QList<CompanyAccess> rows;
    db::TIBExtQuery &q = qry_USER_CEG;
    const int own = q.fieldByName(QStringLiteral("CEG_ID")).index();
    const int name = q.fieldByName(QStringLiteral("CEGNEV")).index();
    const int id = q.fieldByName(QStringLiteral("CEG_CEGID")).index();
    for (int i = 0; i < q.recordCount(); ++i)
        rows.append({q.valueAt(i, id).toInt(), q.valueAt(i, name).toString(), !q.valueAt(i, own).isNull()});
    return rows;
}

// Deletes every company row of the user, then inserts each distinct id once. The insert selects
// from CEGEK, so an id with no company row inserts nothing; for example, [3, 3, 9] with 9 gone
// leaves one row, for company 3.
void Tdm_USERJOGOK::SaveCompanies(const QList<int> &companyIds)
{
    db::Statement del(tr_USERJOGOK, QStringLiteral("delete from USER_CEG where USERID = :USER_ID"));
    del.setParam(QStringLiteral("USER_ID"), userId_);
    del.execute();
    QSet<int> done;
    for (int companyId : companyIds) {
        if (done.contains(companyId))
            continue;
        done.insert(companyId);
        db::Statement ins(tr_USERJOGOK, QStringLiteral("insert into USER_CEG (USERID, CEG_ID) "
                                                       "select cast(:USER_ID as integer), CEG_ID from CEGEK where CEG_ID = :CEG_ID"));
        ins.setParam(QStringLiteral("USER_ID"), userId_);
        ins.setParam(QStringLiteral("CEG_ID"), companyId);
        ins.execute();
    }
}

} // namespace vb
