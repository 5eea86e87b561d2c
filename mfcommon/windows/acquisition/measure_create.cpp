/*
 * Sets up the acquisition window, shows it, and takes it down again. FormCreate opens the
 * converter, the amplifier, the gate control and the artificial eye, builds the pages on top of
 * them, and then connects to the stimulator, whose answer decides whether the program goes on.
 * Either kind of stimulator link passes its messages to StimMessage. FormShow places the window
 * over its host, and FormActivate offers the preview of a processed take. btnGoAnalyseClick ends
 * the dialog with a result that tells whether there are data to take over, and FormDestroy stops
 * the timers before it releases the devices.
 */
#include "mfcommon/windows/acquisition/measure_form.h"
#include "platform/ui/app_title.h"

#include "common/config/app_terminate.h"
#include "common/config/general_data.h"
#include "common/config/settings_access.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/program_start.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "common/version/version_info.h"
#include "devices/stimpc/sync_frame.h"
#include "devices/stimpc/sync_msg_io.h"
#include "imaging/firewire/avt_camera.h"
#include "imaging/slo/zqslo_form.h"
#include "mfcommon/core/hardware/adc_kpc.h"
#include "mfcommon/core/hardware/art_eye.h"
#include "mfcommon/core/hardware/hw_ctrl.h"
#include "mfcommon/core/hardware/mf_ampl_ctrl.h"
#include "mfcommon/core/hardware/scan_msg.h"
#include "mfcommon/core/modes/mf_op_modes.h"
#include "mfcommon/core/record/scan_raw_data.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/windows/acquisition/core/stim_messages.h"
#include "mfcommon/windows/acquisition/measure_host.h"
#include "mfcommon/windows/analysis/core/mf_switches.h"
#include "mfcommon/windows/printing/mpreview_form.h"
#include "platform/ui/message_dialogs.h"
#include "platform/wait/wait.h"
#include "platform/wait/window_messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>

namespace mfwindows {

namespace {
// The window's own size, where the screen's free area holds it.
constexpr int kFormWidth = 1024;
constexpr int kFormHeight = 768;
// FormActivate posts this to its own window when the operator asks for another preview.
constexpr int kPreviewMessage = WM_USER + 2;
// The amplifier's calibration folder, as the amplifier control names it.
const QString kAmplFolder = QStringLiteral("C:\\siro");
} // namespace

// The order is binding: the amplifier and the gate control need the opened converter, the channel
// rows need the amplifier's tables and the current mode, and the handshake needs an open link. The
// clock starts last, when everything its ticks could use exists.
void TfmMeasure::FormCreate()
{
    CreateRunControls();
    CreateImageControls();
    TGeneralData &config = GeneralData();
    CreateScopeControls();
    ReadCrtZoom();
    FSectionList.clear();
    LoadIntensityTable();
    bool zoomEditable = false;
    if (config.SLOEnabled && config.SysIni)
        zoomEditable =
            config.SysIni->ReadOrAddBool(QStringLiteral("ZQSLO"), QStringLiteral("ShowREVEVidOdezidas"), false);
    edCRTZoom->setReadOnly(!zoomEditable);

    FScopeScales = {1.0, 1.0, 1.0};
    InitForm(this);

    // Read this early because OpenStimulatorLink chooses the link and the port by it.
    FLedMode = IsMfOpModeSet(MfOp::CmdLED);
    if (FLedMode) {
        FLedProfiles = std::make_unique<TExtInifile>(GetAppDir() + QStringLiteral("zqled.ini"));
        FillLedProfiles();
    }
    // Limited before the amplifier and the sample buffers are set up, since both take the count
    // from the configuration.
    config.ChannelCount = std::min(config.ChannelCount, kChannelBuffers);

    setFixedSize(kFormWidth, kFormHeight);
    setWindowTitle(ApplicationTitle() + QLatin1Char(' ') + GetFullVersion() + QStringLiteral(" - ") +
                   TranslateText(QStringLiteral("Test Menu")));

    FRawData = std::make_unique<TScanRawData>();
    OpenAdc();
    InitAmplifier();
    InitGateControl();
    InitArtEye();
    SelectPage(0, nullptr);
    InitHardware();
    // Preselects the middle segment, counted from 1: of 61 segments this is 30 + 1 = 31.
    cvFixSelCombClick(nullptr, FRawData->GetSegmentCount() / 2 + 1);

    BuildChannelRows();
    InitScopes();
    LoadModeSettings();
    InitStimulusPage();
    InitTestErgPage();
    BuildImpedancePanel();
    InitTestsPage();

    OpenStimulatorLink();
    Handshake();
    // Without an answer the program is already ending, so the amplifier is not programmed and the
    // clock is not started.
    if (ApplicationTerminated()) return;
    btnAmplSetClick(nullptr);
    InitEyeImageSource();
    WriteDebugLine(kLogWorkflow, QStringLiteral("Init done..."));
    ApplyLockedMode();
    MClock->start();
}

// The zoom has separate entries for the monitor and the scanning-laser device, and is 100 without
// a system ini file.
void TfmMeasure::ReadCrtZoom()
{
    TExtInifile *sys = GeneralData().SysIni;
    const bool slo = GeneralData().SLOEnabled;
    int zoom = 100;
    if (sys) {
        zoom =
            sys->ReadOrAddInteger(QStringLiteral("CRT"), slo ? QStringLiteral("SLOZoom") : QStringLiteral("Zoom"), 100);
        if (slo) sys->WriteInteger(QStringLiteral("ZQSLO"), QStringLiteral("LastPat"), 0);
    }
    // Values outside the range are pulled to its ends: 10 becomes 20 and 150 becomes 100.
    // SetEyeDistance relies on a zoom above 0 and turns the percentage into a factor.
    FCrtZoom = std::clamp(zoom, 20, 100);
    edCRTZoom->setText(QString::number(FCrtZoom));
}

// A failure to open is reported but does not stop the creation of the window; the status line
// shows the outcome in either case.
void TfmMeasure::OpenAdc()
{
    const TAcqSession::TAdcOpening opening = FSession->OpenAdc(GeneralData().AduKind == TAduKind::Simulation, this);
    if (!opening.Error.isEmpty()) ShowMessageText(opening.Error);
    SetStatusText(0, opening.Status);
}

// Needs the session's converter, so OpenAdc has to come first.
void TfmMeasure::InitAmplifier()
{
    const TGeneralData &config = GeneralData();
    FAmplCtrl = std::make_unique<mfcore::TAmplCtrl>();
    FAmplCtrl->SetModuleKind(config.AmplType == 1);
    FAmplCtrl->Init(kAmplFolder, GetAppDir() + QStringLiteral("AmplCtrl.ini"), config.ChannelCount, FSession->Adc());

    // Read after Init, which is given the folder and the ini file, because the limits come from
    // the table file the amplifier control names.
    FImpLimits = ReadImpedanceLimits(FAmplCtrl->TableFile());
    lbImpInfo->setText(TranslateText(QStringLiteral("Repetitions")) + QStringLiteral(" : ") +
                       QString::number(FImpLimits.Repeates));
}

void TfmMeasure::InitGateControl()
{
    FHwCtrl = std::make_unique<THwCtrl>(this);
    FHwCtrl->Setup(&GeneralData(), FSession->Adc()->Board());
    const int mask = GeneralData().LogMask;
    // The log handler is installed before Apply below, so that the first programming of the board
    // is logged as well.
    if (mask & kLogDevice) {
        FHwCtrl->SetOnProgram(
            [](const QString &Line) { WriteDebugLine(kLogDevice, QStringLiteral("C2 board: ") + Line); });
        FHwCtrl->Verbose = (mask & kLogDevDetails) != 0;
    }
    FHwCtrl->Apply();
}

void TfmMeasure::InitArtEye()
{
    TArtEye &eye = FSession->CreateArtEye();
    if (TExtInifile *ini = GeneralData().ProgIni) {
        const int wave = ini->ReadInteger(QStringLiteral("Controls"), QStringLiteral("DemoWave"), 0);
        // Written back so that the entry appears in the ini file and can be edited there.
        ini->WriteInteger(QStringLiteral("Controls"), QStringLiteral("DemoWave"), wave);
        eye.WaveForm = uint16_t(wave);
    }
    eye.WaveLength = 0.08;
    eye.InteractWindow = 0.08;
    (void)eye.SetSegCount(kStimSegments);
    eye.SetAllSegmentLevels(0);
    edSVoltageChange(nullptr);
}

// Marks the session as not ready before the buffers are replaced, then sets the sync frequency and
// builds the mode list. cbOpTypeChange selects the first mode from that list, so it has to follow
// BuildOpModeList.
void TfmMeasure::InitHardware()
{
    WriteDebugLine(kLogWorkflow, QStringLiteral("Init all: st:=not avail"));
    FSession->SetState(TAcqState::asNotReady);
    const int channels = GeneralData().ChannelCount;
    FSession->AllocateBuffers(channels, kSampleBufferBytes / 2, 0);
    // A negative count is taken as 0; converted to size_t directly, it would ask for a huge number
    // of buffers.
    FAverageBuffers.assign(size_t(std::max(channels, 0)), std::vector<float>());
    // The entry is in hundredths of a hertz: 6000 gives 60.0. Without an ini file the raw data
    // keeps its own value.
    if (TExtInifile *ini = GeneralData().ProgIni)
        FRawData->SetSyncFreq(
            float(ini->ReadOrAddInteger(QStringLiteral("Measure"), QStringLiteral("DefSyncFreq"), 6000)) / 100.0f);
    BuildOpModeList();
    cbOpTypeChange(nullptr);
    ReadSloChannels();
    if (MfSwitches().IsStudyMode()) {
        meModeSel->hide();
        // Study mode keeps the first five eye items. Removing from the end leaves their indexes,
        // and so their assignments, unchanged.
        while (cbEye->count() > 5)
            cbEye->removeItem(cbEye->count() - 1);
    }
}

// Both channel numbers are written back after the check, so a wrong or missing entry is corrected
// in the ini file.
void TfmMeasure::ReadSloChannels()
{
    TExtInifile *sys = GeneralData().SysIni;
    if (!sys) return;
    const QString section = QStringLiteral("HRASLO");
    FSloInput = sys->ReadInteger(section, QStringLiteral("SLOInput"), 1);
    // Anything but 1, 2 or 3 becomes 1.
    if (FSloInput < 1 || FSloInput > 3) FSloInput = 1;
    sys->WriteInteger(section, QStringLiteral("SLOInput"), FSloInput);
    // Only the two lowest bits count: 6 gives 2, and 4 gives 0, which the next line turns into 1.
    FSloOutput = sys->ReadInteger(section, QStringLiteral("SLOOutput"), 2) & 3;
    if (FSloOutput == 0) FSloOutput = 1;
    sys->WriteInteger(section, QStringLiteral("SLOOutput"), FSloOutput);
    FSloRgbSync = sys->ReadOrAddBool(section, QStringLiteral("SLORGBSync"), false);
}

// Creates exactly one of the two links: TSyncMsgIO normally, TScanMsg in LED mode or when the
// switch asks for it. The receive handler is set before the port is opened, so no early message is
// lost.
void TfmMeasure::OpenStimulatorLink()
{
    TExtInifile *sys = GeneralData().SysIni;
    if (!FLedMode && !MfSwitches().UseScanMsgLink) {
        FSyncMsgIO = std::make_unique<TSyncMsgIO>(this);
        FSyncMsgIO->SetOnCommand([this](TSyncMsgIO *Sender, const uint8_t *Frame) {
            // The length covers the whole frame including its header. The payload starts after the
            // header, and its size is kept from going below 0 for a frame shorter than that.
            const int length = SyncFrameLength(Frame);
            StimMessage(Sender, Frame[7], Frame + SyncHeaderSize, std::max(length - SyncHeaderSize, 0));
        });
        FSyncMsgIO->Init(GetStimulatorComPort(), uint32_t(GetStimulatorBaudRate()));
        return;
    }
    FScanMsg = std::make_unique<TScanMsg>(this);
    FScanMsg->SetOnCmdReceive([this](TScanMsg *Sender, uint8_t Cmd, const uint8_t *Data, int Count) {
        StimMessage(Sender, Cmd, Data, Count);
    });
    // LED mode has its own port and speed entries; otherwise the stimulator's usual settings apply
    // to this link too.
    if (FLedMode) {
        const QString port =
            sys ? sys->ReadString(QStringLiteral("USBVCP_2"), QStringLiteral("Ruri"), QStringLiteral("COM4"))
                : QStringLiteral("COM4");
        const int baud = sys ? sys->ReadInteger(QStringLiteral("USBVCP_2"), QStringLiteral("Baud"), 921600) : 921600;
        FScanMsg->Open(port, uint32_t(baud));
    } else {
        FScanMsg->Open(GetStimulatorComPort(), uint32_t(GetStimulatorBaudRate()));
    }
}

// Asks up to kHandshakeTries times and stops at the first answer. The answer comes in through the
// link's handler, so the wait has to process messages, or FStimAlive could not change during it.
void TfmMeasure::Handshake()
{
    FStimAlive = false;
    for (int attempt = 0; attempt < kHandshakeTries && !FStimAlive; ++attempt) {
        SendAliveRequest();
        WaitProcessingMessages(kHandshakeWaitMs, [this] { return FStimAlive; });
    }
    if (FStimAlive) {
        // The version is logged as four hexadecimal digits: 0x12A appears as 012A.
        WriteDebugLine(kLogStimPC,
                       QStringLiteral("got alive from sbc, V=") +
                           QStringLiteral("%1").arg(FStimRecord.Version, 4, 16, QLatin1Char('0')).toUpper());
        return;
    }
    ShowTranslatedMessage(QStringLiteral("No response from stimulator s/w!"));
    // FormCreate tests for this directly after the handshake and returns.
    TerminateApplication();
}

// Names the picture source by priority: Visucam, then HRA II, then the scanning-laser device.
// Without any of them the label and the grid colour stay as they are.
void TfmMeasure::InitEyeImageSource()
{
    const TMfSwitches &switches = MfSwitches();
    QString source;
    if (switches.UseVisucam) {
        source = QStringLiteral("Visucam IR Image");
        TAVTCamera camera;
        camera.OpenConfiguredCamera(GeneralData().SysIni);
    } else if (switches.UseHra2) {
        source = QStringLiteral("HRAII Image");
    } else if (GeneralData().SLOEnabled) {
        source = QStringLiteral("SLO Image");
    }
    if (!source.isEmpty()) {
        lbIRCamera->setText(TranslateText(source));
        cvFixSel->SetGridColor(0x0000FF);
    }
    cbIRCamera->setVisible(true);
    // The window is not shown yet, so isVisible would be false here; isVisibleTo tells whether the
    // box will appear with it.
    lbIRCamera->setVisible(cbIRCamera->isVisibleTo(this));
}

// Runs after all pages are built. Disabling a page disables the controls on it, and the page
// buttons are disabled as well, so that the operator cannot switch there.
void TfmMeasure::ApplyLockedMode()
{
    if (!MfSwitches().LockedMode) return;
    tsControls->setEnabled(false);
    tsColsContr->setEnabled(false);
    PageButton(1)->setEnabled(false);
    PageButton(2)->setEnabled(false);
    cbOpType->setEnabled(false);
    rgModeSel->setEnabled(false);
    for (QPushButton *button : {btnDefault, btnColorDlg, btnLEDSetup, btnDelElec, sbCalibrate})
        button->hide();
}

void TfmMeasure::FormShow()
{
    FPreviewPending = false;
    const QRect place = FHost && !FHost->IsMaximised() ? FHost->Geometry() : QRect();
    // Invalid without a host or with a maximised one; the size then comes from the screen.
    if (place.isValid()) {
        setFixedSize(place.size());
        move(place.topLeft());
    } else if (QScreen *screen = this->screen()) {
        // Over a maximised host the whole free area, else the window's own size where it fits;
        // the frame counts as well.
        const QRect free = screen->availableGeometry();
        // The width of borders and title, taken off the free area. With 1280 x 760 free and a
        // frame of 16 x 39, the wanted 1024 x 768 becomes 1024 x 721.
        const QSize frame = frameGeometry().size() - size();
        const QSize wanted = FHost && FHost->IsMaximised() ? free.size() : QSize(kFormWidth, kFormHeight);
        setFixedSize(wanted.boundedTo(free.size() - frame));
        if (!free.contains(frameGeometry())) move(free.topLeft());
    }
    // Without a patient the title ends with the version.
    const QString patient = FHost ? FHost->PatientName() : QString();
    setWindowTitle(ApplicationTitle() + QLatin1Char(' ') + GetFullVersion() +
                   (patient.isEmpty() ? QString() : QStringLiteral(" - ") + patient));
    pcSettingsChange(nullptr);
}

// Shows the preview once for each request in ShowPreview. Cancel discards the take, Retry asks for
// the preview again, and any other answer keeps the take.
void TfmMeasure::FormActivate()
{
    if (!ShowPreview) return;
    TfmMPreview preview(this);
    preview.setWindowTitle(TranslateText(QStringLiteral("Data successfully processed - Accept, Preview or Discard?")));
    const int result = preview.Execute();
    ShowPreview = false;
    FRawData->SetSelectedTake(0);
    if (result == mrCancel) {
        const int current = FRawData->GetCurrentTake();
        // The take stays in the list and is only marked as invalid, so the indexes of the others
        // do not move. The filter and the average are then redone without counting on its removal.
        if (current >= 0 && current < FRawData->GetTakeCount()) FRawData->GetTake(current).Valid = false;
        ApplyAutoPreFilter();
        FRawData->RebuildAverage();
        // The discarded take no longer counts, now rather than at the next tick.
        ggProgress->setValue(0);
        Progress->setText(QStringLiteral("[0%]"));
        ShowCycleCount();
    } else if (result == mrRetry) {
        ShowPreview = true;
        // The selection counts from 1, the current take from 0: current take 2 is selected as 3.
        FRawData->SetSelectedTake(FRawData->GetCurrentTake() + 1);
        // Posted and not called, so that this method returns and its preview window is gone before
        // the next one opens.
        PostWindowMessage(this, kPreviewMessage, 0, 0);
    }
}

bool TfmMeasure::FormCloseQuery()
{
    return MeasureMayClose(FSession->State());
}

// Returns the focused line edit only if it has an exit handler, otherwise null; btnGoAnalyseClick
// can then run that handler without a further check.
QWidget *TfmMeasure::FocusedEdit() const
{
    auto *edit = qobject_cast<QLineEdit *>(focusWidget());
    return edit && FExitHandlers.contains(edit) ? edit : nullptr;
}

// Ends the dialog with kTakeOver when there is at least one valid take, otherwise with
// kNothingToAnalyse. The operator can still refuse in ConfirmStop, and the window then stays open.
void TfmMeasure::btnGoAnalyseClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    if (focusWidget() != btnGoAnalyse) {
        // Enter in a field clicks the default button: take the typed value instead.
        if (!FFieldEditPending) return;
        // Runs the exit handler as if the field had been left, so the typed value is checked and
        // taken over while the focus stays in the field.
        if (auto *edit = qobject_cast<QLineEdit *>(FocusedEdit())) FExitHandlers.value(edit)(edit);
        return;
    }
    if (!ConfirmStop(TranslateText(QStringLiteral("Switching to Analyse")))) return;
    if (FRawData->CountValidTakes() <= 0) {
        FRawData->SloImageFolder.clear();
        CloseImageFrame();
        done(kNothingToAnalyse);
        return;
    }
    // The pictures the scanning-laser frame took during the recording go with the check.
    FRawData->SloImageFolder.clear();
    // The folder is taken from the first picture, so /data/x/a.bmp gives /data/x/. It has to be
    // read before CloseImageFrame, because the list belongs to the frame.
    if (TfrZQSLO *slo = SLOFrame(); slo && !slo->ShotFiles().isEmpty())
        FRawData->SloImageFolder = QFileInfo(slo->ShotFiles().first()).absolutePath() + QLatin1Char('/');
    CloseImageFrame();
    done(kTakeOver);
}

// Stops the three timers before anything is released, so that no tick meets a missing object. The
// amplifier and the gate control go before the converter, as both were set up with it, and the
// session's buffers go last of its parts.
void TfmMeasure::FormDestroy()
{
    CloseImageFrame();
    MClock->stop();
    AdcClock->stop();
    SampleTOUT->stop();
    FLedProfiles.reset();
    FRawData.reset();
    FScanMsg.reset();
    FSyncMsgIO.reset();
    FAmplCtrl.reset();
    FSession->ReleaseArtEye();
    FHwCtrl.reset();
    FSession->CloseAdc();
    FSession->ReleaseBuffers();
    FAverageBuffers.clear();
    FSectionList.clear();
}

} // namespace mfwindows
