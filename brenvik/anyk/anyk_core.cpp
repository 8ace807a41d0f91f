/*
 * Builds a document of forms, pages and numbered field values in memory, writes it as an
 * ISO-8859-2 XML import file, and can start the form filler program to import it. TanykExport owns
 * forms, each form owns pages, and each page keeps an ordered list of field id and value pairs.
 * ToXml walks that tree, turns each value into text, and looks up each field's eazon in
 * TanykDefinitions. Each text is checked before it enters the tree, so an error names its form and
 * field. GetAbevJavaPath and ImportXML locate the program and run its start file.
 */
#include "brenvik/anyk/anyk_core.h"

#include "brenvik/package/anykdefinitions.h"
#include "brenvik/package/ansicodepage.h"
#include "brenvik/qor/qor_exec.h"
#include "brenvik/qor/qor_rtti.h"
#include "brenvik/qor/qor_system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QStringDecoder>
#include <QTime>

#include <array>
#include <iconv.h>
#include <mutex>

namespace brenvik {

// ---------------------------------------------------------------------------------------------
// Pages and forms

bool TanykPage::IsEmptyValue(const QVariant &value)
{
    // Empty means an invalid variant, an empty string, an invalid or zero date, or an integer
    // equal to 0. No other type is ever empty, so a double 0.0 or a false bool is still stored.
    if (!value.isValid())
        return true;
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<QString>())
        return value.toString().isEmpty();
    if (type == QMetaType::fromType<QDate>()) {
        // The zero date of the platform (1899-12-30) and an invalid date are "no date".
        const QDate d = value.toDate();
        return !d.isValid() || d == QDate(1899, 12, 30);
    }
    if (type == QMetaType::fromType<int>() || type == QMetaType::fromType<qlonglong>() ||
        type == QMetaType::fromType<uint>() || type == QMetaType::fromType<qulonglong>())
        return value.toLongLong() == 0;
    return false;
}

void TanykPage::SetFieldValue(int AFieldID, const QVariant &AValue, bool AAddNull)
{
    // Unless AAddNull is set, an empty value is ignored, and any value the field already has stays
    // as it was.
    if (!AAddNull && IsEmptyValue(AValue))
        return;
    // Ids stay unique: a known id has its value replaced in place, and a new id is appended. The
    // list therefore keeps first-insertion order, which is the order ToXml writes.
    for (auto &field : FFieldList)
        if (field.first == AFieldID) {
            field.second = AValue;
            return;
        }
    FFieldList.append({AFieldID, AValue});
}

bool TanykPage::TryGetFieldValue(int AFieldID, qint64 &AValue) const
{
    for (const auto &field : FFieldList)
        if (field.first == AFieldID) {
            // The value goes through QVariant's integer conversion, so a text that is not a number
            // gives 0.
            AValue = field.second.toLongLong();
            return true;
        }
    AValue = 0;
    return false;
}

void TanykPage::IncFieldValue(int AFieldID, qint64 AFieldValue, bool AAddNull)
{
    // A missing field counts as 0, so increasing an absent field by 5 stores 5.
    qint64 present = 0;
    TryGetFieldValue(AFieldID, present);
    SetFieldValue(AFieldID, QVariant(qlonglong(present + AFieldValue)), AAddNull);
}

void TanykPage::DecFieldValue(int AFieldID, qint64 AFieldValue, bool AAddNull)
{
    qint64 present = 0;
    // Unlike IncFieldValue, an absent field stays absent instead of getting the negated amount.
    if (TryGetFieldValue(AFieldID, present))
        SetFieldValue(AFieldID, QVariant(qlonglong(present - AFieldValue)), AAddNull);
}

void TanykPage::RemoveField(int AFieldID)
{
    for (qsizetype i = 0; i < FFieldList.size(); ++i)
        if (FFieldList[i].first == AFieldID) {
            FFieldList.removeAt(i);
            return;
        }
}

int TanykForm::InternalAddObject(std::unique_ptr<TanykPage> object)
{
    // A page's number is one above the highest number among pages with the same ident, and the
    // first page of an ident gets 1. Gaps are not filled: with A1 and A3 present, a new A page
    // gets 4.
    int highest = 0;
    for (const auto &page : FObjectList)
        if (page->PageIdent() == object->PageIdent())
            highest = std::max(highest, page->PageNumber());
    object->SetPageNumber(highest + 1);
    return TanykContainer<TanykPage>::InternalAddObject(std::move(object));
}

TanykPage *TanykForm::CreatePage(const QString &APageID)
{
    return GetObject(AddObject(std::make_unique<TanykPage>(APageID)));
}

TanykPage *TanykForm::GetPage(const QString &APageIdent, int APageNumber, bool ACreate)
{
    // Pages match on both ident and number. With ACreate, a missing page is made by CreatePage,
    // which numbers it through InternalAddObject.
    for (const auto &page : FObjectList)
        if (page->PageIdent() == APageIdent && page->PageNumber() == APageNumber)
            return page.get();
    return ACreate ? CreatePage(APageIdent) : nullptr;
}

void TanykForm::AddFormInformation(const QString &AName, const QVariant &AValue)
{
    // Duplicate names are kept, and each becomes its own element in ToXml.
    FFormInformationList.append({AName, AValue});
}

// ---------------------------------------------------------------------------------------------
// Document

TanykExport::TanykExport() : FFormatSettings(QLocale()) {}

TanykForm *TanykExport::CreateForm(const QString &AFormIdent, const QString &AFormVersion, const QString &AFormKey)
{
    return GetObject(AddObject(std::make_unique<TanykForm>(AFormIdent, AFormVersion, AFormKey)));
}

TanykForm *TanykExport::GetForm(const QString &AFormIdent, const QString &AFormKey) const
{
    // An empty AFormKey matches any key, so the first form with that ident is returned.
    for (const auto &form : FObjectList)
        if (form->FormIdent() == AFormIdent && (AFormKey.isEmpty() || form->FormKey() == AFormKey))
            return form.get();
    return nullptr;
}

TanykForm *TanykExport::GetForm(const QString &AFormIdent, int AFormIndex) const
{
    // AFormIndex counts from 1 among forms with this ident, so 0 or a negative index never
    // matches.
    int seen = 0;
    for (const auto &form : FObjectList)
        if (form->FormIdent() == AFormIdent && ++seen == AFormIndex)
            return form.get();
    return nullptr;
}

QString TanykExport::ValueToText(const QVariant &value) const
{
    if (!value.isValid())
        return QString();
    // These type tests run before the switch, so a true bool becomes "X" and a false one an empty
    // field. A date becomes yyyyMMdd, and a date-time keeps only its time as HHmm.
    if (IsBoolean(value))
        return value.toBool() ? QStringLiteral("X") : QString();
    if (IsDate(value)) {
        const QDate d = value.toDate();
        return d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")) : QString();
    }
    if (IsTime(value))
        return value.toTime().toString(QStringLiteral("HHmm"));
    if (IsDateTime(value))
        return value.toDateTime().time().toString(QStringLiteral("HHmm"));
    // Integers and text are written as QVariant renders them. Any type not listed becomes empty
    // text.
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toString();
    case QMetaType::QString:
    case QMetaType::QChar:
        return value.toString();
    case QMetaType::Double:
    case QMetaType::Float: {
        // "0.##": no grouping, at most two decimals, trailing zeros dropped.
        QLocale locale = FFormatSettings;
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        QString text = locale.toString(value.toDouble(), 'f', 2);
        const QString point = locale.decimalPoint();
        if (text.contains(point)) {
            while (text.endsWith(QLatin1Char('0')))
                text.chop(1);
            if (text.endsWith(point))
                text.chop(point.size());
        }
        return text;
    }
    default:
        return QString();
    }
}

namespace {

// The code page's 256 characters, read from the system's converter once.
const QHash<char32_t, char> &Iso88592Table()
{
    // Filled once under call_once, so concurrent first callers wait for a single fill. Each byte
    // 0..255 is converted on its own. Only a result of exactly one UTF-32 unit (4 of the 8 output
    // bytes) is stored, keyed by the code point assembled little-endian. If the converter cannot
    // be opened, the table stays empty and every lookup fails.
    static QHash<char32_t, char> table;
    static std::once_flag once;
    std::call_once(once, [] {
        iconv_t cd = iconv_open("UTF-32LE", "ISO-8859-2");
        if (cd == iconv_t(-1))
            return;
        for (int b = 0; b < 256; ++b) {
            char in = char(b);
            std::array<char, 8> out{};
            char *pin = &in;
            char *pout = out.data();
            size_t inLeft = 1, outLeft = out.size();
            if (iconv(cd, &pin, &inLeft, &pout, &outLeft) != size_t(-1) && outLeft == 4) {
                const char32_t cp = char32_t(uchar(out[0])) | char32_t(uchar(out[1])) << 8 |
                                    char32_t(uchar(out[2])) << 16 | char32_t(uchar(out[3])) << 24;
                table.insert(cp, char(b));
            }
        }
        iconv_close(cd);
    });
    return table;
}

QString FirstUnencodable(const QString &text)
{
    const auto &table = Iso88592Table();
    // Returns the first code point missing from the table as a one-character string, or empty text
    // when every character can be encoded.
    for (char32_t cp : text.toUcs4())
        if (!table.contains(cp))
            return QString::fromUcs4(&cp, 1);
    return QString();
}

bool IsXmlChar(char32_t c)
{
    // These are the characters XML 1.0 allows. Other control characters cannot appear in the file,
    // not even as references.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// The checks name where the text is, since a company name is where an odd character comes from.
void CheckText(const QString &text, const QString &where)
{
    // The code page test runs first. A control character such as U+0001 has a byte in ISO-8859-2
    // and passes it, so the second loop is what rejects it. The code point is shown as lower-case
    // hex padded to four digits, so 1 appears as 0001.
    const QString bad = FirstUnencodable(text);
    if (!bad.isEmpty())
        throw EAnykExportError(QStringLiteral("%1: a(z) „%2” (U+%3) karakter nem írható az ÁNYK-állományba, mert az "
                                              "ISO-8859-2 kódlapban nincs ilyen betű. Kérem, javítsa: „%4”.")
                                   .arg(where, bad)
                                   .arg(uint(bad.toUcs4().value(0)), 4, 16, QLatin1Char('0'))
                                   .arg(text));
    for (char32_t c : text.toUcs4())
        if (!IsXmlChar(c))
            throw EAnykExportError(QStringLiteral("%1: vezérlőkarakter (U+%2) nem írható az ÁNYK-állományba: „%3”.")
                                       .arg(where)
                                       .arg(uint(c), 4, 16, QLatin1Char('0'))
                                       .arg(text));
}

// Each node owns its children. Serialize writes Text only for a node without children.
struct XmlNode {
    QString Name;
    QString Text;
    QList<QPair<QString, QString>> Attributes;
    std::vector<std::unique_ptr<XmlNode>> Children;

    XmlNode *Add(const QString &name, const QString &text = QString())
    {
        auto node = std::make_unique<XmlNode>();
        node->Name = name;
        node->Text = text;
        Children.push_back(std::move(node));
        return Children.back().get();
    }
    XmlNode *Child(const QString &name) const
    {
        for (const auto &c : Children)
            if (c->Name == name)
                return c.get();
        return nullptr;
    }
};

// CR, plus tab and LF inside attributes, are written as character references so they survive
// parsing. Otherwise XML line-end handling turns CR into LF, and attribute normalisation turns
// whitespace into spaces. Quotes need escaping only in attributes, which are always delimited by
// double quotes.
QString Escaped(const QString &text, bool attribute)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += attribute ? QLatin1String("&quot;") : QLatin1String("\""); break;
        case '\r': out += QLatin1String("&#13;"); break;
        case '\n': out += attribute ? QLatin1String("&#10;") : QLatin1String("\n"); break;
        case '\t': out += attribute ? QLatin1String("&#9;") : QLatin1String("\t"); break;
        default: out += c;
        }
    }
    return out;
}

void Serialize(const XmlNode &node, int depth, QString &out)
{
    // Each level indents by two spaces. A node without children or text closes itself, so an empty
    // field value becomes a self-closing mezo element.
    out += QString(depth * 2, QLatin1Char(' '));
    out += QLatin1Char('<') + node.Name;
    for (const auto &a : node.Attributes)
        out += QLatin1Char(' ') + a.first + QLatin1String("=\"") + Escaped(a.second, true) + QLatin1Char('"');
    if (node.Children.empty()) {
        if (node.Text.isEmpty())
            out += QLatin1String("/>\n");
        else
            out += QLatin1Char('>') + Escaped(node.Text, false) + QLatin1String("</") + node.Name + QLatin1String(">\n");
        return;
    }
    out += QLatin1String(">\n");
    for (const auto &c : node.Children)
        Serialize(*c, depth + 1, out);
    out += QString(depth * 2, QLatin1Char(' ')) + QLatin1String("</") + node.Name + QLatin1String(">\n");
}

} // namespace

// Maps one code point at a time through the table. At the first unmappable one, CheckText runs on
// the whole text so the error names that character and its code point.
QByteArray ToIso88592(const QString &text)
{
    const auto &table = Iso88592Table();
    QByteArray out;
    out.reserve(text.size());
    for (char32_t cp : text.toUcs4()) {
        const auto it = table.constFind(cp);
        if (it == table.constEnd()) {
            CheckText(text, QStringLiteral("Az ÁNYK-állomány"));
            throw EAnykExportError(QStringLiteral("Az ISO-8859-2 kódlap nem érhető el."));
        }
        out += it.value();
    }
    return out;
}

QByteArray TanykExport::ToXml(const package::TanykDefinitions &ADefinitions) const
{
    XmlNode root;
    root.Name = QStringLiteral("nyomtatvanyok");
    root.Attributes.append({QStringLiteral("xmlns"), AnykImportNamespace});
    for (const auto &form : FObjectList) {
        XmlNode *nyomtatvany = root.Add(QStringLiteral("nyomtatvany"));
        XmlNode *info = nyomtatvany->Add(QStringLiteral("nyomtatvanyinformacio"));
        CheckText(form->FormIdent(), QStringLiteral("A nyomtatvány azonosítója"));
        CheckText(form->FormVersion(), QStringLiteral("A nyomtatvány verziója"));
        info->Add(QStringLiteral("nyomtatvanyazonosito"), form->FormIdent());
        info->Add(QStringLiteral("nyomtatvanyverzio"), form->FormVersion());
        for (const auto &item : form->FormInformation()) {
            // Intermediate elements are shared between names, the last one is always new.
            XmlNode *current = info;
            // With the names "a.b" and "a.c", this gives one a element holding b and c. A name
            // without a dot is added directly under the information block.
            QStringList parts = item.first.split(QLatin1Char('.'));
            const QString leaf = parts.takeLast();
            for (const QString &head : parts) {
                XmlNode *next = current->Child(head);
                current = next ? next : current->Add(head);
            }
            const QString text = ValueToText(item.second);
            CheckText(text, QStringLiteral("%1 / %2").arg(form->FormIdent(), item.first));
            current->Add(leaf, text);
        }
        // A form without pages gets no mezok element at all, rather than an empty one.
        if (form->ObjectCount() == 0)
            continue;
        XmlNode *mezok = nyomtatvany->Add(QStringLiteral("mezok"));
        for (int p = 0; p < form->ObjectCount(); ++p) {
            const TanykPage *page = form->GetObject(p);
            for (const auto &field : page->Fields()) {
                // The eazon is keyed by form ident, field id and the page's number, so the same
                // field id on pages 1 and 2 can map to different eazon values.
                const QString eazon = ADefinitions.RequireEAzon(form->FormIdent(), std::uint32_t(field.first), page->PageNumber());
                const QString text = ValueToText(field.second);
                CheckText(text, QStringLiteral("%1 / %2 (%3)").arg(form->FormIdent()).arg(field.first).arg(eazon));
                XmlNode *mezo = mezok->Add(QStringLiteral("mezo"), text);
                mezo->Attributes.append({QStringLiteral("eazon"), eazon});
            }
        }
    }
    // The declaration takes its name from AnykEncoding, while the bytes come from ToIso88592. The
    // whole text, markup included, is encoded once at the end, after the checks above have
    // reported any bad value with its place.
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n").arg(QLatin1String(AnykEncoding));
    Serialize(root, 0, text);
    return ToIso88592(text);
}

void TanykExport::ExportTo(const QString &AFileName, const package::TanykDefinitions &ADefinitions) const
{
    // The XML is built before the file is opened, so a text error leaves the target untouched.
    // QSaveFile replaces the target only on commit, so a failed write keeps the earlier file.
    const QByteArray bytes = ToXml(ADefinitions);
    QSaveFile file(AFileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EAnykExportError(QStringLiteral("A(z) „%1” állomány nem hozható létre: %2").arg(AFileName, file.errorString()));
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw EAnykExportError(QStringLiteral("A(z) „%1” állomány nem írható: %2").arg(AFileName, file.errorString()));
}

// ---------------------------------------------------------------------------------------------
// The form filler

TAnykAppLocations TAnykAppLocations::Load(const QSettings &settings)
{
    // The profile and Windows folders are used only by GetAbevJavaPath, as places to look for the
    // config file when Folder is empty.
    TAnykAppLocations l;
    l.Folder = settings.value(QLatin1String(FolderKey)).toString().trimmed();
    l.ProfileFolder = GetSpecialFolderPath(CSIDL_PROFILE);
    l.SystemFolder = GetSpecialFolderPath(CSIDL_WINDOWS);
    return l;
}

namespace {

QString ReadFirstLine(const QString &path)
{
    // The byte order mark selects UTF-8, UTF-16 LE or UTF-16 BE. Without one, UTF-8 is tried, with
    // FromAnsi as the fallback when the bytes are not valid UTF-8. A file that cannot be opened
    // gives empty text.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = f.readAll();
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(bytes.mid(3));
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        text = decoder(bytes.mid(2));
    } else {
        QStringDecoder utf8(QStringDecoder::Utf8);
        text = utf8(bytes);
        if (utf8.hasError())
            text = package::FromAnsi(bytes); // written by the Windows installer
    }
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // CRLF, LF and CR all end a line, so files from either platform read the same.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    return lines.isEmpty() ? QString() : lines.first();
}

QString TrimControls(const QString &s)
{
    // Strips every character up to U+0020 from both ends, which takes spaces and all control
    // characters, such as a stray tab or NUL.
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 0x20)
        ++b;
    while (e > b && s[e - 1].unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

} // namespace

QString TAnykApp::GetAbevJavaPath(const TAnykAppLocations &locations)
{
    // The lookup order is: a configured Folder wins outright, then the config file in the
    // profile's .abevjava folder, then the one in the system folder. If none exists, the result is
    // empty.
    if (!locations.Folder.isEmpty())
        return locations.Folder;
    QString cfg = QDir(locations.ProfileFolder).filePath(QStringLiteral(".abevjava/") + QLatin1String(TAnykAppLocations::ConfigName));
    if (locations.ProfileFolder.isEmpty() || !QFileInfo(cfg).isFile()) {
        cfg = QDir(locations.SystemFolder).filePath(QLatin1String(TAnykAppLocations::ConfigName));
        if (locations.SystemFolder.isEmpty() || !QFileInfo(cfg).isFile())
            return QString();
    }
    QString line = ReadFirstLine(cfg);
    // The value is whatever follows the first '=', and a line without '=' is used whole. For
    // example, "key= C:/abev " becomes "C:/abev", and on Windows it then becomes "C:\abev".
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq >= 0)
        line = line.mid(eq + 1);
    line = TrimControls(line);
#ifdef Q_OS_WIN
    line.replace(QLatin1Char('/'), QLatin1Char('\\'));
#else
    line.replace(QLatin1Char('\\'), QLatin1Char('/'));
#endif
    return line;
}

TAnykImportResult TAnykApp::ImportXML(const QString &AFileName, QString &AError, const TAnykAppLocations &locations, int waitMs)
{
    // whereIsFile is added only when the program is missing, telling the user the XML can still be
    // imported by hand.
    static const QString NotFound = QStringLiteral("A(z) \"%1\" állomány nem található!");
    const QString whereIsFile = QStringLiteral("\r\nAz XML állomány itt van, az ÁNYK programban kézzel is importálhatja: %1")
                                    .arg(QDir::toNativeSeparators(AFileName));
    AError.clear();
    const QString folder = GetAbevJavaPath(locations);
    if (folder.isEmpty()) {
        AError = NotFound.arg(QLatin1String(TAnykAppLocations::ConfigName)) + whereIsFile;
        return TAnykImportResult::Failed;
    }
    const QString start = QDir(folder).filePath(QLatin1String(TAnykAppLocations::StartName));
    if (!QFileInfo(start).isFile()) {
        AError = NotFound.arg(QLatin1String(TAnykAppLocations::StartName)) + whereIsFile;
        return TAnykImportResult::Failed;
    }
    if (!QFileInfo(AFileName).isFile()) {
        AError = NotFound.arg(AFileName);
        return TAnykImportResult::Failed;
    }
    const QString failed = QStringLiteral("Nem sikerült importálni a(z) \"%1\" állományt! Hibakód: %2");
    TqorExecCommand exec;
    // The path is made absolute because the program runs with its own folder as the current
    // directory, where a relative name would point elsewhere.
    exec.Init(start, {QStringLiteral("cmd:file.import ") + QFileInfo(AFileName).absoluteFilePath()});
    if (!exec.Run([&folder](TqorSetupExecInfo &info) { info.CurrentDirectory = folder; }, {}, waitMs)) {
        AError = failed.arg(AFileName, exec.ErrorText);
        return TAnykImportResult::Failed;
    }
    // A program still running when Run returns counts as Started, with AError left empty. Only a
    // finished run has an exit code to check.
    if (!exec.Finished())
        return TAnykImportResult::Started;
    if (exec.ExitCode != 0) {
        AError = failed.arg(AFileName, QString::number(exec.ExitCode));
        return TAnykImportResult::Failed;
    }
    return TAnykImportResult::Imported;
}

} // namespace brenvik
