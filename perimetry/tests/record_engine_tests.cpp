/*
 * Tests the calculations behind a scan: markers, amplitudes, harmonics, groups and the choice of
 * data source. Most tests describe a curve by a small function, let Record turn it into a
 * TScanData, and compare results with numbers worked out by hand. Results are computed on request:
 * a setter marks channels as dirty and the next getter brings them up to date. Channels, segments,
 * groups and marker positions count from 1, while curve vectors and the curve function's sample
 * index count from 0, so index 70 is sample 71.
 */
#include "mfcommon/core/record/busy_hook.h"
#include "perimetry/record/kind_table.h"
#include "perimetry/record/scan_data.h"
#include "perimetry/tests/record_fixture.h"

#include "platform/delphi/exceptions.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

using namespace perimetry;
using namespace perimetry::testing;

namespace {

constexpr uint32_t kVep = 0x2;
constexpr uint32_t kErg = 0x1;

// Windows a 50-90 ms, b 80-130 ms, c 120-200 ms: samples 51..91, 81..131, 121..201.
TSearchRanges VepWindows()
{
    // Samples are 1 ms apart and the first is at 0 ms, so a time of t ms falls on sample t + 1.
    return {0.05f, 0.09f, 0.08f, 0.13f, 0.12f, 0.2f, 0.001f};
}

// A scan filled from a curve function that is given channel, segment and sample index. The search
// windows are set for every record, ERG ones included, and tests needing others replace them
// afterwards.
struct Record
{
    std::unique_ptr<TScanData> Data = std::make_unique<TScanData>();

    Record(const TMfMode &Mode, float CTime, int Resolution, uint32_t Mask,
           const std::function<float(int, int, int)> &Curve)
    {
        auto raw = MakeRaw(Mode, CTime, Resolution, Mask, Curve);
        Data->AssignRawData(*raw);
        Data->SetSearchRanges(VepWindows());
    }
    TScanData *operator->() { return Data.get(); }
};

uint32_t U32(const QByteArray &B, int At)
{
    return qFromLittleEndian<uint32_t>(B.constData() + At);
}

} // namespace

TEST(PerimetryResult, ResetRecordBytes)
{
    TScanResult vep;
    vep.Reset(kVep, 12);
    const QByteArray b = vep.ToBytes();
    ASSERT_EQ(b.size(), 156);
    EXPECT_EQ(U32(b, 0), 0x29031999u);
    EXPECT_EQ(U32(b, 4), 0u);
    EXPECT_EQ(U32(b, 8), 12u);
    // A marker takes eight bytes, its value and then its position, from byte 12 on. Reset puts it
    // at value 0 on sample 1, the first valid position; bytes 57 to 61 are the manual flags.
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(U32(b, 12 + 8 * k), 0u);
        EXPECT_EQ(U32(b, 16 + 8 * k), 1u);
        EXPECT_EQ(uint8_t(b[57 + k]), 0);
    }
    // The baseline is the median of the first 10 ms in VEP modes too; the peaks are the largest
    // deviations.
    EXPECT_EQ(b.mid(52, 5), QByteArray::fromHex("0203030303"));
    for (int at = 62; at < 152; ++at)
        EXPECT_EQ(b[at], 0) << at;
    // 1.0 as a little-endian float: the area starts at 1, so dividing by it changes nothing until
    // a real area is set.
    EXPECT_EQ(b.mid(152), QByteArray::fromHex("0000803f"));

    TScanResult erg;
    erg.Reset(kErg, 0);
    EXPECT_EQ(erg.ToBytes().mid(52, 5), QByteArray::fromHex("0200010001"));

    // Every field back from its bytes.
    TScanResult full;
    full.Reset(kErg, 3);
    for (int k = 0; k < 5; ++k) {
        // The fields get different values so that two of them swapped or shifted would show after
        // reading back.
        full.Markers[size_t(k)] = {float(k) / 4, 10 + k};
        full.Manual[size_t(k)] = uint8_t(k % 2);
    }
    for (int j = 0; j < kKindCount; ++j)
        full.Results[size_t(j)] = float(j) * 1.5f;
    full.Rms = 7;
    full.Area = 2.5f;
    const QByteArray bytes = full.ToBytes();
    TScanResult back;
    back.ReadFields(std::span<const uint8_t, 156>(reinterpret_cast<const uint8_t *>(bytes.constData()), 156));
    EXPECT_EQ(back.ToBytes(), bytes);
    EXPECT_EQ(back.Markers[4].Position, 14);
    EXPECT_FLOAT_EQ(back.Results[19], 28.5f);
}

TEST(PerimetryKinds, TableHoldsNamesUnitsAndNormalTypes)
{
    // The tests below use these indices as kind numbers, for example 8 for a phase in degrees and
    // 16 for the quotient of two harmonics. Moving an entry would change what a kind number means.
    EXPECT_STREQ(kKinds[0].Name, "Amplitude P1(b)");
    EXPECT_STREQ(kKinds[8].Name, "DFT BW Phase [\u00b0]");
    EXPECT_STREQ(kKinds[16].ShortName, "Quot 1H/BW");
    EXPECT_STREQ(kKinds[7].UnitNormalised, "nV/deg\u00b2");
    EXPECT_STREQ(kKinds[7].UnitAbsolute, "\u00b5V");
    EXPECT_EQ(kKinds[17].ScaleAbsolute, 1e9);
    EXPECT_TRUE(kKinds[5].HasMarkers);
    EXPECT_FALSE(kKinds[6].HasMarkers);
    EXPECT_EQ(kKinds[13].NormalsValueType, 32);
    EXPECT_EQ(kKinds[19].NormalsValueType, -1);
    EXPECT_STREQ(kResolutionNames[6], "241 Segs");
}

TEST(PerimetryRecord, CreatesAnEmptyScanRecord)
{
    TScanData data;
    EXPECT_EQ(data.CheckType, QStringLiteral("SCAN"));
    // The version decides how second-order curves are formed: at 3.15 a new record is past the
    // limit of 3.11, below which the frame shift tested further down applies.
    EXPECT_EQ(data.DataVersion, QStringLiteral("3.15"));
    EXPECT_TRUE(data.Empty);
    EXPECT_EQ(data.GetAnalyseKind(), 19);
    EXPECT_TRUE(data.GetNormalized());
    EXPECT_FALSE(data.GetGroupTotals());
    EXPECT_EQ(data.GetDataSources(), QStringList{QStringLiteral("FOK")});
}

TEST(PerimetryRecord, TakesOverARecording)
{
    // Each sample carries its own address: channel 3, segment 7, index 4 gives 3000 + 70 + 4 =
    // 3074. Any mix-up of channel, segment or sample would change the number.
    Record r(MakeMode(kVep), 0.25f, 1, 0x5, [](int c, int s, int i) { return float(c * 1000 + s * 10 + i); });
    EXPECT_FALSE(r->Empty);
    EXPECT_GT(r->CreationDate, 0);
    EXPECT_EQ(r->RawData().GetChannelMask(), 0x5u);
    EXPECT_EQ(r->RawData().GetSegmentCount(), 7);
    EXPECT_EQ(r->GetCurveLength(), 250);
    EXPECT_FLOAT_EQ(r->GetCombCurve(3, 7)[4], 3074);
    EXPECT_EQ(r->RawData().AverageCnt, 1);

    // Assigning an empty recording clears the scan, and this does not count as a modification.
    TScanRawData empty;
    r->AssignRawData(empty);
    EXPECT_TRUE(r->Empty);
    EXPECT_FALSE(r->Modified);
}

TEST(PerimetryEngine, FindsPeaksOfBothPolarities)
{
    // Trough at 70 ms, peak at 110 ms, N2 trough at 150 ms.
    auto curve = [](int, int, int i) { return i == 70 ? -2e-6f : i == 110 ? 3e-6f : i == 150 ? -1e-6f : 0.0f; };
    for (float sign : {1.0f, -1.0f}) {
        SCOPED_TRACE(sign);
        Record r(MakeMode(kVep), 0.25f, 0, 0x1, [&](int c, int s, int i) { return sign * curve(c, s, i); });
        // Normalised amplitudes are divided by the segment's area; switched off, the results are
        // those of the curve itself.
        r->SetNormalized(false);
        const TCombMarker m1 = r->GetCombMarker(1, 1, 1);
        const TCombMarker m2 = r->GetCombMarker(1, 1, 2);
        const TCombMarker m3 = r->GetCombMarker(1, 1, 3);
        EXPECT_EQ(m1.Position, 71);
        EXPECT_EQ(m2.Position, 111);
        EXPECT_EQ(m3.Position, 151);
        EXPECT_FLOAT_EQ(m1.Value, sign * -2e-6f);
        EXPECT_FLOAT_EQ(m2.Value, sign * 3e-6f);
        EXPECT_EQ(r->GetCombMarkerMode(1, 1, 1), sign > 0 ? 0 : 1);
        // Amplitudes are distances between markers and stay positive for both signs: 3 - (-2) = 5
        // µV from marker 1 to 2, and 3 - (-1) = 4 µV from 2 to 3.
        EXPECT_FLOAT_EQ(r->GetCombResultOfKind(1, 1, 0), 5e-6f);
        EXPECT_FLOAT_EQ(r->GetCombResultOfKind(1, 1, 2), 4e-6f);
        // A latency is the position less one sample: sample 71 is 70 ms.
        EXPECT_FLOAT_EQ(r->GetCombResultOfKind(1, 1, 3), 0.070f);
        EXPECT_FLOAT_EQ(r->GetCombResultOfKind(1, 1, 4), 0.110f);
        // Unlike the amplitude, the wave value keeps the polarity, so the mirrored curve gives -5
        // µV.
        EXPECT_FLOAT_EQ(r->GetCombWaveValue(1, 1, 2), sign * 5e-6f);
        EXPECT_FLOAT_EQ(r->GetCombWaveValue(1, 1, 11), 0.110f);
    }
}

TEST(PerimetryEngine, ClipsMarkerOneAndThreeAtMarkerTwo)
{
    // Window a reaches past the peak at 86 ms; the deeper trough at 101 ms behind it is not N1.
    Record a(MakeMode(kVep), 0.25f, 0, 0x1, [](int, int, int i) {
        return i == 70 ? -5e-6f : i == 85 ? 4e-6f : i == 100 ? -6e-6f : 0.0f;
    });
    // Window a now covers samples 51 to 131 and holds both troughs. Its search has to stop at
    // marker 2 on sample 86, which leaves -5 µV at 71 and shuts out -6 µV at 101.
    a->SetSearchRanges({0.05f, 0.13f, 0.08f, 0.13f, 0.12f, 0.2f, 0});
    EXPECT_EQ(a->GetCombMarker(1, 1, 2).Position, 86);
    EXPECT_EQ(a->GetCombMarker(1, 1, 1).Position, 71);

    // Window c starts before the peak; the deeper trough at 63 ms before it is not N2.
    Record c(MakeMode(kVep), 0.25f, 0, 0x1, [](int, int, int i) {
        return i == 62 ? -8e-6f : i == 85 ? 4e-6f : i == 100 ? -6e-6f : 0.0f;
    });
    // The -8 µV trough on sample 63 lies in window a (51 to 66) and in window c (61 to 201). N1
    // may take it, but N2 has to follow marker 2 at 86 and so finds 101.
    c->SetSearchRanges({0.05f, 0.065f, 0.08f, 0.13f, 0.06f, 0.2f, 0});
    EXPECT_EQ(c->GetCombMarker(1, 1, 2).Position, 86);
    EXPECT_EQ(c->GetCombMarker(1, 1, 1).Position, 63);
    EXPECT_EQ(c->GetCombMarker(1, 1, 3).Position, 101);
}

TEST(PerimetryEngine, ManualMarkerFollowsTheCurve)
{
    Record r(MakeMode(kVep), 0.25f, 0, 0x1, [](int, int, int i) { return i == 70 ? -2e-6f : 0.5e-6f; });
    // The value 0 passed in is not kept: a marker's value is read from the curve at its position,
    // here 0.5 µV at sample 40, which also lies outside window a.
    r->SetCombMarker(1, 1, {0, 40}, 1);
    EXPECT_TRUE(r->CombHasManualMarkers(1, 1));
    EXPECT_EQ(r->GetCombMarker(1, 1, 1).Position, 40);
    EXPECT_FLOAT_EQ(r->GetCombMarker(1, 1, 1).Value, 0.5e-6f);
    // The curve changes under it: the marker keeps its sample and reads the new value.
    r->RawData().ResultCurve(1, 1)->at(39) = 7e-6f;
    r->RestoreCurves();
    EXPECT_EQ(r->GetCombMarker(1, 1, 1).Position, 40);
    EXPECT_FLOAT_EQ(r->GetCombMarker(1, 1, 1).Value, 7e-6f);
    // Giving up the manual state brings the search back, which finds the trough at sample 71
    // again.
    r->SetCombMarkersManual(1, 1, false);
    EXPECT_FALSE(r->CombHasManualMarkers(1, 1));
    EXPECT_EQ(r->GetCombMarker(1, 1, 1).Position, 71);
}

TEST(PerimetryEngine, GroupsWeighSegmentsByArea)
{
    // 7 segments, segment s a flat curve of s microvolts.
    Record r(MakeMode(kErg), 0.1f, 1, 0x1, [](int, int s, int) { return float(s) * 1e-6f; });
    r->SetCombArea(1, 2, 1);
    r->SetCombArea(1, 4, 3);
    r->SetGroupCombs(1, 5, TCombSet{2, 4});
    EXPECT_EQ(r->GetGroupCombCount(1, 5), 2);
    // (2 x 1 + 4 x 3) / 4
    EXPECT_FLOAT_EQ(r->GetGroupCurve(1, 5)[10], 3.5e-6f);
    // The group's area is the mean of its members, (1 + 3) / 2 = 2, and the RMS of a flat curve is
    // its level, 3.5 µV.
    EXPECT_FLOAT_EQ(r->GroupRecord(1, 5).Area, 2);
    EXPECT_FLOAT_EQ(r->GroupRecord(1, 5).Rms, 3.5e-6f);
    // The factor is the mean area, 2. With group totals on it becomes the sum, 1 + 3 = 4.
    EXPECT_FLOAT_EQ(r->GetGroupNormFactor(1, 5), 2);
    r->SetGroupTotals(true);
    EXPECT_FLOAT_EQ(r->GetGroupNormFactor(1, 5), 4);

    // Group 1 without members of its own is every segment; with members, those alone.
    EXPECT_EQ(r->GetGroupCombCount(1, 1), 7);
    r->SetGroupCombs(1, 1, TCombSet{1, 2, 3});
    EXPECT_EQ(r->GetGroupCombCount(1, 1), 3);

    // An empty group: zero curve, area 0.
    EXPECT_EQ(r->GetGroupCombCount(1, 9), 0);
    EXPECT_FLOAT_EQ(r->GroupRecord(1, 9).Area, 0);
    EXPECT_FLOAT_EQ(r->GetGroupCurve(1, 9)[0], 0);
}

TEST(PerimetryEngine, AmplitudesDivideByAreaAndMemberShare)
{
    // Peak of 6 µV at 30 ms, trough of 0 elsewhere; ERG searches marker 2 for the maximum.
    Record r(MakeMode(kErg), 0.25f, 1, 0x1, [](int, int, int i) { return i == 100 ? 6e-6f : 0.0f; });
    for (int s = 1; s <= 7; ++s)
        r->SetCombArea(1, s, 2);
    r->SetCombArea(1, 3, 0);
    // 6 µV over an area of 2 gives 3 µV. Segment 3 has area 0, and skipping the division there
    // avoids dividing by zero.
    EXPECT_FLOAT_EQ(r->GetCombResultOfKind(1, 1, 0), 3e-6f);
    EXPECT_FLOAT_EQ(r->GetCombResultOfKind(1, 3, 0), 6e-6f); // area 0: not divided
    // Segment 3 is left out, so all six members have area 2 and the group's mean curve still peaks
    // at 6 µV.
    r->SetGroupCombs(1, 2, TCombSet{1, 2, 4, 5, 6, 7});
    EXPECT_FLOAT_EQ(r->GetGroupResultOfKind(1, 2, 0), 3e-6f);
    r->SetGroupTotals(true);
    // Mean area 2 over 6 members: divided by 2 / 6.
    EXPECT_FLOAT_EQ(r->GetGroupResultOfKind(1, 2, 0), 18e-6f);
    r->SetNormalized(false);
    EXPECT_FLOAT_EQ(r->GetCombResultOfKind(1, 1, 0), 6e-6f);
}

TEST(PerimetryEngine, HarmonicsOfAKnownSine)
{
    // 500 ms of A cos(2 pi f t - phi) at 1 kHz: the VEP base frequency 6 Hz gives 3 cycles,
    // 12 Hz 6, 18 Hz 9.
    const double a = 2e-6, phi = 0.75;
    for (int harmonic = 1; harmonic <= 3; ++harmonic) {
        SCOPED_TRACE(harmonic);
        const double f = 6.0 * harmonic;
        // Half a second holds a whole number of cycles for each of the three frequencies, so the
        // sine falls entirely on the harmonic under test.
        Record r(MakeMode(kVep), 0.5f, 0, 0x1,
                 [&](int, int, int i) { return float(a * std::cos(2 * std::numbers::pi * f * i / 1000 - phi)); });
        r->SetNormalized(false);
        // The harmonics take three kinds each, from 7, 10 and 13: amplitude, phase in degrees and
        // phase as a time.
        const int kind = 7 + 3 * (harmonic - 1);
        EXPECT_DOUBLE_EQ(r->GetKindFrequency(kind), f);
        // The amplitude is peak to peak, twice the cosine's own: 4 µV for 2 µV. The phase of 0.75
        // rad reads as about 42.97 degrees, and at 6 Hz as about 19.9 ms.
        EXPECT_NEAR(r->GetCombResultOfKind(1, 1, kind), 2 * a, 1e-9);
        EXPECT_NEAR(r->GetCombResultOfKind(1, 1, kind + 1), phi * 180 / std::numbers::pi, 1e-3);
        EXPECT_NEAR(r->GetCombResultOfKind(1, 1, kind + 2), phi / (2 * std::numbers::pi) / f, 1e-6);
        if (harmonic == 1) {
            // A pure base wave has no first harmonic, so the quotient of harmonic over base is 0.
            EXPECT_NEAR(r->GetCombResultOfKind(1, 1, 16), 0, 1e-4);
        }
    }
    // No base amplitude: the quotient is 0.
    Record flat(MakeMode(kVep), 0.5f, 0, 0x1, [](int, int, int) { return 0.0f; });
    EXPECT_EQ(flat->GetCombResultOfKind(1, 1, 16), 0);
    EXPECT_DOUBLE_EQ(flat->GetKindFrequency(7), 6);
    Record erg(MakeMode(kErg), 0.5f, 0, 0x1, [](int, int, int) { return 0.0f; });
    // The base frequency depends on the mode: kind 13 is the third multiple, 90 Hz here against 18
    // Hz in the VEP mode above.
    EXPECT_DOUBLE_EQ(erg->GetKindFrequency(13), 90);
}

TEST(PerimetryEngine, FlickerCycleAverage)
{
    // A cosine of 20 samples' period over 100 samples, each period lifted or lowered by d in
    // turn: the group-1 markers give the period, and the average over four periods removes d.
    const double d = 0.25;
    auto curve = [&](int, int, int i) {
        const double lift = ((i / 20) % 2 == 0) ? d : -d;
        return float(std::cos(2 * std::numbers::pi * i / 20) + lift);
    };
    Record r(MakeMode(0x4001, 3), 0.1f, 0, 0x1, curve);
    r->SetSearchRanges({0, 0.019f, 0.020f, 0.029f, 0.03f, 0.05f, 0});
    ASSERT_EQ(r->GetDataSources(), (QStringList{QStringLiteral("Raw"), QStringLiteral("Average")}));
    // The trough at index 10 and the peak at index 20 lie half a period apart: 21 - 11 = 10
    // samples, for a period of 20.
    EXPECT_EQ(r->GetGroupMarker(1, 1, 1).Position, 11);
    EXPECT_EQ(r->GetGroupMarker(1, 1, 2).Position, 21);
    r->SelectDataSource(1);
    const std::vector<float> &avg = r->GetCombCurve(1, 1);
    // The lifts cancel only over an even number of periods. All five periods of the curve would
    // leave d / 5 = 0.05, far above the tolerance.
    for (int i = 0; i < 100; ++i)
        ASSERT_NEAR(avg[size_t(i)], std::cos(2 * std::numbers::pi * i / 20), 1e-5) << i;

    // Markers 1 and 2 on one sample: no period, a zero curve.
    r->SelectDataSource(0);
    // Windows a and b are made equal, so both markers are found on the same sample and their
    // distance is 0.
    r->SetSearchRanges({0.02f, 0.03f, 0.02f, 0.03f, 0.03f, 0.05f, 0});
    r->SelectDataSource(1);
    for (float v : r->GetCombCurve(1, 1))
        ASSERT_EQ(v, 0);
}

TEST(PerimetryEngine, SecondOrderSourcesByRecordVersion)
{
    // First half 1, 2, 3 ...; second half 10 x that.
    auto curve = [](int, int, int i) { return i < 24 ? float(i + 1) : float(10 * (i - 23)); };
    TMfMode mode = MakeMode(0x202);
    mode.SamplesPerFrame = 8;
    // The raw curve holds two halves of 24 samples, one behind the other. The getters see a single
    // half or a combination of both, hence the curve length of 24.
    Record r(mode, 0.024f, 0, 0x1, curve); // 125 x 0.024 x 8 = 24 samples per half
    ASSERT_EQ(r->GetCurveLength(), 24);
    ASSERT_EQ(r->GetDataSources().size(), 3);
    EXPECT_FLOAT_EQ(r->GetCombCurve(1, 1)[3], 4); // SOK: first half
    r->SelectDataSource(1);
    EXPECT_FLOAT_EQ(r->GetCombCurve(1, 1)[3], 40); // FOK: second half
    r->SelectDataSource(2);
    // 40 - 4 = 36 at index 3.
    EXPECT_FLOAT_EQ(r->GetCombCurve(1, 1)[3], 36);   // SOR: difference
    // Index 15 gives 160 - 16 = 144. The last 8 samples, one frame, are not computed and repeat
    // this value up to index 23.
    EXPECT_FLOAT_EQ(r->GetCombCurve(1, 1)[15], 144); // last computed of 24 - 8
    EXPECT_FLOAT_EQ(r->GetCombCurve(1, 1)[23], 144);

    // Before 3.11 the difference is shifted by a frame: d(i) = 9 (i + 1 + 8).
    r->DataVersion = QStringLiteral("3.10");
    r->RestoreCurves();
    // d(0) = 9 x 9 = 81, and the second half starts with 10, so 10 - 81 = -71.
    EXPECT_FLOAT_EQ(r->GetCombCurve(1, 1)[0], -71); // SOR: second half minus d
    r->SelectDataSource(0);
    EXPECT_FLOAT_EQ(r->GetCombCurve(1, 1)[0], 81);   // SOK: d
    EXPECT_FLOAT_EQ(r->GetCombCurve(1, 1)[23], 216); // repeats d(16)

    // A halved old check: the sources are the halves and their difference.
    r->Halved = true;
    r->SelectDataSource(2);
    EXPECT_FLOAT_EQ(r->GetCombCurve(1, 1)[3], 36);
}

TEST(PerimetryEngine, NonLinearityOfTheRatioMode)
{
    // Halves of g = 24 samples with the second and third harmonic of amplitude 1 each.
    auto harmonics = [](int i, double a2, double a3) {
        // The index wraps at 24, so both halves get the same samples and the ratio between them is
        // 1.
        const int k = i % 24;
        return float(a2 * std::sin(2 * std::numbers::pi * 2 * k / 24) +
                     a3 * std::cos(2 * std::numbers::pi * 3 * k / 24));
    };
    Record r(MakeMode(0x4811), 0.1f, 0, 0x1, [&](int, int, int i) { return harmonics(i, 1, 1); });
    // rho = 1: 200 / (sqrt(2.28) + 1.09)
    EXPECT_NEAR(r->ComputeNonLinearity(1, 1), 200 / (std::sqrt(2.28) + 1.09), 1e-3);
    EXPECT_NEAR(r->GetCombResultOfKind(1, 1, 18), 76.924, 1e-3);
    EXPECT_NEAR(r->GetGroupResultOfKind(1, 1, 18), 76.924, 1e-3);

    // A silent second half: no ratio, -1 instead of a division by zero.
    Record none(MakeMode(0x4811), 0.1f, 0, 0x1, [&](int, int, int i) { return i < 24 ? harmonics(i, 1, 1) : 0.0f; });
    // -1 means that the ratio could not be formed, whereas 0 below means that the mode has no such
    // value.
    EXPECT_EQ(none->ComputeNonLinearity(1, 1), -1);
    // Other modes have none.
    Record vep(MakeMode(kVep), 0.1f, 0, 0x1, [](int, int, int) { return 1.0f; });
    EXPECT_EQ(vep->ComputeNonLinearity(1, 1), 0);
}

TEST(PerimetryEngine, RangesKeepAScale)
{
    Record r(MakeMode(kErg), 0.1f, 1, 0x1, [](int, int, int) { return 2e-6f; });
    EXPECT_FLOAT_EQ(r->GetChannelCurveMin(1), 2e-6f);
    // On a flat curve the maximum equals the minimum. It is raised by a thousandth, 2 to 2.002 µV,
    // so that a scale drawn between the two has a height above zero.
    EXPECT_FLOAT_EQ(r->GetChannelCurveMax(1), 2e-6f * 1.001f);
    r->SetAnalyseKind(3);
    // The same holds for results: all segments share one curve and thus one latency, and the range
    // is still not empty.
    EXPECT_FLOAT_EQ(r->GetChannelResultMax(1), r->GetChannelResultMin(1) * 1.001f);
}

TEST(PerimetryEngine, RecomputesOnlyDirtyChannelsAndShowsBusy)
{
    int calls = 0;
    // Counts only the calls that switch the busy state on, so one computation counts as one.
    SetBusyHook([&](bool on) { calls += on ? 1 : 0; });
    Record r(MakeMode(kErg), 0.1f, 1, 0x3, [](int, int, int) { return 1e-6f; });
    r->GetCombResult(1, 1);
    EXPECT_EQ(calls, 1);
    // Asking for channel 1 computed that channel alone. Its other segments are then ready too, so
    // segment 2 below causes no further busy call.
    EXPECT_TRUE(r->IsChannelDirty(2));
    r->GetCombResult(1, 2);
    EXPECT_EQ(calls, 1);
    // Setting the ranges to the values they already have must not throw the results away.
    r->SetSearchRanges(VepWindows()); // unchanged
    EXPECT_FALSE(r->IsChannelDirty(1));
    // With BusyCursor off the recomputation still happens, but the hook is not called and the
    // count stays at 1.
    r->BusyCursor = false;
    r->SetNormalized(false);
    EXPECT_TRUE(r->IsChannelDirty(1));
    r->GetCombResult(1, 1);
    EXPECT_EQ(calls, 1);
    // The hook refers to the local counter, so it has to be removed before the test returns; a
    // later computation would otherwise write to a variable that is gone.
    SetBusyHook({});
}

TEST(PerimetryEngine, RangeErrorTexts)
{
    Record r(MakeMode(kErg), 0.1f, 1, 0x1, [](int, int, int) { return 0.0f; });
    struct Case
    {
        std::function<void()> Call;
        const char *Text;
    };
    // Channels and groups have fixed limits of 6 and 19, while the segment limit of 7 comes from
    // the resolution chosen above. Both ends are tried, and the text names the valid range and the
    // value passed.
    const Case cases[] = {
        {[&] { r->GetCombCurve(0, 1); }, "Channel Index out of range (1..6) : 0"},
        {[&] { r->GetGroupResult(7, 1); }, "Channel Index out of range (1..6) : 7"},
        {[&] { r->GetCombResult(1, 8); }, "Comb Index out of range (1..7) : 8"},
        {[&] { r->SetCombArea(1, 0, 1); }, "Comb Index out of range (1..7) : 0"},
        {[&] { r->GetGroupCurve(1, 20); }, "Sum array index out of range (1..19) : 20"},
        {[&] { r->SetGroupCombs(1, 0, {}); }, "Sum array index out of range (1..19) : 0"},
        {[&] { r->GetCombMarker(1, 1, 5); }, "Marker Index out of range (0..4) : 5"},
        {[&] { r->SetGroupMarker(1, 1, {}, -1); }, "Marker Index out of range (0..4) : -1"},
        {[&] { r->SelectDataSource(1); }, "Data Source Index out of range: 1"},
    };
    for (const Case &c : cases) {
        try {
            c.Call();
            // Reached only if the call returned without an exception, which is a failure too.
            ADD_FAILURE() << c.Text;
        } catch (const ERangeError &e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.Text));
        }
    }
    r->SelectDataSource(0); // the current one: nothing
}

TEST(PerimetryEngine, GroupColours)
{
    // The colours repeat every 8 groups and lose 0x10 in their nonzero bytes each time: groups 1,
    // 9 and 17 have 0x80, 0x70 and 0x60, and group 2's 0xFF becomes 0xEF in group 10.
    EXPECT_EQ(TScanData::GetGroupColor(1), 0x008000u);
    EXPECT_EQ(TScanData::GetGroupColor(2), 0x0000FFu);
    EXPECT_EQ(TScanData::GetGroupColor(9), 0x007000u);
    EXPECT_EQ(TScanData::GetGroupColor(17), 0x006000u);
    EXPECT_EQ(TScanData::GetGroupColor(15), 0xEFEF00u);
    EXPECT_EQ(TScanData::GetGroupColor(10), 0x0000EFu);
}
