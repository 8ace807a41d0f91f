/*
 * Takes figures handed over on the command line: a parameter starting with Prefix names either the
 * clipboard or a file. The figures are read into a separate TKivaData and checked by saving them
 * into a fresh table from the calculator for their year. Only after that check is the source
 * emptied, by clearing the clipboard or deleting the file, and the result copied to the caller's
 * data, so a failed check throws with the source and the data unchanged. The file is read through
 * a descriptor that does not follow a symbolic link, and its device and inode are kept so that the
 * deletion can confirm the name still is that file.
 */
#include "brenvik/kiva_handover.h"

#include "brenvik/kiva_calculator_custom.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brenvik {

namespace {

// Reads errno, so it has to be called before any other call that could change it.
QString SystemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// The bytes read and the identity of the file they came from; DeleteHandOverFile compares Device
// and Inode.
struct TReadFile {
    QByteArray Bytes;
    dev_t Device = 0;
    ino_t Inode = 0;
};

// False when there is no such file. The file is opened without following a symbolic link, so
// the figures are read from, and later deleted as, the very file named.
bool ReadHandOverFile(const QString &fileName, TReadFile &result)
{
    const QByteArray path = QFile::encodeName(fileName);
    // O_NONBLOCK keeps the open from waiting on a FIFO placed at the name, which the S_ISREG check
    // then refuses; O_NOFOLLOW makes a final symbolic link fail with ELOOP.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // A missing file is not an error: the caller returns false.
        if (errno == ENOENT)
            return false;
        if (errno == ELOOP)
            throw EKivaDataError(QStringLiteral("Az átadott adatállomány szimbolikus link, nem töltöm be: %1").arg(fileName));
        throw EKivaDataError(QStringLiteral("Az átadott adatállomány nem olvasható: %1 (%2)").arg(fileName, SystemError()));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw EKivaDataError(QStringLiteral("Az átadott adat nem közönséges állomány: %1").arg(fileName));
    }
    result.Device = st.st_dev;
    result.Inode = st.st_ino;
    // Reads in 64 KiB chunks until read returns 0, retrying when a signal interrupts it.
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // Taken before close so the message shows the read's error, not one that close might
            // set.
            const QString error = SystemError();
            ::close(fd);
            throw EKivaDataError(QStringLiteral("Az átadott adatállomány nem olvasható: %1 (%2)").arg(fileName, error));
        }
        if (n == 0)
            break;
        result.Bytes.append(buffer, n);
    }
    ::close(fd);
    return true;
}

// Deletes the name only while it still is the file that was read, not a link put in its place.
void DeleteHandOverFile(const QString &fileName, const TReadFile &read)
{
    const QByteArray path = QFile::encodeName(fileName);
    struct stat st {};
    // lstat does not follow a link, so a link put at the name fails S_ISREG, and another regular
    // file fails the device or inode match.
    if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != read.Device || st.st_ino != read.Inode)
        throw EKivaDataError(QStringLiteral("Az átadott adatállomány betöltés közben megváltozott, nem törlöm: %1").arg(fileName));
    if (::unlink(path.constData()) != 0)
        throw EKivaDataError(QStringLiteral("Az átadott adatállomány nem törölhető: %1 (%2)").arg(fileName, SystemError()));
}

} // namespace

// A name in double quotes loses them, and "" inside stands for one quote; for "a""b".ini the
// result is a"b, and whatever follows the closing quote is dropped. An unquoted text is returned
// as it is.
QString TKivaHandOver::DequotedFileName(const QString &text)
{
    const QChar quote = QLatin1Char('"');
    if (!text.startsWith(quote))
        return text;
    QString result;
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text[i] == quote) {
            if (i + 1 < text.size() && text[i + 1] == quote) {
                result += quote;
                ++i;
                continue;
            }
            return result;
        }
        result += text[i];
    }
    return text; // no closing quote: taken as it is
}

// Refuses a year with no calculator class, then lets SaveDataToDataSet raise on an unknown name or
// a refused value; the table is thrown away either way.
void TKivaHandOver::CheckAgainstCalculator(const TKivaData &data)
{
    const TKIVACalculatorClass calculatorClass = TCustomKIVACalculator::GetKIVAClass(data.Year());
    if (!calculatorClass)
        throw EKivaDataError(QStringLiteral("Az átadott adatok adóéve (%1) nem számolható: a program ezt az évet nem ismeri.").arg(data.Year()));
    const auto calculator = calculatorClass();
    TKivaTable table;
    calculator->BuildTable(table);
    data.SaveDataToDataSet(table);
}

// False when the parameter lacks Prefix, when there is no clipboard or it holds no figures, or
// when the file does not exist; faulty figures throw.
bool TKivaHandOver::LoadCommandLineData(const QString &param, TKivaData &data, TKivaClipboard *clipboard)
{
    if (!param.startsWith(QLatin1String(Prefix)))
        return false;
    TKivaData read;
    if (param.endsWith(QLatin1String(ClipboardSource))) {
        if (!clipboard || !read.PasteFromClipboard(*clipboard))
            return false;
        CheckAgainstCalculator(read);
        // Cleared only after the check, so figures that fail stay on the clipboard.
        clipboard->Clear();
    } else {
        const QString fileName = DequotedFileName(param.mid(static_cast<qsizetype>(std::strlen(Prefix))));
        TReadFile file;
        if (!ReadHandOverFile(fileName, file))
            return false;
        read.ReadFromFileBytes(file.Bytes);
        CheckAgainstCalculator(read);
        // Deletion comes after the check, and a refused deletion throws before data is assigned.
        DeleteHandOverFile(fileName, file);
    }
    data = read;
    return true;
}

} // namespace brenvik
