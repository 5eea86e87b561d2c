// The analysis window's life: its controls, creation, the start selector, closing and
// destruction.

#include "perimetry/analysis/analysis_form.h"

#include "common/config/app_terminate.h"
#include "common/config/general_data.h"
#include "common/controls/named_controls.h"
#include "common/controls/ostrel_logo.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/modal_runner.h"
#include "common/files/oem_picture.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "common/version/version_info.h"
#include "mfcommon/core/support/tech_supp_form.h"
#include "mfcommon/display/controls/color_legend.h"
#include "mfcommon/display/fieldmap/legend_colors.h"
#include "mfcommon/display/filters/dsp_filter_names.h"
#include "mfcommon/windows/analysis/decide_form.h"
#include "mfcommon/windows/analysis/record_busy_cursor.h"
#include "mfcommon/windows/normals/norm_db.h"
#include "perimetry/controls/dart_view.h"
#include "perimetry/measure/measure_form.h"
#include "perimetry/record/scan_data.h"
#include "perimetry/startup/program_switches.h"
#include "platform/paths/paths.h"
#include "platform/ui/message_dialogs.h"
#include "records/db/dm1.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace perimetry {

namespace {

// Set in FormCreate and cleared in FormDestroy, so AnalysisForm() gives null before and after the
// window's life. It doesn't own the window.
TfmAnalysis *g_analysisForm = nullptr;

// Dereferences the program ini without a test. FormCreate depends on it being there; FormActivate
// and FormDestroy test the pointer before they call this.
TExtInifile &Ini()
{
    return *GeneralData().ProgIni;
}

QString T(const char *Text)
{
    return TranslateText(QString::fromUtf8(Text));
}

// The header shows data of the record, so its fields can be selected and copied but not typed
// into.
QLineEdit *HeaderEdit(QWidget *Parent, QAnyStringView Name)
{
    QLineEdit *edit = NamedEdit(Parent, Name);
    edit->setReadOnly(true);
    return edit;
}

} // namespace

TfmAnalysis *AnalysisForm()
{
    return g_analysisForm;
}

// The order matters: the signals are connected to existing controls, and FormCreate then fills
// those controls with settings and an empty record.
TfmAnalysis::TfmAnalysis(const TPervaneForms &Forms, QWidget *Parent) : QMainWindow(Parent), FForms(Forms)
{
    setObjectName(QStringLiteral("fmAnalysis"));
    setWindowTitle(QStringLiteral("VARUvoro"));
    ShowRecordBusyAsWaitCursor();
    CreateControls();
    ConnectControls();
    FormCreate();
}

TfmAnalysis::~TfmAnalysis()
{
    // Runs before the base class deletes the child widgets, so the window state can still be read
    // and the event filter is gone before the controls are.
    FormDestroy();
}

// Only creates the items and their first state; ConnectControls wires them up. Each gets a fixed
// object name beside its translated caption, so code can find it whatever the language.
void TfmAnalysis::CreateMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    mnFile = Named(bar->addMenu(T("&File")), "File1");
    Take1 = NamedAction(mnFile, "Take1", T("&Measure..."));
    Load1 = NamedAction(mnFile, "Load1", T("&Load..."));
    Save1 = NamedAction(mnFile, "Save1", T("&Save..."));
    Clear1 = NamedAction(mnFile, "Clear1", T("&New"));
    mnFile->addSeparator();
    LoadPatient1 = NamedAction(mnFile, "LoadPatient1", T("Load Patient Data ..."));
    Database1 = NamedAction(mnFile, "Database1", T("&Database Maintenance..."));
    mnFile->addSeparator();
    Print1 = NamedAction(mnFile, "Print1", T("&Print Out..."));
    mnFile->addSeparator();
    Exit1 = NamedAction(mnFile, "Exit1", T("E&xit"));

    mnAnalysis = Named(bar->addMenu(T("&Analysis")), "Analysis1");
    QMenu *method = Named(mnAnalysis->addMenu(T("Analysis &Method")), "mnAnalysisMethod");
    // The action of a submenu is its entry in the parent menu; it is kept because enabling or
    // hiding the whole submenu goes through it.
    AnalysisMethod1 = method->menuAction();
    AnalysisMethod1->setObjectName(QStringLiteral("AnalysisMethod1"));
    CreateResultMenus(method);
    // Stays empty here: ConnectFilterControls adds the separator and the reset item, and
    // Filters1Click mirrors the processing steps into it when it opens.
    mnFilters = Named(mnAnalysis->addMenu(T("&Filters")), "mnFilters");
    Filters1 = mnFilters->menuAction();
    Filters1->setObjectName(QStringLiteral("Filters1"));
    AutoMarkAll1 = NamedAction(mnAnalysis, "AutoMarkAll1", T("&Auto-Mark All"));
    AutoMarkingRanges1 = NamedAction(mnAnalysis, "AutoMarkingRanges1", T("Auto-Marker &Limits..."));
    ChannelsFormula1 = NamedAction(mnAnalysis, "ChannelsFormula1", T("Channels Formula/Background"));
    ViewDFT1 = NamedAction(mnAnalysis, "ViewDFT1", T("View DFT-Results (NL)"));
    CWaveAnalysis1 = NamedAction(mnAnalysis, "CWaveAnalysis1", T("N2 (c) - Wave Analysis"));
    // A checkable action flips its state before it emits triggered, so a handler already reads the
    // new value.
    CWaveAnalysis1->setCheckable(true);
    mnAnalysis->addSeparator();
    miAutoBestOf = NamedAction(mnAnalysis, "miAutoBestOf", T("Automatic Best-Of Channel"));
    miAutoBestOf->setCheckable(true);
    miBestOfAnalyzer = NamedAction(mnAnalysis, "miBestOfAnalyzer", T("Show Best-Of Analyzer"));
    miBestOfAnalyzer->setEnabled(false);
    miLeftEye = NamedAction(mnAnalysis, "miLeftEye", T("Actual Channel is Left Eye"));
    miLeftEye->setCheckable(true);
    // Created hidden; the handler in ConnectControls only selects the current channel again, so
    // that the item's state can take effect there.
    miLeftEye->setVisible(false);
    UGSelecttoallChannels = NamedAction(mnAnalysis, "UGSelecttoallChannels", T("User Groups To All Channels"));
    UGSelecttoallChannels->setCheckable(true);

    mnOrientation = Named(bar->addMenu(T("&Orientation of Result Output")), "OrientationofResultOutput1");
    VisionField1 = NamedAction(mnOrientation, "VisionField1", T("&Field of View"));
    VisionField1->setCheckable(true);
    SLOReversion1 = NamedAction(mnOrientation, "SLOReversion1", T("&Vertically mirrored"));
    SLOReversion1->setCheckable(true);

    mnHelp = Named(bar->addMenu(T("&Help")), "Help1");
    UsingWindows1 = NamedAction(mnHelp, "UsingWindows1", T("&Using Windows..."));
    Manual1 = NamedAction(mnHelp, "Manual1", T("&Manual..."));
    Whatsnew1 = NamedAction(mnHelp, "Whatsnew1", T("&What's new..."));
    Calculator1 = NamedAction(mnHelp, "Calculator1", T("&Calculator..."));
    mnHelp->addSeparator();
    TechSupp = NamedAction(mnHelp, "TechSupp", T("&Technical Support..."));
    About1 = NamedAction(mnHelp, "About1", T("&About..."));
}

// Builds the strip above the pages as one grid: captions in the even columns, fields in the odd
// ones up to column 7, and the result text in column 8.
QWidget *TfmAnalysis::CreateHeader()
{
    auto *header = Named(new QWidget(this), "pnlHeader");
    auto *grid = new QGridLayout(header);
    grid->setContentsMargins(4, 4, 4, 4);
    edPatName = HeaderEdit(header, "edPatName");
    edAge = HeaderEdit(header, "edAge");
    edPatComment = HeaderEdit(header, "edPatComment");
    edCheckTime = HeaderEdit(header, "edCheckTime");
    cbCheckType = NamedCombo(header, "cbCheckType");
    edCheckDevice = HeaderEdit(header, "edCheckDevice");
    cbChanSelect = NamedCombo(header, "cbChanSelect");
    edOperator = HeaderEdit(header, "edOperator");
    edDescHospital = HeaderEdit(header, "edDescHospital");
    edDescAddress = HeaderEdit(header, "edDescAddress");
    // Room for the longest texts these fields show: a test time with the age, a stimulator.
    const QFontMetrics fm = edCheckTime->fontMetrics();
    // The widths are measured with the field's own font on sample texts, so they follow the font
    // and scaling of the system.
    edCheckTime->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("00/00/0000 00:00:00  (Age: 000)")) + 12);
    edCheckDevice->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("HRA Heidelberg")) + 12);
    edDescHospital->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("Enter Clinic ID")) + 24);
    // A caption keeps a little room after its text: a glyph may reach beyond the advance its
    // label is sized by, and would be cut where a field starts right after it.
    const int room = fm.horizontalAdvance(QLatin1Char(' '));
    // The lambda captures the parent and the margin by value and serves every caption of the
    // header, so they all get the same spacing.
    auto caption = [header, room](const QString &Text) {
        QLabel *label = CaptionLabel(header, Text);
        label->setContentsMargins(0, 0, room, 0);
        return label;
    };
    cbIsNormal = NamedCheck(header, "cbIsNormal", T("Normal"));
    // The box has its place in the layout but starts hidden; a hidden widget takes no room in the
    // grid.
    cbIsNormal->setVisible(false);
    grid->addWidget(caption(T("Patient")), 0, 0);
    grid->addWidget(edPatName, 0, 1);
    grid->addWidget(caption(T("Age")), 0, 2);
    grid->addWidget(edAge, 0, 3);
    grid->addWidget(caption(T("Diagnosis")), 0, 4);
    grid->addWidget(edPatComment, 0, 5, 1, 3);
    grid->addWidget(caption(T("Test Time")), 1, 0);
    grid->addWidget(edCheckTime, 1, 1);
    QLabel *typeCaption = Named(caption(T("Response T&ype")), "lbCheckType");
    // A label can't take the focus itself; with the buddy set, the "&" letter of the caption moves
    // it to the combo box.
    typeCaption->setBuddy(cbCheckType);
    grid->addWidget(typeCaption, 1, 2);
    grid->addWidget(cbCheckType, 1, 3);
    grid->addWidget(caption(T("Stimulator")), 1, 4);
    grid->addWidget(edCheckDevice, 1, 5);
    grid->addWidget(caption(T("Channel")), 1, 6);
    grid->addWidget(cbChanSelect, 1, 7);
    grid->addWidget(caption(T("Operator")), 2, 0);
    grid->addWidget(edOperator, 2, 1);
    grid->addWidget(caption(T("Clinic")), 2, 2);
    grid->addWidget(edDescHospital, 2, 3);
    grid->addWidget(caption(T("Address")), 2, 4);
    grid->addWidget(edDescAddress, 2, 5, 1, 3);
    // Only the field columns stretch. When the window gets wider the captions keep their size, and
    // columns 1 and 5 grow faster than 3 and 7.
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(3, 2);
    grid->setColumnStretch(5, 3);
    grid->setColumnStretch(7, 2);

    gbResult = Named(new QGroupBox(T("Enter check result text:"), header), "gbResult");
    auto *result = new QVBoxLayout(gbResult);
    result->setContentsMargins(4, 2, 4, 2);
    edDescTestResult = Named(new QPlainTextEdit(gbResult), "edDescTestResult");
    // Room for three lines of text plus a margin: a line spacing of 16 gives a height of 58. The
    // fixed height keeps the text field from stretching the header.
    edDescTestResult->setFixedHeight(edDescTestResult->fontMetrics().lineSpacing() * 3 + 10);
    result->addWidget(edDescTestResult);
    // Spans the three field rows, so the text box stands beside them instead of adding height. Row
    // 3 is left to the box for normals.
    grid->addWidget(gbResult, 0, 8, 3, 1);
    grid->addWidget(cbIsNormal, 3, 0);
    grid->setColumnStretch(8, 4);
    return header;
}

// Builds the read-only summary of the record in two columns. The value labels are created empty
// and stored in members, which is how the code that shows a record reaches them.
QWidget *TfmAnalysis::CreateParameterPage()
{
    auto *page = new QWidget;
    auto *columns = new QHBoxLayout(page);
    // Returns the box together with its grid, since each following row call needs both: the box as
    // parent, the grid for the position.
    auto group = [page](QAnyStringView Name, const QString &Caption) {
        auto *box = Named(new QGroupBox(Caption, page), Name);
        auto *grid = new QGridLayout(box);
        grid->setColumnStretch(1, 1);
        return std::pair{box, grid};
    };
    // Appends one line of caption and value. Value is a reference to the member pointer, so the
    // call itself sets the member; CaptionOut is given only where the caption is needed later.
    auto row = [](QGridLayout *Grid, QWidget *Box, const QString &Caption, QLabel *&Value, QAnyStringView Name,
                  QLabel **CaptionOut = nullptr) {
        // The next free row is taken from the grid itself, so lines can be added or moved without
        // renumbering. An empty QGridLayout already counts one row, so the first line goes to row
        // 1.
        const int r = Grid->rowCount();
        QLabel *caption = CaptionLabel(Box, Caption);
        if (CaptionOut) *CaptionOut = caption;
        Value = NamedLabel(Box, Name);
        Grid->addWidget(caption, r, 0);
        Grid->addWidget(Value, r, 1);
    };
    auto *left = new QVBoxLayout;
    auto [test, testGrid] = group("gbTest", T("Test"));
    row(testGrid, test, T("Test Time"), lbInfoTakeTime, "lbInfoTakeTime");
    row(testGrid, test, T("Last Change"), lbInfoChangeTime, "lbInfoChangeTime");
    row(testGrid, test, T("Mode"), lbInfoOpMode, "lbInfoOpMode");
    row(testGrid, test, T("Channels"), lbInfoChans, "lbInfoChans");
    row(testGrid, test, T("Averages"), lbInfoAver, "lbInfoAver");
    row(testGrid, test, T("Artifact Level"), lbInfoArti, "lbInfoArti");
    QLabel *artiCaption = nullptr;
    // The caption is fetched as well because caption and value have to be hidden together;
    // otherwise the word would stand there without a number.
    row(testGrid, test, T("Artifacts"), lbInfoArtiCnt, "lbInfoArtiCnt", &artiCaption);
    artiCaption->setVisible(false);
    lbInfoArtiCnt->setVisible(false);
    left->addWidget(test);
    auto [measure, measureGrid] = group("gbMeasure", T("Measure"));
    row(measureGrid, measure, T("Electrodes"), lbInfoEl, "lbInfoEl");
    btnShowECFG = NamedButton(measure, "btnShowECFG", T("Elec. Data"));
    btnShowECFG->setVisible(false);
    // The row call just before has added the electrodes line, so rowCount() - 1 is that line and
    // the button lands to the right of its value.
    measureGrid->addWidget(btnShowECFG, measureGrid->rowCount() - 1, 2);
    row(measureGrid, measure, T("Sampling Rate"), lbInfoFreq, "lbInfoFreq");
    row(measureGrid, measure, T("Plot Length"), lbInfoPlotLen, "lbInfoPlotLen");
    row(measureGrid, measure, T("Processing"), lbInfoFilters, "lbInfoFilters");
    row(measureGrid, measure, T("Plot Range"), lbInfoPlotRange, "lbInfoPlotRange");
    // The list of processing steps can grow long; wrapped, it makes the label taller instead of
    // widening the column.
    lbInfoFilters->setWordWrap(true);
    left->addWidget(measure);
    left->addStretch();
    auto *right = new QVBoxLayout;
    auto [stim, stimGrid] = group("gbStimulation", T("Stimulation"));
    row(stimGrid, stim, T("Stimulator"), lbInfoDev, "lbInfoDev");
    row(stimGrid, stim, T("Pattern"), lbInfoPattern, "lbInfoPattern");
    row(stimGrid, stim, T("View Angle"), lbInfoAngle, "lbInfoAngle");
    row(stimGrid, stim, T("Distortion"), lbInfoDist, "lbInfoDist");
    right->addWidget(stim);
    auto [fix, fixGrid] = group("gbFixation", T("Fixation"));
    row(fixGrid, fix, T("Type"), lbInfoFixType, "lbInfoFixType");
    // Keeps the caption in lbFixPosCaption, so that it can be reached along with the value.
    row(fixGrid, fix, T("Position"), lbInfoFixPos, "lbInfoFixPos", &lbFixPosCaption);
    right->addWidget(fix);
    mmAmpl = Named(new QPlainTextEdit(page), "mmAmpl");
    mmAmpl->setReadOnly(true);
    QFont mono(QStringLiteral("Monospace"));
    // Where no font named Monospace is installed, the hint makes Qt choose another of fixed width,
    // so columns of text stay aligned.
    mono.setStyleHint(QFont::TypeWriter);
    mmAmpl->setFont(mono);
    right->addWidget(mmAmpl, 1);
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    return page;
}

// Builds the whole window: menus, header, pages and the side panel. Nothing is connected yet, so
// signals sent while it is filled, such as currentChanged for the first page, reach no handler.
void TfmAnalysis::CreateControls()
{
    CreateMenus();
    sbStatus = Named(new QStatusBar(this), "sbStatus");
    setStatusBar(sbStatus);
    SecTimer = Named(new QTimer(this), "SecTimer");
    // One tick a second. The timer is started by FormActivate, not here, so SecTimerTimer can't
    // run before FormCreate has made the record it looks at.
    SecTimer->setInterval(1000);

    auto *central = Named(new QWidget(this), "pnlMain");
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(2, 2, 2, 2);
    column->addWidget(CreateHeader());
    auto *body = new QHBoxLayout;
    column->addLayout(body, 1);

    pcView = Named(new QTabWidget(central), "pcView");
    // The order of these calls is the order of the tabs. Each page is created before its content
    // is built, as the Create...Page methods put their controls on it.
    tsNoData = NamedPage(pcView, "tsNoData", T("No Data"));
    lbNotLoaded = NamedLabel(tsNoData, "lbNotLoaded", T("Data not loaded"));
    lbNotLoaded->setAlignment(Qt::AlignCenter);
    (new QVBoxLayout(tsNoData))->addWidget(lbNotLoaded);
    tsPlots = NamedPage(pcView, "tsPlots", T("Plots"));
    lbEye = NamedLabel(tsPlots, "lbEye", T("Right"));
    CreatePlotsPage();
    ts2D = NamedPage(pcView, "ts2D", T("2D"));
    Create2DPage();
    ts3D = NamedPage(pcView, "ts3D", T("3D"));
    Create3DPage();
    tsGroups = NamedPage(pcView, "tsGroups", T("Groups"));
    CreateGroupsPage();
    tsParameter = NamedPage(pcView, "tsParameter", T("Parameter"));
    (new QVBoxLayout(tsParameter))->addWidget(CreateParameterPage());
    body->addWidget(pcView, 1);

    auto *side = new QVBoxLayout;
    OstrelLogo1 = Named(new TOstrelLogo(central), "OstrelLogo1");
    // The width is fixed and the height asked from the logo, so its proportions are kept.
    OstrelLogo1->setFixedSize(100, OstrelLogo1->HeightForWidth(100));
    imgOEMLogo = NamedLabel(central, "imgOEMLogo");
    // Shares the place below the logo and starts hidden; FormCreate swaps the two when a logo
    // picture is found.
    imgOEMLogo->setVisible(false);
    side->addWidget(OstrelLogo1, 0, Qt::AlignHCenter);
    side->addWidget(imgOEMLogo, 0, Qt::AlignHCenter);
    side->addWidget(CaptionLabel(central, T("Analysis")));
    cbAnalyse = NamedCombo(central, "cbAnalyse");
    side->addWidget(cbAnalyse);
    lbAnalyse = NamedLabel(central, "lbAnalyse");
    lbAnalyse->setWordWrap(true);
    // Reserves two lines even for an empty or short text, so the controls below don't jump when
    // the description of another analysis is shown.
    lbAnalyse->setMinimumHeight(lbAnalyse->fontMetrics().lineSpacing() * 2);
    side->addWidget(lbAnalyse);
    // Caption for now; ConnectFilterControls sets the final title of this box and the final text
    // of its reset button.
    gbFilters = Named(new QGroupBox(T("Processing"), central), "gbFilters");
    auto *filters = new QVBoxLayout(gbFilters);
    tvFilters = Named(new QTreeWidget(gbFilters), "tvFilters");
    tvFilters->setHeaderHidden(true);
    btnFilterReset = NamedButton(gbFilters, "btnFilterReset", T("Reset"));
    lbDSP = NamedLabel(gbFilters, "lbDSP", T("DSP Filter"));
    cbDSPFilters = NamedCombo(gbFilters, "cbDSPFilters");
    btnDSPFlt = NamedButton(gbFilters, "btnDSPFlt", T("Apply DSP Filter"));
    btnDefDSP = NamedButton(gbFilters, "btnDefDSP", T("Define DSP Filter"));
    AddWidgets(filters, {tvFilters, btnFilterReset, lbDSP, cbDSPFilters, btnDSPFlt, btnDefDSP});
    side->addWidget(gbFilters, 1);
    auto *sum = new QHBoxLayout;
    stSumN = NamedLabel(central, "stSumN", T("Sum P1-Wave:"));
    stSum = NamedLabel(central, "stSum");
    sum->addWidget(stSumN);
    sum->addWidget(stSum, 1);
    side->addLayout(sum);

    auto *buttons = new QGridLayout;
    btnMeas = NamedButton(central, "btnMeas", T("&Measure"));
    btnMeasParam = NamedButton(central, "btnMeasParam", T("Take with the same parameters"));
    btnMeasParam->setVisible(false);
    btnLoadTest = NamedButton(central, "btnLoadTest", T("Load Examination"));
    btnDB = NamedButton(central, "btnDB", T("Save Examination"));
    BitBtn2 = NamedButton(central, "BitBtn2", T("Patient"));
    btnDBServ = NamedButton(central, "btnDBServ", T("Database Services"));
    btnPrint = NamedButton(central, "btnPrint", T("&Print Out"));
    btnExpCSV = NamedButton(central, "btnExpCSV", T("Exp. CSV"));
    btnExtraPlots = NamedButton(central, "btnExtraPlots", T("Extra Plot View"));
    btnExtraPlots->setVisible(false);
    btnRepEye = NamedButton(central, "btnRepEye", T("REPAIR: Switch Eye"));
    btnRepEye->setVisible(false);
    btnExit = NamedButton(central, "btnExit", T("E&xit"));
    // The list order is the order on screen, two buttons to a row: index 3 goes to row 1, column
    // 1, and index 10, the exit button, to row 5, column 0. Hidden buttons keep their cell, so
    // showing one later moves none of the others to another cell.
    const QList<QPushButton *> order{btnMeas,   btnLoadTest,   btnDB,        BitBtn2,   btnDBServ, btnPrint,
                                     btnExpCSV, btnExtraPlots, btnMeasParam, btnRepEye, btnExit};
    for (int i = 0; i < order.size(); ++i)
        buttons->addWidget(order[i], i / 2, i % 2);
    side->addLayout(buttons);
    auto *sideWidget = Named(new QWidget(central), "pnlRight");
    sideWidget->setLayout(side);
    sideWidget->setFixedWidth(300);
    body->addWidget(sideWidget);
    setCentralWidget(central);
    resize(kWidth, kHeight);
    // Comes after the resize, as the wanted size may be larger than the screen the window is on.
    FitToScreen();
}

// Each connection passes the control that was used as the sender, so one handler can serve a
// button and a menu item and still tell them apart, as btnMeasClick gets btnMeas, Take1 or
// btnMeasParam.
void TfmAnalysis::ConnectControls()
{
    connect(SecTimer, &QTimer::timeout, this, [this] { SecTimerTimer(); });
    connect(btnMeas, &QPushButton::clicked, this, [this] { btnMeasClick(btnMeas); });
    connect(Take1, &QAction::triggered, this, [this] { btnMeasClick(Take1); });
    connect(btnMeasParam, &QPushButton::clicked, this, [this] { btnMeasClick(btnMeasParam); });
    connect(btnLoadTest, &QPushButton::clicked, this, [this] { Load1Click(btnLoadTest); });
    connect(Load1, &QAction::triggered, this, [this] { Load1Click(Load1); });
    connect(btnDB, &QPushButton::clicked, this, [this] { Save1Click(btnDB); });
    connect(Save1, &QAction::triggered, this, [this] { Save1Click(Save1); });
    connect(Clear1, &QAction::triggered, this, [this] { Clear1Click(Clear1); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { LoadPatient1Click(BitBtn2); });
    connect(LoadPatient1, &QAction::triggered, this, [this] { LoadPatient1Click(LoadPatient1); });
    connect(btnDBServ, &QPushButton::clicked, this, [this] { Database1Click(btnDBServ); });
    connect(Database1, &QAction::triggered, this, [this] { Database1Click(Database1); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { Print1Click(btnPrint); });
    connect(Print1, &QAction::triggered, this, [this] { Print1Click(Print1); });
    connect(btnExpCSV, &QPushButton::clicked, this, [this] { btnExpCSVClick(btnExpCSV); });
    connect(btnExtraPlots, &QPushButton::clicked, this, [this] { btnExtraPlotsClick(btnExtraPlots); });
    connect(btnExit, &QPushButton::clicked, this, [this] { Exit1Click(btnExit); });
    connect(Exit1, &QAction::triggered, this, [this] { Exit1Click(Exit1); });
    // The combo boxes use activated, which is sent only for a choice by the user. Code can set
    // their index without starting the handler; where the effect is wanted it must call the
    // handler itself, as ChannelsFormula1Click does.
    connect(cbCheckType, &QComboBox::activated, this, [this] { cbCheckTypeChange(cbCheckType); });
    connect(cbChanSelect, &QComboBox::activated, this, [this] { ChangeChannel(cbChanSelect); });
    // Unlike activated, currentChanged is also sent when code switches the page, so pcViewChange
    // runs then as well.
    connect(pcView, &QTabWidget::currentChanged, this, [this] { pcViewChange(pcView); });
    connect(cbAnalyse, &QComboBox::activated, this, [this] { AnalysisChange(cbAnalyse); });
    ConnectResultControls();
    // Needs mnFilters, ScopePopup and the filter controls, which the steps before this method have
    // created.
    ConnectFilterControls();
    connect(miAutoBestOf, &QAction::triggered, this, [this] { miAutoBestOfClick(miAutoBestOf); });
    connect(miBestOfAnalyzer, &QAction::triggered, this, [this] { miBestOfAnalyzerClick(miBestOfAnalyzer); });
    // The eye item only chooses the channel again.
    connect(miLeftEye, &QAction::triggered, this, [this] {
        SetChannel(CurrentChannel());
        RefreshViews();
    });
    connect(VisionField1, &QAction::triggered, this, [this] { VisionField1Click(VisionField1); });
    connect(SLOReversion1, &QAction::triggered, this, [this] { SLOReversion1Click(SLOReversion1); });
    connect(btnRepEye, &QPushButton::clicked, this, [this] { btnRepEyeClick(btnRepEye); });
    connect(CWaveAnalysis1, &QAction::triggered, this, [this] { CWaveAnalysis1Click(CWaveAnalysis1); });
    connect(About1, &QAction::triggered, this, [this] { AboutClick(About1); });
    connect(TechSupp, &QAction::triggered, this, [this] { TechSuppClick(TechSupp); });
    connect(AutoMarkingRanges1, &QAction::triggered, this, [this] { AutoMarkingRanges1Click(AutoMarkingRanges1); });
    connect(AutoMarkAll1, &QAction::triggered, this, [this] { AutoMarkAll1Click(AutoMarkAll1); });
    connect(UsingWindows1, &QAction::triggered, this, [this] { UsingWindows1Click(UsingWindows1); });
    connect(Manual1, &QAction::triggered, this, [this] { Manual1Click(Manual1); });
    connect(Whatsnew1, &QAction::triggered, this, [this] { Whatsnew1Click(Whatsnew1); });
    connect(Calculator1, &QAction::triggered, this, [this] { Calculator1Click(Calculator1); });
    connect(btnShowECFG, &QPushButton::clicked, this, [] {});
    SetExitHandler(edDescTestResult, [this](QObject *Sender) { edDescTestResultExit(Sender); });
}

// Registers what is to run when the field loses the focus. eventFilter looks the field up by its
// pointer; a second call for the same field replaces the first handler.
void TfmAnalysis::SetExitHandler(QWidget *Field, std::function<void(QObject *)> Handler)
{
    // The window filters the application's events, the fields' focus changes among them.
    FExitHandlers.insert(Field, std::move(Handler));
}

// Sets up the state in an order that matters: the record has to exist before the display factors,
// the channel and ShowRecord, which work on it, and the menu states are set once it is known
// whether the database opened.
void TfmAnalysis::FormCreate()
{
    // FormActivate starts the timer only in this state, and SecTimerTimer leaves it before it
    // shows the start selector, so the selector appears once.
    FStartState = kStartState;
    InitForm(this);
    g_analysisForm = this;
    // The window lives until the program ends; closing it is a question, not a close.
    QApplication::setQuitOnLastWindowClosed(false);
    // Status tips of menus and controls reach ShowApplicationHint through the event filter.
    qApp->installEventFilter(this);
    // The title of the window without a record.
    FTitle =
        GetAppTitle() + QStringLiteral(" ") + GetFullVersion() + TranslateText(QStringLiteral(" - Analyse Window"));
    setWindowTitle(FTitle);
    // Both plots start unscaled and with their first marker; the pairs are kept apart so each page
    // has its own zoom and marker.
    FPlotsZoom = FGroupsZoom = 1.0f;
    FPlotsMarker = FGroupsMarker = 1;
    // The latency step of the markers, written back.
    const double delta = Ini().ReadFloat(QStringLiteral("Controls"), QStringLiteral("LatencyDelta"),
                                         std::numeric_limits<double>::quiet_NaN());
    const double latency = std::isfinite(delta) ? delta : 0.1;
    FLatencyDelta = float(latency);
    Ini().WriteFloat(QStringLiteral("Controls"), QStringLiteral("LatencyDelta"), latency);
    // An OEM logo from the program ini.
    if (ProgramSwitches().OemBranding) {
        const QString name = Ini().ReadString(QStringLiteral("Information"), QStringLiteral("OEMLogo"), QString());
        // An empty result means there is no usable picture of that name in the program folder. The
        // normal logo then stays, and a line is logged only if a name had been set.
        const QString file = OEMBarePicturePath(ProgramDir(), name);
        if (!file.isEmpty()) {
            // The swap is made as soon as the file is found. If it can't be decoded, the place
            // stays blank and the log gets the reader's reason.
            OstrelLogo1->setVisible(false);
            imgOEMLogo->setVisible(true);
            QImageReader reader(file);
            const QImage image = reader.read();
            if (image.isNull())
                WriteDebugLine(kLogWorkflow,
                               QStringLiteral("OEMLogo \"%1\" not read: %2").arg(name, reader.errorString()));
            else
                imgOEMLogo->setPixmap(QPixmap::fromImage(image));
        } else if (!name.trimmed().isEmpty())
            WriteDebugLine(
                kLogWorkflow,
                QStringLiteral("OEMLogo \"%1\" not read: no file of that name in the program folder").arg(name));
    }
    // The DSP filter controls with the filters' names.
    for (QWidget *w : {static_cast<QWidget *>(btnDSPFlt), static_cast<QWidget *>(btnDefDSP),
                       static_cast<QWidget *>(lbDSP), static_cast<QWidget *>(cbDSPFilters)})
        w->setVisible(true);
    QStringList names;
    ReadDspFilterNames(names);
    cbDSPFilters->clear();
    cbDSPFilters->addItems(names);
    // Without any filter name nothing is selected and the current text is empty, which
    // btnDSPFltClick tests before it asks for a filter.
    cbDSPFilters->setCurrentIndex(names.isEmpty() ? -1 : 0);
    // The normals database beside the working database; an empty record.
    FNormDB = std::make_unique<mfwindows::TNormDB>();
    FNormDB->SetTableName(QStringLiteral("normals.db"));
    // Without a database module the table name is set but no database is assigned.
    if (FForms.DM1) FNormDB->SetDataBase(FForms.DM1->WorkingAlias());
    FData = std::make_unique<TScanData>();
    // The line frequency comes from the general settings and is given to the record before any
    // mains filter can run on it.
    FData->SetPowerLineFrequency(GeneralData().LineFrequency);
    // The display factors, channel 1 and the normal limits.
    SetDisplayFactors(true);
    SetChannel(1);
    LoadNormLimits();
    mi2D3DAbsolute->setChecked(true);
    LoadSearchRanges();
    // A key that reads differently with another default is missing; it is added as off.
    FSLOReversion = Ini().ReadBool(QStringLiteral("Display"), QStringLiteral("SLOreversion"), false);
    // Read again with the opposite default: a missing key gives false, then true, and is written
    // as false. A stored value gives the same answer twice and stays untouched.
    if (Ini().ReadBool(QStringLiteral("Display"), QStringLiteral("SLOreversion"), true) != FSLOReversion)
        Ini().WriteBool(QStringLiteral("Display"), QStringLiteral("SLOreversion"), false);
    UGSelecttoallChannels->setChecked(Ini().ReadBool(QStringLiteral("Display"), QStringLiteral("UGTOALLCHAN"), true));
    ShowRecord(true);
    // The quadrants page of the blocks first.
    pcBlocks->setCurrentWidget(tsQuads);
    // The record the database module works with lives as long as the module.
    bool open = false;
    if (FForms.DM1) {
        // A record of its own, separate from FData: the database is opened on this one, while the
        // window shows the other.
        FDbRecord = new TScanData(FForms.DM1);
        open = FForms.DM1->OpenDatabase(*FDbRecord, QStringLiteral("SCAN"));
    }
    // Stays false without a database module or when opening fails. The window still works then,
    // but loading, patient data and maintenance are switched off.
    FDatabaseAvailable = open;
    GeneralData().DBOpen = open;
    Load1->setEnabled(open);
    LoadPatient1->setEnabled(open);
    Database1->setEnabled(open);
    // Runs after the database result is stored. The two lines below follow it, so measuring ends
    // up enabled whatever states were set here.
    ApplyMenuStates();
    // Measuring needs no database.
    btnMeas->setEnabled(true);
    Take1->setEnabled(true);
    ReadColorLegendRanges(GeneralData().ProgIni);
}

// Ends the window's work. The flag makes a second call harmless, so it may be called ahead of the
// destructor.
void TfmAnalysis::FormDestroy()
{
    if (FDestroyed) return;
    FDestroyed = true;
    // Cleared only if it still points here, so another window that has registered itself isn't
    // lost.
    if (g_analysisForm == this) g_analysisForm = nullptr;
    qApp->removeEventFilter(this);
    // Counterpart of FormActivate, which maximizes the window again from this key. Without an ini
    // the state is simply not kept.
    if (GeneralData().ProgIni) Ini().WriteBool(QStringLiteral("Settings"), QStringLiteral("FullScreen"), isMaximized());
    // The database is closed before the records are released.
    if (FForms.DM1) FForms.DM1->CloseDatabase();
    FKeptData.reset();
    FData.reset();
}

// Shrinks and moves the window so that it fits the free area of its screen. It is called when the
// controls are built and again when the window is shown, because only then are the frame and the
// position known.
void TfmAnalysis::FitToScreen()
{
    const QScreen *shown = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!shown) return;
    const QRect area = shown->availableGeometry();
    // The difference between outer and inner size is what the title bar and borders take. A window
    // not yet shown has no frame to measure, so 0 is used.
    const QSize frame = isVisible() ? frameGeometry().size() - size() : QSize(0, 0);
    const QSize room = area.size() - frame;
    // The minimum is lowered first: on a screen smaller than the minimum size, the resize below
    // would otherwise be held at the old minimum.
    setMinimumSize(std::min(kMinWidth, room.width()), std::min(kMinHeight, room.height()));
    if (width() > room.width() || height() > room.height())
        resize(std::min(width(), room.width()), std::min(height(), room.height()));
    const QRect outer = frameGeometry();
    // The right edge of a QRect is x + width - 1, hence the + 1. On an area from 0 to 1919 a
    // window 1200 wide at x = 900 moves to 720. The inner maximum keeps the bounds in order when
    // the window is larger than the area, so its top left corner stays visible.
    if (isVisible() && !area.contains(outer))
        move(std::clamp(outer.x(), area.x(), std::max(area.x(), area.right() + 1 - outer.width())),
             std::clamp(outer.y(), area.y(), std::max(area.y(), area.bottom() + 1 - outer.height())));
}

void TfmAnalysis::showEvent(QShowEvent *Event)
{
    QMainWindow::showEvent(Event);
    FitToScreen();
    // Pinned where the platform placed it once shown.
    FPinned = false;
    // A delay of 0 runs this once the event loop is reached again, after the moves that come with
    // showing. Until then FPinned is false and moveEvent lets the window go where it is put.
    QTimer::singleShot(0, this, [this] {
        FPinned = true;
        FPinnedPos = pos();
    });
    FormActivate();
}

// Called at each showing. Once the start selector has been shown the state has changed, so showing
// the window again doesn't start the timer.
void TfmAnalysis::FormActivate()
{
    if (GeneralData().ProgIni && Ini().ReadBool(QStringLiteral("Settings"), QStringLiteral("FullScreen"), false))
        setWindowState(windowState() | Qt::WindowMaximized);
    if (FStartState == kStartState) SecTimer->start();
}

// Shows the start selector on the first tick with an empty record. With a loaded record, or once
// the selector has been shown, a tick does nothing.
void TfmAnalysis::SecTimerTimer()
{
    if (!FData->Empty || FStartState != kStartState) return;
    // State and timer are both changed before the dialog opens, as its own event loop goes on
    // delivering timer events and a further tick would open a second selector.
    FStartState = 2;
    SecTimer->stop();
    mfwindows::TfmDecide decide(this);
    const int result = RunModal(decide);
    // The null sender tells the handlers that no button or menu item was used.
    if (result == mrYes)
        Load1Click(nullptr);
    else if (result == mrOk)
        btnMeasClick(nullptr);
    else {
        // Leaving the start selector any other way ends the program.
        WriteDebugLine(kLogWorkflow, QStringLiteral("start selector: terminate"));
        TerminateApplication();
    }
}

void TfmAnalysis::closeEvent(QCloseEvent *Event)
{
    // The window never closes by itself; a confirmed close ends the application.
    Event->ignore();
    if (FormClose()) TerminateApplication();
}

// Returns true when the program may end. A preview gets its own warning about losing the data,
// otherwise the plain question is asked; a refusal ends it there, and only then comes the offer to
// save, where a true answer keeps the program open.
bool TfmAnalysis::FormClose()
{
    if (FPreview) {
        const QString text = TranslateText(QStringLiteral("You are previewing test results.")) + QStringLiteral("\r") +
                             TranslateText(QStringLiteral("If you continue all data will be lost!")) +
                             QStringLiteral("\r") + TranslateText(QStringLiteral("Continue?"));
        if (MessageDlg(text, TMsgDlgType::mtWarning, mbYes | mbNo) != mrYes) return false;
    } else if (ConfirmOkCancel(QStringLiteral("Do you really want to quit?")) != mrOk)
        return false;
    return !AskSaveChanges();
}

void TfmAnalysis::moveEvent(QMoveEvent *Event)
{
    QMainWindow::moveEvent(Event);
    // The window stays where it was placed; a window manager of its own (Wayland) decides alone.
    if (QGuiApplication::platformName() == QLatin1String("wayland") || !isVisible() || isMaximized()) return;
    // The move sends another move event, in which the position already matches, so this doesn't go
    // on forever.
    if (FPinned && pos() != FPinnedPos) move(FPinnedPos);
}

// Sees the events of all objects of the application. True stops an event; whatever isn't handled
// goes on to the base class.
bool TfmAnalysis::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::StatusTip) {
        ShowApplicationHint(static_cast<QStatusTipEvent *>(Event)->tip());
        // Consumed here, since QMainWindow would otherwise show the tip in the status bar itself
        // and bypass the error text of ShowApplicationHint.
        return true;
    }
    // The exit handler runs before the field gets the event. There is no return, so the field
    // still loses its focus in the normal way.
    if (Event->type() == QEvent::FocusOut)
        if (auto *field = qobject_cast<QWidget *>(Watched); field && FExitHandlers.contains(field))
            FExitHandlers.value(field)(field);
    if (FilterTreeEvent(Watched, Event)) return true;
    // Double clicks are caught here for the legends and the logos, so that these controls need no
    // click handling of their own.
    if (Event->type() == QEvent::MouseButtonDblClick && (Watched == cl2D || Watched == cl3D)) {
        cl2DClick(Watched);
        return true;
    }
    if (Event->type() == QEvent::MouseButtonDblClick && (Watched == OstrelLogo1 || Watched == imgOEMLogo)) {
        AboutClick(Watched);
        return true;
    }
    return QMainWindow::eventFilter(Watched, Event);
}

// As long as the error flag is set, each hint is replaced by the warning, so it comes back with
// every menu item or control passed over.
void TfmAnalysis::ShowApplicationHint(const QString &Hint)
{
    if (GeneralData().ErrorFlag)
        sbStatus->showMessage(
            TranslateText(QStringLiteral("There were ignored errors, please exit as soon as possible!")));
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
    // Reuses the program's startup window as the about box. The cast gives null if there is none
    // or it isn't a dialog, and nothing opens then.
    if (auto *about = qobject_cast<QDialog *>(FForms.StartupForm)) RunModal(*about);
}

} // namespace perimetry
