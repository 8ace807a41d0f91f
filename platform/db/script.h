#pragma once
// Runs an isql-style SQL script: statements end with the terminator (";" until SET TERM changes
// it), "--" and "/* */" comments and quoted text may contain anything. Besides SQL it knows
// SET TERM, SET SQL DIALECT, SET NAMES, SET AUTODDL, CREATE DATABASE, CONNECT, COMMIT and
// ROLLBACK; the other isql display settings (SET ECHO, SET LIST, …) are accepted and ignored.
//
// CREATE DATABASE and CONNECT do not log in with what the script says: they map onto the
// runner's own connection and login, so no password needs to be in a script; a script that
// names another database than the runner's is refused. The script is text (decode the file
// first); SET NAMES is therefore only recorded, the attachment stays UTF-8.
//
//   vb::db::ScriptRunner run(db, login);        // login.database: the database the script may use
//   run.setProgress([&](int done, int total) { bar(done * 100 / total); return !cancelled; });
//   run.run(scriptText);                        // throws ScriptError naming the failing statement
//
// Statements run in one transaction, committed by COMMIT, after each DDL statement while
// AUTODDL is on (the default, as in isql), and at the end; a failure or a cancel rolls back
// what was not committed yet.

#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/db/transaction.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace vb::db {

struct ScriptStatement {
    QString text;    // without the terminator
    int line = 0;    // first line, from 1
};

class ScriptError : public DbError {
public:
    ScriptError(const DbError &cause, QString statement, int line);
    // The statement that failed, any password in it replaced by asterisks.
    const QString &statement() const { return statement_; }
    int line() const { return line_; }

private:
    QString statement_;
    int line_;
};

// Hides the password of a CONNECT or CREATE DATABASE statement.
QString MaskPasswords(const QString &statement);

class ScriptRunner {
public:
    enum class Result { Completed, Cancelled };
    // Called before each statement with the number already run and the total; false cancels.
    using Progress = std::function<bool(int done, int total)>;

    ScriptRunner(Connection &connection, ConnectionParams login);
    ~ScriptRunner();

    void setProgress(Progress progress);
    // Splits the script into statements (SET TERM included, as the runner reads them); throws
    // ScriptError for an unterminated comment or quoted text.
    static std::vector<ScriptStatement> Parse(const QString &script);

    Result run(const QString &script);
    // The SET NAMES the script gave, empty when none.
    const QString &names() const { return names_; }

private:
    void runOne(const ScriptStatement &s);
    void ensureConnected();
    QString checkDatabase(const QString &quoted, const ScriptStatement &s) const;

    Connection &db_;
    ConnectionParams login_;
    Progress progress_;
    std::unique_ptr<Transaction> tr_;
    bool autoDdl_ = true;
    QString names_;
};

} // namespace vb::db
