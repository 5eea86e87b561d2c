#pragma once

#include "fullfield/recording/core/run_states.h"
#include "fullfield/recording/core/stim_block.h"
#include "fullfield/recording/core/stim_values.h"
#include "fullfield/recording/core/sweep_processor.h"
#include "fullfield/recording/port/port_form_members.h"
#include "fullfield/recording/print/port_print_source.h"
#include "fullfield/recording/session/port_session.h"
#include "platform/delphi/tcolor.h"

#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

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
class QGroupBox;
class QLabel;
class QLineEdit;
class QLineSeries;
class QMenu;
class QSpinBox;
class QListWidget;
class QPainter;
class QPlainTextEdit;
class QPushButton;
class QScatterSeries;
class QFrame;
class QScrollArea;
class QStatusBar;
class QTabWidget;
class QTableWidget;
class QTimer;
class QToolButton;
class QWidget;
class TASMsgIO;
class TCombView;
class TChartTexts;
class TContrast;
class TDevCtrl;
class TDM1;
class TEvalGrp;
class TfmAmplGui;
class TfmMain;
class TfmSelHexagon;
class TfrFreeSpot;
class TfrHRA2;
class TfrmCamera;
class TfrVCImg;
class TfrZQSLO;
class TImage;
class TRangeLegend;
class TShotThumbnail;
class TGraph2D;
class TG380Ctrl;
class TOstrelLogo;
class TPortData;
class TTestSet;
struct TCombFixation;
struct TNormalTagVals;
class TStatusPanel;
class TSyncMsgIO;

// The single working window of the full-field program: the program selector, recording,
// analysis and controls pages, the status bar, the clock, and the link to the stimulation
// computer. Its session owns the devices, the link, the examination record and the run state.
class TfmPort : public QMainWindow,
                public TPortPrintSource,
                private TPortFrameControls,
                private TPortWindowState,
                private TPortSelectorControls,
                private TPortSelectorState,
                private TPortRecordingControls,
                private TPortRecordingState,
                private TPortAnalysisControls,
                private TPortAnalysisState,
                private TPortDiagramControls,
                private TPortDiagramState,
                private TPortImagesControls,
                private TPortImagesState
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

    static constexpr int kStatusPanelCount = kPortStatusPanels;
    // Panel 0 takes the bar width minus this.
    static constexpr int kStatusFixedWidth = 393;
    static constexpr int kMinWidth = 1024;
    static constexpr int kMinHeight = 768;
    // The value table under the analysis curves is never narrower.
    static constexpr int kShortInfoMinWidth = 220;
    // Clock ticks with the link offline between two "Stim. offline!" reports.
    static constexpr int kOfflineReportTicks = 4;

    explicit TfmPort(const TForms &Forms, QWidget *Parent = nullptr);
    ~TfmPort() override;

    using TCurveSlot = TPortCurveSlot;
    using TNormalBox = TPortNormalBox;
    using TPageHooks = TPortPageHooks;

    // --- The view state of the pages, read-only (the controls are found by their names) ---
    const TPortWindowState &WindowState() const { return *this; }
    const TPortSelectorState &SelectorState() const { return *this; }
    const TPortRecordingState &RecordingState() const { return *this; }
    const TPortAnalysisState &AnalysisState() const { return *this; }
    // The diagram series, their charts made if they are not yet.
    const TPortDiagramState &DiagramState();
    const TPortImagesState &ImagesState() const { return *this; }
    // The few settings a start or a test sets from outside.
    void SetArguments(const QStringList &Arguments) { FArguments = Arguments; }
    void SetDarkRoom(bool On) { FDarkRoom = On; }
    // As a window not activated yet: the next activation is the first.
    void SetFirstActivation(bool First) { FFirstActivation = First; }
    void SetLoadProgramPending(bool Pending) { FLoadProgramPending = Pending; }
    // The analysis page's group zooms forgotten and its row height set, as a new window has them.
    void ForgetGroupZooms() { FGroupZoom.clear(); }
    void SetRowHeight(float Height) { FRowHeight = Height; }

    // --- Run state -----------------------------------------------------------------------
    uint8_t RunState() const { return m_session->RunState(); }
    void UpdateRunButtons();
    void DisableRunButtons();
    // Start/Stop, Next Step and Delete; a null sender is a key, the clock or the automatic run.
    void btnStartClick(QObject *Sender);
    void btnNextClick(QObject *Sender);
    void btnClearClick(QObject *Sender);
    void PauseProgram();

    // --- Stimulation-computer link -------------------------------------------------------
    TSyncMsgIO *SyncLink() const { return m_session->SyncLink(); }
    TASMsgIO *OldLink() const { return m_session->OldLink(); }

    // The amplifier form programmed with the current step's channels.
    void ProgramAmplifier();
    void cbGFIlluminClick();

    // --- Run control, acquisition and sweep processing -----------------------------------
    static constexpr int kRunChannels = TPortSession::kRunChannels;
    // The run buttons and the step list to their handlers, the switches a run reads to the
    // session.
    void ConnectRunControls();
    // The session's reports to what the window shows, and its hooks to the window.
    void ConnectSession();
    // The new-or-overwrite question; the answer as the session's hook gives it.
    static int AskNewOrOverwrite(bool Recent);
    void WMRestartADU();
    void WMRemoteKey(intptr_t WParam);
    // The biosignal button's text follows the session's wish.
    void ShowBioWanted(bool Wanted);
    // True when the operator aborted the pause.
    [[nodiscard]] bool RunAutoPause(int Seconds);

    // The Recording page's side of a sweep; the page's plots and counters draw it.
    void ShowSkipCaption(int SkipCount);
    void ShowSweepCurves(const TSweepResult &Result);
    // The artifact window's edges and the first artifact sample of a channel's sweep.
    void ShowArtifactTags(TGraph2D *Plot, int Channel, int Start, int End, int Art, int Points);
    enum TArtifactTag { atStart, atEnd, atPoint };
    // Tags 61..78 of the biosignal plots, three per channel.
    static constexpr int ArtifactTag(int Channel, TArtifactTag Which) { return 58 + 3 * Channel + int(Which); }
    void ShowArtifactCounts(const QString &Text);
    // Into lbArtCtrl.
    void ShowArtifactLevel(const QString &Text);
    bool SEPLabelVisible() const;
    void ShowSEPLabel(const QString &Text);
    void ShowSEPCaption(const QString &Text);
    void SetAutoRangeChecked(bool On);
    // Moves the cycle selector to its next entry; false when it is on its last one.
    bool NextCycleEntry();
    // The alarm timer of the step (AutoBioMode 3).
    void RunAlarmTimer();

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
    // "Load Examination": an examination from the database replaces the record.
    void LoadExamination();

    // --- Recording page ------------------------------------------------------------------
    // The SEP current (F5/F6) and the artifact level (F10/F11), one step.
    void ChangeSEPCurrent(int Direction);
    void ChangeArtifactLevel(int Direction);

    // --- Views and the maintenance page --------------------------------------------------
    // Brings the recording and analysis pages up to the record.
    void RefreshPages();
    void ApplyColourScheme();
    void ShowDSPControls();
    void ApplyStartupVisibility();
    // A state change of the infrared camera: the "IR Camera" box follows it.
    void CameraChanged(TfrmCamera *Sender, int State);

    // --- Maintenance page and hexagon selection (port_maintenance*.cpp, port_hexagon.cpp) --
    // The hexagon selection of a focal-spot step, while the Recording page shows one.
    TfmSelHexagon *HexagonSelection() const;
    // The Recording page's hexagon selection for the current step: shown for a focal-spot step
    // without the scanning-laser option, freed otherwise.
    void UpdateHexagonSelection();
    // Frees the hexagon selection (a page change away from the Recording page).
    void FreeHexagonSelection();

    // --- Program selector, program management, storing and page changes ----------------
    // (port_programs.cpp, port_program_edit.cpp, port_storage.cpp, port_pages.cpp)
    // The program editor on a record, modal; true when it reports changes.
    bool RunProgramEditor(TPortData &Record, bool SingleStep, bool ViewOnly);

    void ScanProgramFolder(const QString &Folder);
    [[nodiscard]] bool LoadProgramEntry(int Index, bool TakeOver);
    void FillStepList(QListWidget *List, TPortData &Record);
    void CopyDeviceSettings(TPortData &Record);
    void LoadProgramFromCommandLine();
    // Shows a page as the program does: without the page-change handlers.
    void SetActivePage(QWidget *Page);
    // Shows a page with the page-change handlers; false when the page may not be left.
    bool ChangeToPage(QWidget *Page);
    // Arms the flash unit's button for this window on the Recording page, else disarms it.
    void ArmFlashButton();
    // The controls of the program selector and the program configuration tab.
    void CreateProgramControls();

public slots:
    void btnFavProgClick();
    void lbProgsAvailClick();
    void clickProg();
    void lbStepsAvailClick();
    void btnProgramDirClick();
    void cbReadSubClick();
    void btnExclSubdirsClick();
    void btnRestoreProgsClick();
    void pcControlsChange();
    void miLdProgClick();
    void miCpProgClick();
    void miEditStepsClick();
    void miMakeFavClick();
    void miDelProgClick();
    void miRestoreClick();
    void Explorer1Click();
    void miDelStepClick();
    void miCpyStepClick();
    void miEditStepClick();
    void miMoveUpClick();
    void btnSavePrgClick();
    void edSavProgExit();
    void btnCloseGenClick();
    void lbCpyStepsClick();
    void btnParamsClick();
    void btnDBClick();
    void btnShowPatClick();
    // The page control: Changing decides whether the page may be left.
    void pcPortChanging(bool &AllowChange);
    void pcPortChange();
    void pcTabsChange();

public:
    // --- Recording page: plots, views, scales and colour scheme --------------------------
    void InitRecordingPlots();
    void UpdateRecordingPage();
    // Percent 30..99 shows that share of the points, any other all of them.
    void SetPlotTimeBase(TGraph2D *Plot, bool WithLabel, int Percent);
    void AutoScaleAverages(bool Force);
    // Stacks the traces of a pair (false: averages, true: biosignal with its limit lines).
    void ArrangeTraces(bool Biosignal);
    // A zoom button, or null for rescaling both pairs.
    void ScopeRangeChange(QObject *Sender);
    void ShowAverageCounts();
    void RedrawRecordedCurves();
    void FillCycleList();
    void BuildMuteMenu();
    void miMuteChansClick(QAction *Entry);
    void LoadDisplayRanges();
    // Load: the stored index or Value; store: writes Value. Returns the index.
    int DefaultRangeValue(bool Load, bool Biosignal, int Value);

    void ApplyRecordingView(uint8_t View);
    void miShowBioClick(QAction *Entry);
    void ShowChannelOnPlot(TGraph2D *Plot, int Channel, bool On);
    void PlaceAnalysisPanel(bool OnAnalysisTab);
    void ArrangeRecordingPanels();
    void ShowStepCaption();
    // Curve plot and text colours of the active scheme.
    TColor SchemeColor(TColor X) const;
    TColor SchemeTextColor() const;
    void SetPlotColours(TGraph2D *Plot, TColor Background, TColor Grid, int LineWidth);
    void SetRecordingPlotColours(TGraph2D *Plot, TColor Background, TColor Grid, int LineWidth);
    void SetGridStyle(int Style);
    void miGridLinesClick();
    void miGridDotsClick();
    void miGridCrossClick();
    void miGridAxisClick();
    void miOffsetLineClick(QAction *Entry);

    void HideCycleCurves();
    void ShowCycleCurves();
    void ShowCorrelation(TGraph2D *Plot, const float *Slot1, const float *Slot2);
    void ShowShadowCurves();
    void ShowCycleAndShadowCurves();
    void cbRepeatsChange();

    void btnArtDownClick(QObject *Sender);
    void cbAutoRangeClick();
    void btnSetFixClick();
    void clbTestsDrawItem(QPainter &Canvas, int Index, const QRect &Rect, bool Selected, bool Focused);
    void ApplyRedlight();
    void SetRedlightMode(bool On);
    void btnRLClick();

    void btnCalImpClick(QObject *Sender);
    void btnCallAmplClick();
    void ResetImpedanceTexts();
    void AmplImpedanceMeasured(int Channel, bool IsReference, int ValueCode, const QString &Text);

    // Hooks of the analysis side and the run control that this page calls.
    void ArrangeAnalysisPlots();
    void RefreshAnalysisView(int Mode);
    void UpdateMarkersAndValues();
    // Analysis zoom "+", "-" or "1:1" of the combined view.
    void AnalysisZoom(const QString &Button);
    // The analysis scale and the record's largest amplitude, for the combined view's scaling.
    float AnalysisScale() const;
    float LargestRecordAmplitude() const;
    void btnBioClick();
    // The current artifact limits of a channel in volts; false while none are known.
    bool ArtifactLimits(int Channel, float &Upper, float &Lower) const;

    // --- Analysis page: curves, markers, zoom and typical curves -----------------------
    void UpdateAnalysisPage(int PrintMode);
    void ScaleAnalysisPlots(bool UseGroupScale, int PrintMode, float Scale);
    void LoadAnalysisCurves(bool RebuildSelector);
    void BuildNormalBoxes(bool FreeOnly);
    void GetNormalBand(TGraph2D *Plot, int Index, TNormalTagVals &Data) const;
    // Step is null when the curve is not mapped; Row and Plot then 0 and null.
    void GetCurveSlot(int Curve, TTestSet *&Step, int &Row, TGraph2D *&Plot, int &Channel) const;
    int CurveAtRow(const TGraph2D *Plot, int Row) const;
    void LoadGroupZooms();
    void ShowMarkerRanges();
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
    // The recording page's view of the plot panel, kept here until it lands.
    bool PlotPanelOnRecording() const;
    bool RedLightView() const;

    // --- Eye-imaging frames, the infrared camera and the frames' stimulus changes --------
    // (port_imaging_frames.cpp, port_frame_handlers.cpp)
    // The frame of the imaging option, or the free-spot frame of a free focal spot step.
    void OpenImagingFrame();
    void CloseImagingFrame();
    void cbVisucamClick();
    void cbIRCameraClick();
    void StartIRCamera();
    void StopIRCamera();
    // Set the boxes without running their click handlers.
    void SetIRCameraCheck(bool On);
    void SetImagingCheck(bool On);
    void TrackingArtifactReported();
    // What the frames report; each refuses outside the idle state and sets the frame back.
    void FixationChanged(QWidget *Frame, const TCombFixation &Fixation);
    void FreeSpotChanged(QWidget *Frame, float X, float Y, float Radius);
    void SpotSegmentChanged(QWidget *Frame, int Segment);
    // Size, x offset and y offset of the scanning-laser frame's grid in percent.
    void GridChanged(std::array<int, 3> &Grid);
    TfrVCImg *VisucamFrame() const;
    TfrHRA2 *HRA2Frame() const;
    TfrZQSLO *SLOFrame() const;
    TfrFreeSpot *FreeSpotFrame() const;
    // --- Analysis page: V/P and acuity diagrams (port_vp_diagram.cpp, port_acuity.cpp) ----

    void CreateVoPControls();
    void CreateAcuityControls();
    // The charts are made when their tab is first shown or a diagram is first drawn.
    void EnsureVoPChart();
    void EnsureAcuityCharts();
    // The diagram and acuity tabs of the page refresh: shown when the group or record has
    // such data, and then redrawn.
    void UpdateDiagramTabs();
    void rgVOPClick();
    void DrawVoPDiagram(int Index);
    void ShowAcuity();
    void DrawAcuity();
    void AdjustAcuityFit(float Step);
    void sbOkulatMouseDown(QToolButton *Sender, Qt::MouseButton Button);
    void sbAutoClick();
    void rgShowVAValsClick();

    // --- Analysis page: tables, filters and commands, and the printout's view of the page ---
    // (port_analysis_tables*.cpp, port_analysis_filters.cpp, port_analysis_commands.cpp,
    // port_print_source.cpp). The grids, the Comments and Parameters tabs and the filter items.
    void CreateAnalysisTables();
    // The grids but sgNormalData are made, and filled, when the page is first shown or the
    // printout first reads them; until then the page refresh leaves their cells out.
    void EnsureAnalysisTables();
    void FillSetupCells();
    void FillValueCells(const TEvalGrp &Group);
    void FillShortCells();
    // The value table's column of the selected marker.
    void SelectMarkerColumn();
    void SetTableHeaders();
    // The columns, row headers, control and comment rows of the current group.
    void SetupValueTables();
    // The latency, value, normal and group-value cells.
    void FillValueTables();
    void UpdateShortTable();
    void FillPatParamGrid();
    void ArrangeResultGrids();
    // The tables' side of a curve selection.
    void SelectTableRows();
    void sgCommentsSetEditText(int Row, int Col, const QString &Value);
    void mmDescTestResultChange();
    void DescTestExit();
    void sgPatParamsExit();
    void btnCopyClick();
    void lbFiltersClick();
    // btnDefDSP defines a filter on the selected curve, btnDSPFlt applies the chosen one.
    void btnDefDSPClick(QObject *Sender);
    void btnPrintClick();
    void OpenPrintDialog();
    void btnFreqSpecClick();
    void btnGoOfflAvgClick();
    void btnCalcPlotsClick();
    void btnNextGrpClick();
    void btnExamParamsClick();
    void btnLeaveProgClick();
    // The offline averager on one channel of a step; true when it was accepted.
    bool RunOfflineAverager(TTestSet &Step, int Channel);

    // The printout's view of the page.
    const QTableWidget *PrintGrid(TPrintGrid Grid) const;
    QString GridCell(TPrintGrid Grid, int Col, int Row) const override;
    int GridRowCount(TPrintGrid Grid) const override;
    int GridColCount(TPrintGrid Grid) const override;
    bool GridVisible(TPrintGrid Grid) const override;
    TGraph2D *AnalysisPlot(TAnalysisPlot Plot) override;
    int AnalysisCurveRows() const override;
    // The V/P and acuity diagrams (port_vp_diagram.cpp, port_acuity.cpp): the diagram chart
    // after selecting diagram Index (0-based) and the acuity chart, each null without one.
    QChartView *ShowVoPDiagram(int Index) override;
    QChartView *AcuityChart() override;
    QString AcuityResultText() const override;
    // The Images tab and its overlay (port_images_tab.cpp, port_fundus_overlay.cpp): where the
    // field map of the current step lies on a picture drawn in Drawn, and the map itself.
    QString SelectedPictureFile() const override;
    bool FundusOverlayVisible() const override;
    QRect GetOverlayRect(const QRect &Drawn) const override;
    void OverlayFundusMap(TCombView &View, TRangeLegend &Legend) override;
    TRangeLegend *FundusLegend() override;

    // --- Analysis page: the Images tab, the stimulus variants and the fundus overlay -----
    // (port_images_tab.cpp, port_fundus_overlay.cpp; GetOverlayRect and OverlayFundusMap
    // among the printout's view of the page above)
    void RefreshImages();
    TShotThumbnail *GetThumbnail(int K);
    // Empty when no thumbnail is selected.
    QString GetSelectedImageFile() const;
    QString FixationVariantText(const TTestSet *Step) const;
    void PrepareFixationVariants();
    void LayoutFundusOverlay();
    // The Images tab of a screen refresh of the analysis page: shown when the record has pictures.
    void ShowImagesTab();
    void imShotClick();
    void imShotMouseDown(TShotThumbnail *Sender, Qt::MouseButton Button);
    void miDelShotClick();
    void rgFixGrpsClick();
    void clbImgChansClickCheck();
    void cbOverlayCurvesClick();
    void cbOvlGridClick();
    // Both colour buttons.
    void btnOvlColorClick(QObject *Sender);

private:
    void CreateImagesTab();

public:
    // --- Owned objects -------------------------------------------------------------------
    TPortSession &Session() const { return *m_session; }
    TPortData *Record() const { return m_session->Record(); }
    TDevCtrl *DevCtrl() const { return m_session->DevCtrl(); }
    TG380Ctrl *G380() const { return m_session->G380(); }
    TContrast *Contrast() const { return m_session->Contrast(); }
    TfrmCamera *CameraFrame() const { return m_camera; }
    bool DatabaseOpen() const { return m_session->DatabaseOpen(); }
    const TForms &Forms() const { return m_forms; }

signals:
    // Emitted once FormCreate has finished (FCreateDone set).
    void CreateDone();

protected:
    // The window messages of the devices and of the run itself.
    bool event(QEvent *Event) override;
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
    void sbStatusDblClick();
    void cbBOWClick();
    // The maintenance page.
    void cbManualRedlightClick();
    void cbNoDSPClick();
    void cbNoBioDCClick();
    void cbSplitRecWinClick();
    void cbBioPlusEvalClick();
    void cbForcePupilSizeClick();
    void cbCpyClpBrdClick();
    void tsMaintainShow();
    void btnSetDebugClick();
    void btnEditIniClick();
    void btnDemoSigsClick();
    void btnAboutClick();
    void logoClick();
    void sbCalibrateClick();
    void btnCalibrateExit();

private:
    // Creates the pages, the status bar and the timers with their names.
    void CreateControls();
    void CreatePages();
    void CreateStatusBar();
    void CreateTimers();
    void CreateAnalysisControls();
    // Creation steps by topic.
    void PreparePrograms();
    void OpenDatabase();
    void ReadStartupSwitches();
    void SetupImaging();
    // The Pause key and the F-keys of the recording page.
    void HandleRecordingKey(QKeyEvent *Event);
    void LayoutPages();
    // The maintenance page's own controls and handlers.
    void CreateMaintenanceControls();

    // The window the flash unit's button reaches for Step, or null.
    QObject *FlashButtonWindow(const TTestSet *Step);

    // --- Recording page: plots, views, scales and colour scheme --------------------------
    void CreateRecordingPage();
    void CreateRecordingMenus();
    // The plot of channel C among the average plots by the show flags, or null.
    TGraph2D *AveragePlotOf(int Channel) const;
    // Ranges of the amplifier of the amplifier form, in order.
    std::vector<float> AmplifierRanges() const;
    bool m_inRedlightSwitch = false;

    // --- Eye-imaging frames -----------------------------------------------------------------
    void CreateImagingControls();
    // Declares the plot column of the Recording page: the plots, the shown imaging frame and
    // the control strip below them.
    void PlaceImagingFrame();
    // The field grid of a fundus or scanning-laser frame, null for any other.
    static TCombView *FrameGrid(QWidget *Frame);
    // Sets the spot views of both spot frames back to the current step.
    void ResetFrameSpots();
    // Frees a frame now, or after its own event when it reported the change.
    void FreeImagingFrame(QWidget *Frame);
    QPointer<TfrVCImg> m_vcImg;
    QPointer<TfrHRA2> m_hra2;
    QPointer<TfrZQSLO> m_slo;
    QPointer<TfrFreeSpot> m_freeSpot;
    // Depth of frame events being handled: a frame is not freed under its own event.
    int m_frameEventDepth = 0;

    std::unique_ptr<TPortSession> m_session;
    TForms m_forms;
    TfrmCamera *m_camera = nullptr;
    bool m_destroyed = false;
    bool m_inClock = false;
    bool m_savedSimulate = false;
    QPointer<TfmSelHexagon> m_selHexagon;
    // The calibration button was left while calibrating: its next click only resets it.
    bool m_calibrationLeft = false;
    // The last position of udEvalPlots: a change above it is the up arrow.
    int m_evalPlotsPosition = 0;
};

// The one main window, or nullptr before it exists and after it is gone.
TfmPort *fmPort();
