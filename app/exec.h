#pragma once
// Starting outside programs. Processes start through posix_spawn, so the exit code of a process
// waited for is its own. The program ends only processes it started itself: every start is
// remembered, and ending "by name" looks among those alone, never at other users' or other
// programs' processes.
//
// The Windows process-creation options (priority classes, console and profiling flags) have no
// meaning here; they are accepted and ignored.

#include "platform/net/codecheck.h"

#include <QString>
#include <QStringList>

#include <bitset>
#include <optional>
#include <sys/types.h>

namespace vb {

using TProcessOptions = std::bitset<21>;

struct TProcessInformation {
    pid_t ProcessId = 0;
};

// A command line split into words the way a POSIX shell splits it: blanks separate, '...' is
// literal, "..." keeps blanks (a backslash escapes " and itself inside it), a backslash outside
// quotes takes the next character literally. Nothing is expanded.
QStringList SplitCommandLine(const QString &commandLine);

// Application name and command line as the callers build them; an empty one counts as absent.
// A command line is split like a shell does with quotes ('a b' and "a b" are one argument); with
// no application name its first word is the program. A program name without "/" is looked for
// on the PATH. `environment` replaces the whole environment when given.
bool StartProcess(const QString &applicationName, const QString &commandLine, const QString &workFolder,
                  const std::optional<QStringList> &environment, TProcessOptions options,
                  TProcessInformation &info);

// True when the process started. With `wait` the call blocks until the process ends and
// `exitCode` gets its exit status (128 + the signal number when a signal ended it).
bool ExecuteAndWait(int &exitCode, const QString &program, const QString &parameters,
                    const std::optional<QStringList> &environment = std::nullopt,
                    TProcessOptions options = {}, bool wait = true, const QString &workFolder = QString());

// Runs a program from outside only when its bytes pass the check, and runs exactly the bytes
// that were checked: they are read once into a sealed in-memory file, checked there and started
// from it, so a file swapped or altered after the check is never what runs. An empty return
// means started; otherwise the reason.
QString ExecuteVerified(int &exitCode, const QString &program, const QString &parameters,
                        const net::CodeCheckSettings &check, bool wait = false,
                        const QString &workFolder = QString());

// There is no elevation through the shell here: the program runs with the user's own rights
// (its files are the user's). Waits when asked. True when it started.
bool RunElevated(const QString &program, bool wait, const QString &parameters);

// A new, empty, uniquely named file in the temporary folder; ber_EXCEPTION with the system's
// text when it cannot be made.
QString TempFileName(const QString &prefix);

// Ends the still running processes this program started whose program file name (without
// folder) equals `exeName` in any letter case. False when one of them cannot be ended.
bool KillProcessByName(const QString &exeName);

// The processes this program started that still run.
QList<pid_t> StartedProcesses();

// Asks the application to quit and ends the process at once with the code.
[[noreturn]] void TerminateProgram(int exitCode);

// The system's text of the last failed start in this thread.
QString LastProcessError();

} // namespace vb
