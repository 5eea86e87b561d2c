/*
 * Checks how TContrast keeps pairs of on and off greys by contrast, and how that table travels to
 * and from an ini file. A test selects a contrast with SetContrast and then reads or writes its
 * pair through OnValue and OffValue, so the selection is state that later calls depend on. Loading
 * replaces the table by the pairs of the file, or writes the table out when the file is missing;
 * after that the setters write through to the file. ExpectPairs compares a whole table, while the
 * ini helpers look at the file apart from TContrast.
 */
#include "common/testkit/ini_values.h"
#include "devices/pattern/contrast.h"
#include "devices/testkit/devices_fixture.h"

#include <QFileInfo>

namespace {

class Contrast : public DevicesFixture
{
protected:
    QString File(const QString &Name = QStringLiteral("contrast.ini")) const { return Dir() + QLatin1Char('/') + Name; }

    // On is the brighter grey in the pairs listed here, because the table swaps a pair that
    // arrives the other way round.
    struct Pair
    {
        int Contrast, On, Off;
    };
    // Checks the greys and, through Items, that the table holds no further contrasts. Pairs must
    // be listed by rising contrast, since the item texts are gathered in that order and compared
    // as a list. The last contrast stays selected in Table afterwards.
    static void ExpectPairs(TContrast &Table, std::initializer_list<Pair> Pairs)
    {
        QStringList items;
        for (const Pair &p : Pairs) {
            items << QString::number(p.Contrast);
            Table.SetContrast(p.Contrast);
            EXPECT_EQ(Table.OnValue(), p.On) << "contrast " << p.Contrast;
            EXPECT_EQ(Table.OffValue(), p.Off) << "contrast " << p.Contrast;
        }
        EXPECT_EQ(Table.Items(), items);
    }
};

TEST_F(Contrast, DefaultsHoldFourPairsAndTheMiddleGrey)
{
    TContrast table;
    EXPECT_EQ(table.Contrast(), 99);
    EXPECT_EQ(table.MeanBack(), 127);
    EXPECT_TRUE(table.FileName().isEmpty());
    // The default greys follow from the contrast: for 30, 30 * 255 div 99 = 77 and (255 + 77) div
    // 2 = 166, and the off grey is 255 - 166 = 89.
    ExpectPairs(table, {{3, 131, 124}, {30, 166, 89}, {60, 204, 51}, {99, 255, 0}});
}

TEST_F(Contrast, ContrastWithoutEntryTakesTheDefaultGrey)
{
    TContrast table;
    table.SetContrast(10);
    // (255 + 10 * 255 div 99) div 2 = (255 + 25) div 2.
    EXPECT_EQ(table.OnValue(), 140);
    EXPECT_EQ(table.OffValue(), 115);
    // The ends of the formula: contrast 0 gives 255 div 2 = 127, contrast 99 gives (255 + 255) div
    // 2 = 255.
    EXPECT_EQ(TContrast::DefaultGray(0), 127);
    EXPECT_EQ(TContrast::DefaultGray(99), 255);

    // These values are ignored rather than limited to the nearest end, so the 10 selected above
    // stays.
    for (const int outside : {-1, 100, 1000}) {
        table.SetContrast(outside);
        EXPECT_EQ(table.Contrast(), 10) << outside;
    }
}

TEST_F(Contrast, FileReplacesTheTableByItsPairs)
{
    // Only contrast 50 has both keys; 20 lacks its off grey. The background key is read
    // without regard to the case of its section.
    WriteText(File(QStringLiteral("CONTRAST.INI")), QStringLiteral("[GrayOn]\n20=180\n50=40\n"
                                                                   "[GrayOff]\n50=200\n"
                                                                   "[background]\nMeanLuminance=90\n"));
    TContrast table;
    // The file is asked for in lower case but lies on disk in upper case. FileName then gives the
    // spelling on disk, which the IniValue call below relies on.
    table.LoadFromFile(File());
    EXPECT_EQ(QFileInfo(table.FileName()).fileName(), QStringLiteral("CONTRAST.INI"));
    // The file holds on 40 and off 200; the pair is swapped on loading so that on is the brighter.
    ExpectPairs(table, {{50, 200, 40}});
    EXPECT_EQ(table.MeanBack(), 90);
    // Reading changes nothing in the file.
    EXPECT_EQ(IniValue(table.FileName(), QStringLiteral("GrayOn"), QStringLiteral("50")), QStringLiteral("40"));
}

TEST_F(Contrast, FileWithoutPairsOrOutOfRangeValues)
{
    struct Case
    {
        const char *Text;
        std::initializer_list<Pair> Pairs;
        int MeanBack;
    };
    // Contrast 8 traced: on -20 becomes 0, off 999 becomes 255, and the swap then gives 255 and 0.
    // The background tells whether the file was used at all: 127 belongs to the defaults, 128 to a
    // file with pairs but no background.
    const Case cases[] = {
        // No pair at all: the defaults, whatever the file says of the background.
        {"[Background]\nMeanLuminance=90\n", {{3, 131, 124}, {30, 166, 89}, {60, 204, 51}, {99, 255, 0}}, 127},
        // Values beyond a grey are limited before the swap; a missing background is 128.
        {"[GrayOn]\n7=300\n8=-20\n[GrayOff]\n7=10\n8=999\n", {{7, 255, 10}, {8, 255, 0}}, 128},
        {"[GrayOn]\n5=100\n[GrayOff]\n5=50\n[BackGround]\nMeanLuminance=400\n", {{5, 100, 50}}, 255},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Text);
        WriteText(File(), QString::fromLatin1(c.Text));
        // A new table each round, so that pairs of one case cannot show up in the next.
        TContrast table;
        table.LoadFromFile(File());
        ExpectPairs(table, c.Pairs);
        EXPECT_EQ(table.MeanBack(), c.MeanBack);
    }
}

TEST_F(Contrast, MissingFileIsWrittenWithTheTable)
{
    TContrast table;
    table.LoadFromFile(File());
    // The expected list is in text order of the whole entries: 30 stands before 3 because the
    // digit 0 sorts before the equals sign.
    EXPECT_EQ(IniEntries(File()), QStringList({
                                      QStringLiteral("Background/MeanLuminance=127"),
                                      QStringLiteral("GrayOff/30=89"),
                                      QStringLiteral("GrayOff/3=124"),
                                      QStringLiteral("GrayOff/60=51"),
                                      QStringLiteral("GrayOff/99=0"),
                                      QStringLiteral("GrayOn/30=166"),
                                      QStringLiteral("GrayOn/3=131"),
                                      QStringLiteral("GrayOn/60=204"),
                                      QStringLiteral("GrayOn/99=255"),
                                  }));

    // An empty name only forgets the file.
    table.LoadFromFile(QString());
    EXPECT_TRUE(table.FileName().isEmpty());
    // With the name forgotten, the 10 stays in memory and the file keeps its 127.
    table.SetMeanBack(10);
    EXPECT_EQ(IniValue(File(), QStringLiteral("Background"), QStringLiteral("MeanLuminance")), QStringLiteral("127"));
}

TEST_F(Contrast, WritesAreLimitedSwappedAndReachTheFile)
{
    TContrast table;
    table.LoadFromFile(File());
    // Reads the value from the file at each call, so a check right after a setter shows that the
    // setter itself has written.
    const auto stored = [this](const char *Section, int C) {
        return IniValue(File(), QLatin1String(Section), QString::number(C));
    };

    table.SetContrast(30);
    table.SetOnValue(50); // below off 89: the pair swaps
    EXPECT_EQ(table.OnValue(), 89);
    EXPECT_EQ(table.OffValue(), 50);
    EXPECT_EQ(stored("GrayOn", 30), QStringLiteral("89"));
    EXPECT_EQ(stored("GrayOff", 30), QStringLiteral("50"));

    table.SetOffValue(300); // limited to 255, then above on: swapped again
    EXPECT_EQ(table.OnValue(), 255);
    EXPECT_EQ(table.OffValue(), 89);
    EXPECT_EQ(stored("GrayOn", 30), QStringLiteral("255"));
    EXPECT_EQ(stored("GrayOff", 30), QStringLiteral("89"));

    // Limited to 0, which is below on 255, so nothing swaps; contrast 30 ends at 255 and 0, as the
    // reload below expects.
    table.SetOffValue(-7);
    EXPECT_EQ(table.OffValue(), 0);
    EXPECT_EQ(stored("GrayOff", 30), QStringLiteral("0"));

    // A contrast without entry: the partner keeps the grey it showed.
    table.SetContrast(10);
    // Setting one grey makes an entry for contrast 10 with both greys: the given 150 and the
    // default 115.
    table.SetOnValue(150);
    EXPECT_EQ(table.OnValue(), 150);
    EXPECT_EQ(table.OffValue(), 115);
    EXPECT_EQ(stored("GrayOff", 10), QStringLiteral("115"));
    // Ordered by number; as text, 10 would stand before 3.
    EXPECT_EQ(table.Items(), QStringList({"3", "10", "30", "60", "99"}));

    // 128 has to stay last, because the reloaded table is checked for it below.
    for (const auto &[value, limited] : {std::pair{-3, 0}, std::pair{256, 255}, std::pair{128, 128}}) {
        table.SetMeanBack(value);
        EXPECT_EQ(table.MeanBack(), limited);
        EXPECT_EQ(IniValue(File(), QStringLiteral("Background"), QStringLiteral("MeanLuminance")),
                  QString::number(limited));
    }

    // The file reads back as the table stands.
    TContrast again;
    again.LoadFromFile(File());
    ExpectPairs(again, {{3, 131, 124}, {10, 150, 115}, {30, 255, 0}, {60, 204, 51}, {99, 255, 0}});
    EXPECT_EQ(again.MeanBack(), 128);
}

TEST_F(Contrast, FileThatCannotBeWrittenKeepsTheTable)
{
    // A folder that is a file: no write can succeed, whoever runs the test.
    WriteText(File(QStringLiteral("plain")), QStringLiteral("x"));
    const QString name = File(QStringLiteral("plain/contrast.ini"));
    SetLogMask(0x1000);
    TContrast table;
    table.LoadFromFile(name);
    table.SetContrast(60);
    // 210 lies above the off grey 51, so no swap interferes: the new value stays in the table
    // although the write fails.
    table.SetOnValue(210);
    EXPECT_EQ(table.OnValue(), 210);
    EXPECT_FALSE(QFileInfo::exists(name));
    EXPECT_FALSE(LogTexts().filter(QStringLiteral("Contrast file not written")).isEmpty());
}

} // namespace
