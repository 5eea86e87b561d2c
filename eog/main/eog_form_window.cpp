// The window side of the EOG main window: activation, closing, keys, the patient, amplifier,
// camera and about buttons.

#include "eog/main/eog_form.h"

#include "common/config/app_terminate.h"
#include "common/config/general_data.h"
#include "common/dialogs/message_routines.h"
#include "common/help/context_help.h"
#include "common/ini/ext_inifile.h"
#include "common/translate/translate.h"
#include "devices/amplifier/ampl_gui_form.h"
#include "devices/ganzfeld/g380_ctrl.h"
#include "eog/core/form_layout_rules.h"
#include "eog/record/eog_data.h"
#include "eog/startup/about_form.h"
#include "imaging/camera/camera_form.h"
#include "platform/paths/paths.h"
#include "platform/ui/message_dialogs.h"
#include "records/db/dm1.h"
#include "records/patient/patient_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>

// FormClose leaves accept false on every path, so the event is ignored each time and the window
// stays until the application ends.
void TfmEOG::closeEvent(QCloseEvent *Event)
{
    bool accept = false;
    FormClose(accept);
    if (accept)
        Event->accept();
    else
        Event->ignore();
}

void TfmEOG::changeEvent(QEvent *Event)
{
    QMainWindow::changeEvent(Event);
    // ActivationChange comes both on gaining and on losing activation; isActiveWindow lets only
    // the gain through.
    if (Event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TfmEOG::resizeEvent(QResizeEvent *Event)
{
    QMainWindow::resizeEvent(Event);
    FormResize();
}

void TfmEOG::showEvent(QShowEvent *Event)
{
    QMainWindow::showEvent(Event);
    FitToScreen();
    // Some window systems give the frame its size only once the window is on the screen.
    QTimer::singleShot(0, this, [this] {
        // The state is tested again because the window may have been hidden or maximized before
        // this queued call runs. With this as context, the call is dropped if the window is gone.
        if (isVisible() && !isMaximized() && !isFullScreen()) FitToScreen();
    });
}

void TfmEOG::FitToScreen()
{
    const QScreen *on = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!on || isMaximized() || isFullScreen()) return;
    const QRect available = on->availableGeometry();
    // What the window system adds around the client area. size() leaves it out, so it is taken off
    // the screen before comparing: 1920x1040 available with a 16x39 frame leaves at most
    // 1904x1001.
    const QSize frame = frameGeometry().size() - size();
    m_smallest = EOGSmallestSize(available.size(), frame);
    setMinimumSize(m_smallest);
    // expandedTo comes last, so on a screen smaller than the minimum size the minimum wins.
    const QSize fitting = size().boundedTo(available.size() - frame).expandedTo(minimumSize());
    if (fitting != size()) resize(fitting);
    if (!available.contains(frameGeometry())) move(available.topLeft());
}

void TfmEOG::keyPressEvent(QKeyEvent *Event)
{
    // Key events arrive accepted. Clearing the flag first lets FormKeyDown mark the keys it
    // handles, and the others go on to the base class.
    Event->ignore();
    FormKeyDown(Event);
    if (!Event->isAccepted()) QMainWindow::keyPressEvent(Event);
}

void TfmEOG::FormActivate()
{
    // Works once in the window's life. The flag is cleared before showMaximized, so an activation
    // caused by that call returns here at once.
    if (!m_firstActivation) return;
    m_firstActivation = false;
    const TExtInifile *ini = GeneralData().ProgIni;
    if (ini && ini->ReadBool(QStringLiteral("Settings"), QStringLiteral("FullScreen"), false)) showMaximized();
}

void TfmEOG::FormClose(bool &Accept)
{
    // The window never closes itself: the application ends, and the main block frees it.
    Accept = false;
    // Once quitting has begun, a further close request asks no questions and sends nothing again.
    if (m_closing) return;
    if (ConfirmOkCancel(QStringLiteral("Do you really want to quit?")) != mrOk) return;
    // Both questions come before the command to the G380 and before TerminateApplication, so a
    // refusal leaves the devices and the program as they were.
    if (!ConfirmDiscardExam()) return;
    if (TG380Ctrl *g380 = m_session->G380()) (void)g380->SendCommand(QStringLiteral("Z"));
    m_closing = true;
    TerminateApplication();
    QCoreApplication::quit();
}

// Returns true when the caller may drop the record: there is none, it is empty or already stored,
// the operator answered No, or the save succeeded.
bool TfmEOG::ConfirmDiscardExam()
{
    const TEOGData *record = Record();
    if (!record || record->Empty || record->Stored) return true;
    const int answer = MessageDlg(TranslateText(QStringLiteral("Exam. data not written to database, save first?")),
                                  TMsgDlgType::mtConfirmation, mbYes | mbNo | mbCancel);
    if (answer == mrCancel) return false;
    if (answer == mrNo) return true;
    btnDBSaveClick();
    // The flag is read after the save, so a save that did not store the record returns false and
    // the program stays open.
    return Record()->Stored;
}

void TfmEOG::FormKeyDown(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_F1) {
        ShowContextHelp(this);
        Event->accept();
    }
}

void TfmEOG::btnPatientClick()
{
    (void)EditPatient(*Record());
    UpdateCaption();
}

// The dialog works on the caller's record through a pointer, so the record has to stay alive until
// ShowModal returns. The parameter hides the method of the same name. Without DM1 the answer is
// mrCancel.
int TfmEOG::EditPatient(TEOGData &Record)
{
    if (!m_forms.DM1) return mrCancel;
    TfmPatient form(*m_forms.DM1, this);
    form.Record = &Record;
    form.SetVeterinaryMode(false);
    return form.ShowModal();
}

void TfmEOG::btnImpedClick()
{
    if (m_session->RunState == esBiosignal || m_session->RunState == esRunning) {
        ShowTranslatedMessage(QStringLiteral("Cannot execute function when running - Stop first"));
        return;
    }
    TfmAmplGui *ampl = m_forms.AmplGui;
    if (!ampl) return;
    // Paired with ProgramAmplifiers(false) after the dialog; an early return added in between
    // would skip that call, the new acquisition setup and the rescaling of the traces.
    ProgramAmplifiers(true);
    ampl->ImpedanceMask = Record()->GetChannelMask();
    ampl->ImageFile = QFileInfo::exists(GeneralData().BasePath + QStringLiteral("/eog.ini"))
                          ? QStringLiteral("eog.ini")
                          : QStringLiteral("eog.jpg");
    // sender() is the button whose signal is being handled, so a click that came through
    // btnCallAmplClick is not btnImped and opens the settings page.
    ampl->ImpedanceMode = sender() == btnImped;
    ampl->DarkMode = m_session->RedLightOn;
    (void)ampl->ChangePage(ampl->ImpedanceMode ? TfmAmplGui::kPageImpedance : TfmAmplGui::kPageSettings);
    (void)ampl->exec();
    ProgramAmplifiers(false);
    SetupAcquisition();
    RescaleTraces();
}

void TfmEOG::btnCallAmplClick()
{
    btnImpedClick();
}

void TfmEOG::btnIRCamClick()
{
    // Toggles: a camera with a slot other than 0 counts as on and is switched off; no camera or
    // slot 0 asks for it to be switched on.
    SetIRCamera(!(m_camera && m_camera->CurrentSlot != 0));
}

void TfmEOG::btnAboutClick()
{
    if (m_forms.About) m_forms.About->ShowAbout();
}

void TfmEOG::btnEOGEndClick()
{
    // close() leads through closeEvent to FormClose, so this button asks the same questions as the
    // window's own close box.
    close();
}

void TfmEOG::btnLeaveProgClick()
{
    close();
}

void TfmEOG::btnClearClick()
{
    if (ConfirmOkCancel(QStringLiteral("Really clear data?")) == mrOk) ClearExamination();
}
