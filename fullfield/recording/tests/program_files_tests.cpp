// The file work of the program selector's menus: favourite numbers, deleting a program with its
// step files, restoring the delivered programs, and the checks of new file names.

#include "fullfield/recording/core/program_files.h"
#include "fullfield/recording/core/program_list.h"

#include "common/ini/ext_inifile.h"
#include "platform/testkit/files.h"
#include "platform/testkit/qstring_printer.h"
#include "platform/testkit/temp_folder_test.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Keeps the programs in a subfolder of the temporary folder, so that a test can also put files
// beside it and check that work on the programs doesn't reach them.
class ProgramFilesTest : public TempFolderTest
{
protected:
    // Ends in a slash because the tests and the tested functions get file paths by appending a
    // bare name to it.
    QString Folder() const { return Path(QStringLiteral("progs")) + QLatin1Char('/'); }

    // Writes a minimal program whose file name and ShortName are both Name. Step sections count
    // from 1, so StepFiles[0] goes into [Step1]; with no step files only [Common] is written.
    void Program(const QString &Name, int Favorite, const QStringList &StepFiles = {})
    {
        QString text = QStringLiteral("[Common]\r\nShortName=") + Name + QStringLiteral("\r\nFavorite=") +
                       QString::number(Favorite) + QStringLiteral("\r\n");
        for (int n = 1; n <= StepFiles.size(); ++n)
            text += QStringLiteral("[Step%1]\r\nFile=%2\r\n").arg(n).arg(StepFiles[n - 1]);
        WriteText(Folder() + Name + QStringLiteral(".rpp"), text);
    }

    // Reads the file afresh, so a test sees what reached the disk and not what the program list
    // remembers. A missing entry gives "?", which can't be mistaken for the number 0.
    QString FavoriteIn(const QString &Name) const
    {
        const TExtMemInifile ini(Folder() + Name + QStringLiteral(".rpp"));
        return ini.ReadString(QStringLiteral("Common"), QStringLiteral("Favorite"), QStringLiteral("?"));
    }
};

TEST_F(ProgramFilesTest, ANewFavouriteTakesTheNumberFromItsHolderOnly)
{
    // 10, 11 and 19 all contain the digit 1, so a search that matched part of a number would
    // wrongly clear them too.
    Program(QStringLiteral("a"), 1);
    Program(QStringLiteral("b"), 10);
    Program(QStringLiteral("c"), 11);
    Program(QStringLiteral("d"), 19);
    Program(QStringLiteral("e"), 0);
    const TProgramFolder list = ReadProgramFolder(Folder());
    ASSERT_EQ(list.RelNames().size(), 5);

    QStringList failed;
    // Index 4 is "e", which is to get number 1. Its holder "a" falls back to 0, so no two programs
    // share a favourite number.
    EXPECT_TRUE(SetProgramFavorite(Folder(), list.Lines(), list.RelNames(), 4, 1, failed));

    EXPECT_TRUE(failed.isEmpty());
    EXPECT_EQ(FavoriteIn(QStringLiteral("a")), QStringLiteral("0"));
    EXPECT_EQ(FavoriteIn(QStringLiteral("b")), QStringLiteral("10"));
    EXPECT_EQ(FavoriteIn(QStringLiteral("c")), QStringLiteral("11"));
    EXPECT_EQ(FavoriteIn(QStringLiteral("d")), QStringLiteral("19"));
    EXPECT_EQ(FavoriteIn(QStringLiteral("e")), QStringLiteral("1"));
}

TEST_F(ProgramFilesTest, TheSameNumberOrAFileThatCannotBeWrittenChangesNothing)
{
    Program(QStringLiteral("a"), 3);
    Program(QStringLiteral("b"), 0);
    const TProgramFolder list = ReadProgramFolder(Folder());
    QStringList failed;

    // "a" already has number 3, so false here means that there was nothing to change, not that a
    // write failed.
    EXPECT_FALSE(SetProgramFavorite(Folder(), list.Lines(), list.RelNames(), 0, 3, failed));
    EXPECT_EQ(FavoriteIn(QStringLiteral("a")), QStringLiteral("3"));

    // The list was read before this removal, so index 1 still points to b.rpp although the file is
    // gone. The call has to report the full path in failed.
    QFile::remove(Folder() + QStringLiteral("b.rpp"));
    EXPECT_FALSE(SetProgramFavorite(Folder(), list.Lines(), list.RelNames(), 1, 3, failed));
    EXPECT_EQ(failed, QStringList{Folder() + QStringLiteral("b.rpp")});
    // Writing an entry to a missing ini file could create it anew, which would leave a program
    // holding nothing but a favourite number.
    EXPECT_FALSE(QFileInfo::exists(Folder() + QStringLiteral("b.rpp")));
}

TEST_F(ProgramFilesTest, DeletingAProgramLeavesWhatItsStepsNameOutsideItsFolder)
{
    // Three files that must survive although steps name them: one reached through "../", one by
    // its absolute path, and one inside the folder that has the wrong extension.
    const QString outside = Path(QStringLiteral("x.rpt"));
    const QString absolute = Path(QStringLiteral("abs.rpt"));
    const QString text = Folder() + QStringLiteral("x.txt");
    for (const QString &file : {outside, absolute, text})
        WriteText(file, QStringLiteral("keep"));
    WriteText(Folder() + QStringLiteral("flash_1.rpt"), QStringLiteral("step"));
    // The step says flash_2.rpt, so on a case-sensitive file system the file is found only if the
    // search ignores case.
    WriteText(Folder() + QStringLiteral("FLASH_2.RPT"), QStringLiteral("step"));
    Program(QStringLiteral("flash"), 0,
            {QStringLiteral("flash_1.rpt"), QStringLiteral("../x.rpt"), absolute, QStringLiteral("x.txt"),
             QStringLiteral("flash_2.rpt"), QStringLiteral("missing.rpt")});

    // Three files disappear but the result is 2: it counts the step files flash_1.rpt and
    // FLASH_2.RPT, not the program itself. The step file missing.rpt adds nothing and doesn't stop
    // the deletion.
    EXPECT_EQ(DeleteProgramFiles(Folder() + QStringLiteral("flash.rpp")), 2);

    EXPECT_FALSE(QFileInfo::exists(Folder() + QStringLiteral("flash.rpp")));
    EXPECT_FALSE(QFileInfo::exists(Folder() + QStringLiteral("flash_1.rpt")));
    EXPECT_FALSE(QFileInfo::exists(Folder() + QStringLiteral("FLASH_2.RPT")));
    for (const QString &file : {outside, absolute, text})
        EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
}

TEST(StepFileNames, OnlyBareStepFileNamesAreDeletable)
{
    EXPECT_TRUE(IsDeletableStepFile(QStringLiteral("a_1.rpt")));
    EXPECT_TRUE(IsDeletableStepFile(QStringLiteral("A_1.RPT")));
    // Covers an empty name, parent and subfolder paths with either slash, an absolute path, a
    // drive prefix and a program's extension. Accepting one of the paths would let a deletion
    // reach outside the program folder.
    for (const char *name : {"", "..", "../a.rpt", "sub/a.rpt", "sub\\a.rpt", "/tmp/a.rpt", "c:a.rpt", "a.rpp"})
        EXPECT_FALSE(IsDeletableStepFile(QLatin1String(name))) << name;
}

TEST_F(ProgramFilesTest, RestoringAllProgramsGivesWritableCopies)
{
    const QString std = Path(QStringLiteral("STDPROGS")) + QLatin1Char('/');
    WriteText(std + QStringLiteral("a.rpp"), QStringLiteral("delivered"));
    WriteText(std + QStringLiteral("a_1.rpt"), QStringLiteral("delivered step"));
    // Lies one level down to show that restoring takes only the files directly in the folder.
    WriteText(std + QStringLiteral("sub/b.rpp"), QStringLiteral("not copied"));
    // The sources are read-only, so a copy that took over their permissions could not be edited
    // afterwards; the test expects 0644 on the restored program.
    SetFileMode(std + QStringLiteral("a.rpp"), 0444);
    SetFileMode(std + QStringLiteral("a_1.rpt"), 0444);
    // a.rpp exists already and must be overwritten, while a_1.rpt has to be created.
    WriteText(Folder() + QStringLiteral("a.rpp"), QStringLiteral("edited"));

    EXPECT_TRUE(RestoreAllPrograms(std, Folder()));

    EXPECT_EQ(ReadBytes(Folder() + QStringLiteral("a.rpp")), QByteArray("delivered"));
    EXPECT_EQ(ReadBytes(Folder() + QStringLiteral("a_1.rpt")), QByteArray("delivered step"));
    EXPECT_EQ(FileMode(Folder() + QStringLiteral("a.rpp")), 0644);
    EXPECT_FALSE(QFileInfo::exists(Folder() + QStringLiteral("sub/b.rpp")));
}

TEST_F(ProgramFilesTest, AProtectedProgramIsNotRestoredAndKeepsItsPermissions)
{
    const QString std = Path(QStringLiteral("STDPROGS")) + QLatin1Char('/');
    WriteText(std + QStringLiteral("a.rpp"), QStringLiteral("delivered"));
    WriteText(Folder() + QStringLiteral("a.rpp"), QStringLiteral("protected"));
    // On Unix a read-only file can still be deleted if its folder is writable, so deleting first
    // and copying afterwards would get past this protection. The content and mode checks below
    // would notice that.
    SetFileMode(Folder() + QStringLiteral("a.rpp"), 0444);

    EXPECT_FALSE(RestoreAllPrograms(std, Folder()));

    EXPECT_EQ(ReadBytes(Folder() + QStringLiteral("a.rpp")), QByteArray("protected"));
    EXPECT_EQ(FileMode(Folder() + QStringLiteral("a.rpp")), 0444);
}

TEST(NewFileNames, InvalidNamesAreRefusedWithTheirReason)
{
    // An empty text means that the name is valid; otherwise the text is the message, with the
    // refused name in it.
    EXPECT_TRUE(InvalidFileNameText(QStringLiteral("flash2")).isEmpty());
    EXPECT_EQ(InvalidFileNameText(QStringLiteral("../x")),
              QStringLiteral("Invalid file name: ../x. Do not use \\ / | * ? : < > or double quotes."));
    // Each name has a single forbidden character, so dropping one from the check fails exactly one
    // case. The forward slash is covered by "../x" above.
    for (const char *name : {"a\\b", "a|b", "a*", "a?", "a:b", "a<b", "a>b", "a\"b"})
        EXPECT_FALSE(InvalidFileNameText(QLatin1String(name)).isEmpty()) << name;
    // Program name, underscore, step number and .rpt make a bare name of the kind that
    // IsDeletableStepFile accepts.
    EXPECT_EQ(StepCopyFileName(QStringLiteral("flash"), 4), QStringLiteral("flash_4.rpt"));
}

} // namespace
