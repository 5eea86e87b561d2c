// Delete, the pause between the steps of an automatic run, the biosignal button and the pause
// of a run.

#include "fullfield/recording/port/port_form.h"

#include "common/dialogs/pause_form.h"
#include "common/dialogs/pause_timer_form.h"
#include "common/dialogs/waits.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/step_codes.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/auto_run.h"
#include "imaging/camera/camera_form.h"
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

// Blocks in the modal window until the pause ends. The answer comes from the form's Aborted flag,
// and the modal result is dropped.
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
    // ClearStep gets true when a control sent the click and false when code calls this with a null
    // Sender.
    m_session->ClearStep(Sender != nullptr);
}

void TfmPort::ShowBioWanted(bool Wanted)
{
    btnBioOn->setText(TranslateText(Wanted ? QStringLiteral("Stop Biosignal") : QStringLiteral("Start Biosignal")));
}

void TfmPort::PauseProgram()
{
    auto pause = std::make_unique<TfmPause>(this);
    // Set before the window appears and cleared after it has gone, so code run by the events
    // handled below can see the pause.
    m_session->FPaused = true;
    pause->show();
    // The window is not modal, so this loop holds the caller here. Each round handles events and
    // ends early once the window is hidden.
    while (pause->isVisible())
        (void)WaitProcessingMessages(kPauseRoundMs, [&] { return !pause->isVisible(); });
    m_session->FPaused = false;
}
