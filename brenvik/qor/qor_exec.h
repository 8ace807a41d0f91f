#pragma once
// Starting another program with control over how its process is made. The program and its
// arguments are passed as a list: nothing is interpreted by a shell, so a file name with blanks,
// quotes or semicolons reaches the program as one argument and runs nothing else.

#include <QFlags>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace brenvik {

// The members keep the values of the process-creation flags they stand for; only those with a
// meaning here are offered.
enum class TCreationFlag : uint32_t {
    cfNormalPriorityClass = 0x20,
    cfIdlePriorityCLass = 0x40,
    cfNewProcessGroup = 0x200,
};
Q_DECLARE_FLAGS(TCreationFlags, TCreationFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TCreationFlags)

struct TqorSetupExecInfo {
    QString ApplicationName;
    QStringList Arguments;
    // The started program gets a process group of its own, so that stopping the caller from its
    // terminal does not stop it too.
    TCreationFlags CreationFlags = TCreationFlag::cfNormalPriorityClass | TCreationFlag::cfNewProcessGroup;
    std::optional<QProcessEnvironment> Environment; // none: the caller's
    QString CurrentDirectory;                       // empty: the caller's
    bool Hidden = false;

    static TqorSetupExecInfo Create(const QString &AApplicationName, const QStringList &AArguments, bool AHidden);
};

struct TqorProcessInformation {
    qint64 ProcessId = 0;
};

struct TqorExecCommand {
    // The exit code while the program is still running when Run returns.
    static constexpr quint32 StillActive = 259;

    QString ApplicationName;
    QStringList Arguments;
    quint32 ExitCode = 0;
    bool Hidden = false;
    // The system's text when the program could not be started.
    QString ErrorText;

    void Init(const QString &AApplicationName, const QStringList &AArguments);
    // True when the process was created. With waitMs above 0 it waits that long for the program
    // to end: then ExitCode is its exit code, otherwise StillActive and the program keeps
    // running, also after this program ends. Without a wait it never blocks on the program.
    bool Run(const std::function<void(TqorSetupExecInfo &)> &setup = {},
             const std::function<void(const TqorSetupExecInfo &, const TqorProcessInformation &)> &started = {},
             int waitMs = 0);
    bool Finished() const { return FFinished; }

private:
    bool FFinished = false;
};

} // namespace brenvik
