/*
 * Finds the town of a postal code in the company database's IRANYITOSZAM table, and offers to
 * store a code and town pair the table lacks. FindHelyseg answers Budapest codes at once. For
 * other codes it runs a query, keeps the matching towns in towns_, and passes two or more of them
 * to ChooseHelyseg. ChooseHelyseg asks the object's own chooser or the shared default one.
 * AddIfMissing checks for the pair, asks the user through uiServices() and inserts the pair. Each
 * database step runs in a short transaction of its own, and GetIranyitoszam keeps a single
 * instance for the current company connection.
 */
#include "app/irsz.h"

#include "app/bertools.h"
#include "platform/core/uiservices.h"
#include "platform/db/connection.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"

#include <memory>

namespace vb {

namespace {

// Runs `work` in a transaction of its own: committed when it succeeds, rolled back (by the
// destructor) when it throws.
template <typename Work>
auto inOwnTransaction(db::Connection &connection, Work work)
{
    // Every statement of `work` runs inside `tr`, and whatever `work` returns (a town list, a
    // found flag) becomes the result once the commit succeeds.
    db::Transaction tr(connection, db::TransactionParams::fromNames(
                                       {QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")}));
    auto result = work(tr);
    tr.commit();
    return result;
}

} // namespace

TIranyitoszam::TIranyitoszam(db::Connection &companyDb) : db_(&companyDb) {}

bool TIranyitoszam::IsBudapestCode(const QString &code)
{
    return code.size() == 4 && code.startsWith(u'1');
}

bool TIranyitoszam::FindHelyseg(const QString &code, QString &town)
{
    town.clear();
    // The code is upper-cased after trimming, so the query compares an upper-case value with IRSZ.
    const QString c = TrimControlChars(code).toUpper();
    if (c.isEmpty())
        return false;
    // A Budapest code such as "1052" returns before the query, so towns_ keeps the list of the
    // previous look-up. An empty code does the same.
    if (IsBudapestCode(c)) {
        town = QStringLiteral("Budapest");
        return true;
    }
    // towns_ is replaced by this query's rows even when there are none, so ChooseHelyseg and
    // Towns() then see this code's towns.
    towns_ = inOwnTransaction(*db_, [&](db::Transaction &tr) {
        db::Statement q(tr, QStringLiteral("select HELYSEG from IRANYITOSZAM where IRSZ = :IRSZ order by HELYSEG collate PXW_HUNDC"));
        q.setParam(QStringLiteral("IRSZ"), c);
        q.open();
        QStringList found;
        while (q.fetch())
            found << q.value(0).toString();
        return found;
    });
    if (towns_.isEmpty())
        return false;
    // One match needs no choice; two or more go to the chooser in the collation order of the
    // query.
    if (towns_.size() == 1) {
        town = towns_.front();
        return true;
    }
    return ChooseHelyseg(town);
}

bool TIranyitoszam::ChooseHelyseg(QString &town)
{
    // An empty own chooser falls back to the shared default. When that one is empty too, no town
    // is chosen and `town` stays cleared.
    const Chooser &choose = HelysegChooser ? HelysegChooser : DefaultHelysegChooser();
    if (!choose || towns_.isEmpty())
        return false;
    QString chosen;
    // A chooser that returns true but leaves its town empty counts as a cancel; `town` is written
    // only on a real choice.
    if (!choose(towns_, chosen) || chosen.isEmpty())
        return false;
    town = chosen;
    return true;
}

void TIranyitoszam::AddIfMissing(const QString &code, const QString &town)
{
    const QString c = TrimControlChars(code);
    const QString t = TrimControlChars(town);
    // Empty codes, empty towns and Budapest codes are never stored.
    if (c.isEmpty() || t.isEmpty() || IsBudapestCode(c))
        return;
    const bool known = inOwnTransaction(*db_, [&](db::Transaction &tr) {
        // The existence check compares both columns upper-cased, while the insert below stores the
        // trimmed code and town in the case they were entered.
        db::Statement q(tr, QStringLiteral("select IRSZ from IRANYITOSZAM where upper(IRSZ) = :IRSZ and upper(HELYSEG) = :HELYSEG"));
        q.setParam(QStringLiteral("IRSZ"), c.toUpper());
        q.setParam(QStringLiteral("HELYSEG"), t.toUpper());
        q.open();
        return q.fetch();
    });
    // The question is asked only for a pair the table lacks, and a No answer stores nothing.
    if (known || !uiServices().question(IrszMissingQuestion, IrszMissingCaption))
        return;
    inOwnTransaction(*db_, [&](db::Transaction &tr) {
        db::Statement ins(tr, QStringLiteral("insert into IRANYITOSZAM(IRSZ, HELYSEG) values(:IRSZ, :HELYSEG)"));
        ins.setParam(QStringLiteral("IRSZ"), c);
        ins.setParam(QStringLiteral("HELYSEG"), t);
        return ins.execute();
    });
}

TIranyitoszam::Chooser &DefaultHelysegChooser()
{
    static TIranyitoszam::Chooser chooser;
    return chooser;
}

TIranyitoszam &GetIranyitoszam(db::Connection &companyDb)
{
    // Compared by address: passing a different connection object destroys the previous instance,
    // so a reference obtained earlier must not be kept across a company change.
    static std::unique_ptr<TIranyitoszam> one;
    if (!one || &one->connection() != &companyDb)
        one = std::make_unique<TIranyitoszam>(companyDb);
    return *one;
}

} // namespace vb
