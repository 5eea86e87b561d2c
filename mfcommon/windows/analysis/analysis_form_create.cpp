// The analysis window's controls, menus and pop-ups.

#include "common/controls/named_controls.h"
#include "common/translate/translate.h"
#include "mfcommon/core/record/analysis_kinds.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/windows/analysis/analysis_form.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace mfwindows {

namespace {

QString T(const char *Text)
{
    return TranslateText(QString::fromUtf8(Text));
}

QLineEdit *ReadOnlyEdit(QWidget *Parent, QAnyStringView Name, int MinWidth)
{
    QLineEdit *edit = NamedEdit(Parent, Name);
    edit->setReadOnly(true);
    edit->setMinimumWidth(MinWidth);
    return edit;
}

TCombView *NamedMap(QWidget *Parent, QAnyStringView Name)
{
    auto *view = new TCombView(Parent);
    view->setObjectName(Name);
    view->setMinimumSize(240, 200);
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return view;
}

QAction *CheckAction(QMenu *Menu, QAnyStringView Name, const QString &Caption)
{
    QAction *action = NamedAction(Menu, Name, Caption);
    action->setCheckable(true);
    return action;
}

} // namespace

void TfmAnalysis::CreateFrame()
{
    auto *central = new QWidget(this);
    central->setObjectName("pnClient");
    setCentralWidget(central);
    auto *outer = new QHBoxLayout(central);
    outer->setContentsMargins(4, 4, 4, 4);

    auto *left = new QWidget(central);
    left->setObjectName("pnLeft");
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    CreateHeader(left);
    leftLayout->addWidget(pnHeader);
    CreatePages(left);
    leftLayout->addWidget(pcView, 1);
    stSum = NamedLabel(left, "stSum");
    stSum->setMinimumHeight(stSum->fontMetrics().height() + 4);
    leftLayout->addWidget(stSum);
    lbDescTestResult = NamedLabel(left, "lbDescTestResult", T("Enter examination result text:"));
    leftLayout->addWidget(lbDescTestResult);
    edDescTestResult = new QPlainTextEdit(left);
    edDescTestResult->setObjectName("edDescTestResult");
    edDescTestResult->setFixedHeight(4 * edDescTestResult->fontMetrics().lineSpacing() + 12);
    leftLayout->addWidget(edDescTestResult);
    outer->addWidget(left, 1);

    CreateRightPanel(central);
    outer->addWidget(pnRight);

    sbStatus = new QStatusBar(this);
    sbStatus->setObjectName("sbStatus");
    setStatusBar(sbStatus);

    SecTimer = new QTimer(this);
    SecTimer->setObjectName("SecTimer");
    SecTimer->setInterval(300);

    CreateMenus();
}

void TfmAnalysis::CreateHeader(QWidget *Parent)
{
    pnHeader = new QWidget(Parent);
    pnHeader->setObjectName("pnHeader");
    auto *rows = new QVBoxLayout(pnHeader);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    lbPatName = NamedLabel(pnHeader, "lbPatName", T("Patient:"));
    edPatName = ReadOnlyEdit(pnHeader, "edPatName", 120);
    lbAge = NamedLabel(pnHeader, "lbAge", T("Age:"));
    edAge = ReadOnlyEdit(pnHeader, "edAge", 40);
    lbPatComment = NamedLabel(pnHeader, "lbPatComment", T("Diagnosis:"));
    edPatComment = ReadOnlyEdit(pnHeader, "edPatComment", 100);
    lbCheckTime = NamedLabel(pnHeader, "lbCheckTime", T("Test time:"));
    edCheckTime = ReadOnlyEdit(pnHeader, "edCheckTime", 150);
    lbCheckType = NamedLabel(pnHeader, "lbCheckType", T("Response:"));
    cbCheckType = NamedCombo(pnHeader, "cbCheckType");
    cbCheckType->setMinimumWidth(80);
    lbChanSelect = NamedLabel(pnHeader, "lbChanSelect", T("Channel:"));
    cbChanSelect = NamedCombo(pnHeader, "cbChanSelect");
    cbChanSelect->setMinimumWidth(50);
    edChanName = ReadOnlyEdit(pnHeader, "edChanName", 60);
    cbIsNormal = NamedCheck(pnHeader, "cbIsNormal", QStringLiteral("\"") + T("Normal") + QStringLiteral("\" chan"));
    lbCheckDevice = NamedLabel(pnHeader, "lbCheckDevice", T("Stimulator:"));
    edCheckDevice = ReadOnlyEdit(pnHeader, "edCheckDevice", 100);
    btnExtraPlotView = NamedButton(pnHeader, "btnExtraPlotView", T("Extra Plot View"));

    // Three rows of their own, so that no row widens another's columns.
    auto *patient = new QHBoxLayout;
    AddWidgets(patient, {lbPatName, edPatName, lbAge, edAge, lbPatComment, edPatComment});
    patient->setStretchFactor(edPatName, 2);
    patient->setStretchFactor(edPatComment, 3);
    auto *exam = new QHBoxLayout;
    AddWidgets(exam, {lbCheckTime, edCheckTime, lbCheckDevice, edCheckDevice, btnExtraPlotView});
    exam->setStretchFactor(edCheckTime, 1);
    exam->setStretchFactor(edCheckDevice, 1);
    auto *channel = new QHBoxLayout;
    AddWidgets(channel, {lbCheckType, cbCheckType, lbChanSelect, cbChanSelect, edChanName, cbIsNormal});
    channel->setStretchFactor(edChanName, 1);
    rows->addLayout(patient);
    rows->addLayout(exam);
    rows->addLayout(channel);
}

void TfmAnalysis::CreatePages(QWidget *Parent)
{
    pcView = new QTabWidget(Parent);
    pcView->setObjectName("pcView");

    tsPlots = NamedPage(pcView, "tsPlots", T("Plots"));
    auto *plots = new QHBoxLayout(tsPlots);
    cvPlots = NamedMap(tsPlots, "cvPlots");
    plots->addWidget(cvPlots, 1);
    auto *plotsSide = new QVBoxLayout;
    cbShowBaseLine = NamedCheck(tsPlots, "cbShowBaseLine", T("Show Baseline"));
    cbPlotsGrad = NamedCheck(tsPlots, "cbPlotsGrad", T("Show view angle scale"));
    mmCombInfo = new QPlainTextEdit(tsPlots);
    mmCombInfo->setObjectName("mmCombInfo");
    mmCombInfo->setReadOnly(true);
    mmCombInfo->setMinimumWidth(160);
    mmCombInfo->hide();
    AddWidgets(plotsSide, {cbShowBaseLine, cbPlotsGrad, mmCombInfo});
    plotsSide->addStretch(1);
    plots->addLayout(plotsSide);

    ts2D = NamedPage(pcView, "ts2D", QStringLiteral("2D"));
    (new QVBoxLayout(ts2D))->addWidget(cv2D = NamedMap(ts2D, "cv2D"));
    ts3D = NamedPage(pcView, "ts3D", QStringLiteral("3D"));
    (new QVBoxLayout(ts3D))->addWidget(cv3D = NamedMap(ts3D, "cv3D"));

    tsGrps = NamedPage(pcView, "tsGrps", T("Groups"));
    auto *groups = new QHBoxLayout(tsGrps);
    cvGroups = NamedMap(tsGrps, "cvGroups");
    groups->addWidget(cvGroups, 1);
    auto *groupsSide = new QVBoxLayout;
    pcBlocks = new QTabWidget(tsGrps);
    pcBlocks->setObjectName("pcBlocks");
    pcBlocks->setMinimumWidth(270);
    tsSegments = NamedPage(pcBlocks, "tsSegments", T("Segments"));
    tsRings = NamedPage(pcBlocks, "tsRings", T("Rings"));
    NamedPage(pcBlocks, "tsQuadrants", T("Quadrants"));
    NamedPage(pcBlocks, "tsUserGroups", T("User Groups"));
    cbUGToAllChan = NamedCheck(tsGrps, "cbUGToAllChan", T("Select to all channels"));
    groupsSide->addWidget(pcBlocks, 1);
    groupsSide->addWidget(cbUGToAllChan);
    groups->addLayout(groupsSide);

    tsInfo = NamedPage(pcView, "tsInfo", T("Parameter"));
    auto *info = new QVBoxLayout(tsInfo);
    lbExamRecno = NamedLabel(tsInfo, "lbExamRecno", QStringLiteral("# "));
    info->addWidget(lbExamRecno);
    gbExamDoneBy = new QGroupBox(T("Examination done by"), tsInfo);
    gbExamDoneBy->setObjectName("gbExamDoneBy");
    auto *doneBy = new QGridLayout(gbExamDoneBy);
    edClinic = NamedEdit(gbExamDoneBy, "edClinic");
    edOperator = NamedEdit(gbExamDoneBy, "edOperator");
    edAddress = new QPlainTextEdit(gbExamDoneBy);
    edAddress->setObjectName("edAddress");
    edAddress->setFixedHeight(4 * edAddress->fontMetrics().lineSpacing() + 12);
    doneBy->addWidget(CaptionLabel(gbExamDoneBy, T("Clinic")), 0, 0);
    doneBy->addWidget(edClinic, 0, 1);
    doneBy->addWidget(CaptionLabel(gbExamDoneBy, T("Operator")), 1, 0);
    doneBy->addWidget(edOperator, 1, 1);
    doneBy->addWidget(CaptionLabel(gbExamDoneBy, T("Address")), 2, 0, Qt::AlignTop);
    doneBy->addWidget(edAddress, 2, 1);
    info->addWidget(gbExamDoneBy);
    info->addStretch(1);

    tsNoData = NamedPage(pcView, "tsNoData", T("No Data"));
    auto *noData = new QVBoxLayout(tsNoData);
    lbNotLoaded = NamedLabel(tsNoData, "lbNotLoaded", T("Data not loaded"));
    lbNotLoaded->setAlignment(Qt::AlignCenter);
    QFont big = lbNotLoaded->font();
    big.setPointSize(big.pointSize() * 2);
    lbNotLoaded->setFont(big);
    noData->addWidget(lbNotLoaded, 1);

    tsImages = NamedPage(pcView, "tsImages", T("Images"));
    auto *images = new QVBoxLayout(tsImages);
    images->addStretch(1);
    auto *measure = new QHBoxLayout;
    edImageMeasure = NamedEdit(tsImages, "edImageMeasure");
    edImageMeasure->setReadOnly(true);
    btnCopyImgResToRes = NamedButton(tsImages, "btnCopyImgResToRes", T("Copy to result text"));
    measure->addWidget(edImageMeasure, 1);
    measure->addWidget(btnCopyImgResToRes);
    images->addLayout(measure);
}

void TfmAnalysis::CreateRightPanel(QWidget *Parent)
{
    pnRight = new QWidget(Parent);
    pnRight->setObjectName("pnRight");
    pnRight->setFixedWidth(260);
    auto *right = new QVBoxLayout(pnRight);
    right->setContentsMargins(0, 0, 0, 0);

    imgLogo = NamedLabel(pnRight, "imgLogo", QStringLiteral("Mosquel"));
    imgLogo->setAlignment(Qt::AlignCenter);
    QFont logo = imgLogo->font();
    logo.setBold(true);
    logo.setPointSize(logo.pointSize() + 6);
    imgLogo->setFont(logo);
    imgLogo->setMinimumHeight(44);
    imgOEMLogo = NamedLabel(pnRight, "imgOEMLogo");
    imgOEMLogo->setAlignment(Qt::AlignCenter);
    imgOEMLogo->hide();
    right->addWidget(imgLogo);
    right->addWidget(imgOEMLogo);

    gbAnalyse = new QGroupBox(T("Analysis"), pnRight);
    gbAnalyse->setObjectName("gbAnalyse");
    auto *analyse = new QVBoxLayout(gbAnalyse);
    cbAnalyse = NamedCombo(gbAnalyse, "cbAnalyse");
    lbSubType = NamedLabel(gbAnalyse, "lbSubType", T("Type:"));
    cbSubType = NamedCombo(gbAnalyse, "cbSubType");
    lbSubType->hide();
    cbSubType->hide();
    lbAnalyse = NamedLabel(gbAnalyse, "lbAnalyse");
    lbAnalyse->setWordWrap(true);
    lbAnalyse->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbAnalyse->setFixedHeight(79);
    AddWidgets(analyse, {cbAnalyse, lbSubType, cbSubType, lbAnalyse});
    right->addWidget(gbAnalyse);

    gbFilters = new QGroupBox(T("Filters"), pnRight);
    gbFilters->setObjectName("gbFilters");
    auto *filters = new QVBoxLayout(gbFilters);
    tvFilters = new QTreeWidget(gbFilters);
    tvFilters->setObjectName("tvFilters");
    tvFilters->setHeaderHidden(true);
    tvFilters->setRootIsDecorated(false);
    tvFilters->setMinimumHeight(90);
    btnResetAll = NamedButton(gbFilters, "btnResetAll", T("&Reset All"));
    lbDSPFilters = NamedLabel(gbFilters, "lbDSPFilters", T("DSP filters:"));
    cbDSPFilters = NamedCombo(gbFilters, "cbDSPFilters");
    btnApplyDSP = NamedButton(gbFilters, "btnApplyDSP", T("Apply DSP Filter"));
    btnDefineDSP = NamedButton(gbFilters, "btnDefineDSP", T("Define DSP Filter"));
    filters->addWidget(tvFilters, 1);
    AddWidgets(filters, {btnResetAll, lbDSPFilters, cbDSPFilters, btnApplyDSP, btnDefineDSP});
    right->addWidget(gbFilters, 1);

    btnLoad = NamedButton(pnRight, "btnLoad", T("Load Examination"));
    btnPatient = NamedButton(pnRight, "btnPatient", T("Patient"));
    btnSave = NamedButton(pnRight, "btnSave", T("Save Examination"));
    btnDBServices = NamedButton(pnRight, "btnDBServices", T("Database Services"));
    btnExpCSV = NamedButton(pnRight, "btnExpCSV", T("Exp. CSV"));
    btnPrint = NamedButton(pnRight, "btnPrint", T("&Print Out"));
    btnMeas = NamedButton(pnRight, "btnMeas", T("&Measure"));
    btnExit = NamedButton(pnRight, "btnExit", T("E&xit"));
    auto *commands = new QGridLayout;
    const QPushButton *order[] = {btnLoad, btnPatient, btnSave, btnDBServices, btnExpCSV, btnPrint, btnMeas, btnExit};
    for (int i = 0; i < 8; ++i)
        commands->addWidget(const_cast<QPushButton *>(order[i]), i / 2, i % 2);
    right->addLayout(commands);
}

void TfmAnalysis::CreateMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName("MainMenu");

    mnChecks = bar->addMenu(T("Ch&ecks"));
    mnChecks->setObjectName("mnChecks");
    miMeasure = NamedAction(mnChecks, "miMeasure", T("&Measure") + QStringLiteral("..."));
    QFont bold = miMeasure->font();
    bold.setBold(true); // the default entry
    miMeasure->setFont(bold);
    miNew = NamedAction(mnChecks, "miNew", T("&New"));
    miLoad = NamedAction(mnChecks, "Load1", T("&Load..."));
    miLoadReference = NamedAction(mnChecks, "miLoadReference", T("Load Reference Record as Normal..."));
    miPatient = NamedAction(mnChecks, "miPatient", T("&Patient Data ..."));
    miSave = NamedAction(mnChecks, "miSave", T("&Save..."));
    miImages = NamedAction(mnChecks, "miImages", T("Images..."));
    miDBMaintenance = NamedAction(mnChecks, "miDBMaintenance", T("&Database Maintenance..."));
    miPrint = NamedAction(mnChecks, "miPrint", T("&Print Out..."));
    mnChecks->addSeparator();
    miExit = NamedAction(mnChecks, "miExit", T("E&xit"));

    mnAnalysis = bar->addMenu(T("&Analysis Method"));
    mnAnalysis->setObjectName("mnAnalysis");
    auto *kinds = new QActionGroup(this);
    for (int k = 0; k < 20; ++k) {
        miKinds[size_t(k)] =
            CheckAction(mnAnalysis, QStringLiteral("miKind%1").arg(k), TranslateText(AnalysisKindName(k)));
        kinds->addAction(miKinds[size_t(k)]);
    }

    mnResultView = bar->addMenu(T("Result View"));
    mnResultView->setObjectName("mnResultView");
    agResultView = new QActionGroup(this);
    miStaticPerimetry = CheckAction(mnResultView, "miStaticPerimetry", T("Static perimetry"));
    miRetinaView = CheckAction(mnResultView, "miRetinaView", T("Retina view"));
    agResultView->addAction(miStaticPerimetry);
    agResultView->addAction(miRetinaView);

    mnFilters = bar->addMenu(T("&Filters"));
    mnFilters->setObjectName("mnFilters");
    for (int s = 0; s < 12; ++s)
        miSteps[size_t(s)] = NamedAction(mnFilters, QStringLiteral("miStep%1").arg(s), ProcessingShortName(s));
    mnFilters->addSeparator();
    miResetFilters = NamedAction(mnFilters, "miResetFilters", T("&Reset"));

    mnSetup = bar->addMenu(T("&Setup"));
    mnSetup->setObjectName("mnSetup");
    miNormalValues = NamedAction(mnSetup, "miNormalValues", T("&Normal Values..."));
    miAutoMarkerLimits = NamedAction(mnSetup, "miAutoMarkerLimits", T("Auto-Marker &Limits..."));
    miChannelsFormula = NamedAction(mnSetup, "miChannelsFormula", T("Channels Formula/Background"));
    miAutoMarkAll = NamedAction(mnSetup, "miAutoMarkAll", T("&Auto-Mark All"));
    miNormalized = CheckAction(mnSetup, "miNormalized", T("Area-Normalised Output"));
    miTotals = CheckAction(mnSetup, "miTotals", T("Totals instead of average values for groups"));
    CWaveAnalysis1 = CheckAction(mnSetup, "CWaveAnalysis1", T("N2 (c) - Wave Analysis"));
    miTwoWave = CheckAction(mnSetup, "miTwoWave", T("Two-Wave Display"));
    miViewDFT = CheckAction(mnSetup, "miViewDFT", T("View DFT-Results (NL)"));
    miNormalGeneration = NamedAction(mnSetup, "miNormalGeneration", T("Normal Generation"));
    miNormalGeneration->setVisible(false);
    miSaveTypical = NamedAction(mnSetup, "miSaveTypical", T("Save as typical values"));
    miUseTypical = CheckAction(mnSetup, "miUseTypical", T("Use typical values as normal if available"));

    mnRelative = bar->addMenu(T("Relative Views"));
    mnRelative->setObjectName("mnRelative");
    miPlotsRelative = CheckAction(mnRelative, "miPlotsRelative", T("Plots Relative To Plots Normal Value"));
    mnRelative->addSeparator();
    agRelative = new QActionGroup(this);
    miRelNormal = CheckAction(mnRelative, "miRelNormal", T("2D/3D Relative To Normal "));
    miLimitCheck = CheckAction(mnRelative, "miLimitCheck", T("2D/3D Limit Check Against Min/Max Of Normal DB Record"));
    miDiffNormal = CheckAction(mnRelative, "miDiffNormal", T("2D/3D Shows The Difference Result / Normal DB  Mean"));
    miNormalOnly = CheckAction(mnRelative, "miNormalOnly", T("Show Normal DB Record Only"));
    miRelReference = CheckAction(mnRelative, "miRelReference", T("Relative to Reference Record"));
    miReferenceOnly = CheckAction(mnRelative, "miReferenceOnly", T("Show Reference Record Only"));
    miNormalRefOff = CheckAction(mnRelative, "miNormalRefOff", T("2D/3D Normal Reference Off"));
    for (QAction *a :
         {miRelNormal, miLimitCheck, miDiffNormal, miNormalOnly, miRelReference, miReferenceOnly, miNormalRefOff})
        agRelative->addAction(a);
    mnRelative->addSeparator();
    miDeactivateReference = NamedAction(mnRelative, "miDeactivateReference", T("Deactivate Reference Check"));
    mnNormRestrictions = mnRelative->addMenu(T("Normal DB Optional Search Restrictions"));
    mnNormRestrictions->setObjectName("mnNormRestrictions");
    miRestrictAge = CheckAction(mnNormRestrictions, "miRestrictAge", T("Age Range"));
    miRestrictSex = CheckAction(mnNormRestrictions, "miRestrictSex", T("Sex"));
    miRestrictAngle = CheckAction(mnNormRestrictions, "miRestrictAngle", T("View Angle And Distortion"));
    miNormDBOverview = NamedAction(mnRelative, "miNormDBOverview", T("Normal DB Overview"));
    miExportNormDB = NamedAction(mnRelative, "miExportNormDB", T("Export Normal DB"));

    mnHelp = bar->addMenu(T("&Help"));
    mnHelp->setObjectName("mnHelp");
    miUsingWindows = NamedAction(mnHelp, "miUsingWindows", T("&Using Windows..."));
    miManual = NamedAction(mnHelp, "miManual", T("&Manual..."));
    miWhatsNew = NamedAction(mnHelp, "miWhatsNew", T("&What's new..."));
    miCalculator = NamedAction(mnHelp, "miCalculator", T("&Calculator..."));
    TechSupp = NamedAction(mnHelp, "TechSupp", T("&Technical Support..."));
    About = NamedAction(mnHelp, "About", T("&About..."));

    ScopePopup = new QMenu(this);
    ScopePopup->setObjectName("ScopePopup");
    for (int zoom : {50, 100, 200, 500, 1000})
        CheckAction(ScopePopup, QStringLiteral("Z%1").arg(zoom), QStringLiteral("%1 %").arg(zoom));
    ScopePopup->addSeparator();
    CheckAction(ScopePopup, "miGrid", T("Grid"));
    NamedAction(ScopePopup, "miRunDSP", T("Run DSP"));
    CheckAction(ScopePopup, "miMarkerN1", QStringLiteral("N1"));
    CheckAction(ScopePopup, "miMarkerP1", QStringLiteral("P1"));
    CheckAction(ScopePopup, "miMarkerN2", QStringLiteral("N2"));
    NamedAction(ScopePopup, "miAutomatic", T("Automatic"));

    PopupMenu3D = new QMenu(this);
    PopupMenu3D->setObjectName("PopupMenu3D");
    miFullScaleZoom = CheckAction(PopupMenu3D, "miFullScaleZoom", T("Full Scale Zoom"));
    auto *diff = new QActionGroup(this);
    miDifference = CheckAction(PopupMenu3D, "miDifference", T("Difference"));
    miRelative = CheckAction(PopupMenu3D, "miRelative", T("Relative"));
    diff->addAction(miDifference);
    diff->addAction(miRelative);

    PopupUsrGrp = new QMenu(this);
    PopupUsrGrp->setObjectName("PopupUsrGrp");
}

} // namespace mfwindows
