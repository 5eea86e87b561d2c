// The program folder as the program selector lists it: which files are listed, in which order,
// which favourite buttons they take, and how a command-line name finds its program.

#include "fullfield/recording/core/program_list.h"

#include "platform/testkit/files.h"
#include "platform/testkit/qstring_printer.h"
#include "platform/testkit/temp_folder_test.h"

#include <gtest/gtest.h>

namespace {

// Each test writes real files into the temporary folder and reads them back with
// ReadProgramFolder, so names, order and content are checked together.
class ProgramListTest : public TempFolderTest
{
protected:
    // Ends in a slash, the form in which the list keeps its folder even when the caller passes the
    // path without one.
    QString Folder() const { return m_dir.path() + QLatin1Char('/'); }

    // A program file with ShortName and, when not empty, Favorite.
    void Program(const QString &RelName, const QString &ShortName, const QString &Favorite = QString())
    {
        QString text = QStringLiteral("[Common]\r\n");
        if (!ShortName.isEmpty()) text += QStringLiteral("ShortName=") + ShortName + QStringLiteral("\r\n");
        if (!Favorite.isEmpty()) text += QStringLiteral("Favorite=") + Favorite + QStringLiteral("\r\n");
        text += QStringLiteral("[Step1]\r\nFile=") + ShortName + QStringLiteral("_1.rpt\r\n");
        WriteText(Path(RelName), text);
    }
};

TEST_F(ProgramListTest, ListsProgramsWithTheirFavouriteButtons)
{
    // Both ask for button 5. The list is sorted without regard to case, not by the order of
    // writing, so A_first comes before b_second and takes the button; Second stays listed with
    // blanks for its number.
    Program(QStringLiteral("b_second.rpp"), QStringLiteral("Second"), QStringLiteral("5"));
    Program(QStringLiteral("A_first.RPP"), QStringLiteral("First"), QStringLiteral("5"));
    // Neither 31, one past button 30, nor a word gives a button, yet both programs stay in the
    // list.
    Program(QStringLiteral("c_high.rpp"), QStringLiteral("High"), QStringLiteral("31"));
    Program(QStringLiteral("d_word.rpp"), QStringLiteral("Word"), QStringLiteral("abc"));
    // Without ShortName the file is left out, and its 7 must not occupy a button either.
    Program(QStringLiteral("e_noname.rpp"), QString(), QStringLiteral("7"));
    Program(QStringLiteral("f_last.rpp"), QStringLiteral("Last"), QStringLiteral("30"));
    WriteText(Path(QStringLiteral("g_other.txt")), QStringLiteral("[Common]\r\nShortName=Other\r\n"));

    const TProgramFolder list = ReadProgramFolder(m_dir.path());

    EXPECT_EQ(list.Folder, Folder());
    EXPECT_EQ(list.RelNames(),
              (QStringList{QStringLiteral("A_first.RPP"), QStringLiteral("b_second.rpp"), QStringLiteral("c_high.rpp"),
                           QStringLiteral("d_word.rpp"), QStringLiteral("f_last.rpp")}));
    EXPECT_EQ(list.Lines(),
              (QStringList{QStringLiteral(" 05 First"), QStringLiteral("    Second"), QStringLiteral("    High"),
                           QStringLiteral("    Word"), QStringLiteral(" 30 Last")}));
    std::array<int, kFavoriteButtons> buttons{};
    buttons[4] = 1;
    buttons[29] = 5;
    EXPECT_EQ(list.Buttons, buttons);
    EXPECT_EQ(list.HighestFavorite, 30);
    EXPECT_FALSE(list.UseSubdirs);
}

TEST_F(ProgramListTest, IncludedSubFoldersFollowInTheirOrder)
{
    // Top and Alpha both ask for button 2. The folder's own files come before those of its
    // sub-folders, so Top gets it.
    Program(QStringLiteral("top.rpp"), QStringLiteral("Top"), QStringLiteral("2"));
    Program(QStringLiteral("alpha/a.rpp"), QStringLiteral("Alpha"), QStringLiteral("2"));
    Program(QStringLiteral("zulu/z.rpp"), QStringLiteral("Zulu"), QStringLiteral("12"));
    Program(QStringLiteral("skipped/s.rpp"), QStringLiteral("Skipped"));
    // The numbered entries set the order, so zulu precedes alpha. The folder without an entry is
    // not listed.
    WriteText(Path(QStringLiteral("include.ini")),
              QStringLiteral("[controls]\r\nusesubdirs=1\r\n[include]\r\n1=zulu\r\n2=alpha\r\n"));

    const TProgramFolder list = ReadProgramFolder(Folder());

    EXPECT_TRUE(list.UseSubdirs);
    EXPECT_EQ(list.RelNames(),
              (QStringList{QStringLiteral("top.rpp"), QStringLiteral("zulu/z.rpp"), QStringLiteral("alpha/a.rpp")}));
    EXPECT_EQ(list.Lines(),
              (QStringList{QStringLiteral(" 02 Top"), QStringLiteral(" 12 Zulu"), QStringLiteral("    Alpha")}));
    EXPECT_EQ(list.HighestFavorite, 12);
}

TEST_F(ProgramListTest, IncludedFoldersOutsideTheFolderAreNotListed)
{
    Program(QStringLiteral("progs/top.rpp"), QStringLiteral("Top"));
    Program(QStringLiteral("outside.rpp"), QStringLiteral("Outside"));
    // The parent folder is named once as a relative and once as an absolute path. It holds
    // outside.rpp, which would show up if either were followed.
    WriteText(Path(QStringLiteral("progs/include.ini")),
              QStringLiteral("[controls]\r\nusesubdirs=1\r\n[include]\r\n1=..\r\n2=") + m_dir.path() +
                  QStringLiteral("\r\n"));

    const TProgramFolder list = ReadProgramFolder(Path(QStringLiteral("progs")));

    EXPECT_EQ(list.RelNames(), QStringList{QStringLiteral("top.rpp")});
}

TEST_F(ProgramListTest, IncludeFlagOffListsTheFolderAlone)
{
    Program(QStringLiteral("top.rpp"), QStringLiteral("Top"));
    Program(QStringLiteral("alpha/a.rpp"), QStringLiteral("Alpha"));
    // alpha is named as an include, but usesubdirs=0 outranks the entry.
    WriteText(Path(QStringLiteral("INCLUDE.INI")),
              QStringLiteral("[controls]\r\nusesubdirs=0\r\n[include]\r\n1=alpha\r\n"));

    const TProgramFolder list = ReadProgramFolder(Folder());

    EXPECT_FALSE(list.UseSubdirs);
    EXPECT_EQ(list.RelNames(), QStringList{QStringLiteral("top.rpp")});
}

TEST_F(ProgramListTest, AMissingFolderListsNothing)
{
    const TProgramFolder list = ReadProgramFolder(Path(QStringLiteral("missing")));
    EXPECT_TRUE(list.Programs.isEmpty());
    EXPECT_EQ(list.HighestFavorite, 0);
}

TEST(ProgramLines, FavouriteNumberAndNameOfALine)
{
    struct TCase
    {
        const char *Line;
        int Favorite;
        const char *Name;
    };
    // The number stands in the second and third characters and the name starts at the fourth, its
    // leading blank included. That blank counts towards the limit of twenty characters, which " A
    // name of more than" fills exactly.
    const TCase cases[] = {
        {" 05 Flash ERG", 5, " Flash ERG"},
        {" 19 Pattern", 19, " Pattern"},
        {"    Scotopic", 0, " Scotopic"},
        {" 30 A name of more than twenty characters", 30, " A name of more than"},
    };
    for (const TCase &c : cases) {
        EXPECT_EQ(FavoriteOfLine(QLatin1String(c.Line)), c.Favorite) << c.Line;
        EXPECT_EQ(NameOfLine(QLatin1String(c.Line)), QLatin1String(c.Name)) << c.Line;
    }
    // The number is padded to two digits, and 0 is written as blanks, which FavoriteOfLine reads
    // back as 0.
    EXPECT_EQ(ProgramLine(QStringLiteral("ERG"), 7), QStringLiteral(" 07 ERG"));
    EXPECT_EQ(ProgramLine(QStringLiteral("ERG"), 0), QStringLiteral("    ERG"));
}

TEST(ProgramLines, CommandLineNameFindsItsProgram)
{
    const QStringList names{QStringLiteral("FF1.rpp"), QStringLiteral("vep.RPP"), QStringLiteral("kids/ff2.rpp")};
    struct TCase
    {
        const char *Argument;
        int Index;
    };
    // Case and extension do not matter, but the sub-folder does: ff2 alone is not found, kids/ff2
    // is. An empty argument must give -1 and not the first program.
    const TCase cases[] = {
        {"ff1", 0}, {"FF1.rpp", 0}, {"vep.rpp", 1}, {"ff2", -1}, {"kids/ff2", 2}, {"KIDS/FF2.RPP", 2}, {"", -1},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(FindCommandLineProgram(names, QLatin1String(c.Argument)), c.Index) << c.Argument;
}

TEST(ProgramLines, BaseNameEndsAtTheFirstProgramExtension)
{
    EXPECT_EQ(ProgramBaseName(QStringLiteral("flash.rpp")), QStringLiteral("flash"));
    EXPECT_EQ(ProgramBaseName(QStringLiteral("Flash.RPP")), QStringLiteral("Flash"));
    // The cut is made at the first extension, not the last, so both go.
    EXPECT_EQ(ProgramBaseName(QStringLiteral("a.rpp.rpp")), QStringLiteral("a"));
    EXPECT_EQ(ProgramBaseName(QStringLiteral("plain")), QStringLiteral("plain"));
}

} // namespace
