/*
 * Holds the widgets and state of a dialog whose pages are built, then filled from the record, and
 * whose edits are carried back by handlers. In the group part, the Build method creates the
 * controls, the Watch method registers what runs when a control is left, the Show method copies
 * the current group into the controls, and the Exit slots write back what differs. Building has to
 * come before watching and showing, because both use pointers that building assigns. The counter
 * m_filling is shared by fills and handlers, so that a handler can tell a value set by the program
 * from one entered by the user.
 */
#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

// Declarations are enough here because the class holds pointers and references to these types. A
// source file that calls into one of them has to include its full header itself, as the group
// pages do for their Qt widgets.
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QAction;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QWidget;
class TDevCtrl;
class TfmAmplGui;
class TfrmSetupAEP;
class TDevCtrl;
class TG380Page;
class TLeaveWatch;
class TPortData;
class TRadioGroup;
class TTestSet;

// "Parameter": the modal editor of the examination program loaded in the main window. It works
// on the record's steps and groups in place; every control writes into the current step, the
// current group or the record when it is left or clicked. There is no working copy and no undo.
class TfmParams : public QDialog
{
    Q_OBJECT

public:
    explicit TfmParams(QWidget *Parent = nullptr);
    ~TfmParams() override;

    // Set by the caller before the window is shown; none of them is owned.
    TPortData *FRecord = nullptr;
    TfmAmplGui *FAmplifierForm = nullptr;
    // The recording-hardware controller: "Measure" measures the trigger rate on it (the main
    // window's when not set) and the infant flash unit's program names come from it; not owned.
    TDevCtrl *FDevCtrl = nullptr;
    bool FShowProgramButton = false;
    bool FViewOnly = false;
    // The dialog keeps just the address of each list, so the caller's lists have to live as long
    // as the dialog uses them.
    const QStringList *FTypicalNames = nullptr;
    const QStringList *FTypicalDescriptions = nullptr;
    // Read by the caller after the dialog closed.
    bool FChanged = false;
    bool FNamesChanged = false;
    bool FGroupsIncomplete = false;
    // Both start at -1, which is no grid index because Qt counts rows and columns from 0.
    int FSplitCol = -1;
    int FSplitRow = -1;
    // Set when a cell of sgSplit changes while no fill is running, so that loading a group's split
    // table does not count as an edit.
    bool FSplitEdited = false;
    // Asked by "Program Device" to program the pattern stimulator for the current step.
    std::function<void()> OnProgramDevice;

    void ShowStep();
    void RefreshAll();
    void FillStepList();
    void FillGroupList();
    void ApplyGroupAssignment();
    void FillGroupGrid();

    // Right column.
    QComboBox *cbClass;
    // These widget pointers have no initial value, unlike those further down that start as null.
    // Reading one before the Build method that assigns it has run is undefined, and a null test
    // would not reveal it.
    QListWidget *lbTests;
    // Row n - 1 stands for group n, as groups count from 1 and list rows from 0. An entry reads as
    // the number, a colon and the name; edGShortExit rewrites it after a rename.
    QListWidget *lbGrps;
    QMenu *pmGroups;
    QAction *miDelGroup;
    QAction *miAppGroup;
    QAction *miInsGroup;
    QPushButton *btnProgram;
    QPushButton *btnCallAmpl;
    QPushButton *btnSaveStep;
    QPushButton *btnClose;

    // Pages.
    QTabWidget *pcParams;
    QWidget *tsStepParams;
    QWidget *tsGrpParams;
    QWidget *tsAssign;
    QWidget *tsAutomat;
    QWidget *tsPatParams;
    QTabWidget *pgTestSettings;
    QWidget *tsStepControls;
    QWidget *tsScreenStim;
    QWidget *tsGanzfeld;
    QWidget *tsG380;
    QWidget *tsAEP;
    QWidget *tsFlash;
    QWidget *tsExtDevices;
    QWidget *tsPattHH;
    QWidget *tsSEP;
    QWidget *tsNidlux;
    // Null until the page content has been made, so code that may run earlier can test these two
    // pointers.
    TfrmSetupAEP *FAEPFrame = nullptr;
    TG380Page *paG380 = nullptr;

    // "Ganzfeld" and "Flash ".
    TRadioGroup *rgGFProg;
    QLabel *lbBacklight;
    QComboBox *cbBacklight;
    QGroupBox *gbDevCtrls;
    QCheckBox *cbFixOn;
    QCheckBox *cbCameraIR;
    QLabel *lbDevMode;
    QComboBox *cbDevMode;
    TRadioGroup *rgFlash;
    QGroupBox *gbMultiFlash;
    QLineEdit *edFlash2;
    QLineEdit *edFlash3;
    // "External Devices".
    TRadioGroup *rgExtSrc;
    TRadioGroup *rgExtOut;
    // "Patt.-Fl. HH".
    QLineEdit *edHPFInt;
    QLineEdit *edHPFPatH;
    QLineEdit *edHPFHalfH;
    QLineEdit *edHPFDist;
    QLineEdit *edHPFDeg;
    QLineEdit *edHPFMin;
    QPushButton *btnHPFDefault;
    // "SEP".
    QWidget *paSEPFrame;
    QCheckBox *cbCurrentTakeover;
    // "Nidlux".
    TRadioGroup *rgNLMode;
    QComboBox *cbNLProg;
    QComboBox *cbNLBGProg;
    TRadioGroup *rgNLColor;
    TRadioGroup *rgNLBGColor;
    QLabel *lbNLOnOff;
    QComboBox *cbNLOnOff;
    QCheckBox *cbNLButton;
    QPushButton *btnNLRead;

    // "Step Controls".
    QWidget *paStepCtrls;
    QComboBox *cbStimDev;
    QLabel *lbMonProgs;
    QComboBox *cbMonProgs;
    QLineEdit *edSShort;
    QLineEdit *edSDesc;
    QLineEdit *edStimRate;
    QLabel *lbStimRateUnit;
    QLineEdit *edStimInt;
    QPushButton *btnMeasFr;
    QLineEdit *edPlotTime;
    QLabel *lbSampleInfo;
    QLabel *lbPlotPoints;
    QLabel *lbFrame;
    QLineEdit *edBlinds;
    QLineEdit *edClrTime;
    QCheckBox *cbAutorange;
    QCheckBox *cbRedlight;
    QCheckBox *cbClearOnStart;
    QCheckBox *cbSingleShots;
    QComboBox *cbOnLoad;
    QLineEdit *edAlarm;
    QLabel *lbAlarmUnit;
    QComboBox *cbIRCam;
    QCheckBox *cbImpEnable;
    QComboBox *cbActionAfterImp;
    QLineEdit *edElecImg;
    QComboBox *cbRecSplit;
    QComboBox *cbRecBoth;
    QCheckBox *cbRecVertical;
    QLineEdit *edSAStepReps;
    QLineEdit *edSASPause;
    QCheckBox *cbNextStepOnStop;
    QLineEdit *edAutoSmooth;
    QComboBox *cbDSPNames;
    QCheckBox *cbBaselineFlt;
    TRadioGroup *rgAvgMode;
    QLabel *lbAvgs;
    QLineEdit *edAvgs;
    QLabel *lbMSlots;
    QLineEdit *edMSlots;
    QWidget *paCorrel;
    QLineEdit *edCWinFr;
    QLineEdit *edCWinTo;
    QLineEdit *edCThreshold;
    QLineEdit *edShadow;
    QLabel *lbShadowMatch;
    QGroupBox *gbArtCtrl;
    TRadioGroup *rgArtMode;
    QLabel *lbArtMax;
    QLineEdit *edArtMax;
    QPushButton *btnArtUp;
    QPushButton *btnArtDown;
    QLineEdit *edArtMinT;
    QLineEdit *edArtMaxT;
    QLineEdit *edPreTrigger;
    QLabel *lbPreTrgNA;
    QCheckBox *cbPreTrgAll;
    QPlainTextEdit *mmAmpl;

    // "Analyse Groups".
    QGroupBox *gbGroupId;
    QLineEdit *edGShort;
    QLineEdit *edGDesc;
    // A second level of tabs inside tsGrpParams; the five pages that follow are its tabs, in this
    // order.
    QTabWidget *pcGroups;
    QWidget *tsPrintCtrls;
    QWidget *tsPointsValues;
    QWidget *tsCalcCurves;
    QWidget *tsSplit;
    QWidget *tsVOP;
    QComboBox *cbScaleType;
    QLineEdit *edYPrintGrid;
    QLineEdit *edGroupNormal;
    QLineEdit *edSpecVMax;
    QCheckBox *cbPrintNormVals;
    QCheckBox *cbPrintParams;
    QCheckBox *cbSpec;
    // Parent of the two spectrum size edits and the layout box, so hiding or disabling it takes
    // all three along.
    QWidget *paSpecSize;
    QLineEdit *edSDimX;
    QLineEdit *edSDimY;
    QComboBox *cbSpecLayout;
    QCheckBox *cbPageBreak;
    QLineEdit *edSpaceBefore;
    QGroupBox *gbTypical;
    QCheckBox *cbRefPlots;
    QCheckBox *cbRefTags;
    QComboBox *cbPhaseMode;
    QComboBox *cbPrintGrid;
    QLineEdit *edDimX;
    QLineEdit *edDimY;
    QLineEdit *edEvalPerc;
    QLineEdit *edPrintPerc;
    QCheckBox *cbShowSNR;
    QComboBox *cbNormal;
    QPushButton *btnLaunchNEditor;
    QListWidget *lbPoints;
    QListWidget *lbValues;
    QListWidget *lbGrpVals;
    QLineEdit *edMajorPoint;
    // Opened for lbPoints when that list has the custom context menu policy; with another policy a
    // right click brings up no menu from here.
    QMenu *pmPoint;
    QAction *miDelPoint;
    QAction *miAddPoint;
    // Shared by lbValues and lbGrpVals. The handler of its two actions receives only the wanted
    // state, not the list that was clicked.
    QMenu *pmValue;
    QAction *miDelVal;
    QAction *miAddVal;
    // Column 3 holds the curves included in a calculated curve and is filled from the pop-up
    // ceCalcPlotList instead of by typing; columns 0 to 2 open no pop-up.
    QTableWidget *sgCalcPlots;
    // One pop-up serves all rows of sgCalcPlots. The row it was opened for is kept in its dynamic
    // property "row" until it closes.
    QListWidget *ceCalcPlotList;
    QPushButton *btnSetCalcPlots;
    QPushButton *btnFormulaHelp;
    QCheckBox *cbAllowSpecCalc;
    QCheckBox *cbPrintSpecCalc;
    QTableWidget *sgSplit;
    QPlainTextEdit *mmSplitHelp;
    QGroupBox *gbTypCurves;
    QTableWidget *sgTypCurves;
    QLineEdit *edLeftColNm;
    QLineEdit *edRightColNm;
    TRadioGroup *rgTableOrder;
    QLabel *lbSplitSel;
    QListWidget *lbVOPs;
    QLineEdit *edVOPCnt;
    QPushButton *btnSetVOPCnt;
    QLineEdit *edVOPCaption;
    QCheckBox *cbVOPPrint;
    QLineEdit *edParCnt;
    QLineEdit *edTraceCnt;
    QPushButton *btnFixCounts;
    QLineEdit *edPName;
    QLineEdit *edPUnit;
    QComboBox *cbPScale;
    QLineEdit *edVUnit;
    QComboBox *cbVScale;
    QTableWidget *sgVOPParams;
    QTableWidget *sgVOPAssign;
    QPushButton *btnSetVOPDta;

    // "Assign Steps/Groups", "Automation", "Patient Parameters".
    QTableWidget *sgGroups;
    QPushButton *btnProcess;
    QGroupBox *gbAutomat;
    QCheckBox *cbAutoRestart;
    QLineEdit *edCycles;
    QLineEdit *edCyclePause;
    QLabel *lbVersionText;
    QTableWidget *xsgPatParams;
    QComboBox *cbPPDefault;
    QPushButton *btnAddPPRow;
    QPushButton *btnDelPPRow;
    QPushButton *btnApplyPP;

    // The split cell colours as drawn (Windows colour values), for column Col and row Row.
    void sgSplitGetCellColor(int Col, int Row, int &Background, int &Text) const;
    // Takes the column first, while Qt's table signals and index functions give the row first.
    // Callers have to swap the two: a press on row 4, column 1 becomes sgSplitSelectCell(1, 4).
    void sgSplitSelectCell(int Col, int Row);
    // The right mouse button on the split grid.
    void sgSplitMouseUp();
    // Opening and closing the drop-down check list of a "Curves incl." cell.
    void ceCalcPlotListSetChecks(int Row);
    // Runs from eventFilter when the pop-up list hides, whichever way it was closed. Row is the
    // row the pop-up was opened for.
    void ceCalcPlotListSetText(int Row);
    // Column first here too, against Qt's own order of row and column.
    void xsgPatParamsSelectCell(int Col, int Row);

protected:
    void showEvent(QShowEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    // Receives the events of ceCalcPlotList, on which BuildGroupPages installs the dialog as
    // filter.
    bool eventFilter(QObject *Watched, QEvent *Event) override;

public slots:
    // QDialog's key handling turns Escape into a call of this method, so leaving by keyboard comes
    // through here and not through btnCloseClick.
    void reject() override;

private slots:
    void lbTestsClick();
    void lbGrpsClick();
    void pcParamsChange();
    void cbStimDevChange();
    void cbClassExit();
    void btnSaveStepClick();
    void btnCloseClick();
    void btnProgramClick();
    void miAppGroupClick();
    void miDelGroupClick();
    void cbMonProgsChange();

    // "Step Controls".
    void edSShortExit();
    void edSDescExit();
    void edStimRateExit();
    void edStimIntExit();
    void btnMeasFrClick();
    void edPlotTimeExit();
    void edBlindsExit();
    void edClrTimeExit();
    void cbAutorangeClick();
    void cbRedlightClick();
    void cbClearOnStartClick();
    void cbSingleShotsClick();
    void cbOnLoadChange();
    void edAlarmExit();
    void cbIRCamChange();
    void cbImpEnableClick();
    void cbActionAfterImpChange();
    void edElecImgExit();
    void cbRecSplitChange();
    void cbRecBothChange();
    void cbRecVerticalClick();
    void edSAStepRepsExit();
    void edSASPauseExit();
    void cbNextStepOnStopClick();
    void edAutoSmoothExit();
    void cbDSPNamesChange();
    void cbBaselineFltClick();
    void rgAvgModeClick();
    void edAvgsExit();
    void edMSlotsExit();
    void edShadowExit();
    void edCWinExit(QLineEdit *Edit);
    void edCThresholdExit();
    void rgArtModeClick();
    void btnArtDownClick(bool Up);
    void gbArtCtrlExit();
    void edPreTriggerExit();
    void btnCallAmplClick();

    // Stimulator pages.
    void rgGFProgClick();
    void cbBacklightChange();
    void cbFixOnClick();
    void cbCameraIRClick();
    void cbDevModeChange();
    void rgFlashClick();
    void gbMultiFlashExit();
    void rgExtSrcClick();
    void rgExtOutClick();
    void edHPFDistExit();
    void edHPFPatHExit();
    void btnHPFDefaultClick();
    void tsSEPExit();
    void tsAEPExit();
    void rgNLModeClick();
    void rgNLColorClick();
    void rgNLBGColorClick();
    void cbNLProgChange();
    void cbNLBGProgChange();
    void cbNLOnOffChange();
    void cbNLButtonClick();
    void btnNLReadClick();

    // "Analyse Groups".
    void edGShortExit();
    // Compares the edit with the stored text first, so passing through the field without a change
    // does not mark anything as changed.
    void edGDescExit();
    void tsPrintCtrlsExit();
    // Serves both time window edits; WatchGroupPages passes the one that was left, edEvalPerc for
    // the screen or edPrintPerc for the print.
    void edEvalPercExit(QLineEdit *Edit);
    void cbSpecClick();
    void cbNormalChange();
    void btnLaunchNEditorClick();
    void lbPointsClick();
    void lbPointsDblClick();
    // Handles both entries of pmPoint: "Disable Point" passes false and "Activate Point" passes
    // true.
    void miDelPointClick(bool Activate);
    // List is the clicked one, lbValues or lbGrpVals, because Qt's click signal does not name its
    // sender.
    void lbValuesClick(QListWidget *List);
    // Despite its name this also serves double clicks in lbValues; List tells which of the two it
    // was.
    void lbGrpValsDblClick(QListWidget *List);
    // Handles both entries of pmValue, with false to disable and true to activate.
    void miDelValClick(bool Activate);
    void edMajorPointExit();
    void SetCalcPlotsClick();
    // Connected to btnFormulaHelp, the "Formula Help" button of the calculated curves page.
    void BitBtn2Click();
    void cbAllowSpecCalcClick();
    void cbPrintSpecCalcClick();
    void tsSplitExit();
    void rgTableOrderExit();
    void lbVOPsClick();
    void btnSetVOPCntClick();
    void btnFixCountsClick();
    void btnSetVOPDtaClick();
    // Runs when the user picks an entry in cbPScale or cbVScale, not when the box loses the focus,
    // whatever the name suggests.
    void cbVScaleExit();
    // Runs when either unit edit is left, edPUnit or edVUnit, so it has to deal with both fields.
    void edPUnitExit();
    void btnProcessClick();
    void gbAutomatExit();
    void btnAddPPRowClick();
    void btnDelPPRowClick();
    void btnApplyPPClick();

private:
    void FormCreate();
    void FormShow();
    // Puts Content (a new widget when not given) into a scrolled area filling Page, so a page
    // that needs more room than the window has scrolls instead of making the window grow.
    static QWidget *ScrolledPage(QWidget *Page, QWidget *Content = nullptr);
    void BuildRightColumn(QWidget *Column);
    void BuildStepControlsPage();
    // Needs tsGrpParams to exist already. It creates the controls empty and connects their
    // signals; values arrive with ShowGroupPages.
    void BuildGroupPages();
    void BuildAssignPages();
    void WatchStepControls();
    // Has to run after m_leave and the watched widgets exist, among them gbAutomat, which
    // BuildGroupPages does not create.
    void WatchGroupPages();
    void ApplyEditModes();
    void SetEditable(QWidget *Page, bool Editable);
    bool Locked() const;

    // Fills of the pages.
    void ShowStepControls(TTestSet &Step);
    void ShowArtifactSettings(TTestSet &Step);
    void ShowAveragerMode(TTestSet &Step, bool Clicked);
    void ShowShadowStep(TTestSet &Step, bool Left);
    void ShowPreTrigger(TTestSet &Step);
    void ShowSampleInfo(TTestSet &Step);
    void ShowAmplifierSummary(TTestSet &Step);
    // Refills every group page from the current group and leaves the controls as they are when
    // there is none.
    void ShowGroupPages();
    void ShowPrintControls();
    void ShowPointValueLists();
    void ShowCalcCurvesGrid();
    void ShowSplitGrid();
    void ShowVPDiagram();
    void ShowVPHeaders();
    void ShowAutomationAndPatParams();
    void FillNormalFileList();
    void PaintSplitCells();
    QStringList CalcCurveEntries() const;
    void ApplyPretriggerToGroup(TTestSet &Step, int Ms);
    // Stimulus pages filled by their own parts of the editor.
    void ShowScreenStimPage(TTestSet &Step);
    void ShowGanzfeldPage(TTestSet &Step);
    void ShowG380Page(TTestSet &Step);
    void ShowNidluxPage(TTestSet &Step);
    void ShowExternalPage(TTestSet &Step);
    void ShowPattHHPage(TTestSet &Step);
    void ShowAEPPage(TTestSet &Step);
    void ShowSEPPage(TTestSet &Step);
    void ShowFlashPage(TTestSet &Step);
    void ShowStimulusPage(QWidget *Page, TTestSet &Step);
    void BuildStimulatorPages();
    void WatchStimulatorPages();
    void PlaceMultiFlashGroup(QWidget *Page, bool Visible);
    void SetProgramItems(TRadioGroup *Group, const QStringList &Items);
    void ComputeHPFAngle();
    void ShowNidluxMode(bool Clicked);
    void ShowNidluxColour(bool Clicked);
    void ShowNidluxBackground(bool Clicked);
    // The controls of "Screen Stim.", made when the page is first filled.
    class TScreenStimPage *paScreenStim = nullptr;

    void MarkRecord();
    // The exit handlers call this after they have written a value that really differs from the
    // stored one.
    void MarkChanged();
    TTestSet *Step() const;
    // True while at least one fill is in progress. Handlers on signals that Qt also sends for
    // changes made by the program need this test.
    bool Filling() const { return m_filling > 0; }

    // Runs a callback when a watched widget is left. It has no initial value here and must be
    // assigned before the Watch methods use it.
    TLeaveWatch *m_leave;
    // A counter and not a flag, so that fills can nest. If one fill calls another the value goes
    // 0, 1, 2, 1, 0, and Filling() stays true after the inner one has ended; a flag would be
    // cleared too early. Each increase therefore needs its own decrease on every way out.
    int m_filling = 0;
    bool m_shown = false;
    QWidget *m_valueMenuList = nullptr;
};
