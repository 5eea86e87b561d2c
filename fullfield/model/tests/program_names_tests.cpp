/*
 * Checks which names and codes the program name tables offer for different contents of the program
 * ini and the system ini. A test writes the ini text it needs, adds a step to the record and then
 * reads ProgramNameTables(), so the ini text has to be in place before the step. Whole tables are
 * compared as lists of name=code strings, which covers names, codes, order and count at once. Some
 * tests also read the ini files back, because default keys and entries are expected to be written
 * into them.
 */
#include "fullfield/model/testkit/model_fixture.h"

#include "common/testkit/ini_values.h"

namespace {

// The names and codes of the entries a table offers.
QStringList Offered(const TProgramNameTable &Table)
{
    QStringList entries;
    for (int i = 0; i < Table.Count; ++i)
        entries << Table.Name(i) + QLatin1Char('=') + QString::number(Table.Code(i));
    return entries;
}

QStringList Names(const QStringList &Entries)
{
    // The cut is at the first equals sign, so a name that contains one itself would come back
    // shortened.
    QStringList names;
    for (const QString &entry : Entries)
        names << entry.section(QLatin1Char('='), 0, 0);
    return names;
}

} // namespace

using ProgramNamesTest = ModelFixture;

TEST_F(ProgramNamesTest, WithoutIniFilesTheBuiltInsStand)
{
    Record().AddStep(QString());
    const TProgramNameTables &tables = ProgramNameTables();
    EXPECT_EQ(Offered(tables.FlashGoggle), (QStringList{"OFF=0", "Right Eye=16", "Left Eye=32", "Both Eyes=48"}));
    EXPECT_EQ(tables.MGF2.Count, 11);
    EXPECT_EQ(tables.MGF2.Name(10), QStringLiteral("On/Off ERG"));
    EXPECT_EQ(tables.LedSystem.Count, 7);
    EXPECT_EQ(tables.LedSystem.Name(6), QStringLiteral("On/Off 80cd/m2, 250ms"));
    EXPECT_EQ(tables.Led.Count, 10);
    EXPECT_EQ(tables.Led.Name(9), QStringLiteral("+ 5dB"));
    EXPECT_EQ(Offered(tables.HighFlash).first(), QStringLiteral("OFF=0"));
    EXPECT_EQ(tables.HighFlash.Name(7), QStringLiteral("HighFlash 7"));
    EXPECT_EQ(tables.HandFlash.Name(3), QStringLiteral("Flash 3"));
    EXPECT_EQ(tables.HandFlash.Code(3), 3);
    EXPECT_TRUE(tables.HandFlash.Name(8).isEmpty());
}

TEST_F(ProgramNamesTest, ProgramIniRenamesTheSitesPrograms)
{
    // MGF2 has no Prog3, so its list must end after Strong and Lost must not show up. HighFlash2
    // is missing between two named keys, which shows that a gap does not end that table.
    UseProgIni("[G370HF]\nHighFlash1=Scotopic\nHighFlash3=Photopic\n"
               "[HHFlash]\nFlash1=Dim\n"
               "[MGF2]\nProg1=Weak\nProg2=Strong\nProg4=Lost\n"
               "[LED4W]\nProg1=Red\n");
    Record().AddStep(QString());
    const TProgramNameTables &tables = ProgramNameTables();
    // The key name stands for a missing high-flash name, "Flash n" for a missing hand-flash name.
    EXPECT_EQ(Names(Offered(tables.HighFlash)), (QStringList{"OFF", "Scotopic", "HighFlash2", "Photopic", "HighFlash4",
                                                             "HighFlash5", "HighFlash6", "HighFlash7"}));
    EXPECT_EQ(tables.HandFlash.Name(1), QStringLiteral("Dim"));
    EXPECT_EQ(tables.HandFlash.Name(2), QStringLiteral("Flash 2"));
    // Counted tables stop at the first empty key and keep their codes.
    EXPECT_EQ(Offered(tables.MGF2), (QStringList{"Off=0", "Weak=1", "Strong=2"}));
    EXPECT_EQ(Offered(tables.Led), (QStringList{"Off=0", "Red=1"}));
}

TEST_F(ProgramNamesTest, EmptyFirstKeysAreAddedAndKeepTheBuiltIns)
{
    UseProgIni("[Other]\nA=1\n");
    UseSysIni("");
    Record().AddStep(QString());
    const QStringList prog = IniEntries(ProgIniPath());
    for (const char *key : {"G370HF/HighFlash1=", "HHFlash/Flash1=", "MGF2/Prog1=", "LED4W/Prog1="})
        EXPECT_TRUE(prog.contains(QLatin1String(key))) << key;
    // The entries are joined because contains() on the list would match only a complete entry,
    // while here the section name must not occur anywhere.
    EXPECT_FALSE(prog.join(QLatin1Char(' ')).contains(QLatin1String("FlashG2")));
    // The empty Prog1 keys just added must not be read as tables that end at once, so the full
    // built-in counts are expected.
    EXPECT_EQ(ProgramNameTables().MGF2.Count, 11);
    EXPECT_EQ(ProgramNameTables().Led.Count, 10);
    // The built-in LED programs are written out for the site to edit.
    EXPECT_EQ(IniValue(SysIniPath(), "LED4WC2", "Name0"), QStringLiteral("Off"));
    EXPECT_EQ(IniValue(SysIniPath(), "LED4WC2", "Name6"), QStringLiteral("On/Off 80cd/m2, 250ms"));
    EXPECT_EQ(IniValue(SysIniPath(), "LED4WC2", "Code5"), QStringLiteral("5"));
    // The built-in table has seven entries, 0 to 6, so nothing may be written for index 7.
    EXPECT_EQ(IniValue(SysIniPath(), "LED4WC2", "Name7"), QStringLiteral("<missing>"));
}

TEST_F(ProgramNamesTest, SystemLedTableReadsUpToTheFirstEmptyName)
{
    // Dark is ignored, Blue takes code 9, and entry 2 has only a code, so it pairs the built-in
    // name with 12. The empty Name3 ends the table before Late is reached.
    UseSysIni("[LED4WC2]\nName0=Dark\nName1=Blue\nCode1=9\nCode2=12\nName3=\nName4=Late\n");
    Record().AddStep(QString());
    // Entry 0 keeps its built-in name; a missing name takes the built-in one.
    EXPECT_EQ(Offered(ProgramNameTables().LedSystem), (QStringList{"Off=0", "Blue=9", "  0dB=12"}));
    // A section that already has entries is not filled up with the built-in ones.
    EXPECT_EQ(IniValue(SysIniPath(), "LED4WC2", "Name5"), QStringLiteral("<missing>"));
}

TEST_F(ProgramNamesTest, FlashGoggleEntriesAreNumberedByTheirProgramKeys)
{
    // The expected code is 15 minus the number in the key: Prog03 gives 12, Prog01 gives 14. Keys
    // without the Prog prefix yield no entry, and once the section exists the built-in goggle
    // names are gone, even if that leaves the table empty.
    struct TCase
    {
        const char *Section;
        QStringList Expected;
    };
    for (const TCase &c : {
             TCase{"Prog03=Bright\nOther=x\n", {"Bright=12"}},
             TCase{"Other=x\nProg01=Right\nProg02=Left\n", {"Right=14", "Left=13"}},
             // A key that is no number counts as 0; an empty value stays empty.
             TCase{"ProgXY=Odd\nProg0=\n", {"Odd=15", "=15"}},
             TCase{"Other=x\n", {}},
             // Only the first seven keys are looked at.
             TCase{"A=1\nB=1\nC=1\nD=1\nE=1\nF=1\nG=1\nProg01=Late\n", {}},
         }) {
        SCOPED_TRACE(c.Section);
        UseProgIni(QByteArray("[FlashG2]\n") + c.Section);
        Record().AddStep(QString());
        EXPECT_EQ(Offered(ProgramNameTables().FlashGoggle), c.Expected);
    }
}

TEST_F(ProgramNamesTest, NamesAreCutTo32Characters)
{
    // The 32 characters kept include the space after "beyond"; the cut name is not trimmed.
    UseProgIni("[MGF2]\nProg1=A name that runs on well beyond thirty-two characters\n");
    Record().AddStep(QString());
    EXPECT_EQ(ProgramNameTables().MGF2.Name(1), QStringLiteral("A name that runs on well beyond "));
}
