/*
 * Exercises a scan record from creation through taking over a raw recording to markers, areas,
 * groups and data sources. A test usually fills a raw recording, hands it to AssignRawData and
 * then works on the record's own copy. Changes mark a channel dirty and readers such as
 * GetCombCurve compute it anew, which clears the flag; many tests therefore read something first,
 * only to make the next change visible. Channels, segments, groups and sample positions count from
 * 1, markers from 0.
 */
#include "mfcommon/core/record/scan_data.h"

#include "mfcommon/core/tests/scan_fixture.h"
#include "platform/clock/clock.h"
#include "platform/delphi/exceptions.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class ScanData : public ScanFixture
{
protected:
    void SetUp() override
    {
        ScanFixture::SetUp();
        m_clockScope.emplace(m_clock);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp, so the test clock is gone before the base fixture
        // cleans up.
        m_clockScope.reset();
        ScanFixture::TearDown();
    }

    // A recording of channels 1 and 2 with three takes, the second invalid.
    static void Recording(TScanRawData &Raw, uint32_t Code = 0x1101)
    {
        SmallRecording(Raw, 0b11, Code);
        for (int t = 0; t < 3; ++t) {
            Raw.AddTake();
            // The takes start from 0, 1000 and 2000. With the middle one left out, the average of
            // the other two starts from 1000, the figure behind the amplitudes expected further
            // down.
            FillTake(Raw, t, 1000.0f * float(t));
        }
        Raw.GetTake(1).Valid = false;
        // The flag is written straight into the take, so the average has to be rebuilt by hand
        // afterwards.
        Raw.RebuildAverage();
    }

    // A fixed date lets a test compare CreationDate with Now() exactly.
    TTestClock m_clock{EncodeDate(2024, 5, 17)};
    std::optional<TScopedClock> m_clockScope;
};

// Every channel brought up to date, so that the next change shows in the dirty flags.
void UpToDate(TScanData &Data)
{
    // Unrecorded channels are included because a change of the search ranges marks them as well.
    for (int c = 1; c <= kScanChannels; ++c)
        Data.EnsureComputed(c, kKindOff);
}

// Gives the message of the range error that Call raises. If nothing is raised, the returned text
// matches no expected message, so a missing check shows up as a readable difference. Exceptions of
// another type pass through to the test framework.
QString RangeErrorOf(const std::function<void()> &Call)
{
    try {
        Call();
    } catch (const ERangeError &e) {
        return e.Message();
    }
    return QStringLiteral("(nothing raised)");
}

TEST_F(ScanData, CreatedEmptyAsASCANRecord)
{
    TScanData data;
    EXPECT_EQ(data.CheckType, QStringLiteral("SCAN"));
    EXPECT_EQ(data.DataVersion, QStringLiteral("3.15"));
    EXPECT_FALSE(data.Stored);
    EXPECT_TRUE(data.Empty);
    EXPECT_TRUE(data.BusyCursor);
    EXPECT_TRUE(data.GetNormalized());
    EXPECT_FALSE(data.GetGroupTotals());
    EXPECT_FALSE(data.OldSokLayout);
    EXPECT_EQ(data.GetAnalyseKind(), kKindOff);
    EXPECT_EQ(data.RawData().GetChannelCount(), 0);

    // A channel and a take are put in first, so that the zeros after Clear come from the clearing
    // and not from the initial state.
    data.RawData().SetChannelMask(1);
    data.RawData().AddTake();
    data.Clear();
    EXPECT_EQ(data.RawData().GetChannelMask(), 0u);
    EXPECT_EQ(data.RawData().GetTakeCount(), 0);
}

TEST_F(ScanData, EveryAccessorChecksItsIndices)
{
    TScanData data;
    const TCombSet none;
    struct TCase
    {
        std::function<void()> Call;
        const char *Text;
    };
    // Each row has just one bad index, so the message shows which check refused the call. The
    // upper limit of 61 segments is that of a newly created record; markers are the one index for
    // which 0 is valid.
    const TCase cases[] = {
        {[&] { data.GetCombCurve(0, 1); }, "Channel Index out of range (1..6) : 0"},
        {[&] { data.GetCombCurve(7, 1); }, "Channel Index out of range (1..6) : 7"},
        {[&] { data.GetCombCurve(1, 0); }, "Comb Index out of range (1..61) : 0"},
        {[&] { data.GetCombCurve(1, 62); }, "Comb Index out of range (1..61) : 62"},
        {[&] { data.GetGroupCurve(1, 25); }, "Sum array index out of range (1..24) : 25"},
        {[&] { data.GetGroupCurve(-1, 1); }, "Channel Index out of range (1..6) : -1"},
        {[&] { data.GetGroupCurve(1, 0); }, "Sum array index out of range (1..24) : 0"},
        {[&] { data.GetCombMarker(1, 1, 4); }, "Marker Index out of range (0..3) : 4"},
        {[&] { data.GetCombMarker(1, 1, -1); }, "Marker Index out of range (0..3) : -1"},
        {[&] { data.GetGroupMarker(1, 25, 0); }, "Sum array index out of range (1..24) : 25"},
        {[&] { data.GetGroupMarker(1, 1, 4); }, "Marker Index out of range (0..3) : 4"},
        {[&] { data.GetCombMarkerKind(1, 62, 0); }, "Comb Index out of range (1..61) : 62"},
        {[&] { data.SetCombMarker(1, 1, 4, {}); }, "Marker Index out of range (0..3) : 4"},
        {[&] { data.SetGroupMarker(8, 1, 0, {}); }, "Channel Index out of range (1..6) : 8"},
        {[&] { data.SetCombMarkersManual(1, 62, true); }, "Comb Index out of range (1..61) : 62"},
        {[&] { data.SetGroupMarkersManual(1, 25, true); }, "Sum array index out of range (1..24) : 25"},
        {[&] { data.CombHasManualMarkers(0, 1); }, "Channel Index out of range (1..6) : 0"},
        {[&] { data.GroupHasManualMarkers(1, 0); }, "Sum array index out of range (1..24) : 0"},
        {[&] { data.GetCombResult(1, 0); }, "Comb Index out of range (1..61) : 0"},
        {[&] { data.GetGroupResult(1, 30); }, "Sum array index out of range (1..24) : 30"},
        {[&] { data.GetCombResultOfKind(7, 1, 0); }, "Channel Index out of range (1..6) : 7"},
        {[&] { data.GetGroupResultOfKind(1, 25, 0); }, "Sum array index out of range (1..24) : 25"},
        {[&] { data.GetCombWaveValue(1, 62, 1); }, "Comb Index out of range (1..61) : 62"},
        {[&] { data.GetGroupWaveValue(1, 25, 1); }, "Sum array index out of range (1..24) : 25"},
        {[&] { data.GetCombValue(1, 62); }, "Comb Index out of range (1..61) : 62"},
        {[&] { data.SetCombValue(0, 1, 2); }, "Channel Index out of range (1..6) : 0"},
        {[&] { data.GetGroupValue(1, 25); }, "Sum array index out of range (1..24) : 25"},
        {[&] { data.GetChannelCurveMin(0); }, "Channel Index out of range (1..6) : 0"},
        {[&] { data.GetChannelCurveMax(7); }, "Channel Index out of range (1..6) : 7"},
        {[&] { data.GetChannelResultMin(0); }, "Channel Index out of range (1..6) : 0"},
        {[&] { data.GetChannelResultMax(7); }, "Channel Index out of range (1..6) : 7"},
        {[&] { data.SetGroupCombs(1, 25, none); }, "Sum array index out of range (1..24) : 25"},
        {[&] { data.GetGroupCombs(0, 1); }, "Channel Index out of range (1..6) : 0"},
        {[&] { data.GetGroupCombCount(1, 25); }, "Sum array index out of range (1..24) : 25"},
        {[&] { data.FindRingOfComb(62); }, "Comb Index out of range (1..61) : 62"},
        {[&] { data.FindQuadrantOfComb(0); }, "Comb Index out of range (1..61) : 0"},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(RangeErrorOf(c.Call), QString::fromLatin1(c.Text));

    // The segment range follows the resolution.
    data.RawData().SetResolution(6);
    // Resolution 6 has 241 segments and resolution 0 a single one, so the same record accepts
    // segment 241 first and then refuses segment 2.
    EXPECT_EQ(RangeErrorOf([&] { data.GetCombCurve(1, 242); }), "Comb Index out of range (1..241) : 242");
    EXPECT_NO_THROW(data.GetCombCurve(1, 241));
    data.RawData().SetResolution(0);
    EXPECT_EQ(RangeErrorOf([&] { data.GetCombValue(1, 2); }), "Comb Index out of range (1..1) : 2");
    // The channel, marker and group limits do not follow the resolution: with one segment left,
    // channel 6, marker 3 and group 24 are still accepted.
    EXPECT_NO_THROW(data.GetCombMarker(6, 1, 3));
    EXPECT_NO_THROW(data.GetGroupMarker(1, 24, 0));
}

TEST_F(ScanData, ResetRecordsForTheMode)
{
    struct TCase
    {
        uint32_t Code;
        // The expected kind of marker 3. It also decides what marker 2 must be: code 0x1101 gives
        // 0 and a maximum, code 0x1102 gives 3 and the largest deviation.
        uint8_t Kind123;
    };
    for (const TCase &c : {TCase{0x1101, 0}, TCase{0x1102, 3}}) {
        TScanRawData raw;
        Recording(raw, c.Code);
        TScanData data;
        data.AssignRawData(raw);
        data.ResetAnalysis(); // the taking over extracted the curves
        // Channel 1 is recorded and channel 3 is not, and segment 61 and group 24 are the last of
        // their ranges. The reset has to reach all of them with the same contents.
        for (int ch : {1, 3}) {
            const TScanResult &seg = data.CombRecord(ch, 61);
            const TScanResult &group = data.GroupRecord(ch, 24);
            for (const TScanResult *r : {&seg, &group}) {
                EXPECT_EQ(r->Tag, TScanResult::kTag);
                EXPECT_EQ(r->Curve, std::vector<float>(6, 0.0f));
                EXPECT_EQ(r->Length, 6);
                EXPECT_EQ(r->MarkerKinds[0], kMarkerBaseline);
                EXPECT_EQ(r->MarkerKinds[3], c.Kind123);
                EXPECT_FLOAT_EQ(r->Area, 1.0f);
            }
            EXPECT_EQ(seg.ToBytes(), group.ToBytes());
            // Equal contents must not mean a shared buffer, or writing one curve would change
            // another.
            EXPECT_NE(seg.Curve.data(), group.Curve.data());
        }
        EXPECT_EQ(data.GetCombMarkerKind(1, 1, 2), c.Kind123 == 0 ? kMarkerMaximum : kMarkerLargestDeviation);
        // On a curve of zeros the marker rests on the first sample, which is position 1 and not 0.
        const TCombMarker m = data.GetCombMarker(2, 5, 3);
        EXPECT_EQ(m.Value, 0.0f);
        EXPECT_EQ(m.Position, 1);
    }
}

TEST_F(ScanData, MarkersAndAreasMarkTheChannelDirty)
{
    TScanRawData raw;
    Recording(raw);
    TScanData data;
    data.AssignRawData(raw);
    EXPECT_TRUE(data.IsChannelDirty(1)); // the extracted curves
    UpToDate(data);
    EXPECT_FALSE(data.IsChannelDirty(1));

    // Setting a marker makes it manual and marks its own channel alone, so channel 2 stays up to
    // date.
    data.SetCombMarker(1, 3, 2, {2.5e-6f, 5});
    EXPECT_TRUE(data.IsChannelDirty(1));
    EXPECT_FALSE(data.IsChannelDirty(2));
    EXPECT_TRUE(data.CombHasManualMarkers(1, 3));
    const TCombMarker m = data.GetCombMarker(1, 3, 2); // the reader brings the channel up to date
    EXPECT_FALSE(data.IsChannelDirty(1));
    // The sample stays, the amplitude is the curve's there: the average of takes 1 and 3,
    // 1000 + 100 + 3 + 4 / 8.
    EXPECT_FLOAT_EQ(m.Value, 1103.5f);
    EXPECT_EQ(m.Position, 5);
    // Peak time of marker 2: 4 samples of 1/120 s.
    EXPECT_FLOAT_EQ(data.GetCombWaveValue(1, 3, 11), 4.0f / 120);
    // Without search windows N1 stays at sample 1 and N2 at P1.
    EXPECT_FLOAT_EQ(data.GetCombWaveValue(1, 3, 2), 0.5f);
    // The 0.5 above is the curve at sample 5 less the curve at sample 1, 1103.5 - 1103.0. N2
    // stands on the same sample as P1, so the amplitude between those two is 0.
    EXPECT_FLOAT_EQ(data.GetCombWaveValue(1, 3, 3), 0.0f);
    EXPECT_EQ(data.GetCombWaveValue(1, 3, 4), 0.0f);

    data.SetCombMarkersManual(1, 3, true); // marker 2 already manual, 1 and 3 change
    EXPECT_TRUE(data.IsChannelDirty(1));
    // The read is there to clear the flag. The same call repeated then changes no marker and must
    // leave the channel clean.
    data.GetCombCurve(1, 1);
    data.SetCombMarkersManual(1, 3, true);
    EXPECT_FALSE(data.IsChannelDirty(1));
    data.SetCombMarkersManual(1, 3, false);
    EXPECT_FALSE(data.CombHasManualMarkers(1, 3));

    data.GetCombCurve(1, 1);
    // Segment 4 already holds 1, so writing it again is no change, while 3.5 marks the channel and
    // is read back as written.
    data.SetCombValue(1, 4, 1.0f); // unchanged
    EXPECT_FALSE(data.IsChannelDirty(1));
    data.SetCombValue(1, 4, 3.5f);
    EXPECT_TRUE(data.IsChannelDirty(1));
    EXPECT_FLOAT_EQ(data.GetCombValue(1, 4), 3.5f);

    // Group 14 has no segments in this test. Its marker keeps position 9, although the curves have
    // only six samples, and the negative value given comes out of wave value 1 as a positive
    // amplitude, -1e-6 as 1e-6.
    data.SetGroupMarker(2, 14, 1, {-1e-6f, 9});
    EXPECT_TRUE(data.GroupHasManualMarkers(2, 14));
    EXPECT_EQ(data.GetGroupMarker(2, 14, 1).Position, 9);
    EXPECT_FLOAT_EQ(data.GetGroupWaveValue(2, 14, 1), 1e-6f);
}

TEST_F(ScanData, OutputModesAndSearchWindowsMarkTheChannels)
{
    TScanRawData raw;
    Recording(raw);
    TScanData data;
    data.AssignRawData(raw);
    UpToDate(data);
    data.SetNormalized(true); // unchanged
    EXPECT_FALSE(data.IsChannelDirty(1));
    // Normalization and group totals mark the recorded channels 1 and 2 and leave the others
    // clean.
    data.SetNormalized(false);
    EXPECT_TRUE(data.IsChannelDirty(1));
    EXPECT_TRUE(data.IsChannelDirty(2));
    EXPECT_FALSE(data.IsChannelDirty(3)); // not recorded
    UpToDate(data);
    data.SetGroupTotals(true);
    EXPECT_TRUE(data.IsChannelDirty(2));
    EXPECT_FALSE(data.IsChannelDirty(4));
    UpToDate(data);

    // Search ranges, unlike the output modes, mark all six channels, recorded or not.
    data.SetSearchRanges(0.015f, 0.045f, 0.03f, 0.06f, 0.05f, 0.08f, 0.002f);
    for (int c = 1; c <= 6; ++c)
        EXPECT_TRUE(data.IsChannelDirty(c)) << c;
    EXPECT_EQ(data.GetSearchRanges(), (TScanSearchRanges{0.015f, 0.045f, 0.03f, 0.06f, 0.05f, 0.08f, 0.002f}));
    UpToDate(data);
    data.SetSearchRanges(0.015f, 0.045f, 0.03f, 0.06f, 0.05f, 0.08f, 0.002f);
    EXPECT_FALSE(data.IsChannelDirty(5));
    // Only the last of the seven values differs, 0.003 against 0.002, and that is enough to mark
    // the channels again.
    data.SetSearchRanges(0.015f, 0.045f, 0.03f, 0.06f, 0.05f, 0.08f, 0.003f);
    EXPECT_TRUE(data.IsChannelDirty(5));

    // The frequency is kept in the raw data, so both readers must agree.
    data.SetPowerFreq(60);
    EXPECT_FLOAT_EQ(data.RawData().GetPowerFreq(), 60);
    EXPECT_FLOAT_EQ(data.GetPowerFreq(), 60);
}

TEST_F(ScanData, SegmentAreasFromTheWeightTables)
{
    struct TCase
    {
        int Resolution;
        int Segment;
        // The segment's weight in the table of its resolution: segment 1 at resolution 4 weighs 17
        // and covers 17 x 1.5625 = 26.5625 square degrees. A 0 also stands for numbers outside the
        // field, such as 62, 0 or -3 at resolution 4, where GetCombArea returns 0 and raises no
        // range error.
        float Weight;
    };
    // A view angle of 20 degrees: (2 x 20)^2 / 1024 = 1.5625 square degrees per weight unit.
    const TCase cases[] = {
        {0, 1, 1},   {0, 2, 0},  {1, 1, 104},  {1, 4, 48}, {1, 7, 104}, {1, 8, 0},   {2, 10, 16},
        {2, 19, 44}, {3, 19, 4}, {3, 37, 27},  {4, 1, 17}, {4, 31, 4},  {4, 61, 17}, {4, 62, 0},
        {5, 1, 13},  {5, 52, 4}, {5, 103, 13}, {6, 1, 0},  {6, 121, 0}, {4, 0, 0},   {4, -3, 0},
    };
    TScanData data;
    data.RawData().StimBlock.SetViewAngle(20);
    for (const TCase &c : cases) {
        data.RawData().SetResolution(c.Resolution);
        EXPECT_FLOAT_EQ(data.GetCombArea(c.Segment), 1.5625f * c.Weight) << c.Resolution << " " << c.Segment;
    }
    // Every table is symmetric and covers its whole field.
    const std::pair<int, int> totals[] = {{1, 664}, {2, 668}, {3, 696}, {4, 704}, {5, 836}};
    for (const auto &[res, total] : totals) {
        data.RawData().SetResolution(res);
        double sum = 0;
        const int n = data.RawData().GetSegmentCount();
        for (int s = 1; s <= n; ++s) {
            // Divided back to weight units. 1.5625 is 25 / 16 and exact in binary, so the
            // whole-number weights add up without rounding and can be compared exactly with the
            // total.
            sum += data.GetCombArea(s) / 1.5625;
            // Segment s mirrors segment n + 1 - s. With 7 segments, 1 pairs with 7, both of weight
            // 104, and the middle segment 4 with itself.
            EXPECT_FLOAT_EQ(data.GetCombArea(s), data.GetCombArea(n + 1 - s)) << res << " " << s;
        }
        EXPECT_DOUBLE_EQ(sum, total) << res;
    }
}

TEST_F(ScanData, GroupsRingsAndQuadrants)
{
    TScanRawData raw;
    Recording(raw);
    TScanData data;
    data.AssignRawData(raw);
    EXPECT_EQ(data.GetGroupCountOfKind(2), 0); // no current channel
    // Group counts and the ring and quadrant searches look at the groups of the current channel,
    // so they stay 0 until one is chosen and its groups are filled.
    data.CurrentChannel = 2;
    EXPECT_EQ(data.GetGroupCountOfKind(2), 0);
    EXPECT_EQ(data.GetGroupCountOfKind(8), 0);
    EXPECT_EQ(data.GetGroupCountOfKind(14), 0);
    EXPECT_EQ(data.FindRingOfComb(1), 0);

    data.SetGroupCombs(2, 2, TCombSet{1});
    EXPECT_TRUE(data.IsChannelDirty(2));
    data.SetGroupCombs(2, 3, TCombSet{2, 3, 4, 5, 6, 7});
    data.SetGroupCombs(2, 4, TCombSet{8, 9, 10, 20});
    data.SetGroupCombs(2, 6, TCombSet{20}); // 20 in ring 3 first
    data.SetGroupCombs(2, 9, TCombSet{3, 4});
    data.SetGroupCombs(2, 21, TCombSet{61});
    data.GetCombCurve(2, 1);
    data.SetGroupCombs(2, 3, TCombSet{2, 3, 4, 5, 6, 7}); // unchanged
    EXPECT_FALSE(data.IsChannelDirty(2));
    EXPECT_EQ(data.GetGroupCombs(2, 4), (TCombSet{8, 9, 10, 20}));
    EXPECT_TRUE(data.GetGroupCombs(1, 4).IsEmpty());

    struct TCase
    {
        int Segment, Ring, Quadrant;
    };
    // Rings count from group 2 and quadrants from group 8: segment 4 lies in group 3, ring 2, and
    // in group 9, quadrant 2. Segment 20 lies in groups 4 and 6, and the lower one wins, giving
    // ring 3. Segment 61 is only in group 21, which is neither ring nor quadrant, and segment 30
    // is in no group, so both give 0.
    for (const TCase &c : {TCase{1, 1, 0}, TCase{4, 2, 2}, TCase{20, 3, 0}, TCase{61, 0, 0}, TCase{30, 0, 0}}) {
        EXPECT_EQ(data.FindRingOfComb(c.Segment), c.Ring) << c.Segment;
        EXPECT_EQ(data.FindQuadrantOfComb(c.Segment), c.Quadrant) << c.Segment;
    }
    // The count reaches up to the last filled group of the range, gaps included: groups 2, 3, 4
    // and 6 are filled, which gives 5 and not 4. In the same way group 9 gives 2 counted from 8,
    // and group 21 gives 8 counted from 14. The arguments 1 and 3 start no such range and give 0.
    EXPECT_EQ(data.GetGroupCountOfKind(2), 5);
    EXPECT_EQ(data.GetGroupCountOfKind(8), 2);
    EXPECT_EQ(data.GetGroupCountOfKind(14), 8);
    EXPECT_EQ(data.GetGroupCountOfKind(1), 0);
    EXPECT_EQ(data.GetGroupCountOfKind(3), 0);
    data.SetGroupCombs(2, 6, TCombSet{});
    // With group 6 emptied, group 4 is the last filled ring, so the count falls from 5 to 3.
    EXPECT_EQ(data.GetGroupCountOfKind(2), 3);
    // Channel 1 has no groups of its own, so the segment found in ring 1 of channel 2 is in no
    // ring here.
    data.CurrentChannel = 1;
    EXPECT_EQ(data.FindRingOfComb(1), 0);

    // The count is stored apart from the members: group 5 is still empty and reports 12 all the
    // same.
    data.SetGroupCombCount(2, 5, 12);
    EXPECT_EQ(data.GetGroupCombCount(2, 5), 12);

    // Group totals: the mean area times the members of the last computation.
    data.SetGroupCombs(2, 5, TCombSet{30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41});
    for (int s = 30; s <= 41; ++s)
        data.SetCombValue(2, s, 2.5f);
    // All twelve members hold 2.5, so their mean is 2.5 however they are weighted, and the total
    // is 2.5 x 12 = 30.
    EXPECT_FLOAT_EQ(data.GetGroupValue(2, 5), 2.5f);
    EXPECT_EQ(data.GetGroupCombCount(2, 5), 12);
    data.SetGroupTotals(true);
    EXPECT_FLOAT_EQ(data.GetGroupValue(2, 5), 30.0f);
}

TEST_F(ScanData, FlatMaximaAreLiftedAboveTheirMinimum)
{
    struct TCase
    {
        float Min, Max, Expected;
    };
    // A maximum closer to the minimum than a thousandth of its own size is multiplied by 1.001.
    // From 1.9999 to 2 the distance is 0.0001, below 0.002, which gives 2.002; from 1.997 it is
    // 0.003 and 2 stays. The distance counts in both directions, so a minimum of 2.0019 also leads
    // to 2.002. As a factor, it turns -3 into -3.003 and leaves 0 at 0.
    const TCase cases[] = {
        {2.0f, 2.0f, 2.002f},    {1.9999f, 2.0f, 2.002f}, {1.997f, 2.0f, 2.0f}, {0.0f, 0.0f, 0.0f},
        {-3.0f, -3.0f, -3.003f}, {-1.0f, 1.0f, 1.0f},     {5.0f, 0.0f, 0.0f},   {2.0019f, 2.0f, 2.002f},
    };
    for (const TCase &c : cases)
        EXPECT_FLOAT_EQ(GuardFlatMaximum(c.Min, c.Max), c.Expected) << c.Min << " " << c.Max;
    // The curves and results of an empty record are flat at 0, a case in which the guard changes
    // nothing.
    TScanData data;
    EXPECT_EQ(data.GetChannelCurveMax(1), 0.0f);
    EXPECT_EQ(data.GetChannelResultMax(6), 0.0f);
}

TEST_F(ScanData, EyeTextsFromTheChannelNames)
{
    struct TCase
    {
        const char *Name;
        uint32_t Code;
        const char *Eye;
    };
    // Case and text after the abbreviation do not matter, as "od lat" and "ODS" show. The mode has
    // a say too: the name "RE" gives R with code 0x1101 but a question mark with 0x1102.
    const TCase cases[] = {
        {"RE", 0x1101, "R"}, {"od lat", 0x1101, "R"}, {"Left", 0x1101, "L"},
        {"os", 0x1101, "L"}, {"C1", 0x1101, "?"},     {"ODS", 0x1101, "R"},
        {"RE", 0x1102, "?"}, {"LE", 0x1203, "?"},     {"LE", 0x1209, "L"} /* a user mfERG mode: the low bits decide */,
    };
    for (const TCase &c : cases) {
        TScanRawData raw;
        raw.SetModeRecord(Mode(c.Code));
        raw.SetChannelName(2, QString::fromLatin1(c.Name));
        raw.SelectChannel(2);
        EXPECT_EQ(TScanData::GetEyeText(raw, 2), QString::fromLatin1(c.Eye)) << c.Name << " " << c.Code;
        // Channel 1 was given no name and 0 is no channel; both answer with a question mark, and
        // no range error is raised.
        EXPECT_EQ(TScanData::GetEyeText(raw, 1), QStringLiteral("?"));
        EXPECT_EQ(TScanData::GetEyeText(raw, 0), QStringLiteral("?"));
    }
}

TEST_F(ScanData, NormalChannelMarksPerChannel)
{
    TScanData data;
    EXPECT_EQ(data.NormalChannelMask, 0);
    struct Case
    {
        int Channel;
        bool On, Changed;
        uint8_t Mask;
    };
    // Channel c owns bit c - 1, so channel 6 adds 0b100000. The call returns whether the mask
    // changed: setting a mark twice or removing one that is not there gives false, and so do
    // channels 0 and 7, which are ignored without an error.
    for (const Case &c : {Case{1, true, true, 0b000001}, Case{1, true, false, 0b000001}, Case{6, true, true, 0b100001},
                          Case{3, false, false, 0b100001}, Case{1, false, true, 0b100000},
                          Case{0, true, false, 0b100000}, Case{7, true, false, 0b100000}}) {
        EXPECT_EQ(data.SetNormalChannel(c.Channel, c.On), c.Changed) << c.Channel << c.On;
        EXPECT_EQ(data.NormalChannelMask, c.Mask) << c.Channel << c.On;
    }
    EXPECT_TRUE(data.IsNormalChannel(6));
    EXPECT_FALSE(data.IsNormalChannel(1));
    EXPECT_FALSE(data.IsNormalChannel(0));
    EXPECT_FALSE(data.IsNormalChannel(7));

    // A new recording and a cleared record start without marks.
    TScanRawData raw;
    raw.SetResolution(2);
    Recording(raw);
    data.AssignRawData(raw);
    EXPECT_EQ(data.NormalChannelMask, 0);
    // A mark is set again first, because the taking over has just removed them all and Clear would
    // have nothing to show.
    data.SetNormalChannel(2, true);
    data.Clear();
    EXPECT_EQ(data.NormalChannelMask, 0);
}

TEST_F(ScanData, TakingOverARecording)
{
    TScanRawData raw;
    raw.SetResolution(2);
    Recording(raw);
    raw.SetPowerFreq(60);
    raw.SloScale = 7;
    raw.SloDy = -3;
    raw.Fixation.FixPos = 10;
    raw.StimBlock.SetDevice(15);
    raw.StimBlock.Bytes[47] = 0x5A;
    raw.ArtifactLvl = 90;
    raw.Electrode = 4;
    raw.SetChannelName(2, QStringLiteral("OD"));
    raw.SetChannelSettings(2, 2e-4f, 3, 300);
    raw.ElecDataStored = true;
    raw.ElecConfig.SetConfigName(QStringLiteral("Cap"));
    // Time moves on between recording and taking over, so that CreationDate can be told to come
    // from the latter.
    m_clock.Advance(60000);

    TScanData data;
    data.AssignRawData(raw);
    const TScanRawData &own = data.RawData();
    EXPECT_EQ(own.GetResolution(), 2);
    EXPECT_EQ(own.GetChannelMask(), 0b11u);
    EXPECT_EQ(own.GetRawLength(), 6);
    EXPECT_EQ(own.GetBioLength(), 160);
    EXPECT_FLOAT_EQ(own.GetPowerFreq(), 60);
    EXPECT_EQ(own.SloScale, 7);
    EXPECT_EQ(own.SloDy, -3);
    EXPECT_EQ(own.Fixation.FixPos, 10);
    EXPECT_EQ(own.StimBlock, raw.StimBlock);
    EXPECT_EQ(own.ArtifactLvl, 90);
    EXPECT_EQ(own.Electrode, 4);
    EXPECT_EQ(own.GetChannelRecord(2).Name, QStringLiteral("OD"));
    EXPECT_FLOAT_EQ(own.GetChannelRecord(2).FHigh, 300);
    EXPECT_EQ(own.ElecConfig.GetConfigName(), QStringLiteral("Cap"));
    // The valid takes, averaged.
    EXPECT_EQ(own.GetTakeCount(), 2);
    EXPECT_EQ(own.CountValidTakes(), 2);
    // The invalid take is dropped and the rest close up, so index 1 of the copy is index 2 of the
    // source.
    EXPECT_EQ(own.GetTake(1).Segments, raw.GetTake(2).Segments);
    EXPECT_EQ(own.GetAverage(), raw.GetAverage());
    // 0 means that no take is selected in the copy.
    EXPECT_EQ(own.ValidSelectedTake(), 0);
    EXPECT_EQ(data.GetDataSources(), QStringList{QStringLiteral("FOK")});
    EXPECT_EQ(data.DataVersion, QStringLiteral("3.15"));
    EXPECT_TRUE(data.Modified);
    EXPECT_FALSE(data.Empty);
    EXPECT_DOUBLE_EQ(data.CreationDate, m_clock.Now());

    // Only the selected take, when one is selected.
    raw.SetSelectedTake(3);
    // With this flag off the electrode configuration is not taken over: the source still holds the
    // name "Cap", but the record's own becomes empty.
    raw.ElecDataStored = false;
    data.AssignRawData(raw);
    EXPECT_EQ(data.RawData().GetTakeCount(), 1);
    // SetSelectedTake counts from 1 and GetTake from 0, so the selected take 3 is index 2 of the
    // source.
    EXPECT_EQ(data.RawData().GetTake(0).Segments, raw.GetTake(2).Segments);
    // The average of a single take is that take, sample by sample, over the 19 segments of
    // resolution 2.
    for (int c : {1, 2})
        for (int s = 1; s <= 19; ++s)
            ASSERT_EQ(data.RawData().GetAverage()[size_t(c - 1)][size_t(s - 1)],
                      raw.GetTake(2).Segments[size_t(c - 1)][size_t(s - 1)])
                << c << " " << s;
    EXPECT_EQ(data.RawData().ElecConfig.GetConfigName(), QString());

    // Its own recording changes nothing.
    data.AssignRawData(data.RawData());
    // Source and target are the same object here, so the takes must not be emptied before they
    // have been read.
    EXPECT_EQ(data.RawData().GetTakeCount(), 1);
    EXPECT_EQ(data.RawData().GetTake(0).Segments, raw.GetTake(2).Segments);

    // Nothing valid: an empty record, not modified.
    raw.InvalidateTakes();
    data.AssignRawData(raw);
    // The record held one take until now. With no valid take to copy it ends up empty and does not
    // keep the old one.
    EXPECT_EQ(data.RawData().GetTakeCount(), 0);
    EXPECT_FALSE(data.Modified);
    EXPECT_TRUE(data.Empty);
}

TEST_F(ScanData, MonitorDevicesBecomeTheScanningLaserWithItsOption)
{
    struct TCase
    {
        bool Slo;
        uint16_t Device, Expected;
    };
    // Only device 15 with the option on is changed, to 31; with the option off it stays 15, and 14
    // stays as it is in either role.
    for (const TCase &c : {TCase{false, 15, 15}, TCase{true, 15, 31}, TCase{true, 14, 14}}) {
        GeneralData().SLOEnabled = c.Slo;
        TScanRawData raw;
        Recording(raw);
        raw.StimBlock.SetDevice(c.Device);
        TScanData data;
        data.AssignRawData(raw);
        EXPECT_EQ(data.RawData().StimBlock.Device(), c.Expected) << c.Slo << " " << c.Device;
        // The change is made in the record's copy, and the source keeps its device.
        EXPECT_EQ(raw.StimBlock.Device(), c.Device);
    }
}

TEST_F(ScanData, DataSourcesOfTheModes)
{
    struct TCase
    {
        uint32_t Code;
        uint8_t RepCount;
        QStringList Sources;
    };
    // The repeat count matters for code 0x4001, where 3 repeats add an average to the raw source;
    // code 0x0901 keeps its single source with the same count.
    const TCase cases[] = {
        {0x4811, 1, {"1:1", "1:2"}},
        {0x1201, 1, {"SOK", "FOK", "SOR"}},
        {0x1401, 1, {"SOK", "FOK", "SOR"}},
        {0x1501, 1, {"SOK", "FOK", "SOR"}},
        {0x4001, 1, {"Raw"}},
        {0x4001, 3, {"Raw", "Average"}},
        {0x1101, 1, {"FOK"}},
        {0x0901, 3, {"FOK"}},
    };
    for (const TCase &c : cases) {
        TScanData data;
        TMfMode mode = Mode(c.Code);
        mode.RepCount = c.RepCount;
        data.RawData().SetModeRecord(mode);
        data.SelectDataSource(-1);
        EXPECT_EQ(data.GetDataSources(), c.Sources) << std::hex << c.Code;
    }
    TScanData data;
    data.SelectDataSource(-1);
    EXPECT_EQ(RangeErrorOf([&] { data.SelectDataSource(2); }), "Data Source Index out of range: 2");
    data.SelectDataSource(0);
    EXPECT_EQ(data.GetDataSource(), 0);
    data.RawData().SetModeRecord(Mode(0x1201));
    // The argument -1 builds the list of sources anew from the mode. It has to follow
    // SetModeRecord, since index 2 is refused until the three sources of code 0x1201 are listed.
    data.SelectDataSource(-1);
    data.SelectDataSource(2);
    EXPECT_EQ(data.GetDataSource(), 2);
    data.RawData().SetModeRecord(Mode(0x1101));
    data.SelectDataSource(-1); // the list no longer holds source 2
    EXPECT_EQ(data.GetDataSource(), 0);
}

TEST_F(ScanData, SameExamCodeAndVepModes)
{
    TScanData a, b;
    // Two newly created records share the same code; a null pointer is answered with false.
    EXPECT_TRUE(a.HasSameExamCode(&b));
    EXPECT_FALSE(a.HasSameExamCode(nullptr));
    a.RawData().SetModeRecord(Mode(0x1102));
    EXPECT_FALSE(a.IsNonVepMode());
    a.RawData().SetModeRecord(Mode(0x1103));
    EXPECT_TRUE(a.IsNonVepMode());
    // A newly created record, whose mode was never set, counts as non-VEP as well.
    EXPECT_TRUE(b.IsNonVepMode());
}

} // namespace
