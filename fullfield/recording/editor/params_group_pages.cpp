// The page "Analyse Groups" of the program editor: the current group's identifier, print
// controls, points and values, calculated curves, split screen and V/P diagrams.

#include "fullfield/recording/editor/params_form.h"

#include "common/controls/named_controls.h"
#include "common/dialogs/color_chooser.h"
#include "common/translate/translate.h"
#include "fullfield/model/dialogs/cex_hlp_form.h"
#include "fullfield/model/dialogs/normals_form.h"
#include "fullfield/model/dialogs/point_def_form.h"
#include "fullfield/model/dialogs/val_def_form.h"
#include "fullfield/model/record/eval_grp.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/curve_entries.h"
#include "fullfield/recording/core/group_page_rules.h"
#include "fullfield/recording/editor/controls/radio_group.h"
#include "fullfield/recording/editor/leave_watch.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kCalcRows = TEvalGrp::MaxCalcPlots;

int IntOf(const QLineEdit *Edit, int Default)
{
    return StrToIntDef(Edit->text().trimmed(), Default);
}

QString CellText(const QTableWidget *Grid, int Row, int Col)
{
    const QTableWidgetItem *item = Grid->item(Row, Col);
    return item ? item->text() : QString();
}

void SetCell(QTableWidget *Grid, int Row, int Col, const QString &Text, bool Editable = true)
{
    QTableWidgetItem *item = Grid->item(Row, Col);
    if (!item) {
        item = new QTableWidgetItem;
        Grid->setItem(Row, Col, item);
    }
    item->setText(Text);
    if (!Editable) item->setFlags(Qt::ItemIsEnabled);
}

QTableWidget *NewGrid(QWidget *Parent, const char *Name, int Rows, int Cols)
{
    auto *grid = Named(new QTableWidget(Rows, Cols, Parent), Name);
    grid->verticalHeader()->setVisible(false);
    return grid;
}

QColor ToQColor(int C)
{
    return QColor(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF);
}
} // namespace

void TfmParams::BuildGroupPages()
{
    auto *layout = new QVBoxLayout(tsGrpParams);
    gbGroupId = Named(new QGroupBox(QStringLiteral("Group Identifier"), tsGrpParams), "gbGroupId");
    auto *id = new QFormLayout(gbGroupId);
    edGShort = NamedEdit(gbGroupId, "edGShort");
    edGDesc = NamedEdit(gbGroupId, "edGDesc");
    id->addRow(QStringLiteral("Group Name"), edGShort);
    id->addRow(QStringLiteral("Description"), edGDesc);
    layout->addWidget(gbGroupId);
    pcGroups = Named(new QTabWidget(tsGrpParams), "pcGroups");
    layout->addWidget(pcGroups, 1);
    const auto page = [this](const char *Name, const char *Caption) {
        auto *w = Named(new QWidget(pcGroups), Name);
        pcGroups->addTab(w, QString::fromLatin1(Caption));
        return w;
    };
    tsPrintCtrls = page("tsPrintCtrls", "Analyse && Print Controls");
    tsPointsValues = page("tsPointsValues", "Points && Values");
    tsCalcCurves = page("tsCalcCurves", "Calculated Curves");
    tsSplit = page("tsSplit", "Split Screen && Split Print");
    tsVOP = page("tsVOP", "V/P-Diagrams");

    // "Analyse && Print Controls".
    QWidget *p = ScrolledPage(tsPrintCtrls);
    auto *pf = new QFormLayout(p);
    cbScaleType = Named(new QComboBox(p), "cbScaleType");
    cbScaleType->addItems({QStringLiteral("A - Value from Normal Table (if exists, else C)"),
                           QStringLiteral("B - Group Normal (if > 0, else C)"),
                           QStringLiteral("C - Current Analysis Scale")});
    pf->addRow(QStringLiteral("Scaling"), cbScaleType);
    edYPrintGrid = NamedEdit(p, "edYPrintGrid");
    pf->addRow(QStringLiteral("Print Y-Grid Voltage for A,B (0=Auto)"), edYPrintGrid);
    edGroupNormal = NamedEdit(p, "edGroupNormal");
    pf->addRow(QStringLiteral("Default group normal (per chan.)"), edGroupNormal);
    edSpecVMax = NamedEdit(p, "edSpecVMax");
    pf->addRow(QStringLiteral("V-Max for spectral data (0=Auto)"), edSpecVMax);
    cbPrintNormVals = NamedCheck(p, "cbPrintNormVals", "Normal value table");
    cbPrintParams = NamedCheck(p, "cbPrintParams", "Examination parameters");
    cbSpec = NamedCheck(p, "cbSpec", "Spectral data");
    for (QCheckBox *box : {cbPrintNormVals, cbPrintParams, cbSpec})
        pf->addRow(box);
    paSpecSize = Named(new QWidget(p), "paSpecSize");
    auto *spectrumRow = new QHBoxLayout(paSpecSize);
    edSDimX = NamedEdit(paSpecSize, "edSDimX");
    edSDimY = NamedEdit(paSpecSize, "edSDimY");
    cbSpecLayout = Named(new QComboBox(paSpecSize), "cbSpecLayout");
    cbSpecLayout->addItems(
        {QStringLiteral("Base sp. + harm."), QStringLiteral("Base spectrum"), QStringLiteral("Basew. + neighb. ")});
    spectrumRow->addWidget(edSDimX);
    spectrumRow->addWidget(edSDimY);
    spectrumRow->addWidget(new QLabel(QStringLiteral("Spectrum layout"), paSpecSize));
    spectrumRow->addWidget(cbSpecLayout);
    pf->addRow(paSpecSize);
    cbPageBreak = NamedCheck(p, "cbPageBreak", "Print: Force Page Break After Group");
    pf->addRow(cbPageBreak);
    edSpaceBefore = NamedEdit(p, "edSpaceBefore");
    pf->addRow(QStringLiteral("Comment space before print (% of Page)"), edSpaceBefore);
    gbTypical = Named(new QGroupBox(QStringLiteral("Typical curves"), p), "gbTypical");
    auto *typ = new QHBoxLayout(gbTypical);
    cbRefPlots = NamedCheck(gbTypical, "cbRefPlots", "Show and print");
    cbRefTags = NamedCheck(gbTypical, "cbRefTags", "Show markers");
    typ->addWidget(cbRefPlots);
    typ->addWidget(cbRefTags);
    pf->addRow(gbTypical);
    cbPhaseMode = Named(new QComboBox(p), "cbPhaseMode");
    cbPhaseMode->addItems({QStringLiteral("Rad"), QStringLiteral("Deg"), QStringLiteral("Sec")});
    pf->addRow(QStringLiteral("Unit of phase values"), cbPhaseMode);
    cbPrintGrid = Named(new QComboBox(p), "cbPrintGrid");
    cbPrintGrid->addItems(
        {QStringLiteral("Lines"), QStringLiteral("Crosses"), QStringLiteral("Dots"), QStringLiteral("Axis marker")});
    pf->addRow(QStringLiteral("Grid"), cbPrintGrid);
    edDimX = NamedEdit(p, "edDimX");
    edDimY = NamedEdit(p, "edDimY");
    auto *dims = new QHBoxLayout;
    dims->addWidget(edDimX);
    dims->addWidget(edDimY);
    pf->addRow(QStringLiteral("Dimension (0 = Auto)"), dims);
    edEvalPerc = NamedEdit(p, "edEvalPerc");
    edPrintPerc = NamedEdit(p, "edPrintPerc");
    pf->addRow(QStringLiteral("Screen time window [%]"), edEvalPerc);
    pf->addRow(QStringLiteral("Print time window [%]"), edPrintPerc);
    cbShowSNR = NamedCheck(p, "cbShowSNR", "Show SNR at curves");
    pf->addRow(cbShowSNR);
    cbNormal = Named(new QComboBox(p), "cbNormal");
    cbNormal->setEditable(true);
    pf->addRow(QStringLiteral("Normal value table"), cbNormal);
    btnLaunchNEditor = Named(new QPushButton(QStringLiteral("Launch normal file editor..."), p), "btnLaunchNEditor");
    pf->addRow(btnLaunchNEditor);

    // "Points && Values".
    auto *pv = new QGridLayout(tsPointsValues);
    QWidget *v = tsPointsValues;
    pv->addWidget(new QLabel(QStringLiteral("Curve Points"), v), 0, 0);
    pv->addWidget(new QLabel(QStringLiteral("Curve Values"), v), 0, 1);
    pv->addWidget(new QLabel(QStringLiteral("Group Values"), v), 0, 2);
    lbPoints = Named(new QListWidget(v), "lbPoints");
    lbValues = Named(new QListWidget(v), "lbValues");
    lbGrpVals = Named(new QListWidget(v), "lbGrpVals");
    pv->addWidget(lbPoints, 1, 0);
    pv->addWidget(lbValues, 1, 1);
    pv->addWidget(lbGrpVals, 1, 2);
    pv->addWidget(new QLabel(QStringLiteral("Find this point first (0=off):  #"), v), 2, 0);
    edMajorPoint = NamedEdit(v, "edMajorPoint");
    pv->addWidget(edMajorPoint, 2, 1);
    pv->addWidget(new QLabel(QStringLiteral("Push \"Save Changes\" to make the settings permanent"), v), 3, 0, 1, 3);
    pv->addWidget(new QLabel(QStringLiteral("Click to select, right click to activate/deactivate, double click to "
                                            "edit points & values!"),
                             v),
                  4, 0, 1, 3);
    pmPoint = Named(new QMenu(this), "pmPoint");
    miDelPoint = pmPoint->addAction(QStringLiteral("Disable Point"));
    miDelPoint->setObjectName(QStringLiteral("miDelPoint"));
    miAddPoint = pmPoint->addAction(QStringLiteral("Activate Point"));
    miAddPoint->setObjectName(QStringLiteral("miAddPoint"));
    pmValue = Named(new QMenu(this), "pmValue");
    miDelVal = pmValue->addAction(QStringLiteral("Disable Value"));
    miDelVal->setObjectName(QStringLiteral("miDelVal"));
    miAddVal = pmValue->addAction(QStringLiteral("Activate Value"));
    miAddVal->setObjectName(QStringLiteral("miAddVal"));
    for (QListWidget *list : {lbPoints, lbValues, lbGrpVals}) {
        connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint &At) {
            if (list->contextMenuPolicy() != Qt::CustomContextMenu) return;
            (list == lbPoints ? pmPoint : pmValue)->popup(list->mapToGlobal(At));
        });
    }

    // "Calculated Curves".
    auto *cc = new QVBoxLayout(tsCalcCurves);
    sgCalcPlots = NewGrid(tsCalcCurves, "sgCalcPlots", kCalcRows, 4);
    // Columns as wide as their titles and entries; the last takes the rest of the grid.
    sgCalcPlots->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    sgCalcPlots->horizontalHeader()->setStretchLastSection(true);
    cc->addWidget(sgCalcPlots);
    ceCalcPlotList = Named(new QListWidget(this), "ceCalcPlotList");
    ceCalcPlotList->setWindowFlags(Qt::Popup);
    ceCalcPlotList->installEventFilter(this);
    for (const char *note :
         {"Empty formula: Average is calculated", "C1..Cx: Amplitude values of curve 1..x,", "Formula variables:"})
        cc->addWidget(new QLabel(QString::fromLatin1(note), tsCalcCurves));
    cbAllowSpecCalc = NamedCheck(tsCalcCurves, "cbAllowSpecCalc", "Allow spectral analysis for calc. curves");
    cbPrintSpecCalc = NamedCheck(tsCalcCurves, "cbPrintSpecCalc", "Print FFT Data for calc. curves");
    cc->addWidget(cbAllowSpecCalc);
    cc->addWidget(cbPrintSpecCalc);
    auto *ccButtons = new QHBoxLayout;
    btnSetCalcPlots = Named(new QPushButton(QStringLiteral("Apply"), tsCalcCurves), "btnSetCalcPlots");
    btnFormulaHelp = Named(new QPushButton(QStringLiteral("&Formula Help"), tsCalcCurves), "btnFormulaHelp");
    ccButtons->addWidget(btnSetCalcPlots);
    ccButtons->addWidget(btnFormulaHelp);
    cc->addLayout(ccButtons);

    // "Split Screen && Split Print".
    auto *sp = new QGridLayout(tsSplit);
    sgSplit = NewGrid(tsSplit, "sgSplit", 1, 3);
    sgSplit->horizontalHeader()->setVisible(false);
    sgSplit->setContextMenuPolicy(Qt::CustomContextMenu);
    sp->addWidget(sgSplit, 0, 0, 3, 1);
    lbSplitSel = Named(new QLabel(tsSplit), "lbSplitSel");
    sp->addWidget(lbSplitSel, 3, 0);
    gbTypCurves = Named(new QGroupBox(QStringLiteral("Typical curves"), tsSplit), "gbTypCurves");
    auto *tc = new QVBoxLayout(gbTypCurves);
    sgTypCurves = NewGrid(gbTypCurves, "sgTypCurves", 0, 2);
    sgTypCurves->setHorizontalHeaderLabels({QStringLiteral("Row"), QStringLiteral("Typical Curve")});
    tc->addWidget(sgTypCurves);
    sp->addWidget(gbTypCurves, 0, 1);
    mmSplitHelp = Named(new QPlainTextEdit(tsSplit), "mmSplitHelp");
    mmSplitHelp->setReadOnly(true);
    sp->addWidget(mmSplitHelp, 1, 1);
    auto *titles = new QFormLayout;
    edLeftColNm = NamedEdit(tsSplit, "edLeftColNm");
    edRightColNm = NamedEdit(tsSplit, "edRightColNm");
    titles->addRow(QStringLiteral("Left split screen column title"), edLeftColNm);
    titles->addRow(QStringLiteral("Right split screen column title"), edRightColNm);
    sp->addLayout(titles, 2, 1);
    rgTableOrder =
        Named(new TRadioGroup(QStringLiteral("Channel print order for value table in split mode:"),
                              {QStringLiteral("Row-wise"), QStringLiteral("Left col. 1st, then right")}, tsSplit),
              "rgTableOrder");
    sp->addWidget(rgTableOrder, 3, 1);

    // "V/P-Diagrams".
    auto *vp = new QGridLayout(tsVOP);
    QWidget *d = tsVOP;
    vp->addWidget(new QLabel(QStringLiteral("Diagrams defined"), d), 0, 0);
    vp->addWidget(new QLabel(QStringLiteral("(click to select)"), d), 1, 0);
    vp->addWidget(new QLabel(QStringLiteral("in this group"), d), 2, 0);
    lbVOPs = Named(new QListWidget(d), "lbVOPs");
    vp->addWidget(lbVOPs, 3, 0, 4, 1);
    auto *vf = new QFormLayout;
    edVOPCnt = NamedEdit(d, "edVOPCnt");
    btnSetVOPCnt = Named(new QPushButton(QStringLiteral("Adjust"), d), "btnSetVOPCnt");
    vf->addRow(QStringLiteral("No. of diagrams"), edVOPCnt);
    vf->addRow(btnSetVOPCnt);
    edVOPCaption = NamedEdit(d, "edVOPCaption");
    vf->addRow(QStringLiteral("Diagram Caption"), edVOPCaption);
    cbVOPPrint = NamedCheck(d, "cbVOPPrint", "Print Diagram");
    vf->addRow(cbVOPPrint);
    edParCnt = NamedEdit(d, "edParCnt");
    edTraceCnt = NamedEdit(d, "edTraceCnt");
    vf->addRow(QStringLiteral("Parameter count"), edParCnt);
    vf->addRow(QStringLiteral("# V/P traces"), edTraceCnt);
    btnFixCounts = Named(new QPushButton(QStringLiteral("Fix counts"), d), "btnFixCounts");
    vf->addRow(btnFixCounts);
    edPName = NamedEdit(d, "edPName");
    vf->addRow(QStringLiteral("Parameter name"), edPName);
    edPUnit = NamedEdit(d, "edPUnit");
    cbPScale = Named(new QComboBox(d), "cbPScale");
    edVUnit = NamedEdit(d, "edVUnit");
    cbVScale = Named(new QComboBox(d), "cbVScale");
    for (QComboBox *box : {cbPScale, cbVScale})
        box->addItems(VopScaleItems());
    vf->addRow(QStringLiteral("Parameter unit"), edPUnit);
    vf->addRow(QStringLiteral("Parameter scale"), cbPScale);
    vf->addRow(QStringLiteral("Value unit"), edVUnit);
    vf->addRow(QStringLiteral("Value scale"), cbVScale);
    vp->addLayout(vf, 0, 1, 7, 1);
    sgVOPParams = NewGrid(d, "sgVOPParams", 1, 5);
    sgVOPParams->horizontalHeader()->setVisible(false);
    sgVOPAssign = NewGrid(d, "sgVOPAssign", 1, 4);
    sgVOPAssign->horizontalHeader()->setVisible(false);
    vp->addWidget(sgVOPParams, 0, 2, 3, 1);
    vp->addWidget(sgVOPAssign, 3, 2, 3, 1);
    btnSetVOPDta = Named(new QPushButton(QStringLiteral("Apply V/P diagram def's"), d), "btnSetVOPDta");
    vp->addWidget(btnSetVOPDta, 6, 2);

    connect(cbSpec, &QCheckBox::clicked, this, &TfmParams::cbSpecClick);
    connect(cbNormal, &QComboBox::currentTextChanged, this, &TfmParams::cbNormalChange);
    connect(btnLaunchNEditor, &QPushButton::clicked, this, &TfmParams::btnLaunchNEditorClick);
    connect(lbPoints, &QListWidget::itemClicked, this, &TfmParams::lbPointsClick);
    connect(lbPoints, &QListWidget::itemDoubleClicked, this, &TfmParams::lbPointsDblClick);
    connect(lbValues, &QListWidget::itemClicked, this, [this] { lbValuesClick(lbValues); });
    connect(lbGrpVals, &QListWidget::itemClicked, this, [this] { lbValuesClick(lbGrpVals); });
    connect(lbValues, &QListWidget::itemDoubleClicked, this, [this] { lbGrpValsDblClick(lbValues); });
    connect(lbGrpVals, &QListWidget::itemDoubleClicked, this, [this] { lbGrpValsDblClick(lbGrpVals); });
    connect(miDelPoint, &QAction::triggered, this, [this] { miDelPointClick(false); });
    connect(miAddPoint, &QAction::triggered, this, [this] { miDelPointClick(true); });
    connect(miDelVal, &QAction::triggered, this, [this] { miDelValClick(false); });
    connect(miAddVal, &QAction::triggered, this, [this] { miDelValClick(true); });
    connect(btnSetCalcPlots, &QPushButton::clicked, this, &TfmParams::SetCalcPlotsClick);
    connect(btnFormulaHelp, &QPushButton::clicked, this, &TfmParams::BitBtn2Click);
    connect(cbAllowSpecCalc, &QCheckBox::clicked, this, &TfmParams::cbAllowSpecCalcClick);
    connect(cbPrintSpecCalc, &QCheckBox::clicked, this, &TfmParams::cbPrintSpecCalcClick);
    connect(sgCalcPlots, &QTableWidget::cellDoubleClicked, this, [this](int Row, int Col) {
        if (Col != 3 || !sgCalcPlots->isEnabled()) return;
        ceCalcPlotListSetChecks(Row);
        ceCalcPlotList->setProperty("row", Row);
        const QRect cell = sgCalcPlots->visualRect(sgCalcPlots->model()->index(Row, Col));
        ceCalcPlotList->move(sgCalcPlots->viewport()->mapToGlobal(cell.bottomLeft()));
        ceCalcPlotList->show();
    });
    connect(sgSplit, &QTableWidget::cellPressed, this, [this](int Row, int Col) { sgSplitSelectCell(Col, Row); });
    connect(sgSplit, &QWidget::customContextMenuRequested, this, [this](const QPoint &At) {
        const QModelIndex index = sgSplit->indexAt(At);
        if (index.isValid()) sgSplitSelectCell(index.column(), index.row());
        sgSplitMouseUp();
    });
    connect(sgSplit, &QTableWidget::itemChanged, this, [this] {
        if (!Filling()) FSplitEdited = true;
    });
    connect(lbVOPs, &QListWidget::itemClicked, this, &TfmParams::lbVOPsClick);
    connect(btnSetVOPCnt, &QPushButton::clicked, this, &TfmParams::btnSetVOPCntClick);
    connect(btnFixCounts, &QPushButton::clicked, this, &TfmParams::btnFixCountsClick);
    connect(btnSetVOPDta, &QPushButton::clicked, this, &TfmParams::btnSetVOPDtaClick);
    connect(cbVScale, &QComboBox::activated, this, &TfmParams::cbVScaleExit);
    connect(cbPScale, &QComboBox::activated, this, &TfmParams::cbVScaleExit);
}

void TfmParams::WatchGroupPages()
{
    m_leave->Watch(edGShort, [this] { edGShortExit(); });
    m_leave->Watch(edGDesc, [this] { edGDescExit(); });
    m_leave->Watch(edEvalPerc, [this] { edEvalPercExit(edEvalPerc); });
    m_leave->Watch(edPrintPerc, [this] { edEvalPercExit(edPrintPerc); });
    m_leave->Watch(tsPrintCtrls, [this] { tsPrintCtrlsExit(); });
    m_leave->Watch(edMajorPoint, [this] { edMajorPointExit(); });
    m_leave->Watch(tsSplit, [this] { tsSplitExit(); });
    m_leave->Watch(rgTableOrder, [this] { rgTableOrderExit(); });
    m_leave->Watch(edPUnit, [this] { edPUnitExit(); });
    m_leave->Watch(edVUnit, [this] { edPUnitExit(); });
    m_leave->Watch(gbAutomat, [this] { gbAutomatExit(); });
}

bool TfmParams::eventFilter(QObject *Watched, QEvent *Event)
{
    // Closing the drop-down check list writes the checked entries into its cell.
    if (Watched == ceCalcPlotList && Event->type() == QEvent::Hide)
        ceCalcPlotListSetText(ceCalcPlotList->property("row").toInt());
    return QDialog::eventFilter(Watched, Event);
}

void TfmParams::ShowGroupPages()
{
    const TEvalGrp *group = FRecord->GetCurrentGroup();
    if (!group) return;
    edGShort->setText(FRecord->GetGroupName(FRecord->CurrentGroup));
    edGDesc->setText(group->Description);
    ShowPrintControls();
    ShowPointValueLists();
    ShowCalcCurvesGrid();
    ShowSplitGrid();
    ShowVPDiagram();
}

void TfmParams::edGShortExit()
{
    if (!FRecord || !FRecord->GetCurrentGroup()) return;
    if (edGShort->text() == FRecord->GetGroupName()) return;
    FRecord->SetGroupName(edGShort->text());
    MarkChanged();
    if (QListWidgetItem *item = lbGrps->item(FRecord->CurrentGroup - 1))
        item->setText(QString::number(FRecord->CurrentGroup) + QStringLiteral(": ") + edGShort->text());
}

void TfmParams::edGDescExit()
{
    TEvalGrp *group = FRecord ? FRecord->GetCurrentGroup() : nullptr;
    if (!group || edGDesc->text() == group->Description) return;
    group->Description = edGDesc->text();
    MarkChanged();
}

void TfmParams::FillNormalFileList()
{
    const QSignalBlocker blocker(cbNormal);
    cbNormal->clear();
    const QStringList masks{QStringLiteral("*.ini"), QStringLiteral("*.csv")};
    for (const QString &folder : {TPortData::NormalsDir(), FRecord->ProgramDir}) {
        if (folder.isEmpty()) continue;
        for (const QString &mask : masks)
            cbNormal->addItems(QDir(folder).entryList({mask}, QDir::Files, QDir::Name));
    }
    cbNormal->setEditText(FRecord->NormalFile);
}

void TfmParams::ShowPrintControls()
{
    const TEvalGrp *group = FRecord->GetCurrentGroup();
    const QSignalBlocker b1(cbScaleType), b2(cbPhaseMode), b3(cbPrintGrid), b4(cbSpecLayout);
    cbScaleType->setCurrentIndex(std::clamp(group->ScaleType, 0, cbScaleType->count() - 1));
    edYPrintGrid->setText(MicroVoltText(group->YPrintGrid));
    edGroupNormal->setText(MicroVoltText(group->GroupNormal));
    edSpecVMax->setText(MicroVoltText(group->SpecPrintVMax));
    cbPrintNormVals->setChecked(group->PrintNormVals);
    cbPrintParams->setChecked(group->PrintParams);
    cbSpec->setChecked(group->PrintFFT);
    paSpecSize->setVisible(group->PrintFFT);
    cbPageBreak->setChecked(group->PageBreak);
    edSpaceBefore->setText(QString::number(FRecord->PrintSpaceBefore));
    gbTypical->setVisible(FTypicalNames && !FTypicalNames->isEmpty());
    cbRefPlots->setChecked(group->RefPlots);
    cbRefTags->setChecked(group->RefTags);
    cbPhaseMode->setCurrentIndex(std::clamp(int(group->PhaseMode), 0, 2));
    cbPrintGrid->setCurrentIndex(std::clamp(group->PrintGrid, 0, cbPrintGrid->count() - 1));
    edDimX->setText(QString::number(group->DimX));
    edDimY->setText(QString::number(group->DimY));
    edSDimX->setText(QString::number(group->SDimX));
    edSDimY->setText(QString::number(group->SDimY));
    cbSpecLayout->setCurrentIndex(std::clamp(group->SpecLayout, 0, cbSpecLayout->count() - 1));
    edEvalPerc->setText(QString::number(group->EvalViewPerc));
    edPrintPerc->setText(QString::number(group->PrintViewPerc));
    cbShowSNR->setChecked(group->ShowSNR);
    FillNormalFileList();
}

void TfmParams::edEvalPercExit(QLineEdit *Edit)
{
    TEvalGrp *group = FRecord ? FRecord->GetCurrentGroup() : nullptr;
    if (!group) return;
    int &stored = Edit == edEvalPerc ? group->EvalViewPerc : group->PrintViewPerc;
    const int value = ViewPercentOfEntry(Edit->text());
    if (value != stored) {
        stored = value;
        MarkChanged();
    }
    Edit->setText(QString::number(stored));
}

void TfmParams::tsPrintCtrlsExit()
{
    TEvalGrp *group = FRecord ? FRecord->GetCurrentGroup() : nullptr;
    if (!group) return;
    const auto take = [this](auto &Field, auto Value) {
        if (Field == Value) return;
        Field = Value;
        MarkChanged();
    };
    const auto takeInt = [&](int &Field, QLineEdit *Edit) {
        take(Field, IntOf(Edit, 0));
        Edit->setText(QString::number(Field));
    };
    // A micro-volt edit: no number shows the stored value again.
    const auto takeMicro = [&](float Stored, QLineEdit *Edit, const std::function<void(float)> &Store) {
        const std::optional<float> volts = VoltsOfMicroVoltEntry(Edit->text());
        if (!volts) {
            Edit->setText(MicroVoltText(Stored));
            return;
        }
        if (*volts != Stored) {
            Store(*volts);
            MarkChanged();
        }
    };
    take(group->ScaleType, cbScaleType->currentIndex());
    takeMicro(group->GroupNormal, edGroupNormal, [this](float V) { FRecord->SetGroupNormal(V); });
    group->PhaseMode = uint8_t(std::max(cbPhaseMode->currentIndex(), 0));
    take(group->PrintGrid, cbPrintGrid->currentIndex());
    take(group->SpecLayout, cbSpecLayout->currentIndex());
    takeInt(group->DimX, edDimX);
    takeInt(group->DimY, edDimY);
    takeInt(group->SDimX, edSDimX);
    takeInt(group->SDimY, edSDimY);
    take(group->PrintNormVals, cbPrintNormVals->isChecked());
    take(group->PrintParams, cbPrintParams->isChecked());
    take(group->PrintFFT, cbSpec->isChecked());
    take(group->PageBreak, cbPageBreak->isChecked());
    take(group->RefPlots, cbRefPlots->isChecked());
    cbRefTags->setChecked(TypicalMarkersShown(cbRefPlots->isChecked(), cbRefTags->isChecked()));
    take(group->RefTags, cbRefTags->isChecked());
    take(group->ShowSNR, cbShowSNR->isChecked());
    takeMicro(group->YPrintGrid, edYPrintGrid, [group](float V) { group->YPrintGrid = V; });
    FRecord->PrintSpaceBefore = SpaceBeforeOfEntry(edSpaceBefore->text());
    edSpaceBefore->setText(QString::number(FRecord->PrintSpaceBefore));
    takeMicro(group->SpecPrintVMax, edSpecVMax, [group](float V) { group->SpecPrintVMax = V; });
}

void TfmParams::cbSpecClick()
{
    paSpecSize->setVisible(cbSpec->isChecked());
}

void TfmParams::cbNormalChange()
{
    if (!FRecord || Filling()) return;
    FRecord->NormalFile = cbNormal->currentText().trimmed();
    MarkRecord();
    MarkChanged();
}

void TfmParams::btnLaunchNEditorClick()
{
    if (!FRecord) return;
    ShowNormalEditor(*FRecord);
    FillNormalFileList();
}

void TfmParams::ShowPointValueLists()
{
    TTestSet *step = Step();
    const TEvalGrp *group = FRecord->GetCurrentGroup();
    const QString inactive = TranslateText(QStringLiteral("inactive"));
    lbPoints->clear();
    lbValues->clear();
    lbGrpVals->clear();
    if (step) {
        for (int p = 1; p <= step->NumPoints(); ++p) {
            const TTestPoint &point = step->Point[size_t(p - 1)];
            lbPoints->addItem(ValueListText('P', p, point.ID, point.Active, inactive));
        }
        for (int n = 1; n <= step->NumValues(); ++n) {
            const TTestValue &value = step->Value[size_t(n - 1)];
            lbValues->addItem(ValueListText('V', n, value.ID, value.Active, inactive));
        }
        edMajorPoint->setText(QString::number(step->MajorPoint()));
    }
    if (group)
        for (int n = 1; n <= TEvalGrp::MaxGroupValues; ++n) {
            const TGrpValDef &value = group->GroupVal[size_t(n - 1)];
            lbGrpVals->addItem(ValueListText('G', n, value.ID, value.Active, inactive));
        }
    for (QListWidget *list : {lbPoints, lbValues, lbGrpVals})
        list->setContextMenuPolicy(Qt::NoContextMenu);
    m_valueMenuList = nullptr;
}

void TfmParams::lbPointsClick()
{
    const TTestSet *master = FRecord ? FRecord->GetMasterStep() : nullptr;
    const int p = lbPoints->currentRow();
    if (!master || p < 0) return;
    lbPoints->setContextMenuPolicy(Qt::CustomContextMenu);
    const bool active = master->Point[size_t(p)].Active;
    miDelPoint->setEnabled(active);
    miAddPoint->setEnabled(!active);
}

void TfmParams::lbValuesClick(QListWidget *List)
{
    const TTestSet *master = FRecord ? FRecord->GetMasterStep() : nullptr;
    const TEvalGrp *group = FRecord ? FRecord->GetCurrentGroup() : nullptr;
    const int n = List->currentRow();
    if (n < 0) return;
    bool active = false;
    if (List == lbGrpVals) {
        if (!group) return;
        active = group->GroupVal[size_t(n)].Active;
    } else {
        if (!master) return;
        active = master->Value[size_t(n)].Active;
    }
    for (QListWidget *list : {lbValues, lbGrpVals})
        list->setContextMenuPolicy(list == List ? Qt::CustomContextMenu : Qt::NoContextMenu);
    m_valueMenuList = List;
    miDelVal->setEnabled(active);
    miAddVal->setEnabled(!active);
}

void TfmParams::miDelPointClick(bool Activate)
{
    TTestSet *master = FRecord ? FRecord->GetMasterStep() : nullptr;
    const int p = lbPoints->currentRow();
    if (!master || p < 0) return;
    master->Point[size_t(p)].Active = Activate;
    FRecord->CopyMasterSettings();
    MarkRecord();
    ShowPointValueLists();
}

void TfmParams::miDelValClick(bool Activate)
{
    auto *list = static_cast<QListWidget *>(m_valueMenuList);
    if (!FRecord || !list || list->currentRow() < 0) return;
    const auto n = size_t(list->currentRow());
    if (list == lbGrpVals) {
        if (TEvalGrp *group = FRecord->GetCurrentGroup()) group->GroupVal[n].Active = Activate;
    } else if (TTestSet *master = FRecord->GetMasterStep()) {
        master->Value[n].Active = Activate;
        FRecord->CopyMasterSettings();
    }
    MarkRecord();
    ShowPointValueLists();
}

namespace {
// The empty entry and each distinct key of the record's normal table.
void FillNormalSelector(QComboBox &Box, const TPortData &Record)
{
    Box.clear();
    Box.addItem(QString());
    for (int n = 0; n < Record.NormalCount; ++n) {
        const QString &key = Record.Normals[size_t(n)].Key;
        if (Box.findText(key) < 0) Box.addItem(key);
    }
}
} // namespace

void TfmParams::lbPointsDblClick()
{
    // The group's points live in its master step; the copy below hands them to the others.
    TTestSet *master = FRecord ? FRecord->GetMasterStep() : nullptr;
    const int p = lbPoints->currentRow();
    if (!master || p < 0 || !master->Point[size_t(p)].Active) return;
    QStringList curves;
    FRecord->GetGroupCurveNames(curves);
    TfmPointDef form(this);
    FillNormalSelector(*form.cbTNormal, *FRecord);
    if (form.ShowPoint(master->Point[size_t(p)], curves) != QDialog::Accepted) return;
    FRecord->CopyMasterSettings();
    MarkRecord();
    ShowPointValueLists();
}

void TfmParams::lbGrpValsDblClick(QListWidget *List)
{
    TTestSet *master = FRecord ? FRecord->GetMasterStep() : nullptr;
    TEvalGrp *group = FRecord ? FRecord->GetCurrentGroup() : nullptr;
    QListWidgetItem *item = List->currentItem();
    if (!master || !group || !item) return;
    const int n = ValueListNumber(item->text());
    if (n < 1 || n > TEvalGrp::MaxGroupValues) return;
    TTestValue *value = List == lbValues ? &master->Value[size_t(n - 1)] : nullptr;
    TGrpValDef *groupValue = List == lbGrpVals ? &group->GroupVal[size_t(n - 1)] : nullptr;
    if ((value && !value->Active) || (groupValue && !groupValue->Active)) return;
    QStringList curves;
    FRecord->GetGroupCurveNames(curves);
    TfmValDef form(this);
    FillNormalSelector(*form.cbVNormal, *FRecord);
    if (form.ShowValue(value, groupValue, master->NumValues(), master->NumPoints(), curves) != QDialog::Accepted)
        return;
    FRecord->CopyMasterSettings();
    MarkRecord();
    ShowPointValueLists();
}

void TfmParams::edMajorPointExit()
{
    TTestSet *master = FRecord ? FRecord->GetMasterStep() : nullptr;
    if (!master) return;
    master->SetMajorPoint(IntOf(edMajorPoint, 0));
    FRecord->CopyMasterSettings();
    if (const TTestSet *step = Step()) edMajorPoint->setText(QString::number(step->MajorPoint()));
    MarkRecord();
}

QStringList TfmParams::CalcCurveEntries() const
{
    QStringList entries;
    for (int n = 1; n <= FRecord->GetGroupCurveCount(); ++n) {
        int channel = 0;
        TTestSet *step = nullptr;
        if (!FRecord->GetCurve(n, channel, step)) break;
        entries << CurveEntryText(n, step->AmplChannel[size_t(channel - 1)].Name);
    }
    return entries;
}

void TfmParams::ShowCalcCurvesGrid()
{
    const TEvalGrp *group = FRecord->GetCurrentGroup();
    const QStringList entries = CalcCurveEntries();
    for (int r = 0; r < kCalcRows; ++r) {
        const TCalcPlotData &plot = group->CalcPlots[size_t(r)];
        if (plot.Name.isEmpty()) {
            SetCell(sgCalcPlots, r, 1, QString());
            SetCell(sgCalcPlots, r, 2, QString());
            SetCell(sgCalcPlots, r, 3, QString());
            continue;
        }
        SetCell(sgCalcPlots, r, 1, plot.Name);
        SetCell(sgCalcPlots, r, 2, plot.Formula);
        SetCell(sgCalcPlots, r, 3, MaskCurveEntries(plot.ChanMask, entries).join(QLatin1Char(',')));
    }
    cbAllowSpecCalc->setChecked(group->SpecView);
    cbPrintSpecCalc->setChecked(group->SpecPrint);
    ceCalcPlotList->clear();
    for (const QString &entry : entries) {
        auto *item = new QListWidgetItem(entry, ceCalcPlotList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

void TfmParams::ceCalcPlotListSetChecks(int Row)
{
    const QString cell = CellText(sgCalcPlots, Row, 3);
    for (int i = 0; i < ceCalcPlotList->count(); ++i) {
        QListWidgetItem *item = ceCalcPlotList->item(i);
        item->setCheckState(CellHoldsEntry(cell, item->text()) ? Qt::Checked : Qt::Unchecked);
    }
}

void TfmParams::ceCalcPlotListSetText(int Row)
{
    QString text;
    for (int i = 0; i < ceCalcPlotList->count(); ++i)
        if (ceCalcPlotList->item(i)->checkState() == Qt::Checked) text += ceCalcPlotList->item(i)->text() + u' ';
    SetCell(sgCalcPlots, Row, 3, text);
}

void TfmParams::SetCalcPlotsClick()
{
    TEvalGrp *group = FRecord ? FRecord->GetCurrentGroup() : nullptr;
    if (!group) return;
    QStringList entries;
    for (int i = 0; i < ceCalcPlotList->count(); ++i)
        entries << ceCalcPlotList->item(i)->text();
    for (int r = 0; r < kCalcRows; ++r) {
        TCalcPlotData &plot = group->CalcPlots[size_t(r)];
        plot.Name = CellText(sgCalcPlots, r, 1).trimmed();
        plot.Formula = CellText(sgCalcPlots, r, 2).trimmed();
        plot.ChanMask = CellCurveMask(CellText(sgCalcPlots, r, 3), entries);
    }
    FRecord->UpdateCalculatedStep(FRecord->CurrentGroup);
    RefreshAll();
    pcParams->setCurrentWidget(tsGrpParams);
    if (FRecord->GroupHasCalculatedCurves(FRecord->CurrentGroup)) {
        cbPreTrgAll->setChecked(true);
        cbPreTrgAll->setEnabled(false);
        if (TTestSet *step = Step()) ApplyPretriggerToGroup(*step, int(Round(double(step->GetPreTrigger()) * 1000)));
    } else {
        cbPreTrgAll->setEnabled(true);
    }
}

void TfmParams::BitBtn2Click()
{
    ShowFormulaHelp();
}

void TfmParams::cbAllowSpecCalcClick()
{
    if (TEvalGrp *group = FRecord ? FRecord->GetCurrentGroup() : nullptr)
        group->SpecView = cbAllowSpecCalc->isChecked();
}

void TfmParams::cbPrintSpecCalcClick()
{
    if (TEvalGrp *group = FRecord ? FRecord->GetCurrentGroup() : nullptr)
        group->SpecPrint = cbPrintSpecCalc->isChecked();
}

void TfmParams::ShowSplitGrid()
{
    ++m_filling;
    const TEvalGrp *group = FRecord->GetCurrentGroup();
    const int curves = FRecord->GetGroupCurveCount();
    sgSplit->setRowCount(curves + 1);
    sgSplit->setEnabled(curves > 0);
    SetCell(sgSplit, 0, 0, TranslateText(QStringLiteral("Row")), false);
    SetCell(sgSplit, 0, 1, TranslateText(QStringLiteral("Left Column")), false);
    SetCell(sgSplit, 0, 2, TranslateText(QStringLiteral("Right Column")), false);
    const auto number = [](int C) { return C > 0 ? QString::number(C) : QString(); };
    for (int n = 1; n <= curves; ++n) {
        SetCell(sgSplit, n, 0, QString::number(n), false);
        SetCell(sgSplit, n, 1, number(group->SplitL[size_t(n - 1)]));
        SetCell(sgSplit, n, 2, number(group->SplitR[size_t(n - 1)]));
    }
    QStringList help{TranslateText(QStringLiteral("Use the following numbers to fill the split table")), QString()};
    for (int n = 1; n <= curves; ++n) {
        int channel = 0;
        TTestSet *step = nullptr;
        if (!FRecord->GetCurve(n, channel, step)) break;
        help << QString::asprintf("%02d ", n) + step->ShortName + QLatin1Char(' ') + step->DescModifier +
                    QLatin1Char(' ') + step->AmplChannel[size_t(channel - 1)].Name;
    }
    mmSplitHelp->setPlainText(help.join(QLatin1Char('\n')));
    const bool typical = FTypicalNames && !FTypicalNames->isEmpty();
    gbTypCurves->setVisible(typical);
    if (typical) {
        sgTypCurves->setRowCount(curves);
        const QStringList choices =
            TypicalCurveChoices(*FTypicalNames, FTypicalDescriptions ? *FTypicalDescriptions : QStringList());
        for (int n = 1; n <= curves; ++n) {
            SetCell(sgTypCurves, n - 1, 0, QString::number(n), false);
            const QString name = TypicalCurveShown(group->TypCurve[size_t(n - 1)], *FTypicalNames);
            auto *box = new QComboBox(sgTypCurves);
            box->setObjectName(QStringLiteral("cbTypCurve%1").arg(n));
            box->setEditable(true);
            box->addItems(choices);
            box->setEditText(name);
            sgTypCurves->setCellWidget(n - 1, 1, box);
        }
    }
    edLeftColNm->setText(group->LeftColNm);
    edRightColNm->setText(group->RightColNm);
    rgTableOrder->SetItemIndex(group->ValTabByRow ? 0 : 1);
    FSplitEdited = false;
    PaintSplitCells();
    --m_filling;
}

void TfmParams::sgSplitGetCellColor(int Col, int Row, int &Background, int &Text) const
{
    const TCellColours colours = SplitCellColours(Col, Row, StrToIntDef(CellText(sgSplit, Row, Col).trimmed(), 0),
                                                  FRecord ? FRecord->GetCurrentGroup() : nullptr);
    Background = colours.Background;
    Text = colours.Text;
}

void TfmParams::PaintSplitCells()
{
    ++m_filling;
    for (int r = 0; r < sgSplit->rowCount(); ++r)
        for (int c = 0; c < sgSplit->columnCount(); ++c) {
            QTableWidgetItem *item = sgSplit->item(r, c);
            if (!item) continue;
            int background = 0, text = 0;
            sgSplitGetCellColor(c, r, background, text);
            item->setBackground(ToQColor(background));
            item->setForeground(ToQColor(text));
        }
    --m_filling;
}

void TfmParams::sgSplitSelectCell(int Col, int Row)
{
    FSplitCol = Col;
    FSplitRow = Col == 0 ? 0 : Row;
    QString what;
    if (Col == 0)
        what = TranslateText(QStringLiteral("All plots"));
    else if (Row == 0)
        what = CellText(sgSplit, 0, Col);
    else
        what = CellText(sgSplit, Row, Col);
    lbSplitSel->setText(TranslateText(QStringLiteral("Current Selection")) + QStringLiteral(": ") + what);
}

void TfmParams::sgSplitMouseUp()
{
    TEvalGrp *group = FRecord ? FRecord->GetCurrentGroup() : nullptr;
    if (!group || FSplitCol < 0 || FSplitRow < 0) return;
    const auto curveAt = [this](int Row, int Col) { return StrToIntDef(CellText(sgSplit, Row, Col).trimmed(), 0); };
    QList<QPair<int, int>> rows;
    for (int r = 1; r < sgSplit->rowCount(); ++r)
        rows.append({curveAt(r, 1), curveAt(r, 2)});
    const std::optional<QList<int>> curves = SplitSelectionCurves(FSplitCol, FSplitRow, rows);
    if (!curves) return;
    TColor colour = curves->isEmpty() ? TColor(0) : TColor(group->PCol[size_t(curves->first() - 1)]);
    if (!ColorChooser().SelectColor(colour)) return;
    for (int c : *curves)
        group->PCol[size_t(c - 1)] = int(colour);
    PaintSplitCells();
}

void TfmParams::tsSplitExit()
{
    TEvalGrp *group = FRecord ? FRecord->GetCurrentGroup() : nullptr;
    if (!group) return;
    // Titles and typical curves first: refilling the grid shows them from the group.
    group->LeftColNm = edLeftColNm->text();
    group->RightColNm = edRightColNm->text();
    if (gbTypCurves->isVisibleTo(tsSplit)) {
        for (int r = 0; r < sgTypCurves->rowCount() && r < TEvalGrp::MaxCurves; ++r) {
            const auto *box = qobject_cast<QComboBox *>(sgTypCurves->cellWidget(r, 1));
            group->TypCurve[size_t(r)] = TypicalCurveOfEntry(box ? box->currentText() : CellText(sgTypCurves, r, 1));
        }
    }
    if (!FSplitEdited) return;
    for (int n = 1; n < sgSplit->rowCount(); ++n) {
        FRecord->SetSplitLeftCurve(n, StrToIntDef(CellText(sgSplit, n, 1).trimmed(), 0));
        FRecord->SetSplitRightCurve(n, StrToIntDef(CellText(sgSplit, n, 2).trimmed(), 0));
    }
    FRecord->ValidateSplitLists();
    ShowSplitGrid();
}

void TfmParams::rgTableOrderExit()
{
    TEvalGrp *group = FRecord ? FRecord->GetCurrentGroup() : nullptr;
    if (!group) return;
    const bool byRow = rgTableOrder->ItemIndex() == 0;
    if (byRow == group->ValTabByRow) return;
    group->ValTabByRow = byRow;
    MarkChanged();
}

void TfmParams::ShowVPHeaders()
{
    const QString value = VopScaleLetter(cbVScale->currentIndex()) + edVUnit->text();
    const QString param = VopScaleLetter(cbPScale->currentIndex()) + edPUnit->text();
    SetCell(sgVOPParams, 0, 0, TranslateText(QStringLiteral("Param")), false);
    SetCell(sgVOPParams, 0, 1, QStringLiteral("Para[") + param + QLatin1Char(']'), false);
    SetCell(sgVOPParams, 0, 2, QStringLiteral("VMin[") + value + QLatin1Char(']'), false);
    SetCell(sgVOPParams, 0, 3, QStringLiteral("VMax[") + value + QLatin1Char(']'), false);
    SetCell(sgVOPParams, 0, 4, QStringLiteral("Mean[") + value + QLatin1Char(']'), false);
    SetCell(sgVOPAssign, 0, 0, TranslateText(QStringLiteral("Trace")), false);
    SetCell(sgVOPAssign, 0, 1, TranslateText(QStringLiteral("Param")), false);
    SetCell(sgVOPAssign, 0, 2, TranslateText(QStringLiteral("Analyse Curve")), false);
    SetCell(sgVOPAssign, 0, 3, TranslateText(QStringLiteral("Value")), false);
}

void TfmParams::cbVScaleExit()
{
    ShowVPHeaders();
}

void TfmParams::edPUnitExit()
{
    ShowVPHeaders();
}

void TfmParams::ShowVPDiagram()
{
    TEvalGrp *group = FRecord->GetCurrentGroup();
    {
        const QSignalBlocker blocker(lbVOPs);
        lbVOPs->clear();
        for (int i = 0; i < group->GetDiagCount(); ++i)
            lbVOPs->addItem(group->GetDiagramName(i));
    }
    edVOPCnt->setText(QString::number(group->GetDiagCount()));
    if (group->GetDiagCount() > 0) {
        if (group->SelectedDiagram < 0) group->SelectedDiagram = 0;
        const TVoPDef *diagram = group->GetDiagram(group->SelectedDiagram);
        if (diagram) {
            edVOPCaption->setText(group->GetDiagramName(group->SelectedDiagram));
            cbVOPPrint->setChecked(diagram->Print);
            edParCnt->setText(QString::number(diagram->ParCnt));
            edTraceCnt->setText(QString::number(diagram->SerCnt));
            edPName->setText(diagram->PName);
            edPUnit->setText(diagram->PUnit);
            cbPScale->setCurrentIndex(VopScaleIndex(diagram->PExp));
            edVUnit->setText(diagram->VUnit);
            cbVScale->setCurrentIndex(VopScaleIndex(diagram->VExp));
            btnFixCountsClick();
            for (int p = 1; p <= diagram->ParCnt && size_t(p - 1) < diagram->Params.size(); ++p) {
                const TVoPDef::TParam &param = diagram->Params[size_t(p - 1)];
                int col = 1;
                for (float v : {param.Para, param.VMin, param.VMax, param.Mean})
                    SetCell(sgVOPParams, p, col++, FloatToStrF(v, TFloatFormat::ffGeneral, 3, 0));
            }
            for (size_t g = 0; g < diagram->Series.size() && int(g) + 1 < sgVOPAssign->rowCount(); ++g) {
                SetCell(sgVOPAssign, int(g) + 1, 2, QString::number(diagram->Series[g].Curve));
                SetCell(sgVOPAssign, int(g) + 1, 3, diagram->Series[g].Value);
            }
            const QSignalBlocker blocker(lbVOPs);
            lbVOPs->setCurrentRow(group->SelectedDiagram);
        }
    }
    ShowVPHeaders();
}

void TfmParams::lbVOPsClick()
{
    TEvalGrp *group = FRecord ? FRecord->GetCurrentGroup() : nullptr;
    if (!group || lbVOPs->currentRow() < 0) return;
    group->SelectedDiagram = lbVOPs->currentRow();
    ShowVPDiagram();
}

void TfmParams::btnSetVOPCntClick()
{
    TEvalGrp *group = FRecord ? FRecord->GetCurrentGroup() : nullptr;
    if (!group) return;
    group->SetDiagCount(VopDiagramCount(IntOf(edVOPCnt, group->GetDiagCount())));
    group->SelectedDiagram = SelectedDiagramAfterCount(group->SelectedDiagram, group->GetDiagCount());
    ShowVPDiagram();
}

void TfmParams::btnFixCountsClick()
{
    const TVopCounts counts = VopCountsOfEntries(edParCnt->text(), edTraceCnt->text());
    const int params = counts.Params;
    edParCnt->setText(QString::number(params));
    edTraceCnt->setText(QString::number(counts.Traces));
    sgVOPParams->setRowCount(params + 1);
    for (int i = 1; i <= params; ++i)
        SetCell(sgVOPParams, i, 0, QStringLiteral("P") + QString::number(i), false);
    sgVOPAssign->setRowCount(counts.Traces * params + 1);
    for (int t = 1; t <= counts.Traces; ++t)
        for (int i = 1; i <= params; ++i) {
            const int row = (t - 1) * params + i;
            SetCell(sgVOPAssign, row, 0, QStringLiteral("T") + QString::number(t), false);
            SetCell(sgVOPAssign, row, 1, QStringLiteral("P") + QString::number(i), false);
        }
    ShowVPHeaders();
}

void TfmParams::btnSetVOPDtaClick()
{
    TEvalGrp *group = FRecord ? FRecord->GetCurrentGroup() : nullptr;
    TVoPDef *diagram = group ? group->GetDiagram(group->SelectedDiagram) : nullptr;
    if (!diagram) return;
    if (QListWidgetItem *item = lbVOPs->item(group->SelectedDiagram)) item->setText(edVOPCaption->text());
    group->SetDiagramName(group->SelectedDiagram, edVOPCaption->text());
    btnFixCountsClick();
    const int params = edParCnt->text().toInt();
    const int traces = edTraceCnt->text().toInt();
    diagram->SetCount(params, traces);
    diagram->PName = edPName->text();
    diagram->Print = cbVOPPrint->isChecked();
    diagram->PUnit = edPUnit->text().left(TVoPDef::MaxUnitLength);
    diagram->PExp = VopScalePower(cbPScale->currentIndex());
    diagram->VUnit = edVUnit->text().left(TVoPDef::MaxUnitLength);
    diagram->VExp = VopScalePower(cbVScale->currentIndex());
    const auto number = [this](int Row, int Col) {
        return float(StrToFloatDef(CellText(sgVOPParams, Row, Col).trimmed(), 0));
    };
    for (int p = 1; p <= params && size_t(p - 1) < diagram->Params.size(); ++p)
        diagram->Params[size_t(p - 1)] = {number(p, 1), number(p, 2), number(p, 3), number(p, 4)};
    for (size_t g = 0; g < diagram->Series.size() && int(g) + 1 < sgVOPAssign->rowCount(); ++g) {
        diagram->Series[g].Curve = StrToIntDef(CellText(sgVOPAssign, int(g) + 1, 2).trimmed(), 0);
        diagram->Series[g].Value = CellText(sgVOPAssign, int(g) + 1, 3);
    }
}
