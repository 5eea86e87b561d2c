/*
 * Tests the signal simulation dialog by working its widgets and then reading the channel records
 * and the controller's call count. Run opens the form on a fake controller while a script takes
 * the user's place; Fill enters the values and a click on btnSetSim applies them. The cases cover
 * display, fallback values, refused input, forced simulation and exceptions thrown in handlers.
 */
#include "common/dialogs/context_help_hook.h"
#include "common/dialogs/modal_runner.h"
#include "common/log/debug_log.h"
#include "devices/adc/sim/sim_signals.h"
#include "devices/adc/sim/sim_sigs_controller.h"
#include "devices/adc/sim/sim_sigs_form.h"
#include "devices/tests/adc_sim_support.h"
#include "platform/delphi/exceptions.h"
#include "platform/ui/message_dialogs.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Stands in for the controller: simulation can be left only while hardware is present.
class FakeController : public TSimSigsController
{
public:
    void SetSimulate(bool Value) override
    {
        // Counts calls, not changes, so a test can tell a refused apply (0) from one that reached
        // the controller (1).
        ++setCalls;
        // With hardware missing, a request for false still leaves simulation on.
        simulate = Value || hardwareMissing;
    }
    bool Simulate() const override { return simulate; }
    TSimSignals &SimSignals() override { return sims; }

    TSimSignals sims;
    bool simulate = true;
    bool hardwareMissing = true;
    int setCalls = 0;
};

class AdcSimForm : public AdcSimFixture
{
protected:
    // The channel count must be set before Run builds the form, which shows four channel buttons
    // for it. After Reset the tests count on these record values: random wave, amplitude 1842, 10
    // Hz, on time 0.5.
    void SetUp() override
    {
        AdcSimFixture::SetUp();
        GeneralData().ChannelCount = 4;
        ctrl.sims.Reset(1);
    }

    // Runs the dialog; Script acts on it while it is "shown" and returns the modal result.
    int Run(const std::function<int(TfmSimSigs &)> &script)
    {
        TfmSimSigs form;
        // The runner has to exist before Execute, because it hands the dialog to the script
        // instead of waiting for a user. The cast holds as long as the form is the only dialog run
        // this way.
        TScopedModalRunner runner([&](QDialog &d) { return script(static_cast<TfmSimSigs &>(d)); });
        return form.Execute(ctrl);
    }

    FakeController ctrl;
};

// Only fills the widgets: the texts go in unchecked, so bad input can be tried, and the tests
// click btnSetSim to apply them. The wave constant doubles as the button's id in its group.
void Fill(TfmSimSigs &f, const char *freq, const char *onTime, const char *ampl, const char *noise, const char *phase,
          int wave)
{
    f.edFreq->setText(QString::fromUtf8(freq));
    f.edOnTime->setText(QString::fromUtf8(onTime));
    f.edAmpl->setText(QString::fromUtf8(ampl));
    f.edNoise->setText(QString::fromUtf8(noise));
    f.edPhase->setText(QString::fromUtf8(phase));
    f.rgWaveButtons->button(wave)->setChecked(true);
}

} // namespace

TEST_F(AdcSimForm, ShowsTheChannelsAndChannelOne)
{
    ctrl.sims.Records[0].Amplitude = 0; // shown as 1.00 and taken into the record
    const int result = Run([&](TfmSimSigs &f) {
        EXPECT_EQ(f.objectName(), QStringLiteral("fmSimSigs"));
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Signal simulation (Test, Demo)"));
        EXPECT_EQ(f.rgChanButtons->buttons().size(), 4);
        EXPECT_EQ(f.SelectedChannel(), 1);
        EXPECT_TRUE(f.cbForceSim->isChecked());
        EXPECT_EQ(f.edAmpl->text(), QStringLiteral("1.00"));
        EXPECT_EQ(f.edFreq->text(), QStringLiteral("10.00"));
        EXPECT_EQ(f.edOnTime->text(), QStringLiteral("0.50"));
        EXPECT_EQ(f.edNoise->text(), QStringLiteral("0"));
        EXPECT_EQ(f.edPhase->text(), QStringLiteral("0"));
        EXPECT_TRUE(f.rgWaveButtons->button(swRandom)->isChecked());

        // The record is changed while the dialog is open, so the click on channel 3 (button id 2)
        // must read it afresh. Amplitude is shown as a fraction of 2047, 1024 / 2047 = 0.50, and
        // the phase of pi/2 radians as 90 degrees.
        ctrl.sims.Records[2] = {swSquare, 1024, 25.0f, 0.25f, 12, float(3.14159265358979 / 2)};
        f.rgChanButtons->button(2)->click();
        EXPECT_EQ(f.edAmpl->text(), QStringLiteral("0.50"));
        EXPECT_EQ(f.edFreq->text(), QStringLiteral("25.00"));
        EXPECT_EQ(f.edOnTime->text(), QStringLiteral("0.25"));
        EXPECT_EQ(f.edNoise->text(), QStringLiteral("12"));
        EXPECT_EQ(f.edPhase->text(), QStringLiteral("90"));
        EXPECT_TRUE(f.rgWaveButtons->button(swSquare)->isChecked());
        f.btnExit->click();
        return f.result();
    });
    EXPECT_EQ(result, 1);
    // Nothing was applied here: showing the channel alone replaced the zero amplitude by full
    // scale.
    EXPECT_EQ(ctrl.sims.Records[0].Amplitude, 2047);
}

TEST_F(AdcSimForm, ApplyTakesTheValuesAndFallsBack)
{
    // One set of typed texts, the record expected from it and the texts left in the boxes. An
    // amplitude of 0.5 gives 0.5 * 2047 = 1023.5, stored as 1024. Unreadable numbers fall back to
    // 0.90 (1842 counts), 10 Hz, 0.50 and 0. Noise of 200 is kept, while 250 and -3 become 0. A
    // phase of 450 degrees wraps to 90, and -30 becomes 0.
    struct Case
    {
        const char *freq, *onTime, *ampl, *noise, *phase;
        int wave;
        TSimSignal expect;
        // Accepted text stays as typed ("0.5"); only a fallback is written into the box.
        const char *shownAmpl, *shownFreq, *shownOnTime, *shownNoise;
    } cases[] = {
        {"50",
         "0.3",
         "0.5",
         "20",
         "90",
         swSinus,
         {swSinus, 1024, 50, 0.3f, 20, float(3.14159265358979 / 2)},
         "0.5",
         "50",
         "0.3",
         "20"},
        {"x", "y", "z", "250", "abc", swNeedle, {swNeedle, 1842, 10, 0.5f, 0, 0}, "0.90", "10", "0.50", "0"},
        {"5", "0.5", "1", "-3", "-30", swSquare, {swSquare, 2047, 5, 0.5f, 0, 0}, "1", "5", "0.5", "0"},
        {"5",
         "0.5",
         "0",
         "200",
         "450",
         swRandom,
         {swRandom, 0, 5, 0.5f, 200, float(3.14159265358979 / 2)},
         "0",
         "5",
         "0.5",
         "200"},
    };
    for (const Case &c : cases) {
        // Restores the records, so no case sees the values of the one before.
        ctrl.sims.Reset(1);
        Run([&](TfmSimSigs &f) {
            Fill(f, c.freq, c.onTime, c.ampl, c.noise, c.phase, c.wave);
            f.btnSetSim->click();
            EXPECT_EQ(f.edAmpl->text(), QString::fromUtf8(c.shownAmpl)) << c.ampl;
            EXPECT_EQ(f.edFreq->text(), QString::fromUtf8(c.shownFreq)) << c.freq;
            EXPECT_EQ(f.edOnTime->text(), QString::fromUtf8(c.shownOnTime)) << c.onTime;
            EXPECT_EQ(f.edNoise->text(), QString::fromUtf8(c.shownNoise)) << c.noise;
            // The script ends without btnExit: the apply click has already written the record.
            return 1;
        });
        const TSimSignal &r = ctrl.sims.Records[0];
        EXPECT_EQ(r.Wave, c.expect.Wave) << c.ampl;
        EXPECT_EQ(r.Amplitude, c.expect.Amplitude) << c.ampl;
        EXPECT_FLOAT_EQ(r.Frequency, c.expect.Frequency) << c.freq;
        EXPECT_FLOAT_EQ(r.OnTime, c.expect.OnTime) << c.onTime;
        EXPECT_EQ(r.Noise, c.expect.Noise) << c.noise;
        EXPECT_NEAR(r.Phase, c.expect.Phase, 1e-6) << c.phase;
        EXPECT_EQ(ctrl.sims.Records[1].Amplitude, 1842); // only the selected channel
    }
}

TEST_F(AdcSimForm, ForcedSimulationAndAllChannels)
{
    ctrl.hardwareMissing = true;
    Run([&](TfmSimSigs &f) {
        f.cbForceSim->setChecked(false);
        f.cbAllChans->setChecked(true);
        Fill(f, "20", "0.5", "0.25", "0", "0", swSquare);
        f.btnSetSim->click();
        // Simulation cannot be left without hardware: the box shows the result.
        EXPECT_TRUE(f.cbForceSim->isChecked());
        return 1;
    });
    // One apply makes one call to the controller, even when it covers all channels.
    EXPECT_EQ(ctrl.setCalls, 1);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(ctrl.sims.Records[size_t(c)].Wave, swSquare) << c;
        EXPECT_EQ(ctrl.sims.Records[size_t(c)].Amplitude, 512) << c; // round(0.25 * 2047) = 511.75
    }
    EXPECT_EQ(ctrl.sims.Records[4].Wave, swRandom); // beyond the configured channels
}

TEST_F(AdcSimForm, NegativeAmplitudeIsRefused)
{
    // Collects the message box texts, so it must be in place before the click that raises the box.
    TRecordingResponder responder;
    Run([&](TfmSimSigs &f) {
        Fill(f, "20", "0.5", "-0.5", "0", "0", swSinus);
        f.btnSetSim->click();
        return 1;
    });
    ASSERT_EQ(responder.Texts().size(), 1);
    EXPECT_TRUE(responder.Texts()[0].contains(QStringLiteral("negative")));
    // The refusal comes before the controller is called and before the record is touched. Zero, by
    // contrast, is a valid amplitude.
    EXPECT_EQ(ctrl.setCalls, 0);
    EXPECT_EQ(ctrl.sims.Records[0].Amplitude, 1842);
    EXPECT_EQ(ctrl.sims.Records[0].Wave, swRandom);
}

TEST_F(AdcSimForm, FrequencyAndOnTimeOutsideTheirRangesAreRefused)
{
    // Both ends of each range are accepted. A refused text is quoted in the message just as it was
    // typed.
    struct Case
    {
        const char *freq, *onTime;
        bool accepted;
        float frequency, onTimeValue; // the record after an accepted click
        const char *message;          // the box after a refused one
    };
    const Case cases[] = {
        {"0.1", "0", true, 0.1f, 0.0f, ""},
        {"100000", "1", true, 100000.0f, 1.0f, ""},
        {"0.09", "0.5", false, 0, 0, "Illegal input: 0.09. Enter a value between 0.1 and 100000!"},
        {"0", "0.5", false, 0, 0, "Illegal input: 0. Enter a value between 0.1 and 100000!"},
        {"100001", "0.5", false, 0, 0, "Illegal input: 100001. Enter a value between 0.1 and 100000!"},
        {"1e-17", "0.5", false, 0, 0, "Illegal input: 1e-17. Enter a value between 0.1 and 100000!"},
        {"20", "-0.01", false, 0, 0, "Illegal input: -0.01. Enter a value between 0 and 1!"},
        {"20", "1.01", false, 0, 0, "Illegal input: 1.01. Enter a value between 0 and 1!"},
        {"20", "1e19", false, 0, 0, "Illegal input: 1e19. Enter a value between 0 and 1!"},
        // The frequency is checked first: one box at a time.
        {"1e-17", "1e19", false, 0, 0, "Illegal input: 1e-17. Enter a value between 0.1 and 100000!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.freq) + " / " + c.onTime);
        ctrl.sims.Reset(1);
        ctrl.setCalls = 0;
        // A fresh responder for each case keeps the box count to that case alone.
        TRecordingResponder responder;
        Run([&](TfmSimSigs &f) {
            Fill(f, c.freq, c.onTime, "0.5", "0", "0", swSquare);
            f.btnSetSim->click();
            return 1;
        });
        const TSimSignal &r = ctrl.sims.Records[0];
        if (c.accepted) {
            EXPECT_TRUE(responder.Texts().isEmpty());
            EXPECT_EQ(ctrl.setCalls, 1);
            EXPECT_EQ(r.Wave, swSquare);
            EXPECT_FLOAT_EQ(r.Frequency, c.frequency);
            EXPECT_FLOAT_EQ(r.OnTime, c.onTimeValue);
            // The values at the ends of the ranges make blocks at any sample period.
            std::vector<float> block(2000);
            // The distances are in seconds. At 1e-6 a 0.1 Hz period spans ten million samples, far
            // more than the block; at 1.0 a 100000 Hz wave runs through 100000 periods between two
            // samples.
            for (float dist : {1e-6f, 0.001f, 1.0f})
                EXPECT_NO_THROW(ctrl.sims.GenerateChannel(1, block.data(), 2000, dist)) << dist;
        } else {
            EXPECT_EQ(responder.Texts(), QStringList{QString::fromUtf8(c.message)});
            EXPECT_EQ(ctrl.setCalls, 0);
            // The square wave was a valid choice, yet it is not taken either: a refused apply
            // changes nothing in the record.
            EXPECT_EQ(r.Wave, swRandom);
            EXPECT_FLOAT_EQ(r.Frequency, 10.0f);
            EXPECT_FLOAT_EQ(r.OnTime, 0.5f);
        }
    }
}

TEST_F(AdcSimForm, AnExceptionInAHandlerIsShownAndTheDialogStays)
{
    // A controller that fails: the dialog's handler catches it, the click returns.
    class FailingController : public FakeController
    {
    public:
        void SetSimulate(bool) override { throw EInvalidOp(QStringLiteral("Invalid floating point operation")); }
    } failing;
    // This controller is separate from the fixture's ctrl, so SetUp has not reset its signals.
    failing.sims.Reset(1);
    GeneralData().LogMask = 0x400;
    TRecordingResponder responder;
    TfmSimSigs form;
    // Starts at a value other than the expected 1, so the final check proves that Execute returned
    // it.
    int result = -1;
    {
        TScopedModalRunner runner([&](QDialog &d) {
            auto &f = static_cast<TfmSimSigs &>(d);
            Fill(f, "20", "0.5", "0.5", "0", "0", swSinus);
            f.btnSetSim->click();
            EXPECT_EQ(responder.Texts(), QStringList{QStringLiteral("Invalid floating point operation")});
            // The help that F1 asks for fails too.
            SetContextHelpHandler([](QWidget *) { throw std::runtime_error("help file damaged"); });
            QTest::keyClick(&f, Qt::Key_F1);
            // The handler is set through a free function and not on the form, so it is removed
            // before it can throw in a later test.
            SetContextHelpHandler({});
            EXPECT_EQ(responder.Texts().size(), 2);
            // If the second box is missing, value(1) yields an empty string and the check fails
            // without an index out of range.
            EXPECT_EQ(responder.Texts().value(1), QStringLiteral("help file damaged"));
            // The dialog still reacts after both exceptions and closes with its usual result.
            f.btnExit->click();
            return f.result();
        });
        result = form.Execute(failing);
    }
    EXPECT_EQ(result, 1);
    // The controller is called before the record is written, so its exception leaves the old wave
    // in place.
    EXPECT_EQ(failing.sims.Records[0].Wave, swRandom);
    // The box shows the bare message, while the log entry also names the action that failed.
    // Exactly one entry is expected.
    EXPECT_EQ(DebugLog()
                  .filter(QStringLiteral("Exception in signal simulation, apply: Invalid floating point operation"))
                  .size(),
              1);
}
