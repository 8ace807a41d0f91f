// The declaration files as the outside XML tool reads them: well formed, ISO-8859-2, and after
// canonicalisation equal to golden files written by hand from the form's rules.
#include "brenvik/kiva_anyk_custom.h"
#include "brenvik/kiva_testpackage.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace brenvik;

namespace {

// Feeds the input to the tool's standard input, then closes it so a tool reading "-" sees the end.
// Waits up to 30 seconds. With exitCode given, the caller judges the code; otherwise a nonzero
// exit fails the test and shows the error output.
QByteArray RunTool(const QString &program, const QStringList &args, const QByteArray &input = {}, int *exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    p.write(input);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(30000));
    if (exitCode)
        *exitCode = p.exitCode();
    else
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// Blanks between elements are not part of the declaration; comments neither (the golden files
// explain their figures in comments).
std::string Canonical(const QString &file)
{
    // Blanks are dropped first, then canonical form removes differences in attribute order,
    // quoting and empty elements. Comments are removed non-greedily, also across lines.
    QString c14n = QString::fromUtf8(RunTool("xmllint", {"--c14n", "-"}, RunTool("xmllint", {"--noblanks", file})));
    c14n.remove(QRegularExpression(QStringLiteral("<!--.*?-->"), QRegularExpression::DotMatchesEverythingOption));
    // One tag per line lets a mismatch show as a line-by-line difference.
    return c14n.trimmed().replace(QStringLiteral("><"), QStringLiteral(">\n<")).toStdString();
}

QByteArray Bytes(const QString &file)
{
    QFile f(file);
    // An unreadable file gives no bytes, so the checks on them fail instead of throwing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class KivaAnykFile : public ::testing::Test {
protected:
    // Each test gets its own temporary directory with a test package in it.
    QTemporaryDir FDir;
    package::TAnykPackageSettings FSettings = testsupport::MakeTestPackage(QDir(FDir.path()));

    QString Export(const TKivaData &data)
    {
        // The name is year_period, e.g. 2024_0.xml.
        const QString file = FDir.filePath(QStringLiteral("%1_%2.xml").arg(data.Year()).arg(data.Period()));
        TKIVACustomANYKExport::GetExporterClass(data.Year())(FSettings)->Execute(file, data);
        int rc = -1;
        // The exit code is captured so that a malformed file fails with its own name.
        RunTool("xmllint", {"--noout", file}, {}, &rc);
        EXPECT_EQ(rc, 0) << file.toStdString();
        return file;
    }
};

} // namespace

TEST_F(KivaAnykFile, WholeYear2024)
{
    TKivaData d;
    d.SetAdoszam("12345678-1-42");
    // The name needs ISO-8859-2 letters and an ampersand that must be escaped, and the contact has
    // blanks around it.
    d.SetCegnev(QStringLiteral("Őrségi Kft. & Társa"));
    d.SetAdatszolg(QStringLiteral(" Kiss Éva "));
    d.SetYear(2024);
    d.SetPeriod(0);
    // The figures sit on rounding edges: -250400 becomes -250, 2499 and 1500 become 2, -1500
    // becomes -2, and 3100000000 needs 64 bits.
    d.SetOsszesBevetel(3100000000LL);
    d.SetAdozasElottiEredmeny(-250400);
    d.SetKedvezFoglSzam(3);
    d.SetKedvezFoglSzam_SN(1);
    d.SetKedvezFoglSzam_MV(2);
    d.SetStatLetszam(12);
    for (const auto &[name, value] : std::initializer_list<std::pair<const char *, qint64>>{
             {"BERKOLTSEG", 13000000}, {"BERKOLTSEGKEDV", 12345678}, {"SZOCHOK100", 1000000}, {"SZOCHOK50", 500000},
             {"TOKEKIVONAS", 0}, {"TOKEBEVONAS", 2499}, {"JOVAHAGYOTTOSZT", 1500}, {"KAPOTTOSZT", -1500}, {"KIVAELOLEG", 400000}})
        d.AddData(QLatin1String(name), value);
    const QString file = Export(d);
    EXPECT_EQ(Canonical(file), Canonical(VB_TEST_DIR "/testdata/kiva_anyk_2024_E.xml"));

    // The bytes are ISO-8859-2: "Ő" is 0xD5, "á" 0xE1, nothing is UTF-8.
    const QByteArray bytes = Bytes(file);
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"iso-8859-2\"?>"));
    EXPECT_TRUE(bytes.contains("<nev>\xD5rs\xE9gi Kft. &amp; T\xE1rsa</nev>"));
    // C5 90 is Ő in UTF-8, so its absence shows no text went out in that encoding.
    EXPECT_FALSE(bytes.contains("\xC5\x90"));
}

TEST_F(KivaAnykFile, SecondQuarter2022WithFuelAllowance)
{
    TKivaData d;
    d.SetAdoszam("87654321-2-23");
    d.SetCegnev("Minta Bt.");
    d.SetAdatszolgTel("06-1-123-4567");
    d.SetYear(2022);
    d.SetPeriod(2);
    // Quarter 2 of 2022, with an allowance and the three months of that quarter, compared with the
    // hand-written golden file.
    for (const auto &[name, value] : std::initializer_list<std::pair<const char *, qint64>>{
             {"BERKOLTSEGKEDV", 3000000}, {"SZOCHOK50", 200000}, {"UAK_KEDV", 250000}, {"UAK_4", 100000},
             {"UAK_5", 200000}, {"UAK_6", 50000}, {"KAPOTTOSZT", 10000}})
        d.AddData(QLatin1String(name), value);
    EXPECT_EQ(Canonical(Export(d)), Canonical(VB_TEST_DIR "/testdata/kiva_anyk_2022_N2.xml"));
}
