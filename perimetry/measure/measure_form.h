/*
 * Holds the whole state of a perimetry recording window: its settings pages, the links to
 * amplifier and stimulator, and the runs. A run of one of three kinds goes through
 * StartAcquisition; the impedance test, for example, first calls RequestStop, resets its step
 * state and then starts with kRunImpedance. The run state lives in the shared TAcqSession, while
 * settings, flags and progress are plain members that the getters expose. Pages have to exist
 * before the set-up methods fill them: InitImpedanceLabels puts its labels into the grid that
 * CreateImpedancePage lays out.
 */
#pragma once

#include "mfcommon/windows/acquisition/controls/channel_rows.h"
#include "mfcommon/windows/acquisition/core/impedance.h"
#include "mfcommon/windows/acquisition/core/measure_state.h"
#include "mfcommon/windows/acquisition/core/scope_rules.h"
#include "mfcommon/windows/acquisition/session/acq_session.h"
#include "perimetry/controls/dart_types.h"
#include "perimetry/record/scan_raw_data.h"
#include "platform/delphi/tcolor.h"

#include <QDialog>
#include <QList>
#include <QMap>
#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Only pointers and references to these types occur below, so their headers are not pulled into
// the files that include this one. A source file that calls their members has to include the real
// header itself, as the impedance page does for its buttons and labels.
class QButtonGroup;
class QCheckBox;
class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QStatusBar;
class QTabWidget;
class QTimer;
class QWidget;
class TAdc;
class TArtEye;
class TDartView;
class TExtInifile;
class THwCtrl;
class TScanMsg;
class TScope;
class TSyncMsgIO;
class TfrmCamera;

namespace mfcore {
class TAmplCtrl;
}

namespace perimetry {

class TScanData;

// "Measure": the acquisition window of the perimetry program. Made once at start, it owns the
// recording hardware and the link to the stimulation computer that shows the dartboard,
// greets the stimulator, downloads the stimulus programme whenever a setting changed and the
// window is idle, and keeps the acquisition settings in the program ini. The analysis window
// shows it modally; it ends with 10 (cycles accepted), 2 (none) or 9 (a cycle to preview).
class TfmMeasure : public QDialog
{
    Q_OBJECT

public:
    // QDialog's own results are 1 for Accepted and 0 for Rejected. These three values avoid both,
    // so a result that Qt sets by itself cannot pass for one of them.
    static constexpr int kAccepted = 10;
    static constexpr int kNothing = 2;
    static constexpr int kPreview = 9;
    // Channel numbers run from 1 up to and including this count, while the impedance label lists
    // hold channel n at index n - 1.
    static constexpr int kChannelCount = 6;
    // A size in bytes, not in samples. Samples are handled as uint16_t, so 2,000,000 bytes hold
    // 1,000,000 of them, and the 24,000 bytes of the display buffer would hold 12,000.
    static constexpr int kSampleBufferBytes = 2000000;
    static constexpr int kDisplayBufferBytes = 24000;
    static constexpr int kHandshakeTries = 5;
    // If each of the 5 tries waits its full 1500 ms, the handshake takes 7.5 s. Raising either
    // number lengthens that wait by the product of the two.
    static constexpr int kHandshakeWaitMs = 1500;
    static constexpr int kMClockMs = 2000;
    static constexpr int kSampleTimeoutMs = 4000;
    static constexpr int kModalTimerMs = 50;
    static constexpr int kOfflineTicksPerRequest = 4;
    static constexpr int kMaxElectrodes = 50;
    static constexpr int kStandardElectrodes = 4;
    // 500 is more than the 255 that a uint8_t entry of FTimeShifts can hold, so a value in
    // milliseconds must not be written there unconverted.
    static constexpr int kMaxTimeShiftMs = 500;

    explicit TfmMeasure(QWidget *Parent = nullptr);
    // Has to be defined in a source file where TAmplCtrl and TSyncMsgIO are complete types. A
    // destructor generated from this header would make the unique_ptr members delete types that
    // are only forward declared, and that does not compile.
    ~TfmMeasure() override;

    // ---- What the analysis window uses ----
    TScanRawData &GetRawData() { return *FRawData; }
    // Takes over the stimulus settings of a stored examination before a recording.
    void ApplyExamSettings(const TScanData &Record);
    // Shows the window modally; a window closed by its frame recorded nothing.
    int ShowModal();
    // Where FormShow places the window: the analysis window's place.
    void SetPlacement(const QRect &Place) { FPlacement = Place; }

    // ---- Creation, link and download ----
    void FormCreate();
    void FormDestroy();
    void FormShow();
    void FormResize();
    void InitAll();
    void BuildModeList();
    void SendStimCommand(uint8_t Code, uint8_t Reply, int PauseMs, int Length, const uint8_t *Data);
    void SendBreak();
    bool IsStimOffline() const;
    void OnStimMessage(uint8_t Code, const uint8_t *Data, int Count);
    void MClockHdlr();
    bool TestInit();
    void SendSequence();
    void SendSequenceData();
    void SendStimParams();
    void sbCalibrateClick(bool Pressed);
    void tsEnter(QWidget *Page);
    bool pcSettingsChanging(int NewIndex);
    void pcSettingsChange();
    void cbIRCameraClick(bool Checked);
    void StartCamera();
    void StopCamera();
    void DisplayHint(const QString &Hint);
    void ShowStatus(const QString &Text);
    void ShowError(const QString &Text);
    QString StatusText(int Panel) const;

    // ---- The run as far as these pages need it ----
    bool RequestStop(const QString &Reason);
    void StopAcquisition(bool ToIdle);
    void btnStopClick();
    void btnGoAnalyseClick();

    // ---- Set-ups the channel and impedance pages and the live display bring ----
    void BuildChannelRows();
    void SetupScopes();
    void InitImpedanceLabels();
    void ReadImpedanceSettings();
    void ProgramAmplifier();
    void LoadChannelSettings();
    void ShowChannelNames();
    // "Chan 1 - Only Artifacts" of the channel page.
    bool Artifact1Only() const;

    // ---- Settings (program ini, defaults file) ----
    void SettingChanged();
    void CriticalSettingChanged();
    TExtInifile &SettingsSource() const;
    // The pointer serves as its own flag: it is set exactly while defaults are the source, so
    // there is no second variable that could disagree with it.
    bool ReadingDefaults() const { return FDefaultsSource != nullptr; }
    void cbOpTypeChange(QObject *Sender);
    void rgModeSelChange(QObject *Sender);
    void meModeSelDblClick();
    void ResGrpClick();
    void UpdateModeDisplay();
    void cbDeviceSelChange(QObject *Sender);
    bool SelectStimDevice();
    void cbMonSizeChange(QObject *Sender);
    void edScrHeightChange();
    // The exit handlers return bool to fit the std::function<bool()> kept per edit in
    // FExitHandlers. One that takes an argument, such as edLightExit, fits only once that argument
    // is bound, for example in a lambda.
    bool edScrHeightExit();
    void edEyeDistChange();
    bool edEyeDistExit();
    void edVAngleChange();
    void rgSRateClick(QObject *Sender);
    void udSampleRateClick(QObject *Sender);
    void cbCTimeSelectChange(QObject *Sender);
    void cbXRangeChange();
    void tbArtLvlChange(QSlider *Sender);
    bool edArtMaxExit();
    void cbAutoClick();
    void edCycleCntChange();
    bool edCycleCntExit();
    void cbElecChange();
    bool cbElecExit();
    void btnDelElecClick();
    void btnDefaultClick();
    void LoadRecordSettings();
    void LoadControlSettings();

    // ---- Stimulus page, dark segments and eye ----
    void LoadStimulusSettings();
    void InitStimulusPage();
    void InitTestsPage();
    void cbColoredClick();
    void btnColorDlgClick();
    void edFixGrayChange();
    bool edLightExit(QLineEdit *Edit);
    void cbStillBioClick();
    void cbEnumerateClick();
    void cbEdgeEnblClick();
    void cbFixBlinkClick();
    void rgFTypeClick();
    void edFixSizeChange();
    bool edFixSizeExit();
    void cbPatternChange(QObject *Sender);
    void cbPatternTypeChange(QObject *Sender);
    void gbTimeShiftExit();
    bool edTimeShiftExit();
    void dvTestSegClick(Qt::MouseButton Button, int Segment);
    void btnSelAllClick();
    void btnClrAllClick();
    void cbEyeChange(QObject *Sender);

    // ---- State, for the run and the tests ----
    mfwindows::TAcqState State() const { return FSession->State(); }
    // Writes the state straight into the session without passing through StartAcquisition or
    // StopAcquisition, so whatever those two arrange around a state change is not done here.
    void SetStateForTest(mfwindows::TAcqState State) { FSession->SetState(State); }
    // The const covers the window only. The caller gets a session it can change, and State() shows
    // a change of state at once because both use the same object.
    mfwindows::TAcqSession &Session() const { return *FSession; }
    bool TestMode() const { return FTestMode; }
    bool AliveReceived() const { return FAliveReceived; }
    bool SettingsChangedFlag() const { return FSettingsChanged; }
    bool DataLostFlag() const { return FDataLost; }
    bool EditChanged() const { return FEditChanged; }
    bool HasStimulationComputer() const { return FHasStimPC; }
    float StimFrameFreq() const { return FStimFrameFreq; }
    uint16_t StimVersion() const { return FStimVersion; }
    uint16_t StimDevices() const { return FStimDevices; }
    int OfflineTicks() const { return FOfflineTicks; }
    const std::array<uint8_t, 241> &TimeShifts() const { return FTimeShifts; }
    uint64_t DarkSet() const;
    int MaxArtifacts() const { return FMaxArtifacts; }
    int AutoCycles() const { return FAutoCycles; }
    const mfwindows::TArtifactThresholds &ArtifactLimits() const { return FArtLimits; }
    // A reference to the member, not a copy, and the same holds for the next two getters. The text
    // follows when the section changes, so a caller that still needs the old name must copy it
    // first.
    const QString &ModeSection() const { return FModeSection; }
    const QString &MonitorSection() const { return FMonitorSection; }
    const QString &AmplSection() const { return FAmplSection; }
    int DefCorrTime() const { return FDefCorrTime; }
    float ViewAngle() const { return FViewAngle; }
    float ScreenHeight() const { return FScreenHeight; }
    float EyeDistance() const { return FEyeDistance; }
    int HraLineOffset() const { return FHraLineOffset; }
    // Light, dark, background and fixation colour.
    std::array<TColor, 4> StimColors() const { return {FColorL, FColorD, FColorB, FColorF}; }
    uint16_t SelectedDevice() const;
    int SloInput() const { return FSloInput; }
    int SloOutput() const { return FSloOutput; }
    // This getter and the three after it lend a pointer and hand over no ownership. The members
    // behind them start out empty, so a caller has to reckon with null.
    TScanMsg *ScanLink() const { return FScanMsg; }
    TSyncMsgIO *SyncLink() const { return FSyncMsgIO.get(); }
    mfcore::TAmplCtrl *AmplCtrl() const { return FAmplCtrl.get(); }
    TfrmCamera *CameraFrame() const { return FCamera; }
    int FlashCount() const { return FFlashCount; }

    // ---- Controls ----
    QTabWidget *pcSettings;
    // These control pointers have no initial value here, unlike btnImpRun and its neighbours
    // further down. They may be read only after the creation of the controls has assigned them.
    QWidget *tsRecord;
    QWidget *tsControls;
    QWidget *tsStimulus;
    QWidget *tsChannels;
    QWidget *tsImpedance;
    QWidget *tsTests;
    QStatusBar *sbStatus;
    std::array<QLabel *, 3> sbPanels{};
    QTimer *MClock;
    QTimer *AdcClock;
    QTimer *SampleTOUT;
    QTimer *ModalTimer;

    // Control panel.
    QWidget *paCtrls;
    QComboBox *cbOpType;
    QLabel *lbOpType;
    QComboBox *rgModeSel;
    QPlainTextEdit *meModeSel;
    QComboBox *cbDeviceSel;
    QComboBox *cbEye;
    QPushButton *btnStartTest;
    QPushButton *btnStartNext;
    QPushButton *btnBioSignal;
    QPushButton *btnStop;
    QPushButton *btnGoAnalyse;
    QPushButton *sbCalibrate;
    QPushButton *btnDefault;

    // Record page.
    TScope *MScope;
    QWidget *paTestInfo;
    QWidget *paIRCam;
    QCheckBox *cbIRCamera;
    QComboBox *cbXRange;
    QLabel *lbRdy;
    QLabel *lbYAxis;
    QProgressBar *ggProgress;
    QLabel *Progress;
    QLabel *lbTRest;
    QLabel *lbACnt;
    QSlider *tbArtLvlMax;
    QSlider *tbArtLvlMin;
    QLabel *lbArtLvlMax;
    QLabel *lbArtLvlMin;
    QCheckBox *cbChainArtLvls;
    QLineEdit *edArtMax;

    // Controls page.
    QGroupBox *gbMonitor;
    QComboBox *cbMonSize;
    QLineEdit *edScrHeight;
    QLineEdit *edEyeDist;
    QLineEdit *edVAngle;
    QLineEdit *edFreq;
    QGroupBox *gbSampleRate;
    QGroupBox *rgSRate;
    QRadioButton *rbVar;
    QRadioButton *rb1kHz;
    QSpinBox *udSampleRate;
    QLineEdit *edSampleRate;
    QLabel *lbSampleRate;
    QComboBox *cbCTimeSelect;
    QLabel *lbCTime;
    QLabel *lbPlotInfo;
    QLabel *lbVSampleDist;
    QLabel *lbVSampleFreq;
    QLabel *lbVFrameFreq;
    QLabel *lbVCycleTime;
    QLabel *lbTotal;
    QLabel *lbProposedCycles;
    QGroupBox *ResGrp;
    QCheckBox *cbAuto;
    QLineEdit *edCycleCnt;
    QComboBox *cbElec;
    QPushButton *btnDelElec;

    // Stimulus page.
    QCheckBox *cbColored;
    QWidget *paCols;
    QLabel *lbLc;
    QLabel *lbDc;
    QLabel *lbBc;
    QLabel *lbFc;
    QPushButton *btnColorDlg;
    QWidget *paGrayEdits;
    QLineEdit *edLight;
    QLineEdit *edDark;
    QLineEdit *edBK;
    QLineEdit *edFixGray;
    QCheckBox *cbStillBio;
    QCheckBox *cbEnumerate;
    QCheckBox *cbEdgeEnbl;
    QLabel *LabPattern;
    QComboBox *cbPattern;
    QLabel *lbPatternType;
    QComboBox *cbPatternType;
    QGroupBox *rgFType;
    // The group box rgFType is only the visible frame; this object ties the buttons together and
    // maps them to ids. A QButtonGroup is no widget and cannot be put into a layout.
    QButtonGroup *FTypeButtons;
    QLineEdit *edFixSize;
    QCheckBox *cbFixBlink;
    QGroupBox *gbTimeShift;
    QComboBox *cbTimeShift;
    QWidget *paTimeShift;
    QLineEdit *edTimeShift;

    // Tests page.
    QGroupBox *gbDarkSegs;
    QLabel *lbDarkHint;
    TDartView *dvTest;
    QPushButton *btnSelAll;
    QPushButton *btnClrAll;
    QGroupBox *gb3DVECPs;

    // Channels and impedance pages (their rows come with their set-ups).
    QLabel *lbImpInfo;
    QGroupBox *rgImpChan;

    // ---- Channels page, impedance test and take-over (measure_channels.cpp,
    // measure_impedance.cpp, measure_takeover.cpp) ----
    using TChannelRow = mfwindows::TChannelRow;
    // Channels page.
    void ShowChannelSettings();
    void ChangeChannels(QCheckBox *Box);
    void ChannelNameChanged(QLineEdit *Edit);
    void ChannelRangeChanged();
    void cbLFChange(QComboBox *Box);
    void cbHFChange(QComboBox *Box);
    void btnAmplSetClick();
    void btnCopyChansClick();
    void cbArtifact1ChClick();
    const QList<TChannelRow> &ChannelRows() const { return FChannelRows; }
    // One more than the largest range entry among the enabled range lists.
    int MaxRangeIndex() const { return FMaxRangeIndex; }
    int StimBsRes() const { return FStimBsRes; }
    // Impedance page and test.
    void btnImpRunClick();
    // Start and stop are connected in CreateImpedancePage by member pointer, so a signature that
    // no longer fits is reported at compile time. The bool that clicked carries is dropped, since
    // neither handler takes an argument.
    void btnImpStopClick();
    // Back to the start of the page when a run returns to idle.
    void EndImpedanceTest();
    // Buffer holds Count samples; the first 500 count.
    void ShowImpedance(const uint16_t *Buffer, QLabel *Label, int Channel, int Count = 500);
    // The channel number from 1, or 0 when no button is checked. It comes from the button's text
    // and not from its id: with channels 2 and 5 under test, id 1 is the button labelled 5.
    int TestedChannel() const;
    bool ImpedanceReference() const { return FImpStep.Toggle != 0; }
    // Set anew at each start by btnImpRunClick, from the number of polls that
    // CountedImpedancePolls gives for the configured repetitions.
    int ImpedanceCountdown() const { return FImpStep.Countdown; }
    const mfwindows::TImpedanceLimits &ImpedanceLimits() const { return FImpLimits; }
    // The three lists are empty until InitImpedanceLabels has run. Reference labels are made for
    // every amplifier kind and merely hidden where they do not apply, so the lists have equal
    // length and one index serves them all.
    const QList<QLabel *> &ImpedanceNames() const { return FImpNames; }
    const QList<QLabel *> &ActiveImpedances() const { return FImpActive; }
    const QList<QLabel *> &ReferenceImpedances() const { return FImpReference; }
    // The plain button texts, such as "2" and "5". btnImpRunClick compares them with channel
    // numbers turned into strings, so a button must carry the bare number and no further text.
    QStringList TestedChannelItems() const;
    // Take-over: the report of the last one, as shown.
    const QString &TakeOverReport() const { return FTakeOverReport; }

    QPushButton *btnAmplSet = nullptr;
    QPushButton *btnCopyChans = nullptr;
    QCheckBox *cbArtifact1Ch = nullptr;
    QWidget *paImpedance = nullptr;
    QLabel *lbImpChannel = nullptr;
    QLabel *lbVal = nullptr;
    QLabel *lbRefImp = nullptr;
    QLabel *lbTesting = nullptr;
    QLabel *lbCurrent = nullptr;
    QPushButton *btnImpRun = nullptr;
    QPushButton *btnImpStop = nullptr;
    // Ids run from 0 without gaps in the order of the tested channels, whatever their numbers are.
    // The next tested channel is therefore id + 1, and SelectTestedChannel does nothing for an id
    // past the end.
    QButtonGroup *ImpChanButtons = nullptr;

private:
    QWidget *CreateChannelsPage();
    QWidget *CreateImpedancePage();
    // Builds the radio buttons from scratch, so an earlier selection is lost. TestedChannel() then
    // returns 0 until a button is selected again.
    void SetTestedChannels(const QList<int> &Channels);
    void SelectTestedChannel(int Index);
    void SampleImpedanceChannel();
    void SwitchImpedanceTest();
    void ApplyChannelRow(int Channel, bool Active);
    uint32_t CheckedChannels() const;
    bool RunTakeOver(const TScanData &Record);
    void TakeOverStimulus(const TScanRawData &Stored);

    QList<TChannelRow> FChannelRows;
    bool FFillingRows = false;
    int FMaxRangeIndex = 0;
    QList<QLabel *> FImpNames;
    QList<QLabel *> FImpActive;
    QList<QLabel *> FImpReference;
    mfwindows::TImpedanceLimits FImpLimits;
    // Replaced as a whole at each start so that nothing of the last test carries over. A field
    // added to the type needs a default that is right for the start of a test.
    mfwindows::TImpedanceStep FImpStep;
    int FTakeOverNesting = 0;
    QString FTakeOverReport;

protected:
    void closeEvent(QCloseEvent *Event) override;
    // Qt calls this for objects on which the window is installed as a filter. Returning true keeps
    // the event from the watched control; false lets it through.
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void moveEvent(QMoveEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void showEvent(QShowEvent *Event) override;

private:
    // measure_controls.cpp
    void CreateControls();
    QWidget *CreateControlPanel();
    QWidget *CreateRecordPage();
    QWidget *CreateControlsPage();
    QWidget *CreateStimulusPage();
    QWidget *CreateTestsPage();
    void ConnectControls();
    // The handler is kept beyond the call that registers it, so a lambda passed here must not
    // capture local variables by reference.
    void SetExitHandler(QLineEdit *Edit, std::function<bool()> Handler);
    // measure_create.cpp
    void OpenAdc();
    void InitAmplifier();
    void InitGateControl();
    void InitArtEye();
    void ReadFlashCount();
    void OpenStimulatorLink();
    void Handshake();
    void CreateCamera();
    void ReadSloSection();
    // measure_link.cpp
    void Pause(int Ms);
    void HandleAlive(const uint8_t *Data, int Count);
    void FillDeviceList();
    void RecordStimParams(const QByteArray &Pattern);
    // settings
    void WriteProgString(const QString &Section, const QString &Key, const QString &Value);
    void WriteProgInteger(const QString &Section, const QString &Key, int Value);
    void WriteProgBool(const QString &Section, const QString &Key, bool Value);
    void ShowViewAngle(double Angle, bool FireChange);
    void ApplyTimeWindow();
    void LoadElectrodeList();
    int CurveMsOfEntry(int Index) const;
    void SetSamplesPerFrame(int Value, bool ByOperator);
    void ShowColors();
    QString TimeShiftSection() const;
    bool FocusedEditAccepts();

    // Members are destroyed in reverse order of declaration: FSyncMsgIO goes first, then the
    // amplifier control, the session and last the raw data, unless one was reset before. FSession
    // is created together with the window object; the other three start empty.
    std::unique_ptr<TScanRawData> FRawData;
    // The board, its buffers, the artificial eye and the run state of a recording.
    std::unique_ptr<mfwindows::TAcqSession> FSession = std::make_unique<mfwindows::TAcqSession>();
    std::unique_ptr<mfcore::TAmplCtrl> FAmplCtrl;
    // Destroying the window's members does not delete what a raw pointer refers to. The lifetime
    // of this object, and of the two other raw ones below, has to be settled by a parent or an
    // explicit delete.
    THwCtrl *FHwCtrl = nullptr;
    TScanMsg *FScanMsg = nullptr;
    std::unique_ptr<TSyncMsgIO> FSyncMsgIO;
    TfrmCamera *FCamera = nullptr;
    TExtInifile *FDefaultsSource = nullptr;
    // Keyed by the address of the edit, so an entry means something only while that edit exists.
    // Look entries up with find or contains: operator[] would insert an empty function for an
    // unknown edit, and calling that throws.
    QMap<QLineEdit *, std::function<bool()>> FExitHandlers;
    QRect FPlacement;
    QRect FPinned;
    QWidget *FLastPage = nullptr;

    bool FTestMode = false;
    bool FHasStimPC = false;
    bool FAliveReceived = false;
    bool FInTestInit = false;
    bool FSettingsChanged = false;
    bool FDataLost = false;
    bool FEditChanged = false;
    bool FIdleRequested = false;
    bool FInExitHandler = false;
    QString FStopReason;
    float FStimFrameFreq = 0;
    uint16_t FStimVersion = 0;
    uint16_t FStimDevices = 0;
    std::array<uint8_t, 241> FTimeShifts{};
    int FOfflineTicks = 0;
    // ScopeZoom() reports the first entry only; the other two have no getter.
    std::array<double, 3> FZoom{1.0, 1.0, 1.0};
    int FFlashCount = 10;
    int FSloInput = 1;
    int FSloOutput = 2;
    bool FSloRgbSync = false;

    QString FModeSection;
    QString FMonitorSection;
    QString FAmplSection;
    int FMaxArtifacts = 1000;
    mfwindows::TArtifactThresholds FArtLimits;
    int FAutoCycles = 1;
    int FDefCorrTime = 0;
    float FScreenHeight = 275;
    float FEyeDistance = 0;
    float FViewAngle = 30;
    int FStimBsRes = 1;
    int FHraLineOffset = 0;
    // A Delphi TColor keeps red in its lowest byte (0xBBGGRR). The fixation colour 0xFF is
    // therefore pure red, not blue, and a value must be converted before it is used as a Qt
    // colour.
    TColor FColorL = 0xFFFFFF;
    TColor FColorD = 0;
    TColor FColorB = 0;
    TColor FColorF = 0xFF;
    bool FFilling = false;

    // ---- The run: record cycles and biosignal, the live display, the preview ----
public:
    // One of these goes into StartAcquisition as Kind. RunKind() already gives kRunBiosignal
    // before the first run, so it does not tell whether a run is on; State() has to be asked for
    // that.
    static constexpr int kRunBiosignal = 1;
    static constexpr int kRunRecord = 2;
    static constexpr int kRunImpedance = 3;
    static constexpr int kTickSamples = 6000;
    // The stop wait ends after this many passes or this long at the latest.
    static constexpr int kStopWaitPasses = 40;
    // Both limits meet at 50 ms a pass, as 40 passes of 50 ms make 2000 ms. With quicker passes
    // the count ends the wait, with slower ones the time does.
    static constexpr int kStopWaitMs = 2000;
    static constexpr int kLostDataIntervalMs = 1000;

    void btnStartTestClick();
    void btnStartNextClick();
    void btnBioSignalClick();
    void FormActivate();
    void AdcClockTimer();
    void SampleTOUTTimer();
    void ModalTimerTimer();
    // The state that belongs to the kind of run has to be ready before this call. btnImpRunClick
    // sets the tested channel and the countdown first, so that sampling does not begin with those
    // of the last test.
    void StartAcquisition(int Kind, const QString &Text);
    void RestartAtStep(int Step);
    void AcceptCycle();
    void ExtractResponses();
    void ResetProgress(int Maximum, const QString &Text);
    void SetProgress(int Value);
    void ShowRest(int SamplesLeft);
    void SetArtifactCount(int Count);
    // The live display.
    void UpdateScopeScale();
    void ShowScopeMarkers();
    void SetScopeZoom(double Zoom);
    void SetScopeGrid(int Style);
    void ScpDSPClick();
    void MLabelClick(int Channel, Qt::MouseButton Button, Qt::KeyboardModifiers Modifiers);
    // The artificial eye of "ArtBio" in the program ini.
    void LoadArtBioSettings();
    bool ArtBioEnabled() const { return FArtBioEnabled; }
    bool AccDemo() const { return FAccDemo; }
    // Replaces the amplitude the settings give a segment 1..241 (volts); dark segments stay silent.
    void SetArtSegmentAmplitude(int Segment, double Volts);

    // Channels sampled (bit n-1 = channel n): the active channels; the recorded ones and
    // channel 1 when it only serves the artifact check.
    uint32_t AcquisitionMask() const;
    // Volts per digit of channel 1..6: its range / 2047.5.
    double ChannelGain(int Channel) const;
    // True while the extraction or the stop wait runs: the run's buttons and the pages refuse.
    bool RunBusy() const { return FRunBusy > 0; }

    int RunKind() const { return FRunKind; }
    int CyclesLeft() const { return FCyclesLeft; }
    int HalfMarker() const { return FHalfMarker; }
    bool PreviewPending() const { return FPreviewPending; }
    int Beeps() const { return FBeeps; }
    double ScopeZoom() const { return FZoom[0]; }
    int ProgressMaximum() const { return FProgressMax; }

    QMenu *ScopePopup = nullptr;
    QList<QAction *> ScpZoomItems;
    QList<QAction *> ScgGridItems;
    QAction *ScpDSP = nullptr;
    // Indices run from 0 to 5, so a channel number counted from 1 has to be lowered by one first;
    // channel 6 would otherwise reach past the end.
    std::array<QLineEdit *, kChannelCount> MLabels{};

protected:
    void changeEvent(QEvent *Event) override;

private:
    // measure_run.cpp
    void ConnectRunControls();
    // Dest must have room for Count samples, which is twice as many bytes: a full tick of
    // kTickSamples, 6000, needs 12,000 bytes.
    int ReadRunSamples(int Channel, uint16_t *Dest, int Count);
    void SendStart(int Step, uint8_t Mode);
    void StopWait();
    void CycleEnd();
    void NoteLostData(int Lost);
    void FlushLostData(bool Force);
    void Beep();
    QString ScanText(const QString &Suffix = QString()) const;
    // measure_impedance_run.cpp: the impedance run's part of the loop.
    uint32_t ImpedanceMask() const;
    void StartImpedanceSampling();
    void ImpedancePoll(int Count);
    // measure_artbio.cpp
    void PrepareArtEye();
    // measure_scope.cpp
    void CreateScopeControls();
    void AppendToScope(int Rows, uint32_t Mask);

    // Counts the extraction and the stop wait; the tab bar is locked meanwhile.
    class TRunBusy
    {
    public:
        // Ties the busy count to a scope, so an early return or an exception cannot leave the
        // window busy. With nested objects RunBusy() stays true until the outermost one is gone.
        explicit TRunBusy(TfmMeasure &Window);
        ~TRunBusy();
        // A copy would run a second destructor without a constructor having counted up for it, and
        // the count would end too low.
        TRunBusy(const TRunBusy &) = delete;
        TRunBusy &operator=(const TRunBusy &) = delete;

    private:
        // Being a reference, it obliges the guard to end before the window does, as a local
        // variable in one of the window's own methods would.
        TfmMeasure &m_window;
    };

    int FRunKind = kRunBiosignal;
    int FCyclesLeft = 0;
    int FHalfMarker = 0;
    bool FPreviewPending = false;
    bool FSamplesSeen = false;
    int FRunBusy = 0;
    int FBeeps = 0;
    // Starts at 1 and not 0, so a percentage worked out before a maximum is set does not divide by
    // zero.
    int FProgressMax = 1;
    // -1 lies outside 0 to 100 and so cannot be mistaken for a percentage already shown.
    int FProgressPercent = -1;
    int FLostPending = 0;
    // Needs 64 bits if it takes a clock time: the milliseconds since 1970 are far beyond the range
    // of a 32-bit int.
    qint64 FLostLastMs = 0;
    bool FLostLogged = false;
    bool FArtBioEnabled = false;
    bool FAccDemo = false;
    double FArtVolts = 0;
    // 241 elements for segments 1 to 241, so the number of the last segment is no valid index.
    // FArtOverridden is kept beside it because 0 V is a possible amplitude: by the value alone, an
    // override of 0 would look like none.
    std::array<double, 241> FArtOverride{};
    std::array<bool, 241> FArtOverridden{};
};

} // namespace perimetry
