#pragma once

#include "mfcommon/windows/acquisition/controls/channel_rows.h"
#include "mfcommon/windows/acquisition/core/impedance.h"
#include "mfcommon/windows/acquisition/core/measure_state.h"
#include "mfcommon/windows/acquisition/core/scope_rules.h"
#include "mfcommon/windows/acquisition/core/stimulus_rules.h"
#include "mfcommon/windows/acquisition/session/acq_session.h"
#include "mfcommon/windows/analysis/measure_window.h"
#include "platform/delphi/tcolor.h"

#include <QDialog>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPainter;
class QRect;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QStatusBar;
class QTimer;
class QWidget;
class TAdc;
class TArtEye;
class TCombView;
class TExtInifile;
class TGraph2D;
class THwCtrl;
class TScanMsg;
class TScanRawData;
class TSyncMsgIO;
class QKeyEvent;
class TfrHRA2;
class TfrVCImg;
class TfrZQSLO;

namespace mfcore {
class TAmplCtrl;
}

namespace mfwindows {

class TMeasureHost;
class TfmCamera;
struct TFilterBoxSignals;
struct TStimBlockInput;

// The acquisition window of the multifocal program: it owns the recording hardware and the
// stimulator link, keeps the stimulation computer in view, offers the acquisition settings on
// its pages and collects the takes of a recording. Made once at start, shown modally by the
// analysis window for every recording and ended by done() with a TMeasureResult.
class TfmMeasure : public QDialog, public TMeasureWindow
{
    Q_OBJECT

    // ---- Eye images, raw-signal tools, the camera window and adopting a check's settings ----
public:
    // Takes the recording settings of Source over through the controls' own handlers and shows
    // what changed. Raises EAbort when the check's stimulator is unknown or not running. A raw
    // bio file (FromRawFile) brought its frame rate with its alive answer and carries no
    // artifact level: both stay as the window has them.
    void ApplyCheckSettings(const TScanRawData &Source, bool FromRawFile);
    int AdoptNesting() const { return FAdoptNesting; }
    void cbIRCameraClick(QObject *Sender);
    void OpenImageFrame();
    void LayoutRecordPage();
    void FormResize();
    void FrameFixationMoved(QObject *Sender, const TFixRecord &Fixation);
    void FrameScanGeometryChanged(QObject *Sender, int Scale, int XOffset, int YOffset);
    void FrameArtifact(QObject *Sender);
    void ManagePatientImages(QObject *Sender);
    // The open image source; none while closed.
    TfrVCImg *VisucamFrame() const;
    TfrHRA2 *HRA2Frame() const;
    TfrZQSLO *SLOFrame() const;
    TfmCamera *CameraWindow() const;
    void cbManualBioClick(QObject *Sender);
    void btnExportBioClick(QObject *Sender);
    void btnImportBioClick(QObject *Sender);
    void btnSigFilterClick(QObject *Sender);
    void GetSegmentTakes(int Channel, TFilterBoxSignals &Signals);
    void cbFilterBatchesChange(QObject *Sender);
    void Button1Click(QObject *Sender);
    void sbStatusDrawPanel(QPainter &Canvas, int Panel, const QRect &Rect);
    QLabel *lbFilterBatches = nullptr;
    QCheckBox *cbManualBio = nullptr;

protected:
    void resizeEvent(QResizeEvent *Event) override;

private:
    void CreateImageControls();
    void ShowFrameFixation(QObject *Frame);
    void FreeImageFrame(QWidget *Frame);
    int FAdoptNesting = 0;
    QString FAdoptReport;
    QWidget *FImageFrame = nullptr;
    QBoxLayout *FFrameSlot = nullptr;
    TfmCamera *FCameraWindow = nullptr;
    bool FInCameraClick = false;
    std::vector<std::vector<float>> FProviderSources;
    std::vector<std::vector<float>> FProviderFiltered;
    std::vector<float> FProviderResult;
    // ---- end of eye images, raw-signal tools and adopting ----

public:
    static constexpr int kChannelBuffers = 6;
    static constexpr int kSampleBufferBytes = 2000000;
    static constexpr int kDisplayBufferFloats = 6000;
    static constexpr int kHandshakeTries = 5;
    static constexpr int kHandshakeWaitMs = 1500;
    static constexpr int kMClockMs = 2000;
    static constexpr int kAdcClockMs = 100;
    static constexpr int kSampleTimeoutMs = 4000;
    static constexpr int kOfflineTicksPerRequest = 4;

    explicit TfmMeasure(TMeasureHost *Host = nullptr, QWidget *Parent = nullptr);
    ~TfmMeasure() override;

    // The host may come later (the analysis window is made after this window).
    void SetHost(TMeasureHost *Host) { FHost = Host; }
    TMeasureHost *Host() const { return FHost; }

    TScanRawData &RawData() override { return *FRawData; }
    TAcqState AcqState() const { return FSession->State(); }
    TAcqSession &Session() const { return *FSession; }
    TOpKind OpKind() const { return FOpKind; }
    bool StimAlive() const { return FStimAlive; }
    const TStimRecord &StimRecord() const { return FStimRecord; }
    int OfflineTicks() const { return FOfflineTicks; }
    bool SettingsChanged() const { return FSettingsChanged; }
    bool DataLost() const { return FDataLost; }
    bool FieldEditPending() const { return FFieldEditPending; }
    bool StopRequest() const { return FStopRequest; }
    bool PreviewPending() const { return FPreviewPending; }
    bool ShowPreview = false;
    int CrtZoom() const { return FCrtZoom; }
    bool LedMode() const { return FLedMode; }
    const QString &ModeSection() const { return FModeSection; }
    const QString &AmplSection() const { return FAmplSection; }
    const QString &StimSection() const { return FStimSection; }
    // The settings source of the loaders: the program ini, or the default-values file while
    // default values are loaded.
    TExtInifile &SettingsSource() const;
    bool LoadingDefaults() const { return FDefaultsSource != nullptr; }
    TScanMsg *ScanMsg() const { return FScanMsg.get(); }
    TSyncMsgIO *SyncMsgIO() const { return FSyncMsgIO.get(); }
    TExtInifile *LedProfiles() const { return FLedProfiles.get(); }
    const QString &ActivityText() const { return FActivityText; }
    QString StatusText(int Panel) const;
    // The settings pages in the order of the page bar.
    QWidget *Page(int Index) const;
    int ActivePageIndex() const;
    QPushButton *PageButton(int Index) const;
    void SetAcqStateForTest(TAcqState State, TOpKind Kind, const QString &Activity);

    // The analysis window's view of this window (measure_window_impl.cpp).
    int ShowModal() override;
    void ClearTakes() override;
    void AdoptCheckSettings(const TScanData &Check) override;

    // Life cycle.
    void FormCreate();
    void InitHardware();
    void FormShow();
    void FormActivate();
    bool FormCloseQuery();
    void btnGoAnalyseClick(QObject *Sender);
    void FormDestroy();
    void WMPreview();
    void tsEnter(QWidget *Page);
    void SettingChanged();
    void CriticalSettingChanged();
    void SetStatusText(int Panel, const QString &Text);
    void DisplayHint(const QString &Hint);

    // Stimulator messages.
    bool SendStimCommand(uint8_t Command, uint8_t Expected, const uint8_t *Data, int Length, int WaitMs);
    void StimMessage(QObject *Sender, uint8_t Command, const uint8_t *Data, int Count);
    bool IsStimOffline() const;
    void MClockHdlr();
    // "Cycles : n (Min: m)" and the Continue button for the valid takes.
    void ShowCycleCount();
    bool SendFixText(const QString &Text);
    bool SendAliveRequest();

    // Operation types, modes and default values.
    void BuildOpModeList();
    void cbOpTypeChange(QObject *Sender);
    void rgModeSelChange(QObject *Sender);
    void meModeSelDblClick(QObject *Sender);
    void btnDefaultClick(QObject *Sender);

    // Acquisition.
    bool ConfirmStop(const QString &Text);
    bool TestInit();
    void StopAcquisition(bool Finish);
    bool ClearTakes(bool WithoutQuestion);
    void ApplyAutoPreFilter();

    // Set-ups and loaders of the settings pages.
    void LoadIntensityTable();
    void FillLedProfiles();
    void edSVoltageChange(QObject *Sender);
    void cvFixSelCombClick(QObject *Sender, int Segment);
    void BuildChannelRows();
    void InitScopes();
    void LoadModeSettings();
    void InitStimulusPage();
    void InitTestErgPage();
    void BuildImpedancePanel();
    void InitTestsPage();
    void btnAmplSetClick(QObject *Sender);
    void pcSettingsChange(QObject *Sender);
    bool pcSettingsChanging(int NewIndex);
    void CloseImageFrame();
    void ApplyModeSettings();
    void ShowRestTime(int Remaining);
    int TotalTime() const { return FTotalTime; }
    void ResGrpClick(QObject *Sender);
    void cbCTimeSelectChange(QObject *Sender);
    int ProposedCycleCount() const;
    void SetEyeDistance(float Distance);
    float EyeDistance() const { return FEyeDistance; }
    float ScreenHeight() const { return FScreenHeight; }
    void Select1kHzSampling();
    bool Sampling1kHz() const { return F1kHz; }
    int DefCorrTime() const { return FDefCorrTime; }
    bool SettingsValid() const { return FSettingsValid; }
    void edEyeDistChange(QObject *Sender);
    void edEyeDistExit(QObject *Sender);
    void edVAngleChange(QObject *Sender);
    void edVAngleExit(QObject *Sender);
    void edEnter(QObject *Sender);
    void rgSRateClick(QObject *Sender);
    void udSampleRateClick(QObject *Sender);
    void cbAutoClick(QObject *Sender);
    void edCycleCntChange(QObject *Sender);
    void edCycleCntExit(QObject *Sender);
    void edFreqChange(QObject *Sender);
    void edFreqExit(QObject *Sender);
    void LoadScopeSettings();
    bool SelectStoredStimDevice();
    void LoadStimulusSettings();
    void LoadChannelSettings();
    void LoadTestErgSettings();
    void cbDeviceSelChange(QObject *Sender);

    // The change mark of a numeric field: its exit handler takes the typed value.
    void MarkFieldEdit() { FFieldEditPending = true; }
    // An edit's exit handler, run when it loses the focus and by Enter in it.
    void SetExitHandler(QLineEdit *Edit, std::function<void(QObject *)> Handler);

    // Stimulator programming, the acquisition run and the test ERG.
    bool ProgramSequence();
    bool ProgramStimulus();
    bool SendSequenceBytes();
    void Acquire(TOpKind Kind, const QString &Activity);
    void AcquireFromStep(int Step);
    void AdcClockTimer();
    void SampleTOUTTimer();
    void btnStartTestClick(QObject *Sender);
    void btnStartNextClick(QObject *Sender);
    void btnBioSignalClick(QObject *Sender);
    void btnStopClick(QObject *Sender);
    void btnPauseClick(QObject *Sender);
    void FormKeyDown(QKeyEvent *Event);
    void ExtractTakeResponses(int Take);
    void UpdateOnlineAverage();
    void UpdateSloResults();
    void InitProgress(int Max, const QString &Text);
    void SetProgress(int Value);
    void btnTestERGClick(QObject *Sender);
    void btnBaseWaveClick(QObject *Sender);
    void edERGcntChange(QObject *Sender);
    void edERGcntExit(QObject *Sender);
    void edWaveLenChange(QObject *Sender);
    void edImpactChange(QObject *Sender);
    void rgWaveFormClick(QObject *Sender);
    void gbArtEyeExit(QObject *Sender);
    void cvTestsCombClick(QObject *Sender, int Segment);
    void btnSelAllClick(QObject *Sender);
    void btnClrAllClick(QObject *Sender);
    void cbOffSegsWhiteClick(QObject *Sender);
    void gbBlackSegsEnter(QObject *Sender);
    void gbBlackSegsExit(QObject *Sender);
    void FrameDarkSegmentsChanged(QObject *Sender, const std::array<uint8_t, 31> &Segments);
    int OnlineAverageCount() const { return FOnlineCount; }
    int HalfState() const { return FHalfState; }
    int TestErgSweepsDone() const { return FErgDone; }
    int TestErgSweepsWanted() const { return FErgWanted; }
    bool Busy() const { return FBusy; }
    bool PauseRequest() const { return FPauseRequest; }
    bool DarkSegmentsChanged() const { return FDarkChanged; }
    int Beeps() const { return FBeeps; }
    // Where the poll takes a channel's samples from: the board unless a test gives its own.

    // Pages.
    QWidget *pcSettingsBar;
    QStackedWidget *pcSettings;
    QWidget *tsScopes;
    QWidget *tsControls;
    QWidget *tsColsContr;
    QWidget *tsAmplifier;
    QWidget *tsFERG;
    QWidget *tsImpedance;
    QWidget *tsTests;

    // Record.
    TGraph2D *MScope;
    QWidget *paOnline;
    TGraph2D *AvgScope;
    QLabel *Progress;
    QProgressBar *ggProgress;
    QLabel *lbRdy;
    QLabel *lbTotal;
    QLabel *lbTRest;
    QComboBox *cbXRange;
    QLabel *lbNumbers;
    QSlider *tbArtLvlMax;
    QSlider *tbArtLvlMin;
    QCheckBox *cbChainArtLvls;

    // Controls.
    QGroupBox *ResGrp;
    QButtonGroup *ResButtons;
    QLabel *lbCycleCnt;
    QLineEdit *edCycleCnt;
    QCheckBox *cbAuto;
    QLabel *lbArtMax;
    QLineEdit *edArtMax;
    QComboBox *cbFilterBatches;
    QPushButton *btnBatchSetup;
    QCheckBox *cbIRCamAuto;
    QGroupBox *gbViewAngle;
    QLabel *lbScreenHeight;
    QLabel *lbEyeDist;
    QLineEdit *edEyeDist;
    QLabel *lbVAngle;
    QLineEdit *edVAngle;
    QLabel *lbFOV;
    QLabel *lbFreq;
    QLineEdit *edFreq;
    QPushButton *btnDelElec;
    QLabel *lbPowerlinefreq;
    QGroupBox *rgSRate;
    QButtonGroup *SRateButtons;
    QSpinBox *udSampleRate;
    QLabel *lbSampleRate;
    QLineEdit *edSampleRate;
    QLabel *lbCTime;
    QComboBox *cbCTimeSelect;
    QLabel *lbVSampleDist;
    QLabel *lbVSampleFreq;
    QLabel *lbVFrameFreq;
    QLabel *lbVCycleTime;
    QLabel *lbProposedCycles;
    QLabel *lbCurvesSet;

    // Stimulus.
    TCombView *cvFixSel;
    QLabel *lbDeviceSel;
    QComboBox *cbDeviceSel;
    QLabel *lbCRTZoom;
    QLineEdit *edCRTZoom;
    QLabel *lbLDist;
    QComboBox *cbLDist;
    QPushButton *btnLEDSetup;
    QPushButton *btnColorDlg;
    QPushButton *sbCalibrate;
    QComboBox *cbTimeShift;
    QLineEdit *edTimeShift;
    QLabel *lbSBCVer;

    // Channels.
    QPushButton *btnAmplSet;
    QPushButton *btnCopyChans;
    QCheckBox *cbArtifact1Ch;

    // Test ERG.
    TGraph2D *spCheckRes;
    QGroupBox *rgStimDensity;
    QLabel *lbERGcnt;
    QLineEdit *edERGcnt;
    QPushButton *btnTestERG;

    // Impedance.
    QWidget *paImpedance;
    QPushButton *btnImpRun;
    QPushButton *btnImpStop;
    QGroupBox *rgImpChan;
    QLabel *lbImpInfo;

    // Tests.
    TCombView *cvTests;
    QGroupBox *gbArtEye;
    QCheckBox *cbForceArtBio;
    QCheckBox *cbAccDemo;

    // Below the pages.
    QStatusBar *sbStatus;
    std::array<QLabel *, 3> sbPanels{};
    QWidget *paCtrls;
    QPushButton *btnStartTest;
    QPushButton *btnStartNext;
    QPushButton *btnBioSignal;
    QPushButton *btnStop;
    QPushButton *btnPause;
    QPushButton *btnGoAnalyse;
    QPushButton *btnDefault;
    QComboBox *cbOpType;
    QPushButton *btnOpMode;
    QComboBox *rgModeSel;
    QPlainTextEdit *meModeSel;
    QLabel *lbEye;
    QComboBox *cbEye;
    QLabel *lbACnt;
    QCheckBox *cbIRCamera;
    QLabel *lbIRCamera;
    QPushButton *btnExportBio;
    QPushButton *btnImportBio;
    QPushButton *btnShowBio;

    QTimer *MClock;
    QTimer *AdcClock;
    QTimer *SampleTOUT;

    // Record page: scopes, time window, artifact limits, scope scale and the test-ERG result.
    void cbXRangeChange(QObject *Sender);
    void tbArtLvlChange(QObject *Sender);
    void edArtMaxExit(QObject *Sender);
    void cbPreprocessingClick(QObject *Sender);
    void cbAutoIRCamClick(QObject *Sender);
    void MLabelMouseDown(QObject *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift);
    void MLabelClick(QObject *Sender);
    void ScopePopupPopup(TGraph2D *Plot);
    void ScpZ50Click(QObject *Sender);
    void ScgNoneClick(QObject *Sender);
    void ScpDSPClick(QObject *Sender);
    void UpdateScopeScale();
    void SetScopeScale(double Factor);
    void ShowArtifactLimits();
    void SetScopeSampleCount(TGraph2D *Plot, int N);
    void ShowTestErgResult();
    // The sweep of the last test ERG in frames; 0 takes it from the curve length.
    void SetTestErgFramesPerSweep(int Frames);
    // Makes a scope channel label act on clicks (plain, Shift, Ctrl, Alt) for that channel.
    void HookScopeLabel(QLineEdit *Label, int Channel);
    // The samples-per-frame maximum of the selected stimulator kind.
    void ApplySampleRateMaximum();
    // Thresholds in A/D counts centred on 0, the same for every channel.
    int ArtifactLimitUpper() const { return FArtLimits.Upper; }
    int ArtifactLimitLower() const { return FArtLimits.Lower; }
    int MaxArtifacts() const { return FArtMax; }
    int LiveScopeSamples() const { return FLiveScopeSamples; }
    int OnlineWindowSamples() const { return FOnlineSamples; }
    bool OnlineAnalysis() const;
    std::vector<float> &OnlineBuffer(int Channel);
    void ClearOnlineAverage();
    // 0 live scope, 1 online-average scope, 2 test-ERG plot.
    double ScopeZoom(int Plot) const { return FScopeScales[size_t(Plot)]; }
    QLabel *lbArtLvlMax;
    QLabel *lbArtLvlMin;
    QMenu *ScopePopup;
    QAction *cbPreprocessing;
    QAction *ScpDSP;
    QList<QAction *> ScpZoomItems;
    QList<QAction *> ScgGridItems;
    // Channels page: the channel rows, the channel settings and the amplifier.
    using TChannelRow = mfwindows::TChannelRow;
    const QList<TChannelRow> &ChannelRows() const { return FChannelRows; }
    // The channels' labels on the live scope.
    QList<QLineEdit *> ScopeLabels;
    void ShowChannelSettings();
    void ChangeChannels(QObject *Sender);
    void ChannelNameExit(QObject *Sender);
    void ChannelRangeChange(QObject *Sender);
    void cbLFChange(QObject *Sender);
    void cbHFChange(QObject *Sender);
    void ProgramAmplifier();
    void btnCopyChansClick(QObject *Sender);
    void cbArtifact1ChClick(QObject *Sender);
    void cbEyeChange(QObject *Sender);
    // Volts per A/D count of channel 1..6; 0 outside.
    float ChannelGain(int Channel) const;
    // Bit n-1: channel n is checked, the artifact-only channel 1 included.
    uint32_t ChannelMask() const { return FChannelMask; }
    bool Artifact1Ch() const;
    int MaxRangeIndex() const { return FMaxRangeIndex; }
    int StimBsRes() const { return FStimBsRes; }
    bool ChannelUpdateGuard() const { return FChannelGuard != 0; }
    const mfcore::TAmplCtrl &AmplCtrl() const { return *FAmplCtrl; }
    // The live scope's samples of channel 1..6; nullptr outside.
    const std::vector<float> *LiveSamples(int Channel) const;
    // Test ERG and Tests pages.
    QLabel *lbCheckType = nullptr;
    QLabel *lbXCheck = nullptr;
    QGroupBox *gbDFTTest = nullptr;
    QLabel *lbDFT = nullptr;
    QPushButton *btnBaseWave = nullptr;
    QPushButton *btnFH = nullptr;
    QButtonGroup *StimDensityButtons = nullptr;
    QGroupBox *gbBlackSegs = nullptr;
    QPushButton *btnSelAll = nullptr;
    QPushButton *btnClrAll = nullptr;
    QCheckBox *cbOffSegsWhite = nullptr;
    QGroupBox *rgWaveForm = nullptr;
    QButtonGroup *WaveFormButtons = nullptr;
    QLineEdit *edWaveLen = nullptr;
    QLineEdit *edWaves = nullptr;
    QLineEdit *edSVoltage = nullptr;
    QLineEdit *edImpact = nullptr;
    QComboBox *cbSOScale = nullptr;
    QComboBox *cbNoise = nullptr;
    QComboBox *cbHumScale = nullptr;
    QComboBox *cbNeedles = nullptr;
    QComboBox *cbNeedleScale = nullptr;
    // Electrode types, the impedance page and page switching.
    QLabel *lbElec = nullptr;
    QComboBox *cbElec = nullptr;
    QLabel *lbImpChannel = nullptr;
    QLabel *lbVal = nullptr;
    QLabel *lbRefImp = nullptr;
    QLabel *lbTesting = nullptr;
    QLabel *lbCurrent = nullptr;
    QButtonGroup *ImpChanButtons = nullptr;
    QCheckBox *cbElecImages = nullptr;
    QWidget *paElecs = nullptr;
    QLabel *paElecsCaption = nullptr;
    QLabel *imElecs = nullptr;
    void LoadElectrodeList();
    void cbElecChange(QObject *Sender);
    void cbElecExit(QObject *Sender);
    void btnDelElecClick(QObject *Sender);
    void cbElecImagesClick(QObject *Sender);
    void btnImpRunClick(QObject *Sender);
    void btnImpStopClick(QObject *Sender);
    // Evaluates one block of the tested channel into Target, its active or reference value.
    void ShowImpedance(const uint16_t *Samples, QLabel *Target, int Channel);
    void ShowImpedanceChannelName(int Channel, const QString &Name);
    // Per channel 1..channel count: the label and the two value panels.
    const QList<QLabel *> &ImpedanceLabels() const { return FImpLabels; }
    const QList<QLabel *> &ActiveImpedances() const { return FImpValues; }
    const QList<QLabel *> &ReferenceImpedances() const { return FImpRefValues; }
    double StoredImpedance(int Channel, bool Reference) const;
    // The channel of the selected item of rgImpChan; 0 without one.
    int TestedChannel() const;
    int ImpedanceToggle() const { return FImpToggle; }
    int ImpedanceCountdown() const { return FImpCountdown; }
    const TImpedanceLimits &ImpedanceLimits() const { return FImpLimits; }

protected:
    void closeEvent(QCloseEvent *Event) override;
    void customEvent(QEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    bool event(QEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;

private:
    void CreateControls();
    QWidget *CreateRecordPage();
    QWidget *CreateControlsPage();
    QWidget *CreateStimulusPage();
    QWidget *CreateChannelsPage();
    QWidget *CreateTestErgPage();
    QWidget *CreateImpedancePage();
    QWidget *CreateTestsPage();
    QWidget *CreateControlPanel();
    void AddPage(QWidget *Page, const QString &Caption);
    void SelectPage(int Index, QObject *Sender);
    void ReadCrtZoom();
    void OpenAdc();
    void InitAmplifier();
    void InitGateControl();
    void InitArtEye();
    void OpenStimulatorLink();
    void Handshake();
    void InitEyeImageSource();
    void ApplyLockedMode();
    void ReadSloChannels();
    void HandleAlive(QObject *Sender, const uint8_t *Data, int Count);
    void FillDeviceSelector();
    void WriteProgIniString(const QString &Section, const QString &Key, const QString &Value);
    QWidget *FocusedEdit() const;
    void ShowCurveLength();
    void StoreEyeDistance(const QString &Text);
    void FrameFreqRange(int &Min, int &Max) const;

    // Stimulator programming, the acquisition run and the test ERG.
    void CreateRunControls();
    TStimBlockInput StimBlockInput() const;
    uint16_t SelectedStimDevice() const;
    bool ProgramLedProfile();
    bool SendStart(int Step, uint8_t Flags);
    void Beep();
    void CompleteTake();
    void RewindRecording(int P0, bool Pause);
    void EnableRunControls(bool Idle);
    void ArtEyeFromSettings();
    int ReadRunSamples(int Channel, uint16_t *Dest, int Count);
    void ShowBlockRows(int Count, uint32_t Mask);
    // Values other pages keep, read here from the model until their pages offer them.
    bool RunDarkBiosignal() const;
    int RunTimeShiftMode() const;
    double RunFixedTimeShiftMs() const;

    TMeasureHost *FHost;
    // The board, its buffers, the artificial eye and the run state of a recording.
    std::unique_ptr<TAcqSession> FSession = std::make_unique<TAcqSession>();
    std::unique_ptr<TScanRawData> FRawData;
    std::unique_ptr<mfcore::TAmplCtrl> FAmplCtrl;
    std::unique_ptr<THwCtrl> FHwCtrl;
    std::unique_ptr<TSyncMsgIO> FSyncMsgIO;
    std::unique_ptr<TScanMsg> FScanMsg;
    std::unique_ptr<TExtInifile> FLedProfiles;
    TExtInifile *FDefaultsSource = nullptr;
    std::vector<std::vector<float>> FAverageBuffers;
    QStringList FSectionList;
    QList<QWidget *> FPages;
    QList<QPushButton *> FPageButtons;
    QMap<QLineEdit *, std::function<void(QObject *)>> FExitHandlers;

    TOpKind FOpKind = TOpKind::okBiosignal;
    QString FActivityText;
    bool FBusy = false;
    bool FSettingsChanged = false;
    bool FDataLost = false;
    bool FFieldEditPending = false;
    bool FInExitHandler = false;
    bool FStimAlive = false;
    TStimRecord FStimRecord;
    int FOfflineTicks = 0;
    bool FStopRequest = false;
    bool FPauseRequest = false;
    int FHalfState = 0;
    int FArtMax = 1000;
    bool FPreviewPending = false;
    int FCrtZoom = 100;
    bool FLedMode = false;
    int FSloInput = 1;
    int FSloOutput = 2;
    bool FSloRgbSync = false;
    std::array<double, 3> FScopeScales{1.0, 1.0, 1.0};
    int FTotalTime = 0;
    int FDefCorrTime = 80;
    float FScreenHeight = 300;
    float FEyeDistance = 0;
    bool F1kHz = true;
    int FAutoCycles = 1;
    bool FSettingsValid = true;
    QString FModeSection;
    QString FAmplSection;
    QString FStimSection;

    // Record page: scopes, time window, artifact limits, scope scale and the test-ERG result.
    void CreateScopeControls();
    void ShowArtLevelLabel(QSlider *Slider);
    // The live scope's sample count for the selected time window and the current mode.
    void ApplyTimeWindow();
    TGraph2D *PopupPlot() const { return FPopupPlot; }
    // The amplifier range the scopes are scaled to (largest range index of the channel rows).
    double ScopeVMax() const;
    int ScopeRangeIndex() const;
    // What the acquisition run provides: samples recorded so far and the test ERG's sweeps.
    int ShownErgFramesPerSweep() const;
    int ShownErgSweepCount() const;
    TArtifactThresholds FArtLimits;
    int FLiveScopeSamples = 0;
    int FOnlineSamples = 0;
    int FTestErgFramesPerSweep = 0;
    TGraph2D *FPopupPlot = nullptr;
    Qt::MouseButton FLabelButton = Qt::NoButton;
    Qt::KeyboardModifiers FLabelShift;
    // Channels page.
    bool ShownActive(int Channel) const;
    void ApplyChannelRow(int Channel, bool Active, bool Averaged);
    QList<TChannelRow> FChannelRows;
    QStringList FChannelRowNames;
    std::array<float, kChannelBuffers> FChannelGains{};
    uint32_t FChannelMask = 0;
    int FMaxRangeIndex = 0;
    uint8_t FChannelGuard = 0;
    int FStimBsRes = 1;
    // Stimulator programming, the acquisition run and the test ERG.
    int FOnlineCount = 0;
    int FLastAveragedStep = 0;
    int FErgDone = 0;
    int FErgWanted = 0;
    int FErgFramesPerSweep = 0;
    int FCycleCountdown = 0;
    bool FBlockArrived = false;
    bool FDarkChanged = false;
    bool FSendFailed = false;
    int FBeeps = 0;
    int FProgressMax = 100;
    int FProgressPercent = -1;
    QObject *FKeyPreview = nullptr;
    // Electrode types, the impedance page and page switching.
    void CreateElectrodeControls(QWidget *Page, QBoxLayout *Row);
    void WriteElectrodeList(const QStringList &Names);
    void SetImpChanItems(const QStringList &Items);
    int ImpChanIndex() const;
    void SetImpChanIndex(int Index);
    uint32_t ImpedanceMask() const;
    // The amplifier and the board for the tested channel and electrode.
    void ProgramImpedanceChannel();
    void StartImpedanceSampling();
    void ImpedancePoll();
    // Back to the channel settings once the test has ended, however it was stopped.
    void EndImpedanceTest();
    QList<QLabel *> FImpLabels;
    QList<QLabel *> FImpValues;
    QList<QLabel *> FImpRefValues;
    std::vector<double> FImpActive;
    std::vector<double> FImpReference;
    TImpedanceLimits FImpLimits;
    int FImpCountdown = 0;
    int FImpToggle = 0;
    // ---- Stimulus page: stimulator kinds, pattern options, fixation and colours ----
public:
    void CheckStimulatorVersion(uint16_t Required, const QString &Name, bool UpdateSteps);
    void cbPatternChange(QObject *Sender);
    void cbPatternTypeChange(QObject *Sender);
    void edCombDiffChange(QObject *Sender);
    void edCombDiffExit(QObject *Sender);
    void cbBlitzChange(QObject *Sender);
    void cbStillBioClick(QObject *Sender);
    void cbEdgeEnblClick(QObject *Sender);
    void cbEnumerateClick(QObject *Sender);
    void cbFixBlinkClick(QObject *Sender);
    void edDistExit(QObject *Sender);
    void cbDistAllowedClick(QObject *Sender);
    void cbLDistChange(QObject *Sender);
    void btnLEDSetupClick(QObject *Sender);
    void edHRAOffsChange(QObject *Sender);
    void edHRAOffsExit(QObject *Sender);
    void cbTimeShiftChange(QObject *Sender);
    void gbTimeShiftExit(QObject *Sender);
    void edCRTZoomExit(QObject *Sender);
    void sbCalibrateClick(QObject *Sender);
    void ApplyFixation();
    void SetDistortionCentre(int Segment);
    void rgFTypeClick(QObject *Sender);
    void edFixSizeChange(QObject *Sender);
    void edFixSizeExit(QObject *Sender);
    void SetStimColors(TColor Light, TColor Dark, TColor Background, TColor Fixation);
    void btnColorDlgClick(QObject *Sender);
    void cbIntensChange(QObject *Sender);
    void btnSetupMonIntensClick(QObject *Sender);
    void btnEditFixTextClick(QObject *Sender);
    // The pictures of the pattern and pattern-type items, drawn into the item's rectangle.
    static void cbPatternDrawItem(QPainter &Canvas, const QRect &Rect, int Pattern);
    static void cbPatternTypeDrawItem(QPainter &Canvas, const QRect &Rect, int Type);

    const TFixRecord &FixRecord() const { return FFixation; }
    int DistortionCentre() const { return FDistCentre; }
    int HraLineOffset() const { return FHraLine; }
    bool LedProfileMode() const { return FLedProfileMode; }
    bool ViewGeometryEnabled() const { return FViewGeometryEnabled; }
    // Light, dark, background and fixation colour.
    std::array<TColor, 4> StimColors() const { return FStimColors; }
    int IntensityEntryCount() const { return int(FIntensityColors.size()); }
    // The pattern, pattern-type and flash-length boxes, and the distortion.
    QLabel *lbPattern = nullptr;
    QComboBox *cbPattern = nullptr;
    QLabel *lbPatternType = nullptr;
    QComboBox *cbPatternType = nullptr;
    QGroupBox *gbPattern = nullptr;
    QLabel *lbCombDiff = nullptr;
    QLineEdit *edCombDiff = nullptr;
    QLabel *lbBlitz = nullptr;
    QComboBox *cbBlitz = nullptr;
    QCheckBox *cbStillBio = nullptr;
    QCheckBox *cbEdgeEnbl = nullptr;
    QCheckBox *cbEnumerate = nullptr;
    QLabel *lbDist = nullptr;
    QLineEdit *edDist = nullptr;
    QCheckBox *cbDistAllowed = nullptr;
    QLabel *lbHRAOffs = nullptr;
    QLineEdit *edHRAOffs = nullptr;
    QGroupBox *gbTimeShift = nullptr;
    QLabel *lbDistCentre = nullptr;
    // Fixation and colours.
    QGroupBox *gbFixation = nullptr;
    QGroupBox *rgFType = nullptr;
    QButtonGroup *FTypeButtons = nullptr;
    QLabel *lbFixSize = nullptr;
    QLineEdit *edFixSize = nullptr;
    QCheckBox *cbFixBlink = nullptr;
    QPushButton *btnEditFixText = nullptr;
    QGroupBox *gbColors = nullptr;
    QLabel *lbColL = nullptr;
    QLabel *lbColD = nullptr;
    QLabel *lbColB = nullptr;
    QLabel *lbFc = nullptr;
    QLabel *lbIntens = nullptr;
    QComboBox *cbIntens = nullptr;
    QPushButton *btnSetupMonIntens = nullptr;

private:
    void ConnectStimulusPage();
    void ConnectFixSelClick(bool Connected);
    void WriteStimKey(const QString &Key, const QString &Value);
    void LoadFixationSettings(TExtInifile &Source);
    void LoadFixationPosition(TExtInifile &Source);
    void SetViewGeometryEnabled(bool Enabled);
    void ShowStimColor(QLabel *Label, TColor Color);
    void RefillLedProfiles();
    QString IntensityFileName() const;
    TFixType SelectedFixType() const;
    double DistortionValue() const;
    TExtInifile *StimIni() const;
    bool FLedProfileMode = false;
    bool FViewGeometryEnabled = true;
    int FHraLine = 0;
    int FDistCentre = 1;
    TFixRecord FFixation;
    std::array<TColor, 4> FStimColors{0xFFFFFF, 0, 0, 0xFF};
    std::vector<std::array<TColor, 4>> FIntensityColors;
    // ---- end of the Stimulus page ----
};

} // namespace mfwindows
