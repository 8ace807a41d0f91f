/*
 * Splits an isql-style script into statements and runs them on one connection. Parse scans
 * characters while tracking quotes, comments, line numbers and the current terminator. run drops
 * the SET TERM statements, reports progress and hands each remaining statement to runOne. runOne
 * either handles a client command itself (dialect, names, autoddl, create, connect, commit,
 * rollback, exit) or prepares the statement directly on the engine. The runner keeps one lazily
 * created transaction in tr_, which commits, failures and cancels end.
 */
#include "platform/db/script.h"

#include "platform/db/fbapi.h"

#include <ibase.h>

#include <QRegularExpression>

namespace vb::db {

using namespace Firebird;

namespace {

QRegularExpression rx(const char *pattern)
{
    // All command patterns are matched case-insensitively, and '.' also matches newlines, so a
    // trailing clause such as CREATE DATABASE options may span lines.
    return QRegularExpression(QString::fromLatin1(pattern),
                              QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
}

// The statement without the comments and blanks in front of it, for recognising commands.
QString head(const QString &s)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    for (;;) {
        while (i < n && s[i].isSpace())
            ++i;
        if (s.mid(i, 2) == QLatin1String("--")) {
            const qsizetype e = s.indexOf(QLatin1Char('\n'), i);
            i = e < 0 ? n : e + 1;
        } else if (s.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype e = s.indexOf(QLatin1String("*/"), i + 2);
            i = e < 0 ? n : e + 2;
        } else {
            break;
        }
    }
    return s.mid(i).trimmed();
}

QString unquote(QString s)
{
    // Strips one pair of matching quotes and turns doubled inner quotes back into single ones, so
    // 'it''s' becomes it's. Unquoted text is returned as it is.
    if (s.size() >= 2 && (s.front() == QLatin1Char('\'') || s.front() == QLatin1Char('"')) && s.back() == s.front()) {
        const QChar q = s.front();
        s = s.mid(1, s.size() - 2);
        s.replace(QString(2, q), QString(q));
    }
    return s;
}

} // namespace

ScriptError::ScriptError(const DbError &cause, QString statement, int line)
    : DbError(cause.entries(), cause.sqlCode(), cause.sqlState(), cause.text()), statement_(MaskPasswords(statement)),
      line_(line)
{
}

QString MaskPasswords(const QString &statement)
{
    // Matches the word "password", whitespace and a single- or double-quoted literal, including
    // doubled quotes inside it. The replacement keeps the keyword and its spacing but always
    // writes a single-quoted mask.
    static const QRegularExpression pw = rx("(\\bpassword\\s+)('(?:[^']|'')*'|\"(?:[^\"]|\"\")*\")");
    QString s = statement;
    s.replace(pw, QStringLiteral("\\1'*****'"));
    return s;
}

std::vector<ScriptStatement> ScriptRunner::Parse(const QString &script)
{
    static const QRegularExpression setTerm = rx("^SET\\s+TERM\\s+(\\S+)\\s*$");
    std::vector<ScriptStatement> out;
    QString term = QStringLiteral(";");
    const qsizetype n = script.size();
    qsizetype start = 0;
    int line = 1;
    int startLine = 1;
    // Errors point at the statement being read, cut to 200 characters, and at the line where it
    // started.
    auto fail = [&](const char *what) {
        throw ScriptError(DbError(QString::fromUtf8(what)), script.mid(start, 200), startLine);
    };
    qsizetype i = 0;
    // Ends the statement that runs from `start` to `end`. A chunk holding only blanks or comments
    // is dropped, but comments in front of a real statement stay in its text.
    auto finish = [&](qsizetype end) {
        const QString text = script.mid(start, end - start);
        const QString h = head(text);
        if (!h.isEmpty()) {
            // Lines before the statement's first word belong to the comments in front of it.
            const qsizetype lead = std::max<qsizetype>(0, text.indexOf(h));
            const int first = startLine + int(text.left(lead).count(QLatin1Char('\n')));
            out.push_back({text.trimmed(), first});
            const auto m = setTerm.match(h);
            // SET TERM changes the terminator for everything after it. "set term ^ ;" is itself
            // ended by ";", and "set term ; ^" is ended by "^".
            if (m.hasMatch())
                term = m.captured(1);
        }
    };
    while (i < n) {
        const QChar c = script[i];
        if (c == QLatin1Char('\n')) {
            ++line;
            ++i;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            qsizetype j = i + 1;
            for (;; ++j) {
                if (j >= n)
                    fail("Lezáratlan szöveg a scriptben.");
                if (script[j] == QLatin1Char('\n'))
                    ++line;
                if (script[j] == c) {
                    // A doubled quote character is an escaped quote inside the text, not its end.
                    if (j + 1 < n && script[j + 1] == c) { ++j; continue; }
                    break;
                }
            }
            i = j + 1;
        } else if (script.mid(i, 2) == QLatin1String("--")) {
            const qsizetype e = script.indexOf(QLatin1Char('\n'), i);
            // The scan stops before the newline, so the next round counts that line.
            i = e < 0 ? n : e;
        } else if (script.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype e = script.indexOf(QLatin1String("*/"), i + 2);
            if (e < 0)
                fail("Lezáratlan megjegyzés a scriptben.");
            // Newlines inside a block comment still advance the line counter.
            line += int(script.mid(i, e - i).count(QLatin1Char('\n')));
            i = e + 2;
        } else if (QStringView(script).mid(i).startsWith(term, Qt::CaseInsensitive)) {
            const qsizetype len = term.size(); // finish() may switch to a new terminator
            finish(i);
            i += len;
            start = i;
            startLine = line;
        } else {
            ++i;
        }
    }
    // Text after the last terminator still becomes a statement, which is how a script without a
    // final terminator runs.
    finish(n);
    return out;
}

ScriptRunner::ScriptRunner(Connection &connection, ConnectionParams login) : db_(connection), login_(std::move(login)) {}

ScriptRunner::~ScriptRunner() = default;

void ScriptRunner::setProgress(Progress progress) { progress_ = std::move(progress); }

ScriptRunner::Result ScriptRunner::run(const QString &script)
{
    static const QRegularExpression setTerm = rx("^SET\\s+TERM\\s");
    std::vector<ScriptStatement> all = Parse(script);
    std::vector<ScriptStatement> statements;
    for (ScriptStatement &s : all)
        if (!setTerm.match(head(s.text)).hasMatch())
            statements.push_back(std::move(s));
    const int total = int(statements.size());
    for (int k = 0; k < total; ++k) {
        // The check runs before each statement. Returning false stops before statement k runs and
        // drops the uncommitted transaction.
        if (progress_ && !progress_(k, total)) {
            tr_.reset();
            return Result::Cancelled;
        }
        try {
            runOne(statements[size_t(k)]);
        } catch (const ScriptError &) {
            tr_.reset();
            throw;
        } catch (const DbError &e) {
            tr_.reset();
            throw ScriptError(e, statements[size_t(k)].text, statements[size_t(k)].line);
        }
    }
    if (progress_)
        progress_(total, total);
    // No transaction exists when the script ran no SQL statement or ended with QUIT or EXIT, and
    // then there is nothing to commit.
    if (tr_)
        tr_->commit();
    tr_.reset();
    return Result::Completed;
}

QString ScriptRunner::checkDatabase(const QString &quoted, const ScriptStatement &s) const
{
    const QString path = unquote(quoted);
    // An empty login database accepts any path. Otherwise the path must equal it character for
    // character.
    if (!login_.database.isEmpty() && path != login_.database)
        throw ScriptError(DbError(QStringLiteral("A script más adatbázist nevez meg (%1), mint amelyen fut (%2).")
                                      .arg(path, login_.database)),
                          s.text, s.line);
    return path;
}

void ScriptRunner::ensureConnected()
{
    // Connects on first use and opens the runner's single transaction, which later statements
    // share until a commit or end of run.
    if (!db_.connected())
        db_.connect(login_);
    if (!tr_)
        tr_ = std::make_unique<Transaction>(db_);
}

void ScriptRunner::runOne(const ScriptStatement &s)
{
    static const QRegularExpression dialect = rx("^SET\\s+SQL\\s+DIALECT\\s+(\\d+)$");
    static const QRegularExpression names = rx("^SET\\s+NAMES\\s+(\\S+)$");
    static const QRegularExpression autoddl = rx("^SET\\s+AUTODDL(?:\\s+(ON|OFF))?$");
    static const QRegularExpression sqlSet = rx("^SET\\s+(GENERATOR|STATISTICS|TRANSACTION)\\b");
    static const QRegularExpression otherSet = rx("^SET\\s+\\w+");
    static const QRegularExpression create =
        rx("^CREATE\\s+(?:DATABASE|SCHEMA)\\s+('(?:[^']|'')*'|\"(?:[^\"]|\"\")*\")(.*)$");
    static const QRegularExpression pageSize = rx("\\bPAGE_SIZE\\s*=?\\s*(\\d+)");
    static const QRegularExpression charset = rx("\\bDEFAULT\\s+CHARACTER\\s+SET\\s+(\\w+)");
    static const QRegularExpression connect = rx("^CONNECT\\s+('(?:[^']|'')*'|\"(?:[^\"]|\"\")*\")");
    static const QRegularExpression commit = rx("^COMMIT(?:\\s+WORK)?(\\s+RETAIN)?$");
    static const QRegularExpression rollback = rx("^ROLLBACK(?:\\s+WORK)?(\\s+RETAIN)?$");
    static const QRegularExpression quit = rx("^(EXIT|QUIT)$");

    const QString h = head(s.text);
    QRegularExpressionMatch m;
    // The dialect is kept in login_, so it applies to statements prepared later and to connections
    // made by CREATE or CONNECT.
    if ((m = dialect.match(h)).hasMatch()) {
        const int d = m.captured(1).toInt();
        if (d != 1 && d != 3)
            throw ScriptError(DbError(QStringLiteral("Ismeretlen SQL dialektus: %1").arg(d)), s.text, s.line);
        login_.dialect = d;
    } else if ((m = names.match(h)).hasMatch()) {
        names_ = m.captured(1);
    } else if ((m = autoddl.match(h)).hasMatch()) {
        // A bare "SET AUTODDL" has no captured word, which differs from OFF and so turns it on.
        autoDdl_ = m.captured(1).compare(QLatin1String("OFF"), Qt::CaseInsensitive) != 0;
    } else if (!sqlSet.match(h).hasMatch() && otherSet.match(h).hasMatch()) {
        // isql's display settings change nothing in the database.
    } else if ((m = create.match(h)).hasMatch()) {
        ConnectionParams p = login_;
        p.database = checkDatabase(m.captured(1), s);
        CreateOptions o;
        const QString rest = m.captured(2);
        // Only page size and default character set are taken from the clause. User and password in
        // the script are ignored in favour of login_.
        if (const auto ps = pageSize.match(rest); ps.hasMatch())
            o.pageSize = ps.captured(1).toInt();
        if (const auto cs = charset.match(rest); cs.hasMatch())
            o.defaultCharset = cs.captured(1);
        // The old transaction is dropped before creating, since creating switches the connection
        // to the new database.
        tr_.reset();
        db_.create(p, o);
        login_.database = p.database;
    } else if ((m = connect.match(h)).hasMatch()) {
        const QString path = checkDatabase(m.captured(1), s);
        // A CONNECT to the database already attached is a no-op that keeps the open transaction.
        // Otherwise pending work is committed before reconnecting.
        if (!db_.connected() || db_.params().database != path) {
            if (tr_)
                tr_->commit();
            tr_.reset();
            ConnectionParams p = login_;
            p.database = path;
            db_.connect(p);
        }
    } else if ((m = commit.match(h)).hasMatch()) {
        if (tr_) {
            if (m.captured(1).isEmpty()) tr_->commit();
            else tr_->commitRetaining();
        }
    } else if ((m = rollback.match(h)).hasMatch()) {
        if (tr_) {
            if (m.captured(1).isEmpty()) tr_->rollback();
            else tr_->rollbackRetaining();
        }
    } else if (quit.match(h).hasMatch()) {
        // EXIT commits the open transaction and QUIT discards it. Both leave later statements to
        // start a new one through ensureConnected.
        if (tr_ && h.compare(QLatin1String("EXIT"), Qt::CaseInsensitive) == 0)
            tr_->commit();
        tr_.reset();
    } else {
        ensureConnected();
        // Straight to the engine: PSQL bodies use ":name" for their variables, which are no
        // statement parameters here.
        fb::Status st;
        ITransaction *tra = tr_->handle();
        IStatement *stmt = db_.handle()->prepare(st(), tra, 0, s.text.toUtf8().constData(), unsigned(login_.dialect), 0);
        fb::check(st());
        const unsigned type = stmt->getType(st());
        if (type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd) {
            IResultSet *rs = stmt->openCursor(st(), tra, nullptr, nullptr, nullptr, 0);
            // A select is only opened to check it runs. No rows are fetched.
            if (rs && !(st()->getState() & IStatus::STATE_ERRORS))
                rs->close(st());
        } else {
            stmt->execute(st(), tra, nullptr, nullptr, nullptr, nullptr);
        }
        if (st()->getState() & IStatus::STATE_ERRORS) {
            // The statement is freed with a separate status, so the original error in `st` is the
            // one fb::check throws.
            fb::Status st2;
            stmt->free(st2());
            fb::check(st());
        }
        stmt->free(st());
        fb::check(st());
        // With AUTODDL on, each DDL statement is committed at once. This is what keeps a created
        // table when a later statement fails or the run is cancelled.
        if (type == isc_info_sql_stmt_ddl && autoDdl_)
            tr_->commit();
    }
}

} // namespace vb::db
