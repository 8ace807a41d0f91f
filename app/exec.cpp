/*
 * Starts outside programs with posix_spawn and keeps a registry of the children it started, which
 * later lookups and kills consult. Every start goes through spawn, which registers the new pid
 * under the program's file name while holding startedMutex. waitFor blocks on one child and drops
 * it, and reapEnded drops ended children whenever the registry is read or changed. ExecuteVerified
 * first copies the checked bytes into a sealed in-memory file and spawns that copy. Failures leave
 * their system text in a per-thread string.
 */
#include "app/exec.h"

#include "platform/core/berexception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace vb {

namespace {

// Kept per thread, so a failure in one thread cannot overwrite the text another thread is about to
// read.
thread_local QString lastError;

std::mutex startedMutex;
std::map<pid_t, QString> started; // pid -> program file name without folder

void setError(int err) { lastError = QString::fromLocal8Bit(std::strerror(err)); }

// Forgets the started processes that ended (and reaps them). Caller holds the mutex.
void reapEnded()
{
    for (auto it = started.begin(); it != started.end();) {
        int status = 0;
        // WNOHANG returns 0 for a child still running, which keeps its entry; the child's own pid
        // means it ended and is now reaped; ECHILD means the pid is no longer a child of this
        // process.
        const pid_t r = waitpid(it->first, &status, WNOHANG);
        if (r == it->first || (r < 0 && errno == ECHILD))
            it = started.erase(it);
        else
            ++it;
    }
}

// A normal exit gives its code and a signal gives 128 plus the signal number (SIGTERM, 15, gives
// 143); any other status gives -1.
int exitCodeOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// Holds the encoded strings and a null-terminated array of pointers into them, the argv/envp form
// posix_spawn takes; the pointers are valid only while the object lives.
struct CStrings {
    std::vector<QByteArray> bytes;
    std::vector<char *> pointers;
    explicit CStrings(const QStringList &list)
    {
        for (const QString &s : list)
            bytes.push_back(s.toLocal8Bit());
        for (QByteArray &b : bytes)
            pointers.push_back(b.data());
        pointers.push_back(nullptr);
    }
};

bool spawn(const QString &file, const QString &registeredName, const QStringList &arguments,
           const std::optional<QStringList> &environment, const QString &workFolder, pid_t &pid)
{
    if (file.isEmpty()) {
        lastError = QStringLiteral("Nincs megadva a program.");
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray folder = QFile::encodeName(workFolder);
    // An empty folder leaves the child in the parent's current folder; a folder that does not
    // exist makes the spawn fail.
    if (!workFolder.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    const QByteArray path = QFile::encodeName(file);
    CStrings argv(arguments);
    std::optional<CStrings> env;
    if (environment)
        env.emplace(*environment);
    // A given environment replaces the parent's entirely; otherwise the child inherits environ.
    char **envp = env ? env->pointers.data() : environ;
    // Any slash makes the name a path used as it stands; a bare name is searched on PATH by
    // posix_spawnp.
    const bool searchPath = !file.contains(QLatin1Char('/'));

    // The lock spans reaping, spawning and registering, so no other thread sees a live child that
    // is not yet in the map.
    std::lock_guard lock(startedMutex);
    reapEnded();
    const int rc = searchPath ? posix_spawnp(&pid, path.constData(), &actions, nullptr, argv.pointers.data(), envp)
                              : posix_spawn(&pid, path.constData(), &actions, nullptr, argv.pointers.data(), envp);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number instead of setting errno, so rc itself is the error.
    if (rc != 0) {
        setError(rc);
        return false;
    }
    // The key is the file part of the registered name, not the path actually spawned.
    started[pid] = QFileInfo(registeredName).fileName();
    return true;
}

bool waitFor(pid_t pid, int &exitCode)
{
    int status = 0;
    pid_t r;
    do {
        r = waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    {
        std::lock_guard lock(startedMutex);
        started.erase(pid);
    }
    if (r != pid) {
        setError(errno);
        return false;
    }
    exitCode = exitCodeOf(status);
    return true;
}

// The program and its arguments from the application name and the command line.
QStringList argumentsOf(const QString &applicationName, const QString &commandLine)
{
    QStringList words = SplitCommandLine(commandLine);
    if (applicationName.isEmpty())
        return words;
    // Example: ("/bin/sh", "-c 'exit 3'") gives ["/bin/sh", "-c", "exit 3"]; the first word serves
    // both as the program and as argv[0].
    words.prepend(applicationName);
    return words;
}

} // namespace

QStringList SplitCommandLine(const QString &commandLine)
{
    QStringList words;
    QString word;
    bool inWord = false;
    QChar quote;
    for (int i = 0; i < commandLine.size(); ++i) {
        const QChar c = commandLine.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else if (quote == QLatin1Char('"') && c == QLatin1Char('\\') && i + 1 < commandLine.size()
                     && (commandLine.at(i + 1) == QLatin1Char('"') || commandLine.at(i + 1) == QLatin1Char('\\')))
                word += commandLine.at(++i);
            else
                word += c;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            // Opening a quote already starts a word, so '' yields one empty argument.
            inWord = true;
        } else if (c.isSpace()) {
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
        } else if (c == QLatin1Char('\\') && i + 1 < commandLine.size()) {
            word += commandLine.at(++i);
            inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.append(word);
    return words;
}

bool StartProcess(const QString &applicationName, const QString &commandLine, const QString &workFolder,
                  const std::optional<QStringList> &environment, TProcessOptions, TProcessInformation &info)
{
    const QStringList arguments = argumentsOf(applicationName.trimmed(), commandLine.trimmed());
    if (arguments.isEmpty()) {
        lastError = QStringLiteral("Nincs megadva a program.");
        return false;
    }
    return spawn(arguments.first(), arguments.first(), arguments, environment, workFolder.trimmed(), info.ProcessId);
}

bool ExecuteAndWait(int &exitCode, const QString &program, const QString &parameters,
                    const std::optional<QStringList> &environment, TProcessOptions options, bool wait,
                    const QString &workFolder)
{
    exitCode = 0;
    TProcessInformation info;
    // The program is the first word of the command line; a program name is not split at blanks.
    if (!StartProcess(program, parameters, workFolder, environment, options, info))
        return false;
    if (wait)
        waitFor(info.ProcessId, exitCode);
    return true;
}

QString ExecuteVerified(int &exitCode, const QString &program, const QString &parameters,
                        const net::CodeCheckSettings &check, bool wait, const QString &workFolder)
{
    exitCode = 0;
    QFile file(program);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("A program nem olvasható: %1 (%2)").arg(program, file.errorString());
    const QByteArray bytes = file.readAll();
    file.close();
    QByteArray signature;
    // A signature file is read only when a public key is set; if none can be read, the signature
    // stays empty for CheckCode to judge.
    if (!check.publicKeyPem.trimmed().isEmpty()) {
        QFile sig(program + QStringLiteral(".sig"));
        if (sig.open(QIODevice::ReadOnly))
            signature = sig.readAll();
    }
    const QString refused = net::CheckCode(bytes, signature, check);
    if (!refused.isEmpty())
        return refused;

    // MFD_ALLOW_SEALING is needed for the seals added below, and without MFD_CLOEXEC the
    // descriptor stays open in the spawned child.
    const int fd = memfd_create(QFileInfo(program).fileName().toLocal8Bit().constData(), MFD_ALLOW_SEALING);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    qint64 done = 0;
    // write may store fewer bytes than asked, so the loop continues from the count done; EINTR
    // retries, and a zero or other error closes the file and returns the system text.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int err = errno;
            ::close(fd);
            return QString::fromLocal8Bit(std::strerror(err));
        }
        done += n;
    }
    // Once sealed, the contents can be neither changed, grown nor shrunk, and the seals themselves
    // cannot be changed.
    if (fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        const int err = errno;
        ::close(fd);
        return QString::fromLocal8Bit(std::strerror(err));
    }
    // The started process inherits the descriptor, so an interpreter finds a script under the
    // same /proc/self/fd path in its own process.
    const QString sealedPath = QStringLiteral("/proc/self/fd/%1").arg(fd);
    QStringList arguments = SplitCommandLine(parameters);
    // The original path becomes argv[0] while the sealed path is what runs; spawn also registers
    // the original path's name for KillProcessByName.
    arguments.prepend(program);
    pid_t pid = 0;
    const bool ok = spawn(sealedPath, program, arguments, std::nullopt, workFolder.trimmed(), pid);
    ::close(fd);
    if (!ok)
        return LastProcessError();
    if (wait)
        waitFor(pid, exitCode);
    return QString();
}

bool RunElevated(const QString &program, bool wait, const QString &parameters)
{
    int exitCode = 0;
    return ExecuteAndWait(exitCode, program, parameters, std::nullopt, {}, wait);
}

QString TempFileName(const QString &prefix)
{
    // mkstemp replaces the six X characters in place and creates the file exclusively, so no two
    // calls get the same name; the file is closed but left on disk, empty.
    QByteArray pattern = QFile::encodeName(QDir::tempPath() + QLatin1Char('/') + prefix + QStringLiteral("XXXXXX"));
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        throw ber_EXCEPTION(QString::fromLocal8Bit(std::strerror(errno)));
    ::close(fd);
    return QFile::decodeName(pattern);
}

bool KillProcessByName(const QString &exeName)
{
    // The lock is held through the whole waiting below, so starts in other threads block until the
    // kill finishes.
    std::lock_guard lock(startedMutex);
    reapEnded();
    for (auto it = started.begin(); it != started.end();) {
        if (it->second.compare(exeName, Qt::CaseInsensitive) != 0) {
            ++it;
            continue;
        }
        const pid_t pid = it->first;
        if (kill(pid, SIGTERM) != 0 && errno != ESRCH) {
            setError(errno);
            return false;
        }
        int status = 0;
        bool ended = false;
        // Polls every 100 ms up to 30 times, about three seconds, before escalating to SIGKILL.
        for (int i = 0; i < 30 && !ended; ++i) {
            ended = waitpid(pid, &status, WNOHANG) == pid;
            if (!ended)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!ended) {
            if (kill(pid, SIGKILL) != 0 && errno != ESRCH) {
                setError(errno);
                return false;
            }
            waitpid(pid, &status, 0);
        }
        it = started.erase(it);
    }
    return true;
}

QList<pid_t> StartedProcesses()
{
    std::lock_guard lock(startedMutex);
    reapEnded();
    QList<pid_t> pids;
    for (const auto &[pid, name] : started)
        pids.append(pid);
    return pids;
}

void TerminateProgram(int exitCode)
{
    // QCoreApplication::exit only asks the event loop to return; the _exit that follows ends the
    // process at once, skipping exit handlers, whether or not an application exists.
    if (QCoreApplication::instance())
        QCoreApplication::exit(exitCode);
    ::_exit(exitCode);
}

QString LastProcessError() { return lastError; }

} // namespace vb
