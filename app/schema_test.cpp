// The update archive the build packs from schema/: its manifest, versions and scripts.
#include "app/makeupdates.h"

#include "platform/archive/sevenzip.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace vb;

namespace {

// Points TMakeUpdates at the archive the build wrote under its binary folder, with the password
// given by the build definition.
TMakeUpdates builtArchive()
{
    TMakeUpdates u;
    u.ArchiveName = QString(VB_BINARY_DIR) + "/bin/updates.dat";
    u.ArchivePassword = VB_UPDATE_ARCHIVE_PASSWORD;
    return u;
}

} // namespace

TEST(Schema, EveryScriptSetsTheVersionItStandsForInTheManifest)
{
    const TMakeUpdates u = builtArchive();
    const SevenZipArchive archive(u.ArchiveName, u.ArchivePassword);
    // Each manifest node names a script file inside the archive, the database it belongs to and
    // the version it brings.
    const auto nodes = TMakeUpdates::ParseManifest(archive.extract(u.ManifestName));
    ASSERT_FALSE(nodes.isEmpty());
    int main = 0, firm = 0;
    for (const auto &n : nodes) {
        const QString script = QString::fromUtf8(archive.extract(n.file));
        // The base script inserts the version row, every later one updates it.
        const QRegularExpression sets("(insert into DBVERSION[^;]*values \\('" + n.version + "'|update DBVERSION set DB_VERSION *= *'" +
                                      n.version + "')", QRegularExpression::CaseInsensitiveOption);
        // The version is put into the pattern as written, and the match is case-insensitive.
        EXPECT_TRUE(sets.match(script).hasMatch()) << n.file.toStdString() << " does not set " << n.version.toStdString();
        (n.database == "Main" ? main : firm)++;
        EXPECT_TRUE(n.database == "Main" || n.database == "Firm");
    }
    EXPECT_GT(main, 0);
    EXPECT_GT(firm, 0);
    // The newest version must be "S" plus the Main script count padded to four digits, e.g. 12
    // scripts give "S0012". Firm uses "C" the same way, so versions are expected to run
    // consecutively from 1.
    EXPECT_EQ(u.GetNewestVersion(DatabaseKind::Main), QString("S%1").arg(main, 4, 10, QChar('0')));
    EXPECT_EQ(u.GetNewestVersion(DatabaseKind::Firm), QString("C%1").arg(firm, 4, 10, QChar('0')));
}
