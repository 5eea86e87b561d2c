#pragma once

#include "mfcommon/display/fieldmap/comb_types.h"
#include "mfcommon/windows/acquisition/measure_host.h"
#include "mfcommon/windows/analysis/core/analysis_rules.h"
#include "mfcommon/windows/printing/print_host.h"

#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QScrollBar;
class QStatusBar;
class QTableWidget;
class QTabWidget;
class QTimer;
class QToolButton;
class QTreeWidget;
class QWidget;
class TColorLegend;
class TColorStringGrid;
class TCombView;
class TGraph2D;
class TRangeLegend;
class TDM1;
class TImage;
class TShotThumbnail;
class TScanData;

namespace mfwindows {

class TInternalNormal;
class TMeasureWindow;
class TNormDB;

// The image of a filter-tree node: 1 when its step is applied to the current channel, else 0.
inline constexpr int kFilterImageRole = Qt::UserRole + 1;

// The forms made before the analysis window that it works with; none is owned.
struct TAnalysisForms
{
    TDM1 *DM1 = nullptr;               // the database module
    QWidget *StartupForm = nullptr;    // shown modally as about box
    TMeasureWindow *Measure = nullptr; // the acquisition window; may come later
};

// The main working window of the multifocal program: the current scan record on the pages
// plots, 2D, 3D, groups, parameter, images and "No Data", the patient and examination header,
// the analysis kind and processing steps on the right, and the commands of the program.
class TfmAnalysis : public QMainWindow, public TMeasureHost, public TPrintHost
{
    Q_OBJECT

public:
    explicit TfmAnalysis(const TAnalysisForms &Forms, QWidget *Parent = nullptr);
    ~TfmAnalysis() override;

    // The acquisition window is made after this window, with this window as its host.
    void SetMeasureWindow(TMeasureWindow *Measure) { FForms.Measure = Measure; }

    // The records; the window owns them.
    TScanData &Data() { return *FData; }
    TScanData *KeptData() { return FKeptData.get(); }
    TScanData *RefData() { return FRefData; }
    // True while "Show Reference Record Only" shows the reference record as the current one;
    // the current record waits in a slot of its own meanwhile.
    bool ReferenceShown() const { return FShownRefKept != nullptr; }
    TScanData *RecordBehindReference() { return FShownRefKept.get(); }
    TNormDB &NormDB() { return *FNormDB; }
    TInternalNormal &InternalNormal() { return *FInternalNormal; }
    // Replaces the current record (the commands that load or record one).
    void SetData(std::unique_ptr<TScanData> Data);
    // Takes a stored check as the reference record (none drops it); the current record stays.
    void SetRefData(std::unique_ptr<TScanData> Ref);
    // The record kept while a new recording is previewed.
    void SetKeptData(std::unique_ptr<TScanData> Kept);

    // Window services of the pages.
    int GetCurrentChannel() override;
    void SetDataChannel(int Channel);
    void FillCombValues(TCombView &View);
    QString FormatKindValue(double Value) const;
    static QString FormatValueByMagnitude(double Value) { return mfwindows::FormatValueByMagnitude(Value); }
    void UpdateWindowCaption();
    void UpdateHeader();
    QString ReadInformationText(const QString &Key) const;
    void SetStudyPatientDefaults();
    void MarkRecordChanged();
    QString GetSelectedImageFile() const override;

    // What the print dialog asks of the window.
    TSIROdata &PrintRecord() override;
    QString GetEyeText(int Channel) override;
    bool IsVepRecording() override;
    int ShownPageKind() const override;
    int NormalMode() const override;
    void ApplyNormalMode(int Mode) override;
    TUserPageLists UserPageLists() const override;

    // Taking a record in and recomputing its results.
    void DisplayCheck(bool NewData);
    void RefreshResults();
    void FillAnalysisKindList();
    void SetNormalChannelBox(bool Checked);

    // The analysis kind and the marker search ranges.
    void SetAnalyse(int Kind, bool Refresh);
    void AnalyseInfo();
    void LoadSearchRanges();
    void SaveSearchRanges();

    // Handlers; a sender means the operator acted.
    void FormCreate();
    void FormDestroy();
    void SecTimerTimer();
    void ChangeChannel(QObject *Sender);
    void cbCheckTypeChange(QObject *Sender);
    void pcViewChange(QObject *Sender);
    void DescTestDiagChange(QObject *Sender);
    void btnCopyImgResToResClick(QObject *Sender);
    void AboutClick(QObject *Sender);
    void TechSuppClick(QObject *Sender);
    void cbDSPFiltersChange(QObject *Sender);
    void AnalysisChange(QObject *Sender);
    void ExtraPlotViewClick(QObject *Sender);
    // The menu and small-control handlers the routines above run.
    void CWaveAnalysis1Click(QObject *Sender);
    // "Auto-Marker &Limits...": the search-range dialog; confirmed ranges go to the program ini.
    void AutoMarkingRanges1Click(QObject *Sender);
    void miNormalizedClick(QObject *Sender);
    void miTotalsClick(QObject *Sender);
    void SetRetinaView(bool On);
    void SetOrientationLabels(TCombView &View);
    void cbPlotsGradClick(QObject *Sender);
    void FormActivate();
    // The enabled state of the record commands for the record, the preview and the reference view.
    void EnableRecordCommands();
    // The menus "&Analysis Method" and "&Setup".
    void AnalysisMethod1Click(QObject *Sender);
    void Amplitudeab1Click(QAction *Item);
    void NormalValues1Click(QObject *Sender);
    void ChannelsFormula1Click(QObject *Sender);
    void AutoMarkAll1Click(QObject *Sender);
    void TwoWaveDisplayClick(QObject *Sender);
    void ViewDFT1Click(QObject *Sender);
    void miGenNormalsClick(QObject *Sender);
    void miSaveTypicalClick(QObject *Sender);
    void miUseTypicalClick(QObject *Sender);
    // The menu "Relative Views".
    void miPlotsRelClick(QObject *Sender);
    void miRelToNormClick(QAction *Item);
    void miNdbFitsClick(QObject *Sender);
    void NormalDBOverview1Click(QObject *Sender);
    // The menu "&Help": documents are opened, never run as commands.
    void UsingWindows1Click(QObject *Sender);
    void Manual1Click(QObject *Sender);
    void Whatsnew1Click(QObject *Sender);
    void Calculator1Click(QObject *Sender);
    // The document of [Docs] Key, else docs/<Key> beside the program; true when it opened.
    bool OpenDocument(const QString &Key);
    // The curve-plot and map pop-ups.
    void ScopePopupPopup(TGraph2D *Plot);
    void Z50Click(QAction *Item);
    void ZNoneClick(QAction *Item);
    void AMarkerClick(QObject *Sender);
    void BMarkerClick(QObject *Sender);
    void CMarkerClick(QObject *Sender);
    void scmAutoClick(QObject *Sender);
    void ZRunDSP1Click(QObject *Sender);
    void PopupMenu3DPopup(QObject *Sender);
    void P3DFullScaleZoomClick(QObject *Sender);
    void P3DRelativClick(QAction *Item);
    // Small controls.
    void cl2DClick(QObject *Sender);
    void miDBPictsClick(QObject *Sender);
    void cbShowBaseLineClick(QObject *Sender);
    void edChanNameEnter(QObject *Sender);
    void edChanNameChange(QObject *Sender);
    void edChanNameExit(QObject *Sender);
    void btnShowECFGClick(QObject *Sender);
    void FormKeyDown(QKeyEvent *Event);
    void FormResize();
    void FitToScreen();
    // The least size: 1024 x 768, less on a smaller screen.
    QSize FLeastSize{1024, 768};
    void UpdateFilterTree();
    // Commands that record, load, store and print whole examinations; the start selector runs
    // the first two.
    virtual void btnMeasClick(QObject *Sender);
    void RunMeasurement(bool SameParameters);
    virtual void Load1Click(QObject *Sender);
    void miLoadRefClick(QObject *Sender);
    void miDelRefClick(QObject *Sender);
    void LoadPatient1Click(QObject *Sender);
    void Save1Click(QObject *Sender);
    void Clear1Click(QObject *Sender);
    void Database1Click(QObject *Sender);
    void Print1Click(QObject *Sender);
    void btnExpCSVClick(QObject *Sender);
    void Exit1Click(QObject *Sender);
    // Their guards: true for Ignore, or when no errors were ignored before.
    bool ConfirmIgnoredErrors();
    // Runs the exit handler of the focused field, so that an entry being typed is taken.
    void CommitPendingEdit();
    // The unsaved-changes question; true when the command must stop.
    virtual bool AskSaveChanged();
    void DropReferenceRecord();

    // What the acquisition window asks of this window.
    TScanData *CurrentData() override { return FData.get(); }
    QString PatientName() const override;
    bool IsMaximised() const override { return isMaximized(); }
    QRect Geometry() const override { return geometry(); }
    void EnableValidate(bool) override {}
    void SetOrientationLabels(TCombView &View, const TScanRawData &Raw, int Channel) override;
    float AmplitudeRange() const override;
    void Redisplay() override { DisplayCheck(true); }
    TDM1 *Module() const override { return FForms.DM1; }
    // The box "Normal" chan: the current channel's bit of the record's normal-channel mask.
    void cbIsNormalClick(QObject *Sender);

    // Page routines that taking a record in and recomputing run.
    void InitPlotsGraph();
    void SetupCombView(TCombView &View);
    void ShowPlotsPage(TCombView &View);
    void PlotsCombFlagsChange(QObject *Sender);
    // The curve amplitude range of a field map for the current channel.
    void SetPlotRange(TCombView &View);
    // The internal normal's curve span for the record's segment count (61 for others).
    double NormalPlotMax() const;
    void ShowPlotsCurves();
    // Plots page handlers.
    void cvPlotsCombClick(Qt::MouseButton Button, int Segment);
    void cbPlotsCombChange(QObject *Sender);
    void cbPlotsGrpChange(QObject *Sender);
    void scPlotsMouseDown(Qt::MouseButton Button, int X, int Y);
    void scPlotsMouseMove(int X, int Y);
    void scPlotsMouseUp(Qt::MouseButton Button);
    void btnPlotsCombLockedClick(QObject *Sender);
    void btnPlotsGrpLockedClick(QObject *Sender);
    void Setup2DView();
    void Setup3DView();
    void Update2DView();
    void Update3DView();
    // The internal normal's scale limits of the current kind (area-normalised or absolute).
    double NormalMinForKind() const;
    double NormalMaxForKind();
    // 2D and 3D page handlers.
    void _2DCombFlagsChange(QObject *Sender);
    void _3DCombFlagsChange(QObject *Sender);
    void sb3DSlopeChange(QObject *Sender);
    void cb3DValRelChange(QObject *Sender);
    void cbPlotsRelToNormClick(QObject *Sender);
    void InitGroupsPlot();
    void UpdateGroupsPage();
    // The partial refreshes of the groups page.
    void RefreshGroups();
    void RefreshGroupsSelection();
    void RefreshGroupsAfterMove();
    void RefreshUserGroups();
    void UpdateValueTables();
    void FillValueTableHeader(TColorStringGrid &Grid, int Block);
    void FitValueTableColumns(TColorStringGrid &Grid);
    void FillValueTableRow(TColorStringGrid &Grid, int Block, int Row);
    void UpdateGroupsMap();
    void ColourGroupsMap();
    void SelectGroupsMapCombs();
    void UpdateGroupsCurves();
    void UpdateGroupsMarkers();
    void UpdateGroupsLabel();
    void SyncGroupGrids();
    // Groups page handlers.
    void pcBlocksChange(QObject *Sender);
    void sgCombsClick(int Row);
    void sgCombsTopLeftChanged(int TopRow);
    void sgRingsClick(int Row);
    void sgQuadsClick(int Row);
    void sgUsersClick(int Row);
    void GrpsCombFlagsChange(QObject *Sender);
    void CombSelected(Qt::MouseButton Button, int Segment);
    void scGrpsMouseDown(Qt::MouseButton Button, int X, int Y);
    void scGrpsMouseMove(int X, int Y);
    void scGrpsMouseUp(Qt::MouseButton Button);
    void btnGrpsLockedClick(QObject *Sender);
    void btnGrpsLckdClick(QObject *Sender);
    // Adds or removes a segment of the user group of the current table row.
    void ToggleUserGroupComb(int Segment);
    // User groups and their stored sets.
    void LoadStoredGroupList();
    void btnSaveSUGClick(QObject *Sender);
    void cbSUGChange(QObject *Sender);
    void btnDelSUGClick(QObject *Sender);
    void btnUsersAddAllClick(QObject *Sender);
    void btnUsersClrClick(QObject *Sender);
    void btnUsersClrAllClick(QObject *Sender);
    void UGDartboardS1Click(QObject *Sender);
    void UGDartboardS2Click(QObject *Sender);
    void UGDartboardR1Click(QObject *Sender);
    void UGDartboardR2Click(QObject *Sender);
    void UGSelecttoallChannelsClick(QObject *Sender);
    void PopupUsrGrpPopup(QObject *Sender);
    void edSUGExit(QObject *Sender);
    // The processing steps of the box "Filters" and the menu "&Filters".
    void btnFilterRunClick(int Step);
    void btnFilterResetClick(QObject *Sender);
    void tvFiltersClick(const QPoint &Pos);
    void tvFiltersKeyPress(int Key);
    void btnDSPFltClick(QObject *Sender);
    void Filters1Click(QObject *Sender);
    void FilterClick(QAction *Item);
    void btnGenNormalsClick(QObject *Sender);
    void miNormalGenerationClick(QObject *Sender);
    void FillParameterPage();
    void LoadImageList();
    void UpdateImageOverlay();
    // Normal references of the current channel.
    bool SelectNormalsForChannel();
    void ReloadInternalNormals();
    int NormalValdef(int Which) const;
    double NormalRefMin(int Which);
    double NormalRefMax(int Which);
    double NormalRefCombValue(int Which, int Segment);

    // Images page, overlays and normal references: the thumbnails, the overlay on the large
    // picture, the picture superposition and the normals database export.
    TShotThumbnail *GetThumbnail(int Index);
    void imShotClick(QObject *Sender);
    void imShotMouseDown(TShotThumbnail *Sender, Qt::MouseButton Button);
    void miDelShotClick(QObject *Sender);
    void SetupOverlayView(TCombView &View, TRangeLegend *Legend, bool Curves);
    // The scanning-laser grid on the image R, whose right and bottom are those of its bounds.
    QRect GetSloGridRect(TScanData &Data, const QRect &R);
    void cbOverlayCurvesClick(QObject *Sender);
    void btnOvlColorClick(QObject *Sender);
    void cbMeasureClick(QObject *Sender);
    void btnFundusClick(QObject *Sender);
    QString DeviceKey() const;
    void miExpNDBClick(QObject *Sender);
    // The red frame round the selected thumbnail, painted on pnShots; null while hidden.
    void PaintShotFrame();
    std::vector<TShotThumbnail *> Thumbnails;
    QRect ShotFrame;
    QMenu *pmShots = nullptr;
    QAction *miDelShot = nullptr;

    // State.
    int StartSelectorState = 7;
    std::array<QString, 20> KindUnit;
    std::array<double, 20> KindScale{};
    int NormalReferenceMode = 0;
    bool PreviewMode = false;
    bool KeptComparable = false;
    bool RetinaView = false;
    bool N2Analysis = false;
    float LatencyDelta = 0.1f;
    float MinPlotSpan = 1e-7f;
    int ValueDecimals = 0;
    double LargestDifference = 0; // of the last difference view the value routine filled
    int MarkerDecimals = 0;
    bool GF1Layout = false;
    bool DartLayout = false;
    THiddenItems HiddenItems{1u << 19};
    QString BaseCaption;
    QString CaptionSuffix;
    QString TypicalSignature;
    std::optional<std::vector<float>> TypicalValues;
    float PlotsZoom = 1.0f;
    int PlotsDragMarker = 1;
    float GroupsZoom = 1.0f;
    int GroupsDragMarker = 1;
    int SelectedSnapshot = -1;
    int SelectedDspFilter = -1;
    QStringList SnapshotFiles;
    // Plots page.
    int PlotsSegment = 1;
    int PlotsGroupChoice = 0;
    int PlotsGroup = 1;
    int PlotsActiveCurve = 1;
    bool PlotsDragging = false;
    // Groups page: block state 0 segments, 1 rings, 2 quadrants, 3 user groups.
    int BlockState = 1;
    int GrpsSelectedSegment = 1;
    int GrpsFirstSegment = 1;
    int GrpsSelectedRing = 1;
    int GrpsSelectedQuadrant = 1;
    int GrpsSelectedUserGroup = 1;
    bool GrpsDragging = false;
    int RingNormalsMode = 0;
    bool GrpsKindColumn = false;
    int GrpsSelectedTrace = 0; // the curve-plot trace of the selection, 0 none
    int GrpsGreyComb = 0;      // the segment shown in grey by a right click on the user-group tab
    QString PendingResultText; // shown before the result text by the next header update

    // Frame.
    QStatusBar *sbStatus;
    QTimer *SecTimer;
    QWidget *pnHeader;
    QLabel *lbPatName;
    QLineEdit *edPatName;
    QLabel *lbAge;
    QLineEdit *edAge;
    QLabel *lbPatComment;
    QLineEdit *edPatComment;
    QLabel *lbCheckTime;
    QLineEdit *edCheckTime;
    QLabel *lbCheckType;
    QComboBox *cbCheckType;
    QLabel *lbChanSelect;
    QComboBox *cbChanSelect;
    QLineEdit *edChanName;
    QCheckBox *cbIsNormal;
    QLabel *lbCheckDevice;
    QLineEdit *edCheckDevice;
    QLabel *stSum;
    QPushButton *btnExtraPlotView;

    // Pages.
    QTabWidget *pcView;
    QWidget *tsPlots;
    QWidget *ts2D;
    QWidget *ts3D;
    QWidget *tsGrps;
    QWidget *tsInfo;
    QWidget *tsNoData;
    QWidget *tsImages;
    QLabel *lbNotLoaded;
    QLabel *lbDescTestResult;
    QPlainTextEdit *edDescTestResult;

    // Plots page.
    TCombView *cvPlots;
    TGraph2D *scPlots;
    QLabel *lbPlotsViewType;
    QComboBox *cbPlotsViewType; // "Display Type"
    QComboBox *cbPlotsComb;
    QComboBox *cbPlotsGrp;
    QToolButton *btnPlotsCombLocked;
    QToolButton *btnPlotsGrpLocked;
    TRangeLegend *rlPlotsTime;
    TRangeLegend *rlPlotsVolt;
    QLabel *lbPlotsVals;
    QLabel *lbPlotsBoxLegend;
    QLabel *lbResView;
    QCheckBox *cbShowBaseLine;
    QCheckBox *cbPlotsGrad;
    QCheckBox *cbPlotsRelToNorm;
    QPushButton *btnFundus; // "Image superposition"
    QPlainTextEdit *mmCombInfo;

    // 2D and 3D pages.
    TCombView *cv2DComb;
    TColorLegend *cl2D;
    QGroupBox *gb2DOptions;
    QCheckBox *cb2DColored;
    QCheckBox *cb2DAngles;
    QCheckBox *cb2DInterpolation;
    TCombView *cv3DComb;
    TColorLegend *cl3D;
    QScrollBar *sb3DSlope;
    QLabel *lb3DMode;
    QGroupBox *gb3DOptions;
    QCheckBox *cb3DColored;
    QCheckBox *cb3DAngles;
    QCheckBox *cb3DInterpolation;
    QCheckBox *cb3DTransparent;
    QCheckBox *cb3DColumns;
    QCheckBox *cb3DPlateaus;

    // Groups page.
    TCombView *cvGrps;
    TGraph2D *scGrps;
    QLabel *lbGrps;
    QToolButton *btnGrpsLocked;
    QToolButton *btnGrpsLckd; // hidden; cycles the lock images
    QRadioButton *rbGrpsPlots;
    QRadioButton *rbGrpsNumbers;
    QRadioButton *rbGrpsColors;
    QTabWidget *pcBlocks;
    QWidget *tsRings;
    QWidget *tsQuadrants;
    QWidget *tsUserGroups;
    QWidget *tsSegments;
    TColorStringGrid *sgRings;
    TColorStringGrid *sgQuads;
    TColorStringGrid *sgUsers;
    TColorStringGrid *sgCombs;
    QLabel *stTotals;
    QGroupBox *gbSpecialGroups;
    QLabel *lbSUG;
    QComboBox *cbSUG;
    QLabel *lbSUGNew;
    QLineEdit *edSUG;
    QPushButton *btnSaveSUG;
    QPushButton *btnDelSUG;
    QPushButton *btnUsersAddAll;
    QPushButton *btnUsersClr;
    QPushButton *btnUsersClrAll;
    QAction *UGAddAllCombs;
    QAction *UGClearCurrent;
    QAction *UGClearAll;
    QMenu *UGSpecialGroups;
    QAction *UGDartboardS1;
    QAction *UGDartboardS2;
    QAction *UGDartboardR1;
    QAction *UGDartboardR2;

    // Parameter page.
    QLabel *lbExamRecno;
    QGroupBox *gbCheckParams;
    QLabel *lbPerformed;
    QLabel *lbLastModified;
    QLabel *lbOperationMode;
    QLabel *lbChannels;
    QLabel *lbAverages;
    QLabel *lbArtifactLevel;
    QLabel *lbPowerlineFreq;
    QGroupBox *gbMeasure;
    QLabel *lbElectrodesType;
    QPushButton *btnShowECFG; // "Electrode Data"
    QLabel *lbSampleFreq;
    QLabel *lbFrameFreq;
    QLabel *lbCurveLength;
    QGroupBox *gbFixation;
    QLabel *lbFixType;
    QLabel *lbFixPosCaption;
    QLabel *lbFixPos;
    QGroupBox *gbStimulation;
    QLabel *lbStimDevice;
    QLabel *lbPattern;
    QLabel *lbViewAngle;
    QLabel *lbDistortion;
    QLabel *lbStimColors;
    QGroupBox *gbAmplifier;
    std::array<QLabel *, 6> lbAmpChan{};
    std::array<QLabel *, 6> lbAmpLowCut{};
    std::array<QLabel *, 6> lbAmpHighCut{};
    std::array<QLabel *, 6> lbAmpRange{};
    QPushButton *btnMeasParam; // "Run new check with these parameters"
    QGroupBox *gbExamDoneBy;
    QLineEdit *edClinic;
    QLineEdit *edOperator;
    QPlainTextEdit *edAddress;

    // Images page.
    QScrollArea *sbShots;
    QWidget *pnShots;
    TImage *imLarge;
    TCombView *cvFundus;
    TRangeLegend *rlOverlay;
    QCheckBox *cbOverlayCurves; // "Curves"
    QCheckBox *cbOverlayGrid;   // "Grid"
    QCheckBox *cbOverlayNumbers;
    QPushButton *btnOvlPlotColor;
    QPushButton *btnOvlGridColor;
    QCheckBox *cbMeasure;
    QGroupBox *gbMeasureResult;
    QLineEdit *edImageMeasure;
    QPushButton *btnCopyImgResToRes;

    // Right-hand panel.
    QWidget *pnRight;
    QLabel *imgLogo;
    QLabel *imgOEMLogo;
    QGroupBox *gbAnalyse;
    QComboBox *cbAnalyse;
    QLabel *lbSubType;
    QComboBox *cbSubType;
    QLabel *lbAnalyse;
    QGroupBox *gbFilters;
    QTreeWidget *tvFilters;
    QPushButton *btnResetAll;
    QLabel *lbDSPFilters;
    QComboBox *cbDSPFilters;
    QPushButton *btnApplyDSP;
    QPushButton *btnDefineDSP;
    QPushButton *btnGenNormals; // hidden: "Gen Norm"
    QPushButton *btnLoad;
    QPushButton *btnPatient;
    QPushButton *btnSave;
    QPushButton *btnDBServices;
    QPushButton *btnExpCSV;
    QPushButton *btnPrint;
    QPushButton *btnMeas;
    QPushButton *btnExit;

    // Menus.
    QMenu *mnChecks;
    QAction *miMeasure;
    QAction *miNew;
    QAction *miLoad;
    QAction *miLoadReference;
    QAction *miPatient;
    QAction *miSave;
    QAction *miImages;
    QAction *miDBMaintenance;
    QAction *miPrint;
    QAction *miExit;
    QMenu *mnAnalysis;
    QActionGroup *agKinds; // the items of "&Analysis Method", rebuilt from the analysis box
    QMenu *mnResultView;
    QActionGroup *agResultView;
    QAction *miStaticPerimetry;
    QAction *miRetinaView;
    QMenu *mnFilters;
    QAction *miResetFilters;
    QMenu *mnSetup;
    QAction *miNormalValues;
    QAction *miAutoMarkerLimits;
    QAction *miChannelsFormula;
    QAction *miAutoMarkAll;
    QAction *miNormalized;
    QAction *miTotals;
    QAction *CWaveAnalysis1;
    QAction *miTwoWave;
    QAction *miViewDFT;
    QAction *miNormalGeneration;
    QAction *miSaveTypical;
    QAction *miUseTypical;
    QMenu *mnRelative;
    QAction *miPlotsRelative;
    QActionGroup *agRelative;
    QAction *miRelNormal;
    QAction *miLimitCheck;
    QAction *miDiffNormal;
    QAction *miNormalOnly;
    QAction *miRelReference;
    QAction *miReferenceOnly;
    QAction *miNormalRefOff;
    QAction *miDeactivateReference;
    QMenu *mnNormRestrictions;
    QAction *miRestrictAge;
    QAction *miRestrictSex;
    QAction *miRestrictAngle;
    QAction *miNormDBOverview;
    QAction *miExportNormDB;
    QMenu *mnHelp;
    QAction *miUsingWindows;
    QAction *miManual;
    QAction *miWhatsNew;
    QAction *miCalculator;
    QAction *TechSupp;
    QAction *About;
    QMenu *ScopePopup;
    std::array<QAction *, 5> ZoomItems{};   // "50%" .. "1000%", the zoom in percent as data
    std::array<QAction *, 3> GridItems{};   // "None", "Lines", "Dots"
    std::array<QAction *, 3> MarkerItems{}; // N1, P1, N2
    QAction *miAutomatic;                   // markers dragged by the tag under the mouse
    QAction *ZRunDSP1;
    TGraph2D *PopupPlot = nullptr; // the curve plot that opened the pop-up
    QMenu *PopupMenu3D;
    QAction *miFullScaleZoom;
    QAction *miDifference;
    QAction *miRelative;
    QMenu *PopupUsrGrp;
    QAction *UGSelecttoallChannels;

protected:
    void closeEvent(QCloseEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void showEvent(QShowEvent *Event) override;

private:
    void CreateFrame();
    void CreateHeader(QWidget *Parent);
    void CreatePages(QWidget *Parent);
    void CreatePlotsPage();
    void Create2D3DPages();
    void CreateGroupsPage();
    void CreateInfoPage();
    void CreateImagesPage();
    void ConnectImagesPage();
    void CreateRightPanel(QWidget *Parent);
    void CreateMenus();
    void ConnectControls();
    void ConnectUserGroups();
    void ConnectFilters();
    void ConnectMenuCommands();
    void ConnectPopups();
    void ConnectSmallControls();
    // The reference record as the current one, and back; the kept record is never the preview's.
    void ShowReferenceRecord();
    void ShowCurrentRecordAgain();
    void ShowApplicationHint(const QString &Hint);
    // The handler a field runs when it loses the focus, and CommitPendingEdit runs.
    void SetExitHandler(QWidget *Field, std::function<void(QObject *)> Handler);
    bool FormClose();
    void SetupPlotsMap();
    bool PlotsChannelReady();
    std::pair<double, double> ChannelResultRange();
    void SetupMapGeometry(TCombView &View, QCheckBox *Angles, bool Relief);
    void FillPlotsGroupBox();
    void ShowPlotsMarkers();
    void FillCombInfo();
    // The "!" of the shown ring's or quadrant's row of its value table.
    bool PlotsGroupFlagged();
    bool GroupsChannelReady();
    TColorStringGrid *GroupsGrid(int Block) const;
    int GroupsSelectedGroup() const;
    void PrepareGroups(bool NewData);
    void EnableForRecord();
    // The recorded channels while "Select to all channels" is checked, else the current one.
    std::vector<int> UserGroupChannels();
    void SetUserGroups(const std::array<TCombSet, 8> &Groups);
    QString ActivePageCaption() const;

    TAnalysisForms FForms;
    std::unique_ptr<TScanData> FData;
    std::unique_ptr<TScanData> FKeptData;
    TScanData *FRefData = nullptr; // the reference record, in FRefOwned or, while shown, in FData
    std::unique_ptr<TScanData> FRefOwned;
    std::unique_ptr<TScanData> FShownRefKept; // the current record while the reference is shown
    QString FChanNameKept;                    // the channel name when its field got the focus
    TScanData *FDbRecord = nullptr;           // owned by the database module
    std::unique_ptr<TInternalNormal> FInternalNormal;
    std::unique_ptr<TNormDB> FNormDB;
    bool FDestroyed = false;
    QMap<QWidget *, std::function<void(QObject *)>> FExitHandlers;

    // Groups page value tables: each filled when its tab is shown or the table is read.
    void EnsureValueTable(int Block);
    void MarkValueTablesStale();
    std::array<bool, 4> GrpsTableStale{true, true, true, true};
    bool GrpsTableColumnsStale = true; // the kind column and ring-normals mode to read again
};

// Every segment curve of the channel into plot set Set of the view, fitted to the view's plot count.
void SetCurvesOf(TCombView &View, int Set, TScanData &Data, int Channel);

// The program's analysis window while one exists, for the windows that work on its record.
TfmAnalysis *AnalysisForm();

} // namespace mfwindows
