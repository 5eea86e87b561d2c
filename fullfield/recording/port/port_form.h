#pragma once

#include "common/typcurve/ref_plot_data.h"
#include "fullfield/recording/core/run_states.h"
#include "fullfield/recording/core/stim_values.h"
#include "platform/delphi/tcolor.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QSpinBox;
class QListWidget;
class QPainter;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTableWidget;
class QTimer;
class QWidget;
class TASMsgIO;
class TCalcExpress;
class TContrast;
class TDevCtrl;
class TDM1;
class TfmAmplGui;
class TfmMain;
class TfrmCamera;
class TG380Ctrl;
class TGraph2D;
class TOstrelLogo;
class TPortData;
class TTestSet;
struct TNormalTagVals;
class TStatusPanel;
class TSyncMsgIO;

// The single working window of the full-field program: the program selector, recording,
// analysis and controls pages, the status bar, the clock, and the link to the stimulation
// computer. It owns the devices, the link and the examination record.
class TfmPort : public QMainWindow
{
    Q_OBJECT

public:
    // The forms the main block created before this one; none of them is owned.
    struct TForms
    {
        TfmMain *Main = nullptr;
        TDM1 *DM1 = nullptr;
        TfmAmplGui *AmplGui = nullptr;
    };

    static constexpr int kStatusPanelCount = 5;
    // Panel 0 takes the bar width minus this.
    static constexpr int kStatusFixedWidth = 393;
    static constexpr int kMinWidth = 1024;
    static constexpr int kMinHeight = 768;
    static constexpr int kSweepBytes = 16384;
    // Clock ticks with the link offline between two "Stim. offline!" reports.
    static constexpr int kOfflineReportTicks = 4;

    explicit TfmPort(const TForms &Forms, QWidget *Parent = nullptr);
    ~TfmPort() override;

    // --- Pages ---------------------------------------------------------------------------
    QTabWidget *pcPort;
    QWidget *tsMainMenu; // "Program Selector"
    QWidget *tsTest;     // "Recording"
    QWidget *tsEval;     // "Analysis"
    QWidget *tsCtrls;    // "Controls"

    // Program selector page.
    TOstrelLogo *pnlRc;
    QGroupBox *gbFavs;
    QPushButton *btnLoadTest; // "Load Examination"
    QPushButton *btnDBServ;   // "Database Service"
    QPushButton *btnNewTest;  // "New Test"
    QLabel *lbProgHint;

    // Recording page.
    QWidget *paMLeft;
    QWidget *paScopes;
    QWidget *paTCtrls;
    QWidget *paTestCtrls;
    QWidget *paIRCam;
    QCheckBox *cbIRCamera;
    QCheckBox *cbVisucam;
    QCheckBox *cbGFIllumin;
    QPushButton *btnStart; // "Start (F2)"
    QPushButton *btnNext;  // "Next Step (F3)"
    QPushButton *btnClear; // "Delete (F4)"
    QPushButton *btnBioOn; // "Start Biosignal"
    QPushButton *btnCallAmpl;
    QListWidget *clbTests;

    // Analysis page.
    QTabWidget *pcTabs;
    QWidget *tsCurves;   // "Curves"
    QWidget *tsDiagData; // "Diagnostic Data"
    QWidget *paEvalCtrls;
    QLabel *lbEvalGrp;
    QListWidget *lbFilters;
    QTableWidget *sgNormalData;
    QPlainTextEdit *mmDescTestResult;
    QCheckBox *cbSplit; // "Split Screen"
    QLabel *lbDSP;
    QComboBox *cbDSPFilters;
    QPushButton *btnDSPFlt;
    QPushButton *btnDefDSP;
    QPushButton *btnCpyRes; // "To Clipbd. "
    QPushButton *btnParams;
    QPushButton *btnExamParams;
    QPushButton *btnLeaveProg; // "Return to Main Menu"
    QAction *miSaveTypicalCurve;

    // Controls page.
    QTabWidget *pcCtrls;
    QWidget *tsProgConfig; // "Program Configuration"
    QWidget *tsMaintain;   // "Maintenance"
    QCheckBox *cbBOW;
    QCheckBox *cbManualRedlight;
    QCheckBox *cbNoDSP;
    QCheckBox *cbNoBioDC;
    QCheckBox *cbSplitRecWin;
    QCheckBox *cbBioPlusEval;
    QCheckBox *cbForcePupilSize;
    QCheckBox *cbCpyClpBrd;
    QCheckBox *cbDemoRecord;
    QGroupBox *gbDebug;
    QLabel *lbUser;
    QPushButton *BitBtn8; // "Show About-Window"

    // --- Status bar and timers -----------------------------------------------------------
    QStatusBar *sbStatus;
    std::array<TStatusPanel *, kStatusPanelCount> sbStatusPanels{};
    QTimer *LocalClock;    // 1000 ms
    QTimer *StartBioClock; // 2000 ms, created disabled
    QTimer *AduTout;       // created disabled

    // --- Window settings -----------------------------------------------------------------
    float FSEPOkRange = 0.05f;
    bool FMGFTrigger = false;
    bool FGFTrigger = false;
    bool FFlashTrigger = false;
    QString FProgramDir;
    QString FDBProgramDir;
    int FSmoothPoints = 5;
    bool FSmoothWholeGroup = false;
    int FG370LptPort = 0;
    bool FCreateDone = false;
    bool FFirstActivation = true;
    bool FLoadProgramPending = false;
    bool FKeyHandling = false;
    bool FShowStimInfo = false;
    int FStimOfflineTicks = 0;
    bool FDarkRoom = false;
    bool FDarkRoomSwitching = false;
    // Default amplitude of the automatic scaling in V.
    float FAutoScaleDefault = 2e-5f;
    // Typical curves of the program and the curve groups of the analysis plots.
    QStringList FTypicalKeys;
    QStringList FTypicalDescs;
    std::vector<QStringList> FCurveGroups;

    // --- Run state -----------------------------------------------------------------------
    uint8_t FRunState = 0;
    bool FBusy = false;
    bool FSendingCmd = false;
    bool FInDataReady = false;
    bool FBioWanted = false;
    bool FBioMode = false;
    bool FReprogram = false;
    bool FFixationPending = false;
    bool FSpotPending = false;
    bool FStimInitPending = false;
    bool FPaused = false;
    bool FSingleSweep = false;
    TPortData *FAcquiredRecord = nullptr;
    // One raw sweep buffer per channel of the system configuration.
    std::vector<std::vector<float>> FSweep;

    void SetRunState(uint8_t State);
    uint8_t RunState() const { return FRunState; }
    void UpdateRunButtons();
    void DisableRunButtons();
    // Programs the stimulator and the amplifier for the current step when it is due.
    void InitProgramAndStatus();
    void StopAcquisition();
    void SetAduTimeout(bool On);
    // Start/Stop, Next Step and Delete; a null sender is a key, the clock or the automatic run.
    void btnStartClick(QObject *Sender);
    void btnNextClick(QObject *Sender);
    void btnClearClick(QObject *Sender);
    void PauseProgram();

    // --- Stimulation-computer link -------------------------------------------------------
    // Values of the last alive reply (defaults until then); copied into the record.
    TStimPCValues FStimValues;

    // Sends Cmd with Count data bytes and waits for Reply (sync link, up to 2 s) or WaitMs
    // (old link). False when nothing could be sent or no reply came.
    bool SendStimCommand(uint8_t Cmd, uint8_t Reply, int WaitMs, int Count, const uint8_t *Data);
    void SendBreak();
    bool IsStimOffline() const;
    int GetStimMessageCount() const;
    // Every message of the stimulation computer: the command and its Count data bytes.
    void HandleStimMessage(uint8_t Cmd, const uint8_t *Data, int Count);
    TSyncMsgIO *SyncLink() const { return m_syncLink.get(); }
    TASMsgIO *OldLink() const { return m_oldLink.get(); }

    // Stimulator programming; a reset programs the stimulator's rest state.
    void ProgramPatternStimulator(bool Reset);
    void ProgramAmplifier();
    void ProgramFixation();
    void ProgramSpot();

    // --- Status bar, caption and small operations ----------------------------------------
    void UpdateCaption();
    void SetStatusText(int Panel, const QString &Text);
    QString StatusText(int Panel) const;
    void ShowStimulusInfo();
    [[nodiscard]] bool AskSaveBeforeQuit();
    void CommitActiveEdit();
    void ShowOperatorAndSteps();
    // Paints one panel of the status bar.
    void sbStatusDrawPanel(QPainter &Canvas, int Panel, const QRect &Rect);

    // --- Program selector --------------------------------------------------------------
    // Fills the program list from FProgramDir.
    void FillProgramList();
    // Loads the program named on the command line; the first clock tick after the first
    // activation runs it.
    void LoadCommandLineProgram();
    // The mode buttons; a null sender is the start-up run: a new examination.
    void ModeBtnClick(QObject *Sender);
    // Refills the step list and selects the current step.
    void UpdateStepList();

    // --- Storing and loading -------------------------------------------------------------
    // Stores the examination; true when the record is stored afterwards.
    bool StoreExamination();
    // "Load Examination": an examination from the database replaces the record.
    void LoadExamination();

    // --- Recording page ------------------------------------------------------------------
    // The run work of the clock tick (stop at the averaging target, restarts).
    void ClockRunSteps();
    // The SEP current (F5/F6) and the artifact level (F10/F11), one step.
    void ChangeSEPCurrent(int Direction);
    void ChangeArtifactLevel(int Direction);

    // --- Views and the maintenance page --------------------------------------------------
    // Brings the recording and analysis pages up to the record.
    void RefreshPages();
    void ApplyColourScheme();
    void ShowDSPControls();
    void ApplyStartupVisibility();
    // A state change of the infrared camera, for the analysis side.
    void CameraChanged(TfrmCamera *Sender, int State);

    // --- Analysis page: curves, markers, zoom and typical curves -----------------------
    // Where a curve of the current group is drawn.
    struct TCurveSlot
    {
        TTestSet *Step = nullptr;
        int Channel = 0;
    };
    // A normal box on one of the two curve plots: samples and values.
    struct TNormalBox
    {
        TGraph2D *Plot = nullptr;
        int FromSample = 0;
        int ToSample = 0;
        float Low = 0;
        float High = 0;
        bool Shown = true;
    };

    QWidget *paEval;
    TGraph2D *spEval;
    TGraph2D *spEval2;
    TGraph2D *grEvalRef;
    QWidget *paEvalCurveCtrls;
    QListWidget *rgSelChan;
    QListWidget *rgSelMarker;
    QCheckBox *cbManual;     // "Manual"
    QCheckBox *cbNoMarker;   // "Curve Not Evaluated"
    QCheckBox *cbShowRanges; // "Marker Ranges"
    QCheckBox *cbZTM;        // "Zero-Tail Start Marker"
    QPushButton *btnEPlus;
    QPushButton *btnEMinus;
    QPushButton *btnZoomReset;
    QSpinBox *udEvalPlots;
    QPushButton *btnNextEPlot; // "Next"
    QPushButton *btnNextGrp;
    QPushButton *btnPrint;
    QPushButton *btnCalcPlots;
    QPushButton *btnFreqSpec;
    QPushButton *btnOfflineAvg;
    QMenu *pmEvalGraphs;
    QAction *miShowTypicalCurve;
    QAction *miAllTypicalCurves;
    QAction *miOffsetLine;

    std::array<TCurveSlot, 24> FCurveMap{};
    std::array<TCurveSlot, 24> FRightCurveMap{};
    int FRowsPerPlot = 0;
    std::array<float, 24> FCurveScale{};
    bool FRangesDiffer = false;
    int FTagBlock = 2;
    std::vector<float> FGroupZoom;
    std::vector<std::array<float, 24>> FCurveOffsets;
    int FDragMode = 0;
    Qt::MouseButton FDragButton = Qt::NoButton;
    std::vector<TNormalBox> FNormalBoxes;
    int FDefaultCurve = -1;
    // Row offsets of the current scale (index curve - 1), the row height and the Y grid.
    std::array<float, 24> FRowOffset{};
    float FRowHeight = 0;
    float FYGrid = 0;
    bool FPrintMode = false;
    // Loaded typical curves beside FTypicalKeys (same index, null when not loaded).
    std::vector<std::unique_ptr<TRefPlotData>> FTypicalCurves;
    std::array<int, 24> FTypCurveIndex{};
    int FTypCurveCount = 0;

    void UpdateAnalysisPage(int PrintMode);
    void ScaleAnalysisPlots(bool UseGroupScale, int PrintMode, float Scale);
    void LoadAnalysisCurves(bool RebuildSelector);
    void UpdateMarkersAndValues();
    void BuildNormalBoxes(bool FreeOnly);
    void GetNormalBand(TGraph2D *Plot, int Index, TNormalTagVals &Data) const;
    // Step is null when the curve is not mapped; Row and Plot then 0 and null.
    void GetCurveSlot(int Curve, TTestSet *&Step, int &Row, TGraph2D *&Plot, int &Channel) const;
    int CurveAtRow(const TGraph2D *Plot, int Row) const;
    void ArrangeAnalysisPlots();
    void LoadGroupZooms();
    void ShowMarkerRanges();
    void RefreshAnalysisView(int Mode);
    void ApplyAnalysisScale();
    void RefreshAllPages();
    // The curve selected in rgSelChan (1-based), 0 for none.
    int SelectedCurve() const;
    void spEvalMouseDown(TGraph2D *Plot, Qt::MouseButton Button, int X, int Y);
    void spEvalMouseMove(TGraph2D *Plot, int X, int Y);
    void spEvalMouseUp(TGraph2D *Plot, int X, int Y);
    void spEvalDblClick();
    void rgSelChanClick();
    void rgSelMarkerClick();
    void cbManualClick();
    void cbNoMarkerClick();
    void cbShowRangesClick();
    void cbZTMClick();
    void cbSplitClick();
    void ZoomEval(QObject *Sender);
    void udEvalPlotsClick(bool Up);
    void btnNextEPlotClick();
    // Row of the short-information grid; the grid and the value grid count their rows.
    void sgShortInfoSelectCell(int Row, int InfoRows, int DataRows);
    void shFrameContextPopup() {}
    void LoadTypicalCurves(bool FreeOnly);
    void ShowTypicalCurves();
    void miSaveTypicalCurveClick();
    void miShowTypicalCurveClick();
    void miAllTypicalCurvesClick();
    // Colours of the scheme and the recording page's view, kept here until those land.
    TColor SchemeColor(TColor Color) const;
    TColor SchemeTextColor() const;
    bool PlotPanelOnRecording() const;
    bool RedLightView() const;
    void UpdateRecordingPage();

    // --- Owned objects -------------------------------------------------------------------
    TPortData *Record() const { return m_record; }
    TDevCtrl *DevCtrl() const { return m_devCtrl; }
    TG380Ctrl *G380() const { return m_g380; }
    TContrast *Contrast() const { return m_contrast; }
    TfrmCamera *CameraFrame() const { return m_camera; }
    bool DatabaseOpen() const { return m_dbOpen; }
    const TForms &Forms() const { return m_forms; }

signals:
    // Emitted once FormCreate has finished (FCreateDone set).
    void CreateDone();

protected:
    void closeEvent(QCloseEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    void changeEvent(QEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void paintEvent(QPaintEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private slots:
    void FormCreate();
    void FormDestroy();
    void FormClose(bool &Accept);
    void FormShow();
    void FormActivate();
    void FormKeyDown(QKeyEvent *Event);
    void FormResize();
    void ClockEvent();
    void sbStatusResize();
    void sbStatusDblClick();
    void cbBOWClick();

private:
    // Creates the pages, the status bar and the timers with their names.
    void CreateControls();
    void CreatePages();
    void CreateStatusBar();
    void CreateTimers();
    void CreateAnalysisControls();
    // Creation steps by topic.
    void CreateStimLink();
    void PreparePrograms();
    void OpenDatabase();
    void ReadStartupSwitches();
    void SetupImaging();
    void LoadG370Port();
    // The Pause key and the F-keys of the recording page.
    void HandleRecordingKey(QKeyEvent *Event);
    void LayoutPages();
    void HandleAliveReply(const uint8_t *Data, int Count);
    // An alive below the minimum version: acquisition stopped, link freed, state 2.
    void DropIncompatibleStimulator(uint16_t Version);

    TForms m_forms;
    std::unique_ptr<TCalcExpress> m_calcExpress;
    TG380Ctrl *m_g380 = nullptr;
    TContrast *m_contrast = nullptr;
    TPortData *m_record = nullptr;
    TPortData *m_dbRecord = nullptr;
    TDevCtrl *m_devCtrl = nullptr;
    TfrmCamera *m_camera = nullptr;
    std::unique_ptr<TSyncMsgIO> m_syncLink;
    std::unique_ptr<TASMsgIO> m_oldLink;
    bool m_dbOpen = false;
    bool m_destroyed = false;
    bool m_inClock = false;
    bool m_savedSimulate = false;
    // The last position of udEvalPlots: a change above it is the up arrow.
    int m_evalPlotsPosition = 0;
};

// The one main window, or nullptr before it exists and after it is gone.
TfmPort *fmPort();
