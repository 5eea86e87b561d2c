// Creation and destruction of the acquisition window, its hardware and its link to the
// stimulation computer, the camera frame, and the window's page and placement behaviour.

#include "perimetry/measure/measure_form.h"

#include "common/config/app_terminate.h"
#include "common/config/general_data.h"
#include "common/config/settings_access.h"
#include "common/controls/form_teardown.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/modal_runner.h"
#include "common/dialogs/program_start.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "common/version/version_info.h"
#include "devices/stimpc/sync_frame.h"
#include "devices/stimpc/sync_msg_io.h"
#include "imaging/camera/camera_form.h"
#include "mfcommon/core/hardware/adc_kpc.h"
#include "mfcommon/core/hardware/art_eye.h"
#include "mfcommon/core/hardware/hw_ctrl.h"
#include "mfcommon/core/hardware/mf_ampl_ctrl.h"
#include "mfcommon/core/hardware/scan_msg.h"
#include "perimetry/measure/core/stim_download.h"
#include "perimetry/startup/program_switches.h"
#include "platform/wait/wait.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace perimetry {

namespace {
// The amplifier's calibration folder, as the amplifier control names it.
const QString kAmplFolder = QStringLiteral("C:\\siro");
} // namespace

// The controls must be built and connected before FormCreate runs, because FormCreate selects
// pages, fills rows and starts clocks that belong to them. FormCreate may return early when the
// application is ending. The window then exists without a camera frame and with MClock not
// started, so the destructor has to cope with a half finished start.
TfmMeasure::TfmMeasure(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmMeasure"));
    setWindowTitle(TranslateText(QStringLiteral("Measure")));
    CreateControls();
    ConnectControls();
    ConnectRunControls();
    // The dialog filters its own events too; the status tip branch of eventFilter depends on this,
    // since it tests for the window itself.
    installEventFilter(this);
    FormCreate();
}

TfmMeasure::~TfmMeasure()
{
    // The controls are disconnected first, so that their signals do not reach this window while
    // FormDestroy takes its parts down.
    DisconnectControlsFrom(*this);
    FormDestroy();
    UnregisterForm(this);
}

// The order matters. The board is opened before the amplifier and the gates, which are both handed
// the session's Adc. The raw data exists before InitAll, which stores the sync frequency in it.
// The link is opened before the handshake, and the handshake decides whether the start goes on at
// all.
void TfmMeasure::FormCreate()
{
    FTestMode = ProgramSwitches().TestMode;
    FZoom = {1.0, 1.0, 1.0};
    // The translation, the size and the title.
    InitForm(this);
    resize(800, 600);
    setWindowTitle(GetAppTitle() + QLatin1Char(' ') + GetFullVersion() + QStringLiteral(" - ") +
                   TranslateText(QStringLiteral("Recording Window")));
    // The raw data on the mains frequency.
    FRawData = std::make_unique<TScanRawData>();
    FRawData->SetPowerLineFrequency(GeneralData().LineFrequency);
    // The A/D board, the amplifier, the gates and the artificial eye.
    OpenAdc();
    InitAmplifier();
    InitGateControl();
    InitArtEye();
    // The controls page with every setting.
    pcSettings->setCurrentWidget(tsControls);
    InitAll();
    // The live display first: the channel rows show and hide its channels.
    SetupScopes();
    BuildChannelRows();
    LoadControlSettings();
    InitStimulusPage();
    ReadFlashCount();
    InitImpedanceLabels();
    InitTestsPage();
    LoadArtBioSettings();
    // The stimulation computer's link and its first alive answer.
    OpenStimulatorLink();
    Handshake();
    // Ending the application is only a request that leaves this method running, so it has to
    // return by itself before it programs the amplifier or creates the camera.
    if (ApplicationTerminated()) return;
    ProgramAmplifier();
    // A simulated board without a stimulator that answered has one of its own making.
    if (FSession->Simulated() && !FAliveReceived) {
        // The sync frequency travels as two bytes, whole hertz and then hundredths rounded to the
        // nearest. 59.94 Hz gives 59 and 94, and 60 Hz gives 60 and 0. The version follows with
        // its low byte first.
        const double hz = FRawData->GetSyncFreq();
        const int whole = int(hz);
        const uint8_t alive[kAliveBytes] = {uint8_t(whole),
                                            uint8_t(int((hz - whole) * 100.0 + 0.5)),
                                            uint8_t(kMinPerimetryStimVersion & 0xFF),
                                            uint8_t(kMinPerimetryStimVersion >> 8),
                                            0xFF,
                                            0xFF};
        // The made-up answer takes the same way in as one received over the link, so whatever
        // OnStimMessage does for a real stimulator happens here as well, including a possible end
        // of the application.
        OnStimMessage(PerCmd::Alive, alive, kAliveBytes);
        if (ApplicationTerminated()) return;
    }
    CreateCamera();
    // The clock that keeps the stimulation computer in view.
    WriteDebugLine(kLogWorkflow, QStringLiteral("Init done..."));
    MClock->start();
}

// An error is shown but does not stop the start; the status text goes to the first status panel in
// either case.
void TfmMeasure::OpenAdc()
{
    // A/D kind 0: the board is simulated from the start, without the box.
    const mfwindows::TAcqSession::TAdcOpening opening =
        FSession->OpenAdc(GeneralData().AduKind == TAduKind::Simulation, this);
    if (!opening.Error.isEmpty()) ShowMessageText(opening.Error);
    ShowStatus(opening.Status);
}

// Needs OpenAdc to have run, since the control is given the session's Adc here. FormDestroy drops
// the control before it closes that Adc.
void TfmMeasure::InitAmplifier()
{
    FAmplCtrl = std::make_unique<mfcore::TAmplCtrl>();
    FAmplCtrl->SetModuleKind(GeneralData().AmplType == 1);
    FAmplCtrl->Init(kAmplFolder, GetAppDir() + QStringLiteral("AmplCtrl.ini"), kChannelCount, FSession->Adc());
    ReadImpedanceSettings();
}

void TfmMeasure::InitGateControl()
{
    FHwCtrl = new THwCtrl(this);
    FHwCtrl->Setup(&GeneralData(), FSession->Adc()->Board());
    // Trigger source 2, no device, synchronised: the internal trigger.
    FHwCtrl->SetInternalTrigger();
}

void TfmMeasure::InitArtEye()
{
    TArtEye &eye = FSession->CreateArtEye();
    if (TExtInifile *ini = GeneralData().ProgIni) {
        const int wave = ini->ReadInteger(QStringLiteral("Controls"), QStringLiteral("DemoWave"), 0);
        // The value is written back as it is used, cut to its low byte: a stored 300 becomes 44. A
        // missing entry is thereby created as 0.
        ini->WriteInteger(QStringLiteral("Controls"), QStringLiteral("DemoWave"), wave & 0xFF);
        eye.WaveForm = uint16_t(wave & 0xFF);
    }
    (void)eye.SetSegCount(kStimSegments);
}

// Without a program ini the count keeps the value it already had; with one, a missing entry counts
// as 10.
void TfmMeasure::ReadFlashCount()
{
    if (TExtInifile *ini = GeneralData().ProgIni)
        FFlashCount = ini->ReadOrAddInteger(QStringLiteral("FlashERG"), QStringLiteral("FlashCount"), 10);
}

void TfmMeasure::InitAll()
{
    // The session is marked not ready before its buffers are allocated and the mode list is built.
    WriteDebugLine(kLogWorkflow, QStringLiteral("Init all: st:=not avail"));
    FSession->SetState(mfwindows::TAcqState::asNotReady);
    FSession->AllocateBuffers(kChannelCount, kSampleBufferBytes / 2, 2048);
    // The ini holds the frequency in hundredths of a hertz because it is read as an integer: the
    // default 6000 becomes 60.0 Hz.
    if (TExtInifile *ini = GeneralData().ProgIni)
        FRawData->SetSyncFreq(
            float(ini->ReadOrAddInteger(QStringLiteral("Measure"), QStringLiteral("DefSyncFreq"), 6000)) / 100.0f);
    BuildModeList();
    cbOpTypeChange(nullptr);
    ReadSloSection();
}

// Each value is brought into range and written back, so the ini shows what is really in use. An
// input line outside 1 to 3 becomes 1. The output line is taken modulo 4, and zero or a negative
// rest becomes 1: 6 gives 2, while 4 and -3 both give 1.
void TfmMeasure::ReadSloSection()
{
    TExtInifile *ini = GeneralData().ProgIni;
    if (!ini) return;
    const QString section = QStringLiteral("SLO");
    FSloInput = ini->ReadInteger(section, QStringLiteral("InputLine"), 1);
    if (FSloInput < 1 || FSloInput > 3) FSloInput = 1;
    ini->WriteInteger(section, QStringLiteral("InputLine"), FSloInput);
    FSloOutput = ini->ReadInteger(section, QStringLiteral("OutputLine"), 2) % 4;
    if (FSloOutput <= 0) FSloOutput = 1;
    ini->WriteInteger(section, QStringLiteral("OutputLine"), FSloOutput);
    FSloRgbSync = ini->ReadBool(section, QStringLiteral("RGBSync"), false);
    ini->WriteBool(section, QStringLiteral("RGBSync"), FSloRgbSync);
}

// One of two links is set up, chosen by the program switch. Both hand their messages to
// OnStimMessage through the same function, so the code behind it need not know which link is used.
// The receiver is set before the port is opened, so that no early message finds it missing.
void TfmMeasure::OpenStimulatorLink()
{
    FHasStimPC = GeneralData().StimulatorPC;
    const auto deliver = [this](uint8_t Code, const uint8_t *Data, int Count) { OnStimMessage(Code, Data, Count); };
    if (ProgramSwitches().UseScanMsgLink) {
        FScanMsg = new TScanMsg(this);
        FScanMsg->SetOnCmdReceive(
            [deliver](TScanMsg *, uint8_t Cmd, const uint8_t *Data, int Count) { deliver(Cmd, Data, Count); });
        // Without a stimulation computer no port is opened: there is nothing to reach.
        if (FHasStimPC) FScanMsg->Open(GetStimulatorComPort(), uint32_t(GetStimulatorBaudRate()));
        return;
    }
    FSyncMsgIO = std::make_unique<TSyncMsgIO>(this);
    // The command code is byte 7 of the frame and the data starts right after the header. The
    // length passed on excludes the header and is held at zero, so a frame no longer than its
    // header delivers a count of 0, not a negative one.
    FSyncMsgIO->SetOnCommand([deliver](TSyncMsgIO *, const uint8_t *Frame) {
        const int length = SyncFrameLength(Frame);
        deliver(Frame[7], Frame + SyncHeaderSize, std::max(length - SyncHeaderSize, 0));
    });
    FSyncMsgIO->Init(GetStimulatorComPort(), uint32_t(GetStimulatorBaudRate()),
                     FHasStimPC ? 0 : TSyncMsgIO::NoPortFlag);
}

void TfmMeasure::Handshake()
{
    // Without a stimulation computer nothing is awaited and FAliveReceived stays as it was;
    // FormCreate then makes up an answer if the board is simulated.
    if (!FHasStimPC) return;
    WriteDebugLine(kLogStimPC, QStringLiteral("Sending first CBreak, wait for alive response"));
    SendBreak();
    // Cleared after the break and before the first request, so that only an answer arriving from
    // here on counts.
    FAliveReceived = false;
    for (int attempt = 0; attempt < kHandshakeTries && !FAliveReceived; ++attempt) {
        SendStimCommand(PerCmd::Alive, PerCmd::Alive, 0, 0, nullptr);
        if (ApplicationTerminated()) return;
        // The wait has to process messages, because FAliveReceived is not set in this method but
        // changes while messages are handled. An answer or the end of the application cuts the
        // wait short; otherwise the next attempt follows after kHandshakeWaitMs.
        WaitProcessingMessages(kHandshakeWaitMs, [this] { return FAliveReceived || ApplicationTerminated(); });
    }
    if (ApplicationTerminated()) return;
    if (FAliveReceived) {
        WriteDebugLine(kLogStimPC, QStringLiteral("got alive from sbc"));
        return;
    }
    // Reached only when every attempt has passed without an answer. FormCreate notices the
    // termination after the return and goes no further.
    ShowMessageText(QStringLiteral("No response from stimulator s/w!"));
    TerminateApplication();
}

// After this call FCamera is either a frame with a camera or null, and the other methods test only
// for null. A frame that finds no camera is deleted again and the check box is hidden.
void TfmMeasure::CreateCamera()
{
    FCamera = CreateCameraFrame(this, true);
    if (FCamera && FCamera->HasCamera()) {
        FCamera->OnCameraChange = [this](TfrmCamera *, int State) {
            // The box only follows the camera here. With its signals blocked, the change is not
            // taken for a click that would start or stop the camera again.
            const QSignalBlocker quiet(cbIRCamera);
            cbIRCamera->setChecked(State != 0);
        };
        FCamera->OnQueryActivate = [](TfrmCamera *, bool &Allow) { Allow = true; };
        FCamera->setParent(paIRCam);
        paIRCam->layout()->addWidget(FCamera);
        cbIRCamera->show();
    } else {
        cbIRCamera->hide();
        delete FCamera;
        FCamera = nullptr;
    }
    // Called last because it enables the check box according to whether the box is hidden, which
    // has only just been decided.
    pcSettingsChange();
}

void TfmMeasure::cbIRCameraClick(bool Checked)
{
    Checked ? StartCamera() : StopCamera();
}

// The slot is looked for in three steps: the one stored in the ini, then the camera with the
// translated name "Cross", then the first one. If slot 2 was stored but is gone and no camera has
// that name, the first slot is used. With no camera at all the slot stays -1 and nothing is
// activated.
void TfmMeasure::StartCamera()
{
    if (FCamera) {
        const int stored = GeneralData().ProgIni ? GeneralData().ProgIni->ReadInteger(QStringLiteral("Controls"),
                                                                                      QStringLiteral("IRCamIdx"), -1)
                                                 : -1;
        int slot = -1;
        if (FCamera->HasCameraSlot(stored))
            slot = stored;
        else if (FCamera->HasCamera()) {
            slot = FCamera->FindCameraSlotByName(TranslateText(QStringLiteral("Cross")));
            if (slot < 0) slot = FCamera->FirstCameraSlot();
        }
        if (slot >= 0) FCamera->ActivateCamera(slot, false);
    }
    // The box and the panel follow what the camera really does, not what was asked for, so a start
    // that fails leaves the box unticked and the panel hidden.
    const bool running = FCamera && FCamera->StreamRunning;
    const QSignalBlocker quiet(cbIRCamera);
    cbIRCamera->setChecked(running);
    paIRCam->setVisible(running && cbIRCamera->isChecked());
    FormResize();
}

void TfmMeasure::StopCamera()
{
    if (FCamera && FCamera->StreamRunning) {
        // The slot is stored for the next StartCamera and is read before the camera is closed.
        // When no stream is running, the stored choice is left alone.
        WriteProgInteger(QStringLiteral("Controls"), QStringLiteral("IRCamIdx"), FCamera->CurrentSlot);
        FCamera->CloseCamera();
    }
    const QSignalBlocker quiet(cbIRCamera);
    cbIRCamera->setChecked(false);
    paIRCam->setVisible(false);
    FormResize();
}

// Also runs after a start that was broken off, so the camera is tested for null. The clocks stop
// before the data and the links go, so that no tick finds them missing. The amplifier control goes
// before the Adc it was given is closed.
void TfmMeasure::FormDestroy()
{
    if (FCamera) {
        // The callbacks are cleared first, so that a state change during deletion does not reach
        // the check box. Deleting the frame also takes it out of its parent panel, which therefore
        // does not delete it a second time.
        FCamera->OnCameraChange = nullptr;
        FCamera->OnQueryActivate = nullptr;
        delete FCamera;
        FCamera = nullptr;
    }
    MClock->stop();
    AdcClock->stop();
    SampleTOUT->stop();
    FRawData.reset();
    FSyncMsgIO.reset();
    FAmplCtrl.reset();
    FSession->CloseAdc();
    FSession->ReleaseBuffers();
}

int TfmMeasure::ShowModal()
{
    // The place is taken from the active main window only while none is known; later calls reuse
    // it. If the active window is not a main window, the placement stays invalid and FormShow
    // leaves the geometry alone.
    if (!FPlacement.isValid())
        if (auto *host = qobject_cast<QMainWindow *>(QApplication::activeWindow())) FPlacement = host->geometry();
    const int result = RunModal(*this);
    // A rejected dialog is reported as kNothing, so the caller sees no choice of a next step;
    // other results pass unchanged.
    return result == QDialog::Rejected ? kNothing : result;
}

void TfmMeasure::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    FormShow();
}

void TfmMeasure::FormShow()
{
    if (FPlacement.isValid()) setGeometry(FPlacement);
    // Pins the geometry the window really has after placing, which moveEvent then holds it to.
    // Until this first happens FPinned is invalid and moves are let through.
    FPinned = geometry();
    FormResize();
}

void TfmMeasure::closeEvent(QCloseEvent *Event)
{
    // Closed by its frame: as "Analyse" would, unless a run cannot be stopped.
    if (RunBusy() || !RequestStop(TranslateText(QStringLiteral("Switching to Analyse")))) {
        Event->ignore();
        return;
    }
    QDialog::closeEvent(Event);
}

void TfmMeasure::moveEvent(QMoveEvent *Event)
{
    QDialog::moveEvent(Event);
    // The window stays where it was placed; a window manager of its own (Wayland) decides alone.
    if (QGuiApplication::platformName() == QLatin1String("wayland") || !isVisible() || !FPinned.isValid()) return;
    // The client area is what was pinned: move() would place the frame there and creep.
    if (geometry().topLeft() != FPinned.topLeft()) setGeometry(QRect(FPinned.topLeft(), size()));
}

void TfmMeasure::resizeEvent(QResizeEvent *Event)
{
    QDialog::resizeEvent(Event);
    FormResize();
}

void TfmMeasure::FormResize()
{
    // The layouts give the pages the width left of the control panel and the live display the
    // height above the information panel, less the camera panel while it shows.
    if (FPinned.isValid() && isVisible()) FPinned.setSize(size());
}

// Returning true swallows an event, and all others go on to QDialog. This filter sees only objects
// it was installed on, so a control added to a branch here needs the filter installed as well.
bool TfmMeasure::eventFilter(QObject *Watched, QEvent *Event)
{
    // The hints of the window's controls reach it as status tips.
    if (Watched == this && Event->type() == QEvent::StatusTip) {
        DisplayHint(static_cast<QStatusTipEvent *>(Event)->tip());
        return true;
    }
    // Another page only once the focused edit took its value: the bar switches on the press.
    if (Watched == pcSettings->tabBar() && Event->type() == QEvent::MouseButtonPress) {
        const int index = pcSettings->tabBar()->tabAt(static_cast<QMouseEvent *>(Event)->position().toPoint());
        // A press beside the tabs gives -1 and passes through, as does one on the current tab. A
        // press on another tab is swallowed when pcSettingsChanging refuses, so the page never
        // changes and need not be switched back.
        if (index >= 0 && index != pcSettings->currentIndex() && !pcSettingsChanging(index)) return true;
    }
    if (Event->type() == QEvent::MouseButtonDblClick) {
        if (Watched == meModeSel->viewport()) {
            meModeSelDblClick();
            return true;
        }
        if (Watched == paCols || Watched == lbLc || Watched == lbDc || Watched == lbBc || Watched == lbFc) {
            btnColorDlgClick();
            return true;
        }
    }
    if (Event->type() == QEvent::FocusOut) {
        // The electrode box has the focus for its edit.
        auto *edit = Watched == cbElec ? cbElec->lineEdit() : qobject_cast<QLineEdit *>(Watched);
        // The flag keeps a handler from being entered again when it moves the focus itself, for
        // example by showing a message. The handler's result is not used here, since the focus has
        // already gone; FocusedEditAccepts is where it can hold back a page change.
        if (edit && FExitHandlers.contains(edit) && !FInExitHandler) {
            FInExitHandler = true;
            FExitHandlers.value(edit)();
            FInExitHandler = false;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

void TfmMeasure::DisplayHint(const QString &Hint)
{
    ShowStatus(Hint);
}

void TfmMeasure::ShowStatus(const QString &Text)
{
    sbPanels[0]->setText(Text);
}

// An empty text clears the panel to white on the palette's dark colour; any other text shows red
// on yellow.
void TfmMeasure::ShowError(const QString &Text)
{
    QLabel *panel = sbPanels[2];
    panel->setText(Text);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Text.isEmpty() ? palette.color(QPalette::Dark) : QColor(Qt::yellow));
    palette.setColor(QPalette::WindowText, Text.isEmpty() ? QColor(Qt::white) : QColor(Qt::red));
    panel->setPalette(palette);
}

QString TfmMeasure::StatusText(int Panel) const
{
    // A panel number outside 0 to 2 gives an empty string instead of reading past the panels.
    return Panel >= 0 && Panel < 3 ? sbPanels[size_t(Panel)]->text() : QString();
}

// While a run is going or stopping, pages other than Record and Impedance are disabled and the
// error panel says why. Entering an enabled page clears that panel, except while the stimulator is
// offline, when its text is left as it is. FLastPage skips the impedance page, so it keeps the
// page visited before it.
void TfmMeasure::tsEnter(QWidget *Page)
{
    if (Page != tsImpedance) FLastPage = Page;
    const bool quiet =
        FSession->State() != mfwindows::TAcqState::asRunning && FSession->State() != mfwindows::TAcqState::asStopping;
    const bool enabled = Page == tsRecord || quiet || Page == tsImpedance;
    if (Page) Page->setEnabled(enabled);
    if (!IsStimOffline()) ShowError(enabled ? QString() : TranslateText(QStringLiteral("Test is running!")));
}

// Runs the focused edit's exit handler ahead of the focus change and returns its verdict. With no
// such edit, or from within a handler already running, there is nothing to hold back and the
// answer is true.
bool TfmMeasure::FocusedEditAccepts()
{
    auto *edit = focusWidget() == cbElec ? cbElec->lineEdit() : qobject_cast<QLineEdit *>(focusWidget());
    if (!edit || !FExitHandlers.contains(edit) || FInExitHandler) return true;
    FInExitHandler = true;
    const bool accepted = FExitHandlers.value(edit)();
    FInExitHandler = false;
    return accepted;
}

bool TfmMeasure::pcSettingsChanging(int NewIndex)
{
    Q_UNUSED(NewIndex);
    // Tested first, so a busy run refuses the change without running an edit's handler.
    if (RunBusy()) return false;
    return FocusedEditAccepts();
}

void TfmMeasure::pcSettingsChange()
{
    // The channels sampled are offered; a running test keeps its own.
    const bool testing = FSession->State() == mfwindows::TAcqState::asRunning && FRunKind == kRunImpedance;
    // Channel c is offered when bit c - 1 of the acquisition mask is set: a mask of 5 offers
    // channels 1 and 3.
    if (pcSettings->currentWidget() == tsImpedance && !testing) {
        QList<int> channels;
        for (int c = 1; c <= kChannelCount; ++c)
            if (AcquisitionMask() & (1u << (c - 1))) channels << c;
        SetTestedChannels(channels);
    }
    // The camera can be switched only on the Record page. isHidden asks whether the box itself was
    // hidden, which also holds while the window is not yet shown, as during creation.
    cbIRCamera->setEnabled(!cbIRCamera->isHidden() && pcSettings->currentWidget() == tsRecord);
}

} // namespace perimetry
