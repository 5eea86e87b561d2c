// The analysis window's life: creation, the start selector, closing and destruction.

#include "mfcommon/windows/analysis/analysis_form.h"
#include "common/controls/color_string_grid.h"
#include <QRadioButton>
#include <QTableWidget>

#include "common/config/app_terminate.h"
#include "common/config/general_data.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/modal_runner.h"
#include "common/images/image_view.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/plot/graph2d.h"
#include "common/translate/translate.h"
#include "common/version/version_info.h"
#include "mfcommon/core/record/analysis_kinds.h"
#include "mfcommon/core/record/kind_scale.h"
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/core/support/tech_supp_form.h"
#include "mfcommon/display/controls/color_legend.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/display/fieldmap/legend_colors.h"
#include "mfcommon/display/filters/dsp_filter_names.h"
#include "mfcommon/windows/analysis/core/mf_switches.h"
#include "mfcommon/windows/analysis/decide_form.h"
#include "mfcommon/windows/analysis/record_busy_cursor.h"
#include "mfcommon/windows/normals/internal_normal.h"
#include "mfcommon/windows/normals/norm_db.h"
#include "platform/paths/paths.h"
#include "platform/ui/message_dialogs.h"
#include "records/db/dm1.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace mfwindows {

namespace {

// The wanted least size. FitToScreen lowers it to what a smaller screen can hold and keeps the
// result in FLeastSize.
constexpr int kMinWidth = 1024;
constexpr int kMinHeight = 768;

TExtInifile &Ini()
{
    // The ini must exist before this is called. FormActivate and FormDestroy test the pointer
    // first.
    return *GeneralData().ProgIni;
}

// Set in FormCreate and cleared in FormDestroy; it does not own the window, and callers of
// AnalysisForm get null outside that span.
TfmAnalysis *g_analysisForm = nullptr;

} // namespace

TfmAnalysis *AnalysisForm()
{
    return g_analysisForm;
}

// The order matters: CreateFrame makes the widgets whose pointers ConnectControls uses, and
// FormCreate then fills the connected controls. The minimum size set here is provisional until the
// first showEvent, when the real screen and window frame are known.
TfmAnalysis::TfmAnalysis(const TAnalysisForms &Forms, QWidget *Parent) : QMainWindow(Parent), FForms(Forms)
{
    setObjectName("fmAnalysis");
    ShowRecordBusyAsWaitCursor();
    CreateFrame();
    setMinimumSize(kMinWidth, kMinHeight);
    ConnectControls();
    FormCreate();
}

TfmAnalysis::~TfmAnalysis()
{
    // FDestroyed makes a second run return at once, so an earlier direct call of FormDestroy does
    // no harm.
    FormDestroy();
}

// Each connection passes the control itself as the sender, which tells the handler that the
// operator acted; calls from code pass null. The signals clicked, activated and triggered stay
// silent when code calls setChecked or setCurrentIndex, so code that needs the handler's effect
// has to call it.
void TfmAnalysis::ConnectControls()
{
    connect(SecTimer, &QTimer::timeout, this, [this] { SecTimerTimer(); });
    connect(cbChanSelect, &QComboBox::activated, this, [this] { ChangeChannel(cbChanSelect); });
    connect(cbCheckType, &QComboBox::activated, this, [this] { cbCheckTypeChange(cbCheckType); });
    // Unlike activated, currentChanged also fires when code switches the page, so this handler
    // must cope with calls the operator did not cause.
    connect(pcView, &QTabWidget::currentChanged, this, [this] { pcViewChange(pcView); });
    connect(cbAnalyse, &QComboBox::activated, this, [this] { AnalysisChange(cbAnalyse); });
    connect(cbDSPFilters, &QComboBox::activated, this, [this] { cbDSPFiltersChange(cbDSPFilters); });
    connect(btnCopyImgResToRes, &QPushButton::clicked, this, [this] { btnCopyImgResToResClick(btnCopyImgResToRes); });
    // btnMeas, miMeasure and btnMeasParam all lead to btnMeasClick, and the start selector calls
    // it with null; the sender is what separates these cases.
    connect(btnMeas, &QPushButton::clicked, this, [this] { btnMeasClick(btnMeas); });
    connect(miMeasure, &QAction::triggered, this, [this] { btnMeasClick(miMeasure); });
    connect(btnLoad, &QPushButton::clicked, this, [this] { Load1Click(btnLoad); });
    connect(miLoad, &QAction::triggered, this, [this] { Load1Click(miLoad); });
    connect(btnExit, &QPushButton::clicked, this, [this] { Exit1Click(btnExit); });
    connect(miExit, &QAction::triggered, this, [this] { Exit1Click(miExit); });
    connect(miLoadReference, &QAction::triggered, this, [this] { miLoadRefClick(miLoadReference); });
    connect(miDeactivateReference, &QAction::triggered, this, [this] { miDelRefClick(miDeactivateReference); });
    connect(btnPatient, &QPushButton::clicked, this, [this] { LoadPatient1Click(btnPatient); });
    connect(miPatient, &QAction::triggered, this, [this] { LoadPatient1Click(miPatient); });
    connect(btnSave, &QPushButton::clicked, this, [this] { Save1Click(btnSave); });
    connect(miSave, &QAction::triggered, this, [this] { Save1Click(miSave); });
    connect(miNew, &QAction::triggered, this, [this] { Clear1Click(miNew); });
    connect(btnDBServices, &QPushButton::clicked, this, [this] { Database1Click(btnDBServices); });
    connect(miDBMaintenance, &QAction::triggered, this, [this] { Database1Click(miDBMaintenance); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { Print1Click(btnPrint); });
    connect(miPrint, &QAction::triggered, this, [this] { Print1Click(miPrint); });
    connect(btnExpCSV, &QPushButton::clicked, this, [this] { btnExpCSVClick(btnExpCSV); });
    connect(TechSupp, &QAction::triggered, this, [this] { TechSuppClick(TechSupp); });
    connect(About, &QAction::triggered, this, [this] { AboutClick(About); });
    connect(btnMeasParam, &QPushButton::clicked, this, [this] { btnMeasClick(btnMeasParam); });
    connect(cbIsNormal, &QCheckBox::clicked, this, [this] { cbIsNormalClick(cbIsNormal); });
    connect(btnExtraPlotView, &QPushButton::clicked, this, [this] { ExtraPlotViewClick(btnExtraPlotView); });
    connect(miNormalized, &QAction::triggered, this, [this] { miNormalizedClick(miNormalized); });
    connect(miTotals, &QAction::triggered, this, [this] { miTotalsClick(miTotals); });
    connect(CWaveAnalysis1, &QAction::triggered, this, [this] { CWaveAnalysis1Click(CWaveAnalysis1); });
    connect(miAutoMarkerLimits, &QAction::triggered, this, [this] { AutoMarkingRanges1Click(miAutoMarkerLimits); });
    connect(cbPlotsGrad, &QCheckBox::clicked, this, [this] { cbPlotsGradClick(cbPlotsGrad); });
    connect(miRetinaView, &QAction::triggered, this, [this] { SetRetinaView(true); });
    connect(miStaticPerimetry, &QAction::triggered, this, [this] { SetRetinaView(false); });
    connect(cbPlotsViewType, &QComboBox::activated, this, [this] { PlotsCombFlagsChange(cbPlotsViewType); });
    connect(cbPlotsComb, &QComboBox::activated, this, [this] { cbPlotsCombChange(cbPlotsComb); });
    connect(cbPlotsGrp, &QComboBox::activated, this, [this] { cbPlotsGrpChange(cbPlotsGrp); });
    connect(btnPlotsCombLocked, &QToolButton::clicked, this, [this] { btnPlotsCombLockedClick(btnPlotsCombLocked); });
    connect(btnPlotsGrpLocked, &QToolButton::clicked, this, [this] { btnPlotsGrpLockedClick(btnPlotsGrpLocked); });
    // These are handlers assigned to a member, not signals: a later assignment replaces this one
    // instead of adding to it.
    cvPlots->OnCombClick = [this](QObject *, Qt::MouseButton Button, TComb Comb, int, int) {
        cvPlotsCombClick(Button, Comb);
    };
    scPlots->OnMouseDown = [this](QObject *, Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y) {
        scPlotsMouseDown(Button, X, Y);
    };
    scPlots->OnMouseMove = [this](QObject *, Qt::MouseButtons, Qt::KeyboardModifiers, int X, int Y) {
        scPlotsMouseMove(X, Y);
    };
    scPlots->OnMouseUp = [this](QObject *, Qt::MouseButton Button, Qt::KeyboardModifiers, int, int) {
        scPlotsMouseUp(Button);
    };
    // The box is captured by value, since the loop variable no longer exists when the click
    // arrives.
    for (QCheckBox *box : {cb2DColored, cb2DAngles, cb2DInterpolation})
        connect(box, &QCheckBox::clicked, this, [this, box] { _2DCombFlagsChange(box); });
    for (QCheckBox *box : {cb3DColored, cb3DAngles, cb3DInterpolation, cb3DTransparent, cb3DColumns, cb3DPlateaus})
        connect(box, &QCheckBox::clicked, this, [this, box] { _3DCombFlagsChange(box); });
    connect(sb3DSlope, &QScrollBar::valueChanged, this, [this] { sb3DSlopeChange(sb3DSlope); });
    connect(cbPlotsRelToNorm, &QCheckBox::clicked, this, [this] { cbPlotsRelToNormClick(cbPlotsRelToNorm); });
    // Also fires for page changes made by code, such as the switch to the rings page in
    // FormCreate.
    connect(pcBlocks, &QTabWidget::currentChanged, this, [this] { pcBlocksChange(pcBlocks); });
    // The signal carries the new and the previous cell; the lambda takes just the first argument,
    // the new row. It is -1 when the table loses its current cell, so the handlers must expect
    // that value.
    connect(sgCombs, &QTableWidget::currentCellChanged, this, [this](int Row) { sgCombsClick(Row); });
    connect(sgRings, &QTableWidget::currentCellChanged, this, [this](int Row) { sgRingsClick(Row); });
    connect(sgQuads, &QTableWidget::currentCellChanged, this, [this](int Row) { sgQuadsClick(Row); });
    connect(sgUsers, &QTableWidget::currentCellChanged, this, [this](int Row) { sgUsersClick(Row); });
    // rowAt(0) gives the row at the top edge of the visible part after scrolling, or -1 when no
    // row lies there, as in an empty table.
    connect(sgCombs->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { sgCombsTopLeftChanged(sgCombs->rowAt(0)); });
    for (QRadioButton *box : {rbGrpsPlots, rbGrpsNumbers, rbGrpsColors})
        connect(box, &QRadioButton::clicked, this, [this, box] { GrpsCombFlagsChange(box); });
    cvGrps->OnCombClick = [this](QObject *, Qt::MouseButton Button, TComb Comb, int, int) {
        CombSelected(Button, Comb);
    };
    scGrps->OnMouseDown = [this](QObject *, Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y) {
        scGrpsMouseDown(Button, X, Y);
    };
    scGrps->OnMouseMove = [this](QObject *, Qt::MouseButtons, Qt::KeyboardModifiers, int X, int Y) {
        scGrpsMouseMove(X, Y);
    };
    scGrps->OnMouseUp = [this](QObject *, Qt::MouseButton Button, Qt::KeyboardModifiers, int, int) {
        scGrpsMouseUp(Button);
    };
    connect(btnGrpsLocked, &QToolButton::clicked, this, [this] { btnGrpsLockedClick(btnGrpsLocked); });
    connect(btnGrpsLckd, &QToolButton::clicked, this, [this] { btnGrpsLckdClick(btnGrpsLckd); });
    // These handlers run when the field loses the focus: eventFilter sees the FocusOut event and
    // looks the field up in FExitHandlers.
    SetExitHandler(edDescTestResult, [this](QObject *Sender) { DescTestDiagChange(Sender); });
    SetExitHandler(edSUG, [this](QObject *Sender) { edSUGExit(Sender); });
    ConnectUserGroups();
    ConnectFilters();
    ConnectImagesPage();
    ConnectMenuCommands();
    ConnectPopups();
    ConnectSmallControls();
}

// Prepares the window once, at the end of the constructor. The record has to be created before the
// channel, the plots and DisplayCheck are set up, and the database is opened after the empty
// record is on display. The option and study switches come last, so that they override the states
// set before.
void TfmAnalysis::FormCreate()
{
    // The normals, the translation and the normals database.
    StartSelectorState = 7;
    FInternalNormal = std::make_unique<TInternalNormal>();
    InitForm(this);
    FNormDB = std::make_unique<TNormDB>();
    g_analysisForm = this;
    SelectedSnapshot = -1;
    TypicalValues.reset();
    TypicalSignature.clear();
    // The window lives until the program ends; closing it is a question, not a close.
    QApplication::setQuitOnLastWindowClosed(false);
    // Status tips of menus and controls reach ShowApplicationHint through the event filter.
    qApp->installEventFilter(this);
    // The same key decides here whether the box is visible and further down whether it is checked,
    // so a box hidden at the start is also unchecked.
    cbShowBaseLine->setVisible(Ini().ReadOrAddBool("Controls", "ShowBaseLine", false));
    // The caption of a window without a record.
    BaseCaption = MfSwitches().ProgramLongName + QStringLiteral(" ") + GetFullVersion() + QStringLiteral(" - ") +
                  TranslateText(QStringLiteral("Patient and exam. data file"));
    CaptionSuffix.clear();
    setWindowTitle(BaseCaption);
    PlotsZoom = GroupsZoom = 1.0f;
    PlotsDragMarker = GroupsDragMarker = 1;
    // The latency step of the markers, written back.
    const double delta = Ini().ReadFloat("Controls", "LatencyDelta", std::numeric_limits<double>::quiet_NaN());
    // NaN marks a missing entry, since it cannot be confused with a stored step. Without an entry
    // 0.1 is used and written to the ini; a stored 0.25 is kept and written back unchanged.
    const double latency = std::isnan(delta) ? 0.1 : delta;
    LatencyDelta = float(latency);
    Ini().WriteFloat("Controls", "LatencyDelta", latency);
    // An OEM logo from the program ini.
    const QString oem = Ini().ReadString("Information", "OEMLogo", QString());
    if (!oem.isEmpty()) {
        QPixmap bitmap;
        // A relative name is looked up in the program directory; an absolute path is taken as it
        // is.
        const QString path = QDir(ProgramDir()).filePath(oem);
        // The standard logo is hidden after the picture has loaded, so a missing or unreadable
        // file leaves it in place.
        if (QFileInfo::exists(path) && bitmap.load(path)) {
            imgLogo->hide();
            imgOEMLogo->setPixmap(bitmap);
            imgOEMLogo->show();
        }
    }
    // The DSP filter controls.
    btnApplyDSP->show();
    btnDefineDSP->show();
    lbDSPFilters->show();
    cbDSPFilters->show();
    QStringList filters;
    ReadDspFilterNames(filters);
    cbDSPFilters->clear();
    cbDSPFilters->addItems(filters);
    // An empty list gets index -1, which leaves no current text, and btnDSPFltClick then asks for
    // a filter instead of applying one.
    cbDSPFilters->setCurrentIndex(filters.isEmpty() ? -1 : 0);
    // An empty record.
    FData = std::make_unique<TScanData>();
    cbShowBaseLine->setChecked(Ini().ReadOrAddBool("Controls", "ShowBaseLine", false));
    ReloadInternalNormals();
    // The scale and unit of each analysis kind.
    for (int k = 0; k < 20; ++k) {
        // The leading :: is needed because the member array KindScale hides the function of the
        // same name. Index k is the analysis kind, 0 to 19, and matches the size of both arrays.
        KindScale[size_t(k)] = ::KindScale(k, true);
        KindUnit[size_t(k)] = ::AnalysisKindUnit(k, true);
    }
    // Channel 1 and the plots.
    SetDataChannel(1);
    InitPlotsGraph();
    InitGroupsPlot();
    miNormalRefOff->setChecked(false);
    LoadSearchRanges();
    // Retina or perimetry view.
    RetinaView = GeneralData().SLOEnabled || Ini().ReadOrAddBool("Display", "RetinaView", false);
    (RetinaView ? miRetinaView : miStaticPerimetry)->setChecked(true);
    // No second wave.
    miTwoWave->setChecked(false);
    miTwoWave->setVisible(false);
    UGSelecttoallChannels->setChecked(Ini().ReadBool("Display", "UGTOALLCHAN", true));
    // Shows the still empty record, so that the pages and the header start in a defined state.
    DisplayCheck(true);
    // The rings page of the blocks first.
    pcBlocks->setCurrentWidget(tsRings);
    // Block state 1 stands for the rings. It is set after the page switch, because that switch can
    // run pcBlocksChange.
    BlockState = 1;
    // The record the database module works with lives as long as the module.
    bool open = false;
    if (FForms.DM1) {
        // A plain pointer on purpose: the database module owns this record, so FormDestroy must
        // not delete it. It is separate from FData, the record on display.
        FDbRecord = new TScanData(FForms.DM1);
        open = FForms.DM1->OpenDatabase(*FDbRecord, QStringLiteral("SCAN"));
    }
    // Without a module, or when opening fails, this is false and the load, patient and database
    // commands below are disabled, buttons and menu items alike.
    GeneralData().DBOpen = open;
    miLoad->setEnabled(open);
    btnLoad->setEnabled(open);
    miPatient->setEnabled(open);
    btnPatient->setEnabled(open);
    miDBMaintenance->setEnabled(open);
    btnDBServices->setEnabled(open);
    // Measuring needs no database.
    btnMeas->setEnabled(true);
    miMeasure->setEnabled(true);
    // No segments page among the blocks.
    pcBlocks->setTabVisible(pcBlocks->indexOf(tsSegments), false);
    ReadColorLegendRanges(GeneralData().ProgIni);
    // The scanning-laser option shows no gradients or angles.
    if (GeneralData().SLOEnabled) {
        // The angle boxes are unchecked as well as hidden, since a hidden box keeps its state and
        // would still count as chosen.
        cbPlotsGrad->setChecked(false);
        for (QCheckBox *angles : {cb2DAngles, cb3DAngles}) {
            angles->setChecked(false);
            angles->hide();
        }
    } else
        cbPlotsGrad->setChecked(Ini().ReadBool("Controls", "PlotGrads", true));
    // setChecked does not emit clicked, so the handler is called here to apply the new state; null
    // says that no operator acted.
    cbPlotsGradClick(nullptr);
    // A study hides the extra view; a locked one the filters and the export too.
    const TMfSwitches &sw = MfSwitches();
    if (sw.IsStudyMode()) {
        btnExtraPlotView->hide();
        if (sw.StudyLocked()) {
            // The tree and the menu both lead to btnFilterRunClick, so both have to be disabled to
            // lock the processing steps.
            tvFilters->setEnabled(false);
            mnFilters->setEnabled(false);
            btnApplyDSP->setEnabled(false);
            btnExpCSV->hide();
        }
        // Tested inside the study branch but apart from the lock, so normal generation appears in
        // a locked study of this mode too.
        if (sw.IsStudyModeN()) {
            miNormalGeneration->setVisible(true);
            btnGenNormals->setVisible(true);
        }
    }
}

// Takes the window out of use before its contents go: first the global pointer and the event
// filter, then the saved setting and the database, and the records last. The record in FDbRecord
// stays with the module.
void TfmAnalysis::FormDestroy()
{
    if (FDestroyed) return;
    FDestroyed = true;
    if (g_analysisForm == this) g_analysisForm = nullptr;
    // From here on eventFilter gets no more application events, which would otherwise reach it
    // while the records and widgets it uses are being released.
    qApp->removeEventFilter(this);
    // FormActivate reads this entry at the next start to maximise the window again.
    if (GeneralData().ProgIni) Ini().WriteBool("Settings", "FullScreen", isMaximized());
    if (FForms.DM1) FForms.DM1->CloseDatabase();
    FShownRefKept.reset();
    // FRefData owns nothing and points to a record held by FRefOwned or, while the reference is
    // shown, by FData. It is cleared before either is released, so that it does not dangle.
    FRefData = nullptr;
    FRefOwned.reset();
    FKeptData.reset();
    FData.reset();
    SnapshotFiles.clear();
    TypicalValues.reset();
}

void TfmAnalysis::SetData(std::unique_ptr<TScanData> Data)
{
    // A new current record replaces the one behind a shown reference; the reference stays one.
    if (ReferenceShown()) {
        // With reference R shown in FData and current record C waiting, a new record N moves R
        // back to FRefOwned, deletes C and puts N into FData. FRefData stays valid, because moving
        // a unique_ptr does not move the record itself.
        FRefOwned = std::move(FData);
        FShownRefKept.reset();
        // The reference is no longer what is shown, so the menu returns to the relative-to-normal
        // choice. setChecked emits no triggered signal.
        miRelNormal->setChecked(true);
    }
    FData = std::move(Data);
}

void TfmAnalysis::SetRefData(std::unique_ptr<TScanData> Ref)
{
    // While the reference is shown, the old one lies in FData. The current record has to be put
    // back first, or the old reference would stay there as if it were current.
    if (ReferenceShown()) {
        ShowCurrentRecordAgain();
        miRelNormal->setChecked(true);
    }
    FRefOwned = std::move(Ref);
    // The plain pointer must follow each change of the owner; a null Ref makes it null too, which
    // means no reference.
    FRefData = FRefOwned.get();
}

void TfmAnalysis::SetKeptData(std::unique_ptr<TScanData> Kept)
{
    // Deletes the record kept before, if there was one; null just drops it.
    FKeptData = std::move(Kept);
}

// Passes ownership round without copying: the current record goes to FShownRefKept, the reference
// to FData, and FRefOwned is left empty. ReferenceShown is true because FShownRefKept is filled.
// The guard stops a second call from overwriting the waiting record, and a call without a
// reference from leaving FData null.
void TfmAnalysis::ShowReferenceRecord()
{
    if (ReferenceShown() || !FRefOwned) return;
    FShownRefKept = std::move(FData);
    FData = std::move(FRefOwned);
    EnableRecordCommands();
}

void TfmAnalysis::ShowCurrentRecordAgain()
{
    if (!ReferenceShown()) return;
    // The reference must leave FData before the current record returns, or the assignment would
    // delete it. FShownRefKept ends up null, which makes ReferenceShown false.
    FRefOwned = std::move(FData);
    FData = std::move(FShownRefKept);
    EnableRecordCommands();
}

void TfmAnalysis::showEvent(QShowEvent *Event)
{
    QMainWindow::showEvent(Event);
    // The frame around the window is measured here because it is not known before the window is
    // shown. The fit comes before FormActivate, which may maximise the window.
    FitToScreen();
    FormActivate();
}

void TfmAnalysis::FitToScreen()
{
    // The least size 1024 x 768 with the window's frame around it still on a screen of that size.
    const QScreen *shown = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!shown) return;
    const QRect area = shown->availableGeometry();
    // What the title bar and borders add to the inner size. With an available area of 1366 x 728
    // and a frame of 16 x 39, the room is 1350 x 689 and the least size becomes 1024 x 689.
    const QSize frame = frameGeometry().size() - size();
    const QSize room = area.size() - frame;
    FLeastSize = QSize(std::min(kMinWidth, room.width()), std::min(kMinHeight, room.height()));
    setMinimumSize(FLeastSize);
    if (width() > room.width() || height() > room.height())
        resize(std::min(width(), room.width()), std::min(height(), room.height()));
    const QRect outer = frameGeometry();
    // QRect::right() is the last column inside, hence the + 1. On an area from 0 to 1919, a window
    // 1100 wide at x 1000 moves to 1920 - 1100 = 820. The inner maximum keeps the clamp limits in
    // order when the window is larger than the area; it then lies at the left or top edge.
    if (!area.contains(outer))
        move(std::clamp(outer.x(), area.x(), std::max(area.x(), area.right() + 1 - outer.width())),
             std::clamp(outer.y(), area.y(), std::max(area.y(), area.bottom() + 1 - outer.height())));
}

void TfmAnalysis::FormActivate()
{
    if (GeneralData().ProgIni && Ini().ReadOrAddBool("Settings", "FullScreen", false))
        setWindowState(windowState() | Qt::WindowMaximized);
    // Runs at each showing, not just the first; SecTimerTimer checks whether the start selector is
    // still due.
    SecTimer->start();
}

void TfmAnalysis::SecTimerTimer()
{
    // State 7 means that the start selector has not been offered yet. A tick does nothing once a
    // record is loaded or the selector has been opened.
    if (!FData->Empty || StartSelectorState != 7) return;
    // The timer is stopped and the state changed before the dialog opens, because its event loop
    // would deliver further ticks and open a second selector on top of the first.
    SecTimer->stop();
    StartSelectorState = 2;
    TfmDecide decide(this);
    const int result = RunModal(decide);
    // The null sender tells the command that the start selector ran it, not a button or a menu
    // item.
    if (result == mrOk)
        btnMeasClick(nullptr);
    else if (result == mrYes)
        Load1Click(nullptr);
    else {
        // Leaving the start selector any other way ends the program.
        WriteDebugLine(kLogWorkflow, QStringLiteral("start selector: terminate"));
        TerminateApplication();
    }
}

void TfmAnalysis::resizeEvent(QResizeEvent *Event)
{
    QMainWindow::resizeEvent(Event);
    FormResize();
}

// Raises just the side that is too small: 900 x 800 becomes 1024 x 800 with a least size of 1024 x
// 768. The resize brings another resizeEvent, which ends there because both sides now reach the
// least size.
void TfmAnalysis::FormResize()
{
    // The pages, the button column and the result text follow the window through their layouts.
    if (width() < FLeastSize.width() || height() < FLeastSize.height())
        resize(std::max(width(), FLeastSize.width()), std::max(height(), FLeastSize.height()));
}

void TfmAnalysis::closeEvent(QCloseEvent *Event)
{
    // Ending the program closes every window: once it has decided to end, nothing is asked
    // again, and no refusal keeps it open on an empty window.
    if (ApplicationTerminated()) {
        Event->accept();
        return;
    }
    // The window never closes by itself; a confirmed close ends the application.
    Event->ignore();
    // The event stays ignored even after a yes. Ending the application brings its own close event,
    // which the branch above accepts.
    if (FormClose()) TerminateApplication();
}

// True when the program may end. The operator first confirms leaving, with a stronger warning
// during a preview, and then answers the question about unsaved changes.
bool TfmAnalysis::FormClose()
{
    if (PreviewMode) {
        const QString text = TranslateText(QStringLiteral("You are previewing test results.")) + QStringLiteral("\r") +
                             TranslateText(QStringLiteral("If you continue all data will be lost!")) +
                             QStringLiteral("\r") + TranslateText(QStringLiteral("Continue?"));
        if (MessageDlg(text, TMsgDlgType::mtWarning, mbYes | mbNo) != mrYes) return false;
    } else if (ConfirmOkCancel(TranslateText(QStringLiteral("Do you really want to quit?"))) != mrOk)
        return false;
    // AskSaveChanged returns true when the command must stop, hence the negation.
    return !AskSaveChanged();
}

// Installed on the application, this sees the events of all its objects, those of dialogs
// included, so the branches that concern one control compare Watched first. Returning true
// consumes the event; the other branches let it go on to its receiver.
bool TfmAnalysis::eventFilter(QObject *Watched, QEvent *Event)
{
    // Consumed here, because QMainWindow would otherwise put the tip into the status bar itself
    // and bypass the warning in ShowApplicationHint.
    if (Event->type() == QEvent::StatusTip) {
        ShowApplicationHint(static_cast<QStatusTipEvent *>(Event)->tip());
        return true;
    }
    // Key preview: F1 in any control of this window (not of its dialogs) asks the context help.
    if (Event->type() == QEvent::KeyPress && Watched->isWidgetType() &&
        static_cast<QKeyEvent *>(Event)->key() == Qt::Key_F1) {
        auto *widget = static_cast<QWidget *>(Watched);
        // A dialog is a window of its own even with this one as its parent, so window() differs
        // for its controls and their F1 passes on.
        if (widget->window() == this) {
            FormKeyDown(static_cast<QKeyEvent *>(Event));
            return true;
        }
    }
    if (Event->type() == QEvent::MouseButtonDblClick && (Watched == cl2D || Watched == cl3D)) {
        cl2DClick(Watched);
        return true;
    }
    // Not consumed, since the field still has to process the focus change.
    if (Event->type() == QEvent::FocusIn && Watched == edChanName) edChanNameEnter(edChanName);
    // The window filters the application's events (above), so its fields need no filter of their own.
    if (Event->type() == QEvent::FocusOut)
        if (auto *field = qobject_cast<QWidget *>(Watched); field && FExitHandlers.contains(field))
            FExitHandlers.value(field)(field);
    // The selection frame lies round a thumbnail, under none of them.
    if (Watched == pnShots && Event->type() == QEvent::Paint) PaintShotFrame();
    // The overlay follows the large picture when the page changes its size.
    if (Watched == imLarge && Event->type() == QEvent::Resize && !cvFundus->isHidden()) UpdateImageOverlay();
    // A scroll area gets its mouse events on the viewport and its key events on the widget itself,
    // so the click is watched on one and the keys below on the other. The position is therefore in
    // viewport coordinates, as itemAt in tvFiltersClick expects.
    if (Watched == tvFilters->viewport() && Event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(Event)->button() == Qt::LeftButton)
        tvFiltersClick(static_cast<QMouseEvent *>(Event)->position().toPoint());
    if (Watched == tvFilters && Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(Event)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
            // These keys are consumed, so the tree does not react to them a second time in its own
            // way.
            tvFiltersKeyPress(key);
            return true;
        }
    }
    return QMainWindow::eventFilter(Watched, Event);
}

void TfmAnalysis::ShowApplicationHint(const QString &Hint)
{
    // While the error flag is set, the warning takes the place of each hint, so moving over menus
    // cannot wipe it away.
    if (GeneralData().ErrorFlag)
        sbStatus->showMessage(QStringLiteral("There were ignored errors, please exit as soon as possible!"));
    else
        sbStatus->showMessage(Hint);
}

void TfmAnalysis::TechSuppClick(QObject *)
{
    TfmTechSuppOstrel dialog(this);
    RunModal(dialog);
}

void TfmAnalysis::AboutClick(QObject *)
{
    // The cast gives null for a missing form and for one that is not a dialog; the command then
    // does nothing.
    if (auto *about = qobject_cast<QDialog *>(FForms.StartupForm)) RunModal(*about);
}

} // namespace mfwindows
