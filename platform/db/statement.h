#pragma once
// A Statement is one SQL statement with ":NAME" parameters, run in a Transaction (which it starts
// when needed). Values are QVariants of these kinds, both as parameters and as results:
//
//   null                      QVariant()
//   SMALLINT/INTEGER/BIGINT   qlonglong
//   NUMERIC/DECIMAL           vb::Currency (QVariant::fromValue)
//   DOUBLE PRECISION/FLOAT    double
//   CHAR/VARCHAR, text BLOB   QString (CHAR values lose their trailing blanks)
//   CHARACTER SET OCTETS,     QByteArray (RDB$DB_KEY is such a column)
//   binary BLOB
//   DATE / TIME / TIMESTAMP   QDate / QTime / QDateTime (local time, no time zone applied)
//   BOOLEAN                   bool
//
//   vb::db::Statement st(tr, "select NEV, BER from DOLGOZO where CEG = :CEG and EV = :EV");
//   st.setParam("CEG", 12);
//   st.setParam("EV", 2024);
//   st.open();
//   while (st.fetch())
//       use(st.value("NEV").toString(), st.value("BER").value<vb::Currency>());
//
// A non-select runs with execute(), which gives the number of rows it changed. Execute
// procedure statements leave their output row in value() right away.

#include "platform/core/currency.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>
#include <vector>


namespace vb::db {

class Connection;
class Transaction;

enum class FieldType { Integer, Fixed, Double, Text, Binary, Date, Time, Timestamp, Boolean, TextBlob, Blob };

struct Column {
    QString name;        // the alias the select list gives
    QString field;       // the table column behind it, empty for an expression
    QString relation;    // its table
    FieldType type = FieldType::Text;
    int size = 0;        // characters for text, bytes for binary, 0 otherwise
    int scale = 0;       // decimals of NUMERIC/DECIMAL
    bool nullable = true;
};

using Row = QVector<QVariant>;

class Statement {
public:
    // The statement runs on the transaction's first connection unless another is named (for a
    // transaction that spans several).
    explicit Statement(Transaction &transaction, const QString &sql = {}, Connection *on = nullptr);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void setSql(const QString &sql);
    const QString &sql() const;
    void prepare();
    bool prepared() const;
    bool isSelect();

    // Parameters by name (any case; every position of a repeated name) or by position. An
    // unknown name throws DbError. Values stay set from one execution to the next.
    QStringList paramNames() const;
    bool hasParam(const QString &name) const;
    void setParam(const QString &name, const QVariant &value);
    void setParam(int position, const QVariant &value);
    QVariant param(const QString &name) const;
    void clearParams();

    // Runs a non-select and returns the rows it inserted, updated or deleted; a select is
    // opened instead (and gives -1).
    qint64 execute();
    void open();
    bool isOpen() const;
    // Moves to the next row; false after the last one.
    bool fetch();
    std::vector<Row> fetchAll();
    void close();

    int columnCount();
    const Column &column(int i);
    int columnIndex(const QString &name) const;   // -1 when no such column
    const Row &row() const;
    QVariant value(int i) const;
    QVariant value(const QString &name) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace vb::db
