/*
 * Turns Qt's window events into the form's own handlers and decides when the window may close,
 * which keys it takes and when an examination may be replaced. Closing and the mode buttons both
 * ask AskSaveBeforeQuit before anything is lost. Keys come in through eventFilter, go to
 * FormKeyDown and, on the recording page, on to HandleRecordingKey, which calls the button
 * handlers. The first activation only leaves a request in FLoadProgramPending, which the clock
 * tick serves.
 */
#include "fullfield/recording/port/port_form.h"

#include "common/config/app_terminate.h"
#include "common/controls/ostrel_logo.h"
#include "common/dialogs/message_routines.h"
#include "common/help/context_help.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "devices/adc/ctrl/dev_ctrl.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/recording/controls/screen_fit.h"
#include "fullfield/recording/core/prog_settings.h"
#include "fullfield/recording/core/program_switches.h"
#include "platform/clock/clock.h"
#include "platform/ui/message_dialogs.h"
#include "records/db/dm1.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

void TfmPort::closeEvent(QCloseEvent *Event)
{
    // Starts as a refusal; only a FormClose that ran to its end turns it into a yes.
    bool accept = false;
    FormClose(accept);
    if (accept)
        Event->accept();
    else
        Event->ignore();
}

void TfmPort::showEvent(QShowEvent *Event)
{
    QMainWindow::showEvent(Event);
    // Fitted on every show, before FormShow, with the window's minimum size as the limit.
    FitToScreen(*this, QSize(kMinWidth, kMinHeight));
    FormShow();
}

void TfmPort::changeEvent(QEvent *Event)
{
    QMainWindow::changeEvent(Event);
    // Qt sends ActivationChange when the window loses the focus as well, hence the second test.
    if (Event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TfmPort::resizeEvent(QResizeEvent *Event)
{
    QMainWindow::resizeEvent(Event);
    FormResize();
}

void TfmPort::paintEvent(QPaintEvent *Event)
{
    // The dark-room switch repaints everything once it is done.
    if (FDarkRoomSwitching) return;
    QMainWindow::paintEvent(Event);
}

// Key preview: the window sees every key of its controls before the focused one does.
bool TfmPort::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::KeyPress && Watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(Watched);
        // The test of window() keeps out the keys of dialogs: they may be children of this form,
        // yet are windows of their own.
        if (widget == this || (isAncestorOf(widget) && widget->window() == this)) {
            auto *key = static_cast<QKeyEvent *>(Event);
            // A key event arrives accepted. It is ignored first, so that isAccepted() afterwards
            // tells whether FormKeyDown took the key; without this every key would be swallowed
            // here.
            key->ignore();
            FormKeyDown(key);
            if (key->isAccepted()) return true;
        }
    }
    return QMainWindow::eventFilter(Watched, Event);
}

// Both questions come before the first action, so a Cancel leaves clock, acquisition and
// stimulator as they were. Accept turns true only after the hardware has been brought to rest.
void TfmPort::FormClose(bool &Accept)
{
    Accept = false;
    if (ConfirmOkCancel(QStringLiteral("Do you really want to quit?")) != mrOk) return;
    if (!AskSaveBeforeQuit()) return;
    m_session->StartBioClock()->stop();
    m_session->StopAcquisition();
    m_session->ProgramPatternStimulator(true);
    if (DevCtrl()) DevCtrl()->ResetAllModules();
    FWindowClosing = true;
    Accept = true;
    TerminateApplication();
    QCoreApplication::quit();
}

// True means the caller may go on and drop the examination. There is nothing to ask without a
// record, or when it is empty or already stored. "No" gives it up, "Cancel" stops the caller.
bool TfmPort::AskSaveBeforeQuit()
{
    if (!Record() || Record()->Empty || Record()->Stored) return true;
    const int answer = MessageDlg(TranslateText(QStringLiteral("Exam. data not written to database, save first?")),
                                  TMsgDlgType::mtWarning, mbYes | mbNo | mbCancel);
    if (answer == mrCancel) return false;
    if (answer == mrNo) return true;
    // After "Yes" a successful call is not enough: the record itself has to be marked as stored,
    // or the caller stops.
    return m_session->StoreExamination() && Record()->Stored;
}

void TfmPort::FormShow() {}

void TfmPort::FormActivate()
{
    // Later activations do nothing, so a window the operator has resized is not maximized again.
    if (!FFirstActivation) return;
    if (ProgBool(QStringLiteral("Settings"), QStringLiteral("FullScreen"), false)) showMaximized();
    FFirstActivation = false;
    // The load is left to ClockEvent instead of running inside the activation event.
    FLoadProgramPending = true;
}

void TfmPort::FormKeyDown(QKeyEvent *Event)
{
    // A handler that opens a dialog runs an event loop inside this call. A key arriving for the
    // window meanwhile is swallowed, so that it cannot start a second action.
    if (FKeyHandling) {
        Event->accept();
        return;
    }
    FKeyHandling = true;
    const bool recording = pcPort->currentWidget() == tsTest;
    if (Event->key() == Qt::Key_F1) {
        ShowContextHelp(this);
        Event->accept();
    } else if (recording) {
        HandleRecordingKey(Event);
    } else {
        // Off the recording page the key stays ignored, so eventFilter lets it pass on to the
        // focused control.
        Event->ignore();
    }
    // Every key typed on the recording page is the window's.
    if (recording) Event->accept();
    FKeyHandling = false;
}

// Most keys respect the enabled state of the button they stand for, so a key does no more than a
// click could.
void TfmPort::HandleRecordingKey(QKeyEvent *Event)
{
    switch (Event->key()) {
    case Qt::Key_Pause:
        // Pausing needs a running acquisition that is not paused yet; a second press has no
        // effect.
        if (m_session->FRunState == rsAcquiring && !m_session->FPaused) PauseProgram();
        break;
    case Qt::Key_F2:
        // As the button: a start reads the program's cycles and the step's repetitions. While
        // the stimulator is programmed the button is off, and the session keeps the press.
        if (btnStart->isEnabled() || m_session->Programming()) btnStartClick(btnStart);
        break;
    case Qt::Key_F3:
        if (btnNext->isEnabled()) btnNextClick(btnNext);
        break;
    case Qt::Key_F4:
        if (btnClear->isEnabled()) btnClearClick(nullptr);
        break;
    case Qt::Key_F5: ChangeSEPCurrent(-1); break;
    case Qt::Key_F6: ChangeSEPCurrent(1); break;
    case Qt::Key_F7:
        if (btnStart->isEnabled()) {
            // Set ahead of the start, which follows in this same branch. The old data are cleared
            // in between.
            m_session->FSingleSweep = true;
            btnClearClick(nullptr);
            btnStartClick(nullptr);
            QApplication::beep();
        }
        break;
    case Qt::Key_F10: ChangeArtifactLevel(-1); break;
    case Qt::Key_F11: ChangeArtifactLevel(1); break;
    default: break;
    }
}

void TfmPort::FormResize()
{
    WriteDebugLine(kLogCDT, QStringLiteral("Form resize to %1/%2").arg(width()).arg(height()));
}

// The pages lay themselves out when they are shown; the window only keeps its minimum size.
void TfmPort::LayoutPages()
{
    setMinimumSize(kMinWidth, kMinHeight);
}

void TfmPort::CommitActiveEdit()
{
    // The edits take their values when they are left.
    if (QWidget *focus = QApplication::focusWidget(); focus && isAncestorOf(focus)) {
        // The event is sent by hand and handled before sendEvent returns, so the value is in place
        // for the caller, while the control keeps the real focus.
        QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
        QApplication::sendEvent(focus, &out);
    }
}

// Called once the record's content has been replaced. Raising FReprogram tells the session that
// what the stimulator holds no longer fits the steps.
void TfmPort::ShowOperatorAndSteps()
{
    lbUser->setText(TranslateText(QStringLiteral("Current Operator")) + QStringLiteral(": ") +
                    (Record() ? Record()->Operator : QString()));
    UpdateStepList();
    RefreshPages();
    m_session->FReprogram = true;
    m_session->FFixationPending = false;
}

void TfmPort::UpdateStepList()
{
    // Clearing and selecting would otherwise fire the list's signals as if the operator had picked
    // a step.
    const QSignalBlocker block(clbTests);
    clbTests->clear();
    if (!Record()) return;
    for (int n = 1; n <= Record()->GetStepCount(); ++n)
        clbTests->addItem(Record()->GetStepName(n));
    // Steps count from 1 and rows from 0: step 3 is row 2. A current step outside the list leaves
    // no row selected.
    if (Record()->CurrentStep >= 1 && Record()->CurrentStep <= clbTests->count())
        clbTests->setCurrentRow(Record()->CurrentStep - 1);
}

void TfmPort::ModeBtnClick(QObject *Sender)
{
    // Comes before the question, so that a value still being typed is part of what gets saved.
    CommitActiveEdit();
    if (!AskSaveBeforeQuit()) return;
    if (!Sender) {
        // The start-up run: a new examination; the "New Test" button itself stays hidden.
        Record()->Clear();
        Record()->CreationDate = Clock().Now();
        Record()->ChangeDate = Record()->CreationDate;
        Record()->SetFrameFrequency(m_session->FStimValues.FrameFrequency);
        ShowOperatorAndSteps();
    } else if (Sender == btnLoadTest) {
        LoadExamination();
    } else if (Sender == btnDBServ && m_forms.DM1) {
        // The database service gets a record of its own, handed over with the move; the current
        // examination is not passed to it.
        auto record = std::make_unique<TPortData>();
        record->CalcExpress = m_session->CalcExpress();
        record->GanzfeldCtrl = G380();
        (void)m_forms.DM1->ExecuteDBService(std::move(record));
        UpdateCaption();
    }
}

void TfmPort::ApplyStartupVisibility()
{
    btnNewTest->setVisible(false);
    // The second argument passes the present value back.
    if (m_forms.DM1)
        m_forms.DM1->SetVeterinaryMode(ProgBool(QStringLiteral("Controls"), QStringLiteral("Animals"), false),
                                       m_forms.DM1->SaveNewWithoutAsking);
}

void TfmPort::cbBOWClick()
{
    WriteProgBool(QStringLiteral("Controls"), QStringLiteral("ReverseCols"), cbBOW->isChecked());
    ApplyColourScheme();
}

void TfmPort::ShowDSPControls()
{
    const bool shown = !cbNoDSP->isChecked();
    // The casts give the braced list one element type; with label, box and button pointers mixed
    // the loop would not compile.
    for (QWidget *control : {static_cast<QWidget *>(lbDSP), static_cast<QWidget *>(cbDSPFilters),
                             static_cast<QWidget *>(btnDSPFlt), static_cast<QWidget *>(btnDefDSP)})
        control->setVisible(shown);
}
