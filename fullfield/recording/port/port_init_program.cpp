// The stimulator and amplifier programmed for the current step once the stimulation computer
// is ready, and the fixation and spot changes sent while idle.

#include "fullfield/recording/port/port_form.h"

#include "common/log/debug_log.h"
#include "devices/stimpc/sync_msg_io.h"
#include "fullfield/model/dialogs/front_notify_form.h"
#include "fullfield/recording/core/log_levels.h"
#include "fullfield/recording/port/scoped_disable.h"

#include <QPushButton>
#include <QTabWidget>

#include <exception>

void TfmPort::InitProgramAndStatus()
{
    if (FSendingCmd || (m_syncLink && m_syncLink->Sending()) || FBusy) return;
    const bool analysisShown = pcPort->currentWidget() == tsEval;
    if ((!analysisShown && FRunState == rsStimReady) || (FRunState == rsIdle && FReprogram)) {
        TScopedDisable disabled(paTestCtrls);
        WriteDebugLine(kLogWorkflow, QStringLiteral("init program and status"));
        FReprogram = false;
        FFixationPending = false;
        FSpotPending = false;
        FStimInitPending = false;
        HideFrontNotify();
        DisableRunButtons();
        // A failing device must not end the clock tick, nor leave the panel disabled.
        try {
            ProgramPatternStimulator(false);
            ProgramAmplifier();
            SetRunState(rsIdle);
            if (!FBusy) btnStart->setEnabled(true);
            UpdateRunButtons();
            FStimInitPending = true;
        } catch (const std::exception &e) {
            WriteDebugLine(kLogWorkflow, QStringLiteral("init program failed: ") + QString::fromLocal8Bit(e.what()));
        }
        return;
    }
    if (FRunState != rsIdle && !FBioMode) return;
    if (FFixationPending) {
        TScopedDisable disabled(paTestCtrls);
        ProgramFixation();
        FFixationPending = false;
    }
    if (FSpotPending) {
        TScopedDisable disabled(paTestCtrls);
        ProgramSpot();
        FSpotPending = false;
    }
}
