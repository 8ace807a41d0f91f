/*
 * Tests TMakeUpdates against real archives. The fixture writes a manifest and scripts into a
 * temporary folder and packs them with the 7zz command-line tool, and each test then asks for
 * versions and scripts. The shared manifest mixes Main and Firm nodes. One of its files is named
 * in a different case from the script, and another has no script at all. The B script holds a
 * marker for "B/2".
 */
#include "app/makeupdates.h"

#include "platform/archive/sevenzip.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vb;

namespace {

// An update archive made by 7zz with encrypted headers, as the build makes "updates.dat".
class UpdateArchive : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString archive;

    void make(const QByteArray &manifest, const QMap<QString, QByteArray> &scripts, const QString &password = "titok")
    {
        QDir src(dir.filePath("src"));
        src.mkpath(".");
        auto put = [&](const QString &name, const QByteArray &b) {
            QFile f(src.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(b);
        };
        put("makeupdates.inf", manifest);
        for (auto it = scripts.begin(); it != scripts.end(); ++it)
            put(it.key(), it.value());
        archive = dir.filePath("updates.dat");
        QProcess p;
        p.setWorkingDirectory(src.path());
        // With -p and no value, 7zz asks for the password, which is written twice on standard
        // input below. -mhe=on also encrypts the member names.
        p.start("7zz", QStringList{"a", "-t7z", "-p", "-mhe=on", archive} + src.entryList(QDir::Files));
        ASSERT_TRUE(p.waitForStarted());
        p.write(password.toUtf8() + "\n" + password.toUtf8() + "\n");
        p.closeWriteChannel();
        ASSERT_TRUE(p.waitForFinished());
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }

    TMakeUpdates updates(const QString &password = "titok")
    {
        TMakeUpdates u;
        u.ArchiveName = archive;
        u.ArchivePassword = password;
        return u;
    }

    // `stream` starts with the given bytes, so a test can see what BuildScript does with content
    // that is already there.
    QByteArray build(const QString &version, DatabaseKind kind, QByteArray stream = {})
    {
        updates().BuildScript(version, kind, stream);
        return stream;
    }
};

// Node order is the run order, and the file of D, "missing.sql", has no script below.
const QByteArray manifest = R"(<?xml version="1.0"?>
<updates>
  <script version="A" database="Main" file="main_a.sql"/>
  <script version="F1" database="Firm" file="firm_1.sql"/>
  <script version="B" database="Main" file="MAIN_B.SQL"/>
  <script version="C" database="Main" file="main_c.sql"/>
  <script version="D" database="Main" file="missing.sql"/>
  <script version="F2" database="Firm" file="firm_2.sql"/>
</updates>)";

const QMap<QString, QByteArray> scripts = {
    {"main_a.sql", "a1;"},
    {"firm_1.sql", "f1;"},
    {"main_b.sql", "b1;\r\n--set internalversion 'B/2'\r\nb2;"},
    {"main_c.sql", "c1;"},
    {"firm_2.sql", "f2;"},
};

} // namespace

TEST_F(UpdateArchive, NewestVersionOfEachKind)
{
    make(manifest, scripts);
    EXPECT_EQ(updates().GetNewestVersion(DatabaseKind::Main), "D"); // the last node is of the other kind
    EXPECT_EQ(updates().GetNewestVersion(DatabaseKind::Firm), "F2");
}

TEST_F(UpdateArchive, ScriptJoinsEveryLaterScriptWithItsSeparators)
{
    make(manifest, scripts);
    // Member names are found without regard to case; a missing member adds only its separator.
    EXPECT_EQ(build("A", DatabaseKind::Main),
              QByteArray("b1;\r\n--set internalversion 'B/2'\r\nb2;"
                         "\r\n\r\ncommit;\r\n\r\nc1;"
                         "\r\n\r\ncommit;\r\n\r\n"
                         "\r\n\r\ncommit;"));
    // From F1 only F2 follows, with the closing commit.
    EXPECT_EQ(build("F1", DatabaseKind::Firm), QByteArray("f2;\r\n\r\ncommit;"));
    // The first node is a start whatever its kind.
    EXPECT_EQ(build("A", DatabaseKind::Firm), QByteArray("f1;\r\n\r\ncommit;\r\n\r\nf2;\r\n\r\ncommit;"));
}

TEST_F(UpdateArchive, ResumesAfterTheMarkerOfAnInterruptedScript)
{
    make(manifest, scripts);
    // B is resumed from its marker on, C follows without a separator, then D's empty part and the
    // closing commit.
    EXPECT_EQ(build("B/2", DatabaseKind::Main),
              QByteArray("--set internalversion 'B/2'\r\nb2;"
                         "c1;"
                         "\r\n\r\ncommit;\r\n\r\n"
                         "\r\n\r\ncommit;"));
    // A marker that the script lacks: nothing of that script, the later ones still.
    EXPECT_EQ(build("B/9", DatabaseKind::Main), QByteArray("c1;\r\n\r\ncommit;\r\n\r\n\r\n\r\ncommit;"));
}

TEST_F(UpdateArchive, NewestOrUnknownVersionAddsNoScript)
{
    make(manifest, scripts);
    // D is the last Main node, so nothing follows and an empty stream stays empty.
    EXPECT_EQ(build("D", DatabaseKind::Main), QByteArray());
    // A stream that already holds text still gets the closing commit.
    EXPECT_EQ(build("D", DatabaseKind::Main, "header;"), QByteArray("header;\r\n\r\ncommit;"));
    EXPECT_EQ(build("X", DatabaseKind::Main), QByteArray());
    EXPECT_FALSE(updates().KnowsVersion("X", DatabaseKind::Main));
    EXPECT_TRUE(updates().KnowsVersion("B/2", DatabaseKind::Main));
    // F1 is neither the first node nor of the Main kind, so a Main database cannot start from it.
    EXPECT_FALSE(updates().KnowsVersion("F1", DatabaseKind::Main));
}

TEST_F(UpdateArchive, WrongPasswordOrMissingArchiveOrBadManifest)
{
    make(manifest, scripts);
    // A wrong password, an absent archive file and truncated XML all come out as ArchiveError.
    EXPECT_THROW(updates("rossz").GetNewestVersion(DatabaseKind::Main), ArchiveError);
    TMakeUpdates none;
    none.ArchiveName = dir.filePath("nincs.dat");
    EXPECT_THROW(none.GetNewestVersion(DatabaseKind::Main), ArchiveError);
    EXPECT_THROW(TMakeUpdates::ParseManifest("<updates><script version='A'"), ArchiveError);
}
