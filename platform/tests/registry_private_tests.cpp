/*
 * Checks how registry values written as private end up on disk, and with which file modes. For the
 * machine root a private value goes to a second ini file beside the shared hive, while the user
 * root keeps everything in one owner-only hive. The fixture points the registry at a temporary
 * folder, so the tests can compare raw bytes and modes after going through TRegistry. The last
 * test skips TRegistry and drives ProfileUpdatePrivate, the file-level update, directly.
 */
#include "platform/profile/private_profile.h"
#include "platform/registry/registry.h"
#include "platform/testkit/env_guard.h"
#include "platform/testkit/files.h"
#include "platform/testkit/temp_folder_test.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
const QString kKey = QStringLiteral("Software\\Ostrel\\DUREdeduro\\Redivedi");
} // namespace

class RegistryPrivate : public TempFolderTest
{
protected:
    QString Hive(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    // Initialised after the base class, so m_dir already exists when its path is read here.
    TScopedRegistryDir m_env{m_dir.path()};
};

TEST_F(RegistryPrivate, AMachinePasswordLivesInAFileOnlyItsOwnerReads)
{
    const QString hive = Hive("HKEY_LOCAL_MACHINE.ini");
    const QString secret = Hive("HKEY_LOCAL_MACHINE.private.ini");
    EXPECT_EQ(RegistryPrivateFile(TRegistryRoot::HKEY_LOCAL_MACHINE), secret);
    // The settings that every login reads, with a password of an older version among them.
    WriteBytes(hive, "[Software\\Ostrel\\DUREdeduro\\Redivedi]\r\nMaster=M\r\nDesign=old\r\n");
    SetFileMode(hive, 0644);

    TRegistry machine(TRegistryRoot::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(machine.OpenKey(kKey, true));
    EXPECT_TRUE(machine.WritePrivateString("Design", "0A1B"));
    EXPECT_EQ(FileMode(secret), 0600);
    EXPECT_EQ(ReadBytes(secret), QByteArray("[Software\\Ostrel\\DUREdeduro\\Redivedi]\r\nDesign=0A1B\r\n"));
    // The shared hive keeps its settings and its mode, and loses the password.
    EXPECT_EQ(ReadBytes(hive), QByteArray("[Software\\Ostrel\\DUREdeduro\\Redivedi]\r\nMaster=M\r\n"));
    EXPECT_EQ(FileMode(hive), 0644);

    // The key reads as one.
    EXPECT_TRUE(machine.ValueExists("design"));
    EXPECT_EQ(machine.ReadString("Design"), "0A1B");
    // The list joins both files: Master from the shared hive comes first, then Design from the
    // private file.
    EXPECT_EQ(machine.GetValueNames(), (QStringList{"Master", "Design"}));
    TRegistry other(TRegistryRoot::HKEY_LOCAL_MACHINE);
    EXPECT_TRUE(other.KeyExists(kKey));

    // A password written again stays private, also when the file was made readable meanwhile.
    SetFileMode(secret, 0644);
    // A plain WriteString is used on purpose: since Design already lives in the private file, the
    // new value has to go there and not back into the shared hive.
    EXPECT_TRUE(machine.WriteString("Design", "2C3D"));
    EXPECT_EQ(FileMode(secret), 0600);
    EXPECT_EQ(ProfileReadString(secret, kKey, "Design", ""), "2C3D");
    EXPECT_FALSE(ProfileValueExists(hive, kKey, "Design"));
    SetFileMode(secret, 0640);
    // An update that skipped the write because the text is unchanged would leave the mode at 0640.
    EXPECT_TRUE(machine.WriteString("Design", "2C3D")); // the same value
    EXPECT_EQ(FileMode(secret), 0600);
    EXPECT_EQ(ProfileReadString(secret, kKey, "Design", ""), "2C3D");

    EXPECT_TRUE(machine.DeleteValue("Design"));
    EXPECT_FALSE(machine.ValueExists("Design"));
    EXPECT_TRUE(machine.WritePrivateString("Design", "4E"));
    // No key is open on this object, so the path counts from the root. The section has to leave
    // the private file as well, or KeyExists would still find it.
    EXPECT_TRUE(other.DeleteKey(kKey));
    EXPECT_FALSE(other.KeyExists(kKey));
    EXPECT_FALSE(ProfileSectionExists(secret, kKey));
}

TEST_F(RegistryPrivate, TheUserHiveStaysPrivateOnEveryRewrite)
{
    const QString hive = Hive("HKEY_CURRENT_USER.ini");
    EXPECT_EQ(RegistryPrivateFile(TRegistryRoot::HKEY_CURRENT_USER), hive);
    TRegistry user(TRegistryRoot::HKEY_CURRENT_USER);
    ASSERT_TRUE(user.OpenKey(kKey, true));
    EXPECT_TRUE(user.WritePrivateString("Design", "0A1B"));
    EXPECT_EQ(FileMode(hive), 0600);
    // Made readable by hand, the hive is private again after the next write of any value.
    SetFileMode(hive, 0644);
    EXPECT_TRUE(user.WriteString("Other", "1"));
    EXPECT_EQ(FileMode(hive), 0600);
    EXPECT_EQ(ReadBytes(hive), QByteArray("[Software\\Ostrel\\DUREdeduro\\Redivedi]\r\nDesign=0A1B\r\nOther=1\r\n"));
}

TEST(ProfilePrivate, CreatesOwnerOnlyFilesAndDropsTheBitsOfOthersOnEveryWrite)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("secret.ini");
    // The inner lambda keeps only the pointer, which is enough because the values passed in are
    // string literals.
    const auto write = [](const char *value) {
        return [value](TProfileText &text) { text.WriteString("S", "Design", value); };
    };
    EXPECT_EQ(ProfileUpdatePrivate(file, write("1")), 0);
    EXPECT_EQ(FileMode(file), 0600);
    // After equals Before with the group and other bits cleared, so 0666 gives 0600 and 0700 stays
    // 0700. Row order matters: the second "2" and the second "4" repeat the text the row before
    // them left in the file.
    const struct
    {
        int Before;
        const char *Value;
        int After;
    } cases[] = {
        {0644, "2", 0600}, {0666, "2", 0600}, // unchanged text: written again all the same
        {0640, "3", 0600}, {0700, "4", 0700}, {0600, "4", 0600},
    };
    for (const auto &c : cases) {
        SetFileMode(file, c.Before);
        EXPECT_EQ(ProfileUpdatePrivate(file, write(c.Value)), 0);
        EXPECT_EQ(FileMode(file), c.After) << std::oct << c.Before;
        EXPECT_EQ(ProfileReadString(file, "S", "Design", ""), c.Value);
    }
    // A file without write bits stays read-only.
    SetFileMode(file, 0444);
    // The update reports failure as an errno value, with 0 for success.
    EXPECT_EQ(ProfileUpdatePrivate(file, write("5")), EACCES);
    EXPECT_EQ(FileMode(file), 0444);
}
