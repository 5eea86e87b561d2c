#pragma once

// The main window's controls and view state, by page. The window inherits these privately: its
// handlers name the members as before, nothing outside the window reaches them. Tests find the
// controls by their object names; the window hands out the view state read-only.

#include "common/typcurve/ref_plot_data.h"
#include "fullfield/recording/core/analysis_tables.h"
#include "fullfield/recording/core/display_ranges.h"
#include "fullfield/recording/core/recording_views.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <Qt>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QButtonGroup;
class QChartView;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QLineSeries;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QScatterSeries;
class QScrollArea;
class QSpinBox;
class QStatusBar;
class QTabWidget;
class QTableWidget;
class QTimer;
class QToolButton;
class QWidget;
class TChartTexts;
class TCombView;
class TGraph2D;
class TImage;
class TOstrelLogo;
class TPortData;
class TRangeLegend;
class TShotThumbnail;
class TStatusPanel;
class TTestSet;

constexpr int kPortStatusPanels = 5;

// --- The frame: pages, status bar, clock, the Controls page --------------------------------
struct TPortFrameControls
{
    QTabWidget *pcPort = nullptr;
    QWidget *tsMainMenu = nullptr; // "Program Selector"
    QWidget *tsTest = nullptr;     // "Recording"
    QWidget *tsEval = nullptr;     // "Analysis"
    QWidget *tsCtrls = nullptr;    // "Controls"
    QStatusBar *sbStatus = nullptr;
    std::array<TStatusPanel *, kPortStatusPanels> sbStatusPanels{};
    QTimer *LocalClock = nullptr; // 1000 ms

    // Controls page.
    QTabWidget *pcCtrls = nullptr;
    QWidget *tsProgConfig = nullptr; // "Program Configuration"
    QWidget *tsMaintain = nullptr;   // "Maintenance"
    // The Controls page's switches and the maintenance page.
    QCheckBox *cbBOW = nullptr;
    QCheckBox *cbManualRedlight = nullptr;
    QCheckBox *cbNoDSP = nullptr;
    QCheckBox *cbNoBioDC = nullptr;
    QCheckBox *cbSplitRecWin = nullptr;
    QCheckBox *cbBioPlusEval = nullptr;
    QCheckBox *cbForcePupilSize = nullptr;
    QCheckBox *cbCpyClpBrd = nullptr;
    QCheckBox *cbDemoRecord = nullptr;
    QGroupBox *gbDebug = nullptr;
    QLabel *lbUser = nullptr;
    QPushButton *BitBtn8 = nullptr;     // "Show About-Window"
    QCheckBox *cbDEBADU = nullptr;      // "ADU"
    QCheckBox *cbDEBVCP = nullptr;      // "VCP ports"
    QCheckBox *cbDEBSBC = nullptr;      // "SBC comm."
    QCheckBox *cbDEBCMDS = nullptr;     // "Commands"
    QCheckBox *cbDEBCDET = nullptr;     // "Cmd details"
    QPushButton *btnSetDebug = nullptr; // "Apply"
    QLabel *lbStartMsg = nullptr;
    QPushButton *btnEditIni = nullptr;   // "Edit DAVIdidi controls"
    QPushButton *btnDemoSigs = nullptr;  // "Test/Demo Signals"
    QPushButton *btnCalibrate = nullptr; // "CRT Calibration"
};

// What the page changes ask of the analysis, recording and imaging sides; each may be empty.
struct TPortPageHooks
{
    std::function<void()> RefreshAnalysisPage;  // with the group's split setting
    std::function<void()> RebuildRecordingView; // and the red-light automation
    std::function<void()> CloseImagingFrame;
    std::function<void()> FreeHexagonSelection;
};

// The window's settings, its start-up and the page changes.
struct TPortWindowState
{
    QString FProgramDir;
    QString FDBProgramDir;
    int FSmoothPoints = 5;
    bool FSmoothWholeGroup = false;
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
    // Set by the closing of the window: the program selector then resets no stimulator.
    bool FWindowClosing = false;
    // Page changes: the page left, the Recording page's step, the status texts per page.
    QWidget *FLeftPage = nullptr;
    int FRecordingStep = 0;
    QHash<QWidget *, QString> FPageStatus;
    TPortPageHooks FPageHooks;
    // The page shown before the page control changed it.
    int FPageIndex = 0;
};

// --- Program selector and program management -----------------------------------------------
struct TPortSelectorControls
{
    TOstrelLogo *pnlRc = nullptr;
    QGroupBox *gbFavs = nullptr;
    QPushButton *btnLoadTest = nullptr; // "Load Examination"
    QPushButton *btnDBServ = nullptr;   // "Database Service"
    QPushButton *btnNewTest = nullptr;  // "New Test"
    QLabel *lbProgHint = nullptr;
    std::array<QPushButton *, 30> btnP{}; // btnP1..btnP30, rows of five
    QWidget *paFav1 = nullptr;            // buttons 1..10
    QWidget *paFav2 = nullptr;            // buttons 11..20
    QWidget *paFav3 = nullptr;            // buttons 21..30
    QGroupBox *gbProgDir = nullptr;
    QListWidget *lbProgsAvail = nullptr;
    QListWidget *lbProgFiles = nullptr;
    QListWidget *lbStepsAvail = nullptr;
    QLabel *lbSelSteps = nullptr;
    QLabel *lbSelSettings = nullptr;
    QCheckBox *cbReadSub = nullptr;         // "Include Subdirectories"
    QPushButton *btnExclSubdirs = nullptr;  // "Subdirectories..."
    QPushButton *btnProgramDir = nullptr;   // "Select program directory"
    QPushButton *btnRestoreProgs = nullptr; // "Restore All Original Programs"
    QGroupBox *gbGenProg = nullptr;         // "Generate / Edit Program"
    QListWidget *lbCpySteps = nullptr;
    QLineEdit *edPName = nullptr;
    QLineEdit *edPDesc = nullptr;
    QLineEdit *edSavProg = nullptr;
    QLineEdit *edDestDir = nullptr;
    QPushButton *btnSavePrg = nullptr;  // "Save program"
    QPushButton *btnCloseGen = nullptr; // "Cancel"
    QPushButton *btnBrowse = nullptr;   // "Browse"
    QPushButton *btnDB = nullptr;       // "Save Examination"
    QPushButton *btnShowPat = nullptr;  // "Patient Data"
    QMenu *pmProgs = nullptr;
    QAction *miLdProg = nullptr;
    QAction *miCpProg = nullptr;
    QAction *miEditSteps = nullptr;
    QAction *miMakeFav = nullptr;
    QAction *miDelProg = nullptr;
    QAction *miRestore = nullptr;
    QAction *Explorer1 = nullptr;
    QMenu *pmEdSteps = nullptr;
    QAction *miDelStep = nullptr;
    QAction *miCpyStep = nullptr;
    QAction *miEditStep = nullptr;
    QAction *miMoveUp = nullptr;
    QAction *miMoveDown = nullptr;
    QAction *miStepsExplorer = nullptr;
};

struct TPortSelectorState
{
    TPortSelectorState();
    ~TPortSelectorState();
    TPortSelectorState(const TPortSelectorState &) = delete;
    TPortSelectorState &operator=(const TPortSelectorState &) = delete;

    QStringList FProgramFiles; // relative to FProgramDir, in list order
    int FSelectedProgram = -1;
    std::unique_ptr<TPortData> FPreview;
    // The command line's arguments after the program name.
    QStringList FArguments;
};

// --- Recording page ---------------------------------------------------------------------------
struct TPortRecordingControls
{
    QWidget *paMLeft = nullptr;
    QWidget *paScopes = nullptr;
    QWidget *paTCtrls = nullptr;
    QWidget *paTestCtrls = nullptr;
    QWidget *paIRCam = nullptr;
    QCheckBox *cbIRCamera = nullptr;
    QCheckBox *cbVisucam = nullptr;
    QCheckBox *cbGFIllumin = nullptr;
    QPushButton *btnStart = nullptr; // "Start (F2)"
    QPushButton *btnNext = nullptr;  // "Next Step (F3)"
    QPushButton *btnClear = nullptr; // "Delete (F4)"
    QPushButton *btnBioOn = nullptr; // "Start Biosignal"
    QPushButton *btnCallAmpl = nullptr;
    QListWidget *clbTests = nullptr;
    // The four recording plots and their panels.
    QWidget *paRecRes = nullptr; // averaged responses: spAvg1, spAvg2
    QWidget *paRecBio = nullptr; // single sweeps or biosignal: spBio1, spBio2
    TGraph2D *spAvg1 = nullptr;
    TGraph2D *spAvg2 = nullptr;
    TGraph2D *spBio1 = nullptr;
    TGraph2D *spBio2 = nullptr;
    // Zoom panels: "+", "-" and "1:1" of each pair (tag 1 averages, tag 2 biosignal).
    QWidget *paZoomRes = nullptr;
    QWidget *paBioZoom = nullptr;
    QPushButton *btnAvgPlus = nullptr;
    QPushButton *btnAvgMinus = nullptr;
    QPushButton *btn11 = nullptr;
    QPushButton *btnBioPlus = nullptr;
    QPushButton *btnBioMinus = nullptr;
    QPushButton *btnBio11 = nullptr;
    // Counters, cycle selector and the small controls of the page.
    QLabel *lbAvgChan = nullptr;
    QLabel *lbAvgCnt = nullptr;
    QLabel *lbAvgCnt2 = nullptr; // "Total"
    QLabel *lbArtCnt = nullptr;
    QLabel *lbSEPCurr = nullptr; // "F5/F6: Change Current"
    QComboBox *cbRepeats = nullptr;
    QCheckBox *cbAutoRange = nullptr; // "Auto Range"
    QWidget *paArtCtrl = nullptr;
    QLabel *lbArtCtrl = nullptr;       // "Artif. detection level: ..."
    QPushButton *btnArtDown = nullptr; // "F10"
    QPushButton *btnArtUp = nullptr;   // "F11"
    QPushButton *btnSetFix = nullptr;  // "Fixation"
    QPushButton *btnCalImp = nullptr;  // "Impedance"
    QPushButton *btnRL = nullptr;      // "Redlight On" / "Redlight Off"
    // The popup menus of the recording and analysis plots.
    QMenu *pmRecPlot = nullptr;
    QMenu *pmEvalPlot = nullptr;
    QMenu *miMuteChans = nullptr;  // "Temp. disable channels"
    QAction *miShowAvg = nullptr;  // tag 1 "Show Average window"
    QAction *miShowBio = nullptr;  // tag 2 "Show Biosignal window"
    QAction *miShowBoth = nullptr; // tag 3 "Show both Avg. and Biosignal"
    QAction *miGridLines = nullptr;
    QAction *miGridDots = nullptr;
    QAction *miGridCross = nullptr;
    QAction *miGridAxis = nullptr;
    QAction *miOffsetLine = nullptr;
    QAction *MenuItem1 = nullptr; // analysis plots: grid lines .. axis only
    QAction *MenuItem2 = nullptr;
    QAction *MenuItem3 = nullptr;
    QAction *MenuItem4 = nullptr;
    QAction *miEOffsetLine = nullptr;
};

struct TPortRecordingState
{
    // Zoom table (volts) and the 1-based zoom indices of both pairs with their "1:1" indices.
    std::vector<float> FZoomTable;
    int FAvgZoomIndex = 1;
    int FAvgZoomDefault = 1;
    int FBioZoomIndex = 1;
    int FBioZoomDefault = 1;
    TScaleHistory FScaleHistory;
    // 0 biosignal, 1 both, 2 averages, 3 biosignal with analysis, 4 analysis; 5 while changing.
    uint8_t FViewCode = 0;
    bool FSplit = false;
    TShowFlags FShowFlags{};
    float FLargestRange = 0; // V, of the current step's active channels
    // Kept by the analysis side: the current group's curves have different ranges.
    bool FRangesDiffer = false;
    std::array<int, kRecordingChannels> FImpedanceValues{};
};

// --- Analysis page: curves, markers, zoom, typical curves and tables ------------------------
// Where a curve of the current group is drawn.
struct TPortCurveSlot
{
    TTestSet *Step = nullptr;
    int Channel = 0;
};

// A normal box on one of the two curve plots: samples and values.
struct TPortNormalBox
{
    TGraph2D *Plot = nullptr;
    int FromSample = 0;
    int ToSample = 0;
    float Low = 0;
    float High = 0;
    bool Shown = true;
};

struct TPortAnalysisControls
{
    QTabWidget *pcTabs = nullptr;
    QWidget *tsCurves = nullptr;   // "Curves"
    QWidget *tsDiagData = nullptr; // "Diagnostic Data"
    QWidget *paEvalCtrls = nullptr;
    QLabel *lbEvalGrp = nullptr;
    QListWidget *lbFilters = nullptr;
    QTableWidget *sgNormalData = nullptr;
    QPlainTextEdit *mmDescTestResult = nullptr;
    QCheckBox *cbSplit = nullptr; // "Split Screen"
    QLabel *lbDSP = nullptr;
    QComboBox *cbDSPFilters = nullptr;
    QPushButton *btnDSPFlt = nullptr;
    QPushButton *btnDefDSP = nullptr;
    QPushButton *btnCpyRes = nullptr; // "To Clipbd. "
    QPushButton *btnParams = nullptr;
    QPushButton *btnExamParams = nullptr;
    QPushButton *btnLeaveProg = nullptr; // "Return to Main Menu"
    QAction *miSaveTypicalCurve = nullptr;
    // The analysis plot panel, on the "Curves" tab or inside paScopes.
    QWidget *paEval = nullptr;
    QWidget *paEvalBott = nullptr;
    TGraph2D *spEval = nullptr;
    TGraph2D *spEval2 = nullptr;
    TGraph2D *grEvalRef = nullptr;
    QWidget *paEvalCurveCtrls = nullptr;
    QListWidget *rgSelChan = nullptr;
    QListWidget *rgSelMarker = nullptr;
    QCheckBox *cbManual = nullptr;     // "Manual"
    QCheckBox *cbNoMarker = nullptr;   // "Curve Not Evaluated"
    QCheckBox *cbShowRanges = nullptr; // "Marker Ranges"
    QCheckBox *cbZTM = nullptr;        // "Zero-Tail Start Marker"
    QPushButton *btnEPlus = nullptr;
    QPushButton *btnEMinus = nullptr;
    QPushButton *btnZoomReset = nullptr;
    QSpinBox *udEvalPlots = nullptr;
    QPushButton *btnNextEPlot = nullptr; // "Next"
    QPushButton *btnNextGrp = nullptr;
    QPushButton *btnPrint = nullptr;
    QPushButton *btnCalcPlots = nullptr;
    QPushButton *btnFreqSpec = nullptr;
    QPushButton *btnOfflineAvg = nullptr;
    QMenu *pmEvalGraphs = nullptr;
    QAction *miShowTypicalCurve = nullptr;
    QAction *miAllTypicalCurves = nullptr;
    // Tables, Comments and Parameters. Row 0 of every grid but sgGrpVals holds its headers.
    QWidget *tsComments = nullptr; // "Comments"
    QWidget *tsParams = nullptr;   // "Parameters"
    QLabel *lbResult = nullptr;    // "Examination Result Text:"
    QTableWidget *sgData = nullptr;
    QTableWidget *sgGrpVals = nullptr;
    QTableWidget *sgShortInfo = nullptr;
    QTableWidget *sgControls = nullptr;
    QTableWidget *sgPatParams = nullptr;
    QTableWidget *sgComments = nullptr;
};

struct TPortAnalysisState
{
    std::array<TPortCurveSlot, 24> FCurveMap{};
    std::array<TPortCurveSlot, 24> FRightCurveMap{};
    int FRowsPerPlot = 0;
    std::array<float, 24> FCurveScale{};
    int FTagBlock = 2;
    std::vector<float> FGroupZoom;
    std::vector<std::array<float, 24>> FCurveOffsets;
    int FDragMode = 0;
    Qt::MouseButton FDragButton = Qt::NoButton;
    std::vector<TPortNormalBox> FNormalBoxes;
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
    // The value-table columns of the current group's master step.
    std::vector<TTableColumn> FTableColumns;
    // Set while the tables are filled in code, so that their edit handlers stay quiet.
    bool FFillingTables = false;
};

// --- Analysis page: V/P and acuity diagrams -------------------------------------------------
struct TPortDiagramControls
{
    QWidget *tsVOP = nullptr;   // "V/P diagrams"
    QGroupBox *rgVOP = nullptr; // "Select Diagram": one item per diagram of the group
    QButtonGroup *rgVOPButtons = nullptr;
    QChartView *ctVoP = nullptr;
    QWidget *tsAcuity = nullptr; // "Visual Acuity"
    QChartView *ctVAAmpl = nullptr;
    QChartView *ctVAPhase = nullptr;
    QGroupBox *rgShowVAVals = nullptr; // "Show Values": "Off", "Amplitude + Phase", "Noise"
    QButtonGroup *rgShowVAValsButtons = nullptr;
    QGroupBox *gbManualEval = nullptr; // "Manual Evaluation"
    QToolButton *sbXMinus = nullptr;   // tag 10
    QToolButton *sbXPlus = nullptr;    // tag 12
    QToolButton *sbYMinus = nullptr;   // tag 20
    QToolButton *sbYPlus = nullptr;    // tag 22
    QToolButton *sbAuto = nullptr;     // "Auto"
    QPlainTextEdit *mmVAResult = nullptr;
};

struct TPortDiagramState
{
    // The series of the diagrams: ctVoP keeps its first three, the rest come with each drawing.
    QScatterSeries *FVoPMaximum = nullptr;
    QScatterSeries *FVoPMinimum = nullptr;
    QScatterSeries *FVoPLabels = nullptr;
    TChartTexts *FVoPLabelTexts = nullptr;
    QScatterSeries *FVAAmplitude = nullptr;
    QScatterSeries *FVANoise = nullptr;
    QLineSeries *FVARegression = nullptr;
    QScatterSeries *FVARange = nullptr;
    QScatterSeries *FVAPhase = nullptr;
    // The tag of the manual-fit button pressed last.
    int FOkulatTag = 0;
};

// --- Analysis page: the Images tab, the stimulus variants and the fundus overlay ------------
struct TPortImagesControls
{
    QWidget *tsImages = nullptr; // "Images"
    TImage *imFundus = nullptr;
    TCombView *cvFundus = nullptr;
    TRangeLegend *rlFundus = nullptr;
    QCheckBox *cbOverlayCurves = nullptr;   // "Curve", hidden
    QCheckBox *cbOvlGrid = nullptr;         // "Grid"
    QCheckBox *cbOvlNumbers = nullptr;      // "Numbers"
    QPushButton *btnOvlColor = nullptr;     // "Set curve color"
    QPushButton *btnOvlGridColor = nullptr; // "Set grid color"
    QScrollArea *sbSnapshots = nullptr;
    QFrame *shFrame = nullptr;
    QListWidget *rgFixGrps = nullptr;   // "Stimulus and fixation variants"
    QListWidget *clbImgChans = nullptr; // "Matching Channels:"; curve number as user data
    QMenu *pmShots = nullptr;
    QAction *miDelShot = nullptr; // "Delete"
};

struct TPortImagesState
{
    // The record's picture files, sorted; the thumbnails in creation order (thumbnail k has
    // the tag k); the selected one, -1 for none.
    QStringList FImageFiles;
    std::vector<TShotThumbnail *> FThumbnails;
    int FSelectedImage = -1;
};
