#pragma once
// The update archive "updates.dat": SQL scripts of the system and the company databases and the
// manifest "makeupdates.inf" that lists them in the order they must run. An update script for a
// database is every script after the database's current version, joined.

#include <QByteArray>
#include <QString>
#include <QVector>

namespace vb {

enum class DatabaseKind { Main = 0, Firm = 1 };

struct UpdateManifestNode {
    QString version;
    QString database; // "Main" or "Firm"
    QString file;
};

class TMakeUpdates {
public:
    QString ArchiveName;
    QString ManifestName = QStringLiteral("makeupdates.inf");
    QString ArchivePassword;

    // The version of the last manifest node of that kind; empty when there is none.
    QString GetNewestVersion(DatabaseKind kind) const;
    // Appends to `stream` the scripts that bring a database of `currentVersion` to the newest
    // version. A version "V/n" resumes inside the script of V at its marker line for "V/n".
    void BuildScript(const QString &currentVersion, DatabaseKind kind, QByteArray &stream) const;
    // Whether the manifest knows the version the script would start from.
    bool KnowsVersion(const QString &currentVersion, DatabaseKind kind) const;

    static QVector<UpdateManifestNode> ParseManifest(const QByteArray &xml);
    static QString KindName(DatabaseKind kind);
    // The marker line of a resumable point inside a script.
    static QByteArray MarkerLine(const QString &internalVersion);

private:
    int findStart(const QVector<UpdateManifestNode> &nodes, const QString &currentVersion, DatabaseKind kind) const;
};

} // namespace vb
