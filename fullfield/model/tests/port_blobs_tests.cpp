/*
 * Builds binary blobs by hand and checks where PortBlobs puts their contents in a step. Ints and
 * Curve write the bytes, and Samples gives the same curve as floats for the comparison. ReadPlots
 * gets no sizes besides the step itself, so Step must set the active channels, slots and sample
 * count before a blob is read. Blobs that end in the middle of a part must raise an exception.
 */
#include "fullfield/model/storage/port_blobs.h"
#include "fullfield/model/testkit/model_fixture.h"
#include "platform/delphi/exceptions.h"

#include <cstring>

namespace {

// Writes 32-bit integers lowest byte first, whatever the byte order of the host: 3 becomes 03 00
// 00 00. The unsigned cast makes -1 four FF bytes.
QByteArray Ints(std::initializer_list<int32_t> Values)
{
    QByteArray bytes;
    for (int32_t v : Values) {
        const uint32_t u = uint32_t(v);
        for (int shift = 0; shift < 32; shift += 8)
            bytes.append(char((u >> shift) & 0xFF));
    }
    return bytes;
}

// A curve of N samples First, First + 1, ...; 0 gives a curve whose first sample is 0.
QByteArray Curve(int N, float First)
{
    QByteArray bytes;
    for (int i = 0; i < N; ++i) {
        const float f = First == 0 && i == 0 ? 0.0f : First + float(i);
        uint32_t u = 0;
        // Copies the bit pattern, not the value: 10.0f is 0x41200000 and is stored as 00 00 20 41.
        std::memcpy(&u, &f, 4);
        bytes += Ints({int32_t(u)});
    }
    return bytes;
}

// Must give the same values as Curve. They are small whole numbers, exact in a float, so the tests
// can compare with ==.
std::vector<float> Samples(int N, float First)
{
    std::vector<float> v;
    for (int i = 0; i < N; ++i)
        v.push_back(First == 0 && i == 0 ? 0.0f : First + float(i));
    return v;
}

class StoredBlobs : public ModelFixture
{
protected:
    // Channels 1 and 2 active, Slots slots of Samples samples, slot counts 9.
    TTestSet &Step(int SampleCount, int Slots)
    {
        TTestSet &step = NewStep();
        for (int c = 1; c <= TTestSet::MaxAmplChannels; ++c)
            step.AmplChannel[size_t(c - 1)].Active = c <= 2;
        step.BuildCurveList();
        step.SetSlotCount(Slots);
        step.SetSampleCount(SampleCount);
        // No blob below delivers a count of 9, so a 9 after reading means that the counts were
        // left alone.
        for (int c = 1; c <= 2; ++c)
            step.Channel(c)->SlotCounts.assign(size_t(Slots), 9);
        return step;
    }
};

TEST_F(StoredBlobs, CurveLayoutsOfEveryAge)
{
    constexpr int L = 4;
    struct TCase
    {
        const char *Name;
        int Samples;
        QByteArray Blob;
        std::vector<float> Raw1, Raw2, Curve1, Curve2;  // expected
        std::vector<std::vector<float>> Slots1, Slots2; // expected when not empty
        std::vector<int> Counts1, Counts2;
        // The expected result of ReadPlots: true when the blob held slot curves. Otherwise slot 1
        // gets the raw average.
        bool SlotsRead;
    };
    // Raw averages of both channels come first, then both curves, then the slot curves, slot by
    // slot: 50 and 60 are slot 1 of channels 1 and 2, 70 and 80 slot 2. With flags 7 a slot counts
    // 1 unless its first sample is 0. With flags 15 the counts are stored, channel by channel, and
    // a slot of count 0 has no curve: 2, 0, 4, 6 is followed by three curves.
    const TCase cases[] = {
        {"no flags word: raw averages only",
         L,
         Curve(L, 10) + Curve(L, 20),
         Samples(L, 10),
         Samples(L, 20),
         Samples(L, 10),
         Samples(L, 20),
         {Samples(L, 10), {}},
         {Samples(L, 20), {}},
         {9, 9},
         {9, 9},
         false},
        {"flags 3 without slot curves",
         L,
         Ints({3}) + Curve(L, 10) + Curve(L, 20) + Curve(L, 30) + Curve(L, 40),
         Samples(L, 10),
         Samples(L, 20),
         Samples(L, 30),
         Samples(L, 40),
         {Samples(L, 10), {}},
         {Samples(L, 20), {}},
         {9, 9},
         {9, 9},
         false},
        {"flags 3 with slot curves, counts kept",
         L,
         Ints({3}) + Curve(L, 10) + Curve(L, 20) + Curve(L, 30) + Curve(L, 40) + Curve(L, 50) + Curve(L, 60) +
             Curve(L, 70) + Curve(L, 80),
         Samples(L, 10),
         Samples(L, 20),
         Samples(L, 30),
         Samples(L, 40),
         {Samples(L, 50), Samples(L, 70)},
         {Samples(L, 60), Samples(L, 80)},
         {9, 9},
         {9, 9},
         true},
        {"flags 7: counts from the first samples",
         L,
         Ints({7}) + Curve(L, 10) + Curve(L, 20) + Curve(L, 30) + Curve(L, 40) + Curve(L, 50) + Curve(L, 0) +
             Curve(L, 0) + Curve(L, 80),
         Samples(L, 10),
         Samples(L, 20),
         Samples(L, 30),
         Samples(L, 40),
         {Samples(L, 50), Samples(L, 0)},
         {Samples(L, 0), Samples(L, 80)},
         {1, 0},
         {0, 1},
         true},
        // 4 + 2 x 2 x 20 + 16 + 3 x 20 bytes: whole curves of 5 samples, so the length alone
        // would take the flags word for a sample.
        {"flags 15 of a length that is whole curves",
         5,
         Ints({15}) + Curve(5, 10) + Curve(5, 20) + Curve(5, 30) + Curve(5, 40) + Ints({2, 0, 4, 6}) + Curve(5, 50) +
             Curve(5, 60) + Curve(5, 70),
         Samples(5, 10),
         Samples(5, 20),
         Samples(5, 30),
         Samples(5, 40),
         {Samples(5, 50), {}},
         {Samples(5, 60), Samples(5, 70)},
         {2, 0},
         {4, 6},
         true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TTestSet &step = Step(c.Samples, 2);
        EXPECT_EQ(PortBlobs::ReadPlots(step, c.Blob), c.SlotsRead);
        EXPECT_EQ(step.Channel(1)->RawAverage, c.Raw1);
        EXPECT_EQ(step.Channel(2)->RawAverage, c.Raw2);
        EXPECT_EQ(step.Channel(1)->Curve, c.Curve1);
        EXPECT_EQ(step.Channel(2)->Curve, c.Curve2);
        for (size_t k = 0; k < 2; ++k) {
            if (!c.Slots1[k].empty()) {
                EXPECT_EQ(step.Channel(1)->SlotBuffers[k], c.Slots1[k]) << k;
            }
            if (!c.Slots2[k].empty()) {
                EXPECT_EQ(step.Channel(2)->SlotBuffers[k], c.Slots2[k]) << k;
            }
        }
        EXPECT_EQ(step.Channel(1)->SlotCounts, c.Counts1);
        EXPECT_EQ(step.Channel(2)->SlotCounts, c.Counts2);
    }
}

TEST_F(StoredBlobs, ACurveBlobShorterThanItsLayoutRaises)
{
    TTestSet &step = Step(4, 2);
    // 84 bytes: 4 of flags, 64 of curves, 16 of counts, which promise one slot curve of 16 bytes.
    // Cutting 8 bytes ends inside the counts; adding 8 gives only half of the promised curve.
    const QByteArray full = Ints({15}) + Curve(4, 1) + Curve(4, 2) + Curve(4, 3) + Curve(4, 4) + Ints({1, 0, 0, 0});
    for (const QByteArray &blob : {full.left(full.size() - 8), full + Curve(4, 5).left(8), QByteArray()})
        EXPECT_THROW(PortBlobs::ReadPlots(step, blob), Exception) << blob.size();
}

TEST_F(StoredBlobs, MarkerBlobsOfOtherSizes)
{
    TTestSet &step = Step(4, 1);
    step.Channel(3)->SweepCount = 0;

    // Eight channels of 14 points: what lies beyond 6 and 12 is passed over, not misplaced.
    QByteArray markers;
    QByteArray manual;
    for (int c = 1; c <= 8; ++c)
        for (int p = 1; p <= 14; ++p) {
            // The value names its place: 612 is channel 6, point 12. A reader that stepped by 12
            // points instead of the stored 14 would find 602 there.
            markers += Ints({c * 100 + p});
            manual.append(char(p == 2 ? c : 0));
        }
    // The header holds the numbers of channels, points and values. Markers take four bytes each
    // and manual flags one, and the sweep counts follow their own number.
    const QByteArray wide = Ints({8, 14, 8}) + markers + manual + Ints({8, 1, 2, 3, 4, 5, 6, 7, 8});
    bool before = false;
    PortBlobs::ReadValues(step, wide, [&] { before = true; });
    EXPECT_TRUE(before);
    EXPECT_EQ(step.NumPoints(), 12);
    EXPECT_EQ(step.Markers[5][11], 612);
    EXPECT_EQ(step.Markers[0][0], 101);
    EXPECT_TRUE(step.ManualMarker[5][1]);
    EXPECT_FALSE(step.ManualMarker[5][2]);
    for (int c = 1; c <= 6; ++c)
        EXPECT_EQ(step.Channel(c)->SweepCount, c) << "counts 7 and 8 are skipped";

    // A blob that ends before the sweep counts leaves what the caller set.
    const QByteArray shortBlob = Ints({6, 1, 2}) + Ints({5, 6, 7, 8, 9, 10}) + QByteArray(6, '\1');
    // The callback's 33 survives the read, and channel 2 keeps the 2 from the blob before.
    PortBlobs::ReadValues(step, shortBlob, [&] { step.Channel(1)->SweepCount = 33; });
    EXPECT_EQ(step.NumPoints(), 1);
    EXPECT_EQ(step.NumValues(), 2);
    EXPECT_EQ(step.Markers[5][0], 10);
    EXPECT_EQ(step.Channel(1)->SweepCount, 33);
    EXPECT_EQ(step.Channel(2)->SweepCount, 2);

    // The first blob ends after two of six markers, the second announces two sweep counts but
    // holds one, and the third has a negative channel count.
    for (const QByteArray &bad :
         {shortBlob.left(20), Ints({6, 1, 2}) + QByteArray(30, '\0') + Ints({2, 1}), Ints({-1, 1, 2})})
        EXPECT_THROW(PortBlobs::ReadValues(step, bad), Exception) << bad.size();
}

} // namespace
