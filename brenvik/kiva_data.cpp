/*
 * Moves declaration data between TKivaData, an INI-style exchange text, files, the clipboard and a
 * TKivaDataSet. The text has an info section of header fields and a data section of name=integer
 * lines. ParseIni reads sections and keys case-insensitively, ParseInteger accepts decimal or
 * hexadecimal, and faults are thrown as EKivaDataError naming the source line. ReadFromIniText
 * fills a local object and assigns it only at the end, so a fault leaves the current data as it
 * was. Files are decoded by BOM, strict UTF-8 or a byte-by-byte fallback. Saving rewrites only the
 * two sections and keeps the rest of an existing file.
 */
#include "brenvik/kiva_data.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringList>

#include <limits>

namespace brenvik {

namespace {

// Every line this file writes ends with CRLF, whatever breaks the input used.
const QString CRLF = QStringLiteral("\r\n");

// Holds one non-blank, non-comment line inside a section. LineNo counts from 1 over every line of
// the text, blank and comment lines included, so faults point at the source.
struct TIniLine {
    int LineNo = 0;
    QString Text;  // the trimmed line
    QString Name;
    QString Value;
    bool HasEquals = false;
};

struct TIniSection {
    QString Name;
    QList<TIniLine> Lines;
};

// CRLF, LF and a lone CR all count as breaks. The empty piece after a final break is dropped, so a
// text ending in a break gains no empty last line, and an empty text gives an empty list.
QStringList SplitLines(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(breaks);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// A header is any trimmed line bracketed by [ and ]. The name inside is trimmed again, so "[ x ]"
// names x.
bool IsHeader(const QString &trimmed) { return trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']')); }
QString HeaderName(const QString &trimmed) { return trimmed.mid(1, trimmed.size() - 2).trimmed(); }

// Sections by their first occurrence; a section met again is skipped up to the next header,
// lines before the first header and comment lines are ignored.
QList<TIniSection> ParseIni(const QString &text)
{
    QList<TIniSection> sections;
    TIniSection *current = nullptr;
    const QStringList lines = SplitLines(text);
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (IsHeader(line)) {
            const QString name = HeaderName(line);
            // Each header ends the previous section. A name already seen leaves current null, so
            // the lines under it are dropped. current is reset before any append that could move
            // the list's storage.
            current = nullptr;
            bool seen = false;
            for (const TIniSection &s : sections)
                seen = seen || s.Name.compare(name, Qt::CaseInsensitive) == 0;
            if (!seen) {
                sections.append({name, {}});
                current = &sections.last();
            }
            continue;
        }
        if (!current)
            continue;
        TIniLine l;
        l.LineNo = i + 1;
        l.Text = line;
        // Only the first '=' splits the line, so "A=b=c" gives name A and value b=c. A line
        // without '=' keeps its whole text as Name, with HasEquals false.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0) {
            l.HasEquals = true;
            l.Name = line.left(eq).trimmed();
            l.Value = line.mid(eq + 1).trimmed();
        } else {
            l.Name = line;
        }
        current->Lines.append(l);
    }
    return sections;
}

// The match is case-insensitive. Because ParseIni keeps one entry per name, this finds the
// section's first occurrence in the text.
const TIniSection *FindSection(const QList<TIniSection> &sections, const QString &name)
{
    for (const TIniSection &s : sections) {
        if (s.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    }
    return nullptr;
}

// Returns null for a null section and skips lines without '='. It returns the first match, so a
// key repeated within a section keeps its first value.
const TIniLine *FindKey(const TIniSection *section, const QString &key)
{
    if (!section)
        return nullptr;
    for (const TIniLine &l : section->Lines) {
        if (l.HasEquals && l.Name.compare(key, Qt::CaseInsensitive) == 0)
            return &l;
    }
    return nullptr;
}

// Every parse fault ends here, with a message quoting the 1-based line number, the trimmed line
// and the reason.
[[noreturn]] void LineFault(int lineNo, const QString &line, const QString &reason)
{
    throw EKivaDataError(QStringLiteral("Az átadott adatok %1. sora hibás: „%2” – %3").arg(lineNo).arg(line, reason));
}

// Accepts hex letters in either case and returns -1 for anything else. The caller also rejects
// digits at or above its base, such as 'a' in decimal.
int DigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Decimal, or hexadecimal after "0x" or "$", with an optional sign; an empty value is 0.
bool ParseInteger(const QString &text, qint64 &result)
{
    // result stays 0 on every failing return, so a failed parse never leaves an old value behind.
    result = 0;
    if (text.isEmpty())
        return true;
    qsizetype i = 0;
    bool negative = false;
    if (text[0] == QLatin1Char('-') || text[0] == QLatin1Char('+')) {
        negative = text[0] == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (text.mid(i, 2).compare(QLatin1String("0x"), Qt::CaseInsensitive) == 0) {
        base = 16;
        i += 2;
    } else if (text.mid(i, 1) == QLatin1String("$")) {
        base = 16;
        i += 1;
    }
    // A sign or prefix alone, such as "-" or "0x", has no digits and fails. For example, "$ff"
    // gives 255 and "-0x10" gives -16.
    if (i >= text.size())
        return false;
    // Accumulated as a negative number, so INT64_MIN is reachable.
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const int digit = DigitValue(text[i]);
        if (digit < 0 || digit >= base)
            return false;
        // Each step needs value*base - digit >= INT64_MIN. Integer division truncates toward zero,
        // which for this negative numerator is the ceiling, so the test is exact and is checked
        // before any overflow can happen.
        if (value < (std::numeric_limits<qint64>::min() + digit) / base)
            return false;
        value = value * base - digit;
    }
    if (!negative) {
        // The magnitude of INT64_MIN has no positive counterpart, so 9223372036854775808 without a
        // sign fails, while the same digits after '-' succeed.
        if (value == std::numeric_limits<qint64>::min())
            return false;
        value = -value;
    }
    result = value;
    return true;
}

// An absent key or section yields 0 without a range check. An empty value also parses as 0, but is
// then range-checked. Malformed or out-of-range values throw and quote their line.
qint64 ReadInteger(const TIniSection *section, const QString &key, qint64 low, qint64 high)
{
    const TIniLine *line = FindKey(section, key);
    if (!line)
        return 0;
    qint64 v = 0;
    if (!ParseInteger(line->Value, v))
        LineFault(line->LineNo, line->Text, QStringLiteral("az érték nem egész szám."));
    if (v < low || v > high)
        LineFault(line->LineNo, line->Text, QStringLiteral("az érték kívül esik a megengedett tartományon."));
    return v;
}

// An absent key or section gives an empty string; the value was already trimmed by ParseIni.
QString ReadString(const TIniSection *section, const QString &key)
{
    const TIniLine *line = FindKey(section, key);
    return line ? line->Value : QString();
}

// A text value is one line of the exchange text; a line break inside it would start a
// new key there.
QString OneLine(const QString &v)
{
    QString s = v;
    // CRLF is replaced first, so that pair becomes one space rather than two.
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

constexpr qint64 Int64Min = std::numeric_limits<qint64>::min();
constexpr qint64 Int64Max = std::numeric_limits<qint64>::max();

// Characters for bytes 0x80 to 0xFF, indexed by the byte minus 0x80; used only when the file bytes
// are not valid UTF-8.
const char16_t Cp1250High[128] = {
    0x20AC, 0xFFFD, 0x201A, 0xFFFD, 0x201E, 0x2026, 0x2020, 0x2021,
    0xFFFD, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

} // namespace

// Starts from the same state that ClearData gives.
TKivaData::TKivaData() { ClearData(); }

// Resets every header field and drops all data lines. ReadFromIniText sets every field of its
// fresh object itself, so these defaults do not carry into a read.
void TKivaData::ClearData()
{
    FAdoszam.clear();
    FCegnev.clear();
    FAdatszolg.clear();
    FAdatszolgTel.clear();
    FYear = 0;
    FPeriod = 1;
    FOsszesBevetel = FAdozasElottiEredmeny = 0;
    FKedvezFoglSzam = FKedvezFoglSzam_SN = FKedvezFoglSzam_ML = FKedvezFoglSzam_MV = 0;
    FKedvezFoglSzam_PHD = FKedvezFoglSzam_KUT = 0;
    FStatLetszam = FEszkozErtek = 0;
    FData.clear();
}

void TKivaData::AddData(const QString &name, qint64 value)
{
    for (TKivaDataLine &line : FData) {
        if (line.Name.compare(name, Qt::CaseInsensitive) == 0) {
            line.Value = value;
            return;
        }
    }
    FData.append({name, value, 0});
}

// A linear, case-insensitive lookup; an unknown name and a stored 0 both give 0.
qint64 TKivaData::GetData(const QString &name) const
{
    for (const TKivaDataLine &line : FData) {
        if (line.Name.compare(name, Qt::CaseInsensitive) == 0)
            return line.Value;
    }
    return 0;
}

// The info section always carries the four text keys, PERIOD and YEAR, even when they are empty or
// zero. The numeric extras are written only when non-zero. This still round-trips, because an
// absent key reads back as 0.
QString TKivaData::ToIniText() const
{
    auto key = [](const char *name, const QString &value) { return QLatin1String(name) + QLatin1Char('=') + value + CRLF; };
    QString text = QLatin1Char('[') + QLatin1String(InfoSection) + QLatin1Char(']') + CRLF;
    text += key("ADOSZAM", OneLine(FAdoszam));
    text += key("CEGNEV", OneLine(FCegnev));
    text += key("ADATSZOLG", OneLine(FAdatszolg));
    text += key("ADATSZOLGTEL", OneLine(FAdatszolgTel));
    text += key("PERIOD", QString::number(FPeriod));
    text += key("YEAR", QString::number(FYear));
    const std::pair<const char *, qint64> optional[] = {
        {"OBEVETEL", FOsszesBevetel},         {"ADOZASELOTTIEREDMENY", FAdozasElottiEredmeny},
        {"KEDVEZFOGL", FKedvezFoglSzam},      {"KEDVEZFOGL_SN", FKedvezFoglSzam_SN},
        {"KEDVEZFOGL_ML", FKedvezFoglSzam_ML}, {"KEDVEZFOGL_MV", FKedvezFoglSzam_MV},
        {"KEDVEZFOGL_PHD", FKedvezFoglSzam_PHD}, {"KEDVEZFOGL_KUT", FKedvezFoglSzam_KUT},
        {"STATLETSZAM", FStatLetszam},        {"ESZKOZERT", FEszkozErtek},
    };
    for (const auto &[name, value] : optional) {
        if (value != 0)
            text += key(name, QString::number(value));
    }
    text += CRLF;

    // Lines with a blank name or a zero value are left out. The data header is written only if at
    // least one line remains, and each section ends with an empty line.
    QString data;
    for (const TKivaDataLine &line : FData) {
        if (!line.Name.trimmed().isEmpty() && line.Value != 0)
            data += OneLine(line.Name) + QLatin1Char('=') + QString::number(line.Value) + CRLF;
    }
    if (!data.isEmpty())
        text += QLatin1Char('[') + QLatin1String(DataSection) + QLatin1Char(']') + CRLF + data + CRLF;
    return text;
}

// The header fields of a text without an info section all read as empty or 0. Any fault thrown
// here or below leaves *this untouched, because the assignment comes last.
void TKivaData::ReadFromIniText(const QString &text)
{
    const QList<TIniSection> sections = ParseIni(text);
    const TIniSection *info = FindSection(sections, QLatin1String(InfoSection));
    const TIniSection *data = FindSection(sections, QLatin1String(DataSection));

    TKivaData read;
    read.FAdoszam = ReadString(info, QStringLiteral("ADOSZAM"));
    read.FCegnev = ReadString(info, QStringLiteral("CEGNEV"));
    read.FAdatszolg = ReadString(info, QStringLiteral("ADATSZOLG"));
    read.FAdatszolgTel = ReadString(info, QStringLiteral("ADATSZOLGTEL"));
    // A missing PERIOD is the whole year, not the cleared value.
    read.FPeriod = static_cast<qint32>(ReadInteger(info, QStringLiteral("PERIOD"), std::numeric_limits<qint32>::min(),
                                                   std::numeric_limits<qint32>::max()));
    // YEAR must fit an unsigned 32-bit value, so a negative year is a range fault rather than a
    // wrap-around.
    read.FYear = static_cast<quint32>(ReadInteger(info, QStringLiteral("YEAR"), 0, std::numeric_limits<quint32>::max()));
    read.FOsszesBevetel = ReadInteger(info, QStringLiteral("OBEVETEL"), Int64Min, Int64Max);
    read.FAdozasElottiEredmeny = ReadInteger(info, QStringLiteral("ADOZASELOTTIEREDMENY"), Int64Min, Int64Max);
    read.FKedvezFoglSzam = ReadInteger(info, QStringLiteral("KEDVEZFOGL"), Int64Min, Int64Max);
    read.FKedvezFoglSzam_SN = ReadInteger(info, QStringLiteral("KEDVEZFOGL_SN"), Int64Min, Int64Max);
    read.FKedvezFoglSzam_ML = ReadInteger(info, QStringLiteral("KEDVEZFOGL_ML"), Int64Min, Int64Max);
    read.FKedvezFoglSzam_MV = ReadInteger(info, QStringLiteral("KEDVEZFOGL_MV"), Int64Min, Int64Max);
    read.FKedvezFoglSzam_PHD = ReadInteger(info, QStringLiteral("KEDVEZFOGL_PHD"), Int64Min, Int64Max);
    read.FKedvezFoglSzam_KUT = ReadInteger(info, QStringLiteral("KEDVEZFOGL_KUT"), Int64Min, Int64Max);
    read.FStatLetszam = ReadInteger(info, QStringLiteral("STATLETSZAM"), Int64Min, Int64Max);
    read.FEszkozErtek = ReadInteger(info, QStringLiteral("ESZKOZERT"), Int64Min, Int64Max);

    if (data) {
        for (const TIniLine &line : data->Lines) {
            // Every data line needs '='. A bare word is a fault, while a line with an empty name
            // such as "=5" is skipped.
            if (!line.HasEquals)
                LineFault(line.LineNo, line.Text, QStringLiteral("nem név=érték alakú."));
            if (line.Name.isEmpty())
                continue;
            bool seen = false;
            for (const TKivaDataLine &d : read.FData)
                seen = seen || d.Name.compare(line.Name, Qt::CaseInsensitive) == 0;
            if (seen) // a name given twice keeps its first value
                continue;
            qint64 v = 0;
            if (!ParseInteger(line.Value, v))
                LineFault(line.LineNo, line.Text, QStringLiteral("az érték nem egész szám."));
            // The source line is kept so that SaveDataToDataSet can quote it when the dataset
            // rejects the value.
            read.FData.append({line.Name, v, line.LineNo});
        }
    }
    *this = read;
}

// The clipboard is cleared before the new text is set.
void TKivaData::CopyToClipboard(TKivaClipboard &clipboard) const
{
    const QString text = ToIniText();
    clipboard.Clear();
    clipboard.SetText(text);
}

// Returns false, changing nothing, when the clipboard is empty or its first line does not contain
// the info section name; this is a case-sensitive test on the untrimmed line. Once the text is
// accepted, parse faults throw rather than return false.
bool TKivaData::PasteFromClipboard(const TKivaClipboard &clipboard)
{
    const QString text = clipboard.Text();
    const QStringList lines = SplitLines(text);
    if (lines.isEmpty() || !lines.first().contains(QLatin1String(InfoSection)))
        return false;
    ReadFromIniText(text);
    return true;
}

// A BOM decides first: a UTF-8 BOM is stripped, and UTF-16 LE or BE is decoded after its BOM.
// Without a BOM the bytes are tried as strict UTF-8. On any error every byte is mapped on its own,
// so plain ASCII comes out the same either way.
QString TKivaData::DecodeFileBytes(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE)(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE)(bytes.mid(2));
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    text.clear();
    text.reserve(bytes.size());
    // Each byte becomes one character, so the text is as long as the input. Bytes below 0x80 map
    // to themselves, and the rest go through Cp1250High.
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        text += b < 0x80 ? QChar(b) : QChar(Cp1250High[b - 0x80]);
    }
    return text;
}

void TKivaData::ReadFromFileBytes(const QByteArray &bytes) { ReadFromIniText(DecodeFileBytes(bytes)); }

// Returns false only when the file does not exist. A file that cannot be opened throws, and so
// does malformed content, through ReadFromIniText.
bool TKivaData::LoadFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly))
        throw EKivaDataError(QStringLiteral("Az adatállomány nem olvasható: %1 (%2)").arg(fileName, file.errorString()));
    ReadFromFileBytes(file.readAll());
    return true;
}

// Rebuilds the file as its existing lines minus the info and data sections, followed by fresh ones
// from ToIniText. An existing file that cannot be read throws before anything is written.
void TKivaData::SaveToFile(const QString &fileName, TKivaClipboard *clipboard) const
{
    QStringList kept;
    QFile existing(fileName);
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly))
            throw EKivaDataError(QStringLiteral("Az adatállomány nem olvasható: %1 (%2)").arg(fileName, existing.errorString()));
        bool skipping = false;
        for (const QString &line : SplitLines(DecodeFileBytes(existing.readAll()))) {
            const QString t = line.trimmed();
            // The flag changes only at headers. It turns on for the info or data section, in any
            // letter case, and off for any other section, so other sections and lines before the
            // first header survive. Kept lines are rejoined with CRLF whatever their original
            // breaks.
            if (IsHeader(t)) {
                const QString name = HeaderName(t);
                skipping = name.compare(QLatin1String(InfoSection), Qt::CaseInsensitive) == 0 ||
                           name.compare(QLatin1String(DataSection), Qt::CaseInsensitive) == 0;
            }
            if (!skipping)
                kept.append(line);
        }
    }
    QString text;
    for (const QString &line : kept)
        text += line + CRLF;
    text += ToIniText();

    // QSaveFile replaces the target only on commit, so a failed write leaves the old file in
    // place. The text is written as UTF-8 without a BOM, which DecodeFileBytes reads back through
    // its strict UTF-8 path. The clipboard is filled only after a successful commit.
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0 || !out.commit())
        throw EKivaDataError(QStringLiteral("Az adatállomány nem írható: %1 (%2)").arg(fileName, out.errorString()));
    if (clipboard)
        CopyToClipboard(*clipboard);
}

void TKivaData::LoadDataFromDataSet(const TKivaDataSet &dataSet)
{
    ClearData();
    for (int i = 0; i < dataSet.FieldCount(); ++i)
        FData.append({dataSet.FieldName(i), dataSet.FieldAsInteger(i), 0});
}

// Checks every non-blank name against the dataset before Insert, so an unknown name fails without
// opening a record; names are trimmed for lookup. Inside the record, any exception cancels it and
// is rethrown. Other std::exception types are rewrapped with the offending name=value, plus the
// line number when the line came from text.
void TKivaData::SaveDataToDataSet(TKivaDataSet &dataSet) const
{
    auto lineFault = [](const TKivaDataLine &line, const QString &reason) {
        const QString text = line.Name + QLatin1Char('=') + QString::number(line.Value);
        // LineFault never returns, so the generic message below is reached only for lines that
        // have no source line.
        if (line.SourceLine > 0)
            LineFault(line.SourceLine, text, reason);
        throw EKivaDataError(QStringLiteral("Az átadott adat hibás: „%1” – %2").arg(text, reason));
    };
    for (const TKivaDataLine &line : FData) {
        if (!line.Name.trimmed().isEmpty() && !dataSet.HasField(line.Name.trimmed()))
            lineFault(line, QStringLiteral("ismeretlen adat, nem szerepel a kalkulációban."));
    }
    dataSet.Insert();
    try {
        for (const TKivaDataLine &line : FData) {
            if (line.Name.trimmed().isEmpty())
                continue;
            try {
                dataSet.SetFieldAsInteger(line.Name.trimmed(), line.Value);
            } catch (const EKivaDataError &) {
                throw;
            } catch (const std::exception &e) {
                lineFault(line, QString::fromUtf8(e.what()));
            }
        }
        dataSet.Post();
    } catch (...) {
        dataSet.Cancel();
        throw;
    }
}

} // namespace brenvik
