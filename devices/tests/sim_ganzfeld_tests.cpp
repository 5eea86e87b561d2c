/*
 * Feeds command lines to the simulated Ganzfeld under a test clock and checks that its EOG state
 * holds the latest value of each setting together with the time it was set.
 */
#include "devices/testkit/sim_ganzfeld.h"
#include "platform/clock/clock.h"

#include <gtest/gtest.h>

TEST(SimGanzfeld, KeepsTheEOGStateWithTheTimeOfEachCommand)
{
    TTestClock clock;
    TScopedClock scoped(clock);
    TSimGanzfeld sim;
    const auto send = [&](const char *Command, qint64 AdvanceMs) {
        // The clock moves before the line is fed, so a command is stamped with the new time. The
        // second R command comes after five steps of 10 ms, hence start + 50.
        clock.Advance(AdvanceMs);
        sim.Feed(QByteArray("ZQ") + Command + '\r');
    };
    const qint64 start = clock.NowMs();
    send("R=L", 0);
    send("L=W,2,3000", 10);
    send("H=W,4", 10);
    send("V=Y", 10);
    send("B=Y", 10);
    send("R=M", 10);
    send("X=1", 10); // another command: answered, nothing kept
    EXPECT_EQ(sim.EOG.Fixation, QLatin1Char('M'));
    EXPECT_EQ(sim.EOG.FixationMs, start + 50);
    EXPECT_EQ(sim.EOG.Background, QStringLiteral("W,2,3000"));
    EXPECT_EQ(sim.EOG.BackgroundMs, start + 10);
    EXPECT_EQ(sim.EOG.Halogen, 4);
    EXPECT_EQ(sim.EOG.HalogenMs, start + 20);
    EXPECT_TRUE(sim.EOG.Infrared);
    EXPECT_EQ(sim.EOG.InfraredMs, start + 30);
    EXPECT_TRUE(sim.EOG.Beep);
    EXPECT_EQ(sim.EOG.BeepMs, start + 40);
    send("V=N", 10);
    EXPECT_FALSE(sim.EOG.Infrared);
    // Z puts the settings back to their idle values: fixation N, no background, halogen 0 and no
    // beep.
    send("Z", 10);
    EXPECT_EQ(sim.EOG.Fixation, QLatin1Char('N'));
    EXPECT_TRUE(sim.EOG.Background.isEmpty());
    EXPECT_EQ(sim.EOG.Halogen, 0);
    EXPECT_FALSE(sim.EOG.Beep);
    EXPECT_EQ(sim.Lines.size(), 9);
}
