// Delete, the pause between the steps of an automatic run, the biosignal button and the pause
// of a run.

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
constexpr int kPauseRoundMs = 100;
} // namespace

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
        step->ClearAverages(m_session->FCurSlot[0]);
        RedrawRecordedCurves();
        ShowCycleCurves();
    };
    if (Sender) {
        if (!m_session->DecideNewOrOverwrite()) return;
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

void TfmPort::ShowBioWanted(bool Wanted)
{
    btnBioOn->setText(TranslateText(Wanted ? QStringLiteral("Stop Biosignal") : QStringLiteral("Start Biosignal")));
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
