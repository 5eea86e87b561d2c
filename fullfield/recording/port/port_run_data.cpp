// The session's reports, questions and displays connected to the window, the run's controls to
// their handlers, the window messages of a run, and remote keys.

#include "fullfield/recording/port/port_form.h"

#include "common/config/general_data.h"
#include "common/dialogs/decide_form.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "fullfield/model/dialogs/front_notify_form.h"
#include "fullfield/model/step/step_codes.h"
#include "fullfield/model/step/test_set.h"
#include "imaging/camera/camera_form.h"
#include "imaging/slo/zqslo_form.h"
#include "platform/ui/message_dialogs.h"
#include "platform/wait/window_messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>

namespace {
constexpr int kRemoteStart = 1;
} // namespace

void TfmPort::ConnectRunControls()
{
    // A beep that was installed earlier is kept; the default only fills the gap.
    if (!m_session->Hooks.MessageBeep) m_session->Hooks.MessageBeep = [] { QApplication::beep(); };
    // The handlers tell their callers apart by pointer, so the lambdas pass the widget that was
    // clicked. btnNextClick relies on this to know a list click from the button.
    connect(btnStart, &QPushButton::clicked, this, [this] { btnStartClick(btnStart); });
    connect(btnNext, &QPushButton::clicked, this, [this] { btnNextClick(btnNext); });
    connect(btnClear, &QPushButton::clicked, this, [this] { btnClearClick(btnClear); });
    connect(btnBioOn, &QPushButton::clicked, this, &TfmPort::btnBioClick);
    // itemClicked comes from the mouse only. Moving the row from code does not emit it, so showing
    // the current step cannot trigger a step change.
    connect(clbTests, &QListWidget::itemClicked, this, [this] { btnNextClick(clbTests); });
    // The switches a run reads are the session's; their handlers stay where they are.
    connect(cbDemoRecord, &QCheckBox::toggled, this, [this](bool On) { m_session->FDemoRecord = On; });
    // toggled also fires when code changes the box, so the session's copy follows either way,
    // unless the signals are blocked on purpose.
    connect(cbNoBioDC, &QCheckBox::toggled, this, [this](bool On) { m_session->FNoBioDC = On; });
    connect(cbGFIllumin, &QCheckBox::toggled, this, [this](bool On) { m_session->FGFIllumination = On; });
}

// Ties the session to the window in two ways. Signals carry reports that need no reply; hooks are
// called directly where the session needs an answer or wants something done at that point. The
// connections end by themselves with the window, but the hooks hold a plain pointer to it, so the
// session must not call them after the window is gone.
void TfmPort::ConnectSession()
{
    TPortSession &s = *m_session;
    connect(&s, &TPortSession::StatusTextChanged, this, &TfmPort::SetStatusText);
    connect(&s, &TPortSession::RunButtonsChanged, this, &TfmPort::UpdateRunButtons);
    connect(&s, &TPortSession::RunButtonsDisabled, this, &TfmPort::DisableRunButtons);
    connect(&s, &TPortSession::StimValuesChanged, this, &TfmPort::ShowStimulusInfo);
    connect(&s, &TPortSession::StimulusProgrammed, this, &TfmPort::ShowStimulusInfo);
    connect(&s, &TPortSession::BioWantedChanged, this, &TfmPort::ShowBioWanted);
    connect(&s, &TPortSession::StartEnabledChanged, btnStart, &QWidget::setEnabled);
    // Uses the same two translated texts by which the button's state is told, so they must stay
    // alike wherever they are set or compared.
    connect(&s, &TPortSession::StepRunningChanged, this, [this](bool Running) {
        btnStart->setText(TranslateText(Running ? QStringLiteral("Stop (F2)") : QStringLiteral("Start (F2)")));
    });
    connect(&s, &TPortSession::StepsChanged, this, &TfmPort::UpdateStepList);
    connect(&s, &TPortSession::StepRowChanged, this, [this](int Row) {
        // The session has already changed the step here. Blocking the list's signals keeps this
        // display update from coming back as a new selection.
        const QSignalBlocker blocker(clbTests);
        clbTests->setCurrentRow(Row);
    });
    // The Recording page and the analysis both depend on the step, so a change has to refresh the
    // two of them.
    connect(&s, &TPortSession::CurrentStepChanged, this, [this] {
        UpdateRecordingPage();
        RefreshAnalysisView(0);
    });
    connect(&s, &TPortSession::CycleCleared, this, [this] {
        RedrawRecordedCurves();
        ShowCycleCurves();
    });
    // The analysis is refreshed only on request, while curves, cycle list and step list always
    // lose the cleared data.
    connect(&s, &TPortSession::StepCleared, this, [this](bool RefreshAnalysis) {
        RedrawRecordedCurves();
        FillCycleList();
        UpdateStepList();
        if (RefreshAnalysis) RefreshAnalysisView(0);
    });
    // The current is shown twice, in the label beside the controls and as a caption on the first
    // averages plot.
    connect(&s, &TPortSession::SEPCurrentShown, this, [this](const QString &Label, const QString &Caption) {
        ShowSEPLabel(Label);
        ShowSEPCaption(Caption);
    });
    connect(&s, &TPortSession::RecordingViewChanged, this, &TfmPort::ApplyRecordingView);
    connect(&s, &TPortSession::AutoRangeChanged, this, &TfmPort::SetAutoRangeChecked);
    connect(&s, &TPortSession::GFIlluminationChanged, this, [this](bool On) {
        // Without the blocker, the toggled handler from ConnectRunControls would write the value
        // straight back into the session.
        const QSignalBlocker blocker(cbGFIllumin);
        cbGFIllumin->setChecked(On);
    });

    // This has to be a reference: filling a copy would leave the session without its hooks.
    TPortSessionHooks &h = s.Hooks;
    h.StatusText = [this](int Panel) { return StatusText(Panel); };
    h.ProgramAmplifier = [this] { ProgramAmplifier(); };
    h.RestartTick = [this] { WMRestartADU(); };
    h.AskNewOrOverwrite = [](bool Recent) { return AskNewOrOverwrite(Recent); };
    h.AutoPause = [this](int Seconds) { return RunAutoPause(Seconds); };
    h.FrontNotify = [](const QString &Caption, const QString &Text, TColor Colour) {
        ShowFrontNotify(Caption, Text, GeneralData().ProgIni, Colour);
    };
    h.HideFrontNotify = [] { HideFrontNotify(); };
    h.EnableWindow = [this](bool Enabled) { setEnabled(Enabled); };
    h.EnableTestControls = [this](bool Enabled) { paTestCtrls->setEnabled(Enabled); };
    // The page is looked up at the moment of the question, so the session never works with a
    // remembered tab.
    h.AnalysisShown = [this] { return pcPort->currentWidget() == tsEval; };
    h.RecordingShown = [this] { return pcPort->currentWidget() == tsTest; };
    h.KeyHandling = [this] { return FKeyHandling; };
    h.NextCycleEntry = [this] { return NextCycleEntry(); };
    // The frame is fetched anew on each call and may be null when there is none; the warning is
    // then dropped. ImagingRunStart follows the same rule.
    h.ImagingWarning = [this](bool Show) {
        if (TfrZQSLO *slo = SLOFrame())
            slo->ShowWarning(Show, QStringLiteral("Warning: numbers/grid visible on stimulator!"));
    };
    h.ImagingRunStart = [this] {
        if (TfrZQSLO *slo = SLOFrame()) {
            slo->StartLive();
            slo->btnShotClick();
        }
    };
    h.FlashButtonReceiver = [this](const TTestSet *Step) { return FlashButtonWindow(Step); };
    // The camera starts only if one exists, its box is enabled and the step names a camera number
    // above 0.
    h.ActivateStepCamera = [this](const TTestSet &Step) {
        if (m_camera && cbIRCamera->isEnabled() && Step.IRCam > 0) m_camera->ActivateCamera(Step.IRCam, false);
    };
    h.CallAmplifier = [this] { btnCallAmplClick(); };
    h.RunAlarmTimer = [this] { RunAlarmTimer(); };
    h.ShowSkipCaption = [this](int SkipCount) { ShowSkipCaption(SkipCount); };
    h.SEPLabelVisible = [this] { return SEPLabelVisible(); };
    h.ShowArtifactCounts = [this](const QString &Text) { ShowArtifactCounts(Text); };
    h.ShowSweepCurves = [this](const TSweepResult &Result) { ShowSweepCurves(Result); };
    h.ShowAverageCounts = [this] { ShowAverageCounts(); };
    h.ShowArtifactLevel = [this](const QString &Text) { ShowArtifactLevel(Text); };
}

// Returns the dialog's answer as it is and leaves its meaning to the session. Recent decides
// whether overwriting is offered: an older examination gets an empty text in that place.
int TfmPort::AskNewOrOverwrite(bool Recent)
{
    const QString line1 = QStringLiteral("You are about to change data of an already stored examination.");
    if (Recent)
        return DecideDialog(QStringLiteral("Warning"), line1,
                            QStringLiteral("Please decide to run new or overwrite current examination!"),
                            QStringLiteral("New Exam."), QStringLiteral("Overwrite"), QStringLiteral("Cancel"));
    return DecideDialog(QStringLiteral("Warning"), line1,
                        QStringLiteral("Enter \"New Exam.\" to create new examination from current settings!"),
                        QStringLiteral("New Exam."), QString(), QStringLiteral("Cancel"));
}

// Gives the receiver for button presses, or null when they should not count. The page is tested
// only at the time of the call, so the answer has to be fetched again after a change of tab.
QObject *TfmPort::FlashButtonWindow(const TTestSet *Step)
{
    // Button presses of the flash unit only count for its own steps on the Recording page.
    const bool wanted = Step && Step->StimCode() == StepCode::Nidlux && Step->NidluxSettings.ButtonActive &&
                        pcPort->currentWidget() == tsTest;
    return wanted ? this : nullptr;
}

void TfmPort::btnStartClick(QObject *Sender)
{
    // The session only needs to know whether a button was behind the call; a null Sender marks a
    // remote or automatic one.
    m_session->StartStop(Sender != nullptr);
}

void TfmPort::btnNextClick(QObject *Sender)
{
    using TSource = TPortSession::TStepSource;
    const TSource source = Sender == btnNext    ? TSource::NextButton
                           : Sender == clbTests ? TSource::StepList
                                                : TSource::Other;
    // List rows count from 0 and steps from 1: row 2 is step 3. With no row selected the list
    // reports -1, which arrives as 0.
    m_session->NextStep(source, clbTests->currentRow() + 1);
}

void TfmPort::btnBioClick()
{
    m_session->BioClick();
}

bool TfmPort::event(QEvent *Event)
{
    // The range test comes first because ordinary events are far more frequent. Other code can
    // post user events too, so the cast decides whether it is one of these messages; whatever is
    // not handled here goes on to the base class.
    if (Event->type() >= QEvent::User && Event->type() <= QEvent::MaxUser) {
        if (const auto *message = dynamic_cast<const TWindowMessage *>(Event)) {
            switch (message->Msg()) {
            case WM_RESTARTADU: WMRestartADU(); return true;
            case WM_REMOTEKEY: WMRemoteKey(message->WParam()); return true;
            case WM_SEPCURRENT: m_session->WMSEPCurrent(message->WParam()); return true;
            default: break;
            }
        }
    }
    return QMainWindow::event(Event);
}

// Reached both by the posted message and by the RestartTick hook, so a restart takes the same path
// whether it is queued or called directly.
void TfmPort::WMRestartADU()
{
    ClockEvent();
}

void TfmPort::WMRemoteKey(intptr_t WParam)
{
    WriteDebugLine(kLogRemote, QStringLiteral("Ruri got btn request %1").arg(WParam));
    if (WParam == kRemoteStart) {
        // A direct call would get past a disabled button, so the state is tested here. The null
        // Sender marks the start as remote, which matters where a button press reloads counts.
        if (btnStart->isEnabled()) btnStartClick(nullptr);
    } else if (btnNext->isEnabled()) {
        // Any value other than 1 means next step. Passing btnNext makes it count as a press of
        // that button, not as a call of unknown origin.
        btnNextClick(btnNext);
    }
}
