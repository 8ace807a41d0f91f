/*
 * Checks the saved documents and the generated import scripts with outside tools. xmllint parses
 * each golden document by its declared encoding and reads a name back, and sh parses each script
 * without running it.
 */
#include "declarations/framework/formfiller.h"
#include "declarations/framework/havibevallas.h"
#include "declarations/framework/havibevallas_testdocs.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vb;

namespace {

// xmllint reads the declared encoding itself, so a wrong byte for a Hungarian letter or a bad
// escape fails here even when our own byte comparison was written wrong.
void expectWellFormed(const IXMLNyomtatvanyok &doc, const char *name)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QString::fromLatin1(name) + ".xml");
    THaviBevallas::SaveDocument(doc, file);
    QProcess lint;
    lint.start("xmllint", {"--noout", file});
    // The wait is capped at thirty seconds; a failed ASSERT ends only this helper, and the calling
    // test goes on with the next document.
    ASSERT_TRUE(lint.waitForFinished(30000)) << name;
    EXPECT_EQ(lint.exitCode(), 0) << name << ": " << lint.readAllStandardError().toStdString();
}

} // namespace

TEST(FormFillerDocumentTool, EveryGoldenDocumentPassesXmllint)
{
    expectWellFormed(testdocs::EmptyDocument(), "empty");
    expectWellFormed(testdocs::FormWithoutFields(), "nofields");
    expectWellFormed(testdocs::TwoForms(), "twoforms");
}

TEST(FormFillerDocumentTool, HungarianTextSurvivesTheRoundTrip)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("2408M_1.xml");
    THaviBevallas::SaveDocument(testdocs::TwoForms(), file);
    QProcess lint;
    // The elements sit in the default namespace, so the path matches by local-name; --encode UTF-8
    // makes the output UTF-8 whatever the file's encoding.
    lint.start("xmllint", {"--encode", "UTF-8", "--xpath", "string(//*[local-name()='munkavallalo']/*[local-name()='nev'])", file});
    ASSERT_TRUE(lint.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(lint.readAllStandardOutput()).trimmed(), QString::fromUtf8("Dr. Árvíz Tűrő"));
}

TEST(FormFillerDocumentTool, ImportScriptsAreValidShell)
{
    QTemporaryDir dir;
    const QList<QByteArray> scripts = {
        ImportScriptText("/opt/abev 'java'", "abevjava_start", "/adat/it's $(x)", "imports_2208.txt"),
        ImportScriptText("", "", "/adat", "imports_2208.txt"),
        LegacyImportScriptText("/opt/abev\"06\"/", "imports_0608.txt"),
    };
    for (const QByteArray &s : scripts) {
        QProcess sh;
        // sh -n parses the script from standard input without running it, so only the syntax is
        // checked.
        sh.start("sh", {"-n"});
        sh.write(s);
        // Closing standard input gives sh the end of the script; without it the wait would run to
        // its limit.
        sh.closeWriteChannel();
        ASSERT_TRUE(sh.waitForFinished(30000));
        EXPECT_EQ(sh.exitCode(), 0) << s.toStdString() << sh.readAllStandardError().toStdString();
    }
}
