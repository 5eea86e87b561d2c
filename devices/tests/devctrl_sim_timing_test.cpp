#include "devices/adc/ctrl/sim_drivers.h"
#include "devices/tests/devctrl_fixture.h"

#include "platform/clock/clock.h"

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

} // namespace
