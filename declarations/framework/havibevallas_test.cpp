/*
 * Pins the form-filler document byte for byte and the field rules of the writers' base. The golden
 * documents come from the shared test builders and are compared as the Windows-1250 bytes of
 * toXml, and once as the bytes SaveDocument leaves on disk. SetField is driven through sequences
 * of steps on one field and read back with GetField. The identifier, path search and digit helpers
 * are checked on their edge inputs.
 */
#include "declarations/framework/havibevallas.h"
#include "declarations/framework/havibevallas_testdocs.h"

#include "platform/core/berexception.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vb;

namespace {

// The declaration and the unfinished root start tag begin every golden document; each test closes
// the root itself with "/>" or ">".
const QByteArray head = "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n";
const QByteArray root = "<nyomtatvanyok xmlns=\"http://www.apeh.hu/abev/nyomtatvanyok/2005/01\"";

} // namespace

TEST(FormFillerDocument, EmptyDocumentAndFormWithoutFields)
{
    // A root with no forms has no children and no text, so it is written in the short form.
    EXPECT_EQ(testdocs::EmptyDocument()->toXml(), head + root + "/>\r\n");
    EXPECT_EQ(testdocs::FormWithoutFields()->toXml(), head + root + ">\r\n"
                                          "  <nyomtatvany>\r\n"
                                          "    <nyomtatvanyinformacio>\r\n"
                                          "      <nyomtatvanyazonosito>2408A</nyomtatvanyazonosito>\r\n"
                                          "      <nyomtatvanyverzio>1.0</nyomtatvanyverzio>\r\n"
                                          "    </nyomtatvanyinformacio>\r\n"
                                          "  </nyomtatvany>\r\n"
                                          "</nyomtatvanyok>\r\n");
}

TEST(FormFillerDocument, TwoFormsWithHeadersFieldsEscapesAndHungarianLetters)
{
    auto doc = testdocs::TwoForms();
    // The expected bytes are the Windows-1250 encoding of the names set in TwoForms; the ampersand
    // and angle brackets appear escaped, and the blank adoazonosito and the blank field X take the
    // short form.
    const QByteArray expected =
        head + root + ">\r\n"
        "  <nyomtatvany>\r\n"
        "    <nyomtatvanyinformacio>\r\n"
        "      <nyomtatvanyazonosito>2408A</nyomtatvanyazonosito>\r\n"
        "      <nyomtatvanyverzio>1.0</nyomtatvanyverzio>\r\n"
        "      <adozo>\r\n"
        "        <nev>Kov\xE1" "cs &amp; T\xE1rsa &lt;Kft&gt; \xF5 \xFB \xD5 \xDB</nev>\r\n"
        "        <adoszam>12345678241</adoszam>\r\n"
        "        <adoazonosito/>\r\n"
        "      </adozo>\r\n"
        "      <idoszak>\r\n"
        "        <tol>20240301</tol>\r\n"
        "        <ig>20240331</ig>\r\n"
        "      </idoszak>\r\n"
        "    </nyomtatvanyinformacio>\r\n"
        "    <mezok>\r\n"
        "      <mezo eazon=\"0A0001C002A\">12345678241</mezo>\r\n"
        "    </mezok>\r\n"
        "  </nyomtatvany>\r\n"
        "  <nyomtatvany>\r\n"
        "    <nyomtatvanyinformacio>\r\n"
        "      <nyomtatvanyazonosito>2408M</nyomtatvanyazonosito>\r\n"
        "      <nyomtatvanyverzio>1.0</nyomtatvanyverzio>\r\n"
        "      <munkavallalo>\r\n"
        "        <nev>Dr. \xC1rv\xEDz T\xFBr\xF5</nev>\r\n"
        "      </munkavallalo>\r\n"
        "    </nyomtatvanyinformacio>\r\n"
        "    <mezok>\r\n"
        "      <mezo eazon=\"0B0012D0300DA\">150</mezo>\r\n"
        "      <mezo eazon=\"0B0012X\"/>\r\n"
        "    </mezok>\r\n"
        "  </nyomtatvany>\r\n"
        "</nyomtatvanyok>\r\n";
    EXPECT_EQ(doc->toXml(), expected);

    QTemporaryDir dir;
    const QString file = dir.filePath("2408M_12345678241.xml");
    // SaveDocument must write exactly what toXml returns, with no byte-order mark and no changed
    // line ends.
    THaviBevallas::SaveDocument(doc, file);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), expected);
}

TEST(FormFillerDocument, CharacterOutsideWindows1250IsRefused)
{
    auto doc = THaviBevallas::NewDocument();
    auto a = THaviBevallas::AddForm(doc, "2408A", "1.0");
    THaviBevallas::SetField(a, "A", 1, "C001A", QString::fromUtf8("Ōsaka ☺"));
    // toXml names the first character that Windows-1250 lacks, so the message quotes the first
    // such letter rather than the later symbol.
    try {
        doc->toXml();
        FAIL() << "accepted";
    } catch (const ber_EXCEPTION &e) {
        EXPECT_TRUE(e.message().contains(QString::fromUtf8("\"Ō\""))) << e.what();
    }
    QTemporaryDir dir;
    // Save encodes before it opens the file, so a refused character leaves no file behind.
    EXPECT_THROW(doc->Save(dir.filePath("x.xml")), ber_EXCEPTION);
    EXPECT_FALSE(QFile::exists(dir.filePath("x.xml")));
}

TEST(SetField, SkipAddAndReplaceRules)
{
    struct Step { TFieldValue value; bool add; bool skip; const char *expected; };
    // Each run builds a fresh form and applies its steps in order to field C1 on page 1 of sheet
    // A, so every step sees what the earlier ones wrote.
    auto run = [](std::initializer_list<Step> steps) {
        auto doc = THaviBevallas::NewDocument();
        auto f = THaviBevallas::AddForm(doc, "X", "1");
        for (const Step &s : steps)
            THaviBevallas::SetField(f, "A", 1, "C1", s.value, s.add, s.skip);
        const TFieldValue v = THaviBevallas::GetField(f, "A", 1, "C1");
        EXPECT_LE(f.mezok().count(), 1); // never a second mezo for one identifier
        return v.isNull() ? QString("<none>") : FieldValueToText(v);
    };
    // Skip empty on: null, zeros and blank text leave no field.
    for (const TFieldValue &empty : {TFieldValue(), TFieldValue(0), TFieldValue(0.0), TFieldValue(Currency()),
                                     TFieldValue(" \r\n"), TFieldValue(QString())})
        EXPECT_EQ(run({{empty, false, true, ""}}), "<none>");
    // ...but a date, a Boolean, the text "0" and wide text are written.
    EXPECT_EQ(run({{QDateTime(QDate(2024, 3, 5), QTime(14, 30)), false, true, ""}}), "20240305");
    EXPECT_EQ(run({{true, false, true, ""}}), "I");
    // A Boolean false is still written, as "N", because skipping applies only to null, zero and
    // blank narrow text.
    EXPECT_EQ(run({{false, false, true, ""}}), "N");
    EXPECT_EQ(run({{"0", false, true, ""}}), "0");
    EXPECT_EQ(run({{TFieldValue::Wide(" "), false, true, ""}}), " ");
    // Skip off, add off: 0 replaces. Skip off, add on: 0 added to 150 stays 150.
    EXPECT_EQ(run({{150, false, true, ""}, {0, false, false, ""}}), "0");
    EXPECT_EQ(run({{150, false, true, ""}, {0, true, false, ""}}), "150");
    // Add on sums numbers; text replaces a number.
    EXPECT_EQ(run({{100, true, true, ""}, {250, true, true, ""}}), "350");
    EXPECT_EQ(run({{100, true, true, ""}, {"szöveg", true, true, ""}}), QString::fromUtf8("szöveg"));
    // An integer plus a floating-point value gives 102.5, written in general form with a decimal
    // comma.
    EXPECT_EQ(run({{100, true, true, ""}, {2.5, true, true, ""}}), "102,5");
    EXPECT_EQ(run({{Currency::parse("10,25"), true, true, ""}, {Currency::parse("0,5"), true, true, ""}}), "10,75");
    EXPECT_EQ(run({{-5, false, true, ""}}), "-5");
    // Large values keep general form: 1e20 comes out as "1E20", not as a twenty-one-digit integer.
    EXPECT_EQ(run({{1e20, false, true, ""}}), "1E20");
    // Adding to a text that is not a number is an error.
    EXPECT_THROW(run({{"abc", false, true, ""}, {5, true, true, ""}}), ber_EXCEPTION);
}

TEST(SetField, IdentifierAndLookup)
{
    // Sheet "A" pads to "0A" and page 1 to "0001", giving 0A0001 before the code.
    EXPECT_EQ(FieldIdentifier("A", 1, "C002A"), "0A0001C002A");
    EXPECT_EQ(FieldIdentifier("A", 12, "C001A"), "0A0012C001A");
    EXPECT_EQ(FieldIdentifier("AB", 9999, "X"), "AB9999X");
    EXPECT_THROW(FieldIdentifier("ABC", 1, "X"), ber_EXCEPTION);
    EXPECT_THROW(FieldIdentifier("A", 10000, "X"), ber_EXCEPTION);
    // Page 0 is refused as well as an oversized page.
    EXPECT_THROW(FieldIdentifier("A", 0, "X"), ber_EXCEPTION);

    auto doc = THaviBevallas::NewDocument();
    auto f = THaviBevallas::AddForm(doc, "X", "1");
    THaviBevallas::SetField(f, "B", 7, "D0300DA", 42);
    EXPECT_EQ(THaviBevallas::GetFieldInt(f, "B", 7, "D0300DA"), 42);
    // A field missing on page 8 reads as 0, not as an error.
    EXPECT_EQ(THaviBevallas::GetFieldInt(f, "B", 8, "D0300DA"), 0);
    EXPECT_EQ(FindNodeByPath(f.node(), "mezok"), f.mezok().node());
    EXPECT_EQ(FindNodeByPath(f.node(), "mezok/mezo[@eazon=\"0B0007D0300DA\"]"), f.mezok().item(0).node());
    EXPECT_EQ(FindNodeByPath(f.node(), "mezok/mezo[@nincs=\"x\"]"), nullptr);
    // An empty expected value matches a node that lacks the attribute.
    EXPECT_EQ(FindNodeByPath(f.node(), "mezok/mezo[@nincs=\"\"]"), f.mezok().item(0).node());
    // A predicate cut off before its value finds nothing rather than raising.
    EXPECT_EQ(FindNodeByPath(f.node(), "mezok/mezo[@eazon="), nullptr);
    EXPECT_EQ(DigitsOnly("+36 (1) 234-5678"), "3612345678");
}
