#include "common/testkit/config_install.h"

#include "platform/ui/message_dialogs.h"

class BasePaths : public ConfigInstall
{
};

TEST_F(BasePaths, BaseFolderFromTheRegistryOrTheDefaultFolders)
{
    const auto hklm = TRegistryRoot::HKEY_LOCAL_MACHINE;
    const QString rootPath = QStringLiteral("RootPath");

    // Neither default folder holds a system configuration: the second, created, registry unchanged.
    EXPECT_EQ(GetBasePath(false), SecondDefault);
    EXPECT_FALSE(QFileInfo::exists(SecondDefault));
    EXPECT_EQ(GetBasePath(true), SecondDefault);
    EXPECT_TRUE(QFileInfo(SecondDefault).isDir());
    EXPECT_EQ(RegValue(hklm, kSiroKey, rootPath), QStringLiteral("<missing>"));

    // Only the second holds one: taken and stored.
    WriteText(SecondDefault + QStringLiteral("/diroduro.ini"), QString());
    EXPECT_EQ(GetBasePath(true), SecondDefault);
    EXPECT_EQ(RegValue(hklm, kSiroKey, rootPath), SecondDefault);

    // The first one holds one: taken before the second.
    DeleteRegKey(hklm, kSiroKey);
    WriteText(FirstDefault + QStringLiteral("/DIRODURO.INI"), QString());
    EXPECT_EQ(GetBasePath(true), FirstDefault);
    EXPECT_EQ(RegValue(hklm, kSiroKey, rootPath), FirstDefault);

    // RootPath wins from then on, without its trailing separator; a missing folder is created.
    WriteRegValue(hklm, kSiroKey, rootPath, Base + QLatin1Char('/'));
    EXPECT_EQ(GetBasePath(false), Base);
    EXPECT_FALSE(QFileInfo::exists(Base));
    EXPECT_EQ(GetBasePath(true), Base);
    EXPECT_TRUE(QFileInfo(Base).isDir());

    // A folder that cannot be created gives the second default folder.
    WriteText(Root + QStringLiteral("/plain-file"), QStringLiteral("x"));
    WriteRegValue(hklm, kSiroKey, rootPath, Root + QStringLiteral("/plain-file/siro"));
    EXPECT_EQ(GetBasePath(true), SecondDefault);
}

TEST_F(BasePaths, OperatorFolders)
{
    const auto hklm = TRegistryRoot::HKEY_LOCAL_MACHINE;
    const QString user = LoginName();
    const QString dbOf2 = Root + QStringLiteral("/db2");
    const QString dbOf5 = Root + QStringLiteral("/db5");
    QDir().mkpath(dbOf2);
    QDir().mkpath(dbOf5);
    WriteRegValue(hklm, kUserPathsKey, QStringLiteral("UN1"), QStringLiteral("someone-else"));
    WriteRegValue(hklm, kUserPathsKey, QStringLiteral("UN2"), user.toLower());
    WriteRegValue(hklm, kUserPathsKey, QStringLiteral("DB2"), dbOf2);
    WriteRegValue(hklm, kUserPathsKey, QStringLiteral("RP2"), Root + QStringLiteral("/root2"));
    WriteRegValue(hklm, kUserPathsKey, QStringLiteral("UN5"), user.toUpper());
    WriteRegValue(hklm, kUserPathsKey, QStringLiteral("DB5"), dbOf5);
    WriteRegValue(hklm, kUserPathsKey, QStringLiteral("RP5"), Root + QStringLiteral("/root5"));
    LayOutBase();
    Start();

    // The same user under operators 2 and 5: operator 2.
    const TGeneralData &g = GeneralData();
    EXPECT_EQ(g.UserDBPath, dbOf2);
    EXPECT_EQ(g.UserRootPath, Root + QStringLiteral("/root2"));
    EXPECT_FALSE(ApplicationTerminated());
    // The default database folder is not added when the operator has one.
    EXPECT_EQ(IniValue(SysIniPath(), QStringLiteral("Controls"), QStringLiteral("DBPath")),
              QStringLiteral("<missing>"));
    const QStringList roots = DeleteRoots();
    for (const QString &folder : {Base, dbOf2, dbOf5, Root + QStringLiteral("/root2"), Root + QStringLiteral("/root5")})
        EXPECT_TRUE(roots.contains(folder)) << folder.toStdString();
}

TEST_F(BasePaths, OperatorWithoutDatabaseFolderTakesTheConfiguredOne)
{
    const auto hklm = TRegistryRoot::HKEY_LOCAL_MACHINE;
    WriteRegValue(hklm, kUserPathsKey, QStringLiteral("UN3"), LoginName());
    WriteRegValue(hklm, kUserPathsKey, QStringLiteral("RP3"), Root + QStringLiteral("/root3"));
    LayOutBase(QStringLiteral("[Controls]\nDBPath=/data/redivedi\n"));
    Start();
    EXPECT_EQ(GeneralData().UserDBPath, QStringLiteral("/data/redivedi"));
    EXPECT_EQ(GeneralData().UserRootPath, Root + QStringLiteral("/root3"));

    // Nobody's entry: no root folder either.
    FreeSystemConfig();
    DeleteRegKey(hklm, kUserPathsKey);
    Start();
    EXPECT_TRUE(GeneralData().UserRootPath.isEmpty());
    EXPECT_EQ(GeneralData().UserDBPath, QStringLiteral("/data/redivedi"));
}

TEST_F(BasePaths, MissingOperatorDatabaseEndsTheProgramBeforeItsMessageLoop)
{
    const auto hklm = TRegistryRoot::HKEY_LOCAL_MACHINE;
    const QString missing = Root + QStringLiteral("/no-such-db");
    WriteRegValue(hklm, kUserPathsKey, QStringLiteral("UN1"), LoginName());
    WriteRegValue(hklm, kUserPathsKey, QStringLiteral("DB1"), missing);
    LayOutBase();
    {
        TRecordingResponder boxes;
        Start();
        EXPECT_EQ(boxes.Texts(), QStringList({QStringLiteral("User database path not found: ") + missing}));
        EXPECT_TRUE(ApplicationTerminated());
        // The start-up still went on to its end.
        EXPECT_EQ(IniValue(SysIniPath(), QStringLiteral("OEM"), QStringLiteral("Enabled")), QStringLiteral("0"));
    }

    // The menu program goes on with the configured database folder.
    FreeSystemConfig();
    ResetApplicationTerminated();
    SetConfigProgramFile(Prog + QStringLiteral("/RuZiVa_menu"));
    TRecordingResponder boxes;
    Start();
    EXPECT_TRUE(boxes.Texts().isEmpty());
    EXPECT_FALSE(ApplicationTerminated());
    EXPECT_EQ(GeneralData().UserDBPath, Base + QStringLiteral("/redivedi"));
}

TEST_F(BasePaths, DemoFilesBesideTheProgram)
{
    const QString path = GetDemoFilePath(QStringLiteral("flash"));
    EXPECT_EQ(path, Prog + QStringLiteral("/Demos/flash.zqd"));
    EXPECT_TRUE(QFileInfo(Prog + QStringLiteral("/Demos")).isDir());

    // A program folder that cannot take them: the per-user data folder.
    SetConfigProgramFile(Root + QStringLiteral("/missing/bin/Vantrel"));
    EXPECT_EQ(GetDemoFilePath(QStringLiteral("flash")), Data + QStringLiteral("/Ostrel/Vantrel/Demos/flash.zqd"));
    EXPECT_TRUE(QFileInfo(Data + QStringLiteral("/Ostrel/Vantrel/Demos")).isDir());
}
