/*
 * Records simulated A/D blocks into a raw stream file and plays them back through another
 * controller or the replay driver itself. Time stands still unless a test advances its TTestClock;
 * PollTimer then makes the blocks that are due, and GetVoltageBlock fetches them one by one. The
 * recording and the playing side share nothing but the file, so equal blocks show that it carries
 * the samples. Other tests look at what a start or a set-up must refuse and when a replay takes
 * the place of the simulated waves.
 */
#include "devices/adc/ctrl/dev_ctrl.h"
#include "devices/adc/ctrl/sim_drivers.h"
#include "devices/tests/adc_sim_support.h"

#include "platform/clock/clock.h"
#include "platform/testkit/env_guard.h"
#include "platform/testkit/files.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint32_t kSamples = 20;

class DevCtrlStream : public AdcSimFixture
{
protected:
    void SetUp() override
    {
        AdcSimFixture::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        GeneralData().AduKind = TAduKind::Simulation;
    }

    QString Path(const char *Name) const { return m_dir.path() + QLatin1Char('/') + QLatin1String(Name); }

    // Starts a simulated recording of channels 1 and 2 and takes Count blocks off the clock.
    std::vector<std::vector<float>> Record(TDevCtrl &Ctrl, int Count)
    {
        TTestClock clock;
        // In force before StartADU, since the blocks fall due counting from the start.
        TScopedClock scoped(clock);
        // Without A/D hardware the result is false, the parameters are kept all the same.
        Ctrl.SetADParameters(0x3, kSamples, 0.01, 0, 0, omFree, 1, 1, 0);
        EXPECT_TRUE(Ctrl.StartADU());
        std::vector<std::vector<float>> blocks;
        for (int b = 0; b < Count; ++b) {
            // Rate 0 gives an interval of 1200 ms, so one advance makes exactly one block due.
            clock.Advance(b == 0 ? TClockedAdcDriver::kFirstBlockMs : 1200);
            Ctrl.Simulation().PollTimer();
            // A sample that was not written shows up as -99 V.
            std::vector<float> one(kSamples, -99.0f), two(kSamples, -99.0f);
            float *buffers[8] = {one.data(), two.data()};
            int no = 0, dist = 0;
            EXPECT_TRUE(Ctrl.GetVoltageBlock(buffers, no, dist));
            EXPECT_EQ(no, b + 1);
            // Channel 1 fills indexes 0 to 19 of the row, channel 2 those from 20 to 39.
            one.insert(one.end(), two.begin(), two.end());
            blocks.push_back(one);
        }
        Ctrl.StopADU();
        return blocks;
    }

private:
    QTemporaryDir m_dir;
};

TEST_F(DevCtrlStream, SimulatedRecordingReplaysIntoTheSameBlocks)
{
    TDevCtrl rec;
    // Set before SetSimulate, after which the generator must already hold the seed.
    rec.SetSeedSource([] { return 5u; });
    rec.SetSimulate(true);
    EXPECT_EQ(rec.SimSignals().Generator().Seed(), 5u);
    rec.SimSignals().Records[0] = {swSinus, 1500, 10.0f, 0.5f, 0, 0};
    rec.SimSignals().Records[1] = {swRandom, 1842, 10.0f, 0.5f, 0, 0};
    rec.ChannelGain[0] = 2.0f; // the stream holds the samples before the gains
    rec.SetStreamPattern(QStringLiteral("ABC"));
    rec.SetStreamFile(Path("rec.zqd"), 0);
    const auto recorded = Record(rec, 3);
    EXPECT_FALSE(rec.Streaming());

    QFile file(Path("rec.zqd"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // 72-byte header, then 3 blocks of 2 channels x 20 samples x 2 bytes.
    ASSERT_EQ(bytes.size(), 72 + 3 * 2 * 20 * 2);
    TRawStreamHeader header;
    ASSERT_TRUE(TRawStreamHeader::Decode(bytes, header));
    EXPECT_EQ(header.StreamPattern, QByteArray("ABC             "));
    EXPECT_EQ(header.ChannelCount, 2u);
    EXPECT_EQ(header.ChannelMask, 3u);
    EXPECT_EQ(header.SampleCount, kSamples);
    EXPECT_EQ(header.ChannelGain[0], 2.0f);

    TDevCtrl play;
    play.SetSimulate(true);
    // The same gain as in the recording, because the file holds channel 1 without it.
    play.ChannelGain[0] = 2.0f;
    play.ReplayFile = Path("rec.zqd");
    const auto replayed = Record(play, 4);
    EXPECT_FALSE(play.Replaying());
    for (size_t b = 0; b < 4; ++b)
        for (size_t s = 0; s < recorded[0].size(); ++s)
            // The fourth block wraps around to the first.
            ASSERT_FLOAT_EQ(replayed[b][s], recorded[b % 3][s]) << b << " " << s;
}

TEST_F(DevCtrlStream, SimulatedBlocksCarryTheConfiguredWave)
{
    TDevCtrl ctrl;
    ctrl.SetSimulate(true);
    ctrl.SimSignals().Records[1] = {swSquare, 1000, 10.0f, 0.5f, 0, 0}; // 10 samples a period
    const auto blocks = Record(ctrl, 1);
    // High for samples 0 to 5, low for 6 to 10, high for 11 to 15 and low for 16 to 19, at 1000
    // counts either way.
    std::vector<float> expect(kSamples);
    for (uint32_t s = 0; s < kSamples; ++s)
        expect[s] = float((s <= 5 || s > 10) && s <= 15 ? 1000 : -1000) * kVoltsPerCount;
    EXPECT_EQ(std::vector<float>(blocks[0].begin() + kSamples, blocks[0].end()), expect);
    // Channel 1 keeps the random wave of the reset records: bounded, and not the fill value.
    for (uint32_t s = 0; s < kSamples; ++s)
        ASSERT_LE(std::abs(blocks[0][s]), 1842 * kVoltsPerCount) << s;

    // Entering simulation again resets the records.
    ctrl.SetSimulate(true);
    EXPECT_EQ(ctrl.SimSignals().Records[1].Wave, swRandom);
}

TEST_F(DevCtrlStream, UnwritableStreamRefusesTheStartWithItsError)
{
    TDevCtrl ctrl;
    ctrl.SetSimulate(true);
    // The directory does not exist, so the file cannot be created and the start must fail without
    // leaving the timer on.
    ctrl.SetStreamFile(Path("missing/sub/s.zqd"), 0);
    ctrl.SetADParameters(0x1, kSamples, 0.01, 0, 0, omFree, 1, 1, 0);
    EXPECT_FALSE(ctrl.StartADU());
    EXPECT_TRUE(ctrl.ErrorPending());
    EXPECT_FALSE(ctrl.LastError().isEmpty());
    EXPECT_FALSE(ctrl.Simulation().TimerEnabled());
}

TEST_F(DevCtrlStream, SetUpIsRefusedWhileARecordingIsReplayed)
{
    constexpr uint32_t kLong = 1000, kShort = 100;
    TTestClock clock;
    TScopedClock scoped(clock);
    std::vector<float> block(kLong, 0.0f);
    float *buffers[8] = {block.data()};
    int no = 0, dist = 0;

    TDevCtrl rec;
    rec.SetSimulate(true);
    rec.SimSignals().Records[0] = {swSquare, 1000, 10.0f, 0.5f, 0, 0};
    rec.SetStreamFile(Path("long.zqd"), 0);
    rec.SetADParameters(0x1, kLong, 0.001, 0, 0, omFree, 1, 1, 0);
    ASSERT_TRUE(rec.StartADU());
    clock.Advance(TClockedAdcDriver::kFirstBlockMs);
    rec.Simulation().PollTimer();
    ASSERT_TRUE(rec.GetVoltageBlock(buffers, no, dist));
    rec.StopADU();

    TDevCtrl play;
    play.SetSimulate(true);
    play.ReplayFile = Path("long.zqd");
    play.SetADParameters(0x1, kLong, 0.001, 0, 0, omFree, 1, 1, 0);
    ASSERT_TRUE(play.StartADU());
    ASSERT_TRUE(play.Replaying());
    // The false alone proves little, as a set-up without A/D hardware returns it too; the error
    // text and the unchanged sample count show the refusal.
    EXPECT_FALSE(play.SetADParameters(0x1, kShort, 0.001, 0, 0, omFree, 1, 1, 0));
    EXPECT_EQ(play.LastError(), QStringLiteral("task is running, cannot setup"));
    EXPECT_EQ(play.SampleCount(), kLong);
    // The blocks keep the size they started with.
    std::vector<float> replayed(kLong, -99.0f);
    // A buffer of its own keeps the recorded block for the comparison.
    buffers[0] = replayed.data();
    clock.Advance(TClockedAdcDriver::kFirstBlockMs);
    play.Simulation().PollTimer();
    ASSERT_TRUE(play.GetVoltageBlock(buffers, no, dist));
    EXPECT_EQ(replayed, block);
    play.StopADU();

    // Stopped, the set-up is taken again.
    play.SetADParameters(0x1, kShort, 0.001, 0, 0, omFree, 1, 1, 0);
    EXPECT_EQ(play.SampleCount(), kShort);
}

// A recording replayed into blocks of another size fills just those.
TEST_F(DevCtrlStream, ReplayedBlocksHaveTheSizeOfTheSetUp)
{
    constexpr uint32_t kLong = 1000, kShort = 100;
    TTestClock clock;
    TScopedClock scoped(clock);
    TDevCtrl rec;
    rec.SetSimulate(true);
    rec.SetStreamFile(Path("long.zqd"), 0);
    rec.SetADParameters(0x1, kLong, 0.001, 0, 0, omFree, 1, 1, 0);
    ASSERT_TRUE(rec.StartADU());
    // Stopped before a block was due, the recording has no samples; the 2000 bytes added next are
    // the 1000 samples of one block, 0x0101 each.
    rec.StopADU();
    WriteBytes(Path("long.zqd"), ReadBytes(Path("long.zqd")) + QByteArray(kLong * 2, '\x01'));

    // Used without TDevCtrl, which would refuse the change of size during a replay.
    TReplayAdcDriver replay;
    replay.SetReplayFile(Path("long.zqd"));
    TAdcParameters params;
    params.ChannelMask = 1;
    params.SampleCount = kLong;
    params.SamplePeriod = 0.001;
    replay.SetADParameters(params);
    ASSERT_TRUE(replay.Start());
    params.SampleCount = kShort;
    // From 1000 down to 100 samples while running: the next block must follow the new size and
    // leave the rest of the buffer alone.
    replay.SetADParameters(params);
    // Makes a block at once, without the clock.
    replay.TimerTick();
    std::vector<float> data(kLong, -99.0f);
    float *buffers[8] = {data.data()};
    int no = 0, dist = 0;
    ASSERT_TRUE(replay.GetVoltageBlock(buffers, no, dist));
    EXPECT_FLOAT_EQ(data[kShort - 1], 257 * kVoltsPerCount); // 0x0101 counts
    EXPECT_EQ(data[kShort], -99.0f);
    EXPECT_EQ(data[kLong - 1], -99.0f);
    replay.Stop();
}

TEST_F(DevCtrlStream, OnlyTheRandomWaveIsReplaced)
{
    TDevCtrl rec;
    rec.SetSimulate(true);
    rec.SetStreamFile(Path("rec.zqd"), 0);
    Record(rec, 1);

    TDevCtrl play;
    play.SetSimulate(true);
    play.ReplayFile = Path("rec.zqd");
    // A wave other than the random one on channel 1 keeps the simulation, although a replay file
    // is set.
    play.SimSignals().Records[0].Wave = swSinus;
    play.SetADParameters(0x3, kSamples, 0.01, 0, 0, omFree, 1, 1, 0);
    ASSERT_TRUE(play.StartADU());
    EXPECT_FALSE(play.Replaying());
    play.StopADU();
    // Changed in place, because SetSimulate would reset the records; the choice between wave and
    // file falls at the next start.
    play.SimSignals().Records[0].Wave = swRandom;
    ASSERT_TRUE(play.StartADU());
    EXPECT_TRUE(play.Replaying());
    play.StopADU();
}

} // namespace
