/*
 * Runs the engine's backup and restore actions through its services manager. Xpb wraps an engine
 * parameter-block builder so that every insert is followed by a status check. Service attaches to
 * the manager with an attach block built from the login, starts one action from a start block,
 * then polls the verbose output one line at a time and passes each line to the caller's callback.
 * Each public function builds its own Service and Xpb on the stack, so the attachment is detached
 * when the function returns or throws.
 */
#include "platform/db/services.h"

#include "platform/db/dberror.h"
#include "platform/db/fbapi.h"

#include <ibase.h>

#include <QFileInfo>

namespace vb::db {

using namespace Firebird;

namespace {

// Owns one parameter-block builder, which the destructor disposes of; every operation goes through
// call, so a failed insert or query is checked at once.
class Xpb {
public:
    explicit Xpb(unsigned kind)
    {
        fb::Status st;
        b_ = fb::util()->getXpbBuilder(st(), kind, nullptr, 0);
        fb::check(st());
    }
    ~Xpb() { b_->dispose(); }
    void tag(unsigned char t) { call([&](auto *s) { b_->insertTag(s, t); }); }
    // Strings go in as UTF-8; the temporary byte array lives until insertString returns.
    void str(unsigned char t, const QString &v) { call([&](auto *s) { b_->insertString(s, t, v.toUtf8().constData()); }); }
    void num(unsigned char t, int v) { call([&](auto *s) { b_->insertInt(s, t, v); }); }
    // length and buffer describe the block as built so far, so they are read only after the last
    // insert, as start and the Service constructor do.
    unsigned length() { unsigned r = 0; call([&](auto *s) { r = b_->getBufferLength(s); }); return r; }
    const unsigned char *buffer() { const unsigned char *r = nullptr; call([&](auto *s) { r = b_->getBuffer(s); }); return r; }

private:
    template <typename F> void call(F f)
    {
        fb::Status st;
        f(st());
        fb::check(st());
    }
    IXpbBuilder *b_ = nullptr;
};

class Service {
public:
    explicit Service(const ServiceLogin &login)
    {
        Xpb spb(IXpbBuilder::SPB_ATTACH);
        if (!login.user.isEmpty())
            spb.str(isc_spb_user_name, login.user);
        if (!login.password.isEmpty())
            spb.str(isc_spb_password, login.password);
        // An empty server attaches to the local engine's manager; otherwise the name is built like
        // "db1/3050:service_mgr" for the server "db1/3050".
        const QString name = login.server.isEmpty() ? QStringLiteral("service_mgr") : login.server + QStringLiteral(":service_mgr");
        fb::Status st;
        svc_ = fb::provider()->attachServiceManager(st(), name.toUtf8().constData(), spb.length(), spb.buffer());
        fb::check(st());
    }
    // When detach fails, release is called so the reference is still dropped; nothing is checked
    // or thrown from the destructor.
    ~Service()
    {
        fb::Status st;
        svc_->detach(st());
        if (st()->getState() & IStatus::STATE_ERRORS)
            svc_->release();
    }

    void start(Xpb &spb)
    {
        fb::Status st;
        svc_->start(st(), spb.length(), spb.buffer());
        fb::check(st());
    }

    // Asks for one line per query until the engine answers with another item or an empty line. The
    // callback decides after each line whether to go on, so a cancel takes effect before the next
    // query.
    ServiceResult readLines(const ServiceLineCallback &onLine)
    {
        const unsigned char item = isc_info_svc_line;
        unsigned char buf[16384];
        for (;;) {
            fb::Status st;
            svc_->query(st(), 0, nullptr, 1, &item, sizeof buf, buf);
            fb::check(st());
            // The reply starts with the item tag; any other tag means there is no more output.
            if (buf[0] != isc_info_svc_line)
                return ServiceResult::Completed;
            // The two bytes after the tag hold the line length in the engine's little-endian form,
            // and the text follows from byte 3; for example, the bytes 0x05 0x00 give a length of
            // 5.
            const int len = isc_vax_integer(reinterpret_cast<const ISC_SCHAR *>(buf + 1), 2);
            if (len == 0)
                return ServiceResult::Completed;
            const QString line = QString::fromUtf8(reinterpret_cast<const char *>(buf + 3), len);
            // A null callback simply drains the output to its end.
            if (onLine && !onLine(line))
                return ServiceResult::Cancelled;
        }
    }

private:
    IService *svc_ = nullptr;
};

} // namespace

ServiceResult BackupDatabase(const ServiceLogin &login, const QString &database, const QString &backupFile,
                             const ServiceLineCallback &onLine)
{
    Service svc(login);
    Xpb spb(IXpbBuilder::SPB_START);
    spb.tag(isc_action_svc_backup);
    spb.str(isc_spb_dbname, database);
    spb.str(isc_spb_bkp_file, backupFile);
    // The verbose tag makes the engine emit the progress lines that readLines passes on.
    spb.tag(isc_spb_verbose);
    svc.start(spb);
    return svc.readLines(onLine);
}

ServiceResult RestoreDatabase(const ServiceLogin &login, const QString &backupFile, const QString &database,
                              const ServiceLineCallback &onLine)
{
    // The engine refuses an existing target too; saying so before it starts keeps the message
    // in the program's language for the usual, local case.
    if (login.server.isEmpty() && QFileInfo::exists(database))
        throw DbError(QStringLiteral("A(z) %1 adatbázis már létezik, a visszatöltés nem írja felül.").arg(database));
    // For a remote server the existence check is left to the engine.
    Service svc(login);
    Xpb spb(IXpbBuilder::SPB_START);
    spb.tag(isc_action_svc_restore);
    spb.str(isc_spb_bkp_file, backupFile);
    spb.str(isc_spb_dbname, database);
    // isc_spb_res_create asks only for a new database, so the engine also refuses an existing
    // target.
    spb.num(isc_spb_options, isc_spb_res_create);
    spb.tag(isc_spb_verbose);
    svc.start(spb);
    return svc.readLines(onLine);
}

} // namespace vb::db
