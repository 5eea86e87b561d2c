/*
 * Checks the folder, login and group functions against values taken from the system. The folder
 * tests point environment variables at a QTemporaryDir through TEnvGuard, so fallback folders are
 * created there and not in the user's real ones. The identity tests take their expected values
 * from the id tool and the group database. The administrator group is state shared by the whole
 * process, so the last test leaves it at a usable name.
 */
#include "platform/paths/paths.h"
#include "platform/testkit/env_guard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <grp.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {
// Gives the trimmed standard output of a program. The exit code is not looked at, and a program
// that cannot start gives an empty string, so the login test asserts that the name is not empty
// before using it.
QString IdOutput(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(10000);
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

} // namespace

TEST(Paths, ProgramFolderIsTheExecutablesFolder)
{
    const QFileInfo exe(ProgramFileName());
    EXPECT_TRUE(exe.isFile());
    EXPECT_EQ(exe.fileName(), QStringLiteral("platform_tests"));
    EXPECT_EQ(ProgramDir(), exe.absolutePath());
    EXPECT_FALSE(ProgramDir().endsWith(QLatin1Char('/')));
    // The build folder can be written, so the program's own files stay beside it.
    EXPECT_EQ(WritableProgramDir(), ProgramDir());
}

TEST(Paths, ProgramFolderCanBeMovedByTheEnvironment)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The slash at the end is there to be stripped, and the bin folder is not created, so
    // ProgramDir may name a folder that does not exist.
    const TEnvGuard env("OSTREL_PROGRAM_DIR", QFile::encodeName(folder.path() + QStringLiteral("/bin/")));
    EXPECT_EQ(ProgramDir(), folder.path() + QStringLiteral("/bin"));
    // The executable itself stays where it is.
    EXPECT_EQ(QFileInfo(ProgramFileName()).fileName(), QStringLiteral("platform_tests"));
}

TEST(Paths, WritableFolderFallsBackToTheUsersDataFolder)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    const TEnvGuard env("XDG_DATA_HOME", data.path().toLocal8Bit());

    EXPECT_EQ(WritableDirFor(data.path(), QStringLiteral("Vantrel")), data.path());

    // The folder "missing/bin" does not exist, so the call has to choose the data folder and
    // create "Ostrel/Vantrel" below it.
    const QString fallback = WritableDirFor(data.path() + QStringLiteral("/missing/bin"), QStringLiteral("Vantrel"));
    EXPECT_EQ(fallback, data.path() + QStringLiteral("/Ostrel/Vantrel"));
    EXPECT_TRUE(QFileInfo(fallback).isDir());
}

TEST(Paths, SystemProfileFolderLiesUnderTheUsersConfigFolder)
{
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    const TEnvGuard env("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    EXPECT_EQ(SystemProfileDir(), config.path() + QStringLiteral("/Ostrel"));
    EXPECT_TRUE(QFileInfo(config.path() + QStringLiteral("/Ostrel")).isDir());
}

TEST(Paths, LoginNameAndGroupsAgreeWithTheSystemTools)
{
    const QString name = IdOutput(QStringLiteral("id"), {QStringLiteral("-un")});
    ASSERT_FALSE(name.isEmpty());
    EXPECT_EQ(LoginName(), name);

    const QStringList groups = IdOutput(QStringLiteral("id"), {QStringLiteral("-Gn")}).split(QLatin1Char(' '));
    for (const QString &g : groups)
        EXPECT_TRUE(IsGroupMember(name, g)) << g.toStdString();

    QString other;
    setgrent();
    while (const group *gr = getgrent()) {
        // Copied at once, because the next getgrent call may overwrite the record.
        const QString g = QString::fromLocal8Bit(gr->gr_name);
        if (!groups.contains(g)) {
            other = g;
            break;
        }
    }
    endgrent();
    // Stays empty when the user belongs to every listed group; there is then nothing to check.
    if (!other.isEmpty()) {
        EXPECT_FALSE(IsGroupMember(name, other)) << other.toStdString();
    }
    EXPECT_FALSE(IsGroupMember(name, QStringLiteral("no-such-group-here")));
    EXPECT_FALSE(IsGroupMember(QStringLiteral("no-such-user-here"), groups.first()));
}

TEST(Paths, AdministratorIsTheSuperuserOrAMemberOfTheGroup)
{
    const QString primary = IdOutput(QStringLiteral("id"), {QStringLiteral("-gn")});
    SetAdministratorGroup(QStringLiteral("no-such-group-here"));
    // With a group that does not exist, the effective user id alone decides: true for root, false
    // for others.
    EXPECT_EQ(IsAdministrator(), geteuid() == 0);
    SetAdministratorGroup(primary);
    EXPECT_TRUE(IsAdministrator());
    SetAdministratorGroup(QStringLiteral("sudo"));
}
