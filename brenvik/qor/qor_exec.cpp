/*
 * Starts a program through QProcess from an argument list, so no shell reads the arguments. Run
 * resets the result fields, builds a TqorSetupExecInfo from the command and lets the setup
 * callback change it. It then starts the process with the creation flags applied in the child,
 * reports the process id to the started callback, and either waits or lets the program run on.
 */
#include "brenvik/qor/qor_exec.h"

#include <QObject>
#include <QProcess>

#include <sys/resource.h>
#include <unistd.h>

namespace brenvik {

TqorSetupExecInfo TqorSetupExecInfo::Create(const QString &AApplicationName, const QStringList &AArguments, bool AHidden)
{
    TqorSetupExecInfo info;
    info.ApplicationName = AApplicationName;
    info.Arguments = AArguments;
    info.Hidden = AHidden;
    return info;
}

void TqorExecCommand::Init(const QString &AApplicationName, const QStringList &AArguments)
{
    ApplicationName = AApplicationName;
    Arguments = AArguments;
    ExitCode = 0;
    ErrorText.clear();
    FFinished = false;
}

bool TqorExecCommand::Run(const std::function<void(TqorSetupExecInfo &)> &setup,
                          const std::function<void(const TqorSetupExecInfo &, const TqorProcessInformation &)> &started,
                          int waitMs)
{
    // Reset so that a second Run on the same command reports nothing from the first.
    ExitCode = 0;
    ErrorText.clear();
    FFinished = false;
    TqorSetupExecInfo info = TqorSetupExecInfo::Create(ApplicationName, Arguments, Hidden);
    if (setup)
        setup(info);
    // A blank or all-space name fails here, before a process object exists, and ExitCode is left
    // at 0.
    if (info.ApplicationName.trimmed().isEmpty()) {
        ErrorText = QStringLiteral("Nincs megadva az indítandó program.");
        return false;
    }

    // Not parented and not deleted while the program runs: destroying a QProcess kills its
    // program, and the started program must outlive the caller.
    auto *process = new QProcess;
    process->setProgram(info.ApplicationName);
    process->setArguments(info.Arguments);
    if (!info.CurrentDirectory.isEmpty())
        process->setWorkingDirectory(info.CurrentDirectory);
    if (info.Environment)
        process->setProcessEnvironment(*info.Environment);
    // The child reads no input from the caller. ForwardedChannels sends its output straight to the
    // caller's stdout and stderr, so nothing piles up in the unwatched QProcess.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    const TCreationFlags flags = info.CreationFlags;
    // Runs in the child between fork and exec. The modifier is kept by the process, which outlives
    // info, so the flags are copied into it; setpgid gives the child its own group and setpriority
    // lowers its priority.
    process->setChildProcessModifier([flags] {
        if (flags.testFlag(TCreationFlag::cfNewProcessGroup))
            ::setpgid(0, 0);
        if (flags.testFlag(TCreationFlag::cfIdlePriorityCLass))
            ::setpriority(PRIO_PROCESS, 0, 19);
    });
    process->start();
    // A timeout of -1 waits with no limit until the program has started or failed. On failure the
    // object is freed at once, since no program depends on it.
    if (!process->waitForStarted(-1)) {
        ErrorText = process->errorString();
        delete process;
        return false;
    }
    if (started)
        started(info, TqorProcessInformation{process->processId()});
    if (waitMs > 0 && process->waitForFinished(waitMs)) {
        FFinished = true;
        // A crash gives no usable exit code, so a fixed value is stored in place of exitCode.
        ExitCode = process->exitStatus() == QProcess::NormalExit ? quint32(process->exitCode()) : quint32(0xC0000000);
        delete process;
        return true;
    }
    // The program has not finished in time, or no wait was asked for. deleteLater then frees the
    // object once the program ends, which needs an event loop in this thread.
    ExitCode = StillActive;
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    return true;
}

} // namespace brenvik
