/*
 * Reads a 7-Zip archive by running the 7zz program once per operation. The constructor lists the
 * archive and keeps each member path. extract looks up the stored name without regard to case and
 * has 7zz write that member to standard output. run starts the program, sends the password on
 * standard input and waits. It turns a start failure, a timeout, a crash or a non-zero exit into
 * ArchiveError, with 7zz's output condensed onto one line.
 */
#include "platform/archive/sevenzip.h"

#include <QFileInfo>
#include <QProcess>

namespace vb {

namespace {

// Keeps the non-empty lines, joined by spaces, and drops 7zz's password prompt.
QString trimmedOutput(const QByteArray &bytes)
{
    QStringList lines;
    for (const QString &l : QString::fromUtf8(bytes).split(u'\n')) {
        const QString t = l.trimmed();
        if (!t.isEmpty() && !t.startsWith(QLatin1String("Enter password")))
            lines << t;
    }
    return lines.join(u' ');
}

} // namespace

QString SevenZipArchive::program()
{
    // An empty VB_7ZZ counts as unset.
    const QString over = qEnvironmentVariable("VB_7ZZ");
    return over.isEmpty() ? QStringLiteral("7zz") : over;
}

SevenZipArchive::SevenZipArchive(const QString &archiveName, const QString &password)
    : archive_(archiveName), password_(password)
{
    if (!QFileInfo(archiveName).isFile())
        throw ArchiveError(QStringLiteral("A(z) %1 archívum nem található.").arg(archiveName).toStdString());
    // -slt prints a "Path = " line per member, -ba drops the headers, and -sccUTF-8 makes the
    // output UTF-8. "--" ends the switches, so an archive name starting with '-' is not read as
    // one.
    const QByteArray listing = run({QStringLiteral("l"), QStringLiteral("-slt"), QStringLiteral("-ba"),
                                    QStringLiteral("-sccUTF-8"), QStringLiteral("--"), archive_});
    for (const QString &line : QString::fromUtf8(listing).split(u'\n')) {
        if (line.startsWith(QLatin1String("Path = ")))
            members_ << line.mid(7).trimmed();
    }
}

// The first match in listing order wins when names differ only in case.
QString SevenZipArchive::findMember(const QString &name) const
{
    for (const QString &m : members_)
        if (m.compare(name, Qt::CaseInsensitive) == 0)
            return m;
    return QString();
}

QByteArray SevenZipArchive::extract(const QString &name) const
{
    const QString stored = findMember(name);
    if (stored.isEmpty())
        throw ArchiveError(QStringLiteral("A(z) %1 archívumban nincs %2 nevű fájl.").arg(archive_, name).toStdString());
    // -spd: the member name is a name, not a wildcard pattern.
    return run({QStringLiteral("x"), QStringLiteral("-so"), QStringLiteral("-spd"), QStringLiteral("-sccUTF-8"),
                QStringLiteral("--"), archive_, stored});
}

QByteArray SevenZipArchive::run(const QStringList &args) const
{
    QProcess p;
    p.setProgram(program());
    p.setArguments(args);
    p.start();
    if (!p.waitForStarted(30000))
        throw ArchiveError(QStringLiteral("A 7-Zip program (%1) nem indítható: %2").arg(program(), p.errorString()).toStdString());
    // 7zz asks for the password only when the archive needs one; an unread line does no harm.
    p.write(password_.toUtf8() + '\n');
    p.closeWriteChannel();
    // The limit is ten minutes. A hung 7zz is killed and reaped before the error is raised.
    if (!p.waitForFinished(600000)) {
        p.kill();
        p.waitForFinished();
        throw ArchiveError(QStringLiteral("A 7-Zip program nem fejeződött be: %1").arg(archive_).toStdString());
    }
    const QByteArray out = p.readAllStandardOutput();
    // A crash or a non-zero exit code is an error. Standard error comes before standard output in
    // the message.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw ArchiveError(QStringLiteral("A(z) %1 archívum nem olvasható: %2")
                               .arg(archive_, trimmedOutput(p.readAllStandardError() + out))
                               .toStdString());
    return out;
}

} // namespace vb
