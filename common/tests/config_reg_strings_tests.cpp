/*
 * Checks the string helpers for the two registry hives: reading with and without creating the key,
 * writing, and the result of a refused write. Each expectation is confirmed through RegValue, the
 * hive file or a second read, since the returned string alone does not show what was stored.
 */
#include "common/testkit/config_install.h"

#include "common/config/reg_strings.h"

class RegStrings : public ConfigInstall
{
};

TEST_F(RegStrings, ReadWithoutCreateNeverWrites)
{
    const auto hkcu = TRegistryRoot::HKEY_CURRENT_USER;
    const QString key = QStringLiteral("Software\\Ostrel\\Test");
    EXPECT_EQ(ReadRegStringHKCU(key, QStringLiteral("A"), QStringLiteral("dflt"), false), QStringLiteral("dflt"));
    // Not even an empty hive file may appear after a read without create.
    EXPECT_FALSE(QFileInfo::exists(RegistryHiveFile(hkcu)));

    WriteRegValue(hkcu, key, QStringLiteral("A"), QStringLiteral("value"));
    WriteRegValue(hkcu, key, QStringLiteral("Empty"), QString());
    EXPECT_EQ(ReadRegStringHKCU(key, QStringLiteral("A"), QStringLiteral("dflt"), false), QStringLiteral("value"));
    // A stored empty string is a value of its own, so the default does not replace it.
    EXPECT_EQ(ReadRegStringHKCU(key, QStringLiteral("Empty"), QStringLiteral("dflt"), false), QString());
    EXPECT_EQ(ReadRegStringHKCU(key, QStringLiteral("B"), QStringLiteral("dflt"), false), QStringLiteral("dflt"));
    // The other hive is another store.
    EXPECT_EQ(ReadRegStringHKLM(key, QStringLiteral("A"), QStringLiteral("dflt"), false), QStringLiteral("dflt"));
    EXPECT_EQ(RegValue(hkcu, key, QStringLiteral("B")), QStringLiteral("<missing>"));
}

TEST_F(RegStrings, ReadWithCreate)
{
    const auto hklm = TRegistryRoot::HKEY_LOCAL_MACHINE;
    const QString key = QStringLiteral("Software\\Ostrel\\Test");
    // The key is created; a missing value with a default gives the default and is not written.
    EXPECT_EQ(ReadRegStringHKLM(key, QStringLiteral("A"), QStringLiteral("dflt"), true), QStringLiteral("dflt"));
    EXPECT_TRUE(TRegistry(hklm).KeyExists(key));
    EXPECT_EQ(RegValue(hklm, key, QStringLiteral("A")), QStringLiteral("<missing>"));
    // An empty result writes the default.
    EXPECT_EQ(ReadRegStringHKLM(key, QStringLiteral("B"), QString(), true), QString());
    // An empty string instead of the fallback proves that B now exists: its result was empty, so
    // the empty default was written.
    EXPECT_EQ(RegValue(hklm, key, QStringLiteral("B")), QString());
    WriteRegValue(hklm, key, QStringLiteral("C"), QString());
    // The call returns the empty value it found but stores the default, so a later read would give
    // dflt.
    EXPECT_EQ(ReadRegStringHKLM(key, QStringLiteral("C"), QStringLiteral("dflt"), true), QString());
    EXPECT_EQ(RegValue(hklm, key, QStringLiteral("C")), QStringLiteral("dflt"));
    WriteRegValue(hklm, key, QStringLiteral("D"), QStringLiteral("kept"));
    EXPECT_EQ(ReadRegString(hklm, key, QStringLiteral("D"), QStringLiteral("dflt"), true), QStringLiteral("kept"));
    EXPECT_EQ(RegValue(hklm, key, QStringLiteral("D")), QStringLiteral("kept"));
}

TEST_F(RegStrings, Write)
{
    // The missing levels New and Key are created by the write itself.
    const QString key = QStringLiteral("Software\\Ostrel\\New\\Key");
    EXPECT_TRUE(WriteRegStringHKCU(key, QStringLiteral("Design"), QStringLiteral("p")));
    EXPECT_EQ(RegValue(TRegistryRoot::HKEY_CURRENT_USER, key, QStringLiteral("Design")), QStringLiteral("p"));
    EXPECT_TRUE(WriteRegStringHKLM(key, QStringLiteral("Design"), QStringLiteral("q")));
    EXPECT_EQ(RegValue(TRegistryRoot::HKEY_LOCAL_MACHINE, key, QStringLiteral("Design")), QStringLiteral("q"));
    // Writing an empty string keeps the value present and empty; RegValue would give its fallback
    // if it had been deleted.
    EXPECT_TRUE(WriteRegString(TRegistryRoot::HKEY_CURRENT_USER, key, QStringLiteral("Design"), QString()));
    EXPECT_EQ(RegValue(TRegistryRoot::HKEY_CURRENT_USER, key, QStringLiteral("Design")), QString());
}

TEST_F(RegStrings, RefusedWriteIsReported)
{
    // A hive without write permission refuses, also to the superuser.
    WriteRegValue(TRegistryRoot::HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Ostrel"), QStringLiteral("X"),
                  QStringLiteral("1"));
    SetFileMode(RegistryHiveFile(TRegistryRoot::HKEY_LOCAL_MACHINE), 0444);
    EXPECT_FALSE(WriteRegStringHKLM(QStringLiteral("Software\\Ostrel"), QStringLiteral("X"), QStringLiteral("2")));
    // The permission belongs to the hive file, so a key that does not exist yet is refused as
    // well. Reading still works and finds the old value.
    EXPECT_FALSE(WriteRegStringHKLM(QStringLiteral("Software\\Other"), QStringLiteral("X"), QStringLiteral("2")));
    EXPECT_EQ(ReadRegStringHKLM(QStringLiteral("Software\\Ostrel"), QStringLiteral("X"), QString(), false),
              QStringLiteral("1"));
}
