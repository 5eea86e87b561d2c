// The impedance test's part of the recording loop: the channel it samples, how its sampling
// starts and what a poll does with the samples read.

#include "perimetry/measure/measure_form.h"

#include "common/config/general_data.h"
#include "mfcommon/core/hardware/adc_kpc.h"
#include "mfcommon/core/hardware/mf_ampl_ctrl.h"

#include <QButtonGroup>
#include <QLabel>
#include <QTimer>

namespace perimetry {

namespace {
constexpr int kImpedanceClockMs = 1500;
constexpr int kImpedancePeriodUs = 2000;
constexpr int kImpedanceBlock = 500;
} // namespace

// Bit 0 stands for channel 1, so channel 3 gives 1u << 2 = 4. A channel outside 1 to kChannelCount
// gives an empty mask instead of an invalid shift.
uint32_t TfmMeasure::ImpedanceMask() const
{
    const int channel = TestedChannel();
    return channel >= 1 && channel <= kChannelCount ? 1u << (channel - 1) : 0u;
}

void TfmMeasure::StartImpedanceSampling()
{
    // A block of 500 samples at 2000 us takes one second, so the 1500 ms clock leaves time for a
    // full block. StartAcquisition sets the shorter interval again for the other run kinds.
    AdcClock->setInterval(kImpedanceClockMs);
    SwitchImpedanceTest();
    SampleImpedanceChannel();
}

void TfmMeasure::SwitchImpedanceTest()
{
    FAmplCtrl->ProgramImpedance(TestedChannel(), FImpStep.Toggle != 0);
}

void TfmMeasure::SampleImpedanceChannel()
{
    FSession->Adc()->StartSampling(ImpedanceMask(), false, 0, kImpedancePeriodUs, kImpedanceBlock);
    FSession->Adc()->SamplesPerPoll = kImpedanceBlock;
}

void TfmMeasure::ImpedancePoll(int Count)
{
    lbTesting->setVisible(lbTesting->isHidden());
    const int channel = TestedChannel();
    if (channel >= 1 && channel <= int(FImpActive.size()) && channel <= FSession->ChannelCount()) {
        QLabel *label = FImpStep.Toggle != 0 ? FImpReference.at(channel - 1) : FImpActive.at(channel - 1);
        ShowImpedance(FSession->SampleBuffer(channel).data(), label, channel, Count);
    }
    // The step is advanced only after the reading has been shown, because the label above is
    // picked by the old toggle and channel.
    FImpStep = mfwindows::NextCountedImpedanceStep(FImpStep, int(ImpChanButtons->buttons().size()), FImpLimits.Repeates,
                                                   GeneralData().AmplType == 1);
    if (FImpStep.ChannelChanged) {
        // The channel is selected before sampling restarts, since ImpedanceMask reads the tested
        // channel again.
        SelectTestedChannel(FImpStep.Index);
        SampleImpedanceChannel();
    }
    // Comes after the channel change so that the amplifier is programmed for the new channel.
    if (FImpStep.Switched) SwitchImpedanceTest();
    FSession->Adc()->Restart();
}

} // namespace perimetry
