// Start/Stop and Next Step with the automatic program run, the new-or-overwrite question, the
// biosignal run and the automatic action once a step is programmed.

#include "fullfield/recording/session/port_session.h"

#include "common/config/general_data.h"
#include "common/dialogs/waits.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "devices/stimulus/stim_sep.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/step_codes.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/auto_run.h"
#include "platform/clock/clock.h"
#include "platform/ui/message_dialogs.h"

#include <QTimer>

#include <algorithm>

namespace {
// Less than this much of a day since its creation: the examination may still be overwritten.
constexpr double kOverwriteDays = 0.04;
constexpr int kBeepWaitMs = 700;
// StartBioClockTimer looks every 500 ms while the stimulator is not yet programmed, and goes back
// to 2000 ms for the next step.
constexpr int kBioPollMs = 500;
constexpr int kBioClockMs = 2000;
// The order matters: AutoBioMode of a step is compared with these numbers, from 0 for none to 4
// for start.
enum TAutoBioMode { abNone, abBiosignal, abAmplifier, abAlarm, abStart };

// Steps count from 1. A number outside the list is pulled to its nearest end, so 7 of 5 steps
// gives 5; an empty record gives 1, since the upper limit must not fall below the lower.
int CurrentStepNo(TPortData &Record)
{
    return std::clamp(Record.CurrentStep, 1, std::max(Record.GetStepCount(), 1));
}
} // namespace

TTestSet *TPortSession::CurrentStep() const
{
    return m_record ? m_record->GetCurrentStep() : nullptr;
}

void TPortSession::SetStepRunning(bool Running)
{
    FStepRunning = Running;
    emit StepRunningChanged(Running);
}

// Starts or stops, depending on FStepRunning. FromUser tells the operator's press from the calls
// of the clock and the automatic run, which keep the running counts.
void TPortSession::StartStop(bool FromUser)
{
    if (FBusy || CommandInFlight() || FProgramming) {
        // The operator's press must not get lost while the stimulator is programmed; the clock
        // and the automatic run try again by themselves, and a press during a start or stop
        // is that same start or stop.
        if (FromUser && !FBusy) KeepStartStop();
        return;
    }
    // This has to come before FBusy is set, since InitProgramAndStatus returns at once when busy;
    // a programming still pending is done before the run.
    InitProgramAndStatus();
    FBusy = true;
    emit StartEnabledChanged(false);
    // The step's automatic action must not start a second run behind this one.
    m_startBioClock->stop();
    WriteDebugLine(kLogWorkflow,
                   QStringLiteral("\"Start/Stop\" clicked, Btn state=") +
                       TranslateText(FStepRunning ? QStringLiteral("Stop (F2)") : QStringLiteral("Start (F2)")));
    SwitchOffGFIllumination();
    FStopRequested = false;
    FStopBreakSent = false;
    TTestSet *step = CurrentStep();
    // A press by the operator begins the cycles and repetitions anew; automatic starts go on with
    // what NextStep has left.
    if (FromUser && m_record) {
        FAutoCycles = m_record->Cycles;
        FStepReps = step ? step->Reps : 0;
    }
    if (FStepRunning) {
        StopAcquisition();
        SetStepRunning(false);
        emit StepsChanged();
        // Released before NextStep, which does nothing while FBusy is set.
        FBusy = false;
        emit StartEnabledChanged(true);
        // When the operator stops an automatic program it does not go on, unless the step itself
        // asks for the next one on stop.
        if ((step && step->NextStepOnStop) || (m_record && m_record->AutoRestart && !FromUser))
            NextStep(TStepSource::NextButton);
        return;
    }
    if (!DecideNewOrOverwrite()) {
        WriteDebugLine(kLogWorkflow, QStringLiteral("Exit start (checkrunnew)"));
    } else if (step) {
        if (Hooks.ImagingWarning) Hooks.ImagingWarning(step->StimCode() == StepCode::FocalSpot && step->SpotEnum);
        // A biosignal run has to end before the measurement takes over the controller; FBioMode is
        // still needed for this test and is cleared further down.
        if (FRunState != rsIdle && FBioMode)
            StopAcquisition();
        else
            WriteDebugLine(kLogCDT,
                           QStringLiteral("Acq-Stop skipped, already stopped, biomode=%1").arg(FBioMode ? 1 : 0));
        SetStepRunning(true);
        // Old averages go before Acquire, so that the new sweeps do not add to them; other
        // averaging modes keep theirs.
        if (step->AvgMode == StepAvgMode::Repeat)
            step->ClearAverages(FCurSlot[0]);
        else if (step->AvgMode == StepAvgMode::Auto && step->ClearBeforeStart)
            step->ClearAverages(0);
        // Has to be cleared before SelectRecordingView, which picks the view by it.
        FBioMode = false;
        SelectRecordingView();
        emit StatusTextChanged(0, TranslateText(QStringLiteral("Press \"F4\" to pause data recording")));
        Acquire();
    }
    FBusy = false;
    emit StartEnabledChanged(true);
}

// Keeps one press, with the state it was meant for. Further presses start the timer again but are
// not counted, so two presses do not cancel each other.
void TPortSession::KeepStartStop()
{
    if (!FStartStopWaiting) {
        FStartStopWaiting = true;
        FWaitingStepRunning = FStepRunning;
        WriteDebugLine(kLogWorkflow, QStringLiteral("\"Start/Stop\" waits for the stimulator"));
        emit StatusTextChanged(
            0, TranslateText(FStepRunning ? QStringLiteral("Stop waits until the stimulator is programmed")
                                          : QStringLiteral("Start waits until the stimulator is programmed")));
    }
    m_waitingStartStop->start();
}

void TPortSession::RunWaitingStartStop()
{
    if (!FStartStopWaiting) return;
    if (FBusy || CommandInFlight() || FProgramming) {
        // Still not free: the press stays kept and the timer tries again.
        m_waitingStartStop->start();
        return;
    }
    // Cleared before StartStop, which may have to keep the press once more.
    FStartStopWaiting = false;
    emit StatusTextChanged(0, QString());
    // Started or stopped meanwhile by other means: the press has been answered.
    if (FStepRunning != FWaitingStepRunning) return;
    StartStop(true);
}

// Returns whether the start may go on. The question comes for a record that is already stored and
// while FAskNewExam is set: OK clears the examination data, Retry goes on without clearing it, and
// other answers refuse the start.
bool TPortSession::DecideNewOrOverwrite()
{
    if (!m_record || !m_record->Stored || !FAskNewExam) return true;
    FAskNewExam = false;
    // The question is told whether the record is younger than 0.04 days, about 58 minutes. Without
    // a window to ask, the answer counts as Cancel.
    const int answer = Hooks.AskNewOrOverwrite
                           ? Hooks.AskNewOrOverwrite(Clock().Now() - m_record->CreationDate < kOverwriteDays)
                           : int(mrCancel);
    if (answer == mrOk) {
        m_record->ClearExamData();
        return true;
    }
    return answer == mrRetry;
}

// Moves to another step from the button, the automatic program or the step list, and then either
// leaves the programming to the clock or goes straight on with the next run.
void TPortSession::NextStep(TStepSource Source, int ListRow)
{
    if (FBusy || CommandInFlight() || !m_record || m_record->GetStepCount() == 0) return;
    m_startBioClock->stop();
    // The run is stopped before the step changes, because StopAcquisition looks at the current
    // step to know which devices to switch off.
    if (FRunState == rsAcquiring) StopAcquisition();
    const int before = CurrentStepNo(*m_record);
    bool goOn = false;
    int pause = 0;
    if (Source == TStepSource::NextButton) {
        WriteDebugLine(kLogWorkflow, QStringLiteral("\"Next step\" clicked"));
        if (!m_record->AutoRestart) {
            GoToNextStep();
        } else {
            const TTestSet *step = m_record->GetCurrentStep();
            TAutoRunState state;
            state.Repeated = step->AvgMode == StepAvgMode::Repeat;
            // The hook is asked for repeated steps alone; for the others, or without a hook, this
            // counts as the last entry of the cycle.
            state.LastCycleEntry = !(state.Repeated && Hooks.NextCycleEntry && Hooks.NextCycleEntry());
            state.Reps = step->Reps;
            state.Pause = step->Pause;
            state.CyclePause = m_record->CyclePause;
            state.CurrentStep = before;
            state.StepCount = m_record->GetStepCount();
            state.StepReps = FStepReps;
            state.AutoCycles = FAutoCycles;
            const TAutoRunDecision d = DecideAutoRun(state);
            // The counts that DecideAutoRun leaves in the state are taken back before the step
            // changes, since GoToNextStep then loads the repetitions of the new step.
            FStepReps = state.StepReps;
            FAutoCycles = state.AutoCycles;
            if (d.Ended) emit StatusTextChanged(2, TranslateText(QStringLiteral("Idle")));
            if (d.NextStep) GoToNextStep();
            goOn = d.GoOn;
            pause = d.Pause;
        }
    } else if (Source == TStepSource::StepList) {
        // List rows count from 1 like the steps. Choosing the row that is already current changes
        // nothing, but runs the alarm timer again if the step has one.
        if (ListRow >= 1 && ListRow != before)
            m_record->SetCurrentStep(ListRow);
        else if (ListRow == before && m_record->GetCurrentStep()->AutoBioMode == abAlarm && Hooks.RunAlarmTimer)
            Hooks.RunAlarmTimer();
    }
    const int now = CurrentStepNo(*m_record);
    // An unchanged step ends here unless the automatic program repeats it.
    if (!goOn && now == before) return;
    if (Hooks.KeyHandling && Hooks.KeyHandling()) {
        // The step number is sounded as beeps: step 3 gives three, with 700 ms before each, while
        // messages go on being processed.
        for (int n = 0; n < now; ++n) {
            WaitMsProcessingMessages(kBeepWaitMs);
            if (Hooks.MessageBeep) Hooks.MessageBeep();
        }
    }
    // The row counts from 0 here, the step from 1. The step list needs no signal for its own
    // choice.
    if (Source != TStepSource::StepList) emit StepRowChanged(now - 1);
    if (now != before) {
        TTestSet *step = m_record->GetCurrentStep();
        // The current is handed on when moving exactly one step forward: from 2 to 3, but not from
        // 2 to 4 or from 5 back to 1. FSEPNominal still holds the old value here, as the new step
        // is not programmed yet.
        if (now == before + 1 && step->CurrentTakeover) {
            step->SEP5().Current = FSEPNominal;
            step->SEP100().Current = FSEPNominal;
        }
        emit CurrentStepChanged();
    }
    // Without an automatic run the clock programs the step, and the timer starts its automatic
    // action later.
    if (!goOn) {
        FReprogram = true;
        m_startBioClock->start();
        return;
    }
    // If the hook takes over the pause, this call does not start the run itself.
    if (pause > 0 && Hooks.AutoPause && Hooks.AutoPause(pause)) return;
    // A repetition keeps what is already programmed; a new step is programmed before its run.
    if (now != before) {
        FReprogram = true;
        InitProgramAndStatus();
    }
    StartStop(false);
}

void TPortSession::GoToNextStep()
{
    m_record->NextStep();
    const TTestSet *step = m_record->GetCurrentStep();
    FStepReps = step ? step->Reps : 0;
}

// Switches the wish for a biosignal. A press during a measuring run changes just that wish; the
// run itself goes on.
void TPortSession::BioClick()
{
    if (CommandInFlight()) return;
    WriteDebugLine(kLogWorkflow, QStringLiteral("\"Bio\" clicked"));
    SetBioWanted(!FBioWanted);
    if (!FBioWanted && FBioMode && FRunState == rsAcquiring)
        StopAcquisition();
    else if (FBioWanted && FRunState == rsIdle)
        StartBiosignal();
}

void TPortSession::StartBiosignal()
{
    if (FBusy) {
        WriteDebugLine(kLogWorkflow, QStringLiteral("Start bio acqisition skipped - already starting"));
        return;
    }
    WriteDebugLine(kLogWorkflow, QStringLiteral("Start bio acqisition"));
    SwitchOffGFIllumination();
    // Set before the view is chosen and before Acquire, as SelectRecordingView depends on it.
    FBioMode = true;
    SelectRecordingView();
    FBusy = true;
    Acquire();
    FBusy = false;
    // The switch then shows what came of it: if Acquire did not get the run going, it goes back to
    // off.
    SetBioWanted(FRunState == rsAcquiring && FBioMode);
}

// Runs the automatic action of a step once the step is programmed. The timer is stopped before the
// action, so each start of the timer leads to at most one.
void TPortSession::StartBioClockTimer()
{
    if (CommandInFlight() || !m_startBioClock->isActive()) return;
    // Not programmed yet: the timer keeps running and asks again at the shorter interval.
    if (!FStimInitPending) {
        m_startBioClock->setInterval(kBioPollMs);
        return;
    }
    m_startBioClock->stop();
    m_startBioClock->setInterval(kBioClockMs);
    TTestSet *step = CurrentStep();
    if (!step) return;
    if (Hooks.ActivateStepCamera) Hooks.ActivateStepCamera(*step);
    // The camera above is activated in any case; the other actions need the recording page in view
    // and an idle program. Without the hook the page counts as not shown.
    if (!(Hooks.RecordingShown && Hooks.RecordingShown()) || FRunState != rsIdle) return;
    switch (step->AutoBioMode) {
    case abBiosignal: StartBiosignal(); break;
    case abAmplifier:
        if (Hooks.CallAmplifier) Hooks.CallAmplifier();
        break;
    case abAlarm:
        if (Hooks.RunAlarmTimer) Hooks.RunAlarmTimer();
        break;
    case abStart: StartStop(false); break;
    default: break;
    }
}

// A RecBoth of 1, 3 or 4 is the view itself. For 0 the AllBio setting gives view 1, else a
// biosignal run gives 0 and a measurement 2; other values give 0.
void TPortSession::SelectRecordingView()
{
    const TTestSet *step = CurrentStep();
    if (!step) return;
    uint8_t view;
    switch (step->RecBoth) {
    case 0: {
        TExtInifile *prog = GeneralData().ProgIni;
        if (prog && prog->ReadBool(QStringLiteral("Controls"), QStringLiteral("AllBio"), false))
            view = 1;
        else
            view = FBioMode ? 0 : 2;
        break;
    }
    case 1:
    case 3:
    case 4: view = uint8_t(step->RecBoth); break;
    default: view = 0; break;
    }
    emit RecordingViewChanged(view);
}
