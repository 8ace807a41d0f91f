#pragma once
// Reading a password-protected 7-Zip archive (the update archive) through the 7zz program.
// The password goes to 7zz on its standard input, never on its command line, so no other user
// of the machine can read it from the process list.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace vb {

class ArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SevenZipArchive {
public:
    // Lists the archive; a missing archive, a wrong password or a damaged archive raise
    // ArchiveError with 7zz's own words.
    SevenZipArchive(const QString &archiveName, const QString &password);

    const QStringList &members() const { return members_; }
    // The member's name as stored, found without regard to case; empty when there is none.
    QString findMember(const QString &name) const;
    // The member's bytes. A member that does not exist raises ArchiveError.
    QByteArray extract(const QString &name) const;

    // The 7zz program used; VB_7ZZ in the environment overrides it (tests).
    static QString program();

private:
    QByteArray run(const QStringList &args) const;

    QString archive_;
    QString password_;
    QStringList members_;
};

} // namespace vb
