#pragma once
// A stored procedure called by name with named inputs. The input and output lists are read from
// the system tables, so a caller sets only the inputs it has (the rest go in as null):
//
//   vb::db::StoredProc sp(tr, "SP_ADDMUNKA");
//   sp.setParam("IN_DOLGOZOJOGV_ID", id);
//   sp.execute();                          // executable: outputs are in value("OUT_X")
//
//   vb::db::StoredProc list(tr, "SP_NAPOK");
//   list.setParam("IN_EV", 2024);
//   list.open();                           // selectable: fetch() row by row
//   while (list.fetch()) ...

#include "platform/db/statement.h"

#include <memory>

namespace vb::db {

class StoredProc {
public:
    // Throws DbError when the database has no procedure of that name (names are case-sensitive
    // as stored; an unquoted name is stored in upper case).
    StoredProc(Transaction &transaction, const QString &name);
    ~StoredProc();

    const QStringList &inputNames() const;
    const QStringList &outputNames() const;
    void setParam(const QString &name, const QVariant &value);
    void clearParams();

    // EXECUTE PROCEDURE; the output row is in value() afterwards.
    void execute();
    // SELECT * FROM the procedure.
    void open();
    bool fetch();
    std::vector<Row> fetchAll();
    void close();

    QVariant value(const QString &name) const;
    QVariant value(int i) const;

private:
    std::unique_ptr<Statement> statement(bool selectable);

    Transaction &tr_;
    QString name_;
    QStringList inputs_;
    QStringList outputs_;
    QVector<QVariant> values_;
    std::unique_ptr<Statement> st_;
};

} // namespace vb::db
