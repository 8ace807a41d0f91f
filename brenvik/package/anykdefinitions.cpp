/*
 * Reads and writes a field-definition table of ten comma-separated columns per line, each record
 * keyed by form identifier and internal code. Definitions can be loaded from a member of a
 * password-protected zip package, a plain file, a stream or a string list. The byte sources are
 * DES-decrypted first when an encryption key is set, then decoded by byte-order mark (Windows-1250
 * without one) and split into lines. All sources end in Load and ParseLine. Saving runs the same
 * path in reverse: lines are joined with CRLF, encoded as Windows-1250 and optionally encrypted,
 * then written atomically to a file or added to a package. Lookups by key yield the field's EAzon,
 * with a page number filled in for dynamic fields.
 */
#include "brenvik/package/anykdefinitions.h"

#include "brenvik/package/ansicodepage.h"
#include "brenvik/package/anykpackagesettings.h"
#include "brenvik/package/qordes.h"
#include "brenvik/package/qorzip.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace brenvik::package {
namespace {

// Every non-blank line must have exactly this many columns.
constexpr int ColumnCount = 10;

// Names in messages are wrapped in Hungarian low-high quotes.
QString Quoted(const QString &s)
{
    return QStringLiteral("„%1”").arg(s);
}

// Blanks and control characters count as padding around a column.
QString TrimmedColumn(const QString &s)
{
    // Only code points up to U+0020 are cut, so a non-breaking space (U+00A0) stays part of the
    // column.
    qsizetype begin = 0, end = s.size();
    while (begin < end && s[begin].unicode() <= ' ')
        ++begin;
    while (end > begin && s[end - 1].unicode() <= ' ')
        --end;
    return s.mid(begin, end - begin);
}

// The UTF-8 mark is stripped before decoding, and a UTF-16 mark picks the byte order. Text with no
// mark is taken as Windows-1250, which matches how TextBytes writes.
QString DecodeText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        return decoder(bytes.mid(2));
    }
    return FromAnsi(bytes);
}

// CRLF is folded first so it counts as one break, not two, and a lone CR also breaks. Only one
// trailing empty line is dropped: "a\r\nb\r\n" gives ["a","b"]. Other blank lines reach ParseLine,
// which skips them.
QStringList SplitLines(const QString &text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = t.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The year a form identifier such as "24KIVA" belongs to, for messages; empty when it has none.
QString YearOfForm(const QString &formIdent)
{
    // "24KIVA" gives "2024".
    if (formIdent.size() >= 2 && formIdent[0].isDigit() && formIdent[1].isDigit())
        return QStringLiteral("20") + formIdent.left(2);
    return QString();
}

} // namespace

TanykDefinitions::TanykDefinitions() = default;
TanykDefinitions::~TanykDefinitions() = default;

// 2024 gives "2024KIVA.def".
QString TanykDefinitions::DefinitionFileName(int year)
{
    return QStringLiteral("%1KIVA.def").arg(year);
}

// E.g. "24KIVA|28741"; the form identifier part is matched exactly, letter case included.
QString TanykDefinitions::MakeKey(const QString &AFormIdent, std::uint32_t AInternalCode)
{
    return AFormIdent + QLatin1Char('|') + QString::number(AInternalCode);
}

// The table is emptied first, so any failure leaves it empty. The member's uncompressed size is
// checked before extracting, so an oversized member is never inflated. An absent member skips that
// check and is left to ExtractFile. Only the two password errors are reworded; other exceptions
// pass through unchanged.
void TanykDefinitions::LoadDefinitions(const QString &APackageFileName, const QString &AFileName)
{
    FOrder.clear();
    FDefinitions.clear();
    const QString package = Quoted(QDir::toNativeSeparators(APackageFileName));
    const QString member = Quoted(AFileName);
    QBuffer content;
    content.open(QIODevice::ReadWrite);
    try {
        TqorCryptZipFile zip(FPackagePassword);
        zip.Open(APackageFileName, TZipMode::Read);
        const int index = zip.IndexOf(AFileName);
        if (index >= 0 && zip.FileInfo(index).UncompressedSize > std::uint64_t(MaxDefinitionSize))
            throw EAnykDefinitionError(
                QStringLiteral("A(z) %1 mezőleírás-csomag %2 tagja túl nagy (%3 bájt); ez nem mezőleírás.")
                    .arg(package, member)
                    .arg(zip.FileInfo(index).UncompressedSize));
        zip.ExtractFile(AFileName, content);
        zip.Close();
    } catch (const EZipNoPassword &) {
        throw EAnykDefinitionError(
            QStringLiteral("A(z) %1 mezőleírás-csomag jelszava nincs megadva (a(z) „%2” beállítás üres).")
                .arg(package, QLatin1String(TAnykPackageSettings::PackagePasswordKey)));
    } catch (const EZipInvalidPassword &) {
        throw EAnykDefinitionError(
            QStringLiteral("A(z) %1 mezőleírás-csomag jelszava hibás (a(z) „%2” beállítás), a(z) %3 tag nem nyitható meg.")
                .arg(package, QLatin1String(TAnykPackageSettings::PackagePasswordKey), member));
    }
    LoadStream(content, QStringLiteral("%1, %2").arg(QFileInfo(APackageFileName).fileName(), AFileName));
}

// The size is checked before anything is read.
void TanykDefinitions::LoadDefinitions(const QString &AFileName)
{
    FOrder.clear();
    FDefinitions.clear();
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EAnykDefinitionError(QStringLiteral("A(z) %1 mezőleírás nem nyitható meg: %2")
                                       .arg(Quoted(QDir::toNativeSeparators(AFileName)), file.errorString()));
    if (file.size() > MaxDefinitionSize)
        throw EAnykDefinitionError(QStringLiteral("A(z) %1 túl nagy; ez nem mezőleírás.")
                                       .arg(Quoted(QDir::toNativeSeparators(AFileName))));
    LoadStream(file, QFileInfo(AFileName).fileName());
}

// Without a source, messages name only the line number.
void TanykDefinitions::LoadDefinitions(QIODevice &AStream)
{
    LoadStream(AStream, QString());
}

// Reading starts at offset 0 whatever the stream's position. FSource is cleared too, so a failed
// load does not keep the previous source.
void TanykDefinitions::LoadStream(QIODevice &AStream, const QString &source)
{
    FOrder.clear();
    FDefinitions.clear();
    FSource.clear();
    AStream.seek(0);
    QByteArray bytes;
    if (!FEncryptionKey.isEmpty()) {
        QBuffer plain;
        plain.open(QIODevice::WriteOnly);
        CryptStream(AStream, plain, false);
        bytes = plain.data();
    } else {
        bytes = AStream.readAll();
    }
    Load(SplitLines(DecodeText(bytes)), source);
}

// The lines are used as given: no decryption, decoding or splitting.
void TanykDefinitions::LoadDefinitions(const QStringList &AStrings)
{
    Load(AStrings, QString());
}

void TanykDefinitions::Load(const QStringList &lines, const QString &source)
{
    FOrder.clear();
    FDefinitions.clear();
    FSource.clear();
    Table table;
    for (int i = FSkipFirstLine ? 1 : 0; i < lines.size(); ++i)
        ParseLine(lines[i], i + 1, source, table);
    FOrder = std::move(table.order);
    FDefinitions = std::move(table.items);
    FSource = source;
}

// Splitting is on every comma with no quoting, so a comma inside a text column changes the column
// count and the line is refused. The columns are trimmed after the count check.
void TanykDefinitions::ParseLine(const QString &rawLine, int lineNumber, const QString &source, Table &table)
{
    const QString line = TrimmedColumn(rawLine);
    if (line.isEmpty())
        return;
    const QString where = source.isEmpty() ? QStringLiteral("A mezőleírás %1. sora").arg(lineNumber)
                                           : QStringLiteral("A mezőleírás (%1) %2. sora").arg(source).arg(lineNumber);
    QStringList columns = line.split(QLatin1Char(','));
    if (columns.size() != ColumnCount)
        throw EAnykDefinitionError(QStringLiteral("%1 hibás: %2 oszlop helyett %3 van.")
                                       .arg(where).arg(ColumnCount).arg(columns.size()));
    for (QString &c : columns)
        c = TrimmedColumn(c);
    // Column numbers are 1-based as in the messages; an empty column fails toLongLong and is
    // refused.
    const auto integer = [&](int column, qint64 low, qint64 high) {
        bool ok = false;
        const qint64 v = columns[column - 1].toLongLong(&ok, 10);
        if (!ok || v < low || v > high)
            throw EAnykDefinitionError(QStringLiteral("%1 hibás: a(z) %2. oszlop nem egész szám: %3.")
                                           .arg(where).arg(column).arg(Quoted(columns[column - 1])));
        return v;
    };
    TAnykDefinitionRecord d;
    d.FormIdent = columns[0];
    // Stored unsigned, as a signed text of the same 32 bits may also be written.
    d.InternalCode = std::uint32_t(integer(2, INT32_MIN, UINT32_MAX));
    d.DisplayText = columns[2];
    if (columns[3].isEmpty())
        throw EAnykDefinitionError(QStringLiteral("%1 hibás: üres az adattípus (4. oszlop).").arg(where));
    // Only the first character is kept, e.g. "N".
    d.DataType = columns[3][0];
    d.MaxLen = std::int32_t(integer(5, INT32_MIN, INT32_MAX));
    d.Page = columns[5];
    d.Line = std::int32_t(integer(7, INT32_MIN, INT32_MAX));
    d.Column = std::int32_t(integer(8, INT32_MIN, INT32_MAX));
    // Only an exact "T" marks a dynamic field; "t" or anything else gives false.
    d.IsDynamic = columns[8] == QLatin1String("T");
    d.EAzon = columns[9];

    // A repeated key replaces the earlier record and moves to the end of the order: lines A, B, A'
    // give the order B, A'.
    const QString key = MakeKey(d.FormIdent, d.InternalCode);
    if (table.items.contains(key))
        table.order.removeOne(key);
    table.order.append(key);
    table.items.insert(key, d);
}

// DES in ECB mode with PKCS7 padding. The key is FEncryptionKey cut or zero-padded to
// GetKeySize()/8 bytes, e.g. 8 bytes for a 64-bit key size. The whole source is processed at once
// from its start, and cryptographic failures are reported as EAnykDefinitionError.
void TanykDefinitions::CryptStream(QIODevice &source, QIODevice &target, bool encrypt) const
{
    auto des = CreateDES();
    des->SetCipherMode(TCipherMode::ECB);
    des->SetPaddingMode(TPaddingMode::PKCS7);
    const int keyLength = des->GetKeySize() / 8;
    QByteArray key(keyLength, '\0');
    key.replace(0, std::min<qsizetype>(FEncryptionKey.size(), keyLength), FEncryptionKey.left(keyLength));
    des->SetKey(TqorBuffer(key));
    source.seek(0);
    const QByteArray all = source.readAll();
    try {
        const TqorBuffer result = encrypt ? des->Encrypt(all) : des->Decrypt(all);
        result.SaveToStream(&target);
    } catch (const EqorCryptographicException &e) {
        throw EAnykDefinitionError(QStringLiteral("A mezőleírás nem fejthető vissza (hibás kulcs vagy sérült adat): %1")
                                       .arg(e.message()));
    }
}

// Records come out in load order, codes as unsigned numbers, so a code read as "-1" is written
// back as "4294967295".
void TanykDefinitions::SaveDefinitions(QStringList &AStrings) const
{
    AStrings.clear();
    for (const QString &key : FOrder) {
        const TAnykDefinitionRecord &d = FDefinitions[key];
        AStrings << QStringList{d.FormIdent,
                                QString::number(d.InternalCode),
                                d.DisplayText,
                                QString(d.DataType),
                                QString::number(d.MaxLen),
                                d.Page,
                                QString::number(d.Line),
                                QString::number(d.Column),
                                d.IsDynamic ? QStringLiteral("T") : QStringLiteral("F"),
                                d.EAzon}
                        .join(QLatin1Char(','));
    }
}

// Every line, the last included, ends in CRLF, and the result has no byte-order mark, so
// DecodeText reads it back as Windows-1250. Characters outside that code page become '?'.
QByteArray TanykDefinitions::TextBytes() const
{
    QStringList lines;
    SaveDefinitions(lines);
    QString text;
    for (const QString &l : lines)
        text += l + QLatin1String("\r\n");
    return ToAnsi(text);
}

// Unencrypted text must be written in full; a short write raises.
void TanykDefinitions::SaveDefinitions(QIODevice &AStream) const
{
    QBuffer plain;
    plain.setData(TextBytes());
    plain.open(QIODevice::ReadOnly);
    if (!FEncryptionKey.isEmpty()) {
        CryptStream(plain, AStream, true);
    } else if (AStream.write(plain.data()) != plain.size()) {
        throw EAnykDefinitionError(QStringLiteral("A mezőleírás nem írható: %1").arg(AStream.errorString()));
    }
}

// QSaveFile replaces the target only on commit, so if SaveDefinitions raises, the old file stays
// as it was.
void TanykDefinitions::SaveDefinitions(const QString &AFileName) const
{
    QSaveFile file(AFileName);
    const QString name = Quoted(QDir::toNativeSeparators(AFileName));
    if (!file.open(QIODevice::WriteOnly))
        throw EAnykDefinitionError(QStringLiteral("A(z) %1 fájl nem írható: %2").arg(name, file.errorString()));
    SaveDefinitions(file);
    if (!file.commit())
        throw EAnykDefinitionError(QStringLiteral("A(z) %1 fájl nem írható: %2").arg(name, file.errorString()));
}

// The member's bytes are prepared, and encrypted if a key is set, before the zip is opened. An
// existing package file is opened read-write rather than created anew.
void TanykDefinitions::SaveDefinitions(const QString &APackageFileName, const QString &AFileName) const
{
    QBuffer content;
    content.open(QIODevice::WriteOnly);
    SaveDefinitions(content);
    TqorCryptZipFile zip(FPackagePassword);
    zip.Open(APackageFileName, QFileInfo::exists(APackageFileName) ? TZipMode::ReadWrite : TZipMode::Write);
    zip.Add(content.data(), AFileName, TZipCompression::Deflate);
    zip.Close();
}

// On false, ADefinition is left untouched.
bool TanykDefinitions::TryGetDefinition(const QString &AFormIdent, std::uint32_t AInternalCode,
                                        TAnykDefinitionRecord &ADefinition) const
{
    const auto it = FDefinitions.constFind(MakeKey(AFormIdent, AInternalCode));
    if (it == FDefinitions.constEnd())
        return false;
    ADefinition = *it;
    return true;
}

// In a dynamic EAzon the run of X's becomes the page number, zero-padded to the run's length:
// "ABCXXX" with page 7 gives "ABC007". The width is only a minimum, so page 1234 gives "ABC1234".
// An unknown key gives an empty string.
QString TanykDefinitions::GetEAzon(const QString &AFormIdent, std::uint32_t AInternalCode, int APageNumber) const
{
    TAnykDefinitionRecord d;
    if (!TryGetDefinition(AFormIdent, AInternalCode, d))
        return QString();
    QString result = d.EAzon;
    if (!d.IsDynamic)
        return result;
    const auto n = result.count(QLatin1Char('X'));
    if (n == 0)
        return result;
    const QString number = QStringLiteral("%1").arg(APageNumber, int(n), 10, QLatin1Char('0'));
    return result.replace(QString(n, QLatin1Char('X')), number);
}

// An empty EAzon counts as missing just like an unknown key. The message adds the year, when the
// form identifier has one, and the load source, e.g. "2024. évi mezőleírás, kiva.dat,
// 2024KIVA.def".
QString TanykDefinitions::RequireEAzon(const QString &AFormIdent, std::uint32_t AInternalCode, int APageNumber) const
{
    const QString eazon = GetEAzon(AFormIdent, AInternalCode, APageNumber);
    if (!eazon.isEmpty())
        return eazon;
    QStringList context;
    const QString year = YearOfForm(AFormIdent);
    if (!year.isEmpty())
        context << QStringLiteral("%1. évi mezőleírás").arg(year);
    if (!FSource.isEmpty())
        context << FSource;
    QString message = QStringLiteral("Nem található: %1 / %2").arg(AFormIdent).arg(AInternalCode);
    if (!context.isEmpty())
        message += QStringLiteral(" (%1)").arg(context.join(QStringLiteral(", ")));
    message += QStringLiteral(" – a mezőnek nincs azonosítója a mezőleírásban, ezért a nyomtatvány nem írható ki.");
    throw EAnykDefinitionError(message);
}

// The index is a position in load order, as kept by ParseLine.
TAnykDefinitionRecord TanykDefinitions::Definition(int index) const
{
    if (index < 0 || index >= Count())
        RaiseArgumentOutOfRange("index");
    return FDefinitions[FOrder[index]];
}

} // namespace brenvik::package
