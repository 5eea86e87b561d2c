// The data path of a run: data and task-done events of the A/D controller, the restart after
// every block, the clock's deferred run work, the missing-trigger time-out and stopping a run.

#include "fullfield/recording/session/port_session.h"

#include "common/config/general_data.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "devices/adc/ctrl/dev_ctrl.h"
#include "devices/ganzfeld/g380_ctrl.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/step_codes.h"
#include "fullfield/model/step/test_set.h"
#include "platform/delphi/delphi_math.h"
#include "platform/wait/window_messages.h"

#include <QTimer>

#include <algorithm>

namespace {
// These two values travel as the parameter of WM_DATAREADY and tell WMDataReady whether the run is
// over or data can be fetched.
constexpr int kServiceDone = 2;
constexpr int kDataAvailable = 1;
constexpr int kIdleTimeoutMs = 500;
constexpr int kTriggerOff = 0;

// With the data loggers, the controller's events go through posted messages and are handled after
// the caller has returned; other hardware is served directly within the call.
bool UsesMessages()
{
    const TAduKind kind = GeneralData().AduKind;
    return kind == TAduKind::UsbLogger || kind == TAduKind::UsbLoggerII;
}
} // namespace

bool TPortSession::event(QEvent *Event)
{
    // The range test keeps the cast away from ordinary Qt events; user events that are not handled
    // below still reach QObject.
    if (Event->type() >= QEvent::User && Event->type() <= QEvent::MaxUser) {
        if (const auto *message = dynamic_cast<const TWindowMessage *>(Event)) {
            switch (message->Msg()) {
            case WM_DATAREADY: WMDataReady(message->WParam()); return true;
            case WM_RESTARTADU:
                // The window's whole clock tick, or without a window the run's part of it.
                if (Hooks.RestartTick)
                    Hooks.RestartTick();
                else
                    (void)ClockRunSteps();
                return true;
            case WM_SEPCURRENT: WMSEPCurrent(message->WParam()); return true;
            default: break;
            }
        }
    }
    return QObject::event(Event);
}

void TPortSession::DataAvailable()
{
    if (UsesMessages())
        (void)PostWindowMessage(this, WM_DATAREADY, kDataAvailable, 0);
    else
        WMDataReady(kDataAvailable);
}

// The run state decides what the end of a block means: the next block during acquisition, idle
// during a stop, and just a log line in other states.
void TPortSession::TaskDone()
{
    switch (FRunState) {
    case rsAcquiring:
        WriteDebugLine(kLogCDT, QStringLiteral("restart adu"));
        if (!UsesMessages()) {
            if (m_devCtrl) (void)m_devCtrl->StartADU();
            // Started anew with every block, so the time-out measures the wait since the last
            // restart and not the length of the run.
            SetAduTimeout(true);
        } else if (!FRestartPosted) {
            // Qt runs no timer again inside its own handler: the restart waits for the message.
            WriteDebugLine(kLogCDT, QStringLiteral("post restart msg"));
            // One request is open at a time. ClockRunSteps clears the flag, whether the message or
            // the ordinary clock gets there first.
            FRestartPosted = true;
            (void)PostWindowMessage(this, WM_RESTARTADU, 0, 0);
        }
        break;
    case rsStopping:
        WriteDebugLine(kLogCDT, QStringLiteral("restart: ignored during stop procedure, goto idle"));
        GoIdle();
        break;
    default: WriteDebugLine(kLogCDT, QStringLiteral("! restart skip stat=%1").arg(FRunState)); break;
    }
}

void TPortSession::GoIdle()
{
    if (UsesMessages())
        (void)PostWindowMessage(this, WM_DATAREADY, kServiceDone, 0);
    else
        WMDataReady(kServiceDone);
}

// One call fetches all blocks that are ready, so several events may be answered by the first, and
// a later one may find no data.
void TPortSession::WMDataReady(intptr_t WParam)
{
    if (WParam == kServiceDone) {
        WriteDebugLine(kLogADU, QStringLiteral("Dataready: Service done msg"));
        SetRunState(rsIdle);
        return;
    }
    // Processing a sweep may lead back here. The inner call can leave at once, because the loop of
    // the outer one goes on until no block is left.
    if (FInDataReady || !m_devCtrl) return;
    FInDataReady = true;
    // Channels without a sweep buffer stay null: with three channels, entries 3 to 7 are null. The
    // pointers are taken once, so FSweep must not be resized while the loop runs.
    float *buffers[8] = {};
    for (size_t c = 0; c < std::min<size_t>(FSweep.size(), 8); ++c)
        buffers[c] = FSweep[c].data();
    bool first = true;
    int block = 0;
    int distance = 0;
    while (m_devCtrl->GetVoltageBlock(buffers, block, distance)) {
        first = false;
        ProcessSweep();
    }
    if (first) WriteDebugLine(kLogADU, QStringLiteral("Handle Data: no data"));
    FInDataReady = false;
}

// Returns whether a restart was waiting, even if the run has ended meanwhile and the controller is
// not started.
bool TPortSession::ClockRunSteps()
{
    // The stop comes before the restart: once it has left the acquiring state, the waiting restart
    // is dropped below. During another start or stop the request stays for a later tick.
    if (FStopRequested && FRunState == rsAcquiring && !FBusy) {
        WriteDebugLine(kLogCDT, QStringLiteral("timer shall stop"));
        if (Hooks.StopStep)
            Hooks.StopStep();
        else
            StartStop(false);
    }
    if (!FRestartPosted) return false;
    FRestartPosted = false;
    WriteDebugLine(kLogCDT, QStringLiteral("timer restart"));
    if (FRunState == rsAcquiring) {
        if (m_devCtrl) (void)m_devCtrl->StartADU();
        SetAduTimeout(true);
    }
    return true;
}

// Sets the limit after which a missing trigger is reported, and clears an earlier report from the
// status line.
void TPortSession::SetAduTimeout(bool On)
{
    m_aduTout->stop();
    if (On) {
        const TTestSet *step = m_record ? m_record->GetCurrentStep() : nullptr;
        const float rate = FBioMode ? FBioRate : (step ? step->StimRate() : 1.0f);
        const double sweep = step ? double(step->PlotTime()) : 0.0;
        // A rate of 0 would divide by zero; the sweep length then decides alone.
        const double period = rate > 0 ? 1.0 / double(rate) : 0.0;
        // Twice the longer of stimulus period and sweep, plus one second: at 1 Hz with a sweep of
        // 0.25 s that is 3000 ms, at 0.1 Hz 21000 ms.
        m_aduTout->setInterval(int(Round(std::max(period, sweep) * 2000) + 1000));
        m_aduTout->start();
    } else {
        m_aduTout->setInterval(kIdleTimeoutMs);
    }
    emit StatusTextChanged(2, QString());
}

void TPortSession::AduToutTimer()
{
    // While a command is under way the missing trigger is not reported.
    if (CommandInFlight()) return;
    emit StatusTextChanged(2, TranslateText(QStringLiteral("No Trigger")));
    if (Hooks.MessageBeep) Hooks.MessageBeep();
}

void TPortSession::SetBioWanted(bool Wanted)
{
    FBioWanted = Wanted;
    emit BioWantedChanged(Wanted);
}

// Stops the controller first, then the stimulation computer, then the devices of the current step.
// These steps run even when the program is already idle; the amplifier and the status texts then
// stay untouched.
void TPortSession::StopAcquisition()
{
    const uint8_t before = FRunState;
    // Set before the devices are stopped, so that a block ending now leads TaskDone to idle and
    // not to another restart.
    SetRunState(rsStopping);
    SetAduTimeout(false);
    if (m_devCtrl) {
        // The handler is taken off first, so that stopping the controller cannot call back into
        // TaskDone.
        m_devCtrl->SetOnTaskDone(nullptr);
        m_devCtrl->StopADU();
        WriteDebugLine(kLogCDT, QStringLiteral("aqst: disable ad trg & CTC"));
        m_devCtrl->TrigIn = kTriggerOff;
        m_devCtrl->ProgramTrigger();
        (void)m_devCtrl->StopInternalTrigger();
    }
    if (GeneralData().StimulatorPC) {
        WriteDebugLine(kLogCDT, QStringLiteral("aqst: send break to sbc"));
        SendBreak();
    }
    const TTestSet *step = m_record ? m_record->GetCurrentStep() : nullptr;
    // The Ganzfeld gets a run command here in two cases: flicker with a frequency above 0, and
    // full colour with FullColFlash 2. Note the different arguments, 1 and 0.
    if (step && m_g380 && step->StimCode() == StepCode::G380) {
        if (step->G380Mode == G380StepMode::Flicker && step->FlickerFreq > 0) (void)m_g380->SetFlickerRun(1);
        if (step->G380Mode == G380StepMode::FullColour && step->FullColFlash == 2) (void)m_g380->SetFullColourRun(0);
    }
    if (step && m_devCtrl) {
        if (step->StimCode() == StepCode::SEP5) m_devCtrl->StopSEP5();
        if (step->StimCode() == StepCode::SEP100) m_devCtrl->StopSEP100();
    }
    SetBioWanted(false);
    if (before == rsIdle) {
        SetRunState(rsIdle);
        WriteDebugLine(kLogCDT, QStringLiteral("aqst: alrdy stopped, exit"));
        return;
    }
    emit StatusTextChanged(2, TranslateText(QStringLiteral("Idle")));
    WriteDebugLine(kLogCDT, QStringLiteral("aqst: stopped, now prog ampl"));
    if (Hooks.ProgramAmplifier) Hooks.ProgramAmplifier();
    // While the stimulator is offline, the text in this field is left standing.
    if (!IsStimOffline()) emit StatusTextChanged(3, QString());
    WriteDebugLine(kLogCDT, QStringLiteral("aqst: status=idle"));
    // Idle comes after the amplifier is programmed; before that, InitProgramAndStatus would be
    // free to start a full programming in between.
    SetRunState(rsIdle);
    emit RunButtonsChanged();
}
