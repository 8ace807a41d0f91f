/*
 * Tests the JSON reader, builder and writer, and the user settings file that is stored with them.
 * Round-trip texts must come back byte for byte from parse plus AsJSON. Parsing tests pin down
 * which syntax is accepted and how edge cases are read. Each malformed input must raise
 * JSONParseError with a fixed message prefix. The fixture points XDG_CONFIG_HOME at a fresh
 * temporary folder so TUserParameters loads and saves only there.
 */
#include "app/djson.h"
#include "app/userparameters.h"

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vb;

TEST(Json, RoundTripOfCompactText)
{
    // Each text is already in the writer's compact form, so equality proves nothing is reordered,
    // reformatted or dropped. The duplicate-key text shows that both entries survive output.
    const char *texts[] = {
        R"({"employee":{"employeeShowKind":1},"startup":{"lastUsedCompanyVAT":"12345678"}})",
        R"([1,0.5,-2.25,1e+20,true,false,null,"",{},[]])",
        R"({"a":"x,y:z{[","b":["]","}"],"c":"q\"uote\\back\nline\ttab"})",
        R"({"dup":1,"dup":2})",
    };
    for (const char *t : texts)
        EXPECT_EQ(TJSONReader::ParseText(t)->AsJSON().toStdString(), t);
}

TEST(Json, ParsingRules)
{
    auto root = TJSONReader::ParseText(" {\n \"a\" : [ 1 , 2 ],\r\n\t\"s\": \"x\\u0151\\u00e1 \\/\" , \"T\": TRUE, \"n\": Null}\n");
    auto obj = root->AsObject();
    ASSERT_TRUE(obj);
    EXPECT_EQ(obj->Count(), 4);
    EXPECT_EQ(obj->Get("a")->AsArray()->Count(), 2);
    EXPECT_EQ(obj->Get("s")->AsString(), QString::fromUtf8("xőá /"));
    EXPECT_EQ(obj->Get("T")->ValueType(), jvtBoolean);
    EXPECT_TRUE(obj->Get("T")->AsBoolean());
    EXPECT_EQ(obj->Get("n")->ValueType(), jvtNull);
    EXPECT_EQ(obj->Get("missing"), nullptr);
    // With a repeated key, Get returns the first value (1), although both entries are kept in the
    // object.
    EXPECT_EQ(TJSONReader::ParseText(R"({"d":1,"d":2})")->AsObject()->Get("d")->AsNumber(), 1);
    // A string read as a number gives 0; its text is not converted.
    EXPECT_EQ(TJSONReader::ParseText(R"("5")")->AsNumber(), 0);
    // A surrogate-pair escape is joined into one character rather than two.
    EXPECT_EQ(TJSONReader::ParseText(R"("\ud83d\ude00")")->AsString(), QString::fromUtf8("😀"));
    // Input holding only whitespace yields nullptr instead of throwing.
    EXPECT_EQ(TJSONReader::ParseText("   \n"), nullptr);
    // A fractional number is written as is, and an integral one has no decimal point: 10 comes out
    // as "10", not "10.0".
    EXPECT_EQ(TJSONReader::ParseText("2.5")->AsJSON(), "2.5");
    EXPECT_EQ(TJSONReader::ParseText("10")->AsJSON(), "10");
}

TEST(Json, MalformedInputIsRefusedWithTheToken)
{
    // Every entry must be refused. The list covers truncation, trailing commas, leading zeros, raw
    // newlines inside strings, trailing text, bad escapes, bytes that are not text, and very deep
    // nesting.
    const char *bad[] = {"{", "[1,]", R"({"a" 1})", R"({"a":01})", "tru", "nul", R"("unterminated)", R"("a
b")", R"({"a":1}x)", "1.", "-", R"("\x")", "\xff\xfe", "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["};
    for (const char *t : bad) {
        try {
            TJSONReader::ParseText(t);
            // Reaching this line means ParseText returned normally for input it should have
            // refused.
            ADD_FAILURE() << "accepted: " << t;
        } catch (const JSONParseError &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("Could not parse token \"")) << e.what();
        }
    }
}

TEST(Json, BuildersAndEditing)
{
    // AddVariant writes an int as a number, while the date variant comes out as null in the
    // expected text below.
    auto obj = TJSONBuilder::NewObject()
                   .AddString("s", "a\"b\\c\r\n")
                   .AddNumber("n", 2.5)
                   .AddBoolean("b", false)
                   .AddVariant("i", 42)
                   .AddVariant("d", QDate(2024, 1, 1))
                   .AddNull("z")
                   .Add("arr", TJSONBuilder::NewArray().AddNumber(1).AddString("x").Build())
                   .Build();
    EXPECT_EQ(obj->AsJSON(), R"({"s":"a\"b\\c\r\n","n":2.5,"b":false,"i":42,"d":null,"z":null,"arr":[1,"x"]})");
    EXPECT_EQ(TJSONReader::ParseText(obj->AsJSON().toUtf8())->AsObject()->Get("s")->AsString(), "a\"b\\c\r\n");
    // SetValueAt works by position: index 1 is "n". After "z" is removed the later entries shift
    // down, so "arr" is at index 5 (s, n, b, i, d, arr).
    obj->SetValueAt(1, 7);
    obj->Remove("z");
    EXPECT_EQ(obj->NameAt(5), "arr");
    auto arr = obj->Get("arr")->AsArray();
    // Delete removes by index (the 1) and Remove removes by value (the "x"), which leaves the
    // array empty.
    arr->Delete(0);
    arr->Remove(arr->Get(0));
    EXPECT_EQ(obj->AsJSON(), R"({"s":"a\"b\\c\r\n","n":7,"b":false,"i":42,"d":null,"arr":[]})");
}

TEST(Json, WriterIsUtf8WithoutBom)
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    TJSONWriter::WriteStream(TJSONBuilder::NewString(QString::fromUtf8("ő")), &buf);
    // The buffer must hold only the quoted UTF-8 bytes, with no byte-order mark in front.
    EXPECT_EQ(buf.data(), QByteArray("\"\xC5\x91\""));
}

class UserSettingsFile : public ::testing::Test {
protected:
    QTemporaryDir home;
    // Runs before each test, so every test sees its own empty config home, which is removed with
    // the temporary folder.
    void SetUp() override { qputenv("XDG_CONFIG_HOME", home.path().toUtf8()); }
    void write(const QByteArray &text)
    {
        // Creates the settings folder when needed; opening the file WriteOnly replaces any earlier
        // contents.
        QDir().mkpath(home.filePath("VelmoraBER"));
        QFile f(home.filePath("VelmoraBER/velmoraber.conf"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
};

TEST_F(UserSettingsFile, DefaultsForMissingOrUnexpectedContents)
{
    struct Case { const char *file; int kind; const char *vat; };
    // An empty file, a missing section, a section of the wrong type, and a root that is not an
    // object all fall back to kind 1 and an empty VAT.
    const Case cases[] = {
        {"", 1, ""},
        {R"({"startup":{"lastUsedCompanyVAT":"87654321"}})", 1, "87654321"},
        {R"({"employee":5,"startup":{"lastUsedCompanyVAT":"1"}})", 1, "1"},
        {R"({"employee":{"employeeShowKind":2}})", 2, ""},
        {R"([1,2])", 1, ""},
    };
    for (const auto &c : cases) {
        write(c.file);
        TUserParameters p;
        p.Load();
        EXPECT_EQ(p.EmployeeShowKind, c.kind) << c.file;
        EXPECT_EQ(p.LastUsedCompanyVAT, c.vat) << c.file;
    }
    // Text that is not JSON makes Load throw, and the field keeps its default value of 1.
    write("not json");
    TUserParameters p;
    EXPECT_THROW(p.Load(), JSONParseError);
    EXPECT_EQ(p.EmployeeShowKind, 1);
}

TEST_F(UserSettingsFile, SaveCreatesTheFolderAndWritesCompactJson)
{
    TUserParameters p;
    p.EmployeeShowKind = 0;
    p.LastUsedCompanyVAT = "12345678";
    // Checking that the folder is absent first proves that Save itself creates it.
    ASSERT_FALSE(QDir(home.filePath("VelmoraBER")).exists());
    ASSERT_TRUE(p.Save());
    QFile f(home.filePath("VelmoraBER/velmoraber.conf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file must hold the exact compact text; loading it into a fresh object then checks the
    // round trip.
    EXPECT_EQ(f.readAll(), QByteArray(R"({"employee":{"employeeShowKind":0},"startup":{"lastUsedCompanyVAT":"12345678"}})"));
    TUserParameters q;
    q.Load();
    EXPECT_EQ(q.EmployeeShowKind, 0);
    EXPECT_EQ(q.LastUsedCompanyVAT, "12345678");
}
