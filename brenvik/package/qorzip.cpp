/*
 * Reads, writes and rewrites ZIP archives, using ZIP's traditional password cipher (TCryptor) and
 * zlib's raw deflate. Open loads the central directory into m_entries. Extraction then seeks from
 * those headers to the local records and checks each member's sizes and CRC. Writing goes through
 * a QSaveFile: Add writes each new local record at once and keeps its header in m_written. Close
 * copies the surviving old members after those, writes the directory and commits, so the file on
 * disk changes only when Close succeeds. CreateFromDirectoryContents walks a folder with Search
 * and passes each matching file to Add.
 */
#include "brenvik/package/qorzip.h"

#include "brenvik/package/ansicodepage.h"
#include "brenvik/package/qorencryption.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <optional>

namespace brenvik::package {
namespace {

// Record signatures of the ZIP format: local header, central header, end record, ZIP64 end record,
// ZIP64 locator and data descriptor.
constexpr std::uint32_t LocalSignature = 0x04034b50;
constexpr std::uint32_t CentralSignature = 0x02014b50;
constexpr std::uint32_t EndSignature = 0x06054b50;
constexpr std::uint32_t End64Signature = 0x06064b50;
constexpr std::uint32_t End64LocatorSignature = 0x07064b50;
constexpr std::uint32_t DescriptorSignature = 0x08074b50;
// Fixed byte sizes of the local header, central header and end record, not counting their
// variable-length names, extras and comments.
constexpr int LocalHeaderSize = 30;
constexpr int CentralHeaderSize = 46;
constexpr int EndSize = 22;
// Encrypted member data starts with this many cipher bytes. Once decrypted, the last of them
// serves as the password check.
constexpr int EncryptionHeaderSize = 12;
// General-purpose flag bits: bit 0 means encrypted, bit 3 means CRC and sizes follow the data in a
// descriptor, bit 11 means the name is UTF-8.
constexpr std::uint16_t FlagEncrypted = 0x0001;
constexpr std::uint16_t FlagDescriptor = 0x0008;
constexpr std::uint16_t FlagUtf8 = 0x0800;

// Wraps a name in „…” quotation marks for the user-facing messages.
QString Quoted(const QString &s)
{
    return QStringLiteral("„%1”").arg(s);
}

// Little-endian fields of a record read whole into memory; every read is bounds-checked by the
// caller before, so a damaged length can never make us read past the record.
struct Fields
{
    // The buffer is held by reference, so it must outlive the Fields value. at is the record's
    // start and off is the offset within it.
    const QByteArray &data;
    qsizetype at;
    std::uint16_t u16(qsizetype off) const { return qFromLittleEndian<quint16>(data.constData() + at + off); }
    std::uint32_t u32(qsizetype off) const { return qFromLittleEndian<quint32>(data.constData() + at + off); }
    std::uint64_t u64(qsizetype off) const { return qFromLittleEndian<quint64>(data.constData() + at + off); }
};

// Appends v as two little-endian bytes, the byte order of every ZIP field. Put32 does the same
// with four bytes.
void Put16(QByteArray &out, std::uint16_t v)
{
    char b[2];
    qToLittleEndian<quint16>(v, b);
    out.append(b, 2);
}

void Put32(QByteArray &out, std::uint32_t v)
{
    char b[4];
    qToLittleEndian<quint32>(v, b);
    out.append(b, 4);
}

// Packs a time into the DOS form used in ZIP headers: the date in the high 16 bits and the time of
// day in the low 16. Seconds are halved, so 59 s is stored as 29 and reads back as 58.
std::uint32_t DosDateTime(const QDateTime &time)
{
    const QDate d = time.date();
    const QTime t = time.time();
    // Before 1980 the year field would go negative, so the earliest DOS value is used instead:
    // year 0, month 1 (bit 21), day 1 (bit 16), midnight.
    if (d.year() < 1980)
        return (1u << 21) | (1u << 16);
    const std::uint32_t date = std::uint32_t((d.year() - 1980) << 9 | d.month() << 5 | d.day());
    const std::uint32_t tod = std::uint32_t(t.hour() << 11 | t.minute() << 5 | t.second() / 2);
    return date << 16 | tod;
}

// With flag bit 11 set, the name is UTF-8 by definition. Without it, the bytes are still tried as
// UTF-8; only if they are not valid UTF-8 is each byte read as one Latin-1 character.
QString DecodeName(const QByteArray &raw, std::uint16_t flag)
{
    if (flag & FlagUtf8)
        return QString::fromUtf8(raw);
    // A stateless converter, so hasError reports only on this one name.
    QStringDecoder toUtf16(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString utf8 = toUtf16(raw);
    return toUtf16.hasError() ? QString::fromLatin1(raw) : utf8;
}

// A member name is safe to extract when it stays below the target: relative, no drive, no "..".
bool IsSafeMemberName(const QString &name)
{
    QString n = name;
    // Backslashes count as separators here, so a name like "..\x" is caught as well.
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Refuses empty names, absolute paths and names whose second character is a colon, such as
    // "c:x".
    if (n.isEmpty() || n.startsWith(QLatin1Char('/')) || (n.size() >= 2 && n[1] == QLatin1Char(':')))
        return false;
    const QStringList parts = n.split(QLatin1Char('/'));
    // Only a whole ".." component is refused: "a/../b" fails and "a..b" passes. A name containing
    // a NUL character also fails.
    return std::none_of(parts.begin(), parts.end(), [](const QString &p) { return p == QLatin1String(".."); })
           && !n.contains(QChar(0));
}

// Matches case-insensitively: '?' takes any one character and '*' takes any run, including '/'.
// Tracing "*.txt" against "a.TXT": the star is recorded with mark 0; the mismatch of '.' against
// 'a' advances mark to 1; then ".TXT" matches ".txt" after case folding.
bool WildcardMatch(QStringView mask, QStringView text)
{
    // Iterative match with one back-tracking point for the last "*".
    qsizetype m = 0, t = 0, star = -1, mark = 0;
    while (t < text.size()) {
        if (m < mask.size() && (mask[m] == QLatin1Char('?') || mask[m].toCaseFolded() == text[t].toCaseFolded())) {
            ++m;
            ++t;
        } else if (m < mask.size() && mask[m] == QLatin1Char('*')) {
            star = m++;
            mark = t;
        } else if (star >= 0) {
            // The last star swallows one more character, and the rest of the mask is tried again
            // from just after the star.
            m = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty remainder, so "abc*" matches "abc".
    while (m < mask.size() && mask[m] == QLatin1Char('*'))
        ++m;
    return m == mask.size();
}

// Compresses the whole buffer in one call into raw deflate, with no zlib header or checksum
// (negative window bits). This is the form ZIP method 8 stores. context only names the member in
// errors.
QByteArray RawDeflate(const QByteArray &plain, const QString &context)
{
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw EZipException(QStringLiteral("A tömörítés nem indítható: %1").arg(context));
    QByteArray out;
    // deflateBound gives the worst-case output size, so the single Z_FINISH call has room to
    // finish and must return Z_STREAM_END.
    out.resize(qsizetype(deflateBound(&z, uLong(plain.size()))));
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(plain.constData()));
    z.avail_in = uInt(plain.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = deflate(&z, Z_FINISH);
    // Read before deflateEnd, which frees the stream's state.
    const auto produced = qsizetype(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END)
        throw EZipException(QStringLiteral("A tömörítés nem sikerült: %1").arg(context));
    // Shrinks the buffer from the worst-case bound to the bytes actually produced.
    out.resize(produced);
    return out;
}

} // namespace

// Sets the three keys of the traditional cipher to fixed starting values, then stirs in every
// password byte. The password's byte encoding therefore decides which keys result.
void TCryptor::InitKeys(const QByteArray &password)
{
    FKey[0] = 0x12345678;
    FKey[1] = 0x23456789;
    FKey[2] = 0x34567890;
    for (char c : password)
        UpdateKeys(std::uint8_t(c));
}

// Mixes one plaintext byte into the keys using zlib's CRC-32 table. Key 0 takes a CRC step, key 1
// a multiply-add on key 0's low byte, and key 2 a CRC step on key 1's top byte.
void TCryptor::UpdateKeys(std::uint8_t plain)
{
    // Fetched once and kept for all later calls.
    static const z_crc_t *table = get_crc_table();
    FKey[0] = table[(FKey[0] ^ plain) & 0xFF] ^ (FKey[0] >> 8);
    FKey[1] = (FKey[1] + (FKey[0] & 0xFF)) * 134775813 + 1;
    FKey[2] = table[(FKey[2] ^ (FKey[1] >> 24)) & 0xFF] ^ (FKey[2] >> 8);
}

// Derives the next keystream byte from key 2 alone without changing any state; only UpdateKeys
// advances the cipher.
std::uint8_t TCryptor::StreamByte() const
{
    const std::uint16_t temp = std::uint16_t(FKey[2] | 2);
    return std::uint8_t((temp * (temp ^ 1)) >> 8);
}

// Both directions feed the plaintext byte into UpdateKeys. Here that is the byte after the XOR; in
// EncryptByte it is the byte before it. This keeps the writer's and the reader's keys in step.
void TCryptor::DecryptByte(std::uint8_t &value)
{
    value ^= StreamByte();
    UpdateKeys(value);
}

void TCryptor::EncryptByte(std::uint8_t &value)
{
    const std::uint8_t plain = value;
    value ^= StreamByte();
    UpdateKeys(plain);
}

TqorZipFile::TqorZipFile() = default;

TqorZipFile::~TqorZipFile()
{
    // Without Close the temporary file is dropped: the archive on disk stays as it was.
    if (m_out)
        m_out->cancelWriting();
}

// Uses native separators so messages show paths the way the platform writes them.
QString TqorZipFile::DisplayName() const
{
    return QDir::toNativeSeparators(m_fileName);
}

// Any mode other than Write reads the existing directory. Any mode other than Read opens a
// QSaveFile, which writes to a temporary file and leaves the real file untouched until Close
// commits. Meanwhile m_in keeps reading the old archive.
void TqorZipFile::Open(const QString &zipFileName, TZipMode mode)
{
    // Closing first commits any pending writes to the previous archive.
    if (m_open)
        Close();
    m_fileName = zipFileName;
    m_mode = mode;
    m_entries.clear();
    m_written.clear();
    m_dataEnd = 0;
    if (mode != TZipMode::Write) {
        m_in.setFileName(zipFileName);
        if (!m_in.open(QIODevice::ReadOnly))
            throw EZipFileError(QStringLiteral("A(z) %1 fájl nem nyitható meg: %2")
                                    .arg(Quoted(DisplayName()), m_in.errorString()));
        // A damaged archive leaves nothing open and m_open false.
        try {
            ReadCentralDirectory();
        } catch (...) {
            m_in.close();
            throw;
        }
    }
    if (mode != TZipMode::Read) {
        m_out = std::make_unique<QSaveFile>(zipFileName);
        if (!m_out->open(QIODevice::WriteOnly)) {
            const QString why = m_out->errorString();
            m_out.reset();
            m_in.close();
            throw EZipFileError(QStringLiteral("A(z) %1 fájl nem írható: %2").arg(Quoted(DisplayName()), why));
        }
    }
    // Set only after every step has succeeded, so the Require checks refuse a half-opened object.
    m_open = true;
}

// Finds the end record and follows it, or its ZIP64 record, to the central directory. Each
// directory entry becomes a TZipHeader in m_entries. Every offset and length is checked against
// the file before it is used.
void TqorZipFile::ReadCentralDirectory()
{
    const qint64 fileSize = m_in.size();
    const auto damaged = [&](const QString &why) {
        return EZipCorrupt(QStringLiteral("A(z) %1 archívum sérült vagy csonka: %2").arg(Quoted(DisplayName()), why));
    };
    // The end record sits in the last 22 bytes plus at most a 65535-byte comment.
    const qint64 tailSize = std::min<qint64>(fileSize, EndSize + 65535);
    m_in.seek(fileSize - tailSize);
    const QByteArray tail = m_in.read(tailSize);
    qsizetype endAt = -1;
    // Scans backwards so the last signature wins, and accepts a hit only if its comment length
    // fits in the bytes that follow. With no comment, the record is found at once at tail.size() -
    // 22. A file under 22 bytes gives a negative start, so the loop is skipped.
    for (qsizetype i = tail.size() - EndSize; i >= 0; --i) {
        const Fields f{tail, i};
        if (f.u32(0) == EndSignature && i + EndSize + f.u16(20) <= tail.size()) {
            endAt = i;
            break;
        }
    }
    if (endAt < 0)
        throw EZipCorrupt(QStringLiteral("A(z) %1 nem ZIP archívum, vagy a vége hiányzik.").arg(Quoted(DisplayName())));
    const Fields end{tail, endAt};
    const qint64 endPos = fileSize - tailSize + endAt;
    // Offsets 4 and 6 hold this disk's number and the directory's starting disk; both must be 0.
    if (end.u16(4) != 0 || end.u16(6) != 0)
        throw EZipCorrupt(QStringLiteral("A(z) %1 több kötetre osztott archívum; ez nem támogatott.").arg(Quoted(DisplayName())));
    std::uint64_t count = end.u16(10);
    std::uint64_t cdSize = end.u32(12);
    std::uint64_t cdOffset = end.u32(16);
    std::uint64_t cdLimit = std::uint64_t(endPos);
    // A field holding its all-ones value means the real value lives in the ZIP64 end record. That
    // record is found through the 20-byte locator just before the end record.
    if (count == 0xFFFF || cdSize == 0xFFFFFFFF || cdOffset == 0xFFFFFFFF) {
        if (endPos < 20)
            throw damaged(QStringLiteral("hiányzik a ZIP64 lezáró rekord."));
        m_in.seek(endPos - 20);
        const QByteArray locator = m_in.read(20);
        const Fields loc{locator, 0};
        if (locator.size() != 20 || loc.u32(0) != End64LocatorSignature)
            throw damaged(QStringLiteral("hiányzik a ZIP64 lezáró rekord."));
        const std::uint64_t end64Pos = loc.u64(8);
        // The 56-byte record must end before the locator, and the directory must end before this
        // record, which is why cdLimit changes.
        if (end64Pos + 56 > std::uint64_t(endPos - 20))
            throw damaged(QStringLiteral("hibás a ZIP64 lezáró rekord helye."));
        m_in.seek(qint64(end64Pos));
        const QByteArray rec = m_in.read(56);
        const Fields e64{rec, 0};
        if (rec.size() != 56 || e64.u32(0) != End64Signature)
            throw damaged(QStringLiteral("hibás a ZIP64 lezáró rekord."));
        count = e64.u64(32);
        cdSize = e64.u64(40);
        cdOffset = e64.u64(48);
        cdLimit = end64Pos;
    }
    // Written as a subtraction so a huge cdSize cannot wrap the sum. For example, cdOffset 100,
    // cdSize 50 and a limit of 120 fail because 50 > 20.
    if (cdOffset > cdLimit || cdSize > cdLimit - cdOffset)
        throw damaged(QStringLiteral("a központi könyvtár a fájl végén túl kezdődne."));
    // Each entry needs at least 46 bytes, so 100 directory bytes hold at most 2 entries; a larger
    // count is refused before the loop.
    if (count > cdSize / CentralHeaderSize)
        throw damaged(QStringLiteral("a központi könyvtár kevesebb bejegyzést tartalmaz, mint amennyit a vége állít."));
    // Member data must lie before the directory. ExtractMember and CopyOldMember bound every read
    // by this value.
    m_dataEnd = cdOffset;
    m_in.seek(qint64(cdOffset));
    const QByteArray cd = m_in.read(qint64(cdSize));
    if (std::uint64_t(cd.size()) != cdSize)
        throw damaged(QStringLiteral("a központi könyvtár nem olvasható."));

    qsizetype at = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (at + CentralHeaderSize > cd.size() || Fields{cd, at}.u32(0) != CentralSignature)
            throw damaged(QStringLiteral("a központi könyvtár %1. bejegyzése hibás.").arg(i + 1));
        const Fields f{cd, at};
        TZipHeader h;
        h.MadeByVersion = f.u16(4);
        h.RequiredVersion = f.u16(6);
        h.Flag = f.u16(8);
        h.CompressionMethod = f.u16(10);
        // The central header stores the time at 12 and the date at 14. Recombining them with the
        // date in the high half gives the layout DosDateTime produces.
        h.ModifiedDateTime = std::uint32_t(f.u16(14)) << 16 | f.u16(12);
        h.CRC32 = f.u32(16);
        h.CompressedSize = f.u32(20);
        h.UncompressedSize = f.u32(24);
        const int nameLen = f.u16(28), extraLen = f.u16(30), commentLen = f.u16(32);
        h.ExternalAttributes = f.u32(38);
        h.LocalHeaderOffset = f.u32(42);
        if (at + CentralHeaderSize + nameLen + extraLen + commentLen > cd.size())
            throw damaged(QStringLiteral("a központi könyvtár %1. bejegyzése hibás.").arg(i + 1));
        h.RawFileName = cd.mid(at + CentralHeaderSize, nameLen);
        h.FileName = DecodeName(h.RawFileName, h.Flag);
        // ZIP64: the extra field holds, in this order, only the values whose 32-bit field is full.
        qsizetype x = at + CentralHeaderSize + nameLen;
        const qsizetype xEnd = x + extraLen;
        // Walks the extra field as id/length blocks. A block whose length overruns the field ends
        // the walk quietly instead of failing.
        while (x + 4 <= xEnd) {
            const Fields xf{cd, x};
            const int id = xf.u16(0), len = xf.u16(2);
            if (x + 4 + len > xEnd)
                break;
            if (id == 0x0001) {
                qsizetype p = x + 4;
                // Each value present takes 8 bytes, in the order uncompressed size, compressed
                // size, offset. A block too short for the values it must hold counts as damage.
                const auto take = [&](std::uint64_t &field) {
                    if (p + 8 > x + 4 + len)
                        throw damaged(QStringLiteral("hibás ZIP64 adat: %1").arg(Quoted(h.FileName)));
                    field = Fields{cd, p}.u64(0);
                    p += 8;
                };
                if (h.UncompressedSize == 0xFFFFFFFF)
                    take(h.UncompressedSize);
                if (h.CompressedSize == 0xFFFFFFFF)
                    take(h.CompressedSize);
                if (h.LocalHeaderOffset == 0xFFFFFFFF)
                    take(h.LocalHeaderOffset);
            }
            x += 4 + len;
        }
        // The local header and the compressed data must both fit before the directory.
        // ExtractMember repeats this check using the local header's own name and extra lengths.
        if (h.LocalHeaderOffset + LocalHeaderSize > m_dataEnd
            || h.CompressedSize > m_dataEnd - h.LocalHeaderOffset - LocalHeaderSize)
            throw damaged(QStringLiteral("a(z) %1 tag adatai a fájl végén túl érnének.").arg(Quoted(h.FileName)));
        m_entries.push_back(std::move(h));
        // Advances by the whole entry, including the comment, which is never stored.
        at += CentralHeaderSize + nameLen + extraLen + commentLen;
    }
}

// In a writing mode, this assembles the final member list, copies the kept old members, writes the
// directory and commits the QSaveFile. A failure anywhere discards the temporary file and leaves
// the original unchanged. In Read mode it only closes the input.
void TqorZipFile::Close()
{
    if (!m_open)
        return;
    if (m_out) {
        try {
            // The members kept from the old archive go after the new ones in the file but
            // first in the directory, so the archive lists them in their old order.
            std::vector<TZipHeader> listed;
            // CopyOldMember sets the copy's LocalHeaderOffset to its new place, which is why it
            // works on listed.back() rather than on m_entries.
            for (const TZipHeader &old : m_entries) {
                listed.push_back(old);
                CopyOldMember(listed.back());
            }
            listed.insert(listed.end(), m_written.begin(), m_written.end());
            m_written = std::move(listed);
            WriteCentralDirectory();
        } catch (...) {
            m_out->cancelWriting();
            m_out.reset();
            m_in.close();
            m_open = false;
            throw;
        }
        m_in.close();
        // commit replaces the archive on disk. Its error text is read before reset destroys the
        // object.
        const bool ok = m_out->commit();
        const QString why = m_out->errorString();
        m_out.reset();
        m_open = false;
        if (!ok)
            throw EZipFileError(QStringLiteral("A(z) %1 fájl nem írható: %2").arg(Quoted(DisplayName()), why));
    }
    m_in.close();
    m_open = false;
}

// Lists m_entries: the members read at Open, minus any replaced by Add. Members added since Open
// are not included.
QStringList TqorZipFile::FileNames() const
{
    QStringList names;
    for (const auto &e : m_entries)
        names << e.FileName;
    return names;
}

const TZipHeader &TqorZipFile::FileInfo(int index) const
{
    if (index < 0 || index >= FileCount())
        RaiseArgumentOutOfRange("index");
    return m_entries[size_t(index)];
}

// Uses an exact, case-sensitive comparison. The first of several equal names wins, and -1 means no
// member has that name.
int TqorZipFile::IndexOf(const QString &fileName) const
{
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].FileName == fileName)
            return int(i);
    }
    return -1;
}

void TqorZipFile::RequireReadable() const
{
    if (!m_open || m_mode == TZipMode::Write)
        throw EZipException(QStringLiteral("Az archívum nincs olvasásra megnyitva."));
}

void TqorZipFile::RequireWritable() const
{
    if (!m_open || m_mode == TZipMode::Read)
        throw EZipException(QStringLiteral("Az archívum nincs írásra megnyitva."));
}

const TZipHeader &TqorZipFile::Find(const QString &fileName) const
{
    // Checked first, so a write-only archive reports that it is not readable rather than that the
    // member is missing.
    RequireReadable();
    const int index = IndexOf(fileName);
    if (index < 0)
        throw EZipFileNotFound(QStringLiteral("A(z) %1 nem található a(z) %2 archívumban.")
                                   .arg(Quoted(fileName), Quoted(DisplayName())));
    return m_entries[size_t(index)];
}

void TqorZipFile::ExtractFile(const QString &AFileName, QIODevice &AStream)
{
    ExtractMember(Find(AFileName), AStream);
}

void TqorZipFile::ExtractFile(const QString &AFileName, const QString &AOutputFileName)
{
    const TZipHeader &header = Find(AFileName);
    QSaveFile out(AOutputFileName);
    if (!out.open(QIODevice::WriteOnly))
        throw EZipFileError(QStringLiteral("A(z) %1 fájl nem írható: %2")
                                .arg(Quoted(QDir::toNativeSeparators(AOutputFileName)), out.errorString()));
    ExtractMember(header, out);     // an exception drops the temporary file with the QSaveFile
    if (!out.commit())
        throw EZipFileError(QStringLiteral("A(z) %1 fájl nem írható: %2")
                                .arg(Quoted(QDir::toNativeSeparators(AOutputFileName)), out.errorString()));
}

// Checks every name before creating anything, so one unsafe name means nothing is extracted. After
// that it creates the folders and files under the target.
void TqorZipFile::ExtractAll(const QString &ATargetDir)
{
    RequireReadable();
    for (const auto &e : m_entries) {
        if (!IsSafeMemberName(e.FileName))
            throw EZipUnsafeName(QStringLiteral("A(z) %1 archívum %2 tagjának neve a célmappán kívülre mutat; "
                                                "az archívumból semmi sem került kibontásra.")
                                     .arg(Quoted(DisplayName()), Quoted(e.FileName)));
    }
    const QDir target(ATargetDir);
    if (!target.mkpath(QStringLiteral(".")))
        throw EZipFileError(QStringLiteral("A(z) %1 mappa nem hozható létre.").arg(Quoted(ATargetDir)));
    // The canonical form resolves links, so the containment test below compares real locations.
    // The trailing slash stops "/out2" from passing as inside "/out".
    const QString root = QFileInfo(target.absolutePath()).canonicalFilePath() + QLatin1Char('/');
    for (const auto &e : m_entries) {
        QString name = e.FileName;
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const QString path = target.absoluteFilePath(name);
        // A name ending in '/' is a folder entry, so only the folder is created.
        const QString dir = name.endsWith(QLatin1Char('/')) ? path : QFileInfo(path).absolutePath();
        if (!QDir().mkpath(dir))
            throw EZipFileError(QStringLiteral("A(z) %1 mappa nem hozható létre.").arg(Quoted(dir)));
        // A link planted below the target must not lead the write elsewhere.
        if (!(QFileInfo(dir).canonicalFilePath() + QLatin1Char('/')).startsWith(root))
            throw EZipUnsafeName(QStringLiteral("A(z) %1 tag a célmappán kívülre kerülne.").arg(Quoted(e.FileName)));
        // Extracts by name again through Find. With duplicate names, each extraction therefore
        // writes the first member of that name.
        if (!name.endsWith(QLatin1Char('/')))
            ExtractFile(e.FileName, path);
    }
}

// Reads one member's data from its local record, decrypts and inflates it in CopyChunk pieces, and
// writes it to out while counting bytes and updating the CRC. At the end, every size and the CRC
// from the central header must match.
void TqorZipFile::ExtractMember(const TZipHeader &h, QIODevice &out)
{
    const QString member = Quoted(h.FileName), archive = Quoted(DisplayName());
    const auto damaged = [&](const QString &why) {
        return EZipCorrupt(QStringLiteral("A(z) %1 archívum %2 tagja sérült: %3").arg(archive, member, why));
    };
    m_in.seek(qint64(h.LocalHeaderOffset));
    const QByteArray local = m_in.read(LocalHeaderSize);
    if (local.size() != LocalHeaderSize || Fields{local, 0}.u32(0) != LocalSignature)
        throw damaged(QStringLiteral("hibás a helyi fejléc."));
    // The name and extra lengths at local offsets 26 and 28 may differ from the central ones, so
    // the data start is taken from the local header.
    const std::uint64_t dataStart =
        h.LocalHeaderOffset + LocalHeaderSize + Fields{local, 0}.u16(26) + Fields{local, 0}.u16(28);
    if (dataStart > m_dataEnd || h.CompressedSize > m_dataEnd - dataStart)
        throw damaged(QStringLiteral("az adatai a fájl végén túl érnének (csonka archívum)."));
    if (h.CompressionMethod != 0 && h.CompressionMethod != 8)
        throw damaged(QStringLiteral("nem támogatott tömörítési mód (%1).").arg(h.CompressionMethod));
    // Bit 6 marks strong encryption, which TCryptor cannot read.
    if (h.Flag & 0x0040)
        throw damaged(QStringLiteral("erős titkosítással készült; ez nem támogatott."));
    m_in.seek(qint64(dataStart));

    // Never read past the member: a wrong password or a damaged size must not pull in its neighbour.
    std::uint64_t remaining = h.CompressedSize;
    std::optional<TCryptor> cryptor;
    const bool encrypted = h.Flag & FlagEncrypted;
    if (encrypted) {
        const QString password = ArchivePassword();
        if (password.isEmpty())
            throw EZipNoPassword();
        if (remaining < EncryptionHeaderSize)
            throw damaged(QStringLiteral("hiányzik a titkosítási fejléc."));
        const QByteArray rawHeader = m_in.read(EncryptionHeaderSize);
        if (rawHeader.size() != EncryptionHeaderSize)
            throw damaged(QStringLiteral("csonka a titkosítási fejléc."));
        // With a data descriptor the writer did not know the CRC yet and checks against the time.
        const std::uint8_t check = (h.Flag & FlagDescriptor) ? std::uint8_t(h.ModifiedDateTime >> 8)
                                                             : std::uint8_t(h.CRC32 >> 24);
        // Packages made on Windows key the password in Windows-1250, tools on Linux in UTF-8;
        // the two differ only for accented passwords. A false match is still caught by the CRC.
        QList<QByteArray> keys{ToAnsi(password)};
        // UTF-8 is tried only when its bytes differ from the ANSI bytes, so an ASCII password is
        // tried once.
        if (password.toUtf8() != keys.first())
            keys << password.toUtf8();
        for (const QByteArray &key : keys) {
            TCryptor candidate;
            candidate.InitKeys(key);
            QByteArray header = rawHeader;
            for (char &c : header)
                candidate.DecryptByte(reinterpret_cast<std::uint8_t &>(c));
            if (std::uint8_t(header[EncryptionHeaderSize - 1]) == check) {
                // candidate has already decrypted the 12 header bytes, so copying it carries its
                // key state on to the first data byte.
                cryptor = candidate;
                break;
            }
        }
        if (!cryptor)
            throw EZipInvalidPassword();
        // The encryption header counts in CompressedSize but is not part of the data.
        remaining -= EncryptionHeaderSize;
    }
    // Appended to later damage messages, because a wrong password can pass the header check and
    // then show up as bad data.
    const QString orPassword = encrypted ? QStringLiteral(", vagy hibás a jelszó") : QString();
    // Stored data is copied as is, so its length must equal the uncompressed size.
    if (h.CompressionMethod == 0 && remaining != h.UncompressedSize)
        throw damaged(QStringLiteral("a tárolt és a kibontott méret eltér."));

    z_stream z{};
    const bool deflated = h.CompressionMethod == 8;
    if (deflated && inflateInit2(&z, -15) != Z_OK)
        throw damaged(QStringLiteral("a kibontás nem indítható."));
    // Frees zlib's state on every exit, including exceptions thrown from deliver.
    struct InflateEnd
    {
        z_stream *z;
        bool active;
        ~InflateEnd() { if (active) inflateEnd(z); }
    } inflateGuard{&z, deflated};

    uLong crc = crc32(0, nullptr, 0);
    std::uint64_t produced = 0;
    // Counts, checksums and writes each piece of plain output. Refusing output beyond
    // UncompressedSize stops a damaged stream from writing without limit. The subtraction cannot
    // wrap, because produced never exceeds the size.
    const auto deliver = [&](const char *p, qint64 n) {
        if (n <= 0)
            return;
        if (std::uint64_t(n) > h.UncompressedSize - produced)
            throw damaged(QStringLiteral("több adatot tartalmaz, mint amennyit a fejléce állít") + orPassword + QLatin1Char('.'));
        produced += std::uint64_t(n);
        crc = crc32(crc, reinterpret_cast<const Bytef *>(p), uInt(n));
        if (out.write(p, n) != n)
            throw EZipFileError(QStringLiteral("A kibontott %1 tag nem írható: %2").arg(member, out.errorString()));
    };
    // Stored data has no stream end, so this starts as true and passes the final check.
    bool streamEnd = !deflated;
    QByteArray chunk, plain;
    if (deflated)
        plain.resize(CopyChunk);
    // Stops when the member's bytes run out or deflate reports its end; any bytes after the end
    // are left unread.
    while (remaining > 0 && !(deflated && streamEnd)) {
        chunk = m_in.read(qint64(std::min<std::uint64_t>(remaining, CopyChunk)));
        if (chunk.isEmpty())
            throw damaged(QStringLiteral("az adatai nem olvashatók (csonka archívum)."));
        remaining -= std::uint64_t(chunk.size());
        if (cryptor) {
            for (char &c : chunk)
                cryptor->DecryptByte(reinterpret_cast<std::uint8_t &>(c));
        }
        if (!deflated) {
            deliver(chunk.constData(), chunk.size());
            continue;
        }
        z.next_in = reinterpret_cast<Bytef *>(chunk.data());
        z.avail_in = uInt(chunk.size());
        // Repeats while inflate filled the whole output buffer, since more output may still be
        // pending from this input. Z_BUF_ERROR only means no progress was possible and is not
        // treated as damage.
        do {
            z.next_out = reinterpret_cast<Bytef *>(plain.data());
            z.avail_out = uInt(plain.size());
            const int rc = inflate(&z, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                throw damaged(QStringLiteral("hibás a tömörített adat") + orPassword + QLatin1Char('.'));
            deliver(plain.constData(), plain.size() - qsizetype(z.avail_out));
            streamEnd = rc == Z_STREAM_END;
        } while (z.avail_out == 0 && !streamEnd);
    }
    // The input ran out before deflate's end marker.
    if (!streamEnd)
        throw damaged(QStringLiteral("a tömörített adat idő előtt véget ér") + orPassword + QLatin1Char('.'));
    if (produced != h.UncompressedSize)
        throw damaged(QStringLiteral("rövidebb, mint amit a fejléce állít") + orPassword + QLatin1Char('.'));
    if (std::uint32_t(crc) != h.CRC32)
        throw EZipCrcError(QStringLiteral("A(z) %1 archívum %2 tagjának ellenőrzőösszege (CRC-32) nem egyezik: "
                                          "a tag sérült%3.").arg(archive, member, orPassword));
}

// Reads the whole stream into memory, because the member is built in one buffer.
void TqorZipFile::Add(QIODevice &stream, const QString &archiveFileName, TZipCompression method)
{
    Add(stream.readAll(), archiveFileName, method);
}

// Validates the name, builds the header, compresses, encrypts if a password is set, and writes the
// local record at once. The header then goes into m_written for the directory that Close writes.
void TqorZipFile::Add(const QByteArray &data, const QString &archiveFileName, TZipCompression method)
{
    RequireWritable();
    QString name = archiveFileName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!IsSafeMemberName(name))
        throw EZipUnsafeName(QStringLiteral("A(z) %1 név nem lehet archívumtag neve.").arg(Quoted(archiveFileName)));
    if (method != TZipCompression::Stored && method != TZipCompression::Deflate)
        throw EZipException(QStringLiteral("Nem támogatott tömörítési mód: %1").arg(int(method)));

    TZipHeader h;
    h.FileName = name;
    // The UTF-8 flag is set only for names with a character outside ASCII; pure ASCII bytes read
    // the same either way.
    const bool ascii = std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x80; });
    h.RawFileName = name.toUtf8();
    h.Flag = ascii ? 0 : FlagUtf8;
    h.CompressionMethod = std::uint16_t(method);
    // CreateFromDirectoryContents sets m_modifiedTime for each file; otherwise the current time is
    // used.
    h.ModifiedDateTime = DosDateTime(m_modifiedTime.isValid() ? m_modifiedTime : QDateTime::currentDateTime());
    // CRC of the plain data, which ExtractMember checks after decrypting and inflating.
    h.CRC32 = std::uint32_t(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(data.constData()),
                                  uInt(data.size())));
    h.UncompressedSize = std::uint64_t(data.size());
    QByteArray stored = method == TZipCompression::Deflate ? RawDeflate(data, Quoted(name)) : data;

    const QString password = ArchivePassword();
    if (!password.isEmpty()) {
        // Eleven random bytes and the CRC's top byte, all passed through the cipher before the data.
        QByteArray header(EncryptionHeaderSize, 0);
        TRandomNumberGenerator().GetBytes(reinterpret_cast<std::uint8_t *>(header.data()), EncryptionHeaderSize - 1);
        header[EncryptionHeaderSize - 1] = char(h.CRC32 >> 24);
        stored.prepend(header);
        TCryptor cryptor;
        // Keys come from the ANSI bytes only, which are also the first key ExtractMember tries.
        cryptor.InitKeys(ToAnsi(password));
        for (char &c : stored)
            cryptor.EncryptByte(reinterpret_cast<std::uint8_t &>(c));
        h.Flag |= FlagEncrypted;
    }
    h.CompressedSize = std::uint64_t(stored.size());
    // The all-ones value would read back as a ZIP64 marker in ReadCentralDirectory, and no ZIP64
    // fields are written, so the largest size allowed is one less.
    if (h.CompressedSize > 0xFFFFFFFEu || h.UncompressedSize > 0xFFFFFFFEu)
        throw EZipException(QStringLiteral("A(z) %1 tag túl nagy (4 GiB feletti) ehhez az archívumhoz.").arg(Quoted(name)));
    // Written before duplicates are dropped. A replaced member's earlier bytes stay in the file,
    // but the directory no longer points to them.
    WriteLocalRecord(h, stored);

    // The newest member of a name wins; the reader looks names up in the directory.
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [&](const TZipHeader &e) { return e.FileName == name; }),
                    m_entries.end());
    m_written.erase(std::remove_if(m_written.begin(), m_written.end(),
                                   [&](const TZipHeader &e) { return e.FileName == name; }),
                    m_written.end());
    m_written.push_back(h);
}

// Records where this member starts, then writes the local header with no extra field, the name,
// the data and, if the header's flag asks for one, a data descriptor.
void TqorZipFile::WriteLocalRecord(TZipHeader &h, const QByteArray &data)
{
    h.LocalHeaderOffset = std::uint64_t(m_out->pos());
    // Same all-ones limit as for the sizes, because the offset is written as 32 bits.
    if (h.LocalHeaderOffset > 0xFFFFFFFEu)
        throw EZipException(QStringLiteral("Az archívum túl nagy (4 GiB feletti)."));
    QByteArray rec;
    Put32(rec, LocalSignature);
    Put16(rec, h.RequiredVersion);
    Put16(rec, h.Flag);
    Put16(rec, h.CompressionMethod);
    Put16(rec, std::uint16_t(h.ModifiedDateTime));
    Put16(rec, std::uint16_t(h.ModifiedDateTime >> 16));
    Put32(rec, h.CRC32);
    Put32(rec, std::uint32_t(h.CompressedSize));
    Put32(rec, std::uint32_t(h.UncompressedSize));
    Put16(rec, std::uint16_t(h.RawFileName.size()));
    Put16(rec, 0);
    rec += h.RawFileName;
    rec += data;
    // Only copied old members can carry this flag; Add never sets it.
    if (h.Flag & FlagDescriptor) {
        Put32(rec, DescriptorSignature);
        Put32(rec, h.CRC32);
        Put32(rec, std::uint32_t(h.CompressedSize));
        Put32(rec, std::uint32_t(h.UncompressedSize));
    }
    if (m_out->write(rec) != rec.size())
        throw EZipFileError(QStringLiteral("A(z) %1 fájl nem írható: %2").arg(Quoted(DisplayName()), m_out->errorString()));
}

// Copies an old member's compressed, possibly encrypted, bytes unchanged into the new file. It
// keeps the member's CRC, sizes and flags and updates only its offset.
void TqorZipFile::CopyOldMember(TZipHeader &old)
{
    m_in.seek(qint64(old.LocalHeaderOffset));
    const QByteArray local = m_in.read(LocalHeaderSize);
    if (local.size() != LocalHeaderSize || Fields{local, 0}.u32(0) != LocalSignature)
        throw EZipCorrupt(QStringLiteral("A(z) %1 archívum %2 tagja sérült: hibás a helyi fejléc.")
                              .arg(Quoted(DisplayName()), Quoted(old.FileName)));
    const std::uint64_t dataStart =
        old.LocalHeaderOffset + LocalHeaderSize + Fields{local, 0}.u16(26) + Fields{local, 0}.u16(28);
    // Sizes beyond 32 bits cannot be written without ZIP64, so such members are refused.
    if (dataStart > m_dataEnd || old.CompressedSize > m_dataEnd - dataStart || old.CompressedSize > 0xFFFFFFFEu
        || old.UncompressedSize > 0xFFFFFFFEu)
        throw EZipCorrupt(QStringLiteral("A(z) %1 archívum %2 tagja nem másolható át.")
                              .arg(Quoted(DisplayName()), Quoted(old.FileName)));
    m_in.seek(qint64(dataStart));
    const QByteArray data = m_in.read(qint64(old.CompressedSize));
    if (std::uint64_t(data.size()) != old.CompressedSize)
        throw EZipCorrupt(QStringLiteral("A(z) %1 archívum csonka.").arg(Quoted(DisplayName())));
    WriteLocalRecord(old, data);
}

// Writes one central header per m_written entry, with no extra field or comment, followed by the
// end record.
void TqorZipFile::WriteCentralDirectory()
{
    // A count of 65535 would read back as a ZIP64 marker.
    if (m_written.size() > 0xFFFE)
        throw EZipException(QStringLiteral("Az archívumba legfeljebb 65534 tag írható."));
    const std::uint64_t cdOffset = std::uint64_t(m_out->pos());
    QByteArray cd;
    for (const TZipHeader &h : m_written) {
        Put32(cd, CentralSignature);
        Put16(cd, h.MadeByVersion);
        Put16(cd, h.RequiredVersion);
        Put16(cd, h.Flag);
        Put16(cd, h.CompressionMethod);
        Put16(cd, std::uint16_t(h.ModifiedDateTime));
        Put16(cd, std::uint16_t(h.ModifiedDateTime >> 16));
        Put32(cd, h.CRC32);
        Put32(cd, std::uint32_t(h.CompressedSize));
        Put32(cd, std::uint32_t(h.UncompressedSize));
        Put16(cd, std::uint16_t(h.RawFileName.size()));
        Put16(cd, 0);   // extra
        Put16(cd, 0);   // comment
        Put16(cd, 0);   // disk
        Put16(cd, 0);   // internal attributes
        Put32(cd, h.ExternalAttributes);
        Put32(cd, std::uint32_t(h.LocalHeaderOffset));
        cd += h.RawFileName;
    }
    if (cdOffset + std::uint64_t(cd.size()) > 0xFFFFFFFEu)
        throw EZipException(QStringLiteral("Az archívum túl nagy (4 GiB feletti)."));
    Put32(cd, EndSignature);
    Put16(cd, 0);
    Put16(cd, 0);
    Put16(cd, std::uint16_t(m_written.size()));
    Put16(cd, std::uint16_t(m_written.size()));
    // At this point cd holds the directory plus the 4-byte signature and four 2-byte fields, so
    // subtracting 12 leaves the directory's size.
    Put32(cd, std::uint32_t(cd.size() - 4 - 2 * 4));
    Put32(cd, std::uint32_t(cdOffset));
    // Archive comment length.
    Put16(cd, 0);
    if (m_out->write(cd) != cd.size())
        throw EZipFileError(QStringLiteral("A(z) %1 fájl nem írható: %2").arg(Quoted(DisplayName()), m_out->errorString()));
}

// Opens zipFileName for writing and adds each file under source that matches the mask and no
// exclusion, named by its path relative to the starting folder. Close must still be called to
// commit.
void TqorZipFile::CreateFromDirectoryContents(const QString &zipFileName, const QString &source,
                                              TZipCompression method, const QStringList &excludedFileList)
{
    FExcludedFileList = excludedFileList;
    Open(zipFileName, TZipMode::Write);
    const QFileInfo info(source);
    if (source.endsWith(QLatin1Char('/')) || info.isDir()) {
        FStartingDir = info.isDir() ? info.absoluteFilePath() : source;
        FFileMask = QStringLiteral("*");
    } else {
        FStartingDir = info.absolutePath();
        FFileMask = info.fileName().isEmpty() ? QStringLiteral("*") : info.fileName();
    }
    if (!FStartingDir.endsWith(QLatin1Char('/')))
        FStartingDir += QLatin1Char('/');
    // GetFileCount walks the tree a second time just to get this total.
    if (OnInit)
        OnInit(*this, GetFileCount());
    int count = 0;
    Search(FStartingDir, [&](const QString &path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw EZipFileError(QStringLiteral("A(z) %1 fájl nem nyitható meg: %2")
                                    .arg(Quoted(QDir::toNativeSeparators(path)), file.errorString()));
        // Strips the starting folder, so "<start>/sub/a.txt" becomes "sub/a.txt".
        const QString name = path.mid(FStartingDir.size());
        // Add stamps the member with this time instead of the current one.
        SetModifiedTime(QFileInfo(path).lastModified());
        Add(file, name, method);
        bool cancel = false;
        ++count;
        if (OnZipFile)
            OnZipFile(*this, path, count, cancel);
        // Returning false stops the whole walk.
        return !cancel;
    });
    // Clears the time so later Add calls use the current time.
    SetModifiedTime(QDateTime());
}

int TqorZipFile::GetFileCount() const
{
    int count = 0;
    Search(FStartingDir, [&](const QString &) {
        ++count;
        return true;
    });
    return count;
}

void TqorZipFile::Search(const QString &dir, const std::function<bool(const QString &path)> &visit) const
{
    // Depth first, each folder's files before its subfolders, both in name order.
    std::function<bool(const QString &)> walk = [&](const QString &d) {
        const QDir qd(d);
        for (const QString &f : qd.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
            if (!WildcardMatch(FFileMask, f) || MatchesExclusion(d, f))
                continue;
            if (!visit(qd.filePath(f)))
                return false;
        }
        // Every subfolder is entered; the mask and the exclusions filter files only.
        for (const QString &sub : qd.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
            if (!walk(qd.filePath(sub)))
                return false;
        }
        return true;
    };
    // The trailing slash is dropped so QDir::filePath joins names with exactly one separator.
    walk(dir.endsWith(QLatin1Char('/')) ? dir.chopped(1) : dir);
}

bool TqorZipFile::MatchesExclusion(const QString &searchedDir, const QString &fileName) const
{
    if (FExcludedFileList.isEmpty())
        return false;
    QString dir = searchedDir;
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    const QString candidate = dir + fileName;
    for (QString mask : FExcludedFileList) {
        mask.replace(QLatin1Char('\\'), QLatin1Char('/'));
        while (mask.startsWith(QLatin1Char('/')))
            mask.remove(0, 1);
        mask = mask.contains(QLatin1Char('/')) ? FStartingDir + mask : dir + mask;
        if (WildcardMatch(mask, candidate))
            return true;
    }
    return false;
}

TqorCryptZipFile::TqorCryptZipFile(const QString &APassword) : FPassword(APassword) {}

// True only for a TqorCryptZipFile with a non-empty password; any other TqorZipFile gives false.
bool TqorCryptZipFile::HasPassword(const TqorZipFile &zipFile)
{
    const auto *crypt = dynamic_cast<const TqorCryptZipFile *>(&zipFile);
    return crypt && !crypt->FPassword.isEmpty();
}

} // namespace brenvik::package
