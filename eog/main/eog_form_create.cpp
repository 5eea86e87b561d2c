// The creation of the EOG main window: devices, stimulation computer, database, settings,
// controls, the standard program, and the destruction.

#include "eog/main/eog_form.h"

#include "common/config/general_data.h"
#include "common/controls/radio_group.h"
#include "common/controls/status_panel.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/program_start.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/plot/graph2d.h"
#include "common/translate/translate.h"
#include "devices/adc/ctrl/dev_ctrl.h"
#include "devices/amplifier/ampl_gui_form.h"
#include "devices/ganzfeld/g380_ctrl.h"
#include "devices/ganzfeld/g380_led_config.h"
#include "eog/controls/ampl_chan_setup.h"
#include "eog/core/clocked_timer.h"
#include "eog/core/main_form_rules.h"
#include "eog/core/stimulus_rules.h"
#include "eog/main/eog_run_host.h"
#include "eog/main/page_veto.h"
#include "eog/record/eog_data.h"
#include "imaging/camera/camera_form.h"
#include "imaging/camera/camera_table.h"
#include "platform/paths/paths.h"
#include "records/db/dm1.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Set near the end of FormCreate() and cleared by the destructor, so it does not point to a window
// whose controls and record are still being made.
TfmEOG *g_fmEOG = nullptr;

// Read, and written back so the operator finds the key.
bool ProgBoolBack(const QString &Section, const QString &Key)
{
    TExtInifile *ini = GeneralData().ProgIni;
    // Without a program ini the answer is false and nothing is written. With one, a missing key
    // reads as false and is then stored as false, so it appears in the file after the first start.
    if (!ini) return false;
    const bool value = ini->ReadBool(Section, Key, false);
    ini->WriteBool(Section, Key, value);
    return value;
}

// Reads without writing back, so a missing key stays missing. A missing key and a missing ini both
// give false.
bool ProgBool(const QString &Section, const QString &Key)
{
    const TExtInifile *ini = GeneralData().ProgIni;
    return ini && ini->ReadBool(Section, Key, false);
}

// The default serves both cases, a missing ini and a missing key, and is not written to the file.
int ProgInteger(const QString &Section, const QString &Key, int Default)
{
    const TExtInifile *ini = GeneralData().ProgIni;
    return ini ? ini->ReadInteger(Section, Key, Default) : Default;
}
} // namespace

// Returns null while the window is being created and after it is gone, so callers have to check
// the result.
TfmEOG *fmEOG()
{
    return g_fmEOG;
}

// Makes the session, the run host and the run, then the controls, then the connections, and calls
// FormCreate() last. The run is handed the host and the session's RunState and RunPhase, so the
// class must declare m_session and m_runHost before m_run: C++ initialises members in the order of
// their declaration, whatever the order written here.
TfmEOG::TfmEOG(const TForms &Forms, QWidget *Parent)
    : QMainWindow(Parent), m_session(std::make_unique<TEOGSession>()), m_runHost(std::make_unique<TRunHost>(*this)),
      m_run(std::make_unique<TEOGRun>(*m_runHost, m_session->RunState, m_session->RunPhase)), m_forms(Forms)
{
    setObjectName(QStringLiteral("fmEOG"));
    setWindowTitle(QStringLiteral("DAVIdidi EOG"));
    setMinimumSize(kMinWidth, kMinHeight);
    CreateControls();
    SetupFormLayout();
    // A session that already has a beep keeps it; the application's beep is only the fallback.
    if (!m_session->MessageBeep) m_session->MessageBeep = [] { QApplication::beep(); };
    connect(m_session.get(), &TEOGSession::StimReply, this, &TfmEOG::HandleStimReply);
    connect(Clock, &QTimer::timeout, this, &TfmEOG::ClockTimerTimer);
    connect(SampleClk, &TClockedTimer::timeout, this, &TfmEOG::GoTimerEvnt);
    connect(btnPatient, &QPushButton::clicked, this, &TfmEOG::btnPatientClick);
    connect(BitBtn3, &QPushButton::clicked, this, &TfmEOG::btnPatientClick);
    connect(btnImped, &QPushButton::clicked, this, &TfmEOG::btnImpedClick);
    connect(btnCallAmpl, &QPushButton::clicked, this, &TfmEOG::btnCallAmplClick);
    connect(btnIRCam, &QPushButton::clicked, this, &TfmEOG::btnIRCamClick);
    connect(btnAbout, &QPushButton::clicked, this, &TfmEOG::btnAboutClick);
    connect(btnEOGEnd, &QPushButton::clicked, this, &TfmEOG::btnEOGEndClick);
    connect(btnLeaveProg, &QPushButton::clicked, this, &TfmEOG::btnLeaveProgClick);
    connect(btnClear, &QPushButton::clicked, this, &TfmEOG::btnClearClick);
    connect(btnMCtrl, &QPushButton::clicked, this, &TfmEOG::btnMCtrlClick);
    connect(btnMEnd, &QPushButton::clicked, this, &TfmEOG::btnMEndClick);
    connect(btnAbort, &QPushButton::clicked, this, &TfmEOG::btnAbortClick);
    connect(btnDBSave, &QPushButton::clicked, this, &TfmEOG::btnDBSaveClick);
    connect(btnDBLoad, &QPushButton::clicked, this, &TfmEOG::btnDBLoadClick);
    connect(btnDBService, &QPushButton::clicked, this, &TfmEOG::btnDBServiceClick);
    connect(btnEasyDil, &QPushButton::clicked, this, &TfmEOG::btnEasyDilClick);
    connect(btnEasyNDil, &QPushButton::clicked, this, &TfmEOG::btnEasyNDilClick);
    for (QPushButton *button : btnP)
        connect(button, &QPushButton::clicked, this,
                [this, button] { btnLoadProgClick(button->property("Tag").toInt()); });
    connect(btnSaveUP, &QPushButton::clicked, this, &TfmEOG::btnSaveUPClick);
    connect(btnLoadUP, &QPushButton::clicked, this, &TfmEOG::btnLoadUPClick);
    connect(btnDelUP, &QPushButton::clicked, this, &TfmEOG::btnDelUPClick);
    // The signal activated comes only when the operator picks an entry. Code that fills these
    // boxes or sets their index does not start the handlers, which a connection to
    // currentIndexChanged would do.
    connect(cbFreeProgs, &QComboBox::activated, this, &TfmEOG::cbFreeProgsChange);
    connect(btnSaveStdProg, &QPushButton::clicked, this, &TfmEOG::btnSaveStdProgClick);
    // For the same reason the check boxes use clicked: setChecked(), as called while the settings
    // are read, does not emit it.
    connect(cbDilated, &QCheckBox::clicked, this, &TfmEOG::cbDilatedClick);
    connect(cbVPerDeg, &QCheckBox::clicked, this, &TfmEOG::cbVPerDegClick);
    new TFocusOutFilter(edAltDurat, [this] { edAltDuratExit(); });
    connect(cbSOPause, &QComboBox::activated, this, &TfmEOG::cbSOPauseChange);
    new TFocusOutFilter(edLPTime, [this] { edLPTimeExit(); });
    connect(cbSOEnbl, &QCheckBox::clicked, this, &TfmEOG::cbSOEnblClick);
    connect(cbFOEnbl, &QCheckBox::clicked, this, &TfmEOG::cbFOEnblClick);
    connect(btnPatParams, &QPushButton::clicked, this, &TfmEOG::btnPatParamsClick);
    connect(btnExamParams, &QPushButton::clicked, this, &TfmEOG::btnExamParamsClick);
    // QTabWidget has no signal that can refuse a change of page. The question with its answer,
    // pcEOGChanging(), and the notice, pcEOGChange(), are therefore handed to a helper instead of
    // being connected.
    new TPageVeto(
        pcEOG, [this](int From, int To) { return pcEOGChanging(From, To); }, [this](int To) { pcEOGChange(To); });
    connect(btnSmooth, &QPushButton::clicked, this, &TfmEOG::btnSmoothClick);
    connect(btnRestore, &QPushButton::clicked, this, &TfmEOG::btnRestoreClick);
    connect(cbNRFilter, &QCheckBox::clicked, this, &TfmEOG::cbNRFilterClick);
    connect(edAutoSmooths, &QLineEdit::editingFinished, this, &TfmEOG::edAutoSmoothsExit);
    connect(cbSaccAmpl, &QCheckBox::clicked, this, &TfmEOG::cbSaccAmplClick);
    connect(cbShowMedTags, &QCheckBox::clicked, this, &TfmEOG::cbSaccAmplClick);
    connect(btnPrint, &QPushButton::clicked, this, &TfmEOG::btnPrintClick);
    new TFocusOutFilter(mmRes, [this] { mmResExit(); });
    connect(rgStimSel, &TRadioGroup::Clicked, this, &TfmEOG::rgStimSelClick);
    connect(cbPLed, &QCheckBox::clicked, this, &TfmEOG::cbPLedClick);
    connect(edDimUp, &QLineEdit::editingFinished, this, &TfmEOG::edDimUpExit);
    // Leaving a group applies it; each of its controls applies its change as it is made.
    connect(rgRCB, &TRadioGroup::Clicked, this, &TfmEOG::gbG380BGExit);
    connect(cbHInt, &QComboBox::activated, this, &TfmEOG::gbG380BGExit);
    for (QLineEdit *edit : {edRMin, edRMax})
        connect(edit, &QLineEdit::editingFinished, this, &TfmEOG::gbAutoRangeExit);
    for (QComboBox *box :
         {cbC1Map, cbC2Map, frmAmplChanSetup->cbRange, frmAmplChanSetup->cbHPass, frmAmplChanSetup->cbLPass})
        connect(box, &QComboBox::activated, this, &TfmEOG::gbAutoRangeExit);
    connect(btnDoBeep, &QPushButton::clicked, this, &TfmEOG::btnSetRedight);
    connect(cbIRCam, &QComboBox::activated, this, &TfmEOG::cbIRCamChange);
    connect(rgRCV, &TRadioGroup::Clicked, this, &TfmEOG::rgRCVClick);
    connect(cbXRes, &QComboBox::activated, this, &TfmEOG::cbXResChange);
    // Six buttons share one handler, which gets the button itself because the tags 1 to 3 occur in
    // both zoom sets.
    for (QPushButton *button : {btnEnlarge, btnReduce, btn11, btnEnlargeBio, btnReduceBio, btn11Bio})
        connect(button, &QPushButton::clicked, this, [this, button] { btnEnlargeClick(button); });
    connect(btnBioSig, &QPushButton::clicked, this, &TfmEOG::btnBioSigClick);
    connect(btnSetRL, &QPushButton::clicked, this, &TfmEOG::btnSetRLClick);
    connect(cbAutoRed, &QCheckBox::clicked, this, &TfmEOG::cbAutoRedClick);
    // Has to stay last: it fills the controls made above, and it lets Qt process waiting events
    // halfway through, when the handlers must already be connected.
    FormCreate();
}

// FormDestroy() needs the session, the timers and the controls, so it runs here, before the
// members and the child widgets are destroyed.
TfmEOG::~TfmEOG()
{
    FormDestroy();
    // The comparison keeps the pointer when it already belongs to another window.
    if (g_fmEOG == this) g_fmEOG = nullptr;
}

// Brings the window from bare controls to idle. The order carries the dependencies: the Ganzfeld
// before anything that asks for it, the record before the database, the device control before the
// amplifier form, the settings before the camera and easy mode. RunState is esCreating from the
// greeting of the devices until the result panels are laid out, then esIdle.
void TfmEOG::FormCreate()
{
    const TGeneralData &g = GeneralData();
    // The monitor of the stimulation computer as third stimulus device.
    rgStimSel->AddItem(QStringLiteral("Monitor"));
    // The older Ganzfeld on the parallel port.
    (void)m_session->LoadG370Port();
    // The stimulation computer's values until its first alive reply, and its link.
    m_session->CreateStimLink();
    // Translation and the saccade plots.
    InitForm(this);
    InitSaccadePlot(grRT, clRed);
    InitSaccadePlot(grRP, clRed);
    InitSaccadePlot(grLT, clGreen);
    InitSaccadePlot(grLP, clGreen);
    // Intro ticks, zooms and the target letters.
    if (TExtInifile *ini = g.ProgIni)
        m_session->IntroTicks = ini->ReadOrAddInteger(QStringLiteral("Controls"), QStringLiteral("IntroTicks"), 6);
    m_session->SignalZoom = 1.0f;
    m_session->ResultZoom = 1.0f;
    // Only the first letter of the translated word is shown, so "Left" gives "L". It replaces the
    // fixed letters from CreateRecordingPage().
    lbLeftOn->setText(TranslateText(QStringLiteral("Left")).left(1));
    lbRightOn->setText(TranslateText(QStringLiteral("Right")).left(1));
    // The Ganzfeld and its background controls.
    SetupGanzfeld();
    // The result grid headings.
    SetupResultGrids();
    // The sync channel switch and the Ganzfeld's USB state.
    m_session->SyncAtChan2 = ProgBoolBack(QStringLiteral("Debug"), QStringLiteral("SyncAtChan2"));
    SetStatusText(0, QStringLiteral(" ") + TranslateText(QStringLiteral("Initialization running...")));
    // Null when SetupGanzfeld() got no device object, hence the checks here and at the reset
    // below.
    TG380Ctrl *g380 = m_session->G380();
    WriteDebugLine(kLogG380,
                   g380 && g380->IsConnected() ? QStringLiteral("USB opened ok.") : QStringLiteral("USB not opened"));
    // The current record; the programs page.
    m_session->CreateRecord();
    pcEOG->setCurrentWidget(tsPrograms);
    m_session->FreeBuffers();
    // The result plots and the live traces.
    InitResultPlots(fscpR, sscpR, clRed);
    InitResultPlots(fscpL, sscpL, clGreen);
    // The colours follow one rule on all plots set up here: red for the right eye, green for the
    // left. Channel 2 gets only its colour in this loop and is neither enabled nor made visible.
    for (const auto &[plot, colour] : {std::pair{BioR, clRed}, std::pair{BioL, clGreen}}) {
        plot->SetRollOver(true);
        plot->SetChanEnabled(1, true);
        plot->SetChanVisible(1, true);
        plot->SetChanColor(1, colour);
        plot->SetChanColor(2, clGreen);
        // Tags and channels count from 1, so the upper limit belongs to the loop.
        for (int t = 1; t <= Graph2DMaxTags; ++t)
            plot->SetTagColor(t, clTeal);
        plot->ZeroAll();
    }
    for (TGraph2D *plot : {fscpR, fscpL, sscpR, sscpL, BioR, BioL}) {
        plot->SetGridEnabled(true);
        plot->SetGridStyle(gsLines);
    }
    // The database.
    OpenDatabase();
    btnExamParams->setVisible(false);
    // Lets the window paint and react before the slow opening of the hardware. Clicks that are
    // waiting are delivered here too, to a window that is not finished.
    QCoreApplication::processEvents();
    // Without a database there is nothing to load or to service, so both buttons are switched off.
    // The rest of the start goes on.
    if (!GeneralData().DBOpen) {
        btnDBService->setEnabled(false);
        btnDBLoad->setEnabled(false);
    }
    // The acquisition hardware.
    WriteDebugLine(kLogWorkflow, QStringLiteral("Open ADU"));
    // DevCtrl() is used in both branches, so it has to return an object after a failed creation as
    // well. In that case the error handler is removed and the program runs in simulation.
    if (m_session->CreateDevCtrl()) {
        SetStatusText(0, TranslateText(QStringLiteral("ADU Test o.k.")));
        m_session->DevCtrl()->SetOnError([this](const QString &Text, int) { HandleDeviceError(Text); });
    } else {
        m_session->DevCtrl()->SetOnError(nullptr);
        SetStatusText(0, TranslateText(QStringLiteral("System Runs In Simulation Mode")));
    }
    // The devices are greeted while the window is not yet idle.
    UpdateCaption();
    m_session->RunState = esCreating;
    if (g380) (void)g380->ResetDevice();
    SetStatusText(0, TranslateText(QStringLiteral("KPCI 3100: Hardware o.k.")));
    m_session->GreetStimulator();
    // Switches of the program ini and the channel maps.
    ReadCreationSettings();
    // The standard program.
    const bool profilesExisted = QFileInfo(WritableProgramDir() + QStringLiteral("/profiles")).isDir();
    PrepareStandardProgram();
    // The amplifier form and the channel frame on its amplifier.
    if (TfmAmplGui *ampl = m_forms.AmplGui) {
        // The defaults are set before Setup(), and Setup() receives the device control, so this
        // block has to follow CreateDevCtrl(). Without an amplifier form the channel frame is
        // given no amplifier here.
        ampl->DefaultRange = 0.002f;
        ampl->DefaultHPass = 0.05f;
        ampl->DefaultLPass = 30;
        ampl->Setup(GetAppDir() + QStringLiteral("amplctrl.ini"), m_session->DevCtrl(), true, 3,
                    TEOGData::ChannelCount());
        frmAmplChanSetup->SetAmplifier(ampl->Amplifier());
    }
    // The infrared camera.
    SetupCamera();
    // Easy mode and the result panels; idle from here on.
    ApplyEasyMode();
    LayoutResultPanels();
    // From here on the state no longer tells handlers that the window is being created, so
    // everything that relies on esCreating has to stand above this line.
    m_session->RunState = esIdle;
    // The complete-response plots.
    for (const auto &[plot, colour] : {std::pair{grRespR, clRed}, std::pair{grRespL, clGreen}}) {
        plot->SetChanEnabled(1, true);
        plot->SetChanVisible(1, true);
        plot->SetChanColor(1, colour);
        plot->ZeroAll();
    }
    cbSaccAmpl->setChecked(ProgBool(QStringLiteral("Controls"), QStringLiteral("SaccAmpl")));
    cbShowMedTags->setChecked(ProgBool(QStringLiteral("Controls"), QStringLiteral("MedianTags")));
    // The delivered programs into the profiles folder of a first start.
    if (!profilesExisted) CopyDeliveredPrograms();
    // The record on the window, the program lists; the clock runs from here on.
    ShowRecord();
    // Follows the copying, so that the delivered programs are already in the folder when the lists
    // are made.
    RefreshProgramLists();
    g_fmEOG = this;
    // Started this late because a timer started earlier could have fired in processEvents() above
    // and run ClockTimerTimer() on a window without its devices.
    Clock->start();
    emit CreateDone();
}

// Creates the Ganzfeld object, connects it and fits the background controls to its model. Without
// an object the background group and the infrared group are hidden and the plain intensity label
// is shown instead. With an object whose port did not open, the group stays visible and carries
// the error.
void TfmEOG::SetupGanzfeld()
{
    TG380Ctrl *g380 = m_session->CreateG380();
    if (g380) {
        // Set before Connect(), so that a message sent during the connection already reaches the
        // operator.
        g380->SetOnMessage([this](TUSBCPort *, const QString &Text) { ShowDeviceMessage(Text); });
        g380->Connect();
        if (!g380->IsConnected()) {
            lbG380Err->setText(QStringLiteral(" ") + TranslateText(QStringLiteral("G380: Open Error at port:")) +
                               g380->DeviceName());
            lbG380Err->setVisible(true);
        }
        // The index in this box equals the step: 0 is "Off", 1 to 5 are the steps. An empty name
        // is added all the same, because leaving it out would shift the steps after it.
        cbHInt->clear();
        cbHInt->addItem(TranslateText(QStringLiteral("Off")));
        for (int step = 1; step <= 5; ++step)
            cbHInt->addItem(g380->ReadXenonStepName(QStringLiteral("H_W"), step));
        cbHInt->setCurrentIndex(0);
        // An older model keeps the four levels from CreateControlsPage().
        if (!g380->IsOldModel()) {
            const QString section = QStringLiteral("L_W");
            QStringList names;
            for (int step = 1; step <= 6; ++step)
                if (const QString name = g380->ReadXenonStepName(section, step); !name.isEmpty()) names << name;
            // A new configuration file has none: without names the group would offer nothing.
            TExtInifile *file = g380->LedConfig().File();
            // The default names go both into the group and into the file, under the keys N1, N2
            // and so on, counted from 1 while the list counts from 0.
            if (names.isEmpty() && file) {
                names = G380DefaultBackgroundNames();
                for (int step = 1; step <= int(names.size()); ++step)
                    file->WriteString(section, QStringLiteral("N") + QString::number(step), names[step - 1]);
            }
            rgRCB->SetItems(names);
        }
        if (!g380->HasDimUp())
            for (QWidget *control :
                 {static_cast<QWidget *>(lbDimUp1), static_cast<QWidget *>(edDimUp), static_cast<QWidget *>(lbDimUp2)})
                control->setVisible(false);
    }
    const int slowDim = ClampSlowDim(ProgInteger(QStringLiteral("G382"), QStringLiteral("SlowDim"), 0));
    // The test is isHidden() and not isVisible(), since the window is not shown yet and
    // isVisible() would be false for each control. Without the dim-up function the edit holds 0,
    // whatever the ini says.
    edDimUp->setText(QString::number(edDimUp->isHidden() ? 0 : slowDim));
    gbG380BG->setVisible(g380 != nullptr);
    rgRCV->setVisible(g380 != nullptr);
    lbBGIntens->setVisible(g380 == nullptr);
}

// Writes the translated headings into the cells that ResultGrid() has made and marks them. The
// rows 2 and 4 of the SO table get no heading, and the cells of columns 1 and 2 below row 0 are
// left for the values.
void TfmEOG::SetupResultGrids()
{
    const auto set = [](QTableWidget *Grid, int Row, int Col, const char *Text) {
        Grid->item(Row, Col)->setText(TranslateText(QLatin1String(Text)));
    };
    set(sgSORes, 0, 0, "SO Values");
    set(sgSORes, 1, 0, "Trough");
    set(sgSORes, 3, 0, "Peak");
    set(sgSORes, 5, 0, "Arden Ratio");
    set(sgSORes, 0, 1, "Right");
    set(sgSORes, 0, 2, "Left");
    set(sgFORes, 0, 0, "FO Values");
    set(sgFORes, 1, 0, "FO Max.");
    set(sgFORes, 2, 0, "FO Min.");
    set(sgFORes, 3, 0, "FO Ratio");
    set(sgFORes, 0, 1, "Right");
    set(sgFORes, 0, 2, "Left");
    // Row 0 and column 0 take the place of the hidden headers, so they are set bold on the
    // palette's button colour. The colour comes from the palette in use now; a later change of
    // style does not reach these cells.
    for (QTableWidget *grid : {sgSORes, sgFORes})
        for (int r = 0; r < grid->rowCount(); ++r)
            for (int c = 0; c < grid->columnCount(); ++c)
                if (r == 0 || c == 0) {
                    QFont font = grid->item(r, c)->font();
                    font.setBold(true);
                    grid->item(r, c)->setFont(font);
                    grid->item(r, c)->setBackground(grid->palette().button());
                }
}

// Opens the database in two steps and leaves the outcome in DBOpen, which FormCreate() reads right
// after. The current record must exist, since the first step is done through it.
void TfmEOG::OpenDatabase()
{
    WriteDebugLine(kLogWorkflow, QStringLiteral("Check Setup Database"));
    TGeneralData &g = GeneralData();
    g.DBOpen = Record()->EnsureCheckTable(QStringLiteral("EOG"));
    // If the check of the table fails, DBOpen is false and nothing is opened. If only the data
    // module is absent, DBOpen keeps the result of that check.
    if (!g.DBOpen || !m_forms.DM1) return;
    WriteDebugLine(kLogWorkflow, QStringLiteral("Open Database"));
    auto *record = new TEOGData(m_forms.DM1);
    g.DBOpen = m_forms.DM1->OpenDatabase(*record, QStringLiteral("EOG"));
    WriteDebugLine(kLogWorkflow, QStringLiteral("DB opened"));
}

// Reads the switches with ProgBoolBack(), so that each key stands in the ini after the first
// start, and fills the two channel boxes. Easy mode is only stored here and applied later by
// ApplyEasyMode().
void TfmEOG::ReadCreationSettings()
{
    m_session->EasyMode = ProgBoolBack(QStringLiteral("Controls"), QStringLiteral("Easy"));
    cbAutoRed->setChecked(ProgBoolBack(QStringLiteral("Controls"), QStringLiteral("AutoRed")));
    SetBeepOnJump(ProgBoolBack(QStringLiteral("Controls"), QStringLiteral("AllowBeep")));
    cbVPerDeg->setChecked(ProgBoolBack(QStringLiteral("Controls"), QStringLiteral("ShowVoltagePerDegree")));
    if (TExtInifile *ini = GeneralData().ProgIni) {
        const int camera = ini->ReadInteger(QStringLiteral("Controls"), QStringLiteral("AutoStartIRCam"), 0);
        ini->WriteInteger(QStringLiteral("Controls"), QStringLiteral("AutoStartIRCam"), camera);
        // The camera box has no entries yet, so an index could not be set. The wish is kept as a
        // property until SetupCamera() has filled the box; without an ini the property is missing
        // and reads as 0 there.
        cbIRCam->setProperty("Preselection", CameraPreselection(camera));
    }
    const QStringList items = ChannelMapItems(TEOGData::ChannelCount());
    for (QComboBox *box : {cbC1Map, cbC2Map}) {
        // Clearing and filling change the current index several times; the blocker keeps these
        // steps from being reported.
        const QSignalBlocker block(box);
        box->clear();
        box->addItems(items);
    }
    // The right eye starts on entry 1 and the left on entry 2, limited to the last entry. With two
    // entries both boxes show entry 1; with none the index is -1, which means no selection.
    cbC1Map->setCurrentIndex(std::min(1, cbC1Map->count() - 1));
    cbC2Map->setCurrentIndex(std::min(2, cbC2Map->count() - 1));
}

void TfmEOG::PrepareStandardProgram()
{
    TEOGData *record = Record();
    try {
        // Only a missing file is written, from the built-in program, so a standard program changed
        // by the operator is kept. It is then loaded in either case, which puts a new file through
        // the same path as an old one.
        if (!QFileInfo::exists(TEOGData::GetProfileFileName(QStringLiteral("std_di")))) {
            record->SetDefaultProgram(true);
            record->SaveProgram(QStringLiteral("std_di"));
        }
        record->LoadProgram(QStringLiteral("std_di"));
    } catch (const std::exception &e) {
        // The record keeps the built-in program; the operator sees why the file failed.
        ShowMessageText(QString::fromLocal8Bit(e.what()));
    }
}

// Creates the camera frame and decides by its answer whether the page shows a picture. With a
// camera the box lists the names and takes the stored preselection; without one the frame is
// deleted, the box offers only "Off", and the picture area and its button are hidden.
void TfmEOG::SetupCamera()
{
    {
        const QSignalBlocker block(cbIRCam);
        cbIRCam->clear();
    }
    m_camera = CreateCameraFrame(paIRCam, true);
    const bool cameras = m_camera && m_camera->HasCamera();
    if (!m_camera)
        WriteDebugLine(kLogVideo, QStringLiteral("Cam frame not assigned"));
    else if (cameras && !m_camera->GetCameraNames().isEmpty())
        WriteDebugLine(kLogVideo, QStringLiteral("Cam found: ") + m_camera->GetCameraNames().first());
    else
        WriteDebugLine(kLogVideo, QStringLiteral("Camframe found but no cams"));
    // Blocks the box for the rest of the method, through both branches, while entries are added
    // and the index is set.
    const QSignalBlocker block(cbIRCam);
    if (cameras) {
        auto *layout = new QVBoxLayout(paIRCam);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_camera);
        // Both callbacks use the window, so the camera must not outlive it; FormDestroy() deletes
        // it before the rest.
        m_camera->OnCameraChange = [this](TfrmCamera *, int) { UpdateIRCameraButton(); };
        m_camera->SetOnPupilNotify([this](const QString &Text) { HandlePupilMessage(Text); });
        const QString off = TranslateText(QStringLiteral("Off"));
        // The slots 0 to 20 are asked for names. Empty ones and those called "Off" in the current
        // language are left out, so the index in the box need not equal the slot.
        for (int slot = 0; slot <= 20; ++slot)
            if (const QString name = GetCameraName(slot); !name.isEmpty() && name != off) cbIRCam->addItem(name);
        const int preselected = cbIRCam->property("Preselection").toInt();
        // A stored preselection beyond the list, for example 3 when only two names were found,
        // falls back to the first entry.
        cbIRCam->setCurrentIndex(preselected < cbIRCam->count() ? preselected : 0);
        paIRCam->setVisible(true);
    } else {
        cbIRCam->addItem(TranslateText(QStringLiteral("Off")));
        delete m_camera;
        // Set to null so that FormDestroy() can delete the member again without harm.
        m_camera = nullptr;
        paIRCam->setVisible(false);
    }
    // Uses isHidden() because the window is not on the screen yet: isVisible() would be false here
    // even with a camera, and the button would vanish.
    btnIRCam->setVisible(!paIRCam->isHidden());
}

// Copies the delivered program files next to the operator's own. A file of the same name is kept,
// so a program that was just saved is not replaced. Folder and name are joined without a
// separator, so GetProfileDir() has to end with one. A failed copy is passed over and the start
// goes on.
void TfmEOG::CopyDeliveredPrograms()
{
    const QString target = TEOGData::GetProfileDir();
    const QDir source(ProgramDir());
    for (const QString &file : source.entryList({QStringLiteral("*.epf")}, QDir::Files))
        if (!QFileInfo::exists(target + file)) (void)QFile::copy(source.filePath(file), target + file);
}

void TfmEOG::FormDestroy()
{
    // Makes a second call do nothing, so that the devices are not released twice.
    if (m_destroyed) return;
    m_destroyed = true;
    // Both timers stop first; a tick during the steps below would meet a camera or devices that
    // are already gone.
    Clock->stop();
    SampleClk->stop();
    if (TExtInifile *ini = GeneralData().ProgIni)
        ini->WriteBool(QStringLiteral("Settings"), QStringLiteral("FullScreen"), isMaximized());
    // Deleting the frame also takes it out of its parent, so Qt does not delete it again with the
    // window. It goes before the session's devices because its callbacks reach into this window.
    delete m_camera;
    m_camera = nullptr;
    // The parallel port gets 1, the modules are reset, the record and the buffers go.
    m_session->Release();
    UnregisterForm(this);
}
