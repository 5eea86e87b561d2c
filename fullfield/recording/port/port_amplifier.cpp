// The amplifier programmed with the current step's channels.

#include "fullfield/recording/port/port_form.h"

#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "devices/amplifier/ampl_gui_form.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"

void TfmPort::ProgramAmplifier()
{
    TfmAmplGui *amplifier = m_forms.AmplGui;
    if (!amplifier || !Record() || Record()->GetStepCount() == 0) return;
    const TTestSet *step = Record()->GetCurrentStep();
    if (!step) return;
    // Muted channels are switched off in the amplifier only; the step keeps them.
    for (int c = 1; c <= TTestSetFields::MaxAmplChannels; ++c) {
        TAmplChannel channel = step->AmplChannel[size_t(c - 1)];
        if (m_session->FMuteMask & (1 << (c - 1))) channel.Active = false;
        amplifier->SetChannelSettings(c, channel);
    }
    WriteDebugLine(kLogWorkflow, QStringLiteral("program ampl. to record, cmask=") +
                                     QString::number(step->GetChannelMask() & ~m_session->FMuteMask));
    amplifier->ProgramAmplifier();
}
