/*
 * Checks that the INI-backed registry ignores case and a leading backslash in key paths and names,
 * and that values written through one TRegistry are seen by a new one on the same file.
 */
#include "platform/settings/registry.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using vb::TRegistry;

TEST(Registry, KeysAndNamesIgnoreCaseAndTheLeadingBackslash)
{
    QTemporaryDir dir;
    // The file sits in a subfolder that does not exist yet, so the first write has to create it.
    const QString file = dir.filePath("sub/registry.ini");
    TRegistry r(file);
    EXPECT_EQ(r.ReadString("Software\\Velmora\\VelmoraBER", "HaviExportPath", "C:\\"), "C:\\");
    EXPECT_FALSE(r.ValueExists("Software\\Velmora\\VelmoraBER", "HaviExportPath"));
    r.WriteString("Software\\Velmora\\VelmoraBER", "HaviExportPath", QString::fromUtf8("/home/ügyintéző/bevallás"));
    r.WriteString("\\Software\\Velmora\\Velmoraber\\Path", "BackupDirectory", "/mentes");

    TRegistry again(file); // another program instance sees it
    EXPECT_EQ(again.ReadString("software\\velmora\\velmoraber", "haviexportpath"), QString::fromUtf8("/home/ügyintéző/bevallás"));
    EXPECT_EQ(again.ReadString("Software\\Velmora\\Velmoraber\\Path", "BackupDirectory"), "/mentes");
    // A name written under a different key path is not found here and reads as empty.
    EXPECT_EQ(again.ReadString("Software\\Velmora\\VelmoraBER", "BackupDirectory"), "");
    again.DeleteValue("Software\\Velmora\\VelmoraBER", "HaviExportPath");
    EXPECT_FALSE(TRegistry(file).ValueExists("Software\\Velmora\\VelmoraBER", "HaviExportPath"));
}
