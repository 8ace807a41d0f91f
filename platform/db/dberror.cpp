/*
 * Implements DbError and the helpers that classify it. Each helper searches the status-vector
 * entries for gds codes instead of parsing the text; only the user-exception message is read, from
 * the string arguments.
 */
#include "platform/db/dberror.h"

#include <ibase.h>

namespace vb::db {

DbError::DbError(std::vector<Entry> entries, int sqlCode, QString sqlState, QString text)
    : std::runtime_error(text.toStdString()), entries_(std::move(entries)), sqlCode_(sqlCode),
      sqlState_(std::move(sqlState)), text_(std::move(text))
{
}

// A layer error has no entries, so gdsCode() is 0 and every Is… helper returns false.
DbError::DbError(const QString &text) : std::runtime_error(text.toStdString()), text_(text) {}

bool DbError::hasCode(intptr_t gdsCode) const
{
    // A linear scan: a code anywhere in the vector counts, not only the first one.
    for (const Entry &e : entries_)
        if (e.code == gdsCode)
            return true;
    return false;
}

bool IsLockConflict(const DbError &e)
{
    return e.hasCode(isc_lock_conflict) || e.hasCode(isc_update_conflict) || e.hasCode(isc_deadlock);
}

bool IsForeignKeyViolation(const DbError &e) { return e.hasCode(isc_foreign_key); }

bool IsUniqueViolation(const DbError &e)
{
    return e.hasCode(isc_unique_key_violation) || e.hasCode(isc_no_dup);
}

bool IsUserException(const DbError &e, QString *message)
{
    const auto &v = e.entries();
    // The first isc_except or isc_except2 entry decides; the result is true even when message is
    // null.
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i].code != isc_except && v[i].code != isc_except2)
            continue;
        if (message) {
            // The engine follows the exception code with the exception's name and then its text
            // (the stored message or the one the EXCEPTION statement gave).
            message->clear();
            for (size_t j = i + 1; j < v.size(); ++j) {
                // The first isc_random with an argument is taken, then replaced by the next entry
                // if that is also isc_random with an argument, e.g. [except, random "E_X", random
                // "Nem szabad"] gives "Nem szabad".
                if (v[j].code == isc_random && !v[j].args.isEmpty()) {
                    *message = v[j].args.front();
                    if (j + 1 < v.size() && v[j + 1].code == isc_random && !v[j + 1].args.isEmpty())
                        *message = v[j + 1].args.front();
                    break;
                }
            }
        }
        return true;
    }
    return false;
}

} // namespace vb::db
