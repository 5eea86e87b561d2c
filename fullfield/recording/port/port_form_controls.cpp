/*
 * Builds the widgets of the TfmPort window and stores them in its members, from the page tabs down
 * to the status bar and the clock timer. CreateControls runs the steps in order: CreatePages makes
 * the four pages with their panels and layouts, and the later steps build on those members. Size
 * rules that depend on the page are either fixed in the layouts or, for the camera panel,
 * recomputed in a resize hook. User actions and ticks come back to the window through Qt signals
 * and callbacks that capture it.
 */
#include "common/controls/edge_layout.h"
#include "common/controls/named_controls.h"
#include "common/controls/ostrel_logo.h"
#include "common/controls/status_panel.h"
#include "common/translate/translate.h"
#include "fullfield/recording/core/program_switches.h"
#include "fullfield/recording/port/event_hook.h"
#include "fullfield/recording/port/port_form.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Logo width in pixels. The height is derived from it where the logo is placed, so this is the one
// number to change.
constexpr int kLogoWidth = 160;
} // namespace

// CreatePages has to come first, because it assigns the page and panel pointers that serve as
// parents for further controls; before it has run, those members don't point to widgets.
void TfmPort::CreateControls()
{
    CreatePages();
    CreateProgramControls();
    CreateRecordingPage();
    CreateImagingControls();
    CreateAnalysisControls();
    CreateAnalysisTables();
    CreateImagesTab();
    CreateStatusBar();
    CreateTimers();
    // The window previews the keys of its controls.
    QCoreApplication::instance()->installEventFilter(this);
}

// The pages hold the controls that the window's own creation and size rules reach; the pages'
// topics place and fill them further.
void TfmPort::CreatePages()
{
    pcPort = Named(new QTabWidget(this), "pcPort");
    setCentralWidget(pcPort);
    tsMainMenu = NamedPage(pcPort, "tsMainMenu", QStringLiteral("Program Selector"));
    tsTest = NamedPage(pcPort, "tsTest", QStringLiteral("Recording"));
    tsEval = NamedPage(pcPort, "tsEval", QStringLiteral("Analysis"));
    tsCtrls = NamedPage(pcPort, "tsCtrls", QStringLiteral("Controls"));

    pnlRc = Named(new TOstrelLogo(tsMainMenu), "pnlRc");
    gbFavs = Named(new QGroupBox(tsMainMenu), "gbFavs");
    btnLoadTest = NamedButton(tsMainMenu, "btnLoadTest", "Load Examination");
    btnDBServ = NamedButton(tsMainMenu, "btnDBServ", "Database Service");
    btnNewTest = NamedButton(tsMainMenu, "btnNewTest", "New Test");
    lbProgHint = Named(new QLabel(tsMainMenu), "lbProgHint");
    // The examination buttons at the left, the favourites centred at the top, the program hint
    // 30 pixels above the bottom and the logo 50 pixels from the right edge, below the
    // favourites that a narrow screen leaves no room beside.
    auto *menuLayout = new TEdgeLayout(tsMainMenu, 10, 10);
    auto *menuButtons = new QVBoxLayout;
    for (QWidget *button : {btnLoadTest, btnDBServ, btnNewTest})
        menuButtons->addWidget(button);
    // The stretch takes the spare height, so the three buttons stay together at the top of the
    // column.
    menuButtons->addStretch();
    menuLayout->AddLayout(menuButtons, TEdge::Left);
    menuLayout->AddAnchored(gbFavs, Qt::TopEdge, {});
    // The margins given here add to the layout's own 10 pixels: 40 + 10 gives the 50 from the
    // right edge, and 20 + 10 puts the logo 30 above the bottom, level with the hint.
    menuLayout->AddAnchored(pnlRc, Qt::BottomEdge | Qt::RightEdge, {0, 0, 40, 20},
                            QSize(kLogoWidth, pnlRc->HeightForWidth(kLogoWidth)));
    menuLayout->AddAnchored(lbProgHint, Qt::LeftEdge | Qt::BottomEdge, {0, 0, 0, 20});

    paMLeft = Named(new QWidget(tsTest), "paMLeft");
    paScopes = Named(new QWidget(paMLeft), "paScopes");
    paTCtrls = Named(new QWidget(paMLeft), "paTCtrls");
    paTestCtrls = Named(new QWidget(tsTest), "paTestCtrls");
    paIRCam = Named(new QWidget(tsTest), "paIRCam");
    auto *testLayout = new QVBoxLayout(paTestCtrls);
    cbIRCamera = NamedCheck(paTestCtrls, "cbIRCamera", "IR Camera");
    cbVisucam = NamedCheck(paTestCtrls, "cbVisucam", "Visucam IR Image");
    cbGFIllumin = NamedCheck(paTestCtrls, "cbGFIllumin", "GF Illumin.");
    // Qt emits clicked for a user's click but not for setChecked, so code that sets the box must
    // call the handler itself if it wants its effect.
    connect(cbGFIllumin, &QCheckBox::clicked, this, &TfmPort::cbGFIlluminClick);
    btnStart = NamedButton(paTestCtrls, "btnStart", "Start (F2)");
    btnNext = NamedButton(paTestCtrls, "btnNext", "Next Step (F3)");
    btnClear = NamedButton(paTestCtrls, "btnClear", "Delete (F4)");
    btnBioOn = NamedButton(paTestCtrls, "btnBioOn", "Start Biosignal");
    btnCallAmpl = NamedButton(paTestCtrls, "btnCallAmpl", "Amplifier");
    clbTests = Named(new QListWidget(paTestCtrls), "clbTests");
    AddWidgets(testLayout,
               {cbIRCamera, cbVisucam, cbGFIllumin, btnStart, btnNext, btnClear, btnBioOn, btnCallAmpl, clbTests});

    // The camera panel at the right edge (5 pixels margin) at the top, the test controls below it
    // down to the bottom, the recording area left of them (10 pixels gap).
    auto *recordingLayout = new TEdgeLayout(tsTest, 0, 10);
    auto *rightColumn = new QVBoxLayout;
    rightColumn->setContentsMargins(0, 0, 5, 0);
    rightColumn->setSpacing(5);
    rightColumn->addWidget(paIRCam);
    rightColumn->addWidget(paTestCtrls, 1);
    recordingLayout->AddLayout(rightColumn, TEdge::Right);
    recordingLayout->AddWidget(paMLeft, TEdge::Client);
    // The small camera panel with the SLO option or on a page lower than 762 pixels.
    new TEventHook(tsTest, QEvent::Resize, [this] {
        // Evaluated again at each resize, so a page 761 pixels high gets the 162 x 122 panel and
        // one of 762 the 322 x 242 panel. A change of ZQSLO shows only at the next resize.
        const QSize camera = (ProgramSwitches().ZQSLO || tsTest->height() < 762) ? QSize(162, 122) : QSize(322, 242);
        // setFixedSize sets the minimum and the maximum alike, so the minimum tells which size is
        // in force. Leaving early avoids a new layout pass on resizes that don't cross the limit.
        if (paIRCam->minimumSize() == camera) return;
        paIRCam->setFixedSize(camera);
        // The test controls share the column with the camera and must follow its width, otherwise
        // the column would stay as wide as the wider of the two.
        paTestCtrls->setFixedWidth(camera.width());
    });
    // Start with the large size, so that the widths are defined before the first resize event. On
    // a high page without ZQSLO the hook then finds nothing to change.
    paIRCam->setFixedSize(322, 242);
    paTestCtrls->setFixedWidth(322);
    // The plot area takes the height above the test-control strip and the imaging frame; the
    // panels inside it follow the step's view (ArrangeRecordingPanels).
    auto *plotColumn = new QVBoxLayout(paMLeft);
    plotColumn->setContentsMargins(0, 0, 0, 0);
    plotColumn->setSpacing(0);
    paTCtrls->setMinimumHeight(40);
    // With a fixed vertical policy a layout gives the strip its size hint, but not less than the
    // minimum above: a hint of 25 yields 40 pixels, a hint of 60 yields 60. Spare height goes to
    // its neighbours.
    paTCtrls->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *panels = new QBoxLayout(QBoxLayout::TopToBottom, paScopes);
    panels->setContentsMargins(0, 0, 0, 0);
    panels->setSpacing(6);

    pcTabs = Named(new QTabWidget(tsEval), "pcTabs");
    tsCurves = NamedPage(pcTabs, "tsCurves", QStringLiteral("Curves"));
    tsDiagData = NamedPage(pcTabs, "tsDiagData", QStringLiteral("Diagnostic Data"));
    mmDescTestResult = Named(new QPlainTextEdit(tsDiagData), "mmDescTestResult");
    sgNormalData = Named(new QTableWidget(tsDiagData), "sgNormalData");
    // Hidden explicitly, so showing the page doesn't show the table too; it appears only after a
    // call that makes it visible.
    sgNormalData->setVisible(false);
    paEvalCtrls = Named(new QWidget(tsEval), "paEvalCtrls");
    auto *evalLayout = new QVBoxLayout(paEvalCtrls);
    lbEvalGrp = Named(new QLabel(paEvalCtrls), "lbEvalGrp");
    cbSplit = NamedCheck(paEvalCtrls, "cbSplit", "Split Screen");
    lbFilters = Named(new QListWidget(paEvalCtrls), "lbFilters");
    // As wide as its entries, not as a list view's default: the analysis tabs beside it take the
    // rest.
    lbFilters->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    lbDSP = Named(new QLabel(QStringLiteral("DSP Filters"), paEvalCtrls), "lbDSP");
    cbDSPFilters = Named(new QComboBox(paEvalCtrls), "cbDSPFilters");
    btnDSPFlt = NamedButton(paEvalCtrls, "btnDSPFlt", "DSP Filter");
    btnDefDSP = NamedButton(paEvalCtrls, "btnDefDSP", "Define DSP");
    btnCpyRes = NamedButton(paEvalCtrls, "btnCpyRes", "To Clipbd. ");
    btnParams = NamedButton(paEvalCtrls, "btnParams", "Parameters");
    btnExamParams = NamedButton(paEvalCtrls, "btnExamParams", "Exam. Parameters");
    // A child of the page and not of paEvalCtrls, so hiding or disabling that panel leaves the way
    // back to the menu usable.
    btnLeaveProg = NamedButton(tsEval, "btnLeaveProg", "Return to Main Menu");
    AddWidgets(evalLayout, {lbEvalGrp, cbSplit, lbFilters, lbDSP, cbDSPFilters, btnDSPFlt, btnDefDSP, btnCpyRes,
                            btnParams, btnExamParams});
    // The analysis controls at the right edge above "Return to Main Menu" (20 pixels from the
    // right and bottom edges), the analysis tabs left of them (10 pixels gap).
    auto *analysisLayout = new TEdgeLayout(tsEval, 0, 10);
    auto *controlsColumn = new QVBoxLayout;
    controlsColumn->setContentsMargins(0, 0, 0, 20);
    controlsColumn->setSpacing(10);
    controlsColumn->addWidget(paEvalCtrls, 1);
    auto *leaveRow = new QHBoxLayout;
    // Only this row is inset by 20 pixels; the panel above it reaches the right edge. The stretch
    // added next pushes the button to the right end of the row.
    leaveRow->setContentsMargins(0, 0, 20, 0);
    leaveRow->addStretch();
    leaveRow->addWidget(btnLeaveProg);
    controlsColumn->addLayout(leaveRow);
    paEvalCtrls->setMinimumWidth(180);
    analysisLayout->AddLayout(controlsColumn, TEdge::Right);
    analysisLayout->AddWidget(pcTabs, TEdge::Client);
    // The window owns the action. A menu that shows it doesn't take ownership, so the action
    // outlives such a menu.
    miSaveTypicalCurve =
        Named(new QAction(QStringLiteral("Save selected as typical curve"), this), "miSaveTypicalCurve");

    auto *ctrlsLayout = new QVBoxLayout(tsCtrls);
    pcCtrls = Named(new QTabWidget(tsCtrls), "pcCtrls");
    ctrlsLayout->addWidget(pcCtrls);
    tsProgConfig = NamedPage(pcCtrls, "tsProgConfig", QStringLiteral("Program Configuration"));
    tsMaintain = NamedPage(pcCtrls, "tsMaintain", QStringLiteral("Maintenance"));
    auto *maintainLayout = new QVBoxLayout(tsMaintain);
    cbBOW = NamedCheck(tsMaintain, "cbBOW", "Reversed Curve Backgrounds (Bright Background)");
    cbManualRedlight = NamedCheck(tsMaintain, "cbManualRedlight", "Manual \"redlight\" control");
    cbNoDSP = NamedCheck(tsMaintain, "cbNoDSP", "No DSP Filters ");
    cbNoBioDC = NamedCheck(tsMaintain, "cbNoBioDC", "Remove DC offset in bio signal");
    cbSplitRecWin =
        NamedCheck(tsMaintain, "cbSplitRecWin", "Default split screen in record window if dual channel mode");
    cbBioPlusEval =
        NamedCheck(tsMaintain, "cbBioPlusEval", "Default view is both bio-curves and averages in record window");
    cbForcePupilSize = NamedCheck(tsMaintain, "cbForcePupilSize", "Force to fill pupil size info before save/print");
    cbCpyClpBrd = NamedCheck(tsMaintain, "cbCpyClpBrd", "Enable \"Copy to clipboard\" function");
    cbDemoRecord = NamedCheck(tsMaintain, "cbDemoRecord", "Record curves for demo ");
    gbDebug = Named(new QGroupBox(QStringLiteral("Debug Switches (Error tracking)"), tsMaintain), "gbDebug");
    AddWidgets(maintainLayout, {cbBOW, cbManualRedlight, cbNoDSP, cbNoBioDC, cbSplitRecWin, cbBioPlusEval,
                                cbForcePupilSize, cbCpyClpBrd, cbDemoRecord, gbDebug});
    maintainLayout->addStretch();
    // No member keeps this panel; it belongs to the page and is deleted with it. It is added to
    // the layout after pcCtrls and so lies below the tabs.
    auto *userPanel = Named(new QWidget(tsCtrls), "paUser");
    auto *userLayout = new QHBoxLayout(userPanel);
    lbUser = Named(new QLabel(userPanel), "lbUser");
    BitBtn8 = NamedButton(userPanel, "BitBtn8", "Show About-Window");
    userLayout->addWidget(lbUser);
    userLayout->addStretch();
    userLayout->addWidget(BitBtn8);
    ctrlsLayout->addWidget(userPanel);
    // Called at the end, when tsMaintain, its layout and gbDebug exist.
    CreateMaintenanceControls();
}

void TfmPort::CreateStatusBar()
{
    sbStatus = Named(new QStatusBar(this), "sbStatus");
    sbStatus->setSizeGripEnabled(false);
    setStatusBar(sbStatus);
    for (int n = 0; n < kStatusPanelCount; ++n) {
        auto *panel = Named(new TStatusPanel(n, sbStatus), QStringLiteral("sbStatusPanel%1").arg(n));
        // Both callbacks capture the window, which owns the panels through sbStatus. The drawing
        // callback passes the panel's index on, so one method can paint all the panels.
        panel->SetOnDraw(
            [this](QPainter &Canvas, int Index, const QRect &Rect) { sbStatusDrawPanel(Canvas, Index, Rect); });
        panel->SetOnDblClick([this] { sbStatusDblClick(); });
        sbStatusPanels[std::size_t(n)] = panel;
        // Permanent widgets aren't covered by the temporary messages of a status bar. Panel 0
        // alone has a stretch factor and so takes the width that the others leave.
        sbStatus->addPermanentWidget(panel, n == 0 ? 1 : 0);
    }
    // Fixed widths of panels 1..4 add up to the part that panel 0 leaves.
    sbStatusPanels[1]->setFixedWidth(120);
    sbStatusPanels[2]->setFixedWidth(90);
    sbStatusPanels[3]->setFixedWidth(120);
    // The last panel gets the remainder after 120 + 90 + 120 = 330 pixels, so kStatusFixedWidth
    // has to be larger than 330. A width changed above must be changed in this subtraction too, or
    // the sum no longer matches.
    sbStatusPanels[4]->setFixedWidth(kStatusFixedWidth - 120 - 90 - 120);
}

void TfmPort::CreateTimers()
{
    LocalClock = Named(new QTimer(this), "LocalClock");
    // One tick per second, in milliseconds. Setting the interval doesn't start the timer;
    // ClockEvent runs only once start() has been called.
    LocalClock->setInterval(1000);
    connect(LocalClock, &QTimer::timeout, this, &TfmPort::ClockEvent);
    ConnectRunControls();
}
