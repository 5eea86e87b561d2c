/*
 * Checks how the program folders are chosen and prepared at a start, and when the current programs
 * are kept as a read-only copy in STDPROGS. Each test builds a small application folder, passes
 * PrepareProgramFolders the configured folders, and compares the returned paths and copy flag with
 * what is on disk. Repeated calls on the same folder stand for successive starts, so their order
 * matters: a copy made by one call is found by the next.
 */
#include "fullfield/recording/core/program_folders.h"
#include "platform/testkit/files.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
class ProgramFolders : public ::testing::Test
{
protected:
    // Leaves the state before a first start: programs exist, but neither STDPROGS nor DBPROGS
    // does. The step file lies in a subfolder, so keeping the programs must include nested files.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        App = m_dir.filePath(QStringLiteral("app"));
        QDir().mkpath(App + QStringLiteral("/PROGRAMS/ERG"));
        WriteText(App + QStringLiteral("/PROGRAMS/iscev.rpp"), QStringLiteral("[Program]\n"));
        WriteText(App + QStringLiteral("/PROGRAMS/ERG/S01flash.rpt"), QStringLiteral("[Step]\n"));
    }
    // Runs before m_dir is destroyed and removes the tree. The existence check is needed because
    // not every test makes these copies.
    void TearDown() override
    {
        // Read-only copies must go with the folder.
        for (const QString &file :
             {QStringLiteral("/STDPROGS/iscev.rpp"), QStringLiteral("/STDPROGS/ERG/S01flash.rpt")})
            if (QFileInfo::exists(App + file)) ::chmod(QFile::encodeName(App + file).constData(), 0644);
    }

    // Looks at the permission bits instead of trying to open the file, since root can write to a
    // read-only one. A single write bit is enough, so a false result means that owner, group and
    // others are all shut out.
    static bool Writable(const QString &File)
    {
        return (QFile::permissions(File) &
                (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther)) != 0;
    }

    QTemporaryDir m_dir;
    QString App;
};
} // namespace

TEST_F(ProgramFolders, FirstStartKeepsTheProgramsReadOnlyAndTheSecondCopiesNothing)
{
    // Empty strings stand for folders that aren't configured, which gives the defaults below the
    // application folder.
    const TProgramFolders first = PrepareProgramFolders(App, QString(), QString());
    EXPECT_EQ(first.ProgramDir, App + QStringLiteral("/PROGRAMS"));
    EXPECT_EQ(first.DBProgramDir, App + QStringLiteral("/DBPROGS"));
    EXPECT_TRUE(QFileInfo(first.DBProgramDir).isDir());
    EXPECT_TRUE(first.StdProgsCopied);
    EXPECT_EQ(ReadBytes(App + QStringLiteral("/STDPROGS/iscev.rpp")), QByteArray("[Program]\n"));
    EXPECT_EQ(ReadBytes(App + QStringLiteral("/STDPROGS/ERG/S01flash.rpt")), QByteArray("[Step]\n"));
    EXPECT_FALSE(Writable(App + QStringLiteral("/STDPROGS/iscev.rpp")));
    EXPECT_FALSE(Writable(App + QStringLiteral("/STDPROGS/ERG/S01flash.rpt")));
    // The originals stay as they were.
    EXPECT_TRUE(Writable(App + QStringLiteral("/PROGRAMS/iscev.rpp")));

    // Added after the copy was made, so it would turn up in STDPROGS if the second start copied
    // again.
    WriteText(App + QStringLiteral("/PROGRAMS/later.rpp"), QStringLiteral("[Program]\n"));
    const TProgramFolders second = PrepareProgramFolders(App, QString(), QString());
    EXPECT_FALSE(second.StdProgsCopied);
    EXPECT_FALSE(QFileInfo::exists(App + QStringLiteral("/STDPROGS/later.rpp")));

    // Deleting the kept programs makes the next start keep the current ones.
    QDir(App + QStringLiteral("/STDPROGS")).removeRecursively();
    EXPECT_TRUE(PrepareProgramFolders(App, QString(), QString()).StdProgsCopied);
    EXPECT_TRUE(QFileInfo::exists(App + QStringLiteral("/STDPROGS/later.rpp")));
}

TEST_F(ProgramFolders, ConfiguredFoldersAreKeptUnlessTheyAreTheKeptProgramsOrMissing)
{
    // The mixed case is deliberate: on a case-sensitive file system this folder is found only by a
    // search that ignores case.
    QDir().mkpath(App + QStringLiteral("/Stdprogs"));
    QDir().mkpath(App + QStringLiteral("/mine"));
    QDir().mkpath(App + QStringLiteral("/dbmine"));
    struct TCase
    {
        QString Program, DB, WantProgram, WantDB;
    };
    // Each row holds the two configured folders, then the two expected ones. The third row is the
    // strictest: its folder exists, so only recognising it as the kept programs, despite the
    // trailing slash, leads back to PROGRAMS. The last row falls back because neither folder
    // exists.
    const TCase cases[] = {
        {App + QStringLiteral("/mine"), App + QStringLiteral("/dbmine"), App + QStringLiteral("/mine"),
         App + QStringLiteral("/dbmine")},
        // The kept programs, however they are spelt, are never the working folder.
        {App + QStringLiteral("/STDPROGS"), QString(), App + QStringLiteral("/PROGRAMS"),
         App + QStringLiteral("/DBPROGS")},
        {App + QStringLiteral("/Stdprogs/"), QString(), App + QStringLiteral("/PROGRAMS"),
         App + QStringLiteral("/DBPROGS")},
        {App + QStringLiteral("/missing"), App + QStringLiteral("/gone"), App + QStringLiteral("/PROGRAMS"),
         App + QStringLiteral("/DBPROGS")},
    };
    for (const TCase &c : cases) {
        const TProgramFolders folders = PrepareProgramFolders(App, c.Program, c.DB);
        EXPECT_EQ(folders.ProgramDir, c.WantProgram) << c.Program.toStdString();
        EXPECT_EQ(folders.DBProgramDir, c.WantDB) << c.DB.toStdString();
        // An existing folder of the kept programs is found in its own spelling.
        EXPECT_EQ(folders.StdProgsDir, App + QStringLiteral("/Stdprogs"));
    }
}

TEST_F(ProgramFolders, ProgramsOutsideTheProgramFolderAreNotKept)
{
    const QString outside = m_dir.filePath(QStringLiteral("elsewhere"));
    QDir().mkpath(outside);
    WriteText(outside + QStringLiteral("/private.rpp"), QStringLiteral("[Program]\n"));
    // The outside folder exists, so it's accepted as the working folder. No STDPROGS exists yet
    // either, so the missing copy is due to where the programs lie and not to an earlier copy.
    const TProgramFolders folders = PrepareProgramFolders(App, outside, QString());
    EXPECT_EQ(folders.ProgramDir, outside);
    EXPECT_FALSE(folders.StdProgsCopied);
    EXPECT_FALSE(QFileInfo::exists(App + QStringLiteral("/STDPROGS/private.rpp")));
}
