#pragma once

#include "mfcommon/display/fieldmap/comb_types.h"
#include "mfcommon/windows/printing/print_host.h"
#include "perimetry/analysis/core/analysis_rules.h"
#include "perimetry/analysis/core/result_rules.h"
#include "perimetry/analysis/print_source.h"
#include "perimetry/controls/dart_types.h"
#include "perimetry/record/kind_table.h"

#include <QMainWindow>
#include <QMap>
#include <QPoint>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QRadioButton;
class QSlider;
class QTimer;
class QTreeWidget;
class TColorLegend;
class TColorStringGrid;
class TCombView;
class TDartView;
class TGraph2D;
class TRangeLegend;
class TDM1;
class TOstrelLogo;

namespace mfwindows {
class TNormDB;
}

namespace perimetry {

class TfmMeasure;
class TScanData;

// The image of a filter-tree node: 1 when its step is applied to the current channel, else 0.
inline constexpr int kFilterImageRole = Qt::UserRole + 1;

// The forms made before the analysis window that it works with; none is owned.
struct TPervaneForms
{
    TDM1 *DM1 = nullptr;            // the database module
    QWidget *StartupForm = nullptr; // shown modally as about box
    TfmMeasure *Measure = nullptr;  // the acquisition window
};

// The working window of the perimetry program: the current examination on the pages "Plots",
// "2D", "Groups" and "Parameter" under the patient and examination header; it records through
// the acquisition window, and loads, stores, prints and exports examinations.
class TfmAnalysis : public QMainWindow, public mfwindows::TPrintHost, public TScanPrintSource
{
    Q_OBJECT

public:
    static constexpr int kStartState = 7;
    // The size the window opens at where the screen has room for it, and the least size it
    // keeps on the smallest screen the program runs on.
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 1024;
    static constexpr int kMinWidth = 1024;
    static constexpr int kMinHeight = 768;

    explicit TfmAnalysis(const TPervaneForms &Forms, QWidget *Parent = nullptr);
    ~TfmAnalysis() override;

    // The records; the window owns them.
    TScanData &Data() { return *FData; }
    TScanData *KeptData() { return FKeptData.get(); }
    bool PreviewMode() const { return FPreview; }
    int StartState() const { return FStartState; }
    bool DatabaseAvailable() const { return FDatabaseAvailable; }
    float LatencyDelta() const { return FLatencyDelta; }
    bool SLOReversion() const { return FSLOReversion; }
    bool MirroredNow() const { return FMirroredNow; }
    const std::array<double, kKindCount> &DisplayFactors() const { return FDisplayFactors; }
    const std::array<QString, kKindCount> &UnitTexts() const { return FUnitTexts; }
    const THiddenItems &Hidden() const { return FHidden; }
    bool RightEye() const { return FRightEye; }
    const QString &Title() const { return FTitle; }

    // Rebuilds every view from the current record; NewRecord for one just recorded or emptied.
    void ShowRecord(bool NewRecord);
    void RefreshViews();
    void SetChannel(int Channel);
    int CurrentChannel() const;

    // What the print dialog asks of the window.
    TSIROdata &PrintRecord() override;
    int GetCurrentChannel() override { return CurrentChannel(); }
    QString GetEyeText(int Channel) override;
    bool IsVepRecording() override;
    QString GetSelectedImageFile() const override { return QString(); }
    int ShownPageKind() const override;
    int NormalMode() const override { return -1; }
    void ApplyNormalMode(int) override {}
    mfwindows::TUserPageLists UserPageLists() const override;

    // What the printout reads and drives.
    TScanData &PrintData() override { return *FData; }
    int PrintChannel() const override { return CurrentChannel(); }
    QString PrintValue(double Result) const override { return FormatValue(Result); }
    int PrintMarkerDigits() const override { return FMarkerDigits; }
    const std::array<double, kKindCount> &PrintFactors() const override { return FDisplayFactors; }
    const std::array<QString, kKindCount> &PrintUnits() const override { return FUnitTexts; }
    int UsedGroupCount(int First, int Count) const override;
    QString PrintProcessingText(int Channel) const override;
    bool PrintOemBranding() const override;
    void PrintPlotsPage() override { ShowPlotsPage(); }
    void Print2DPage() override { Show2DPage(); }
    void PrintGroupsPage() override { ShowGroupsPage(); }
    void PrintAnalyse(int Kind) override;
    void PrintPlotsViewType(const QString &Entry) override;
    void PrintReference(int Reference) override;
    void PrintShowPage(bool TwoD) override;
    TPrintControls PrintControls() override;
    void ShowHeader();
    void ShowParameters();
    void LoadSearchRanges();
    void SaveSearchRanges();
    void UpdateCaption();

    void RunMeasurement(bool SameParameters);
    [[nodiscard]] bool StoreExam();
    // True when the caller must stop.
    [[nodiscard]] bool AskSaveChanges();
    [[nodiscard]] bool ConfirmDespiteErrors();
    void CommitFocusedEdit();

    // Handlers; a sender means the operator acted.
    void SecTimerTimer();
    void btnMeasClick(QObject *Sender);
    void Load1Click(QObject *Sender);
    void Save1Click(QObject *Sender);
    void Clear1Click(QObject *Sender);
    void LoadPatient1Click(QObject *Sender);
    void Database1Click(QObject *Sender);
    void Print1Click(QObject *Sender);
    void btnExpCSVClick(QObject *Sender);
    void btnExtraPlotsClick(QObject *Sender);
    void Exit1Click(QObject *Sender);
    void cbCheckTypeChange(QObject *Sender);
    void ChangeChannel(QObject *Sender);
    void pcViewChange(QObject *Sender);
    void miAutoBestOfClick(QObject *Sender);
    void miBestOfAnalyzerClick(QObject *Sender);
    void VisionField1Click(QObject *Sender);
    void SLOReversion1Click(QObject *Sender);
    void btnRepEyeClick(QObject *Sender);
    void CWaveAnalysis1Click(QObject *Sender);
    void AboutClick(QObject *Sender);
    void TechSuppClick(QObject *Sender);
    void AutoMarkingRanges1Click(QObject *Sender);
    void AutoMarkAll1Click(QObject *Sender);
    void UsingWindows1Click(QObject *Sender);
    void Manual1Click(QObject *Sender);
    void Whatsnew1Click(QObject *Sender);
    void Calculator1Click(QObject *Sender);
    void OpenDocument(const QString &Name);
    void edDescTestResultExit(QObject *Sender);

    // The processing controls: the filter tree and the "&Filters" menu, the DSP filters and
    // form, the automatic processing of a new recording, channel formulas and the DFT text.
    void UpdateFilterTree() { RefreshFilterTree(); }
    void RefreshFilterTree();
    void AutoProcess();
    // The DSP form on the current channel's curves; true when its filter was applied.
    bool RunDsp();
    void tvFiltersClick(const QPoint &Pos);
    void tvFiltersKeyPress(int Key);
    void Filters1Click(QObject *Sender);
    void FilterClick(QAction *Item);
    void btnFilterResetClick(QObject *Sender);
    void btnFilterRunClick(int Step);
    void btnDSPFltClick(QObject *Sender);
    void ZRunDSP1Click(QObject *Sender);
    void ChannelsFormula1Click(QObject *Sender);
    void ViewDFT1Click(QObject *Sender);
    // The best-of channel of the current record, made when automatic or the analyser is
    // wanted and removed otherwise; true when the analyser may be shown.
    bool ComputeBestOf(bool Automatic, bool Analyser);
    // The shared dialogs of the search windows (true for OK), the CSV export and the combined
    // view, on the current record.
    bool OpenSearchRanges(const QString &Caption);
    void ExportCsv();
    void ShowCombinedView();

    // The result pages: Plots, 2D (with the hidden 3D set-up) and Groups.
    void SetupPlotsPage();
    void Setup2DPage();
    void Setup3DPage();
    void SetupGroupsPage();
    void ShowPlotsPage();
    void ShowSegmentDetail();
    void Show2DPage();
    void ShowGroupsPage();
    void ShowThreshold();
    void AnalyseInfo();
    // The kind in cbAnalyse and the record; with Apply the normals are asked again and the
    // views refreshed. A kind not offered takes the list's first entry when none is selected.
    void SetAnalyse(int Kind, bool Apply = true);
    // A result of the current kind in display units, fixed with the value digits.
    QString FormatValue(double Result) const;
    // False when the normal set cannot be used (its message shown; the board unchanged).
    bool FillSegmentValues(TDartView &Board);
    void FillGroupGrids();
    void FillSpecialGroupList();
    int ValueDigits() const { return FValueDigits; }
    int MarkerDigits() const { return FMarkerDigits; }
    int PlotRange() const { return FPlotRange; }
    bool CWaveShown() const { return FCWaveShown; }
    // The limits of "MIN", "MAX" and "THR" for the output in force, by kind.
    const std::array<int, kKindCount> &NormLimits(int Type) const { return FNormLimits[size_t(Type)]; }
    void LoadNormLimits();
    // The 20 limits of section "Norm_R_"/"Norm_A_" + Type + "_" + mode (1 for "none") and the
    // plot scale of PlotNormal; missing keys are written with 1.
    static void ReadNormSet(const QString &Type, std::array<int, kKindCount> &Limits, int &PlotScale, bool Absolute,
                            const QString &Mode);
    // The mode name of the current record as it appears in ini names.
    QString IniModeName() const;
    mfwindows::TNormDB &NormDB() { return *FNormDB; }
    int PlotsSegment() const { return FPlotsSegment; }
    int PlotsGroup() const { return FPlotsGroup; }
    int PlotsRow() const { return FPlotsRow; }
    int GroupsKind() const { return FGroupsKind; }
    int GroupsSegment() const { return FGroupsSegment; }
    int GroupsTop() const { return FGroupsTop; }
    int GroupsUserGroup() const { return FGroupsUser; }
    float PlotsZoom() const { return FPlotsZoom; }

    // Handlers of the result pages.
    void AnalysisChange(QObject *Sender);
    void AnalysisMethod1Click(QObject *Sender);
    void Amplitudeab1Click(QObject *Sender);
    void PlotsCombFlagsChange(QObject *Sender);
    void dvPlotsSegClick(QObject *Sender, Qt::MouseButton Button, int Seg);
    void cbPlotsCombChange(QObject *Sender);
    void cbPlotsGrpChange(QObject *Sender);
    void scPlotsMouseDown(Qt::MouseButton Button, int X, int Y);
    void scPlotsMouseMove(int X, int Y);
    void scPlotsMouseUp(Qt::MouseButton Button);
    void btnPlotsCombLockedClick(QObject *Sender);
    void btnPlotsGrpLockedClick(QObject *Sender);
    void cbJustP100Click(QObject *Sender);
    void cbPlotsRelToNormClick(QObject *Sender);
    void miPlotsRelClick(QObject *Sender);
    void miRelToNormClick(QObject *Sender);
    void miNdbFitsClick(QObject *Sender);
    void NormalDBOverview1Click(QObject *Sender);
    void _2DCombFlagsChange(QObject *Sender);
    void cl2DClick(QObject *Sender);
    void PopupMenu3DPopup(QObject *Sender);
    void P3DRelativClick(QObject *Sender);
    void P3DFullScaleZoomClick(QObject *) {}
    void miNormalizedClick(QObject *Sender);
    void miTotalsClick(QObject *Sender);
    void ScopePopupPopup(QObject *Sender);
    void ZoomClick(float Zoom);
    void GridClick(int Style);
    void MarkerClick(int Marker);
    void scmAutoClick(QObject *Sender);
    void sb3DSlopeChange(QObject *Sender);
    void NormalValues1Click(QObject *Sender);
    void pcBlocksChange(QObject *Sender);
    void sgCombsClick(QObject *Sender);
    void sgCombsTopLeftChanged(QObject *Sender);
    void sgRingsClick(QObject *Sender);
    void sgQuadsClick(QObject *Sender);
    void sgUsersClick(QObject *Sender);
    void SegSelected(QObject *Sender, Qt::MouseButton Button, int Seg);
    void GrpsCombFlagsChange(QObject *Sender);
    void scGrpsMouseDown(Qt::MouseButton Button, int X, int Y);
    void scGrpsMouseMove(int X, int Y);
    void scGrpsMouseUp(Qt::MouseButton Button);
    void btnGrpsLockedClick(QObject *Sender);
    void btnUsersAddAllClick(QObject *Sender);
    void btnUsersClrClick(QObject *Sender);
    void btnUsersClrAllClick(QObject *Sender);
    void UGSelecttoallChannelsClick(QObject *Sender);
    void cbSUGChange(QObject *Sender);
    void edSUGExit(QObject *Sender);
    void btnSaveSUGClick(QObject *Sender);
    void btnDelSUGClick(QObject *Sender);

    // Controls of the result pages.
    QMenu *mnAnalysisMethod;
    QMenu *mnRelativeViews;
    QMenu *mnNdbRestrictions;
    QMenu *mnSetup;
    QAction *NormalValues1;
    QAction *miRelToNorm;
    QAction *mi2D3Dfitview;
    QAction *mi2D3DDiffView;
    QAction *miShowNormal;
    QAction *miNdbAD;
    QAction *miNdbAge;
    QAction *miNdbSex;
    QAction *NormalDBOverview1;
    QAction *miTotals;
    QMenu *PopupMenu3D;
    QAction *P3DRelativ2x;
    QAction *P3DDifference;
    QAction *P3DDifference2x;
    QMenu *ScopePopup;
    std::array<QAction *, 5> ZoomItems{}; // 50%, 100%, 200%, 500%, 1000%
    QAction *ZNone;
    QAction *ZLines;
    QAction *ZDots;
    QAction *AMarker;
    QAction *BMarker;
    QAction *CMarker;
    QAction *NoMarker;
    QAction *scmAuto;
    QMenu *PopupUsrGrp;
    QAction *btnUsersAddAll;
    QAction *btnUsersClr;
    QAction *btnUsersClrAll;

    QLabel *lbAnalyse;
    QLabel *stTotals;
    QComboBox *cbPlotsViewType;
    TRangeLegend *rlPlotsTime;
    TRangeLegend *rlPlotsVolt;
    QLabel *lbPlotsVals;
    QLabel *lbPlotsBoxLegend;
    QComboBox *cbPlotsComb;
    QComboBox *cbPlotsGrp;
    QComboBox *cbPlotsGrpPract;
    QPushButton *btnPlotsCombLocked;
    QPushButton *btnPlotsGrpLocked;
    QCheckBox *cbJustP100;
    QCheckBox *cbPlotsRelToNorm;
    TGraph2D *scPlots;
    QWidget *paBestOfAll;
    TGraph2D *grBestOfAll;
    QPlainTextEdit *mmVals;
    QLabel *lbInfoThreshold;
    TColorLegend *cl2D;
    QCheckBox *cb2DColored;
    QCheckBox *cb2DAngles;
    QCheckBox *cb2DNumbers;
    TCombView *cv3DComb;
    TColorLegend *cl3D;
    QSlider *sb3DSlope;
    QCheckBox *cb3DAngles;
    TColorStringGrid *sgCombs;
    TColorStringGrid *sgRings;
    TColorStringGrid *sgQuads;
    TColorStringGrid *sgUsers;
    QRadioButton *rbGrpsViewPlots;
    QRadioButton *rbGrpsViewNumbers;
    QRadioButton *rbGrpsViewCols;
    QRadioButton *rbGrpsViewValues;
    TGraph2D *scGrps;
    QLabel *lbGrpsScopeLegend;
    QPushButton *btnGrpsLocked;
    QGroupBox *gbSpecialUG;
    QComboBox *cbSUG;
    QLineEdit *edSUG;
    QPushButton *btnSaveSUG;
    QPushButton *btnDelSUG;

    // Controls.
    QStatusBar *sbStatus;
    QTimer *SecTimer;
    QMenu *mnFile;
    QMenu *mnAnalysis;
    QMenu *mnOrientation;
    QMenu *mnHelp;
    QAction *Take1;
    QAction *Load1;
    QAction *Save1;
    QAction *Clear1;
    QAction *LoadPatient1;
    QAction *Database1;
    QAction *Print1;
    QAction *Exit1;
    QAction *AnalysisMethod1;
    QAction *Filters1;
    QMenu *mnFilters;
    QAction *FilterReset1 = nullptr;
    QAction *ZRunDSP1 = nullptr;
    QAction *AutoMarkAll1;
    QAction *AutoMarkingRanges1;
    QAction *ChannelsFormula1;
    QAction *CWaveAnalysis1;
    QAction *ViewDFT1;
    QAction *miAutoBestOf;
    QAction *miBestOfAnalyzer;
    QAction *miLeftEye;
    QAction *miNormalized;
    QAction *mi2D3DAbsolute;
    QAction *miPlotsRel;
    QAction *P3DFullScaleZoom;
    QAction *P3DRelativ;
    QAction *UGSelecttoallChannels;
    QAction *VisionField1;
    QAction *SLOReversion1;
    QAction *UsingWindows1;
    QAction *Manual1;
    QAction *Whatsnew1;
    QAction *Calculator1;
    QAction *TechSupp;
    QAction *About1;

    QPushButton *btnMeas;
    QPushButton *btnMeasParam;
    QPushButton *btnLoadTest;
    QPushButton *btnDB;
    QPushButton *BitBtn2;
    QPushButton *btnDBServ;
    QPushButton *btnPrint;
    QPushButton *btnExpCSV;
    QPushButton *btnExtraPlots;
    QPushButton *btnExit;
    QPushButton *btnRepEye;

    QLineEdit *edPatName;
    QLineEdit *edAge;
    QLineEdit *edPatComment;
    QLineEdit *edCheckTime;
    QComboBox *cbCheckType;
    QLineEdit *edCheckDevice;
    QComboBox *cbChanSelect;
    QLineEdit *edOperator;
    QLineEdit *edDescHospital;
    QLineEdit *edDescAddress;
    QGroupBox *gbResult;
    QPlainTextEdit *edDescTestResult;
    QCheckBox *cbIsNormal;

    TOstrelLogo *OstrelLogo1;
    QLabel *imgOEMLogo;
    QComboBox *cbAnalyse;
    QGroupBox *gbFilters;
    QTreeWidget *tvFilters;
    QPushButton *btnFilterReset;
    QPushButton *btnDSPFlt;
    QPushButton *btnDefDSP;
    QLabel *lbDSP;
    QComboBox *cbDSPFilters;
    QLabel *stSumN;
    QLabel *stSum;

    QTabWidget *pcView;
    QWidget *tsNoData;
    QLabel *lbNotLoaded;
    QWidget *tsPlots;
    QWidget *ts2D;
    QWidget *ts3D;
    QWidget *tsGroups;
    QWidget *tsParameter;
    QLabel *lbEye;
    TDartView *dvPlots;
    TDartView *dv2D;
    TDartView *dvGrps;
    QTabWidget *pcBlocks;
    QWidget *tsSegments;
    QWidget *tsRings;
    QWidget *tsQuads;
    QWidget *tsUsers;

    QLabel *lbInfoTakeTime;
    QLabel *lbInfoChangeTime;
    QLabel *lbInfoOpMode;
    QLabel *lbInfoChans;
    QLabel *lbInfoAver;
    QLabel *lbInfoArti;
    QLabel *lbInfoArtiCnt;
    QLabel *lbInfoEl;
    QPushButton *btnShowECFG;
    QLabel *lbInfoFreq;
    QLabel *lbInfoPlotLen;
    QLabel *lbInfoFixType;
    QLabel *lbFixPosCaption;
    QLabel *lbInfoFixPos;
    QLabel *lbInfoDev;
    QLabel *lbInfoPattern;
    QLabel *lbInfoAngle;
    QLabel *lbInfoDist;
    QPlainTextEdit *mmAmpl;
    QLabel *lbInfoFilters;
    QLabel *lbInfoPlotRange;

protected:
    void closeEvent(QCloseEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    void moveEvent(QMoveEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void CreateControls();
    void CreateMenus();
    QWidget *CreateHeader();
    QWidget *CreateParameterPage();
    void ConnectControls();
    void ConnectFilterControls();
    // The filter tree's clicks and keys; true when the event was taken.
    bool FilterTreeEvent(QObject *Watched, QEvent *Event);
    void FormCreate();
    void FormDestroy();
    void FormActivate();
    // Within the screen the window is shown on, down to 1024 x 768 with its frame.
    void FitToScreen();
    [[nodiscard]] bool FormClose();
    void ShowApplicationHint(const QString &Hint);
    void SetDisplayFactors(bool Normalised);
    void SetupRecordViews(bool NewRecord);
    void ApplyMenuStates();
    void RebuildGroups(bool NewRecord);
    void SetRecord(std::unique_ptr<TScanData> Record);
    void RunHelpProgram(const QString &Program, const QStringList &Arguments, bool &Started);
    void SetExitHandler(QWidget *Field, std::function<void(QObject *)> Handler);

    TPervaneForms FForms;
    std::unique_ptr<TScanData> FData;
    std::unique_ptr<TScanData> FKeptData;
    TScanData *FDbRecord = nullptr; // owned by the database module
    bool FPreview = false;
    bool FKeptCompatible = false;
    int FStartState = kStartState;
    bool FDatabaseAvailable = false;
    std::array<double, kKindCount> FDisplayFactors{};
    std::array<QString, kKindCount> FUnitTexts;
    THiddenItems FHidden;
    bool FRightEye = true;
    bool FSLOReversion = false;
    bool FMirroredNow = false;
    bool FCWaveShown = false;
    float FLatencyDelta = 0.1f;
    float FMinPlotSpan = 1e-7f;
    int FPlotRange = 0; // microvolts
    float FPlotsZoom = 1.0f;
    float FGroupsZoom = 1.0f;
    int FPlotsMarker = 1;
    int FGroupsMarker = 1;
    QString FTitle;
    QString FRecordCaption; // the caption of the record shown: a preview or a data file
    bool FDestroyed = false;
    bool FPinned = false;
    QPoint FPinnedPos;
    QMap<QWidget *, std::function<void(QObject *)>> FExitHandlers;

    // The result pages (their own files).
    void CreateResultMenus(QMenu *Method);
    QWidget *CreatePlotsPage();
    QWidget *Create2DPage();
    QWidget *Create3DPage();
    QWidget *CreateGroupsPage();
    void ConnectResultControls();
    void ComputeDigits();
    bool ChannelReady() const;
    int BoardSegments() const;
    int CurrentKind() const;
    TRelativeView RelativeView() const;
    TDifferenceMode DifferenceMode() const;
    void SetBoardCurves(TDartView &Board);
    void SetBoardCurveScale(TDartView &Board, bool Relative);
    void SetBoardValueRange(TDartView &Board);
    void ShowPlotsMarkers();
    void ShowBestOfCurves();
    void FillSegmentMemo();
    int RingOf(int Segment) const;
    int QuadrantOf(int Segment) const;
    // The tag hit (with "Automatic") chooses Row and the page's marker; false: nothing to drag.
    bool MarkerMouseDown(TGraph2D &Plot, bool Groups, int X, int Y, int &Row);
    // The dragged marker of the segment (Segment > 0) or group to the sample under X.
    bool MarkerMouseMove(TGraph2D &Plot, bool Groups, int X, int Row, int Segment, int Group);
    // The three tags of a row for a segment (Segment > 0) or a group.
    void SetMarkerTags(TGraph2D &Plot, int Row, int Segment, int Group, bool Active);
    void SetTimeGrid(TGraph2D &Plot);
    void ShowGroupsColors();
    void ShowGroupsCurves();
    int GroupsSelectedGroup() const;
    void SelectGroupsSegment(int Segment);
    void ForUserGroupChannels(const std::function<void(int Channel)> &Action);
    void SetUserGroup(int Channel, int Group, const TCombSet &Members);
    void RedrawUserGroups();
    void ShowSegmentPreview(int Segment);

    // The members 1..Segments of a record's group as a board's selection.
    static TDartSegSet ToDartSet(const TCombSet &Set, int Segments);
    // A curve shown in Row of a plot, padded with its last sample (or cut) to the sample count.
    static void SetRowCurve(TGraph2D &Plot, int Row, const std::vector<float> &Curve);
    // A row hidden with its three marker tags.
    static void HideRow(TGraph2D &Plot, int Row);

    std::unique_ptr<mfwindows::TNormDB> FNormDB;
    bool FNormalsOpen = false;
    bool FNormalsFound = false;
    std::array<std::array<int, kKindCount>, 3> FNormLimits{};
    int FValueDigits = 0;
    int FMarkerDigits = 0;
    int FPlotsSegment = 1;
    int FPlotsGroupEntry = 0;
    int FPlotsGroup = 1;
    int FPlotsRow = 1;
    bool FPlotsDragging = false;
    TGraph2D *FPopupPlot = nullptr;
    int FGroupsKind = 1;
    int FGroupsSegment = 29;
    int FGroupsTop = 26;
    int FGroupsRing = 1;
    int FGroupsQuad = 1;
    int FGroupsUser = 1;
    bool FGroupsDragging = false;
    int FGroupsRows = 0;
    int FGroupsPreview = 0;
};

// The one analysis window, or nullptr.
TfmAnalysis *AnalysisForm();

} // namespace perimetry
