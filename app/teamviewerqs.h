#pragma once
// The remote-support launcher. The vendor's tool does not exist for this system, so the program
// to run is a setting: its path, where to fetch it when it is missing, and how to check it. The
// program is checked at the moment it is started (see ExecuteVerified), whatever was done to it
// since it was fetched. The program ends only copies of the tool that it started itself.

#include "platform/net/codecheck.h"

#include <QString>

namespace vb {

class TRegistry;

struct TRemoteSupportSettings {
    QString ProgramPath;
    QString DownloadUrl;
    QString UserName;
    QString Password;
    net::CodeCheckSettings Check;

    static inline const QString RegistryKey = QStringLiteral("Software\\Velmora\\VelmoraBER\\RemoteSupport");
    // User name and password are stored scrambled like the download server's.
    static TRemoteSupportSettings Read(const TRegistry &registry, const QString &keyPath = RegistryKey);
    void Write(TRegistry &registry, const QString &keyPath = RegistryKey) const;
};

class TTeamViewerQS {
public:
    explicit TTeamViewerQS(TRemoteSupportSettings settings) : settings_(std::move(settings)) {}

    // Fetches the tool when it is missing, then runs it. Every refusal and failure is told to the
    // user; true when the tool started.
    bool Execute();
    bool Download();
    bool Run();

private:
    TRemoteSupportSettings settings_;
};

} // namespace vb
