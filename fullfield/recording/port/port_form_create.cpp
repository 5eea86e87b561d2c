#include "fullfield/recording/port/port_form.h"

#include "common/config/general_data.h"
#include "common/config/settings_access.h"
#include "common/controls/ostrel_logo.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/program_start.h"
#include "common/dialogs/waits.h"
#include "common/files/path_names.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "devices/adc/ctrl/dev_ctrl.h"
#include "devices/amplifier/ampl_gui_form.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/controls/screen_fit.h"
#include "fullfield/recording/core/prog_settings.h"
#include "fullfield/recording/core/program_folders.h"
#include "fullfield/recording/core/program_switches.h"
#include "fullfield/recording/editor/leave_watch.h"
#include "fullfield/recording/startup/main_form.h"
#include "imaging/camera/camera_form.h"
#include "imaging/firewire/avt_camera.h"
#include "mfcommon/display/filters/dsp_filter_names.h"
#include "platform/paths/paths.h"
#include "records/db/dm1.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
TfmPort *g_fmPort = nullptr;

// The longest wait of an opened link for its first answer.
constexpr int kLinkSettleMs = 800;

} // namespace

TfmPort *fmPort()
{
    return g_fmPort;
}

TfmPort::TfmPort(const TForms &Forms, QWidget *Parent)
    : QMainWindow(Parent), m_session(std::make_unique<TPortSession>()), m_forms(Forms)
{
    setObjectName(QStringLiteral("fmPort"));
    setWindowTitle(QStringLiteral("port"));
    CreateControls();
    ConnectSession();
    FormCreate();
}

TfmPort::~TfmPort()
{
    TLeaveWatch::StopAll(this);
    FormDestroy();
    if (g_fmPort == this) g_fmPort = nullptr;
}

void TfmPort::FormCreate()
{
    const TGeneralData &g = GeneralData();
    // Guards and lists start empty.
    FCreateDone = false;
    m_session->FInDataReady = false;
    InitForm(this);
    m_session->FAcquiredRecord = nullptr;
    FTypicalKeys.clear();
    FTypicalDescs.clear();
    FCurveGroups.clear();
    FFirstActivation = true;
    FLoadProgramPending = false;
    m_session->FBusy = false;
    btnStart->setEnabled(true);
    // The logo as on the start-up window.
    pnlRc->setVisible(m_forms.Main && !m_forms.Main->pnlRc->isHidden());
    // The SEP current tolerance and the optional inverting filter.
    m_session->FSEPOkRange = float(ProgInteger(QStringLiteral("Controls"), QStringLiteral("SEPOKRange"), 5) * 0.01);
    if (ProgBool(QStringLiteral("Controls"), QStringLiteral("InvertFilter"), false))
        lbFilters->addItem(QStringLiteral("Invert"));
    m_session->CreateG380();
    // The window is reachable from now on; the link has not yet answered.
    g_fmPort = this;
    FKeyHandling = false;
    FAutoScaleDefault = 2e-5f;
    m_session->SetRunState(rsWaitAlive);
    // The pattern stimulator's contrast table.
    m_session->CreateContrast();
    // The stimulation computer's values until its first alive reply go into the record.
    m_session->CreateRecord();
    // The window keeps its minimum size.
    LayoutPages();
    setGeometry(0, 0, 600, 800);
    // The status bar at the bottom stays on a screen lower than 800 rows.
    FitToScreen(*this, QSize(kMinWidth, kMinHeight));
    pcTabs->setCurrentWidget(tsCurves);
    // The A/D controller and its hardware test.
    m_session->CreateDevCtrl();
    // The amplifier form set up in simulation; the setting comes back at the end.
    m_savedSimulate = DevCtrl()->Simulate();
    DevCtrl()->SetSimulate(true);
    if (m_forms.AmplGui) {
        m_forms.AmplGui->Setup(GetAppDir() + QStringLiteral("amplctrl.ini"), DevCtrl(), false, 1, g.ChannelCount);
        m_forms.AmplGui->OnChannelName = [this](int Channel, const QString &Name) {
            if (TTestSet *step = Record()->GetCurrentStep()) step->SetChannelName(Channel, Name);
        };
    }
    InitRecordingPlots();
    // Which stimulators trigger the A/D board directly.
    m_session->ReadTriggerRouting();
    m_session->CreateSweeps(g.ChannelCount);
    // The link to the stimulation computer; an opened one is given time for its first answer,
    // and the start goes on as soon as it came.
    m_session->CreateStimLink();
    (void)m_session->WaitForStimAnswer(kLinkSettleMs);
    // The program folders and the program list.
    PreparePrograms();
    OpenDatabase();
    // Greet the stimulation computer, then start the clock.
    m_session->GreetStimulator();
    LocalClock->start();
    // Without a stimulation computer no alive reply comes: idle at once.
    if (!g.StimulatorPC) {
        m_session->SetRunState(rsIdle);
        UpdateRunButtons();
    }
    // A new examination on the program selector.
    ModeBtnClick(nullptr);
    UpdateCaption();
    cbSplit->setChecked(false);
    // Smoothing, the parameter buttons and the DSP filter list.
    FSmoothPoints = ProgInteger(QStringLiteral("Smoothing"), QStringLiteral("Points"), 5);
    FSmoothWholeGroup = ProgBool(QStringLiteral("Smoothing"), QStringLiteral("DoWholeGroup"), false);
    btnParams->setVisible(true);
    btnCallAmpl->setVisible(false);
    btnCallAmpl->setGeometry(btnParams->geometry());
    QStringList dspNames;
    ReadDspFilterNames(dspNames);
    cbDSPFilters->clear();
    cbDSPFilters->addItems(dspNames);
    // The infrared camera and the eye-imaging options.
    SetupImaging();
    // Program the stimulator on the first tick; an alive that came during the greeting has
    // set this already.
    if (!g.StimulatorPC) m_session->FStimInitPending = true;
    ApplyStartupVisibility();
    // The switches of the program ini and the controls page.
    ReadStartupSwitches();
    // The A/D controller's own simulation setting is back.
    DevCtrl()->SetSimulate(m_savedSimulate);
    FCreateDone = true;
    // The older Ganzfeld on the parallel port.
    m_session->LoadG370Port();
    // Start on the program selector.
    SetActivePage(tsMainMenu);
    emit CreateDone();
}

void TfmPort::PreparePrograms()
{
    const TProgramFolders folders = PrepareProgramFolders(
        ProgramDir(), ProgString(QStringLiteral("Controls"), QStringLiteral("ProgramDir"), QString()),
        ProgString(QStringLiteral("Controls"), QStringLiteral("DBProgramDir"), QString()));
    FProgramDir = folders.ProgramDir;
    FDBProgramDir = folders.DBProgramDir;
    sgNormalData->setVisible(ProgBool(QStringLiteral("Controls"), QStringLiteral("ShowNormalTab"), false));
    FillProgramList();
    gbDebug->setVisible(ProgBool(QStringLiteral("Config"), QStringLiteral("DebugOn"), false));
    btnExamParams->setVisible(false);
    btnParams->setGeometry(btnExamParams->geometry());
}

void TfmPort::OpenDatabase()
{
    if (m_session->OpenDatabase(m_forms.DM1)) {
        (void)m_forms.DM1->ListTypicalCurves(QStringLiteral("RURI"), FTypicalKeys, FTypicalDescs);
    } else {
        btnLoadTest->setEnabled(false);
        btnDBServ->setEnabled(false);
        miSaveTypicalCurve->setEnabled(false);
    }
}

void TfmPort::SetupImaging()
{
    if (!GeneralData().SysIni ||
        !GeneralData().SysIni->ReadBool(QStringLiteral("Controls"), QStringLiteral("NoCameras"), false))
        m_camera = CreateCameraFrame(paIRCam, true);
    if (m_camera && m_camera->HasCamera()) {
        m_camera->OnQueryActivate = [this](TfrmCamera *, bool &Allow) { Allow = !m_session->FSendingCmd; };
        m_camera->OnCameraChange = [this](TfrmCamera *Sender, int State) { CameraChanged(Sender, State); };
        auto *layout = new QVBoxLayout(paIRCam);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_camera);
        paIRCam->setVisible(true);
    } else {
        paIRCam->setVisible(false);
        delete m_camera;
        m_camera = nullptr;
    }
    cbIRCamera->setEnabled(!paIRCam->isHidden());
    cbIRCamera->setVisible(!paIRCam->isHidden());

    const TProgramSwitches &switches = ProgramSwitches();
    if (switches.Visucam) {
        cbVisucam->setText(QStringLiteral("Visucam IR Image"));
        TAVTCamera camera;
        camera.OpenLibrary();
        camera.OpenConfiguredCamera(GeneralData().SysIni);
        cbVisucam->setEnabled(camera.IsCameraOpen());
    } else if (switches.HRA2) {
        cbVisucam->setText(QStringLiteral("HRAII Image"));
        cbVisucam->setEnabled(true);
    } else if (switches.ZQSLO) {
        cbVisucam->setText(QStringLiteral("SLO Image"));
        cbVisucam->setEnabled(true);
    } else {
        cbVisucam->setEnabled(false);
    }
    cbVisucam->setVisible(cbVisucam->isEnabled());
}

void TfmPort::ReadStartupSwitches()
{
    cbCpyClpBrd->setChecked(ProgBool(QStringLiteral("Controls"), QStringLiteral("CopyClpbrd"), false));
    btnCpyRes->setVisible(cbCpyClpBrd->isChecked());
    cbBOW->setChecked(ProgInteger(QStringLiteral("Controls"), QStringLiteral("ReverseCols"), 2) == 1);
    ApplyColourScheme();
    connect(cbBOW, &QCheckBox::clicked, this, &TfmPort::cbBOWClick, Qt::UniqueConnection);

    const std::pair<QCheckBox *, const char *> boxes[] = {{cbManualRedlight, "ManualRedlight"},
                                                          {cbNoDSP, "HideDSP"},
                                                          {cbNoBioDC, "NoDCinBio"},
                                                          {cbBioPlusEval, "AllBio"},
                                                          {cbSplitRecWin, "SplitRecWin"},
                                                          {cbForcePupilSize, "ForcePupilSize"}};
    for (const auto &[box, key] : boxes)
        box->setChecked(ProgBool(QStringLiteral("Controls"), QLatin1String(key), false));
    pcPort->setTabVisible(pcPort->indexOf(tsCtrls), true);
    pcCtrls->setTabVisible(pcCtrls->indexOf(tsMaintain),
                           ProgBool(QStringLiteral("Controls"), QStringLiteral("ControlsVisible"), false));
    ShowDSPControls();
}

void TfmPort::FormDestroy()
{
    if (m_destroyed) return;
    m_destroyed = true;
    if (TExtInifile *sys = GeneralData().SysIni)
        sys->WriteInteger(QStringLiteral("ZQSLO"), QStringLiteral("LastPat"), 0);
    if (TExtInifile *prog = GeneralData().ProgIni) {
        prog->WriteBool(QStringLiteral("Controls"), QStringLiteral("ReplaceProgram"), false);
        prog->WriteBool(QStringLiteral("Settings"), QStringLiteral("FullScreen"), isMaximized());
    }
    LocalClock->stop();
    m_session->StartBioClock()->stop();
    m_session->AduTout()->stop();
    // The amplifier form outlives the window and its record.
    if (m_forms.AmplGui) m_forms.AmplGui->OnChannelName = nullptr;
    delete m_camera;
    m_camera = nullptr;
    m_session->Release();
    FTypicalKeys.clear();
    FTypicalDescs.clear();
    FCurveGroups.clear();
    UnregisterForm(this);
}
