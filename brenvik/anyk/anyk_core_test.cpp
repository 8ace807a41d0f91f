/*
 * Checks the import document and the form filler launcher against small fixtures: pages and field
 * values in memory, the text each value type becomes, and the XML written through a definitions
 * table built from text lines. It also checks the refusals that must leave an existing file
 * untouched, and the lookup and start of the form filler from configuration files under a
 * temporary folder. The launcher tests run a shell script under the non-Windows start name; the
 * script records what it received and exits with a code read from a file beside it.
 */
#include "brenvik/anyk/anyk_core.h"

#include "brenvik/package/anykdefinitions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTime>

#include <gtest/gtest.h>

using namespace brenvik;
using brenvik::package::TanykDefinitions;

namespace {

// The table is built only from the given lines, so any field code absent from them is unknown to
// ToXml.
TanykDefinitions Definitions(const QStringList &lines)
{
    TanykDefinitions d;
    d.LoadDefinitions(lines);
    return d;
}

// fromLatin1 turns each byte into one character; the expected documents here are ASCII only, so
// the comparison is exact.
QString Xml(const TanykExport &e, const TanykDefinitions &d) { return QString::fromLatin1(e.ToXml(d)); }

// Creates the parent folders first, so a configuration file can be placed under a home or system
// folder that does not exist yet; a failing ASSERT ends only this helper, not the calling test.
void WriteFile(const QString &path, const QByteArray &bytes, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    if (executable)
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The message of a thrown std::exception, or "no error" when the call returns, so a search for the
// expected text fails when nothing was thrown.
std::string ErrorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "no error";
}

} // namespace

// Numbering counts pages per ident: the second ELOLEG page gets 2 although it is the third page of
// the form.
TEST(AnykDocument, PagesAreNumberedPerIdent)
{
    TanykForm form(QStringLiteral("24KIVA"), QStringLiteral("1.0"));
    TanykPage *first = form.CreatePage(QStringLiteral("ELOLEG"));
    TanykPage *other = form.CreatePage(QStringLiteral("ELSZAMOLAS"));
    TanykPage *second = form.CreatePage(QStringLiteral("ELOLEG"));
    EXPECT_EQ(first->PageNumber(), 1);
    EXPECT_EQ(other->PageNumber(), 1);
    EXPECT_EQ(second->PageNumber(), 2);
    EXPECT_EQ(form.GetPage(QStringLiteral("ELOLEG"), 2, false), second);
    EXPECT_EQ(form.GetPage(QStringLiteral("eloleg"), 1, false), nullptr);

    TanykForm empty(QStringLiteral("24KIVA"), QStringLiteral("1.0"));
    // Asking for page 3 of an empty form with ACreate still yields page 1, the number CreatePage
    // gives the first page of that ident.
    TanykPage *created = empty.GetPage(QStringLiteral("ELOLEG"), 3, true);
    EXPECT_EQ(created->PageNumber(), 1);
    EXPECT_EQ(empty.ObjectCount(), 1);
    EXPECT_THROW(empty.GetObject(1), EArgumentOutOfRangeException);
    // DeleteObject hands the page back to the caller; it is freed when removed goes out of scope
    // at the end of the test.
    const std::unique_ptr<TanykPage> removed = empty.DeleteObject(created);
    EXPECT_EQ(removed.get(), created);
    EXPECT_EQ(empty.ObjectCount(), 0);
}

// Only fields 2 and 6 survive the first seven calls: 0, an empty text, a null date and the date
// 1899-12-30 all count as empty without AAddNull, and the second value of field 6 replaces the
// first.
TEST(AnykDocument, FieldValues)
{
    TanykPage page(QStringLiteral("P"));
    page.SetFieldValue(1, 0, false);
    page.SetFieldValue(2, 0, true);
    page.SetFieldValue(3, QString(), false);
    page.SetFieldValue(4, QDate(), false);
    page.SetFieldValue(5, QDate(1899, 12, 30), false);
    page.SetFieldValue(6, 7, false);
    page.SetFieldValue(6, 8, false);
    ASSERT_EQ(page.Fields().size(), 2);
    qint64 v = -1;
    // An absent field still sets the output to 0, which the -1 start value makes visible.
    EXPECT_FALSE(page.TryGetFieldValue(1, v));
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(page.TryGetFieldValue(6, v));
    EXPECT_EQ(v, 8);
    // Field 6 becomes 8 + 2 = 10, and the absent field 9 is created with 5: unlike DecFieldValue,
    // IncFieldValue adds a missing field.
    page.IncFieldValue(6, 2, false);
    page.IncFieldValue(9, 5, false);
    page.DecFieldValue(6, 10, false); // 10 - 10 = 0 is empty: the field keeps 10
    page.DecFieldValue(10, 3, false); // absent: nothing
    EXPECT_TRUE(page.TryGetFieldValue(9, v));
    EXPECT_EQ(v, 5);
    EXPECT_TRUE(page.TryGetFieldValue(6, v));
    EXPECT_EQ(v, 10);
    EXPECT_FALSE(page.TryGetFieldValue(10, v));
    // The fields are now 2, 6 and 9; removing 9 leaves two, and removing the absent 99 changes
    // nothing.
    page.RemoveField(9);
    page.RemoveField(99);
    EXPECT_EQ(page.Fields().size(), 2);
}

TEST(AnykDocument, ValueTexts)
{
    TanykExport e;
    e.SetFormatSettings(QLocale(QLocale::Hungarian, QLocale::Hungary));
    const struct {
        QVariant value;
        const char *text;
    } cases[] = {
        {QVariant(-1234567), "-1234567"},
        {QVariant(qlonglong(5000000000)), "5000000000"},
        {QVariant(QStringLiteral("Árvíztűrő")), "Árvíztűrő"},
        {QVariant(true), "X"},
        {QVariant(false), ""},
        {QVariant(QDate(2024, 3, 5)), "20240305"},
        {QVariant(QTime(7, 5, 59)), "0705"},
        {QVariant(QDateTime(QDate(2024, 3, 5), QTime(17, 45))), "1745"},
        {QVariant(1234.5), "1234,5"},
        {QVariant(2.0), "2"},
        {QVariant(1234567.891), "1234567,89"},
        {QVariant(), ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(e.ValueToText(c.value), QString::fromUtf8(c.text)) << c.value.typeName();
}

// Dotted form-information names are grouped under one parent element per prefix, in
// first-appearance order, and a repeated name gives two elements; text is escaped for <, > and &,
// but double quotes stay as they are.
TEST(AnykDocument, XmlTreeFormInformationAndFields)
{
    TanykExport e;
    TanykForm *form = e.CreateForm(QStringLiteral("24KIVA"), QStringLiteral("1.0"));
    form->AddFormInformation(QStringLiteral("adozo.nev"), QVariant(QStringLiteral("A <B> & \"C\"")));
    form->AddFormInformation(QStringLiteral("adozo.adoszam"), QVariant(QStringLiteral("12345678142")));
    form->AddFormInformation(QStringLiteral("idoszak.tol"), QDate(2024, 1, 1));
    form->AddFormInformation(QStringLiteral("idoszak.ig"), QDate(2024, 12, 31));
    form->AddFormInformation(QStringLiteral("idoszak.ig"), QDate(2024, 6, 30));
    TanykPage *page = form->CreatePage(QStringLiteral("ELOLEG"));
    // Field 100 is stored as 0 because AAddNull is true, and is written; field 101 is dropped as
    // empty, so it needs no definition.
    page->SetFieldValue(100, 0, true);
    page->SetFieldValue(101, 0, false);
    page->SetFieldValue(102, true, false);
    // The same field code on the second ELOLEG page becomes 0B002: the XX in the identifier 0B0XX
    // is filled from the page number (page 1 gave 0B001), while 0A1 has no placeholder.
    form->CreatePage(QStringLiteral("ELOLEG"))->SetFieldValue(100, 5, false);
    e.CreateForm(QStringLiteral("25KIVA"), QStringLiteral("1.0")); // no pages: no "mezok"

    const TanykDefinitions d = Definitions({"24KIVA,100,Sor,N,15,02,3,1,T,0B0XX", "24KIVA,102,Jel,C,1,01,1,1,F,0A1"});
    EXPECT_EQ(Xml(e, d),
              "<?xml version=\"1.0\" encoding=\"iso-8859-2\"?>\n"
              "<nyomtatvanyok xmlns=\"http://www.apeh.hu/abev/nyomtatvanyok/2005/01\">\n"
              "  <nyomtatvany>\n"
              "    <nyomtatvanyinformacio>\n"
              "      <nyomtatvanyazonosito>24KIVA</nyomtatvanyazonosito>\n"
              "      <nyomtatvanyverzio>1.0</nyomtatvanyverzio>\n"
              "      <adozo>\n"
              "        <nev>A &lt;B&gt; &amp; \"C\"</nev>\n"
              "        <adoszam>12345678142</adoszam>\n"
              "      </adozo>\n"
              "      <idoszak>\n"
              "        <tol>20240101</tol>\n"
              "        <ig>20241231</ig>\n"
              "        <ig>20240630</ig>\n"
              "      </idoszak>\n"
              "    </nyomtatvanyinformacio>\n"
              "    <mezok>\n"
              "      <mezo eazon=\"0B001\">0</mezo>\n"
              "      <mezo eazon=\"0A1\">X</mezo>\n"
              "      <mezo eazon=\"0B002\">5</mezo>\n"
              "    </mezok>\n"
              "  </nyomtatvany>\n"
              "  <nyomtatvany>\n"
              "    <nyomtatvanyinformacio>\n"
              "      <nyomtatvanyazonosito>25KIVA</nyomtatvanyazonosito>\n"
              "      <nyomtatvanyverzio>1.0</nyomtatvanyverzio>\n"
              "    </nyomtatvanyinformacio>\n"
              "  </nyomtatvany>\n"
              "</nyomtatvanyok>\n");
}

TEST(AnykDocument, RefusesWhatTheFileCannotCarry)
{
    // Each refusal below writes to the same path, which holds "earlier"; the checks after them
    // show that none of the three failures replaced that file or left a temporary file behind.
    QTemporaryDir dir;
    const QString file = dir.filePath("out.xml");
    WriteFile(file, "earlier");
    const TanykDefinitions d = Definitions({"24KIVA,1,Név,C,50,01,1,1,F,0A1"});

    // A field the definitions do not know would be lost in the form filler.
    TanykExport unknown;
    unknown.CreateForm("24KIVA", "1.0")->CreatePage("P")->SetFieldValue(2, 7, false);
    EXPECT_NE(ErrorOf([&] { unknown.ExportTo(file, d); }).find("Nem található: 24KIVA / 2"), std::string::npos);

    // The euro sign is not in ISO-8859-2; "ő" and "ű" are.
    TanykExport euro;
    TanykForm *form = euro.CreateForm("24KIVA", "1.0");
    form->CreatePage("P")->SetFieldValue(1, QStringLiteral("Tűzőgép 5 €"), false);
    // The error names the character in quotation marks, the encoding, and the form, field code and
    // identifier where it stands, so the offending value can be found.
    const std::string error = ErrorOf([&] { euro.ExportTo(file, d); });
    EXPECT_NE(error.find("„€”"), std::string::npos) << error;
    EXPECT_NE(error.find("ISO-8859-2"), std::string::npos) << error;
    EXPECT_NE(error.find("24KIVA / 1 (0A1)"), std::string::npos) << error;

    TanykExport control;
    // A control character is refused even when it stands only in form information.
    control.CreateForm("24KIVA", "1.0")->AddFormInformation("adozo.nev", QVariant(QStringLiteral("a\x01")));
    EXPECT_NE(ErrorOf([&] { control.ExportTo(file, d); }).find("vezérlőkarakter"), std::string::npos);

    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "earlier");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.xml"}); // no temporary left

    // An empty document still fails when the target folder does not exist: ExportTo does not
    // create it.
    EXPECT_NE(ErrorOf([&] { TanykExport().ExportTo(dir.filePath("nincs/out.xml"), d); }).find("nem hozható létre"),
              std::string::npos);
}

// Once the profile's file exists it wins over the system's, and a setting wins over both. The
// value after abevjava.path = loses its surrounding blanks, tab and CRLF, a leading UTF-8 byte
// order mark is skipped, and a second line is ignored.
TEST(AnykApp, FormFillerFolderFromItsConfiguration)
{
    QTemporaryDir dir;
    TAnykAppLocations l;
    l.ProfileFolder = dir.filePath("home");
    l.SystemFolder = dir.filePath("etc");
    EXPECT_EQ(TAnykApp::GetAbevJavaPath(l), QString());

    WriteFile(dir.filePath("etc/abevjavapath.cfg"), "abevjava.path = /opt/rendszer  \n");
    EXPECT_EQ(TAnykApp::GetAbevJavaPath(l), "/opt/rendszer");
    WriteFile(dir.filePath("home/.abevjava/abevjavapath.cfg"), "\xEF\xBB\xBF" "abevjava.path = /opt/abevjava/  \t\r\nmasik=sor\r\n");
    EXPECT_EQ(TAnykApp::GetAbevJavaPath(l), "/opt/abevjava/");
    WriteFile(dir.filePath("home/.abevjava/abevjavapath.cfg"), "/opt/\xc1NYK\n"); // Windows-1250 "Á", no "="
    EXPECT_EQ(TAnykApp::GetAbevJavaPath(l), QStringLiteral("/opt/ÁNYK"));
    l.Folder = "/beallitas";
    EXPECT_EQ(TAnykApp::GetAbevJavaPath(l), "/beallitas");
}

TEST(AnykApp, ImportStartsTheFormFillerOrSaysWhatIsMissing)
{
    QTemporaryDir dir;
    TAnykAppLocations l;
    l.ProfileFolder = dir.filePath("home");
    l.SystemFolder = dir.filePath("etc");
    // Spaces, a semicolon and $( ) in the name would split or expand in a shell; the recorded
    // argument count of 1 and the full text show that the path reaches the form filler as one
    // argument.
    const QString xml = dir.filePath("ki vitel; $(id).xml");
    WriteFile(xml, "<x/>");
    QString error;

    EXPECT_EQ(TAnykApp::ImportXML(xml, error, l), TAnykImportResult::Failed);
    EXPECT_TRUE(error.startsWith("A(z) \"abevjavapath.cfg\" állomány nem található!")) << error.toStdString();
    EXPECT_TRUE(error.contains(xml)) << error.toStdString();

    const QString folder = dir.filePath("ÁNYK program");
    WriteFile(dir.filePath("home/.abevjava/abevjavapath.cfg"), ("abevjava.path=" + folder + "\n").toUtf8());
    EXPECT_EQ(TAnykApp::ImportXML(xml, error, l), TAnykImportResult::Failed);
    // With a folder configured but no start script, the error names the script instead, still with
    // the XML path.
    EXPECT_TRUE(error.startsWith("A(z) \"abevjava_start\" állomány nem található!")) << error.toStdString();
    EXPECT_TRUE(error.contains(xml));

    // The fake form filler records where it ran and what it got, and answers by its exit code.
    const QString start = folder + "/abevjava_start";
    // The script writes its working folder, its argument count and its first argument to
    // start.args and exits with the number in start.code, so each result can be forced.
    WriteFile(start, "#!/bin/sh\nprintf '%s\\n' \"$PWD\" \"$#\" \"$1\" > \"$0.args\"\nexit $(cat \"$0.code\")\n", true);
    WriteFile(start + ".code", "0");
    // A long wait lets the script finish; the error text left by the earlier failure is cleared on
    // success.
    EXPECT_EQ(TAnykApp::ImportXML(xml, error, l, 10000), TAnykImportResult::Imported);
    EXPECT_TRUE(error.isEmpty());
    QFile args(start + ".args");
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(args.readAll()), folder + "\n1\ncmd:file.import " + xml + "\n");

    WriteFile(start + ".code", "2");
    EXPECT_EQ(TAnykApp::ImportXML(xml, error, l, 10000), TAnykImportResult::Failed);
    // A nonzero exit within the wait is a failure that carries the exit code.
    EXPECT_EQ(error, "Nem sikerült importálni a(z) \"" + xml + "\" állományt! Hibakód: 2");

    // Still running when the wait is over: started, not "imported".
    WriteFile(start, "#!/bin/sh\nsleep 2\n", true);
    // The 50 ms wait ends during the script's 2-second sleep.
    EXPECT_EQ(TAnykApp::ImportXML(xml, error, l, 50), TAnykImportResult::Started);
    EXPECT_TRUE(error.isEmpty());

    // A missing XML file fails with only the file-not-found text, without the hint on where to
    // import it.
    EXPECT_EQ(TAnykApp::ImportXML(dir.filePath("nincs.xml"), error, l), TAnykImportResult::Failed);
    EXPECT_EQ(error, "A(z) \"" + dir.filePath("nincs.xml") + "\" állomány nem található!");
}
