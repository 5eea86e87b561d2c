/*
 * Pins down the fixed tables of the stimulator code and the list operations that work without any
 * configuration. The first tests look up rows, type names, patterns and trigger names, including
 * indexes just outside each range. The list tests then fill a TStimDevs by hand and translate
 * between device index, pattern index and the one-byte stimulus code. Row numbers count from 1,
 * while list and pattern indexes count from 0.
 */
#include "common/stimdevs/def_dc.h"
#include "common/stimdevs/filter_masks.h"
#include "common/stimdevs/stim_devs.h"
#include "common/stimdevs/stim_patterns.h"
#include "common/stimdevs/trigger_names.h"

#include <QSet>

#include <gtest/gtest.h>

// The set drops duplicates, so a repeated name would leave fewer than 28 entries. Rows 0 and 29
// give null, which makes 1 to 28 the valid range.
TEST(StimDevsTables, DefinitionRowsAreUniqueKeysAndEndWithUnknown)
{
    QSet<QString> names;
    for (const TDefDC &row : DefDCTable)
        names.insert(QString::fromLatin1(row.Name));
    EXPECT_EQ(names.size(), 28); // each row has its own key in Stimulators

    ASSERT_NE(DefDCRow(1), nullptr);
    EXPECT_STREQ(DefDCRow(1)->Name, "Monitor");
    EXPECT_EQ(DefDCRow(1)->ProgramMask, 0xA000FFu);
    EXPECT_STREQ(DefDCRow(5)->Name, "Ganzfeld G380");
    EXPECT_EQ(DefDCRow(5)->ProgramMask, 0x1400023u);
    EXPECT_EQ(DefDCRow(16)->Flag, 1);
    EXPECT_EQ(DefDCRow(16)->HwGroup, 0x0B);
    EXPECT_STREQ(DefDCRow(28)->Name, "Unknown");
    EXPECT_EQ(DefDCRow(28)->TypeCode, 255);
    EXPECT_EQ(DefDCRow(0), nullptr);
    EXPECT_EQ(DefDCRow(29), nullptr);
}

// The first row with the type code supplies the name, and a code without a row becomes "ST_" plus
// the number. Code 256 must not be cut to a byte, as it would turn into 0 and read "Monitor".
TEST(StimDevsTables, StimTypeNames)
{
    const struct
    {
        int code;
        const char *name;
    } cases[] = {
        {26, "Ganzfeld G380"}, {-1, "ST_-1"},    {0, "Monitor"}, {23, "Ganzfeld G370 HF"}, // first of two rows
        {42, "Extern"},        {255, "Unknown"}, {24, "ST_24"},  {113, "Pattern HH (LX2)"}, {256, "ST_256"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetStimTypeName(c.code), QString::fromLatin1(c.name)) << c.code;
}

// The codes are not in rising order: index 6 holds code 9 and index 7 holds code 7, so an index
// cannot be computed from a code. The blanks inside and behind the names belong to them.
TEST(StimDevsTables, PatternTableKeepsOrderAndBlanks)
{
    const int codes[StimPatternCount] = {1, 2, 3, 4, 5, 6, 9, 7, 8, 80, 83, 81, 84};
    for (int i = 0; i < StimPatternCount; ++i) {
        EXPECT_EQ(StimPatternTable[size_t(i)].Code, codes[i]) << i;
        EXPECT_EQ(StimPatternIndex(codes[i]), i);
        EXPECT_LE(std::strlen(StimPatternTable[size_t(i)].Name), 32u);
    }
    EXPECT_EQ(StimPatternName(5), QStringLiteral("Dartboard  Patt-Rev."));
    EXPECT_EQ(StimPatternName(11), QStringLiteral("Hexagon    Focal Spot"));
    EXPECT_EQ(StimPatternName(12), QStringLiteral("Free Focal Spot      "));
    EXPECT_EQ(StimPatternName(13), QString());
    EXPECT_EQ(StimPatternIndex(0), -1);
    EXPECT_EQ(StimPatternIndex(82), -1);
}

TEST(StimDevsTables, TriggerNames)
{
    EXPECT_EQ(TriggerInputName(0), QStringLiteral("FOOT"));
    EXPECT_EQ(TriggerInputName(4), QStringLiteral("N.C."));
    EXPECT_EQ(TriggerInputName(5), QStringLiteral("G380SC"));
    EXPECT_EQ(TriggerInputName(6), QString());
    EXPECT_EQ(TriggerSourceName(2), QStringLiteral("SBC"));
    EXPECT_EQ(TriggerSourceName(5), QStringLiteral("Ext"));
    EXPECT_EQ(TriggerSourceName(-1), QString());
    EXPECT_EQ(TriggerOutputName(0), QStringLiteral("Off"));
    EXPECT_EQ(TriggerOutputName(6), QStringLiteral("ExtOut"));
    EXPECT_EQ(TriggerOutputName(7), QString());
}

// The expected masks are sums of group bits. Bit 4 is in each of them, the stimulator PC adds 1,
// kind 2 adds 8, kind 3 adds 16, boards 1 and 2 add 2, and board 3 adds 32. So a stimulator PC
// with kind 2 and board 3 gives 1 + 4 + 8 + 32 = 45.
TEST(StimDevsTables, FilterMaskByHardware)
{
    const struct
    {
        bool all, stimPC;
        uint8_t adu, board;
        int mask;
    } cases[] = {
        {true, false, 0, 0, 63}, {true, true, 3, 3, 63}, // every group regardless of hardware
        {false, false, 0, 0, 4}, {false, true, 0, 0, 5},  {false, false, 2, 0, 12}, {false, false, 3, 0, 20},
        {false, false, 1, 1, 6}, {false, false, 1, 2, 6}, {false, false, 1, 3, 36}, {false, true, 2, 3, 45},
        {false, false, 4, 0, 4}, {false, true, 3, 1, 23},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TStimDevs::GetFilterMask(c.all, c.stimPC, TAduKind(c.adu), TConnectorBoard(c.board)), c.mask)
            << c.all << c.stimPC << int(c.adu) << int(c.board);
}

namespace {
// G370 (type 22), monitor, external: every group available, all programs.
void FillSmallList(TStimDevs &devs, bool withMonitor)
{
    // The monitor comes second on purpose of the index checks: G370 is 0, the monitor 1 and the
    // external device 2, or 1 when the monitor is left out.
    devs.AddDefDev(2, 0, hgAllGroups, true, 2);
    if (withMonitor) devs.AddDefDev(1, 0, hgAllGroups, true, 2);
    devs.AddDefDev(16, 0, hgAllGroups, false, 2);
}
} // namespace

// A device is added when its program mask fits the filter and its hardware group shares a bit with
// the hardware mask. Group 4 against mask 3 shares none, so "NoHw" is dropped, while 4 against 4
// keeps "Hw". A filter of 0 lets any program through, and IndexOf ignores case.
TEST(StimDevsList, AddDevFiltersByProgramAndHardware)
{
    TStimDevs devs;
    devs.AddDev(StimDevMaskMosquel, "G370", 22, 16, 3, 63, true, 0x23, 0, 2); // other program
    devs.AddDev(StimDevMaskMosquel, "Odd", 255, 240, 1, 63, true, 0, 0, 2);   // unknown type passes
    devs.AddDev(0, "Any", 22, 16, 3, 63, true, 0x23, 0, 2);                   // no program filter
    devs.AddDev(StimDevMaskVantrel, "NoHw", 26, 20, 4, 3, true, 0x23, 0, 2);  // group not driven
    devs.AddDev(StimDevMaskVantrel, "Hw", 26, 20, 4, 4, false, 0x23, 0, 1);
    ASSERT_EQ(devs.Count(), 3);
    EXPECT_EQ(devs.Strings(0), QStringLiteral("Odd"));
    EXPECT_EQ(devs.Strings(1), QStringLiteral("Any"));
    EXPECT_EQ(devs.Strings(2), QStringLiteral("Hw"));
    EXPECT_TRUE(devs.GetDev(2)->Available);
    EXPECT_FALSE(devs.GetDev(2)->Enabled);
    EXPECT_EQ(devs.GetDev(2)->TriggerMode, 1);
    EXPECT_EQ(devs.IndexOf(QStringLiteral("hw")), 2);
    EXPECT_EQ(devs.IndexOf(QStringLiteral("G370")), -1);
    EXPECT_EQ(devs.GetDev(3), nullptr);
    EXPECT_EQ(devs.GetDev(-1), nullptr);
    EXPECT_EQ(devs.Strings(3), QString());

    devs.AddDefDev(0, 0, 63, true, 2);
    devs.AddDefDev(29, 0, 63, true, 2);
    EXPECT_EQ(devs.Count(), 3);
    devs.ClearDevs();
    EXPECT_EQ(devs.Count(), 0);
}

// A pattern code leads to the monitor and sets the pattern index, otherwise a device with that
// type code is taken, and failing that the last device. Without a monitor, code 80 therefore ends
// at the last device with pattern -1.
TEST(StimDevsList, IndexOfStimCode)
{
    TStimDevs devs;
    FillSmallList(devs, true);
    const struct
    {
        uint8_t code;
        int index, pattern;
    } cases[] = {
        {80, 1, 9},                           // pattern code: the monitor
        {84, 1, 12}, {1, 1, 0},  {22, 0, -1}, // device type code
        {42, 2, -1}, {0, 1, -1},              // the monitor's own type code is no pattern
        {99, 2, -1},                          // nothing fits: the last device
    };
    for (const auto &c : cases) {
        // Starts at a value no case expects, so a call that leaves it unwritten is noticed.
        int pattern = 77;
        EXPECT_EQ(devs.IndexOfStimCode(c.code, pattern), c.index) << int(c.code);
        EXPECT_EQ(pattern, c.pattern) << int(c.code);
    }

    TStimDevs noMonitor;
    FillSmallList(noMonitor, false);
    int pattern = 0;
    EXPECT_EQ(noMonitor.IndexOfStimCode(80, pattern), 1);
    EXPECT_EQ(pattern, -1);

    TStimDevs empty;
    EXPECT_EQ(empty.IndexOfStimCode(22, pattern), -1);
    EXPECT_EQ(pattern, -1);
}

// The way back from index to code. For the monitor the pattern index is held within 0 to 12, so 20
// becomes 12 and gives code 84. Other devices return their type code and pattern -1, and an index
// outside the list means the last device.
TEST(StimDevsList, GetStimCode)
{
    TStimDevs devs;
    FillSmallList(devs, true);
    const struct
    {
        int index, patternIn;
        int used;
        uint8_t code;
        int patternOut;
    } cases[] = {
        {1, 20, 1, 84, 12},                                                         // monitor: pattern index clamped
        {1, -5, 1, 1, 0},   {1, 9, 1, 80, 9}, {0, 5, 0, 22, -1}, {7, 3, 2, 42, -1}, // outside: the last device
        {-1, 3, 2, 42, -1},
    };
    for (const auto &c : cases) {
        uint8_t code = 0;
        int pattern = c.patternIn;
        EXPECT_EQ(devs.GetStimCode(c.index, code, pattern), c.used) << c.index;
        EXPECT_EQ(code, c.code) << c.index;
        EXPECT_EQ(pattern, c.patternOut) << c.index;
    }

    // An empty list must not be dereferenced.
    TStimDevs empty;
    uint8_t code = 0;
    int pattern = 4;
    EXPECT_EQ(empty.GetStimCode(0, code, pattern), -1);
    EXPECT_EQ(code, 255);
    EXPECT_EQ(pattern, -1);
}

// The EXT2 added here is on and shares id 0xF0 with the external device, yet the answer is false,
// because the earlier entry decides. An id that is not in the list also gives false.
TEST(StimDevsList, IsDevEnabledTakesTheFirstDeviceOfTheId)
{
    TStimDevs devs;
    FillSmallList(devs, true);
    devs.AddDev(0, "EXT2", 0, 0xF0, 0x0B, 63, true, 0x63, 1, 2);
    EXPECT_TRUE(devs.IsDevEnabled(0x10));
    EXPECT_FALSE(devs.IsDevEnabled(0xF0)); // "Extern" comes first and is off
    EXPECT_FALSE(devs.IsDevEnabled(0x14));
}
