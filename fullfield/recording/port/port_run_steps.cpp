// Next Step with the automatic program run, Delete, the biosignal run, the automatic action
// after idle and the pause of a run.

#include "fullfield/recording/port/port_form.h"

#include "common/dialogs/message_routines.h"
#include "common/dialogs/pause_form.h"
#include "common/dialogs/pause_timer_form.h"
#include "common/dialogs/waits.h"
#include "common/log/debug_log.h"
#include "common/translate/translate.h"
#include "devices/stimulus/stim_sep.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/step_codes.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/auto_run.h"
#include "fullfield/recording/core/log_levels.h"
#include "imaging/camera/camera_form.h"
#include "platform/ui/message_dialogs.h"
#include "platform/wait/wait.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>

namespace {
constexpr int kBeepWaitMs = 700;
constexpr int kBioPollMs = 500;
constexpr int kBioClockMs = 2000;
constexpr int kPauseRoundMs = 100;
enum TAutoBioMode { abNone, abBiosignal, abAmplifier, abAlarm, abStart };

int CurrentStepNo(TPortData &Record)
{
    return std::clamp(Record.CurrentStep, 1, std::max(Record.GetStepCount(), 1));
}
} // namespace

void TfmPort::btnNextClick(QObject *Sender)
{
    if (m_session->FBusy || m_session->CommandInFlight() || !Record() || Record()->GetStepCount() == 0) return;
    StartBioClock->stop();
    if (m_session->FRunState == rsAcquiring) m_session->StopAcquisition();
    const int before = CurrentStepNo(*Record());
    bool goOn = false;
    int pause = 0;
    if (Sender == btnNext) {
        WriteDebugLine(kLogWorkflow, QStringLiteral("\"Next step\" clicked"));
        if (!Record()->AutoRestart) {
            GoToNextStep();
        } else {
            const TTestSet *step = Record()->GetCurrentStep();
            TAutoRunState state;
            state.Repeated = step->AvgMode == StepAvgMode::Repeat;
            state.LastCycleEntry = !(state.Repeated && NextCycleEntry());
            state.Reps = step->Reps;
            state.Pause = step->Pause;
            state.CyclePause = Record()->CyclePause;
            state.CurrentStep = before;
            state.StepCount = Record()->GetStepCount();
            state.StepReps = m_session->FStepReps;
            state.AutoCycles = m_session->FAutoCycles;
            const TAutoRunDecision d = DecideAutoRun(state);
            m_session->FStepReps = state.StepReps;
            m_session->FAutoCycles = state.AutoCycles;
            if (d.Ended) SetStatusText(2, TranslateText(QStringLiteral("Idle")));
            if (d.NextStep) GoToNextStep();
            goOn = d.GoOn;
            pause = d.Pause;
        }
    } else if (Sender == clbTests) {
        const int row = clbTests->currentRow() + 1;
        if (row >= 1 && row != before)
            Record()->SetCurrentStep(row);
        else if (row == before && Record()->GetCurrentStep()->AutoBioMode == abAlarm)
            RunAlarmTimer();
    }
    const int now = CurrentStepNo(*Record());
    if (!goOn && now == before) return;
    if (FKeyHandling) {
        for (int n = 0; n < now; ++n) {
            WaitMsProcessingMessages(kBeepWaitMs);
            if (m_session->Hooks.MessageBeep) m_session->Hooks.MessageBeep();
        }
    }
    if (Sender != clbTests) {
        const QSignalBlocker blocker(clbTests);
        clbTests->setCurrentRow(now - 1);
    }
    if (now != before) {
        TTestSet *step = Record()->GetCurrentStep();
        if (now == before + 1 && step->CurrentTakeover) {
            step->SEP5().Current = m_session->FSEPNominal;
            step->SEP100().Current = m_session->FSEPNominal;
        }
        UpdateRecordingPage();
        RefreshAnalysisView(0);
    }
    if (!goOn) {
        m_session->FReprogram = true;
        StartBioClock->start();
        return;
    }
    if (pause > 0 && RunAutoPause(pause)) return;
    if (now != before) {
        m_session->FReprogram = true;
        InitProgramAndStatus();
    }
    btnStartClick(nullptr);
}

void TfmPort::GoToNextStep()
{
    Record()->NextStep();
    const TTestSet *step = Record()->GetCurrentStep();
    m_session->FStepReps = step ? step->Reps : 0;
}

bool TfmPort::RunAutoPause(int Seconds)
{
    TPForm pause(this);
    pause.setWindowTitle(TranslateText(QStringLiteral("DAVIdidi Auto-test Pause")));
    pause.SecondsLeft = Seconds;
    pause.ShowAbort = true;
    SetStatusText(0,
                  TranslateText(QStringLiteral("Auto test, cycles to go: ")) + QString::number(m_session->FAutoCycles));
    pause.raise();
    (void)pause.ShowModal();
    return pause.Aborted;
}

void TfmPort::btnClearClick(QObject *Sender)
{
    if (m_session->CommandInFlight() || !Record()) return;
    WriteDebugLine(kLogWorkflow, QStringLiteral("Clear or F5 clicked"));
    TTestSet *step = Record()->GetCurrentStep();
    if (!step) return;
    const bool repeated = step->AvgMode == StepAvgMode::Repeat;
    const auto clearCycle = [&] {
        step->ClearAverages(FCurSlot[0]);
        RedrawRecordedCurves();
        ShowCycleCurves();
    };
    if (Sender) {
        if (!DecideNewOrOverwrite()) return;
        if (repeated) {
            const int answer = MessageDlg(TranslateText(QStringLiteral("Current cycle=Yes, Abort=No, All cycles=All")),
                                          TMsgDlgType::mtConfirmation, mbYes | mbNo | mbAll);
            if (answer == mrYes) clearCycle();
            if (answer != mrAll) return;
            step->ClearAverages(0);
        } else {
            if (ConfirmYesNo(QStringLiteral("Do you want do clear test data of this step?")) != mrYes) return;
            step->ClearAverages(0);
        }
    } else if (repeated) {
        clearCycle();
    } else {
        step->ClearAverages(0);
    }
    Record()->UpdateEmptyFlag();
    RedrawRecordedCurves();
    FillCycleList();
    UpdateStepList();
    RefreshAnalysisView(0);
}

void TfmPort::btnBioClick()
{
    if (m_session->CommandInFlight()) return;
    WriteDebugLine(kLogWorkflow, QStringLiteral("\"Bio\" clicked"));
    m_session->SetBioWanted(!m_session->FBioWanted);
    if (!m_session->FBioWanted && m_session->FBioMode && m_session->FRunState == rsAcquiring)
        m_session->StopAcquisition();
    else if (m_session->FBioWanted && m_session->FRunState == rsIdle)
        StartBiosignal();
}

void TfmPort::StartBiosignal()
{
    if (m_session->FBusy) {
        WriteDebugLine(kLogWorkflow, QStringLiteral("Start bio acqisition skipped - already starting"));
        return;
    }
    WriteDebugLine(kLogWorkflow, QStringLiteral("Start bio acqisition"));
    SwitchOffGFIllumination();
    m_session->FBioMode = true;
    SelectRecordingView();
    m_session->FBusy = true;
    Acquire();
    m_session->FBusy = false;
    m_session->SetBioWanted(m_session->FRunState == rsAcquiring && m_session->FBioMode);
}

void TfmPort::ShowBioWanted(bool Wanted)
{
    btnBioOn->setText(TranslateText(Wanted ? QStringLiteral("Stop Biosignal") : QStringLiteral("Start Biosignal")));
}

void TfmPort::StartBioClockTimer()
{
    if (m_session->CommandInFlight() || !StartBioClock->isActive()) return;
    if (!m_session->FStimInitPending) {
        StartBioClock->setInterval(kBioPollMs);
        return;
    }
    StartBioClock->stop();
    StartBioClock->setInterval(kBioClockMs);
    TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
    if (!step) return;
    if (m_camera && cbIRCamera->isEnabled() && step->IRCam > 0) m_camera->ActivateCamera(step->IRCam, false);
    if (pcPort->currentWidget() != tsTest || m_session->FRunState != rsIdle) return;
    switch (step->AutoBioMode) {
    case abBiosignal: StartBiosignal(); break;
    case abAmplifier: btnCallAmplClick(); break;
    case abAlarm: RunAlarmTimer(); break;
    case abStart: btnStartClick(nullptr); break;
    default: break;
    }
}

void TfmPort::PauseProgram()
{
    auto pause = std::make_unique<TfmPause>(this);
    m_session->FPaused = true;
    pause->show();
    while (pause->isVisible())
        (void)WaitProcessingMessages(kPauseRoundMs, [&] { return !pause->isVisible(); });
    m_session->FPaused = false;
}
