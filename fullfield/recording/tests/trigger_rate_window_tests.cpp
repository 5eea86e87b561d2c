// The trigger-rate window on the program's own controller in simulation: channel 8 carries the
// simulated wave, blocks fall due on a test clock, and the controller gets its handlers back.

#include "common/testkit/laid_out.h"
#include "common/dialogs/modal_runner.h"
#include "devices/adc/ctrl/dev_ctrl.h"
#include "devices/adc/sim/sim_signals.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/tests/vantrel_fixture.h"
#include "fullfield/recording/trigger/meas_trg_form.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

class TriggerRateWindow : public VantrelFixture
{
protected:
    void SetUp() override
    {
        VantrelFixture::SetUp();
        LayOutBase(SysIni());
        Launch();
        // Put in place after Launch, so the program starts on the fixture's stepping clock and
        // only the measurement runs on the one moved by hand.
        m_testClock.emplace(m_clock2);
    }
    void TearDown() override
    {
        // Taken off before the base class removes its own clock, so the scopes end in the reverse
        // order of their start and the program closes on the stepping clock.
        m_testClock.reset();
        VantrelFixture::TearDown();
    }

    TDevCtrl &Ctrl() { return *Port().DevCtrl(); }
    TTestSet &Step() { return *Port().Record()->GetCurrentStep(); }

    // Channel 8 of the simulation: a 5 V square wave that starts high in every block.
    void SquareOnChannel8(float Frequency)
    {
        // Records counts from 0, so index 7 is channel 8.
        TSimSignal &signal = Ctrl().SimSignals().Records[7];
        signal.Wave = swSquare;
        signal.Amplitude = 2048; // 5 V at 2.44 mV a count
        signal.Frequency = Frequency;
        // High for half of each period: at 1.5 Hz a period is about 6667 samples, of which the
        // first 3333 are high.
        signal.OnTime = 0.5f;
        signal.Noise = 0;
    }

    // The next simulated block: the first 100 ms after the start, then every 1.2 s (no rate).
    void NextBlock(bool First)
    {
        m_clock2.Advance(First ? 100 : 1200);
        // Advance only moves the time; the poll is what lets the simulation deliver the block that
        // has fallen due.
        Ctrl().Simulation().PollTimer();
    }

    TTestClock m_clock2;
    std::optional<TScopedClock> m_testClock;
};

// The label texts are copied here while the dialog is open, to be compared after
// MeasureTriggerRate has returned.
struct TShown
{
    QString Count, Freq, Msg;
};

// The block starts high, which is no edge, so the rises are at 2501, 5001 and 7501: 10000 / 2500 =
// 4 Hz.
TEST_F(TriggerRateWindow, MeasuresChannel8AndCopiesTheRate)
{
    // 4 Hz: rising edges 2500 samples apart at 10 kHz.
    SquareOnChannel8(4.0f);
    TShown shown;
    TScopedModalRunner runner([&](QDialog &Dialog) {
        auto &form = static_cast<TfmMeasTrg &>(Dialog);
        form.show();
        NextBlock(true);
        NextBlock(false);
        shown = {form.lbCnt->text(), form.lbFreq->text(), form.lbMsg->text()};
        ExpectLaidOut(form);
        form.btnCbck->click();
        return form.result();
    });
    double rate = 0;
    ASSERT_TRUE(MeasureTriggerRate(Ctrl(), Step(), rate));
    EXPECT_DOUBLE_EQ(rate, 4.0);
    // Two blocks make one interval, since the first has no block before it.
    EXPECT_EQ(shown.Count, QStringLiteral("1"));
    EXPECT_EQ(shown.Freq, QStringLiteral("Trigger detected: 4.00, min=4.00, max=4.00"));
    EXPECT_EQ(shown.Msg, QString());
    // 128 is 1 << 7, the mask bit of channel 8 alone, and 10000 samples at 10 kHz are one second.
    // A single entry shows that the two blocks needed only one setup.
    const QStringList setups = LogTexts().filter(QStringLiteral("Set AD Parameters CMask=128, SC=10000"));
    ASSERT_EQ(setups.size(), 1);
    EXPECT_TRUE(setups.first().contains(QStringLiteral("OpMode=Extern"))) << setups.first().toStdString();
    // The trigger input is off again once the window is done.
    EXPECT_EQ(Ctrl().TrigIn, TDevCtrl::tiOff);
}

// A single edge has no distance to measure, so the rate comes from the times between blocks. The
// text therefore shows the pace of the blocks, 0.83, and not the 1.5 Hz of the wave. Three blocks
// give the two intervals counted.
TEST_F(TriggerRateWindow, OneEdgePerBlockTakesTheBlockIntervals)
{
    // 1.5 Hz: the block starts high, falls at 3333 and rises once at 6667.
    SquareOnChannel8(1.5f);
    TShown shown;
    TScopedModalRunner runner([&](QDialog &Dialog) {
        auto &form = static_cast<TfmMeasTrg &>(Dialog);
        form.show();
        NextBlock(true);
        NextBlock(false);
        NextBlock(false);
        shown = {form.lbCnt->text(), form.lbFreq->text(), form.lbMsg->text()};
        form.BitBtn1->click();
        return form.result();
    });
    double rate = 0;
    EXPECT_FALSE(MeasureTriggerRate(Ctrl(), Step(), rate));
    EXPECT_EQ(shown.Count, QStringLiteral("2"));
    // 1000 / 1200 ms.
    EXPECT_EQ(shown.Freq, QStringLiteral("Trigger detected: 0.83, min=0.83, max=0.83"));
    EXPECT_EQ(shown.Msg, QStringLiteral("Trigger rate less than 1 Hz"));
}

// One block without a rising edge gives neither edge distances nor an interval. The copy button is
// pressed all the same, and the call must still return false.
TEST_F(TriggerRateWindow, NoTriggerCopiesNothing)
{
    SquareOnChannel8(0.1f); // high through every block
    QString freq;
    TScopedModalRunner runner([&](QDialog &Dialog) {
        auto &form = static_cast<TfmMeasTrg &>(Dialog);
        form.show();
        NextBlock(true);
        freq = form.lbFreq->text();
        form.btnCbck->click();
        return form.result();
    });
    const float before = Step().StimRate();
    // A value no measurement can give, so it shows that rate was left untouched.
    double rate = -1;
    EXPECT_FALSE(MeasureTriggerRate(Ctrl(), Step(), rate));
    EXPECT_EQ(rate, -1);
    EXPECT_EQ(freq, QStringLiteral("no trigger frequency detected."));
    EXPECT_EQ(Step().StimRate(), before);
}

// Each way out of the window, both buttons and a plain close, has to stop the acquisition and put
// back the three handlers set here.
TEST_F(TriggerRateWindow, TheControllerGetsItsHandlersBack)
{
    SquareOnChannel8(4.0f);
    QStringList calls;
    Ctrl().SetOnDataAvail([&](QObject *) { calls << QStringLiteral("data"); });
    Ctrl().SetOnTaskStart([&](QObject *) { calls << QStringLiteral("start"); });
    Ctrl().SetOnTaskDone([&](QObject *) { calls << QStringLiteral("done"); });
    for (const char *button : {"BitBtn1", "btnCbck", "close"}) {
        SCOPED_TRACE(button);
        TScopedModalRunner runner([&](QDialog &Dialog) {
            auto &form = static_cast<TfmMeasTrg &>(Dialog);
            form.show();
            NextBlock(true);
            if (QByteArray(button) == "close")
                form.close();
            else
                form.findChild<QPushButton *>(QLatin1String(button))->click();
            // Stopped: no block falls due any more.
            EXPECT_FALSE(form.Running());
            return form.result();
        });
        double rate = 0;
        (void)MeasureTriggerRate(Ctrl(), Step(), rate);
        // The block ran while the window was open, so an empty list shows that it went to the
        // window's handlers and not to these.
        EXPECT_TRUE(calls.isEmpty()) << calls.join(u',').toStdString();
        // Called by hand: each restored handler adds its own word, so a missing or swapped one
        // shows in the list.
        Ctrl().OnDataAvail()(nullptr);
        Ctrl().OnTaskStart()(nullptr);
        Ctrl().OnTaskDone()(nullptr);
        EXPECT_EQ(calls, (QStringList{QStringLiteral("data"), QStringLiteral("start"), QStringLiteral("done")}));
        calls.clear();
    }
}

} // namespace
