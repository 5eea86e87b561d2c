/*
 * Checks the EOG record on its own: its default program, the sizes derived from it, the limits on
 * the settings, the channel mapping, the light codes and what Clear resets. The program fields are
 * plain members, so a test assigns them and then calls RecalcSizes, which turns them into ticks,
 * blocks and sample counts and sizes the arrays. It refuses the settings that SettingsError names
 * by throwing ERangeError. Channels, blocks and samples count from 1 in the record's methods,
 * while the arrays count from 0.
 */
#include "eog_fixture.h"

#include <functional>
#include <limits>

using namespace eogtest;

namespace {

TEST(EOGRecord, TheConstructorSetsTheDefaultProgramAndSizes)
{
    TEOGData r;
    EXPECT_EQ(r.CheckType, QStringLiteral("EOG"));
    EXPECT_EQ(r.DataVersion, QStringLiteral("1.1"));
    EXPECT_TRUE(r.Empty);
    EXPECT_FALSE(r.Stored);
    EXPECT_EQ(r.ProtocolVersion, 0x20180310);
    EXPECT_EQ(r.SaccadeTime, 1.5f);
    EXPECT_EQ(r.SOPause, 20);
    EXPECT_EQ(r.DarkTime, 15);
    EXPECT_EQ(r.LightTime, 15);
    EXPECT_EQ(r.DAdapt, 5);
    EXPECT_EQ(r.GetLAdapt(), 5);
    EXPECT_EQ(r.GetLPAdapt(), 0);
    EXPECT_TRUE(r.SOEnabled && r.FOEnabled && r.NRFilter && r.SpikeFilter && r.ShowVoltagePerDegree);
    EXPECT_EQ(r.Cycles, 12);
    EXPECT_EQ(r.CycleTime, 75);
    EXPECT_EQ(r.Viewangle, 30);
    EXPECT_EQ(r.AutoSmooth, 3);
    EXPECT_EQ(r.SmoothCount, 0);
    EXPECT_EQ(r.ARMax, 90);
    EXPECT_EQ(r.RightChannel, 0);
    EXPECT_EQ(r.LeftChannel, 0);
    EXPECT_TRUE(r.ProtocolFile.isEmpty());
    // 1.5 s ticks and a 20 s pause: 26 ticks, 5 blocks of 5, 25 ticks a minute.
    EXPECT_EQ(r.TickMs, 1500);
    EXPECT_EQ(r.SamplesPerTick, 50);
    EXPECT_EQ(r.TicksPerBlock, 5);
    EXPECT_EQ(r.BlocksPerMinute, 5);
    EXPECT_EQ(r.TicksPerMinute, 25);
    // 15 dark minutes of 25 ticks give 375 ticks, and 30 minutes in all of 5 blocks give 150
    // blocks. One 75 s cycle holds 50 ticks of 1.5 s, so 12 cycles make 600.
    EXPECT_EQ(r.DarkTicks, 375);
    EXPECT_EQ(r.BlockCount, 150);
    EXPECT_EQ(r.FOTicksPerCycle, 50);
    EXPECT_EQ(r.FOTickCount, 600);
    // The raw arrays hold one tick more than the 750 of the run: 751 ticks of 50 samples are
    // 37550. The tick arrays below have no such extra entry.
    EXPECT_EQ(r.RawSampleCount, 751 * 50);
    EXPECT_EQ(r.TickAmpRight.size(), 750u);
    EXPECT_EQ(r.FOCurveLeft.size(), 600u);
    EXPECT_EQ(r.HighLevelLeft.size(), 150u);
    EXPECT_EQ(r.RawLeft.size(), size_t(751 * 50));
    for (int n : {1, 2}) {
        const TAmplChannel &c = r.Channel(n);
        EXPECT_EQ(c.Name, n == 1 ? QStringLiteral("R") : QStringLiteral("L"));
        EXPECT_TRUE(c.Active);
        EXPECT_EQ(c.Range, 0.002f);
        EXPECT_EQ(c.HPass, 0.05f);
        EXPECT_EQ(c.LPass, 30.0f);
    }
    EXPECT_EQ(r.ParamNames, (QStringList{"Electrodes", "Pupilsize", "Dilated"}));
    EXPECT_EQ(r.ParamDefaults, (QStringList{"", "not meas.", "Yes"}));
    EXPECT_EQ(r.ParamModes, (QList<uint8_t>{3, 3, 1}));
}

TEST(EOGRecord, RecalcSizesDerivesTheBlocksEitherWay)
{
    const struct
    {
        float saccade;
        // A ticksPerBlock above 0 leads and the blocks a minute are derived from it; 0 hands the
        // lead to blocksPerMinute. The ticks left over in a minute are dropped, so ticksPerMinute
        // is the product of the two results.
        int pause, ticksPerBlock, blocksPerMinute;
        int tickMs, ticksPerMinute, outTicksPerBlock, outBlocksPerMinute;
    } cases[] = {
        {1.5f, 20, 5, 0, 1500, 25, 5, 5},   // 26 ticks rounded down to 5 blocks of 5
        {1.5f, 20, 0, 4, 1500, 24, 6, 4},   // 26 ticks div 4 blocks: 6 ticks a block
        {1.5f, 5, 5, 0, 1500, 30, 5, 6},    // a pause below 10 s counts as 10 s: 33 ticks
        {0, 20, 8, 0, 1000, 40, 8, 5},      // 0 s ticks become 1 s: 40 ticks
        {2.0f, 59, 5, 0, 2000, 0, 5, 0},    // no whole block a minute
        {0.7f, 30, 3, 0, 699, 42, 3, 14},   // the single 0.7 lies below 0.7: Trunc gives 699
        {1.001f, 20, 1, 0, 1001, 39, 1, 39} // and 1.001 above 1.001: 1001
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.saccade);
        TEOGData r;
        r.SaccadeTime = c.saccade;
        r.SOPause = c.pause;
        r.TicksPerBlock = c.ticksPerBlock;
        r.BlocksPerMinute = c.blocksPerMinute;
        // Set by hand so that the check below proves RecalcSizes clears it; a new record already
        // has false here.
        r.Stored = true;
        r.RecalcSizes();
        EXPECT_FALSE(r.Stored);
        EXPECT_EQ(r.TickMs, c.tickMs);
        EXPECT_EQ(r.TicksPerMinute, c.ticksPerMinute);
        EXPECT_EQ(r.TicksPerBlock, c.outTicksPerBlock);
        EXPECT_EQ(r.BlocksPerMinute, c.outBlocksPerMinute);
        EXPECT_EQ(r.BlockCount, 30 * c.outBlocksPerMinute);
        EXPECT_EQ(r.DarkTicks, 15 * c.ticksPerMinute);
    }
}

TEST(EOGRecord, RecalcSizesZeroesTheDataAndResultsAndKeepsArraysOfTheSameLength)
{
    TEOGData r;
    FillCompact(r, true);
    r.DarkValidBlocks = 3;
    const float *raw = r.RawRight.data();
    r.ProtocolVersion = 0x20090101;
    r.RecalcSizes();
    EXPECT_EQ(r.RawRight.data(), raw) << "zeroed in place";
    EXPECT_EQ(r.RawRight, std::vector<float>(202, 0.0f));
    EXPECT_EQ(r.HighLevelLeft, std::vector<TIndexedValue>(20));
    EXPECT_EQ(r.FOCurveRight, std::vector<float>(8, 0.0f));
    EXPECT_EQ(r.ResultRight, TEOGResult());
    EXPECT_EQ(r.ReservedA, 0);
    EXPECT_EQ(r.DarkValidBlocks, 0);
    EXPECT_EQ(r.ProtocolVersion, EOGVersion::Current);
    r.SOEnabled = false;
    r.RecalcSizes();
    EXPECT_EQ(r.RawSampleCount, 0);
    EXPECT_TRUE(r.RawLeft.empty());
}

TEST(EOGRecord, SettingsOutsideTheLimitsAreNamedAndNeverSized)
{
    const struct
    {
        std::function<void(TEOGData &)> set;
        const char *error;
    } cases[] = {
        {[](TEOGData &r) { r.SaccadeTime = 0.4f; }, "SaccadeTime 0.4 outside 0.5..10"},
        {[](TEOGData &r) { r.SaccadeTime = 11; }, "SaccadeTime 11 outside 0.5..10"},
        {[](TEOGData &r) { r.SaccadeTime = std::numeric_limits<float>::quiet_NaN(); }, "SaccadeTime nan outside"},
        {[](TEOGData &r) { r.SOPause = 60; }, "SOPause 60 outside 0..59"},
        {[](TEOGData &r) { r.DarkTime = 61; }, "DarkTime 61 outside 0..60"},
        {[](TEOGData &r) { r.LightTime = -1; }, "LightTime -1 outside 0..60"},
        {[](TEOGData &r) { r.DAdapt = 100; }, "DAdapt 100 outside 0..60"},
        {[](TEOGData &r) { r.SetLAdapt(61); }, "LAdapt 61 outside 0..60"},
        {[](TEOGData &r) { r.SetLPAdapt(65535); }, "LPAdapt 65535 outside 0..60"},
        {[](TEOGData &r) { r.SamplesPerTick = 0; }, "SamplesPerTick 0 outside 1..1000"},
        {[](TEOGData &r) { r.SamplesPerTick = 1001; }, "SamplesPerTick 1001 outside 1..1000"},
        {[](TEOGData &r) { r.TicksPerBlock = 101; }, "TicksPerBlock 101 outside 0..100"},
        {[](TEOGData &r) { r.TicksPerBlock = 0, r.BlocksPerMinute = 0; }, "BlocksPerMinute 0 outside 1..120 with"},
        {[](TEOGData &r) { r.TicksPerBlock = 0, r.BlocksPerMinute = 121; }, "BlocksPerMinute 121 outside 1..120"},
        {[](TEOGData &r) { r.TicksPerBlock = 0, r.BlocksPerMinute = 30; }, "BlocksPerMinute 30 above 26 ticks"},
        {[](TEOGData &r) { r.Cycles = 101; }, "Cycles 101 outside 0..100"},
        {[](TEOGData &r) { r.CycleTime = 0; }, "CycleTime 0 outside 1..600"},
        {[](TEOGData &r) { r.CycleTime = 601; }, "CycleTime 601 outside 1..600"},
    };
    // The NaN row matters because an ordered comparison with NaN is false: a check written as
    // "below 0.5 or above 10" would let it through. The row with 30 blocks fails because 26 ticks
    // cannot give each block one.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error);
        TEOGData r;
        c.set(r);
        EXPECT_TRUE(r.SettingsError().startsWith(QLatin1String(c.error))) << r.SettingsError().toStdString();
        // RecalcSizes has to test the settings before it writes this size, so after the exception
        // the record still has its former block count, here 150.
        const int blocks = r.BlockCount;
        try {
            r.RecalcSizes();
            ADD_FAILURE() << "sized";
        } catch (const ERangeError &e) {
            EXPECT_TRUE(e.Message().startsWith(QLatin1String(c.error)));
        }
        EXPECT_EQ(r.BlockCount, blocks);
    }
    // An SO run without a block a minute is refused in a stored header only.
    TEOGData r;
    r.SaccadeTime = 2;
    r.SOPause = 59;
    // A 59 s pause leaves 1 s, too short for a 2 s tick, so no block fits. RecalcSizes accepts
    // that, and the plain check must agree with it.
    EXPECT_EQ(r.SettingsError(), QString());
    // The message says 0 although BlocksPerMinute still holds 5 from the constructor:
    // SettingsError works the value out from the settings and does not rely on an earlier
    // RecalcSizes.
    EXPECT_EQ(r.SettingsError(true), QStringLiteral("BlocksPerMinute 0 below 1 with SO: TicksPerBlock 5 above 0 ticks "
                                                    "a minute"));
    r.SOEnabled = false;
    EXPECT_EQ(r.SettingsError(true), QString());
}

// Both times share the one integer AdaptTimes: LPAdapt in the upper 16 bits, LAdapt in the lower
// 16. Each setter must replace its own half and leave the other. Merely or-ing the second LPAdapt
// of 60 into the first of 10 would read back as 62.
TEST(EOGRecord, AdaptHalvesKeepEachOther)
{
    TEOGData r;
    r.SetLPAdapt(10);
    r.SetLAdapt(3);
    EXPECT_EQ(r.GetLPAdapt(), 10);
    EXPECT_EQ(r.GetLAdapt(), 3);
    EXPECT_EQ(r.AdaptTimes, 10 * 65536 + 3);
    r.SetLPAdapt(60);
    EXPECT_EQ(r.GetLAdapt(), 3);
    EXPECT_EQ(r.GetLPAdapt(), 60);
}

// Block b starts at sample (b - 1) * 250 + 1, counted from 1, with 250 samples from 5 ticks of 50.
// An index into the raw arrays is one less.
TEST(EOGRecord, BlockStartSampleCountsWholeBlocksOfSamples)
{
    TEOGData r;
    EXPECT_EQ(r.BlockStartSample(1), 1);
    EXPECT_EQ(r.BlockStartSample(2), 251);
    EXPECT_EQ(r.BlockStartSample(150), 149 * 250 + 1);
}

TEST(EOGRecord, ChannelMappingEnablesTheEyesChannels)
{
    const struct
    {
        int count, right, left;
        int outLeft;
        QStringList names;
        // Channel n sets bit n - 1: channels 1 and 3 give 1 + 4 = 5, channels 1 and 4 give 1 + 8 =
        // 9.
        int mask;
    } cases[] = {
        {2, 2, 2, 1, {"Left", "Right"}, 3}, // equal: the next channel, wrapping
        {4, 1, 3, 3, {"Right", "(Off)", "Left", "(Off)"}, 5},
        {4, 4, 4, 1, {"Left", "(Off)", "(Off)", "Right"}, 9},
        {3, 1, 2, 2, {"Right", "Left", "(Off)"}, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mask);
        TScopedChannelCount count(c.count);
        TEOGData r;
        // Put on channel 1 alone; finding it on the others afterwards shows that the mapping
        // starts from a copy of channel 1.
        r.Channel(1).RLCode = QStringLiteral("OD");
        r.RightChannel = c.right;
        r.LeftChannel = c.left;
        // -1 for the range and 0 for the filters mean "leave as is"; the call further down passes
        // real values, which reach the unmapped channel too.
        r.ApplyChannelMapping(-1, 0, 0);
        EXPECT_EQ(r.LeftChannel, c.outLeft);
        QStringList names;
        for (int n = 1; n <= c.count; ++n) {
            names << r.Channel(n).Name;
            EXPECT_EQ(r.Channel(n).Range, 0.002f) << "filters kept";
            EXPECT_EQ(r.Channel(n).HPass, 0.05f);
            EXPECT_EQ(r.Channel(n).RLCode, QStringLiteral("OD")) << "a copy of channel 1";
        }
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(r.GetChannelMask(), c.mask);
        ASSERT_EQ(r.ChannelList.size(), 2);
        EXPECT_EQ(r.ChannelList[0].Channel, std::min(c.right, c.outLeft));
        EXPECT_EQ(r.ChannelList[1].Channel, std::max(c.right, c.outLeft));
    }
    TScopedChannelCount count(3);
    TEOGData r;
    r.RightChannel = 1;
    r.LeftChannel = 2;
    r.ApplyChannelMapping(0.005f, 0.1f, 50);
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(r.Channel(n).Range, 0.005f);
        EXPECT_EQ(r.Channel(n).HPass, 0.1f);
        EXPECT_EQ(r.Channel(n).LPass, 50.0f);
    }
    EXPECT_EQ(r.Channel(4).Name, QString()) << "beyond the channel count";
}

TEST(EOGRecord, ChannelListAndMaskFollowTheEnabledChannels)
{
    TScopedChannelCount count(4);
    TEOGData r;
    r.Channel(1).Active = true;
    r.Channel(2).Active = false;
    r.Channel(3).Active = true;
    r.Channel(3).Name = QStringLiteral("C3");
    r.Channel(5).Active = true; // beyond the channel count
    // The list holds its own copy of the channel names and numbers, so edits to Active or Name
    // need this call to show in it.
    r.RebuildChannelList();
    EXPECT_EQ(r.GetChannelMask(), 5);
    EXPECT_EQ(r.ChannelList, (QList<TUniData::TChannelItem>{{QStringLiteral("R"), 1}, {QStringLiteral("C3"), 3}}));
}

TEST(EOGRecord, LightsAndDilation)
{
    TEOGData r;
    // Entry 0 is for dilated pupils, entry 1 for undilated ones; the dilation setting picks the
    // entry.
    r.LightCode = {3, 7};
    r.Halo = {1, 2};
    EXPECT_TRUE(r.IsDilated());
    EXPECT_EQ(r.GetLightCode(), 3);
    r.G380Present = true;
    // The halo counts in steps of 16 on top of the light code, and only with G380Present: 3 + 1 *
    // 16 here, 7 + 2 * 16 below.
    EXPECT_EQ(r.GetLightCode(), 3 + 16);
    r.SetDilated(false);
    EXPECT_EQ(r.BKLight, 1);
    EXPECT_EQ(r.GetPatParamValue(QStringLiteral("Dilated")), QStringLiteral("No"));
    EXPECT_EQ(r.GetLightCode(), 7 + 32);
    r.SetG380Light(9, 4);
    EXPECT_EQ(r.LightCode[1], 9);
    EXPECT_EQ(r.Halo[1], 4);
    r.SetDilated(true);
    EXPECT_EQ(r.GetPatParamValue(QStringLiteral("Dilated")), QStringLiteral("Yes"));
    r.G380Present = false;
    r.SetG380Light(1, 1);
    EXPECT_EQ(r.LightCode[0], 3) << "only with the Ganzfeld";
    r.BKLight = 77; // from a stored header: counts as light N
    // An unexpected BKLight falls to entry 1, so a stray number from a header is not used as an
    // index. The code is then 9 without the halo, because G380Present is off.
    EXPECT_FALSE(r.IsDilated());
    EXPECT_EQ(r.GetLightCode(), 9);
}

TEST(EOGRecord, StandardProgramsAndFORatio)
{
    TEOGData r;
    r.ProtocolFile = QStringLiteral("EOG_STD_iscev.eop");
    EXPECT_TRUE(r.IsStandardProgram());
    r.ProtocolFile = QStringLiteral("mine.eop");
    EXPECT_FALSE(r.IsStandardProgram());
    TEOGResult res;
    // With no minimum recorded the ratio is 0 instead of a division by zero.
    EXPECT_EQ(TEOGData::GetFORatio(res), 0);
    res.FOMax = 3;
    res.FOMin = 2;
    EXPECT_EQ(TEOGData::GetFORatio(res), 1.5f);
}

TEST(EOGRecord, ClearResetsTheBlockFieldsAndKeepsThePatient)
{
    TEOGData r;
    FillCompact(r, false);
    r.Patient.Name = QStringLiteral("Smith");
    r.Empty = false;
    r.Stored = true;
    r.Clear();
    EXPECT_EQ(r.Patient.Name, QStringLiteral("Smith"));
    EXPECT_TRUE(r.Empty);
    EXPECT_FALSE(r.Stored);
    // FillCompact uses 2 samples a tick; Clear goes back to 50 and resizes, so the kept program of
    // 100 ticks plus one now needs 101 * 50 raw samples.
    EXPECT_EQ(r.SamplesPerTick, 50);
    EXPECT_EQ(r.TicksPerBlock, 5);
    EXPECT_EQ(r.BlocksPerMinute, 5);
    EXPECT_EQ(r.DarkTime, 2) << "the program stays";
    EXPECT_EQ(r.RawSampleCount, 101 * 50);
}

} // namespace
