#pragma once
// Small database helpers the data modules share: generator values, the readable refusal of a
// delete that a foreign key stops, and statements built from a template with macros.
//
//   int id = vb::db::NextGeneratorValue(tr, "GEN_DOLGOZO_ID", 1);
//
//   auto q = vb::db::CreateMacroQuery(tr, "select * from DOLGOZO where %WHERE% order by %ORDER%",
//                                     {{"%WHERE%", vb::db::SqlFragment("KILEPETT = 0")},
//                                      {"%ORDER%", vb::db::SqlFragment("NEV")}});
//   q->open();
//
// A macro value is an SqlFragment: text the program itself chose (a string literal, an id list,
// a number, or a fragment built with fromProgramText from such parts). A value typed by the user
// is never a fragment; it goes into a :PARAMETER instead.

#include "platform/db/statement.h"

#include <QList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vb::db {

class SqlFragment {
public:
    SqlFragment() = default;
    template <size_t N> SqlFragment(const char (&literal)[N]) : text_(QString::fromUtf8(literal, N - 1)) {}
    // "1,2,3": for IN (...) lists; an empty list gives "NULL" so that "IN (NULL)" matches nothing.
    static SqlFragment idList(const QList<qint64> &ids);
    static SqlFragment number(qint64 n);
    // A fragment the program assembled itself (for example from fragments and numbers).
    static SqlFragment fromProgramText(const QString &text);
    SqlFragment operator+(const SqlFragment &other) const { return fromProgramText(text_ + other.text_); }

    const QString &text() const { return text_; }

private:
    QString text_;
};

using SqlMacros = std::vector<std::pair<QString, SqlFragment>>;

// Every occurrence of each macro name, in order, replaced by its value (case-sensitive; each
// replacement works on the result of the previous ones).
QString ExpandMacros(const QString &sqlTemplate, const SqlMacros &macros);
// A new, unprepared statement of the expanded template; the caller sets parameters and opens it.
std::unique_ptr<Statement> CreateMacroQuery(Transaction &transaction, const QString &sqlTemplate, const SqlMacros &macros);
// The same on an existing statement (it is closed and gets the new text).
void CreateMacroQuery(Statement &query, const QString &sqlTemplate, const SqlMacros &macros);

// An identifier as the dialect writes it: dialect 1 trims and upper-cases it; dialect 3 encloses
// it in double quotes (inner quotes doubled), so it is case-sensitive.
QString QuoteIdentifier(const QString &name, int dialect);

// GEN_ID(name, step) on the transaction's database: the low 32 bits of the result. Step 0 reads
// the current value without advancing it.
int32_t NextGeneratorValue(Transaction &transaction, const QString &generatorName, int step);

// For a delete refused by a foreign key: "A(z) <displayName> nem törölhető, mert a(z) <table>
// adataiban még megtalálható!", where <table> is the table that still refers to the row.
// Returns nothing for any other error, which the caller then passes on unchanged.
std::optional<QString> TranslateForeignKeyError(const std::exception &error, const QString &displayName);

} // namespace vb::db
