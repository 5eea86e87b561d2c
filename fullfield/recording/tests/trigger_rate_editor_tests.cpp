// The program editor's "Measure": shown for the external and the portable pattern stimulator,
// it takes the measured trigger rate over into the step.

#include "common/dialogs/modal_runner.h"
#include "devices/adc/ctrl/dev_ctrl.h"
#include "devices/adc/sim/sim_signals.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/tests/editor_fixture.h"
#include "fullfield/recording/trigger/meas_trg_form.h"
#include "platform/clock/clock.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using TriggerRateEditor = EditorFixture;

// The device is written into the step before Open, so each round judges an editor opened for that
// device.
TEST_F(TriggerRateEditor, MeasureBelongsToExternalStimulators)
{
    for (const auto &[device, shown] : {std::pair{kMonitor, false}, std::pair{kExternal, true},
                                        std::pair{kHandPattern, true}, std::pair{kGanzfeld, false}}) {
        SCOPED_TRACE(int(device));
        Record().GetStep(1)->SetStimDevice(device);
        // isHidden reads the button's own flag, so the check holds even while the window or page
        // around it is not on screen.
        EXPECT_EQ(!Open().btnMeasFr->isHidden(), shown);
    }
}

TEST_F(TriggerRateEditor, TheMeasuredRateGoesIntoTheStep)
{
    TTestClock clock;
    TScopedClock scoped(clock);
    TDevCtrl ctrl;
    TSimSignal &signal = ctrl.SimSignals().Records[7];
    signal.Wave = swSquare;
    signal.Amplitude = 2048;
    signal.Frequency = 4.0f;
    Record().GetStep(1)->SetStimDevice(kExternal);
    Record().GetStep(1)->SetStimRate(1.0f);
    TfmParams &form = Open();
    form.FDevCtrl = &ctrl;
    form.FChanged = false;
    bool copy = true;
    // Takes the place of the dialog's modal loop, once for each click on Measure below. It
    // captures copy by reference, so changing copy between the clicks picks the other button.
    TScopedModalRunner runner([&](QDialog &Dialog) {
        auto &measure = static_cast<TfmMeasTrg &>(Dialog);
        measure.show();
        // The first block falls due after 100 ms, the next 1200 ms later. Time moves only through
        // Advance, so each poll has to follow one.
        for (const int ms : {100, 1200}) {
            clock.Advance(ms);
            ctrl.Simulation().PollTimer();
        }
        (copy ? measure.btnCbck : measure.BitBtn1)->click();
        return measure.result();
    });
    copy = false;
    // Left through BitBtn1, the measured 4 Hz is dropped: the step keeps its 1 Hz and the editor
    // counts as unchanged.
    form.btnMeasFr->click();
    EXPECT_FLOAT_EQ(Record().GetStep(1)->StimRate(), 1.0f);
    EXPECT_FALSE(form.FChanged);
    copy = true;
    form.btnMeasFr->click();
    EXPECT_FLOAT_EQ(Record().GetStep(1)->StimRate(), 4.0f);
    EXPECT_EQ(form.edStimRate->text(), QStringLiteral("4"));
    EXPECT_TRUE(form.FChanged);
}

} // namespace
