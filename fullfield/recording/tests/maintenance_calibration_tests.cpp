// The monitor calibration of the pattern stimulator from the maintenance panel, against our
// stimulation computer in test mode.

#include "fullfield/recording/tests/vantrel_link_fixture.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Drives the calibration button against a running stimulator and compares the commands it
// received, the reported state changes, the run state and the button's caption. Count and
// WaitCount look at the received commands, which may arrive some time after a click, hence the
// waiting. The steps form one sequence: each click relies on the caption and run state that the
// step before it left behind.
class MaintenanceCalibration : public VantrelLink
{
protected:
    qsizetype Count(const char *Code) const
    {
        // The blank after the code keeps a short code from matching a longer one: "1" does not
        // count "sync 13 ".
        return Received().filter(QRegularExpression(QStringLiteral("^sync ") + QLatin1String(Code) + u' ')).size();
    }
    bool WaitCount(const char *Code, qsizetype N)
    {
        return WaitUntil([&] { return Count(Code) == N; });
    }
};

TEST_F(MaintenanceCalibration, StartsStopsAndIsLeft)
{
    StartStimulator(true, "{\"alive\": {\"version\": 1078}}\n");
    Launch();
    TfmPort &port = Port();
    ASSERT_TRUE(WaitUntil([&] { return port.RunState() == rsStimReady; }));
    Invoke(&port, "ClockEvent");
    ASSERT_EQ(port.RunState(), rsIdle);
    QPushButton &button = *Child<QPushButton>(port, "btnCalibrate");
    EXPECT_EQ(button.text(), QStringLiteral("CRT Calibration"));

    button.click();
    EXPECT_TRUE(WaitCount("13", 1)) << Received().join(u'|').toStdString();
    EXPECT_EQ(StateChanges().last(), QStringLiteral("Change status to 1"));
    EXPECT_EQ(port.RunState(), rsAcquiring);
    EXPECT_EQ(button.text(), QStringLiteral("Stop Calibration"));

    // FE may have been received before, so only growth over this count shows that the click sent
    // one.
    qsizetype breaks = Count("FE");
    button.click();
    EXPECT_TRUE(WaitUntil([&] { return Count("FE") > breaks; }));
    EXPECT_EQ(port.RunState(), rsIdle);
    EXPECT_EQ(button.text(), QStringLiteral("CRT Calibration"));

    // Started again and left while calibrating: stopped, the caption stays.
    button.click();
    EXPECT_TRUE(WaitCount("13", 2));
    EXPECT_EQ(port.RunState(), rsAcquiring);
    breaks = Count("FE");
    Invoke(&port, "btnCalibrateExit");
    EXPECT_TRUE(WaitUntil([&] { return Count("FE") > breaks; }));
    EXPECT_EQ(port.RunState(), rsIdle);
    EXPECT_EQ(button.text(), QStringLiteral("Stop Calibration"));
    // Taken while the caption still reads Stop Calibration although the state is rsIdle; the click
    // below must add no state change to this list.
    const QStringList changes = StateChanges();

    // The next click only restores the caption.
    button.click();
    EXPECT_EQ(button.text(), QStringLiteral("CRT Calibration"));
    EXPECT_EQ(StateChanges(), changes);
    EXPECT_EQ(Count("13"), 2);

    button.click();
    EXPECT_TRUE(WaitCount("13", 3));
    EXPECT_EQ(button.text(), QStringLiteral("Stop Calibration"));
    EXPECT_EQ(port.RunState(), rsAcquiring);
}

} // namespace
