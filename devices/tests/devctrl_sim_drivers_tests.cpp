#include "devices/adc/ctrl/sim_drivers.h"
#include "devices/tests/devctrl_fixture.h"

#include "platform/clock/clock.h"
#include "platform/testkit/env_guard.h"
#include "platform/testkit/files.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The poll timer comes late by a different amount every time: the blocks must still come at
// their deadlines, counted from the start.
TEST_F(DevCtrlTest, SimulatedBlocksKeepTheirPaceOverAMinute)
{
    TTestClock clock;
    TScopedClock scoped(clock);
    GeneralData().AduKind = TAduKind::Simulation;
    TDevCtrl ctrl;
    ctrl.SetADParameters(1, 10, 0.001, 0, 50, omFree, 1, 1, 0);
    int avail = 0;
    ctrl.SetOnDataAvail([&](QObject *) { ++avail; });
    ASSERT_TRUE(ctrl.StartADU());
    for (int poll = 0; poll < 10000; ++poll) { // 60 s in polls of 6 ms
        clock.Advance(6);
        ctrl.Simulation().PollTimer();
    }
    // 50 Hz: a block every 1.1 * 20 = 22 ms after the first at 100 ms; 100 + 22 k <= 60000
    // for k = 0 .. 2722.
    EXPECT_EQ(avail, 2723);
    EXPECT_EQ(ctrl.Simulation().TimerInterval(), 22);
    ctrl.StopADU();
}

TEST_F(DevCtrlTest, BlocksFallingDueTogetherAllCome)
{
    TTestClock clock;
    TScopedClock scoped(clock);
    GeneralData().AduKind = TAduKind::Simulation;
    TDevCtrl ctrl;
    ctrl.SetADParameters(1, 10, 0.001, 0, 50, omFree, 1, 1, 0);
    int avail = 0;
    ctrl.SetOnDataAvail([&](QObject *) { ++avail; });
    ASSERT_TRUE(ctrl.StartADU());
    // One poll after a stall of a second: the blocks at 100, 122, ..., 1000 ms (k = 0 .. 40).
    clock.Advance(1000);
    ctrl.Simulation().PollTimer();
    EXPECT_EQ(avail, 41);
    std::vector<float> data(10);
    float *buffers[8] = {data.data()};
    int no = 0, dist = 0, blocks = 0;
    while (ctrl.GetVoltageBlock(buffers, no, dist))
        ++blocks;
    EXPECT_EQ(blocks, 41);
    EXPECT_EQ(no, 41);
    ctrl.StopADU();
}

// A handler slower than the block interval (a reply awaited inside it) must not keep the poll
// going: the blocks due when it began come, the later ones at the next poll.
TEST_F(DevCtrlTest, ASlowHandlerDoesNotKeepThePollFromEnding)
{
    TTestClock clock;
    TScopedClock scoped(clock);
    GeneralData().AduKind = TAduKind::Simulation;
    TDevCtrl ctrl;
    ctrl.SetADParameters(1, 10, 0.001, 0, 50, omFree, 1, 1, 0);
    int avail = 0;
    ctrl.SetOnDataAvail([&](QObject *) {
        ++avail;
        clock.Advance(50); // more than the 22 ms between blocks
    });
    ASSERT_TRUE(ctrl.StartADU());
    clock.Advance(144); // the blocks at 100, 122 and 144 ms
    ctrl.Simulation().PollTimer();
    EXPECT_EQ(avail, 3);
    // Now 294 ms: the blocks at 166 .. 287 ms, six of them.
    ctrl.Simulation().PollTimer();
    EXPECT_EQ(avail, 9);
    ctrl.StopADU();
}

// A raw stream file as a device of its own: blocks on the clock, the recording again and again.
TEST_F(DevCtrlTest, ARecordingIsADevice)
{
    TTestClock clock;
    TScopedClock scoped(clock);
    GeneralData().SysIni = nullptr; // 409.6 counts per volt
    QByteArray frames(12, '\0');
    const int16_t counts[] = {100, -100, 200, -200, 300, -300}; // channels 1 and 2, three samples
    for (int i = 0; i < 6; ++i)
        qToLittleEndian(counts[i], frames.data() + 2 * i);
    TRawStreamHeader header;
    header.ChannelCount = 2;
    header.ChannelMask = 3;
    header.SampleCount = 3;
    const QString path = Dir() + QStringLiteral("/two.zqd");
    ASSERT_NO_FATAL_FAILURE(WriteBytes(path, header.Encode() + frames));

    TReplayAdcDriver replay;
    TAdcParameters params;
    params.ChannelMask = 2; // channel 2 alone
    params.SampleCount = 2;
    params.SamplePeriod = 0.001;
    params.StimRate = 10; // a block every 110 ms
    replay.SetADParameters(params);
    EXPECT_FALSE(replay.Start()); // no file yet
    replay.SetReplayFile(path);
    int starts = 0, avail = 0, done = 0;
    replay.SetOnTaskStart([&] { ++starts; });
    replay.SetOnDataAvail([&] { ++avail; });
    replay.SetOnTaskDone([&] { ++done; });
    ASSERT_TRUE(replay.Start());
    EXPECT_TRUE(replay.Replaying());
    EXPECT_EQ(starts, 1);
    clock.Advance(100 + 110 + 110);
    replay.PollTimer();
    EXPECT_EQ(avail, 3);
    std::vector<float> channel2(2);
    float *buffers[8] = {nullptr, channel2.data()};
    int no = 0, dist = -1;
    const float expected[3][2] = {{-100, -200}, {-300, -100}, {-200, -300}}; // wrapping round
    for (int b = 0; b < 3; ++b) {
        ASSERT_TRUE(replay.GetVoltageBlock(buffers, no, dist));
        EXPECT_EQ(no, b + 1);
        EXPECT_EQ(dist, 0);
        EXPECT_FLOAT_EQ(channel2[0], expected[b][0] / 409.6f) << b;
        EXPECT_FLOAT_EQ(channel2[1], expected[b][1] / 409.6f) << b;
    }
    EXPECT_FALSE(replay.GetVoltageBlock(buffers, no, dist));
    replay.Stop();
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(replay.Replaying());
}

} // namespace
