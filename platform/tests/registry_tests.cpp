/*
 * Checks TRegistry against ini hives in a temporary folder, one file per root key. Keys are stored
 * as sections named by their full path, and values as lines ended by CR LF. Most tests write
 * through the object and compare the resulting bytes, or write the bytes first and read them
 * through the object. Lookups ignore case but keep the stored spelling, and a failed write leaves
 * its errno in LastError.
 */
#include "platform/registry/registry.h"
#include "platform/testkit/env_guard.h"
#include "platform/testkit/files.h"
#include "platform/testkit/temp_folder_test.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

namespace {
const QString kBase = QStringLiteral("Software\\Ostrel\\DUREdeduro");
} // namespace

class Registry : public TempFolderTest
{
protected:
    QString Hive(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    TScopedRegistryDir m_env{m_dir.path()};
};

TEST_F(Registry, ReadsTheHiveThatTheDemoScriptWrites)
{
    // The bytes tools/make_demo.sh writes.
    WriteBytes(Hive("HKEY_LOCAL_MACHINE.ini"), "[Software\\Ostrel\\DUREdeduro]\r\nRootPath=/srv/demo/base\r\n");
    TRegistry reg(TRegistryRoot::HKEY_LOCAL_MACHINE);
    // The path is in lower case while the section is in mixed case, so this opens only if key
    // names are compared without regard to case.
    ASSERT_TRUE(reg.OpenKeyReadOnly("software\\ostrel\\durededuro"));
    EXPECT_TRUE(reg.ValueExists("rootpath"));
    EXPECT_EQ(reg.ReadString("RootPath"), "/srv/demo/base");
    EXPECT_EQ(reg.ReadString("Missing"), "");
    // A key opened read-only refuses the write with EACCES, the same code a write-protected file
    // gives.
    EXPECT_FALSE(reg.WriteString("RootPath", "/elsewhere"));
    EXPECT_EQ(reg.LastError(), EACCES);

    TRegistry user(TRegistryRoot::HKEY_CURRENT_USER);
    EXPECT_FALSE(user.OpenKeyReadOnly(kBase)); // the hives are separate files
}

TEST_F(Registry, WritesKeysAsSectionsAndCreatesTheUserHiveForItsOwnerOnly)
{
    TRegistry reg(TRegistryRoot::HKEY_CURRENT_USER);
    // Without the create flag a missing key fails to open, and the next line needs the flag to
    // succeed.
    EXPECT_FALSE(reg.OpenKey(kBase + "\\Redivedi", false));
    ASSERT_TRUE(reg.OpenKey(kBase + "\\Redivedi", true));
    EXPECT_TRUE(reg.WriteString("Design", "0A1B2C"));
    EXPECT_EQ(FileMode(Hive("HKEY_CURRENT_USER.ini")), 0600);
    EXPECT_EQ(ReadBytes(Hive("HKEY_CURRENT_USER.ini")),
              QByteArray("[Software\\Ostrel\\DUREdeduro\\Redivedi]\r\nDesign=0A1B2C\r\n"));

    // Relative paths open below the open key.
    ASSERT_TRUE(reg.OpenKey("\\" + kBase, false));
    ASSERT_TRUE(reg.OpenKey("UserPaths", true));
    // The leading backslash used to start from the root is not part of the reported path.
    EXPECT_EQ(reg.CurrentPath(), kBase + "\\UserPaths");
    EXPECT_TRUE(reg.WriteString("UN1", "ANNA"));
    EXPECT_TRUE(reg.WriteString("DB1", "/srv/siro/anna"));
    // Writing "un1" replaces the value of UN1 in place: the name keeps its first spelling and its
    // position ahead of DB1.
    EXPECT_TRUE(reg.WriteString("un1", "BERT"));
    EXPECT_EQ(reg.GetValueNames(), (QStringList{"UN1", "DB1"}));
    EXPECT_EQ(reg.ReadString("UN1"), "BERT");
    EXPECT_TRUE(reg.DeleteValue("db1"));
    // The second delete finds nothing and says so by returning false.
    EXPECT_FALSE(reg.DeleteValue("db1"));
    EXPECT_EQ(reg.GetValueNames(), QStringList{"UN1"});
}

TEST_F(Registry, EnumeratesAndDeletesSubkeys)
{
    // No section exists for the two upper levels alone, one path is spelled in lower case, and one
    // key lies two levels below the base. The enumeration below depends on all three.
    WriteBytes(Hive("HKEY_LOCAL_MACHINE.ini"), "[Software\\Ostrel\\DUREdeduro]\r\nRootPath=/srv/siro\r\n"
                                               "[Software\\Ostrel\\DUREdeduro\\UserPaths]\r\nUN1=ANNA\r\n"
                                               "[software\\ostrel\\durededuro\\Redivedi]\r\nDesign=00\r\n"
                                               "[Software\\Ostrel\\DUREdeduro\\UserPaths\\Deep]\r\n"
                                               "[Software\\OstrelOld]\r\nx=1\r\n"
                                               "[Software\\Tarvenic\\Redivedi]\r\nDesign=11\r\n");
    TRegistry reg(TRegistryRoot::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey("Software", false)); // exists through its subkeys
    // Several sections share the first subkey, yet it is listed once, also for the lower-case
    // spelling.
    EXPECT_EQ(reg.GetKeyNames(), (QStringList{"Ostrel", "OstrelOld", "Tarvenic"}));
    EXPECT_TRUE(reg.GetValueNames().isEmpty());
    ASSERT_TRUE(reg.OpenKey("\\" + kBase.toUpper(), false));
    // Only direct children are listed, so Deep is absent. The order is that of the file, not
    // alphabetical.
    EXPECT_EQ(reg.GetKeyNames(), (QStringList{"UserPaths", "Redivedi"}));
    EXPECT_TRUE(reg.KeyExists("\\Software\\Tarvenic"));
    EXPECT_FALSE(reg.KeyExists("\\Software\\Tarvenic\\Other"));

    // The deleted key has no section of its own. Removing it takes out the four sections below it,
    // the lower-case one included.
    EXPECT_TRUE(reg.DeleteKey("\\Software\\Ostrel"));
    EXPECT_FALSE(reg.KeyExists("\\" + kBase + "\\UserPaths\\Deep"));
    EXPECT_FALSE(reg.DeleteKey("\\Software\\Ostrel"));
    EXPECT_TRUE(reg.KeyExists("\\Software\\OstrelOld")); // a name that only starts the same stays
    EXPECT_EQ(ReadBytes(Hive("HKEY_LOCAL_MACHINE.ini")),
              QByteArray("[Software\\OstrelOld]\r\nx=1\r\n[Software\\Tarvenic\\Redivedi]\r\nDesign=11\r\n"));
}

TEST_F(Registry, AProtectedMachineHiveRefusesWrites)
{
    const QByteArray bytes("[Software\\Ostrel\\DUREdeduro]\r\nRootPath=/srv/siro\r\n");
    WriteBytes(Hive("HKEY_LOCAL_MACHINE.ini"), bytes);
    ASSERT_EQ(::chmod(QFile::encodeName(Hive("HKEY_LOCAL_MACHINE.ini")).constData(), 0444), 0);
    TRegistry reg(TRegistryRoot::HKEY_LOCAL_MACHINE);
    // Creating a key has to change the hive, so it fails on a file of mode 0444.
    EXPECT_FALSE(reg.OpenKey(kBase + "\\Redivedi", true));
    EXPECT_EQ(reg.LastError(), EACCES);
    // The create flag does no harm here: the key already exists, nothing needs writing, and the
    // open succeeds. Only the value write after it is refused.
    ASSERT_TRUE(reg.OpenKey(kBase, true));
    EXPECT_FALSE(reg.WriteString("RootPath", "/tmp"));
    EXPECT_EQ(reg.LastError(), EACCES);
    EXPECT_EQ(ReadBytes(Hive("HKEY_LOCAL_MACHINE.ini")), bytes);
}

TEST_F(Registry, LivesInTheUsersConfigFolderUnlessMoved)
{
    // This guard takes the fixture's folder setting out of force, so the location comes from
    // XDG_CONFIG_HOME with a subfolder added. Both guards end before the fixture's own m_env,
    // which unwinds the changes in reverse order.
    const TEnvGuard moved("OSTREL_REGISTRY_DIR", QByteArray());
    const TEnvGuard config("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path()));
    EXPECT_EQ(RegistryDir(), m_dir.filePath("Ostrel"));
    EXPECT_EQ(RegistryHiveFile(TRegistryRoot::HKEY_CURRENT_USER), m_dir.filePath("Ostrel/HKEY_CURRENT_USER.ini"));
    TRegistry reg(TRegistryRoot::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(kBase, true)); // the folder appears with the first write
    EXPECT_TRUE(reg.WriteString("RootPath", "/srv/siro"));
    EXPECT_EQ(ReadBytes(m_dir.filePath("Ostrel/HKEY_LOCAL_MACHINE.ini")),
              QByteArray("[Software\\Ostrel\\DUREdeduro]\r\nRootPath=/srv/siro\r\n"));
}
