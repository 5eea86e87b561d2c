/*
 * Checks the functions that work on a channel table: mask, comparison, defaults, and reading and
 * writing an ini section. The tables are indexed from 0 while the ini keys number the channels
 * from 1, so t[1] goes with Enbl2 and Name2. IniOf fills an ini held in memory and LinesOf reads
 * its text back, so the tests need no folder and share no state. The round trips write a table,
 * read it again with defaults that differ from it, and compare the two.
 */
#include "devices/amplifier/ampl_channels.h"

#include "common/ini/ext_inifile.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace {

// In memory only: the file name never exists and nothing calls UpdateFile.
std::unique_ptr<TExtMemInifile> IniOf(const QStringList &Lines)
{
    auto ini = std::make_unique<TExtMemInifile>(QStringLiteral("/nonexistent/amplifier_channels_test.ini"));
    ini->SetStrings(Lines);
    return ini;
}

QStringList LinesOf(const TExtMemInifile &Ini)
{
    QStringList lines;
    Ini.GetStrings(lines);
    return lines;
}

TEST(AmplChannels, MaskCountsActiveChannelsWithinTheCount)
{
    TAmplChannels t;
    t[0].Active = true;
    t[2].Active = true;
    t[5].Active = true;
    // Entry n is bit n: entries 0, 2 and 5 give 0x01 + 0x04 + 0x20 = 0x25, and a count of 4 drops
    // the 0x20.
    EXPECT_EQ(AmplChannelMask(t, 4), 0x05);
    EXPECT_EQ(AmplChannelMask(t, 8), 0x25);
    EXPECT_EQ(AmplChannelMask(t, 0), 0);
}

TEST(AmplChannels, DifferIgnoresRightLeftCodesAndLaterChannels)
{
    TAmplChannels base;
    // The low-pass comes before the high-pass here: 300 Hz low-pass, 1 Hz high-pass. Both are
    // plain numbers, so a swap would still compile.
    SetDefaultAmplChannels(base, 1e-3f, 300, 1);
    const struct
    {
        const char *What;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*Change)(TAmplChannels &);
        // How many entries are compared: the last case changes entry 4 with a count of 4, which
        // covers entries 0 to 3.
        int Count;
        bool Differ;
    } cases[] = {
        {"nothing", [](TAmplChannels &) {}, 8, false},
        {"name", [](TAmplChannels &t) { t[1].Name = QStringLiteral("Fz"); }, 8, true},
        {"active", [](TAmplChannels &t) { t[2].Active = true; }, 8, true},
        {"range", [](TAmplChannels &t) { t[0].Range = 2e-3f; }, 1, true},
        {"high-pass", [](TAmplChannels &t) { t[0].HPass = 0.5f; }, 1, true},
        {"low-pass", [](TAmplChannels &t) { t[0].LPass = 100; }, 1, true},
        {"right/left code", [](TAmplChannels &t) { t[0].RLCode = QStringLiteral("R"); }, 8, false},
        {"beyond the count", [](TAmplChannels &t) { t[4].Range = 1; }, 4, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TAmplChannels other = base;
        c.Change(other);
        EXPECT_EQ(AmplChannelsDiffer(base, other, c.Count), c.Differ);
    }
}

TEST(AmplChannels, DefaultsSwitchOnChannelOneOnly)
{
    TAmplChannels t;
    // Set beforehand to show that the defaults clear an old code.
    t[3].RLCode = QStringLiteral("L");
    SetDefaultAmplChannels(t, 5e-3f, 100, 0.5f);
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        const TAmplChannel &c = t[size_t(n - 1)];
        EXPECT_EQ(c.Name, QStringLiteral("C%1").arg(n));
        EXPECT_EQ(c.Active, n == 1);
        EXPECT_FLOAT_EQ(c.Range, 5e-3f);
        EXPECT_FLOAT_EQ(c.LPass, 100);
        EXPECT_FLOAT_EQ(c.HPass, 0.5f);
        EXPECT_TRUE(c.RLCode.isEmpty());
    }
}

TEST(AmplChannels, ReadTakesKeysAndDefaults)
{
    const auto ini = IniOf({
        QStringLiteral("[Amplifier]"),
        QStringLiteral("Enbl1=0"),
        QStringLiteral("Enbl2=1"),
        QStringLiteral("Enbl3=-1"),
        QStringLiteral("Name2=ABCDEFGHIJKL"),
        QStringLiteral("Range2=0.002"),
        QStringLiteral("HPass2=0.5"),
        QStringLiteral("LPass2=1000"),
        QStringLiteral("RLCod2=RLX"),
        QStringLiteral("[Step]"),
        QStringLiteral("Name1=Oz"),
    });
    TAmplChannels t;
    // An empty section name means [Amplifier]. Names are cut to 10 characters and codes to 2, so
    // ABCDEFGHIJKL ends at J and RLX becomes RL.
    ReadAmplChannels(*ini, QString(), t, 1e-3f, 300, 1);
    EXPECT_FALSE(t[0].Active);
    EXPECT_TRUE(t[1].Active);
    EXPECT_FALSE(t[2].Active); // -1 stands for a missing key: only channel 1 is switched on
    EXPECT_FALSE(t[3].Active);
    EXPECT_EQ(t[1].Name, QStringLiteral("ABCDEFGHIJ"));
    EXPECT_FLOAT_EQ(t[1].Range, 0.002f);
    EXPECT_FLOAT_EQ(t[1].HPass, 0.5f);
    EXPECT_FLOAT_EQ(t[1].LPass, 1000);
    EXPECT_EQ(t[1].RLCode, QStringLiteral("RL"));
    // Channel 5 has no keys: its name is made from its number and its values come from the
    // arguments.
    EXPECT_EQ(t[4].Name, QStringLiteral("C5"));
    EXPECT_FLOAT_EQ(t[4].Range, 1e-3f);
    EXPECT_FLOAT_EQ(t[4].LPass, 300);
    EXPECT_FLOAT_EQ(t[4].HPass, 1);

    // The table still holds the first read. [Step] has no Enbl keys, so channel 1 is switched on
    // and channel 2, on until now, goes off: a read leaves no old switch state behind.
    ReadAmplChannels(*ini, QStringLiteral("Step"), t, 1e-3f, 300, 1);
    EXPECT_EQ(t[0].Name, QStringLiteral("Oz"));
    EXPECT_TRUE(t[0].Active);
    EXPECT_FALSE(t[1].Active);
}

TEST(AmplChannels, WriteErasesTheSectionAndWritesEveryChannel)
{
    const auto ini = IniOf({QStringLiteral("[Amplifier]"), QStringLiteral("Stale=1")});
    TAmplChannels t;
    SetDefaultAmplChannels(t, 20, 300, 50);
    t[1].Active = true;
    t[1].Name = QStringLiteral("Fz");
    t[1].RLCode = QStringLiteral("R");
    WriteAmplChannels(*ini, QString(), t);
    const QStringList lines = LinesOf(*ini);
    EXPECT_FALSE(lines.contains(QStringLiteral("Stale=1")));
    // An empty code still gets its line, and channels that are off are written too.
    for (const char *line : {"Enbl1=1", "Name1=C1", "Range1=20", "HPass1=50", "LPass1=300", "RLCod1=", "Enbl2=1",
                             "Name2=Fz", "RLCod2=R", "Enbl8=0", "Name8=C8", "LPass8=300"})
        EXPECT_TRUE(lines.contains(QLatin1String(line))) << line;

    TAmplChannels back;
    // The defaults of 1 match none of the written ranges or filters, so a key that was not found
    // would show as a difference.
    ReadAmplChannels(*ini, QString(), back, 1, 1, 1);
    EXPECT_FALSE(AmplChannelsDiffer(t, back, 8));
    // Compared on its own, because AmplChannelsDiffer ignores the codes.
    EXPECT_EQ(back[1].RLCode, QStringLiteral("R"));
}

TEST(AmplChannels, FilterCornersAndRangesKeepTheirValueOverSaves)
{
    const struct
    {
        float Range, HPass, LPass;
        const char *Range1, *HPass1, *LPass1;
    } cases[] = {
        {0.00125f, 1.25f, 12.5f, "0.00125", "1.25", "12.5"},
        {5e-5f, 0.05f, 1000, "5E-5", "0.05", "1000"},
        {0.002f, 0.16f, 312.5f, "0.002", "0.16", "312.5"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.HPass1);
        TAmplChannels t;
        SetDefaultAmplChannels(t, c.Range, c.LPass, c.HPass);
        const auto ini = IniOf({});
        // The second pass saves what the first one read back, so a value that shifts in its text
        // form would show after two saves.
        for (int save = 1; save <= 2; ++save) {
            WriteAmplChannels(*ini, QString(), t);
            ReadAmplChannels(*ini, QString(), t, 1, 1, 1);
        }
        const QStringList lines = LinesOf(*ini);
        EXPECT_TRUE(lines.contains(QStringLiteral("Range1=") + QLatin1String(c.Range1)))
            << lines.join(' ').toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral("HPass1=") + QLatin1String(c.HPass1)));
        EXPECT_TRUE(lines.contains(QStringLiteral("LPass1=") + QLatin1String(c.LPass1)));
        // Compared exactly, not within float tolerance: the short text must give back the very
        // same float.
        EXPECT_EQ(t[0].Range, c.Range);
        EXPECT_EQ(t[0].HPass, c.HPass);
        EXPECT_EQ(t[0].LPass, c.LPass);
    }
}

} // namespace
