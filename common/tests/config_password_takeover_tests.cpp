#include "common/testkit/config_install.h"

#include "platform/profile/private_profile.h"

#include <grp.h>

namespace {
const QString kNewKey = QStringLiteral("Software\\Ostrel\\DUREdeduro\\Redivedi");
const QString kOldKey = QStringLiteral("Software\\Tarvenic\\Redivedi");

// Makes the user an administrator (of the primary group) for one scope.
class TAdministrator
{
public:
    TAdministrator()
    {
        const group *gr = getgrgid(getegid());
        SetAdministratorGroup(gr ? QString::fromLocal8Bit(gr->gr_name) : QString());
    }
    ~TAdministrator() { SetAdministratorGroup(QStringLiteral("sudo")); }
    TAdministrator(const TAdministrator &) = delete;
    TAdministrator &operator=(const TAdministrator &) = delete;
};
} // namespace

class PasswordTakeOver : public ConfigInstall
{
};

TEST_F(PasswordTakeOver, TheTakenOverPasswordLandsInAFileOnlyItsOwnerReads)
{
    const TAdministrator administrator;
    const auto hklm = TRegistryRoot::HKEY_LOCAL_MACHINE;
    LayOutBase();
    WriteRegValue(hklm, kOldKey, QStringLiteral("Design"), QStringLiteral("x#1"));
    const QString hive = RegistryHiveFile(hklm);
    SetFileMode(hive, 0644); // every login reads the base folder from here
    Start();

    EXPECT_EQ(RegValue(hklm, kNewKey, QStringLiteral("Design")), QStringLiteral("x#1"));
    // The hive that others read stays readable and does not receive it.
    EXPECT_EQ(FileMode(hive), 0644);
    EXPECT_FALSE(ProfileValueExists(hive, kNewKey, QStringLiteral("Design")));
    EXPECT_EQ(RegValue(hklm, kSiroKey, QStringLiteral("RootPath")), Base);
    // Every file of the store that holds it is its owner's alone.
    int holders = 0;
    for (const QFileInfo &file : QDir(RegistryDir()).entryInfoList(QDir::Files | QDir::Hidden)) {
        if (ProfileReadString(file.filePath(), kNewKey, QStringLiteral("Design"), QString()) != QStringLiteral("x#1"))
            continue;
        ++holders;
        EXPECT_EQ(FileMode(file.filePath()), 0600) << file.fileName().toStdString();
    }
    EXPECT_EQ(holders, 1);
}
