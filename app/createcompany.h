#pragma once
// Creating a company: a new database from the new-company script "defaultgdb.sql" (run on a
// worker thread with its own attachment, cancellable between statements), its CEGEK row, and the
// taking back of an abandoned creation.
//
// The random database name is drawn again until it names no existing file and no company row,
// and the clean-up after a failed creation only drops a database that this creation itself
// created: a name taken by the time the script runs makes CREATE DATABASE fail before anything
// could be removed.

#include "platform/core/random.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <functional>

namespace vb {

class Tdm_MAIN;

// The script's first line: creates the database and connects to it.
QString BuildCreateHeader(const QString &connectionString, const QString &user, const QString &password);

// What one creation run needs; the password stays in memory only.
struct CreateDatabaseJob {
    QString ScriptFile;
    QString ConnectionString;
    QString AdminUser;
    QString AdminPassword;
};

struct CreateDatabaseResult {
    QString Error;          // empty on success
    bool Created = false;   // the database file exists because this run created it
};

// The body of the worker thread: validates the script, creates the database and runs it. The
// callbacks are called on the calling thread; `cancel` is looked at between statements.
struct CreateDatabaseCallbacks {
    std::function<void()> OnValidateStart;
    std::function<void()> OnCreateStart;
    std::function<void(int percent)> OnProgress;
};
CreateDatabaseResult CreateDatabaseFromScript(const CreateDatabaseJob &job, const CreateDatabaseCallbacks &callbacks,
                                              const std::atomic<bool> &cancel);

// Drops the unfinished database of a failed run; when the drop fails, removes a local file.
void DropUnfinishedDatabase(const CreateDatabaseJob &job);

// The worker thread: its signals reach the dialog through queued connections.
class TCreateDBThread : public QThread {
    Q_OBJECT
public:
    explicit TCreateDBThread(CreateDatabaseJob job, QObject *parent = nullptr);
    void Cancel() { cancel_ = true; }
    const CreateDatabaseResult &Result() const { return result_; }

signals:
    void OnValidateStart();
    void OnCreateStart();
    void OnProgress(int percent);
    void OnDone(const QString &error);

protected:
    void run() override;

private:
    CreateDatabaseJob job_;
    std::atomic<bool> cancel_{false};
    CreateDatabaseResult result_;
};

// A company database name (db_NNNNN) whose file is not in the company folder and which no
// company row uses. Throws when no free name is found after many draws.
QString FreeCompanyDatabaseName(Tdm_MAIN &dm, const RandomSource &random = systemRandom());

// Writes the CEGEK row of the new company (name one blank) and connects its database; the id
// also becomes the open company's.
int RegisterNewCompany(Tdm_MAIN &dm);
// Takes an abandoned creation back: the CEGEK row and the database.
void RemoveNewCompany(Tdm_MAIN &dm, int companyId);

// The whole creation. `runCreateDatabase` runs the creation dialog (true: created);
// `editCompanyData` opens the company data dialog on the new company (true: saved).
struct CreateCompanySteps {
    std::function<bool(const CreateDatabaseJob &job)> RunCreateDatabase;
    std::function<bool()> EditCompanyData;
    std::function<void()> CloseChildWindows;
    RandomSource Random = systemRandom();
};
bool CreateCompany(Tdm_MAIN &dm, const CreateCompanySteps &steps);

// Runs the creation on the worker thread and waits for it without a window (tests, tools); the
// error text goes to the user as the dialog would show it. True when created.
bool RunCreateDatabaseWithoutDialog(const CreateDatabaseJob &job);

inline const QString CreateErrorCaption = QStringLiteral("Hiba az adatbázis létrehozásakor");

} // namespace vb
