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
    if (FBusy || CommandInFlight() || !m_record || m_record->GetStepCount() == 0) return;
    StartBioClock->stop();
    if (FRunState == rsAcquiring) StopAcquisition();
    const int before = CurrentStepNo(*m_record);
    bool goOn = false;
    int pause = 0;
    if (Sender == btnNext) {
        WriteDebugLine(kLogWorkflow, QStringLiteral("\"Next step\" clicked"));
        if (!m_record->AutoRestart) {
            GoToNextStep();
        } else {
            const TTestSet *step = m_record->GetCurrentStep();
            TAutoRunState state;
            state.Repeated = step->AvgMode == StepAvgMode::Repeat;
            state.LastCycleEntry = !(state.Repeated && NextCycleEntry());
            state.Reps = step->Reps;
            state.Pause = step->Pause;
            state.CyclePause = m_record->CyclePause;
            state.CurrentStep = before;
            state.StepCount = m_record->GetStepCount();
            state.StepReps = FStepReps;
            state.AutoCycles = FAutoCycles;
            const TAutoRunDecision d = DecideAutoRun(state);
            FStepReps = state.StepReps;
            FAutoCycles = state.AutoCycles;
            if (d.Ended) SetStatusText(2, TranslateText(QStringLiteral("Idle")));
            if (d.NextStep) GoToNextStep();
            goOn = d.GoOn;
            pause = d.Pause;
        }
    } else if (Sender == clbTests) {
        const int row = clbTests->currentRow() + 1;
        if (row >= 1 && row != before)
            m_record->SetCurrentStep(row);
        else if (row == before && m_record->GetCurrentStep()->AutoBioMode == abAlarm)
            RunAlarmTimer();
    }
    const int now = CurrentStepNo(*m_record);
    if (!goOn && now == before) return;
    if (FKeyHandling) {
        for (int n = 0; n < now; ++n) {
            WaitMsProcessingMessages(kBeepWaitMs);
            if (MessageBeep) MessageBeep();
        }
    }
    if (Sender != clbTests) {
        const QSignalBlocker blocker(clbTests);
        clbTests->setCurrentRow(now - 1);
    }
    if (now != before) {
        TTestSet *step = m_record->GetCurrentStep();
        if (now == before + 1 && step->CurrentTakeover) {
            step->SEP5().Current = FSEPNominal;
            step->SEP100().Current = FSEPNominal;
        }
        UpdateRecordingPage();
        RefreshAnalysisView(0);
    }
    if (!goOn) {
        FReprogram = true;
        StartBioClock->start();
        return;
    }
    if (pause > 0 && RunAutoPause(pause)) return;
    if (now != before) {
        FReprogram = true;
        InitProgramAndStatus();
    }
    btnStartClick(nullptr);
}

void TfmPort::GoToNextStep()
{
    m_record->NextStep();
    const TTestSet *step = m_record->GetCurrentStep();
    FStepReps = step ? step->Reps : 0;
}

bool TfmPort::RunAutoPause(int Seconds)
{
    TPForm pause(this);
    pause.setWindowTitle(TranslateText(QStringLiteral("DAVIdidi Auto-test Pause")));
    pause.SecondsLeft = Seconds;
    pause.ShowAbort = true;
    SetStatusText(0, TranslateText(QStringLiteral("Auto test, cycles to go: ")) + QString::number(FAutoCycles));
    pause.raise();
    (void)pause.ShowModal();
    return pause.Aborted;
}

void TfmPort::btnClearClick(QObject *Sender)
{
    if (CommandInFlight() || !m_record) return;
    WriteDebugLine(kLogWorkflow, QStringLiteral("Clear or F5 clicked"));
    TTestSet *step = m_record->GetCurrentStep();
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
    m_record->UpdateEmptyFlag();
    RedrawRecordedCurves();
    FillCycleList();
    UpdateStepList();
    RefreshAnalysisView(0);
}

void TfmPort::btnBioClick()
{
    if (CommandInFlight()) return;
    WriteDebugLine(kLogWorkflow, QStringLiteral("\"Bio\" clicked"));
    SetBioWanted(!FBioWanted);
    if (!FBioWanted && FBioMode && FRunState == rsAcquiring)
        StopAcquisition();
    else if (FBioWanted && FRunState == rsIdle)
        StartBiosignal();
}

void TfmPort::StartBiosignal()
{
    if (FBusy) {
        WriteDebugLine(kLogWorkflow, QStringLiteral("Start bio acqisition skipped - already starting"));
        return;
    }
    WriteDebugLine(kLogWorkflow, QStringLiteral("Start bio acqisition"));
    SwitchOffGFIllumination();
    FBioMode = true;
    SelectRecordingView();
    FBusy = true;
    Acquire();
    FBusy = false;
    SetBioWanted(FRunState == rsAcquiring && FBioMode);
}

void TfmPort::SetBioWanted(bool Wanted)
{
    FBioWanted = Wanted;
    btnBioOn->setText(TranslateText(Wanted ? QStringLiteral("Stop Biosignal") : QStringLiteral("Start Biosignal")));
}

void TfmPort::StartBioClockTimer()
{
    if (CommandInFlight() || !StartBioClock->isActive()) return;
    if (!FStimInitPending) {
        StartBioClock->setInterval(kBioPollMs);
        return;
    }
    StartBioClock->stop();
    StartBioClock->setInterval(kBioClockMs);
    TTestSet *step = m_record ? m_record->GetCurrentStep() : nullptr;
    if (!step) return;
    if (m_camera && cbIRCamera->isEnabled() && step->IRCam > 0) m_camera->ActivateCamera(step->IRCam, false);
    if (pcPort->currentWidget() != tsTest || FRunState != rsIdle) return;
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
    FPaused = true;
    pause->show();
    while (pause->isVisible())
        (void)WaitProcessingMessages(kPauseRoundMs, [&] { return !pause->isVisible(); });
    FPaused = false;
}
