#pragma once

#include "brenvik/package/qorexceptions.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class QSaveFile;

namespace brenvik::package {

enum class TZipMode { Read, ReadWrite, Write };
enum class TZipCompression : std::uint16_t { Stored = 0, Deflate = 8 };

// What the central directory says of one member.
struct TZipHeader
{
    std::uint16_t MadeByVersion = 20;
    std::uint16_t RequiredVersion = 20;
    std::uint16_t Flag = 0;                 // bit 0 encrypted, bit 3 data descriptor, bit 11 UTF-8 name
    std::uint16_t CompressionMethod = 0;
    std::uint32_t ModifiedDateTime = 0;     // MS-DOS date in the high, time in the low 16 bits
    std::uint32_t CRC32 = 0;
    std::uint64_t CompressedSize = 0;       // encrypted members: with the 12-byte encryption header
    std::uint64_t UncompressedSize = 0;
    std::uint32_t ExternalAttributes = 0;
    std::uint64_t LocalHeaderOffset = 0;
    QByteArray RawFileName;
    QString FileName;
};

// Archive errors. Those about damage name the archive and the member in Hungarian; the two
// password errors keep the library's short texts so callers can tell them apart and word them.
class EZipException : public EqorException
{
public:
    using EqorException::EqorException;
};
class EZipNoPassword : public EZipException
{
public:
    EZipNoPassword() : EZipException(QStringLiteral("no password")) {}
};
class EZipInvalidPassword : public EZipException
{
public:
    EZipInvalidPassword() : EZipException(QStringLiteral("invalid password")) {}
};
class EZipFileNotFound : public EZipException
{
public:
    using EZipException::EZipException;
};
class EZipCorrupt : public EZipException
{
public:
    using EZipException::EZipException;
};
class EZipCrcError : public EZipCorrupt
{
public:
    using EZipCorrupt::EZipCorrupt;
};
class EZipUnsafeName : public EZipException
{
public:
    using EZipException::EZipException;
};
class EZipFileError : public EZipException
{
public:
    using EZipException::EZipException;
};

// The three keys of the traditional PKWARE cipher of the ZIP application note.
class TCryptor
{
public:
    void InitKeys(const QByteArray &password);
    void DecryptByte(std::uint8_t &value);
    void EncryptByte(std::uint8_t &value);

private:
    void UpdateKeys(std::uint8_t plain);
    std::uint8_t StreamByte() const;
    std::uint32_t FKey[3] = {};
};

// A ZIP archive (stored and deflated members, ZIP64 sizes when reading). Writing goes to a
// temporary file that Close renames over the archive, so an archive left without Close (an
// exception on the way) leaves the old file, or none, in place and never a half-written one.
class TqorZipFile
{
public:
    using TqorZipFileInitEvent = std::function<void(TqorZipFile &sender, int AFileCount)>;
    using TqorZipFileEvent =
        std::function<void(TqorZipFile &sender, const QString &AFileName, int AFileIndex, bool &ACancel)>;

    TqorZipFile();
    virtual ~TqorZipFile();
    TqorZipFile(const TqorZipFile &) = delete;
    TqorZipFile &operator=(const TqorZipFile &) = delete;

    void Open(const QString &zipFileName, TZipMode mode);
    void Close();
    bool IsOpen() const { return m_open; }

    int FileCount() const { return int(m_entries.size()); }
    QStringList FileNames() const;
    const TZipHeader &FileInfo(int index) const;
    int IndexOf(const QString &fileName) const;    // exact, case-sensitive

    // Every member is checked whole (sizes, CRC-32) and read only within its own bytes. A failure
    // may leave part of the member in AStream; the file form leaves no file and keeps an old one.
    void ExtractFile(const QString &AFileName, QIODevice &AStream);
    void ExtractFile(const QString &AFileName, const QString &AOutputFileName);
    // Every member under ATargetDir; names that would leave it are refused before anything is written.
    void ExtractAll(const QString &ATargetDir);

    // A member of the same name that the archive already holds is replaced.
    void Add(const QByteArray &data, const QString &archiveFileName,
             TZipCompression method = TZipCompression::Deflate);
    void Add(QIODevice &stream, const QString &archiveFileName,
             TZipCompression method = TZipCompression::Deflate);
    // The time written for members added from memory; the current time when not set.
    void SetModifiedTime(const QDateTime &time) { m_modifiedTime = time; }

    void CreateFromDirectoryContents(const QString &zipFileName, const QString &source,
                                     TZipCompression method, const QStringList &excludedFileList);
    int GetFileCount() const;

    TqorZipFileInitEvent OnInit;
    TqorZipFileEvent OnZipFile;

    static constexpr qint64 CopyChunk = 1048576;

protected:
    // The password members are encrypted with and decrypted by; a plain archive has none.
    virtual QString ArchivePassword() const { return QString(); }

private:
    QString DisplayName() const;
    const TZipHeader &Find(const QString &fileName) const;
    void ReadCentralDirectory();
    void ExtractMember(const TZipHeader &header, QIODevice &out);
    void WriteLocalRecord(TZipHeader &header, const QByteArray &data);
    void CopyOldMember(TZipHeader &header);
    void WriteCentralDirectory();
    void RequireReadable() const;
    void RequireWritable() const;
    bool MatchesExclusion(const QString &searchedDir, const QString &fileName) const;
    void Search(const QString &dir, const std::function<bool(const QString &path)> &visit) const;

    QString m_fileName;
    TZipMode m_mode = TZipMode::Read;
    bool m_open = false;
    QFile m_in;
    std::unique_ptr<QSaveFile> m_out;
    std::uint64_t m_dataEnd = 0;                 // where the members' data of the read archive ends
    std::vector<TZipHeader> m_entries;           // the read archive's members still listed
    std::vector<TZipHeader> m_written;           // members written into the new archive
    QDateTime m_modifiedTime;

    QStringList FExcludedFileList;
    QString FStartingDir;
    QString FFileMask;
};

class TqorCryptZipFile : public TqorZipFile
{
public:
    explicit TqorCryptZipFile(const QString &APassword);
    QString Password() const { return FPassword; }
    void SetPassword(const QString &password) { FPassword = password; }
    static bool HasPassword(const TqorZipFile &zipFile);

protected:
    QString ArchivePassword() const override { return FPassword; }

private:
    QString FPassword;
};

} // namespace brenvik::package
