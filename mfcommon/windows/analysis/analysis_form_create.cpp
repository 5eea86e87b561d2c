// The analysis window's controls, menus and pop-ups.

#include "common/controls/color_string_grid.h"
#include "common/controls/named_controls.h"
#include "common/images/image_view.h"
#include "common/plot/graph2d.h"
#include "common/translate/translate.h"
#include "mfcommon/core/record/analysis_kinds.h"
#include "mfcommon/display/controls/color_legend.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/display/controls/range_legend.h"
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
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace mfwindows {

namespace {

// Builds the widget tree, menus and pop-ups of the analysis window and stores the pointers in the
// form's members. CreateFrame is the entry: it calls the builders for the header, the pages and
// the right panel, places what they made in its own layouts, then adds the status bar, a timer and
// the menus. The small helpers above it give a new control its object name, size and fixed
// properties, while the builder decides where it goes. Qt's parent links own the objects, so
// nothing is deleted here. No signal is connected in this code, and captions go through the
// translation as the controls are built.
QString T(const char *Text)
{
    return TranslateText(QString::fromUtf8(Text));
}

// The thumbnail pane asks for the width of its thumbnails' rows, which a plain scroll area caps
// at a few dozen characters.
class TShotsPane : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;
    // Raises the width of the normal hint where the content is wider and leaves the height as it
    // is. With no widget set the row width counts as 0, so the larger of the two values is
    // normally the base hint.
    QSize sizeHint() const override
    {
        // The base hint is taken first because it is both the lower bound for the width and the
        // source of the height.
        const QSize hint = QScrollArea::sizeHint();
        const int rows = widget() ? widget()->width() : 0;
        // The frame on both sides and the vertical bar take their room from the pane, so they are
        // added to the content. A content 522 wide with a frame of 1 and a bar of 15 asks for 522
        // + 2 + 15 = 539; without the addition the last thumbnail of a row would be cut off.
        return {std::max(hint.width(), rows + 2 * frameWidth() + verticalScrollBar()->sizeHint().width()),
                hint.height()};
    }
};

// The text can still be selected and copied, but the user can't change it. MinWidth is a lower
// bound in pixels; the layout may make the field wider, and a caller may replace the bound
// afterwards, as the header does for the test time.
QLineEdit *ReadOnlyEdit(QWidget *Parent, QAnyStringView Name, int MinWidth)
{
    QLineEdit *edit = NamedEdit(Parent, Name);
    edit->setReadOnly(true);
    edit->setMinimumWidth(MinWidth);
    return edit;
}

// The map takes spare room in both directions and won't shrink below 240 by 200 unless the caller
// sets another minimum, as the groups page does. It is a child of Parent at once but shows in the
// right place only after the caller adds it to a layout.
TCombView *NamedMap(QWidget *Parent, QAnyStringView Name)
{
    auto *view = new TCombView(Parent);
    view->setObjectName(Name);
    view->setMinimumSize(240, 200);
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return view;
}

// The legend type appears only in the result, so callers must name it, as in
// NamedLegend<TRangeLegend>. It has to be a widget type that can be constructed from its parent
// alone.
template <class TLegend> TLegend *NamedLegend(QWidget *Parent, QAnyStringView Name)
{
    auto *legend = new TLegend(Parent);
    legend->setObjectName(Name);
    legend->setMinimumSize(40, 30);
    return legend;
}

// The grid is switched on here for the curves of both the plots page and the groups page. The
// minimum size is a starting value; a caller can fix the height afterwards.
TGraph2D *NamedPlot(QWidget *Parent, QAnyStringView Name)
{
    auto *plot = new TGraph2D(Parent);
    plot->setObjectName(Name);
    plot->setMinimumSize(160, 120);
    plot->SetGridEnabled(true);
    return plot;
}

// Down: the markers are set by hand.
QToolButton *LockButton(QWidget *Parent, QAnyStringView Name)
{
    auto *button = new QToolButton(Parent);
    button->setObjectName(Name);
    // Being checkable makes the button stay down after a click, so its checked state itself holds
    // the choice between manual and automatic marking. It starts up, which means automatic.
    button->setCheckable(true);
    button->setIcon(button->style()->standardIcon(QStyle::SP_DialogApplyButton));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The button shows an icon without text, so this tip is the one place where the two states are
    // explained to the user.
    button->setToolTip(
        TranslateText(QStringLiteral("Button down: curve marked manually. Button up: curve marked automatically.")));
    return button;
}

// Qt makes radio buttons with the same parent exclude one another. Alternatives must therefore be
// given the same Parent, and independent sets need parents of their own.
QRadioButton *NamedRadio(QWidget *Parent, QAnyStringView Name, const QString &Caption)
{
    auto *radio = new QRadioButton(Caption, Parent);
    radio->setObjectName(Name);
    return radio;
}

// Fills Page with a read-only table in which whole rows are selected, one at a time. It installs
// the page's layout, so Page must not have one yet: Qt refuses a second layout. A caller who wants
// more controls on the page has to fetch this layout, as the groups page does for its buttons.
TColorStringGrid *ValueTable(QWidget *Page, QAnyStringView Name)
{
    auto *layout = new QVBoxLayout(Page);
    layout->setContentsMargins(2, 2, 2, 2);
    auto *table = new TColorStringGrid(Page);
    table->setObjectName(Name);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // With both headers hidden, titles for columns or rows can be seen only if they are written
    // into cells of the table.
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    layout->addWidget(table, 1);
    return table;
}

// Makes the frame and hands its layout back through Grid, overwriting whatever the caller's
// pointer held. InfoRow then needs both. The group owns the layout, so the pointer is valid as
// long as the group keeps it.
QGroupBox *InfoGroup(QWidget *Parent, QAnyStringView Name, const QString &Title, QGridLayout *&Grid)
{
    auto *group = new QGroupBox(Title, Parent);
    group->setObjectName(Name);
    Grid = new QGridLayout(group);
    // Column 1 holds the values and takes the spare width; the captions in column 0 keep to what
    // they need.
    Grid->setColumnStretch(1, 1);
    return group;
}

// A caption and its value label in the next row of a parameter group.
QLabel *InfoRow(QGroupBox *Group, QGridLayout *Grid, QAnyStringView Name, const QString &Caption)
{
    // An empty grid layout already reports one row, so the count alone would leave row 0 blank.
    // The first call finds a count of 1 and nothing at 0,0 and uses row 0; the second finds a
    // count of 1 with that cell filled and uses row 1; the third finds 2 and uses row 2.
    const int row = Grid->rowCount() == 1 && !Grid->itemAtPosition(0, 0) ? 0 : Grid->rowCount();
    // The colon is added after the translation, so the translated texts must not bring one of
    // their own. The caption label is not returned; a caller who needs it has to take it from the
    // grid.
    QLabel *caption = CaptionLabel(Group, Caption + QStringLiteral(":"));
    // A long value breaks between its words rather than push the page wider than the window or
    // lose its end.
    QLabel *value = NamedLabel(Group, Name);
    value->setWordWrap(true);
    Grid->addWidget(caption, row, 0);
    Grid->addWidget(value, row, 1);
    return value;
}

// Sets only the ability to be checked. Whether an item excludes others depends on the action group
// the caller puts it in; without a group it toggles on its own.
QAction *CheckAction(QMenu *Menu, QAnyStringView Name, const QString &Caption)
{
    QAction *action = NamedAction(Menu, Name, Caption);
    action->setCheckable(true);
    return action;
}

} // namespace

// Has to run before other code uses the controls, since it and the builders it calls fill the
// member pointers. The window is split into a left column that takes the spare width and a right
// panel of fixed width.
void TfmAnalysis::CreateFrame()
{
    auto *central = new QWidget(this);
    central->setObjectName("pnClient");
    // The main window takes ownership of the central widget, and with it of the controls placed
    // below it.
    setCentralWidget(central);
    auto *outer = new QHBoxLayout(central);
    outer->setContentsMargins(4, 4, 4, 4);

    auto *left = new QWidget(central);
    left->setObjectName("pnLeft");
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    // The builders only create their panel as a child of the given parent and set the member. The
    // panel joins the layout in the line after the call, so the two must stay in this order:
    // before the call the member doesn't point to a panel.
    CreateHeader(left);
    leftLayout->addWidget(pnHeader);
    CreatePages(left);
    // The stretch of 1 gives the tabs the spare height of the column; the lines below keep their
    // own height.
    leftLayout->addWidget(pcView, 1);
    stSum = NamedLabel(left, "stSum");
    // Keeps one line of text plus 4 pixels free even while the label is empty, so the tabs above
    // don't change height when a text arrives or goes.
    stSum->setMinimumHeight(stSum->fontMetrics().height() + 4);
    leftLayout->addWidget(stSum);
    lbDescTestResult = NamedLabel(left, "lbDescTestResult", T("Enter examination result text:"));
    leftLayout->addWidget(lbDescTestResult);
    edDescTestResult = new QPlainTextEdit(left);
    edDescTestResult->setObjectName("edDescTestResult");
    // Four lines of text plus 12 pixels for the frame and margins: at a line spacing of 16 that is
    // 4 * 16 + 12 = 76. A text edit would otherwise try to grow and take height from the tabs;
    // longer texts scroll.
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
    // Sets 300 milliseconds between ticks. A new timer stands still, and it ticks only after
    // something starts it.
    SecTimer->setInterval(300);

    CreateMenus();
}

// Creates the controls first and sorts them into rows afterwards. Qt's default tab order follows
// the order of creation, not the place in the layout, so moving a creation line can change how the
// keyboard steps through the header.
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
    // Room for the longest test time with the age, so that the window's smallest size shows it.
    edCheckTime = ReadOnlyEdit(pnHeader, "edCheckTime", 150);
    // Replaces the minimum of 150 set one line above rather than adding to it. The width is
    // measured in the field's own font, so it follows the font size; the extra 16 pixels leave
    // room for frame and margins.
    edCheckTime->setMinimumWidth(
        edCheckTime->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000 00:00:00  (Age: 000)")) + 16);
    lbCheckType = NamedLabel(pnHeader, "lbCheckType", T("Response:"));
    cbCheckType = NamedCombo(pnHeader, "cbCheckType");
    cbCheckType->setMinimumWidth(80);
    lbChanSelect = NamedLabel(pnHeader, "lbChanSelect", T("Channel:"));
    cbChanSelect = NamedCombo(pnHeader, "cbChanSelect");
    cbChanSelect->setMinimumWidth(50);
    edChanName = NamedEdit(pnHeader, "edChanName");
    edChanName->setMinimumWidth(60);
    edChanName->setMaxLength(10); // the raw data keep ten characters of a name
    // Only the inner word is translated. The quotes and the ending are put around it, which gives
    // "Normal" chan in the untranslated form.
    cbIsNormal = NamedCheck(pnHeader, "cbIsNormal", QStringLiteral("\"") + T("Normal") + QStringLiteral("\" chan"));
    lbCheckDevice = NamedLabel(pnHeader, "lbCheckDevice", T("Stimulator:"));
    edCheckDevice = ReadOnlyEdit(pnHeader, "edCheckDevice", 100);
    btnExtraPlotView = NamedButton(pnHeader, "btnExtraPlotView", T("Extra Plot View"));

    // Three rows of their own, so that no row widens another's columns.
    auto *patient = new QHBoxLayout;
    // The row layouts are made without a parent and are adopted by the addLayout calls at the end.
    // The stretch factors must follow the adding of the widgets, because Qt looks the widget up in
    // the layout and changes nothing if it isn't there.
    AddWidgets(patient, {lbPatName, edPatName, lbAge, edAge, lbPatComment, edPatComment});
    // Name and diagnosis share the width at 2 to 3: where 500 pixels are left for the two fields,
    // the name gets about 200 and the diagnosis about 300, as long as their minimum widths allow
    // it.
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

// The pages are handed to pcView in the order Plots, 2D, 3D, Groups, Parameter, No Data, Images.
// Code that picks a page by number depends on this order; the page pointers don't.
void TfmAnalysis::CreatePages(QWidget *Parent)
{
    pcView = new QTabWidget(Parent);
    pcView->setObjectName("pcView");
    CreatePlotsPage();
    Create2D3DPages();
    CreateGroupsPage();
    CreateInfoPage();

    tsNoData = NamedPage(pcView, "tsNoData", T("No Data"));
    auto *noData = new QVBoxLayout(tsNoData);
    lbNotLoaded = NamedLabel(tsNoData, "lbNotLoaded", T("Data not loaded"));
    lbNotLoaded->setAlignment(Qt::AlignCenter);
    QFont big = lbNotLoaded->font();
    // The font is changed on a copy, so it has to be set back on the label to take effect. A label
    // font of 9 points becomes 18.
    big.setPointSize(big.pointSize() * 2);
    lbNotLoaded->setFont(big);
    noData->addWidget(lbNotLoaded, 1);

    CreateImagesPage();
}

// The map with its legends fills the left side, and the choices, the curve and the switches stand
// in a side column of fixed width. The controls of that column start as children of the page and
// change their parent at the end.
void TfmAnalysis::CreatePlotsPage()
{
    tsPlots = NamedPage(pcView, "tsPlots", T("Plots"));
    auto *plots = new QHBoxLayout(tsPlots);
    auto *mapColumn = new QVBoxLayout;
    cvPlots = NamedMap(tsPlots, "cvPlots");
    mapColumn->addWidget(cvPlots, 1);
    auto *legends = new QHBoxLayout;
    rlPlotsTime = NamedLegend<TRangeLegend>(tsPlots, "rlPlotsTime");
    rlPlotsVolt = NamedLegend<TRangeLegend>(tsPlots, "rlPlotsVolt");
    // The result-view text goes into the printout header; on the page "Static perimetry" beside
    // an ERG field reads as another examination, and the map's orientation labels say it.
    lbResView = NamedLabel(tsPlots, "lbResView");
    lbResView->hide();
    legends->addWidget(rlPlotsTime);
    legends->addWidget(rlPlotsVolt);
    legends->addStretch(1);
    mapColumn->addLayout(legends);
    plots->addLayout(mapColumn, 1);

    auto *side = new QVBoxLayout;
    lbPlotsViewType = NamedLabel(tsPlots, "lbPlotsViewType", T("Display Type"));
    // An entry's index is its place in this list: Plots is 0, Numbers 1, Values 2, Pseudo Colors
    // 3, and the three normal views are 4 to 6. Inserting or moving an entry shifts the numbers of
    // those after it.
    cbPlotsViewType = NamedCombo(tsPlots, "cbPlotsViewType",
                                 {T("Plots"), T("Numbers"), T("Values"), T("Pseudo Colors"), T("Normal Mean"),
                                  T("Normal Minima"), T("Normal Maxima")});
    cbPlotsViewType->setCurrentIndex(0);
    lbPlotsVals = NamedLabel(tsPlots, "lbPlotsVals");
    // A hidden widget keeps its place in the layout but takes no room, so the column closes up
    // until the label is shown. The same holds for mmCombInfo further down.
    lbPlotsVals->hide();
    scPlots = NamedPlot(tsPlots, "scPlots");
    lbPlotsBoxLegend = NamedLabel(tsPlots, "lbPlotsBoxLegend", T("Seg."));
    cbPlotsComb = NamedCombo(tsPlots, "cbPlotsComb");
    btnPlotsCombLocked = LockButton(tsPlots, "btnPlotsCombLocked");
    cbPlotsGrp = NamedCombo(tsPlots, "cbPlotsGrp");
    btnPlotsGrpLocked = LockButton(tsPlots, "btnPlotsGrpLocked");
    // A box and its lock button share a line, with the spare width going to the box. The upper
    // pair is for the comb, the lower one for the group.
    auto *comb = new QHBoxLayout;
    comb->addWidget(cbPlotsComb, 1);
    comb->addWidget(btnPlotsCombLocked);
    auto *grp = new QHBoxLayout;
    grp->addWidget(cbPlotsGrp, 1);
    grp->addWidget(btnPlotsGrpLocked);
    cbShowBaseLine = NamedCheck(tsPlots, "cbShowBaseLine", T("Show Baseline"));
    cbPlotsGrad = NamedCheck(tsPlots, "cbPlotsGrad", T("Show view angle scale"));
    cbPlotsRelToNorm = NamedCheck(tsPlots, "cbPlotsRelToNorm", T("Rel. to Normal"));
    btnFundus = NamedButton(tsPlots, "btnFundus", T("Image superposition"));
    mmCombInfo = new QPlainTextEdit(tsPlots);
    mmCombInfo->setObjectName("mmCombInfo");
    mmCombInfo->setReadOnly(true);
    mmCombInfo->hide();
    AddWidgets(side, {lbPlotsViewType, cbPlotsViewType, lbPlotsVals, scPlots, lbPlotsBoxLegend});
    side->addLayout(comb);
    side->addLayout(grp);
    AddWidgets(side, {cbShowBaseLine, cbPlotsGrad, cbPlotsRelToNorm, btnFundus, mmCombInfo});
    side->addStretch(1);
    auto *sideWidget = new QWidget(tsPlots);
    sideWidget->setObjectName("pnPlotsSide");
    // Makes sideWidget the parent of the controls in the column, including those in the nested
    // rows, though they were created as children of tsPlots. From here on hiding or disabling
    // sideWidget acts on them as well.
    sideWidget->setLayout(side);
    // The fixed 200 pixels keep the column steady whatever its texts are; a wider window gives the
    // gain to the map.
    sideWidget->setFixedWidth(200);
    side->setContentsMargins(0, 0, 0, 0);
    plots->addWidget(sideWidget);
}

// Both pages follow one pattern: the map takes the width, and beside it the colour legend stands
// above a box of display options. The 3D page adds a mode line above the map, a slope bar and
// three more switches.
void TfmAnalysis::Create2D3DPages()
{
    ts2D = NamedPage(pcView, "ts2D", QStringLiteral("2D"));
    auto *page2D = new QHBoxLayout(ts2D);
    cv2DComb = NamedMap(ts2D, "cv2DComb");
    cl2D = NamedLegend<TColorLegend>(ts2D, "cl2D");
    gb2DOptions = new QGroupBox(T("Display Options"), ts2D);
    gb2DOptions->setObjectName("gb2DOptions");
    auto *options2D = new QVBoxLayout(gb2DOptions);
    cb2DColored = NamedCheck(gb2DOptions, "cb2DColored", T("Colored"));
    cb2DAngles = NamedCheck(gb2DOptions, "cb2DAngles", T("Angles"));
    cb2DInterpolation = NamedCheck(gb2DOptions, "cb2DInterpolation", T("Interpolation"));
    AddWidgets(options2D, {cb2DColored, cb2DAngles, cb2DInterpolation});
    page2D->addWidget(cv2DComb, 1);
    auto *side2D = new QVBoxLayout;
    AddWidgets(side2D, {cl2D, gb2DOptions});
    // The legend takes the spare height, so the options box sits at the bottom of the column at
    // its natural size.
    side2D->setStretchFactor(cl2D, 1);
    page2D->addLayout(side2D);

    ts3D = NamedPage(pcView, "ts3D", QStringLiteral("3D"));
    auto *page3D = new QHBoxLayout(ts3D);
    auto *map3D = new QVBoxLayout;
    lb3DMode = NamedLabel(ts3D, "lb3DMode");
    cv3DComb = NamedMap(ts3D, "cv3DComb");
    map3D->addWidget(lb3DMode);
    map3D->addWidget(cv3DComb, 1);
    sb3DSlope = new QScrollBar(Qt::Vertical, ts3D);
    sb3DSlope->setObjectName("sb3DSlope");
    // The slope runs from 0 to 100 and starts in the middle at 50. On a vertical scroll bar 0 is
    // at the top, so moving the slider down raises the value.
    sb3DSlope->setRange(0, 100);
    sb3DSlope->setValue(50);
    cl3D = NamedLegend<TColorLegend>(ts3D, "cl3D");
    gb3DOptions = new QGroupBox(T("Display Options"), ts3D);
    gb3DOptions->setObjectName("gb3DOptions");
    auto *options3D = new QVBoxLayout(gb3DOptions);
    cb3DColored = NamedCheck(gb3DOptions, "cb3DColored", T("Colored"));
    cb3DAngles = NamedCheck(gb3DOptions, "cb3DAngles", T("Angles"));
    cb3DInterpolation = NamedCheck(gb3DOptions, "cb3DInterpolation", T("Interpolation"));
    cb3DTransparent = NamedCheck(gb3DOptions, "cb3DTransparent", T("Transparent"));
    cb3DColumns = NamedCheck(gb3DOptions, "cb3DColumns", T("Columns"));
    cb3DPlateaus = NamedCheck(gb3DOptions, "cb3DPlateaus", T("Plateaus"));
    AddWidgets(options3D, {cb3DColored, cb3DAngles, cb3DInterpolation, cb3DTransparent, cb3DColumns, cb3DPlateaus});
    page3D->addLayout(map3D, 1);
    page3D->addWidget(sb3DSlope);
    auto *side3D = new QVBoxLayout;
    AddWidgets(side3D, {cl3D, gb3DOptions});
    side3D->setStretchFactor(cl3D, 1);
    page3D->addLayout(side3D);
    // With this policy a right click makes the map emit customContextMenuRequested instead of
    // handling the menu event itself. A pop-up therefore appears only through a slot connected to
    // that signal.
    cv2DComb->setContextMenuPolicy(Qt::CustomContextMenu);
    cv3DComb->setContextMenuPolicy(Qt::CustomContextMenu);
}

// Puts the map, its display choice and the curve on the left and the value tables on the right.
// The tables' panel has a fixed width, so a change in the window's width goes to the map.
void TfmAnalysis::CreateGroupsPage()
{
    tsGrps = NamedPage(pcView, "tsGrps", T("Groups"));
    auto *groups = new QHBoxLayout(tsGrps);

    auto *plotPanel = new QWidget(tsGrps);
    plotPanel->setObjectName("pnGrpsPlot");
    auto *plotColumn = new QVBoxLayout(plotPanel);
    plotColumn->setContentsMargins(0, 0, 0, 0);
    cvGrps = NamedMap(plotPanel, "cvGrps");
    // Replaces the 240 by 200 from NamedMap with a smaller minimum, because this map shares its
    // page with a curve below it and a table panel 300 wide beside it.
    cvGrps->setMinimumSize(200, 160);
    cvGrps->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *kinds = new QHBoxLayout;
    rbGrpsPlots = NamedRadio(plotPanel, "rbGrpsPlots", T("Plots"));
    rbGrpsNumbers = NamedRadio(plotPanel, "rbGrpsNumbers", T("Numbers"));
    rbGrpsColors = NamedRadio(plotPanel, "rbGrpsColors", T("Pseudo Colors"));
    // One choice has to be set at the start, as none of the three is checked on creation. The
    // buttons share plotPanel as parent, so checking another one later clears this one.
    rbGrpsPlots->setChecked(true);
    kinds->addWidget(rbGrpsPlots);
    kinds->addWidget(rbGrpsNumbers);
    kinds->addWidget(rbGrpsColors);
    kinds->addStretch(1);
    auto *label = new QHBoxLayout;
    lbGrps = NamedLabel(plotPanel, "lbGrps");
    btnGrpsLocked = LockButton(plotPanel, "btnGrpsLocked");
    label->addWidget(lbGrps, 1);
    label->addWidget(btnGrpsLocked);
    btnGrpsLckd = LockButton(plotPanel, "btnGrpsLckd");
    btnGrpsLckd->setCheckable(false);
    btnGrpsLckd->hide();
    label->addWidget(btnGrpsLckd);
    scGrps = NamedPlot(plotPanel, "scGrps");
    // A fixed height leaves the rest of the column to the map, which has the stretch.
    scGrps->setFixedHeight(120);
    plotColumn->addWidget(cvGrps, 1);
    plotColumn->addLayout(kinds);
    plotColumn->addLayout(label);
    plotColumn->addWidget(scGrps);
    groups->addWidget(plotPanel, 1);

    auto *tablePanel = new QWidget(tsGrps);
    tablePanel->setObjectName("pnGrpsTables");
    tablePanel->setFixedWidth(300);
    auto *tableColumn = new QVBoxLayout(tablePanel);
    tableColumn->setContentsMargins(0, 0, 0, 0);
    pcBlocks = new QTabWidget(tablePanel);
    pcBlocks->setObjectName("pcBlocks");
    tsRings = NamedPage(pcBlocks, "tsRings", T("Rings"));
    tsQuadrants = NamedPage(pcBlocks, "tsQuadrants", T("Quadrants"));
    tsUserGroups = NamedPage(pcBlocks, "tsUserGroups", T("User Groups"));
    tsSegments = NamedPage(pcBlocks, "tsSegments", T("Segments"));
    sgRings = ValueTable(tsRings, "sgRings");
    sgQuads = ValueTable(tsQuadrants, "sgQuads");
    sgUsers = ValueTable(tsUserGroups, "sgUsers");
    sgCombs = ValueTable(tsSegments, "sgCombs");
    // Fetches the layout that ValueTable installed on this page, so the table must be created
    // before this line. If ValueTable used another kind of layout, the cast would give null and
    // the addLayout call below would fail.
    auto *users = qobject_cast<QVBoxLayout *>(tsUserGroups->layout());
    auto *userButtons = new QHBoxLayout;
    btnUsersAddAll = NamedButton(tsUserGroups, "btnUsersAddAll", T("Add all combs"));
    btnUsersClr = NamedButton(tsUserGroups, "btnUsersClr", T("Clear current group"));
    btnUsersClrAll = NamedButton(tsUserGroups, "btnUsersClrAll", T("Clear all groups"));
    for (QPushButton *b : {btnUsersAddAll, btnUsersClr, btnUsersClrAll})
        b->hide(); // their commands are in the pop-up of the groups map
    userButtons->addWidget(btnUsersAddAll);
    userButtons->addWidget(btnUsersClr);
    userButtons->addWidget(btnUsersClrAll);
    users->addLayout(userButtons);
    tableColumn->addWidget(pcBlocks, 1);

    gbSpecialGroups = new QGroupBox(T("Special groups"), tablePanel);
    gbSpecialGroups->setObjectName("gbSpecialGroups");
    auto *special = new QGridLayout(gbSpecialGroups);
    lbSUG = NamedLabel(gbSpecialGroups, "lbSUG", T("Load"));
    cbSUG = NamedCombo(gbSpecialGroups, "cbSUG");
    lbSUGNew = NamedLabel(gbSpecialGroups, "lbSUGNew", T("Save as new group:"));
    edSUG = NamedEdit(gbSpecialGroups, "edSUG");
    btnSaveSUG = NamedButton(gbSpecialGroups, "btnSaveSUG", T("Save grp"));
    btnDelSUG = NamedButton(gbSpecialGroups, "btnDelSUG", T("Delete grp"));
    // The grid has three columns. The caption for saving spans all of them and the name field
    // spans the first two, which puts the save button under the delete button in the third.
    special->addWidget(lbSUG, 0, 0);
    special->addWidget(cbSUG, 0, 1);
    special->addWidget(btnDelSUG, 0, 2);
    special->addWidget(lbSUGNew, 1, 0, 1, 3);
    special->addWidget(edSUG, 2, 0, 1, 2);
    special->addWidget(btnSaveSUG, 2, 2);
    special->setColumnStretch(1, 1);
    // Hiding the box hides its contents too, so the single controls need no hide call and appear
    // with the box when it is shown.
    gbSpecialGroups->hide();
    tableColumn->addWidget(gbSpecialGroups);
    stTotals = NamedLabel(tablePanel, "stTotals", T("Vals: Averages"));
    stTotals->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    tableColumn->addWidget(stTotals);
    groups->addWidget(tablePanel);
}

// Places three columns of equal stretch in a scroll area, so the page can be smaller than its
// contents. The rows appear in the order of the InfoRow calls, which matters for the position
// caption below.
void TfmAnalysis::CreateInfoPage()
{
    tsInfo = NamedPage(pcView, "tsInfo", T("Parameter"));
    auto *outer = new QVBoxLayout(tsInfo);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(tsInfo);
    scroll->setObjectName("sbInfo");
    // Lets the content widget follow the size of the visible area. Without it the three columns
    // would keep their own size and not spread over a wider page.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    // Created without a parent because setWidget makes the scroll area its owner.
    auto *content = new QWidget;
    content->setObjectName("pnInfo");
    scroll->setWidget(content);
    auto *columns = new QHBoxLayout(content);

    auto *left = new QVBoxLayout;
    lbExamRecno = NamedLabel(content, "lbExamRecno", QStringLiteral("# "));
    left->addWidget(lbExamRecno);
    // InfoGroup sets this pointer, so the InfoRow calls for the group must come after it. The
    // other groups filled by InfoRow repeat the same pattern with their own pointer.
    QGridLayout *check = nullptr;
    gbCheckParams = InfoGroup(content, "gbCheckParams", T("Check Parameters"), check);
    lbPerformed = InfoRow(gbCheckParams, check, "lbPerformed", T("Performed"));
    lbLastModified = InfoRow(gbCheckParams, check, "lbLastModified", T("Last Modified"));
    lbOperationMode = InfoRow(gbCheckParams, check, "lbOperationMode", T("Operation Mode"));
    lbChannels = InfoRow(gbCheckParams, check, "lbChannels", T("Channel(s)"));
    lbAverages = InfoRow(gbCheckParams, check, "lbAverages", T("Averages"));
    lbArtifactLevel = InfoRow(gbCheckParams, check, "lbArtifactLevel", T("Artifact Level"));
    lbPowerlineFreq = InfoRow(gbCheckParams, check, "lbPowerlineFreq", T("Powerline freq"));
    left->addWidget(gbCheckParams);
    QGridLayout *measure = nullptr;
    gbMeasure = InfoGroup(content, "gbMeasure", T("Measure"), measure);
    lbElectrodesType = InfoRow(gbMeasure, measure, "lbElectrodesType", T("Electrodes Type"));
    lbSampleFreq = InfoRow(gbMeasure, measure, "lbSampleFreq", T("Sample Frequ."));
    lbFrameFreq = InfoRow(gbMeasure, measure, "lbFrameFreq", T("Frame freq."));
    lbCurveLength = InfoRow(gbMeasure, measure, "lbCurveLength", T("Curve Length"));
    btnShowECFG = NamedButton(gbMeasure, "btnShowECFG", T("Electrode Data"));
    btnShowECFG->hide();
    // The four rows above fill rows 0 to 3, so rowCount gives 4, the next free row. The button
    // stands in the value column and is left aligned so that it isn't stretched to the column's
    // width.
    measure->addWidget(btnShowECFG, measure->rowCount(), 1, Qt::AlignLeft);
    left->addWidget(gbMeasure);
    left->addStretch(1);
    columns->addLayout(left, 1);

    auto *middle = new QVBoxLayout;
    QGridLayout *fixation = nullptr;
    gbFixation = InfoGroup(content, "gbFixation", T("Fixation"), fixation);
    lbFixType = InfoRow(gbFixation, fixation, "lbFixType", T("Type"));
    lbFixPos = InfoRow(gbFixation, fixation, "lbFixPos", T("Position"));
    // InfoRow returns the value label but not its caption, so the caption is read back from the
    // grid. The 1 means the second row: a row inserted before the position would make this pointer
    // refer to the wrong caption. It is named here because CaptionLabel was given no name.
    lbFixPosCaption = qobject_cast<QLabel *>(fixation->itemAtPosition(1, 0)->widget());
    lbFixPosCaption->setObjectName("lbFixPosCaption");
    middle->addWidget(gbFixation);
    QGridLayout *stimulation = nullptr;
    gbStimulation = InfoGroup(content, "gbStimulation", T("Stimulation"), stimulation);
    lbStimDevice = InfoRow(gbStimulation, stimulation, "lbStimDevice", T("Device"));
    lbPattern = InfoRow(gbStimulation, stimulation, "lbPattern", T("Pattern"));
    lbViewAngle = InfoRow(gbStimulation, stimulation, "lbViewAngle", T("View Angle"));
    lbDistortion = InfoRow(gbStimulation, stimulation, "lbDistortion", T("Distortion Factor"));
    lbStimColors = InfoRow(gbStimulation, stimulation, "lbStimColors", T("Stim. Colors"));
    middle->addWidget(gbStimulation);
    btnMeasParam = NamedButton(content, "btnMeasParam", T("Run new check with these parameters"));
    middle->addWidget(btnMeasParam);
    middle->addStretch(1);
    columns->addLayout(middle, 1);

    auto *right = new QVBoxLayout;
    gbAmplifier = new QGroupBox(T("Amplifier channels"), content);
    gbAmplifier->setObjectName("gbAmplifier");
    auto *amp = new QGridLayout(gbAmplifier);
    // Six channels with four labels each. Rows and arrays count from 0 while names and captions
    // count from 1, so the arrays behind the four members need at least six elements.
    for (int n = 0; n < 6; ++n) {
        // Joins a base name and the channel number: for n = 0 the base lbAmpChan gives lbAmpChan1,
        // and for n = 5 it gives lbAmpChan6.
        const auto name = [n](const char *Base) { return QStringLiteral("%1%2").arg(QLatin1String(Base)).arg(n + 1); };
        lbAmpChan[size_t(n)] = NamedLabel(gbAmplifier, name("lbAmpChan"), QStringLiteral("%1: ").arg(n + 1));
        lbAmpLowCut[size_t(n)] = NamedLabel(gbAmplifier, name("lbAmpLowCut"));
        lbAmpHighCut[size_t(n)] = NamedLabel(gbAmplifier, name("lbAmpHighCut"));
        lbAmpRange[size_t(n)] = NamedLabel(gbAmplifier, name("lbAmpRange"));
        // The order in this array is the order of the columns: channel number, low cut, high cut,
        // range.
        QLabel *row[] = {lbAmpChan[size_t(n)], lbAmpLowCut[size_t(n)], lbAmpHighCut[size_t(n)], lbAmpRange[size_t(n)]};
        for (int col = 0; col < 4; ++col)
            amp->addWidget(row[col], n, col);
    }
    right->addWidget(gbAmplifier);
    gbExamDoneBy = new QGroupBox(T("Examination done by"), content);
    gbExamDoneBy->setObjectName("gbExamDoneBy");
    auto *doneBy = new QGridLayout(gbExamDoneBy);
    edClinic = NamedEdit(gbExamDoneBy, "edClinic");
    edOperator = NamedEdit(gbExamDoneBy, "edOperator");
    edAddress = new QPlainTextEdit(gbExamDoneBy);
    edAddress->setObjectName("edAddress");
    // Three lines of text plus 12 pixels, for example 3 * 16 + 12 = 60 at a line spacing of 16.
    edAddress->setFixedHeight(3 * edAddress->fontMetrics().lineSpacing() + 12);
    doneBy->addWidget(CaptionLabel(gbExamDoneBy, T("Clinic")), 0, 0);
    doneBy->addWidget(edClinic, 0, 1);
    doneBy->addWidget(CaptionLabel(gbExamDoneBy, T("Operator")), 1, 0);
    doneBy->addWidget(edOperator, 1, 1);
    // Keeps the caption beside the first line of the address; by default it would be centred
    // against the height of the whole field.
    doneBy->addWidget(CaptionLabel(gbExamDoneBy, T("Address")), 2, 0, Qt::AlignTop);
    doneBy->addWidget(edAddress, 2, 1);
    right->addWidget(gbExamDoneBy);
    right->addStretch(1);
    columns->addLayout(right, 1);
}

// Thumbnails stand on the left and the large picture with its switches on the right. The width is
// shared through the pane's size hint and minimum, together with the stretch of the right part.
void TfmAnalysis::CreateImagesPage()
{
    tsImages = NamedPage(pcView, "tsImages", T("Images"));
    auto *images = new QHBoxLayout(tsImages);
    sbShots = new TShotsPane(tsImages);
    sbShots->setObjectName("sbShots");
    pnShots = new QWidget;
    pnShots->setObjectName("pnShots");
    // Gives 4 * 130 + 2 = 522 by 130 + 2 = 132. The scroll area isn't set to resize its content,
    // so this size stays until code changes it, and TShotsPane reads the width from it for its
    // hint.
    pnShots->resize(4 * 130 + 2, 130 + 2); // one row of thumbnails
    // The pane becomes the owner of pnShots, which was created without a parent.
    sbShots->setWidget(pnShots);
    // The four thumbnails of a row where the page is wide enough, at least two of them; the
    // large picture takes the rest.
    sbShots->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Two thumbnails plus the frames and the bar: 2 * 130 + 2 * 1 + 15 = 277 with a frame of 1 and
    // a bar of 15. The bar is counted because its policy keeps it visible, so its width is lost to
    // the pictures at any length of the list.
    sbShots->setMinimumWidth(2 * 130 + 2 * sbShots->frameWidth() + sbShots->verticalScrollBar()->sizeHint().width());
    // Preferred lets the layout use the width from sizeHint and go down to the minimum when the
    // page is narrow.
    sbShots->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    images->addWidget(sbShots);

    auto *view = new QVBoxLayout;
    imLarge = new TImage(tsImages);
    imLarge->setObjectName("imLarge");
    imLarge->SetStretch(true);
    imLarge->SetProportional(true);
    imLarge->SetCenter(true);
    imLarge->setMinimumSize(160, 160);
    imLarge->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // A child of the picture and in no layout, so it lies on top of the image, moves with it and
    // is clipped to it. No layout gives it a size; code that shows it must set its geometry.
    cvFundus = new TCombView(imLarge);
    cvFundus->setObjectName("cvFundus");
    cvFundus->hide();
    rlOverlay = NamedLegend<TRangeLegend>(tsImages, "rlOverlay");
    // The range legend is added to the line of colour buttons below and takes no room there while
    // hidden.
    rlOverlay->hide();
    auto *switches = new QHBoxLayout;
    cbOverlayCurves = NamedCheck(tsImages, "cbOverlayCurves", T("Curves"));
    cbOverlayGrid = NamedCheck(tsImages, "cbOverlayGrid", T("Grid"));
    cbOverlayNumbers = NamedCheck(tsImages, "cbOverlayNumbers", T("Numbers"));
    cbMeasure = NamedCheck(tsImages, "cbMeasure", T("Measure"));
    AddWidgets(switches, {cbOverlayCurves, cbOverlayGrid, cbOverlayNumbers, cbMeasure});
    switches->addStretch(1);
    auto *colours = new QHBoxLayout;
    btnOvlPlotColor = NamedButton(tsImages, "btnOvlPlotColor", T("Set plot color"));
    btnOvlGridColor = NamedButton(tsImages, "btnOvlGridColor", T("Set grid color"));
    AddWidgets(colours, {btnOvlPlotColor, btnOvlGridColor, rlOverlay});
    colours->addStretch(1);
    gbMeasureResult = new QGroupBox(T("Measure Result"), tsImages);
    gbMeasureResult->setObjectName("gbMeasureResult");
    auto *measure = new QHBoxLayout(gbMeasureResult);
    edImageMeasure = NamedEdit(gbMeasureResult, "edImageMeasure");
    // The user can select the result but not edit it; code can still set the text.
    edImageMeasure->setReadOnly(true);
    btnCopyImgResToRes = NamedButton(gbMeasureResult, "btnCopyImgResToRes", T("Copy to result text"));
    measure->addWidget(edImageMeasure, 1);
    measure->addWidget(btnCopyImgResToRes);
    gbMeasureResult->hide();
    view->addWidget(imLarge, 1);
    view->addLayout(switches);
    view->addLayout(colours);
    view->addWidget(gbMeasureResult);
    images->addLayout(view, 1);
}

// Stacks the logo, the analysis choice, the filters and the command buttons at a fixed width of
// 260. Only the filters have a stretch, so they take the spare height and the buttons stay at the
// bottom.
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
    // Six points above the label's normal size: 9 becomes 15. As the font is a copy, the change
    // shows only after setFont.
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
    // The caption and its box belong together, so both must be shown or hidden at once; otherwise
    // one of them would stand alone in the column.
    lbSubType->hide();
    cbSubType->hide();
    lbAnalyse = NamedLabel(gbAnalyse, "lbAnalyse");
    lbAnalyse->setWordWrap(true);
    lbAnalyse->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A fixed height keeps the filters below in place whatever the length of the wrapped text.
    lbAnalyse->setFixedHeight(79);
    AddWidgets(analyse, {cbAnalyse, lbSubType, cbSubType, lbAnalyse});
    right->addWidget(gbAnalyse);

    gbFilters = new QGroupBox(T("Filters"), pnRight);
    gbFilters->setObjectName("gbFilters");
    auto *filters = new QVBoxLayout(gbFilters);
    tvFilters = new QTreeWidget(gbFilters);
    tvFilters->setObjectName("tvFilters");
    tvFilters->setHeaderHidden(true);
    // Top-level entries are drawn without the expand mark and its indent, so the tree looks like a
    // plain list.
    tvFilters->setRootIsDecorated(false);
    tvFilters->setMinimumHeight(90);
    btnResetAll = NamedButton(gbFilters, "btnResetAll", T("&Reset All"));
    lbDSPFilters = NamedLabel(gbFilters, "lbDSPFilters", T("DSP filters:"));
    cbDSPFilters = NamedCombo(gbFilters, "cbDSPFilters");
    btnApplyDSP = NamedButton(gbFilters, "btnApplyDSP", T("Apply DSP Filter"));
    btnDefineDSP = NamedButton(gbFilters, "btnDefineDSP", T("Define DSP Filter"));
    btnGenNormals = NamedButton(gbFilters, "btnGenNormals", T("Gen Norm"));
    btnGenNormals->hide();
    // The tree takes the spare height of the box, and the box that of the panel, so a taller
    // window shows more filter entries.
    filters->addWidget(tvFilters, 1);
    AddWidgets(filters, {btnResetAll, lbDSPFilters, cbDSPFilters, btnApplyDSP, btnDefineDSP, btnGenNormals});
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
    // Fills the grid row by row with two buttons each: i = 3 goes to row 1, column 1, beside the
    // button for i = 2. The limit 8 must match the length of the list. The cast only removes the
    // const that the array adds, as the buttons themselves aren't const.
    for (int i = 0; i < 8; ++i)
        commands->addWidget(const_cast<QPushButton *>(order[i]), i / 2, i % 2);
    right->addLayout(commands);
}

// Builds the menu bar and three pop-ups. Some items carry a value in their data, and exclusive
// choices are tied together by action groups. The pop-ups have the window as parent but don't hang
// in the bar, so they need code to open them.
void TfmAnalysis::CreateMenus()
{
    // The main window creates its menu bar on the first call, so no bar has to be made or set
    // here.
    QMenuBar *bar = menuBar();
    bar->setObjectName("MainMenu");

    mnChecks = bar->addMenu(T("Ch&ecks"));
    mnChecks->setObjectName("mnChecks");
    miMeasure = NamedAction(mnChecks, "miMeasure", T("&Measure") + QStringLiteral("..."));
    QFont bold = miMeasure->font();
    bold.setBold(true); // the default entry
    miMeasure->setFont(bold);
    miNew = NamedAction(mnChecks, "miNew", T("&New"));
    // The object name differs from the member's name here and for several pop-up items such as
    // scmAuto and P3DRelativ. A search by object name has to use the string given here.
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
    // Its items follow the analysis box each time the menu opens.
    agKinds = new QActionGroup(this);

    mnResultView = bar->addMenu(T("Result View"));
    mnResultView->setObjectName("mnResultView");
    // An action group is exclusive by default: checking one view clears the other. Neither is
    // checked here, so no view is marked until code or the user picks one.
    agResultView = new QActionGroup(this);
    miStaticPerimetry = CheckAction(mnResultView, "miStaticPerimetry", T("Static perimetry"));
    miRetinaView = CheckAction(mnResultView, "miRetinaView", T("Retina view"));
    agResultView->addAction(miStaticPerimetry);
    agResultView->addAction(miRetinaView);

    mnFilters = bar->addMenu(T("&Filters"));
    mnFilters->setObjectName("mnFilters");
    // The step items follow the tree each time the menu opens.
    mnFilters->addSeparator();
    miResetFilters = NamedAction(mnFilters, "miResetFilters", T("&Reset"));
    miResetFilters->setData(-1);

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
    miViewDFT = NamedAction(mnSetup, "miViewDFT", T("View DFT-Results (NL)"));
    miNormalGeneration = NamedAction(mnSetup, "miNormalGeneration", T("Normal Generation"));
    miNormalGeneration->setVisible(false);
    miSaveTypical = NamedAction(mnSetup, "miSaveTypical", T("Save as \"Typical Values\""));
    miUseTypical = CheckAction(mnSetup, "miUseTypical", T("Use typical values as normal if available"));

    mnRelative = bar->addMenu(T("Relative Views"));
    mnRelative->setObjectName("mnRelative");
    // Stays out of the group below, so it can be on or off together with whichever 2D/3D view is
    // chosen.
    miPlotsRelative = CheckAction(mnRelative, "miPlotsRelative", T("Plots Relative To Plots Normal Value"));
    mnRelative->addSeparator();
    // The seven views, one of them always chosen; the data are the views' tags.
    agRelative = new QActionGroup(this);
    miNormalRefOff = CheckAction(mnRelative, "miNormalRefOff", T("2D/3D Normal Reference Off"));
    // Hidden from the user but still a member of the group, so code can check it, which clears the
    // visible views.
    miNormalRefOff->setVisible(false);
    miRelNormal = CheckAction(mnRelative, "miRelNormal", T("2D/3D Relative To Normal "));
    // Checked before it joins the group, which takes an already checked action as its current one.
    // The menu thus starts with this view chosen.
    miRelNormal->setChecked(true);
    miLimitCheck = CheckAction(mnRelative, "miLimitCheck", T("2D/3D Limit Check Against Min/Max Of Normal DB Record"));
    miDiffNormal = CheckAction(mnRelative, "miDiffNormal", T("2D/3D Shows The Difference Result / Normal DB  Mean"));
    miNormalOnly = CheckAction(mnRelative, "miNormalOnly", T("Show Normal DB Record Only"));
    miRelReference = CheckAction(mnRelative, "miRelReference", T("Relative to Reference Record"));
    miReferenceOnly = CheckAction(mnRelative, "miReferenceOnly", T("Show Reference Record Only"));
    // The first five views have tags of their own, 1 to 5, but the two reference views share 0.
    // The tag can't tell those two apart; code has to compare the action itself.
    const std::pair<QAction *, int> views[] = {{miNormalRefOff, 1}, {miRelNormal, 2},  {miLimitCheck, 3},
                                               {miDiffNormal, 4},   {miNormalOnly, 5}, {miRelReference, 0},
                                               {miReferenceOnly, 0}};
    for (const auto &[item, tag] : views) {
        item->setData(tag);
        agRelative->addAction(item);
    }
    mnRelative->addSeparator();
    miDeactivateReference = NamedAction(mnRelative, "miDeactivateReference", T("Deactivate Reference Check"));
    mnNormRestrictions = mnRelative->addMenu(T("Normal DB Optional Search Restrictions"));
    mnNormRestrictions->setObjectName("mnNormRestrictions");
    // The three restrictions belong to no group, so they can be combined freely.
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
    // The group belongs to the pop-up and is destroyed with it, so no member is needed to hold it.
    auto *zooms = new QActionGroup(ScopePopup);
    // ZoomItems sets the number of passes in the loop below, so this list must have at least as
    // many entries as that array; the last index would otherwise read past its end.
    const int zoomTags[] = {50, 100, 200, 500, 1000};
    for (size_t i = 0; i < ZoomItems.size(); ++i) {
        const int zoom = zoomTags[i];
        // The value 200 gives the object name Z200, the caption 200% and the data 200, so a
        // handler can read the zoom from the item and needs no table.
        ZoomItems[i] = CheckAction(ScopePopup, QStringLiteral("Z%1").arg(zoom), QString::number(zoom) + "%");
        ZoomItems[i]->setData(zoom);
        zooms->addAction(ZoomItems[i]);
    }
    ScopePopup->addSeparator();
    auto *grids = new QActionGroup(ScopePopup);
    const char *const gridNames[] = {"None", "Lines", "Dots"};
    const char *const gridObjects[] = {"ZNone", "ZLines", "ZDots"};
    for (size_t tag = 0; tag < GridItems.size(); ++tag) {
        GridItems[tag] = CheckAction(ScopePopup, gridObjects[tag], T(gridNames[tag]));
        GridItems[tag]->setData(int(tag));
        grids->addAction(GridItems[tag]);
    }
    ScopePopup->addSeparator();
    // The marker items are in no group, so several can be checked together. The index is the
    // marker's number: a is 0, b is 1, c is 2.
    MarkerItems[0] = CheckAction(ScopePopup, "AMarker", T("N1(a)-Marker / blue"));
    MarkerItems[1] = CheckAction(ScopePopup, "BMarker", T("P1(b)-Marker / yellow"));
    MarkerItems[2] = CheckAction(ScopePopup, "CMarker", T("N2(c)-Marker / white"));
    miAutomatic = CheckAction(ScopePopup, "scmAuto", T("Automatic"));
    // Automatic marking is on at the start, which matches the lock buttons being up when they are
    // created.
    miAutomatic->setChecked(true);
    ScopePopup->addSeparator();
    ZRunDSP1 = NamedAction(ScopePopup, "ZRunDSP1", T("Run DSP"));

    PopupMenu3D = new QMenu(this);
    PopupMenu3D->setObjectName("PopupMenu3D");
    miFullScaleZoom = CheckAction(PopupMenu3D, "P3DFullScaleZoom", T("Full Scale Zoom"));
    // Ties the two choices together so that checking one clears the other. Both are invisible at
    // first, so the pop-up opens with just the zoom entry until code shows them.
    auto *diff = new QActionGroup(this);
    miRelative = CheckAction(PopupMenu3D, "P3DRelativ", T("Relative"));
    miDifference = CheckAction(PopupMenu3D, "P3DDifference", T("Difference"));
    diff->addAction(miRelative);
    diff->addAction(miDifference);
    miRelative->setVisible(false);
    miDifference->setVisible(false);

    // Its first three entries have the same captions as the hidden buttons under the user groups
    // table, so a change of wording has to be made in both places.
    PopupUsrGrp = new QMenu(this);
    PopupUsrGrp->setObjectName("PopupUsrGrp");
    UGAddAllCombs = NamedAction(PopupUsrGrp, "UGAddAllCombs", T("Add all combs"));
    UGClearCurrent = NamedAction(PopupUsrGrp, "UGClearCurrent", T("Clear current group"));
    UGClearAll = NamedAction(PopupUsrGrp, "UGClearAll", T("Clear all groups"));
    PopupUsrGrp->addSeparator();
    UGSpecialGroups = PopupUsrGrp->addMenu(T("Special groups"));
    UGSpecialGroups->setObjectName("UGSpecialGroups");
    UGDartboardS1 = NamedAction(UGSpecialGroups, "UGDartboardS1", T("Dartboard S1"));
    UGDartboardS2 = NamedAction(UGSpecialGroups, "UGDartboardS2", T("Dartboard S2"));
    UGDartboardR1 = NamedAction(UGSpecialGroups, "UGDartboardR1", T("Dartboard R1"));
    UGDartboardR2 = NamedAction(UGSpecialGroups, "UGDartboardR2", T("Dartboard R2"));
    PopupUsrGrp->addSeparator();
    // Checkable and in no group, so it keeps its state as a setting, unlike the entries above it,
    // which are plain commands.
    UGSelecttoallChannels = CheckAction(PopupUsrGrp, "UGSelecttoallChannels", T("Select to all channels"));
}

} // namespace mfwindows
