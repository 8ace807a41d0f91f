#pragma once
// DbError is the one exception the database layer throws for anything the engine refuses: it
// keeps the engine's error codes (gds codes, SQLCODE, SQLSTATE) and the formatted text, so callers
// decide by code, never by parsing the message. The free helpers answer the questions the
// program's rules ask of an error:
//
//   try { st.execute(); }
//   catch (const vb::db::DbError &e) {
//       if (vb::db::IsLockConflict(e)) ...           // another client holds the row
//       QString text;
//       if (vb::db::IsUserException(e, &text)) ...   // a PSQL EXCEPTION with its message
//   }

#include <QString>
#include <QStringList>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace vb::db {

class DbError : public std::runtime_error {
public:
    // One entry of the engine's status vector: an error code with its string arguments.
    struct Entry {
        intptr_t code = 0;
        QStringList args;
    };

    DbError(std::vector<Entry> entries, int sqlCode, QString sqlState, QString text);
    // An error of this layer itself (wrong use, unsupported protocol, …): no engine codes.
    explicit DbError(const QString &text);

    const std::vector<Entry> &entries() const { return entries_; }
    // True when the status vector holds this gds code anywhere.
    bool hasCode(intptr_t gdsCode) const;
    // The first gds code, 0 for an error of the layer itself.
    intptr_t gdsCode() const { return entries_.empty() ? 0 : entries_.front().code; }
    int sqlCode() const { return sqlCode_; }
    const QString &sqlState() const { return sqlState_; }
    const QString &text() const { return text_; }

private:
    std::vector<Entry> entries_;
    int sqlCode_ = 0;
    QString sqlState_;
    QString text_;
};

// Lock conflict, update conflict or deadlock: the row is being changed by another transaction.
bool IsLockConflict(const DbError &e);
// A foreign-key constraint refused the change.
bool IsForeignKeyViolation(const DbError &e);
// A unique or primary key constraint, or a unique index without a constraint, refused the change.
bool IsUniqueViolation(const DbError &e);
// A user-defined exception raised by PSQL; *message gets its text (the custom text when the
// EXCEPTION statement gave one, else the exception's stored message).
bool IsUserException(const DbError &e, QString *message = nullptr);

} // namespace vb::db
