/*
 * Bridges the Firebird client API and DbError. The three accessors each fetch their interface
 * once, on first call, into a function-local static. Status borrows a status object from the
 * master, wraps it for API calls and disposes it on destruction. check tests that wrapper and
 * hands a failed state to raise.
 */
#include "platform/db/fbapi.h"

#include <ibase.h>

#include <QByteArray>

namespace vb::db::fb {

Firebird::IMaster *master()
{
    static Firebird::IMaster *m = Firebird::fb_get_master_interface();
    return m;
}

Firebird::IUtil *util()
{
    static Firebird::IUtil *u = master()->getUtilInterface();
    return u;
}

Firebird::IProvider *provider()
{
    static Firebird::IProvider *p = master()->getDispatcher();
    return p;
}

Status::Status() : status_(master()->getStatus()), wrapper_(status_) {}

Status::~Status() { status_->dispose(); }

void raise(Firebird::IStatus *status)
{
    const intptr_t *v = status->getErrors();
    std::vector<DbError::Entry> entries;
    // Each isc_arg_gds item starts an entry with its error code; the string, counted-string and
    // number items after it become that entry's arguments.
    for (const intptr_t *p = v; *p != isc_arg_end;) {
        const intptr_t kind = *p++;
        if (kind == isc_arg_gds) {
            entries.push_back({*p++, {}});
        } else if (kind == isc_arg_string || kind == isc_arg_interpreted || kind == isc_arg_sql_state) {
            const char *s = reinterpret_cast<const char *>(*p++);
            if (kind != isc_arg_sql_state && !entries.empty())
                entries.back().args << QString::fromUtf8(s);
        } else if (kind == isc_arg_cstring) {
            const intptr_t len = *p++;
            const char *s = reinterpret_cast<const char *>(*p++);
            if (!entries.empty())
                entries.back().args << QString::fromUtf8(s, int(len));
        } else if (kind == isc_arg_number) {
            const intptr_t n = *p++;
            if (!entries.empty())
                entries.back().args << QString::number(qint64(n));
        } else if (kind == isc_arg_warning) {
            // Warnings follow the errors, so the walk ends at the first one.
            break;
        } else {
            ++p;
        }
    }
    const int sqlCode = int(isc_sqlcode(reinterpret_cast<const ISC_STATUS *>(v)));
    char state[FB_SQLSTATE_SIZE] = {};
    fb_sqlstate(state, reinterpret_cast<const ISC_STATUS *>(v));
    char buf[4096];
    // One byte is held back so the terminator always fits.
    const unsigned len = util()->formatStatus(buf, sizeof buf - 1, status);
    buf[len] = '\0';
    throw DbError(std::move(entries), sqlCode, QString::fromLatin1(state), QString::fromUtf8(buf, int(len)));
}

void check(Firebird::CheckStatusWrapper *st)
{
    // Only the error state throws; warnings alone let the call succeed.
    if (st->getState() & Firebird::IStatus::STATE_ERRORS)
        raise(st);
}

} // namespace vb::db::fb
