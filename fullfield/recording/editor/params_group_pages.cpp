// The page "Analyse Groups" of the program editor: the current group's identifier and the
// controls of its pages (print controls, points and values, calculated curves, split screen and
// V/P diagrams, whose handlers live in params_group_print.cpp and params_group_views.cpp).

#include "fullfield/recording/editor/params_form.h"

#include "common/controls/named_controls.h"
#include "common/controls/radio_group.h"
#include "fullfield/model/record/eval_grp.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/recording/core/group_page_rules.h"
#include "fullfield/recording/editor/leave_watch.h"

#include <QCheckBox>
#include <QComboBox>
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
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Taken from the model's own limit, so the grid has a row for each calculated curve the constant
// allows and grows with it when the limit is changed.
constexpr int kCalcRows = TEvalGrp::MaxCalcPlots;

// Parent owns the grid and deletes it, so callers just keep the pointer. The row numbers at the
// left are hidden; a grid that should show no column titles either has to hide its horizontal
// header itself. Rows and Cols are starting sizes.
QTableWidget *NewGrid(QWidget *Parent, const char *Name, int Rows, int Cols)
{
    auto *grid = Named(new QTableWidget(Rows, Cols, Parent), Name);
    grid->verticalHeader()->setVisible(false);
    return grid;
}
} // namespace

// Creates the controls page by page and connects them at the end, when every widget a handler may
// touch exists. Each widget gets a Qt parent that deletes it, so the class never has to. Calling
// it a second time would leave the first set of controls in place and point the members at a new
// one.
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
    // The stretch of 1 gives all spare height to the tabs, while the identifier box above keeps
    // the height it needs.
    layout->addWidget(pcGroups, 1);
    // Makes one empty page and appends it, so the order of the calls below is the order of the
    // tabs. addTab hands the page over to the tab widget.
    const auto page = [this](const char *Name, const char *Caption) {
        auto *w = Named(new QWidget(pcGroups), Name);
        pcGroups->addTab(w, QString::fromLatin1(Caption));
        return w;
    };
    // Qt reads a single ampersand in a tab caption as the mark of a shortcut key. It is doubled so
    // that one is shown: the tab reads "Analyse & Print Controls".
    tsPrintCtrls = page("tsPrintCtrls", "Analyse && Print Controls");
    tsPointsValues = page("tsPointsValues", "Points && Values");
    tsCalcCurves = page("tsCalcCurves", "Calculated Curves");
    tsSplit = page("tsSplit", "Split Screen && Split Print");
    tsVOP = page("tsVOP", "V/P-Diagrams");

    // "Analyse && Print Controls".
    QWidget *p = ScrolledPage(tsPrintCtrls);
    // The controls below go into p, the scrolled content, and not into tsPrintCtrls. A control
    // made as a child of tsPrintCtrls itself would stay outside the scrolled area and would not
    // move with the rest.
    auto *pf = new QFormLayout(p);
    cbScaleType = Named(new QComboBox(p), "cbScaleType");
    // Qt numbers the entries by position, here A as 0, B as 1 and C as 2. Code that goes by the
    // current index depends on this order, so a new entry belongs at the end.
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
    // The three controls are children of this widget, so one call on it shows, hides or disables
    // the whole row, and the form treats it as a single row.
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
    // Position is the index here as well: 0 for radians, 1 for degrees, 2 for seconds.
    cbPhaseMode->addItems({QStringLiteral("Rad"), QStringLiteral("Deg"), QStringLiteral("Sec")});
    pf->addRow(QStringLiteral("Unit of phase values"), cbPhaseMode);
    cbPrintGrid = Named(new QComboBox(p), "cbPrintGrid");
    cbPrintGrid->addItems(
        {QStringLiteral("Lines"), QStringLiteral("Crosses"), QStringLiteral("Dots"), QStringLiteral("Axis marker")});
    pf->addRow(QStringLiteral("Grid"), cbPrintGrid);
    edDimX = NamedEdit(p, "edDimX");
    edDimY = NamedEdit(p, "edDimY");
    // Made without a parent; addRow below gives it to the form. The two edits already belong to p,
    // so the layout merely places them.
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
    // The user can type a name that is not in the list. The text then changes with each key, and
    // so does the signal connected to cbNormalChange.
    cbNormal->setEditable(true);
    pf->addRow(QStringLiteral("Normal value table"), cbNormal);
    btnLaunchNEditor = Named(new QPushButton(QStringLiteral("Launch normal file editor..."), p), "btnLaunchNEditor");
    pf->addRow(btnLaunchNEditor);

    // "Points && Values".
    auto *pv = new QGridLayout(tsPointsValues);
    // Short name for the page. This page is not scrolled, so the controls are its direct children.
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
    // The menus belong to the dialog and not to a list, since pmValue has to serve two lists.
    pmPoint = Named(new QMenu(this), "pmPoint");
    // The menu creates and owns the action, so its object name is set by a separate call.
    miDelPoint = pmPoint->addAction(QStringLiteral("Disable Point"));
    miDelPoint->setObjectName(QStringLiteral("miDelPoint"));
    miAddPoint = pmPoint->addAction(QStringLiteral("Activate Point"));
    miAddPoint->setObjectName(QStringLiteral("miAddPoint"));
    pmValue = Named(new QMenu(this), "pmValue");
    miDelVal = pmValue->addAction(QStringLiteral("Disable Value"));
    miDelVal->setObjectName(QStringLiteral("miDelVal"));
    miAddVal = pmValue->addAction(QStringLiteral("Activate Value"));
    miAddVal->setObjectName(QStringLiteral("miAddVal"));
    // One handler for three lists. Each connection captures its own list pointer by value, which
    // stays valid after the loop has moved on. Qt sends this signal just for lists with the custom
    // context menu policy, and this method sets none of them to it, so the policy works as the
    // switch that allows the menu.
    for (QListWidget *list : {lbPoints, lbValues, lbGrpVals}) {
        // lbPoints gets the point menu and both other lists the value menu, opened at the place of
        // the click.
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
    // A child of the dialog and not of the grid, so that it can float above the page without being
    // cut off at the grid's edge.
    ceCalcPlotList = Named(new QListWidget(this), "ceCalcPlotList");
    // As a pop-up it is a window of its own, which Qt closes when the user clicks outside it.
    // There is thus no button that could take over the choice; eventFilter does so on hiding.
    ceCalcPlotList->setWindowFlags(Qt::Popup);
    // Without this the dialog would not see the list's hide event, and the checked entries would
    // never reach the cell.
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
    // The single ampersand is meant here: it makes Alt+F the shortcut of the button.
    btnFormulaHelp = Named(new QPushButton(QStringLiteral("&Formula Help"), tsCalcCurves), "btnFormulaHelp");
    ccButtons->addWidget(btnSetCalcPlots);
    ccButtons->addWidget(btnFormulaHelp);
    cc->addLayout(ccButtons);

    // "Split Screen && Split Print".
    auto *sp = new QGridLayout(tsSplit);
    // One row is just the starting size. The three columns have no titles, as both headers are
    // hidden.
    sgSplit = NewGrid(tsSplit, "sgSplit", 1, 3);
    sgSplit->horizontalHeader()->setVisible(false);
    // Turns a right click into customContextMenuRequested, which is connected further down; with
    // the default policy that signal would not be sent.
    sgSplit->setContextMenuPolicy(Qt::CustomContextMenu);
    // Spans rows 0 to 2, beside the typical curves, the help text and the column titles, which
    // take one row each in column 1.
    sp->addWidget(sgSplit, 0, 0, 3, 1);
    lbSplitSel = Named(new QLabel(tsSplit), "lbSplitSel");
    sp->addWidget(lbSplitSel, 3, 0);
    gbTypCurves = Named(new QGroupBox(QStringLiteral("Typical curves"), tsSplit), "gbTypCurves");
    auto *tc = new QVBoxLayout(gbTypCurves);
    // Starts without rows, so just the two column titles are visible until the grid is filled.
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
    // The page has seven layout rows, 0 to 6. Here three labels take rows 0 to 2 and the list rows
    // 3 to 6; the form in the middle spans all seven; at the right the two grids take three rows
    // each and the button the last. A new row means adjusting all three columns.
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
    // Both boxes get the same entries in the same order, so an index stands for the same scale in
    // either.
    for (QComboBox *box : {cbPScale, cbVScale})
        box->addItems(VopScaleItems());
    vf->addRow(QStringLiteral("Parameter unit"), edPUnit);
    vf->addRow(QStringLiteral("Parameter scale"), cbPScale);
    vf->addRow(QStringLiteral("Value unit"), edVUnit);
    vf->addRow(QStringLiteral("Value scale"), cbVScale);
    vp->addLayout(vf, 0, 1, 7, 1);
    // Starts with one row of five columns and no column titles, since the header is hidden below.
    sgVOPParams = NewGrid(d, "sgVOPParams", 1, 5);
    sgVOPParams->horizontalHeader()->setVisible(false);
    sgVOPAssign = NewGrid(d, "sgVOPAssign", 1, 4);
    sgVOPAssign->horizontalHeader()->setVisible(false);
    vp->addWidget(sgVOPParams, 0, 2, 3, 1);
    vp->addWidget(sgVOPAssign, 3, 2, 3, 1);
    btnSetVOPDta = Named(new QPushButton(QStringLiteral("Apply V/P diagram def's"), d), "btnSetVOPDta");
    vp->addWidget(btnSetVOPDta, 6, 2);

    // The clicked signals of the check boxes and buttons are sent for the user's actions and not
    // for setChecked, so filling the page does not run these handlers.
    connect(cbSpec, &QCheckBox::clicked, this, &TfmParams::cbSpecClick);
    // Unlike clicked, this signal is also sent when the program changes the text, so filling the
    // box runs cbNormalChange as well.
    connect(cbNormal, &QComboBox::currentTextChanged, this, &TfmParams::cbNormalChange);
    connect(btnLaunchNEditor, &QPushButton::clicked, this, &TfmParams::btnLaunchNEditorClick);
    connect(lbPoints, &QListWidget::itemClicked, this, &TfmParams::lbPointsClick);
    // Qt reports the first click of a double click on its own, so lbPointsClick has already run
    // for the item when lbPointsDblClick is called.
    connect(lbPoints, &QListWidget::itemDoubleClicked, this, &TfmParams::lbPointsDblClick);
    // The signal carries the item but not its list, so the lambdas pass the list along and the two
    // lists can share their handlers.
    connect(lbValues, &QListWidget::itemClicked, this, [this] { lbValuesClick(lbValues); });
    connect(lbGrpVals, &QListWidget::itemClicked, this, [this] { lbValuesClick(lbGrpVals); });
    connect(lbValues, &QListWidget::itemDoubleClicked, this, [this] { lbGrpValsDblClick(lbValues); });
    connect(lbGrpVals, &QListWidget::itemDoubleClicked, this, [this] { lbGrpValsDblClick(lbGrpVals); });
    // The two actions of each menu differ in the flag they pass: false takes the entry out of use,
    // true puts it back.
    connect(miDelPoint, &QAction::triggered, this, [this] { miDelPointClick(false); });
    connect(miAddPoint, &QAction::triggered, this, [this] { miDelPointClick(true); });
    connect(miDelVal, &QAction::triggered, this, [this] { miDelValClick(false); });
    connect(miAddVal, &QAction::triggered, this, [this] { miDelValClick(true); });
    connect(btnSetCalcPlots, &QPushButton::clicked, this, &TfmParams::SetCalcPlotsClick);
    connect(btnFormulaHelp, &QPushButton::clicked, this, &TfmParams::BitBtn2Click);
    connect(cbAllowSpecCalc, &QCheckBox::clicked, this, &TfmParams::cbAllowSpecCalcClick);
    connect(cbPrintSpecCalc, &QCheckBox::clicked, this, &TfmParams::cbPrintSpecCalcClick);
    // Opens the check list for a cell of column 3. The checks are set and the row stored before
    // the list is shown, so it appears in the right state and can be written back however soon it
    // closes.
    connect(sgCalcPlots, &QTableWidget::cellDoubleClicked, this, [this](int Row, int Col) {
        if (Col != 3 || !sgCalcPlots->isEnabled()) return;
        ceCalcPlotListSetChecks(Row);
        // The hide event does not say which cell the list belongs to, so the row travels with the
        // list and eventFilter reads it from there.
        ceCalcPlotList->setProperty("row", Row);
        // visualRect answers in coordinates of the viewport, hence the mapping through the
        // viewport and not through the grid, whose header would shift the result. For a cell at x
        // 300, y 40 with a height of 30, bottomLeft is (300, 69); with the viewport at (500, 200)
        // on the screen the list opens at (800, 269), directly under the cell.
        const QRect cell = sgCalcPlots->visualRect(sgCalcPlots->model()->index(Row, Col));
        ceCalcPlotList->move(sgCalcPlots->viewport()->mapToGlobal(cell.bottomLeft()));
        ceCalcPlotList->show();
    });
    // The signal delivers row and column, the method wants column and row, so the arguments are
    // swapped on purpose.
    connect(sgSplit, &QTableWidget::cellPressed, this, [this](int Row, int Col) { sgSplitSelectCell(Col, Row); });
    connect(sgSplit, &QWidget::customContextMenuRequested, this, [this](const QPoint &At) {
        const QModelIndex index = sgSplit->indexAt(At);
        // The cell under the pointer is selected before sgSplitMouseUp runs, so that the right
        // button acts on that cell. A click beside the cells gives an invalid index; the selection
        // then stays as it was, and sgSplitMouseUp still runs.
        if (index.isValid()) sgSplitSelectCell(index.column(), index.row());
        sgSplitMouseUp();
    });
    // Qt sends itemChanged for every change of an item's data, including text and colours set by
    // the program. Without the test for Filling() merely showing a group would mark the split
    // table as edited, so code that writes to its items has to raise m_filling first.
    connect(sgSplit, &QTableWidget::itemChanged, this, [this] {
        if (!Filling()) FSplitEdited = true;
    });
    connect(lbVOPs, &QListWidget::itemClicked, this, &TfmParams::lbVOPsClick);
    connect(btnSetVOPCnt, &QPushButton::clicked, this, &TfmParams::btnSetVOPCntClick);
    connect(btnFixCounts, &QPushButton::clicked, this, &TfmParams::btnFixCountsClick);
    connect(btnSetVOPDta, &QPushButton::clicked, this, &TfmParams::btnSetVOPDtaClick);
    // activated is sent when the user picks an entry, even the one already chosen, and not for
    // setCurrentIndex. Both scale boxes run the same handler, so showing a diagram does not
    // trigger it.
    connect(cbVScale, &QComboBox::activated, this, &TfmParams::cbVScaleExit);
    connect(cbPScale, &QComboBox::activated, this, &TfmParams::cbVScaleExit);
}

// Registers the handlers that write a control back when it is left. It must run after the pages
// are built, since the pointers are passed on as they are at this moment.
void TfmParams::WatchGroupPages()
{
    m_leave->Watch(edGShort, [this] { edGShortExit(); });
    m_leave->Watch(edGDesc, [this] { edGDescExit(); });
    // The two percentage edits have their own entries although they lie on tsPrintCtrls, which is
    // watched as a whole below. The lambda tells the shared handler which edit was left.
    m_leave->Watch(edEvalPerc, [this] { edEvalPercExit(edEvalPerc); });
    m_leave->Watch(edPrintPerc, [this] { edEvalPercExit(edPrintPerc); });
    m_leave->Watch(tsPrintCtrls, [this] { tsPrintCtrlsExit(); });
    m_leave->Watch(edMajorPoint, [this] { edMajorPointExit(); });
    // Watches the page as a whole, so its grids and title edits share one handler, while
    // rgTableOrder on the same page has its own as well.
    m_leave->Watch(tsSplit, [this] { tsSplitExit(); });
    m_leave->Watch(rgTableOrder, [this] { rgTableOrderExit(); });
    // Both unit edits lead to the same handler, so leaving either one has the same effect.
    m_leave->Watch(edPUnit, [this] { edPUnitExit(); });
    m_leave->Watch(edVUnit, [this] { edPUnitExit(); });
    // This box belongs to the automation page and is merely registered here, so that page must
    // have been built too.
    m_leave->Watch(gbAutomat, [this] { gbAutomatExit(); });
}

// Catches the hiding of the check list, the one event that comes with each way of closing it. If
// the property "row" was never set, toInt gives 0, the first row; the double click handler
// therefore stores the row before showing the list.
bool TfmParams::eventFilter(QObject *Watched, QEvent *Event)
{
    // Closing the drop-down check list writes the checked entries into its cell.
    if (Watched == ceCalcPlotList && Event->type() == QEvent::Hide)
        ceCalcPlotListSetText(ceCalcPlotList->property("row").toInt());
    // The event is passed on and not swallowed, so the list still handles its own hiding as usual.
    return QDialog::eventFilter(Watched, Event);
}

// Copies the current group into the controls, identifier first and then page by page. FRecord has
// to be set, as it is used here without a test. Call this again whenever the current group
// changes, or the exit handlers would write the old texts into the new group.
void TfmParams::ShowGroupPages()
{
    const TEvalGrp *group = FRecord->GetCurrentGroup();
    // Without a current group the controls keep what they showed before; they are not cleared.
    if (!group) return;
    // Setting the text here does not count as an edit: edGShortExit compares it with the stored
    // name and finds them equal.
    edGShort->setText(FRecord->GetGroupName(FRecord->CurrentGroup));
    edGDesc->setText(group->Description);
    ShowPrintControls();
    ShowPointValueLists();
    ShowCalcCurvesGrid();
    ShowSplitGrid();
    ShowVPDiagram();
}

// Writes the name back when its edit is left. It returns early if there is no record, no current
// group or no difference, so just moving through the field leaves the record unmarked. The list
// entry is changed last, so a rename shows at once without refilling the list.
void TfmParams::edGShortExit()
{
    if (!FRecord || !FRecord->GetCurrentGroup()) return;
    if (edGShort->text() == FRecord->GetGroupName()) return;
    FRecord->SetGroupName(edGShort->text());
    MarkChanged();
    // Groups count from 1 and list rows from 0: for group 3 the entry is in row 2 and becomes "3:
    // " followed by the new name. item() returns null for a row the list does not have, and then
    // the list is left alone.
    if (QListWidgetItem *item = lbGrps->item(FRecord->CurrentGroup - 1))
        item->setText(QString::number(FRecord->CurrentGroup) + QStringLiteral(": ") + edGShort->text());
}

void TfmParams::edGDescExit()
{
    // Turns a missing record into a null group, so that the one test below covers both cases.
    TEvalGrp *group = FRecord ? FRecord->GetCurrentGroup() : nullptr;
    // The order matters: the null test comes first and keeps the comparison from reading through a
    // null group.
    if (!group || edGDesc->text() == group->Description) return;
    // Written straight into the group. No list entry needs an update, because the entries show the
    // number and the name but not the description.
    group->Description = edGDesc->text();
    MarkChanged();
}
