#include "mfcommon/core/tests/adc_fixture.h"

#include <functional>
#include <set>

namespace {

using AdcAcquisition = AdcFixture;

constexpr int kScans = 2048;

// One buffer of the sync set-up over channels 1..3 from scan First on: input 0 carries the scan
// number, input 1 minus half of it, input 2 a constant.
TFakePciBoard::TBlock SyncBlock(int First, const std::function<float(int)> &Sync)
{
    TFakePciBoard::TBlock block;
    for (int k = 0; k < kScans; ++k) {
        const int scan = First + k;
        block[7].push_back(Sync(scan));
        block[0].push_back(float(scan));
        block[1].push_back(-float(scan / 2));
        block[2].push_back(100);
    }
    return block;
}

// The sync line at the pulses: high for three scans, between the levels for three more (still
// high), then low. A level between them that follows a low one starts nothing.
std::function<float(int)> PulsesAt(const std::set<int> &Starts, int MidLevelAt = -1)
{
    return [Starts, MidLevelAt](int Scan) {
        for (int p : Starts) {
            if (Scan >= p && Scan < p + 3) return 1000.0f;
            if (Scan >= p + 3 && Scan < p + 6) return 500.0f;
        }
        return Scan == MidLevelAt ? 500.0f : 0.0f;
    };
}

void Deliver(TFakePciBoard &Board, const TFakePciBoard::TBlock &Block)
{
    Board.Blocks << Block;
    Board.DataAvail();
}

TEST_F(AdcAcquisition, StartUpSetsTheBoardUp)
{
    struct TCase
    {
        const char *Name;
        uint32_t Mask;
        bool Sync;
        int IntervalUs, Samples;
        std::vector<int> List;
        uint32_t BoardMask;
        int D;
        double Rate;
        int Buffers;
        uint32_t BufferScans;
        TOpMode Mode;
    };
    const TCase cases[] = {
        {"1 kHz, 3 channels", 0x07, true, 1000, 8, {7, 0, 1, 2}, 0x87, 7, 28000, 32, 2048, omFree},
        {"4 kHz, 6 channels", 0x3F, true, 250, 8, {7, 0, 1, 2, 3, 4, 5}, 0xBF, 3, 84000, 32, 2048, omFree},
        {"impedance of channel 2", 0x02, false, 1000, 256, {1}, 0x02, 0, 1000, 1, 256, omSoft},
    };
    auto adc = OpenedAdc();
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        adc->StartSampling(c.Mask, c.Sync, 0, c.IntervalUs, c.Samples);
        ASSERT_FALSE(Board().SetUps.isEmpty());
        const TAdcParameters &p = Board().SetUps.last();
        EXPECT_EQ(p.ChannelList, c.List);
        EXPECT_EQ(p.ChannelMask, c.BoardMask);
        EXPECT_EQ(adc->Oversampling(), c.D);
        EXPECT_DOUBLE_EQ(p.BoardRate, c.Rate);
        EXPECT_EQ(p.Buffers, c.Buffers);
        EXPECT_EQ(p.SampleCount, c.BufferScans);
        EXPECT_EQ(p.OpMode, c.Mode);
        EXPECT_EQ(p.DataMode, 0);
        EXPECT_EQ(adc->SamplesPerPulse(), c.Samples);
        for (int input = 0; input < 8; ++input) {
            const bool ring = input < 6 && std::find(c.List.begin(), c.List.end(), input) != c.List.end();
            EXPECT_EQ(adc->Ring(input) != nullptr, ring) << "input " << input;
        }
    }
    EXPECT_FALSE(adc->Running()); // started by the caller
    EXPECT_EQ(Board().Starts, 0);
}

TEST_F(AdcAcquisition, KeepsSamplesPerPulseOneEveryDScans)
{
    auto adc = OpenedAdc();
    adc->StartSampling(0x07, true, 0, 1000, 4); // D = 7, S = 4: 28 scans per frame
    // Blocks before the start are taken from the board and dropped.
    Deliver(Board(), SyncBlock(-kScans, PulsesAt({-100})));
    adc->SetRunning(true);
    std::set<int> pulses;
    for (int p = 20; p < 2 * kScans; p += 28)
        pulses.insert(p);
    const auto sync = PulsesAt(pulses, 5);
    Deliver(Board(), SyncBlock(0, sync));
    // The pulse at 2036 keeps 2036 and 2043 in the first buffer, 2050 and 2057 in the second.
    Deliver(Board(), SyncBlock(kScans, sync));

    std::vector<uint16_t> first, second, third;
    for (int p : pulses)
        for (int i = 0; i < 4 && p + 7 * i < 2 * kScans; ++i) {
            const int scan = p + 7 * i;
            first.push_back(uint16_t(scan + 2048));
            second.push_back(uint16_t(2048 - scan / 2));
            third.push_back(2148);
        }
    EXPECT_EQ(Drain(*adc, 1), first);
    EXPECT_EQ(Drain(*adc, 2), second);
    EXPECT_EQ(Drain(*adc, 3), third);
    EXPECT_EQ(adc->KeptGroups(), int(first.size()));
    EXPECT_EQ(adc->CheckOverrun(), 0);
    // Channels that are not recorded have no samples.
    std::vector<uint16_t> out(10);
    EXPECT_EQ(adc->ReadSamples(4, out.data(), 10), 0);
    EXPECT_EQ(adc->ReadSamples(9, out.data(), 10), 0);
    EXPECT_EQ(adc->ReadSamples(0, out.data(), 10), 0);
}

TEST_F(AdcAcquisition, APulseDScansOffIsAnOverrun)
{
    auto adc = OpenedAdc();
    adc->StartSampling(0x07, true, 0, 1000, 4);
    adc->SetRunning(true);
    // 28, then 34 (6 off: within D), then 35 (7 off: an overrun), then 28 scans apart.
    Deliver(Board(), SyncBlock(0, PulsesAt({10, 38, 72, 107, 135})));
    EXPECT_EQ(CountLog(QStringLiteral("Sample Overflow En True b 7 ES 7 SC 4 TC 35 TS 12 BI 0")), 1);
    EXPECT_EQ(adc->CheckOverrun(), TAdc::OverrunCode);
    EXPECT_EQ(CountLog(QStringLiteral("ADU E_OVERSAMPLED")), 1);
    EXPECT_EQ(adc->CheckOverrun(), 0);
    EXPECT_EQ(adc->KeptGroups(), 20); // every pulse keeps its four samples all the same
}

TEST_F(AdcAcquisition, LostDataCountsAsAnOverrun)
{
    auto adc = OpenedAdc();
    adc->StartSampling(0x01, true, 0, 1000, 8);
    adc->SetRunning(true);
    ASSERT_TRUE(Board().DataLost);
    Board().DataLost();
    EXPECT_EQ(CountLog(QStringLiteral("ADU SR data lost")), 1);
    EXPECT_EQ(adc->CheckOverrun(), TAdc::OverrunCode);
    EXPECT_EQ(adc->CheckOverrun(), 0);
}

TEST_F(AdcAcquisition, WithoutSyncEverySampleGoesToItsRing)
{
    auto adc = OpenedAdc();
    constexpr int n = 5000;
    adc->StartSampling(0x05, false, 0, 1000, n); // channels 1 and 3
    adc->SetRunning(true);
    TFakePciBoard::TBlock block;
    for (int k = 0; k < n; ++k) {
        block[0].push_back(float(k - 2000));
        block[2].push_back(float(-k / 4));
    }
    Deliver(Board(), block);
    const std::vector<uint16_t> got = Drain(*adc, 1);
    ASSERT_EQ(got.size(), size_t(n));
    EXPECT_EQ(got.front(), 48);
    EXPECT_EQ(got.back(), n - 1 + 48);
    EXPECT_EQ(Drain(*adc, 3).back(), 2048 - (n - 1) / 4);

    // Unread, the second buffer runs the rings over; the third counts that once per ring.
    Deliver(Board(), block);
    Deliver(Board(), block);
    EXPECT_EQ(CountLog(QStringLiteral("buffer overflow soft trg")), 0);
    Deliver(Board(), block);
    EXPECT_EQ(CountLog(QStringLiteral("buffer overflow soft trg")), 2);
    EXPECT_EQ(adc->CheckOverrun(), TAdc::OverrunCode);
}

TEST_F(AdcAcquisition, StoppingAndRestartingTheTask)
{
    auto adc = OpenedAdc();
    adc->StartSampling(0x01, true, 0, 1000, 8);
    adc->SetRunning(true);
    adc->SetRunning(true); // unchanged: nothing submitted
    EXPECT_EQ(Board().Starts, 1);
    adc->Restart();
    EXPECT_EQ(Board().Stops, 1);
    EXPECT_EQ(Board().Starts, 2);
    // A new start-up stops the task first.
    adc->StartSampling(0x01, true, 0, 1000, 8);
    EXPECT_EQ(Board().Stops, 2);
    EXPECT_FALSE(adc->Running());
}

TEST_F(AdcAcquisition, SimulationWalksWithinItsRangeAndNeverBeyondTheRoomGiven)
{
    auto adc = MakeAdc();
    adc->SetSimulationMode(true);
    adc->SamplesPerPoll = 300;
    adc->StartSampling(0x3F, true, 0, 1000, 8);
    adc->SetRunning(true);
    std::vector<uint16_t> samples(1000, 0);
    EXPECT_EQ(adc->ReadSamples(1, samples.data(), 100), 100);
    EXPECT_EQ(adc->ReadSamples(1, samples.data() + 100, 1000), 300);
    EXPECT_TRUE(std::all_of(samples.begin() + 400, samples.end(), [](uint16_t v) { return v == 0; }));
    int previous = 2048;
    for (int i = 0; i < 400; ++i) {
        const int v = samples[size_t(i)];
        EXPECT_GE(v, 1000);
        EXPECT_LE(v, 3096);
        EXPECT_LE(std::abs(v - previous), 250) << "sample " << i;
        previous = v;
    }
    EXPECT_EQ(adc->ReadSamples(2, nullptr, 100), 0);
    EXPECT_EQ(adc->ReadSamples(7, samples.data(), 100), 0);
    EXPECT_EQ(adc->CheckOverrun(), 0);

    // The same seed gives the same walk.
    auto again = MakeAdc();
    again->SetSimulationMode(true);
    again->SamplesPerPoll = 400;
    std::vector<uint16_t> repeat(400);
    ASSERT_EQ(again->ReadSamples(1, repeat.data(), 400), 400);
    EXPECT_TRUE(std::equal(repeat.begin(), repeat.end(), samples.begin()));
}

} // namespace
