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
    if (m_session->FSendingCmd || (SyncLink() && SyncLink()->Sending()) || m_session->FBusy) return;
    const bool analysisShown = pcPort->currentWidget() == tsEval;
    if ((!analysisShown && m_session->FRunState == rsStimReady) ||
        (m_session->FRunState == rsIdle && m_session->FReprogram)) {
        TScopedDisable disabled(paTestCtrls);
        WriteDebugLine(kLogWorkflow, QStringLiteral("init program and status"));
        m_session->FReprogram = false;
        m_session->FFixationPending = false;
        m_session->FSpotPending = false;
        m_session->FStimInitPending = false;
        HideFrontNotify();
        DisableRunButtons();
        // A failing device must not end the clock tick, nor leave the panel disabled.
        try {
            ProgramPatternStimulator(false);
            ProgramAmplifier();
            m_session->SetRunState(rsIdle);
            if (!m_session->FBusy) btnStart->setEnabled(true);
            UpdateRunButtons();
            m_session->FStimInitPending = true;
        } catch (const std::exception &e) {
            WriteDebugLine(kLogWorkflow, QStringLiteral("init program failed: ") + QString::fromLocal8Bit(e.what()));
        }
        return;
    }
    if (m_session->FRunState != rsIdle && !m_session->FBioMode) return;
    if (m_session->FFixationPending) {
        TScopedDisable disabled(paTestCtrls);
        ProgramFixation();
        m_session->FFixationPending = false;
    }
    if (m_session->FSpotPending) {
        TScopedDisable disabled(paTestCtrls);
        ProgramSpot();
        m_session->FSpotPending = false;
    }
}
