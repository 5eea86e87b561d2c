// The Groups page: the results per segment, ring, quadrant and user group in four grids, the
// board coloured by group and the curves of the chosen entries with draggable markers.

#include "common/controls/color_string_grid.h"
#include "common/controls/named_controls.h"
#include "common/convert/scale_steps.h"
#include "common/convert/si_text.h"
#include "common/plot/graph2d.h"
#include "common/translate/translate.h"
#include "perimetry/analysis/analysis_form.h"
#include "perimetry/controls/dart_view.h"
#include "perimetry/record/scan_data.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace perimetry {

namespace {

QString T(const char *Text)
{
    return TranslateText(QString::fromUtf8(Text));
}

// One past kGroupRows, so the preview curve has a row of its own that no ring, quadrant or user
// group can take. The loop that hides left-over rows stops at kGroupRows, so this row has to be
// hidden separately.
constexpr int kPreviewRow = 9;
constexpr int kGroupRows = 8;

// Stores the text twice: in the hidden row 0, where FitColumns reads it to measure the column, and
// in the header item, which is what the user sees. Setting only one of them would give a column
// width that doesn't match its visible heading.
void SetHeading(TColorStringGrid &Grid, int Col, const QString &Text)
{
    Grid.SetCells(Col, 0, Text);
    Grid.setHorizontalHeaderItem(Col, new QTableWidgetItem(Text));
}

// Every heading and value whole: the columns as wide as their widest text.
void FitColumns(TColorStringGrid &Grid)
{
    // Cells and header can have different fonts, so each is measured with its own.
    const QFontMetrics cells(Grid.font());
    const QFontMetrics heads(Grid.horizontalHeader()->font());
    const int margin = 2 * Grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &Grid) + 10;
    for (int col = 0; col < Grid.ColCount(); ++col) {
        const int headMargin = 2 * Grid.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &Grid) + 14;
        // The heading sets the starting width with the larger of the two margins, and the rows
        // below can only widen it. A heading of 60 pixels with a margin of 20 gives 80, and a cell
        // text of 75 with a margin of 14 then raises it to 89.
        int width = heads.horizontalAdvance(Grid.Cells(col, 0)) + std::max(margin, headMargin);
        for (int row = 1; row < Grid.RowCount(); ++row)
            width = std::max(width, cells.horizontalAdvance(Grid.Cells(col, row)) + margin);
        // The lower limit of 30 pixels keeps a column visible and clickable when its texts are
        // empty or very short.
        Grid.setColumnWidth(col, std::max(width, 30));
    }
}

// The grid's first shown row (row 0, the heading, is hidden) and scrolling it to the top.
int TopRow(const TColorStringGrid &Grid)
{
    // The scroll bar counts shown rows from 0 and the hidden heading isn't among them, so value 0
    // means row 1 and value 25 means row 26.
    return Grid.verticalScrollBar()->value() + 1;
}
// The inverse of TopRow: row 26 sets the value 25. Row 0 or less goes to the very top.
void ScrollToRow(TColorStringGrid &Grid, int Row)
{
    Grid.verticalScrollBar()->setValue(std::max(Row - 1, 0));
}

// Rows includes the heading row, so a grid for 6 rings needs 7. The function also gives Page its
// layout, so it can be used once per page.
TColorStringGrid *MakeGrid(QWidget *Page, QAnyStringView Name, int Rows, const QString &First)
{
    auto *grid = Named(new TColorStringGrid(Page), Name);
    grid->SetColCount(6);
    grid->SetRowCount(Rows);
    grid->SetFixedRows(1);
    grid->SetFixedCols(0);
    // The heading row stays in the grid's cells and is shown as the header, which stays in
    // place while the rows scroll.
    grid->horizontalHeader()->setVisible(true);
    // The user can't drag the columns; their widths come from the code alone, first from the table
    // below and later from FitColumns.
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setVisible(false);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    const int widths[6] = {30, 80, 56, 56, 56, 56};
    for (int c = 0; c < 6; ++c)
        grid->setColumnWidth(c, widths[c]);
    // Column 1 shows the result of the current analysis kind under the kind's short name; the
    // amplitudes are the waves from marker to marker with their sign, named as the window's sum
    // and the printed amplitude table name them, so that an amplitude kind's result and its
    // wave never stand under the same heading.
    const QString heads[6] = {First,
                              QString(),
                              QStringLiteral("P1-Wave[\u00b5V]"),
                              QStringLiteral("N1-Wave[\u00b5V]"),
                              QStringLiteral("PeT.N1[ms]"),
                              QStringLiteral("PeT.P1[ms]")};
    for (int c = 0; c < 6; ++c)
        SetHeading(*grid, c, heads[c]);
    // Hidden but still filled: FitColumns goes on reading the headings from here, and data row r
    // stays at grid row r, so a row number equals the segment or group number.
    grid->setRowHidden(0, true);
    auto *column = new QVBoxLayout(Page);
    column->setContentsMargins(2, 2, 2, 2);
    column->addWidget(grid);
    return grid;
}

} // namespace

// Builds the widgets and connects them but reads no examination data. SetupGroupsPage and
// ShowGroupsPage fill them later, so this must have run before either of them.
QWidget *TfmAnalysis::CreateGroupsPage()
{
    auto *row = new QHBoxLayout(tsGroups);
    auto *left = new QVBoxLayout;
    dvGrps = Named(new TDartView(tsGroups), "dvGrps");
    left->addWidget(dvGrps, 1);
    auto *views = new QGridLayout;
    rbGrpsViewPlots = Named(new QRadioButton(T("Plots"), tsGroups), "rbGrpsViewPlots");
    rbGrpsViewNumbers = Named(new QRadioButton(T("Numbers"), tsGroups), "rbGrpsViewNumbers");
    rbGrpsViewCols = Named(new QRadioButton(T("Pseudo Colors"), tsGroups), "rbGrpsViewCols");
    rbGrpsViewValues = Named(new QRadioButton(T("Values"), tsGroups), "rbGrpsViewValues");
    // Checking a button from code doesn't emit clicked, so the view mode itself is first applied
    // when SetupGroupsPage calls GrpsCombFlagsChange.
    rbGrpsViewNumbers->setChecked(true);
    int at = 0;
    for (QRadioButton *b : {rbGrpsViewPlots, rbGrpsViewNumbers, rbGrpsViewCols, rbGrpsViewValues}) {
        views->addWidget(b, at / 2, at % 2);
        ++at;
        connect(b, &QRadioButton::clicked, this, [this, b] { GrpsCombFlagsChange(b); });
    }
    left->addLayout(views);
    row->addLayout(left, 1);

    auto *rightWidget = Named(new QWidget(tsGroups), "pnlGroupsRight");
    rightWidget->setFixedWidth(380);
    auto *right = new QVBoxLayout(rightWidget);
    right->setContentsMargins(0, 0, 0, 0);
    pcBlocks = Named(new QTabWidget(rightWidget), "pcBlocks");
    tsSegments = NamedPage(pcBlocks, "tsSegments", T("Segments"));
    tsRings = NamedPage(pcBlocks, "tsRings", T("Rings"));
    tsQuads = NamedPage(pcBlocks, "tsQuads", T("Quadrants"));
    tsUsers = NamedPage(pcBlocks, "tsUsers", T("User Groups"));
    // Each row count is the number of entries plus the heading: 58 segments, 6 rings, 4 quadrants
    // and 8 user groups.
    sgCombs = MakeGrid(tsSegments, "sgCombs", 59, T("Seg."));
    sgRings = MakeGrid(tsRings, "sgRings", 7, T("Ring"));
    sgQuads = MakeGrid(tsQuads, "sgQuads", 5, T("Quad."));
    sgUsers = MakeGrid(tsUsers, "sgUsers", 9, T("Group"));
    sgUsers->setContextMenuPolicy(Qt::CustomContextMenu);
    right->addWidget(pcBlocks, 3);

    gbSpecialUG = Named(new QGroupBox(T("Special groups"), rightWidget), "gbSpecialUG");
    auto *special = new QGridLayout(gbSpecialUG);
    cbSUG = NamedCombo(gbSpecialUG, "cbSUG");
    edSUG = NamedEdit(gbSpecialUG, "edSUG");
    btnSaveSUG = NamedButton(gbSpecialUG, "btnSaveSUG", T("Save grp"));
    btnDelSUG = NamedButton(gbSpecialUG, "btnDelSUG", T("Delete grp"));
    special->addWidget(CaptionLabel(gbSpecialUG, T("Load")), 0, 0);
    special->addWidget(cbSUG, 0, 1);
    special->addWidget(btnDelSUG, 0, 2);
    special->addWidget(CaptionLabel(gbSpecialUG, T("Save as group:")), 1, 0);
    special->addWidget(edSUG, 1, 1);
    special->addWidget(btnSaveSUG, 1, 2);
    special->setColumnStretch(1, 1);
    gbSpecialUG->setVisible(false);
    right->addWidget(gbSpecialUG);

    auto *legend = new QHBoxLayout;
    lbGrpsScopeLegend = NamedLabel(rightWidget, "lbGrpsScopeLegend", T("Segment %1").arg(29));
    btnGrpsLocked = NamedButton(rightWidget, "btnGrpsLocked", T("Manual"));
    btnGrpsLocked->setCheckable(true);
    legend->addWidget(lbGrpsScopeLegend, 1);
    legend->addWidget(btnGrpsLocked);
    right->addLayout(legend);
    scGrps = Named(new TGraph2D(rightWidget), "scGrps");
    scGrps->setMinimumHeight(150);
    scGrps->SetGridEnabled(true);
    right->addWidget(scGrps, 3);
    row->addWidget(rightWidget);

    // This signal also comes when code changes the page, which is why SetupGroupsPage blocks it.
    connect(pcBlocks, &QTabWidget::currentChanged, this, [this] { pcBlocksChange(pcBlocks); });
    // cellClicked comes from the mouse only, so the setCurrentCell calls in FillGroupGrids and
    // SegSelected don't run the click handlers again.
    connect(sgCombs, &QTableWidget::cellClicked, this, [this] { sgCombsClick(sgCombs); });
    // The scroll bar reports scrolling done by code as well. Each place that scrolls this grid
    // from code therefore blocks its signals first.
    connect(sgCombs->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { sgCombsTopLeftChanged(sgCombs); });
    connect(sgRings, &QTableWidget::cellClicked, this, [this] { sgRingsClick(sgRings); });
    connect(sgQuads, &QTableWidget::cellClicked, this, [this] { sgQuadsClick(sgQuads); });
    connect(sgUsers, &QTableWidget::cellClicked, this, [this] { sgUsersClick(sgUsers); });
    // A scroll area reports the position relative to its viewport, not to its frame and header, so
    // the mapping to the screen has to start from the viewport.
    connect(sgUsers, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &At) { PopupUsrGrp->popup(sgUsers->viewport()->mapToGlobal(At)); });
    dvGrps->OnSegClick = [this](QObject *Sender, Qt::MouseButton Button, int Seg, int, int) {
        SegSelected(Sender, Button, Seg);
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
    // The button is checkable and has already changed its state when clicked arrives, so the
    // handler reads the new state from isChecked.
    connect(btnGrpsLocked, &QPushButton::clicked, this, [this] { btnGrpsLockedClick(btnGrpsLocked); });
    connect(cbSUG, &QComboBox::activated, this, [this] { cbSUGChange(cbSUG); });
    SetExitHandler(edSUG, [this](QObject *Sender) { edSUGExit(Sender); });
    connect(btnSaveSUG, &QPushButton::clicked, this, [this] { btnSaveSUGClick(btnSaveSUG); });
    connect(btnDelSUG, &QPushButton::clicked, this, [this] { btnDelSUGClick(btnDelSUG); });
    return tsGroups;
}

// Puts the page back to its starting state: rings shown, the middle segment chosen, no drag and no
// preview. ShowGroupsPage refreshes the same views but keeps the user's selection.
void TfmAnalysis::SetupGroupsPage()
{
    const int segments = BoardSegments();
    FGroupsKind = 1;
    {
        // With the signal blocked pcBlocksChange doesn't run, so the kind and the visibility of
        // the special groups box are set by hand here. FGroupsKind = 1 must match the rings page.
        const QSignalBlocker quiet(pcBlocks);
        pcBlocks->setCurrentWidget(tsRings);
    }
    gbSpecialUG->setVisible(false);
    // With 58 segments this is 59 / 2 = 29. The window of four curves then starts at 26 and shows
    // 26 to 29, with the chosen segment last.
    FGroupsSegment = (segments + 1) / 2;
    FGroupsTop = std::max(FGroupsSegment - 3, 1);
    FGroupsRing = FGroupsQuad = FGroupsUser = 1;
    FGroupsDragging = false;
    FGroupsPreview = 0;
    dvGrps->SetPlotCount(FData->GetCurveLength());
    GrpsCombFlagsChange(nullptr);
    SetTimeGrid(*scGrps);
    HideRow(*scGrps, kPreviewRow);
    // Without a usable channel the selection and view mode are reset all the same; just the parts
    // that read results are skipped.
    if (!ChannelReady()) return;
    SetBoardCurveScale(*dvGrps, false);
    SetBoardCurves(*dvGrps);
    FillGroupGrids();
    ShowGroupsColors();
    ShowGroupsCurves();
}

// The mode follows from the checked button, not from Sender. Sender only tells a user's click,
// which needs a repaint, from the call during setup, which passes null. Numbers is also the
// fallback when none of the other three is checked.
void TfmAnalysis::GrpsCombFlagsChange(QObject *Sender)
{
    if (rbGrpsViewPlots->isChecked()) {
        dvGrps->SetViewMode(dvmPlots);
        dvGrps->SetShowFlags({dsfColored, dsfOutlines});
    } else if (rbGrpsViewCols->isChecked()) {
        dvGrps->SetViewMode(dvmBlank);
        dvGrps->SetShowFlags({dsfColored, dsfVColors, dsfOutlines});
    } else if (rbGrpsViewValues->isChecked()) {
        dvGrps->SetViewMode(dvmValues);
        dvGrps->SetShowFlags({dsfColored, dsfOutlines, dsfPlotVal});
    } else {
        dvGrps->SetViewMode(dvmBlank);
        dvGrps->SetShowFlags({dsfColored, dsfNumbers, dsfOutlines});
    }
    if (Sender) dvGrps->update();
}

// The full refresh after results or settings have changed. ShowGroupsCurves takes its scale from
// the plot range of dvGrps, so the board is brought up to date before the curves are drawn.
void TfmAnalysis::ShowGroupsPage()
{
    if (!ChannelReady()) return;
    SetBoardCurveScale(*dvGrps, false);
    SetBoardCurves(*dvGrps);
    SetBoardValueRange(*dvGrps);
    FillSegmentValues(*dvGrps);
    dvGrps->SetValDigits(FValueDigits);
    FillGroupGrids();
    ShowGroupsColors();
    ShowGroupsCurves();
}

// Rewrites all four grids whichever page is in front, so changing the page needs no refill.
// Selection and scroll position are then restored from the FGroups fields, which hold the real
// state; the grids merely show it.
void TfmAnalysis::FillGroupGrids()
{
    if (!ChannelReady()) return;
    TScanData &d = *FData;
    const int c = CurrentChannel();
    const int k = CurrentKind();
    const QString unit = FUnitTexts[size_t(k)];
    // The result column changes its meaning with the analysis kind, so its heading is rebuilt at
    // each fill from the kind's short name and unit.
    const QString head = TranslateText(QString::fromUtf8(kKinds[size_t(k)].ShortName)) + QStringLiteral(" [") + unit +
                         QStringLiteral("]");
    auto fixed = [this](double Value) { return FixedText(Value, FMarkerDigits); };
    // Peak times are kept in seconds: 0.0354 is shown as 35.4.
    auto ms = [](double Seconds) { return FixedText(Seconds * 1000.0, 1); };
    for (TColorStringGrid *grid : {sgCombs, sgRings, sgQuads, sgUsers})
        SetHeading(*grid, 1, head);
    const int segments = BoardSegments();
    for (int s = 1; s < sgCombs->RowCount(); ++s) {
        // The grid keeps its 58 rows on a board with fewer segments. The surplus rows are emptied
        // so that no values of an earlier board remain in them.
        if (s > segments) {
            for (int col = 0; col < 6; ++col)
                sgCombs->SetCells(col, s, QString());
            continue;
        }
        sgCombs->SetCells(0, s, QString::number(s));
        sgCombs->SetCells(1, s, FormatValue(d.GetCombResult(c, s)));
        // Wave values are in volts and the headings in microvolts, hence the factor 1e6. Wave 2
        // belongs under P1 and wave 1 under N1, so the indexes run against the column order.
        sgCombs->SetCells(2, s, fixed(d.GetCombWaveValue(c, s, 2) * 1e6));
        sgCombs->SetCells(3, s, fixed(d.GetCombWaveValue(c, s, 1) * 1e6));
        sgCombs->SetCells(4, s, ms(d.GetCombWaveValue(c, s, 10)));
        sgCombs->SetCells(5, s, ms(d.GetCombWaveValue(c, s, 11)));
    }
    // Pairs each grid with the number of its first group. Rings are groups 2 to 7, quadrants 8 to
    // 11, and user groups start at kFirstUserGroup. GroupsSelectedGroup and ShowGroupsCurves rely
    // on the same numbering.
    const std::pair<TColorStringGrid *, int> grids[] = {{sgRings, 2}, {sgQuads, 8}, {sgUsers, kFirstUserGroup}};
    for (const auto &[grid, first] : grids)
        for (int r = 1; r < grid->RowCount(); ++r) {
            // Row 3 of the rings grid is group 2 + 3 - 1 = 4, and row 4 of the quadrants grid is
            // group 11.
            const int g = first + r - 1;
            const int members = d.GetGroupCombCount(c, g);
            // A group without members has no result to show; its row is emptied, including the
            // number in the first column.
            if (members == 0) {
                for (int col = 0; col < 6; ++col)
                    grid->SetCells(col, r, QString());
                continue;
            }
            // When totals are wanted, the two wave amplitudes are multiplied by the member count:
            // 0.5 µV in a group of 12 is shown as 6 µV. The peak times are not multiplied, and the
            // result in column 1 is used as GetGroupResult returns it.
            const double factor = d.GetGroupTotals() ? members : 1;
            grid->SetCells(0, r, QString::number(r));
            grid->SetCells(1, r, FormatValue(d.GetGroupResult(c, g)));
            grid->SetCells(2, r, fixed(d.GetGroupWaveValue(c, g, 2) * factor * 1e6));
            grid->SetCells(3, r, fixed(d.GetGroupWaveValue(c, g, 1) * factor * 1e6));
            grid->SetCells(4, r, ms(d.GetGroupWaveValue(c, g, 10)));
            grid->SetCells(5, r, ms(d.GetGroupWaveValue(c, g, 11)));
        }
    for (TColorStringGrid *grid : {sgCombs, sgRings, sgQuads, sgUsers})
        FitColumns(*grid);
    // Without the blocker, scrolling here would run sgCombsTopLeftChanged, which overwrites
    // FGroupsTop and redraws in the middle of the refill. setCurrentCell may itself scroll to
    // reach the cell, so ScrollToRow has to come after it.
    const QSignalBlocker quiet(sgCombs->verticalScrollBar());
    sgCombs->setCurrentCell(FGroupsSegment, 0);
    ScrollToRow(*sgCombs, FGroupsTop);
    sgRings->setCurrentCell(FGroupsRing, 0);
    sgQuads->setCurrentCell(FGroupsQuad, 0);
    sgUsers->setCurrentCell(FGroupsUser, 0);
}

// Turns the selected row of the current page into a group number: ring 3 is group 4, quadrant 2 is
// group 9. On the segments page the answer is 0, which callers test to tell that no group is
// selected.
int TfmAnalysis::GroupsSelectedGroup() const
{
    switch (FGroupsKind) {
    case 1: return 1 + FGroupsRing;
    case 2: return 7 + FGroupsQuad;
    case 3: return kFirstUserGroup - 1 + FGroupsUser;
    default: return 0;
    }
}

void TfmAnalysis::ShowGroupsColors()
{
    if (!ChannelReady()) return;
    const int c = CurrentChannel();
    const int segments = BoardSegments();
    // All segments first get the neutral button colour, so those in no group stay plain and
    // colours from the previous page disappear.
    dvGrps->SetSegColors(TDartSegSet::Range(1, TDartView::MaxSegs), QColorToTColor(palette().color(QPalette::Button)));
    // The colour index is the row number, the same one ShowGroupsCurves uses, so a group has one
    // colour on the board and in the plot. The groups are painted in ascending order, so a segment
    // that belongs to user groups 2 and 5 ends up in the colour of 5.
    if (FGroupsKind == 1)
        for (int r = 1; r <= 6; ++r)
            dvGrps->SetSegColors(ToDartSet(FData->GetGroupCombs(c, 1 + r), segments), TScanData::GetGroupColor(r));
    else if (FGroupsKind == 2)
        for (int q = 1; q <= 4; ++q)
            dvGrps->SetSegColors(ToDartSet(FData->GetGroupCombs(c, 7 + q), segments), TScanData::GetGroupColor(q));
    else if (FGroupsKind == 3)
        for (int u = 1; u <= kGroupRows; ++u)
            dvGrps->SetSegColors(ToDartSet(FData->GetGroupCombs(c, kFirstUserGroup - 1 + u), segments),
                                 TScanData::GetGroupColor(u));
    // On the segments page the selection marks the segments whose curves are shown, 26 to 29 for a
    // top of 26, and the highlight marks the chosen one. The end is cut at the last segment of a
    // small board.
    if (FGroupsKind == 0) {
        dvGrps->SetHighlight(FGroupsSegment);
        dvGrps->SetSelected(TDartSegSet::Range(FGroupsTop, std::min(FGroupsTop + 3, segments)));
    } else {
        dvGrps->SetHighlight(0);
        dvGrps->SetSelected(ToDartSet(FData->GetGroupCombs(c, GroupsSelectedGroup()), segments));
    }
    dvGrps->update();
}

void TfmAnalysis::ShowGroupsCurves()
{
    if (!ChannelReady()) return;
    TScanData &d = *FData;
    const int c = CurrentChannel();
    const int segments = BoardSegments();
    // An unset zoom of 0 counts as 1, as it is a divisor in the lines below.
    const float zoom = FGroupsZoom != 0 ? FGroupsZoom : 1.0f;
    float span = (dvGrps->PlotMax() - dvGrps->PlotMin()) / zoom;
    // A board without any range would give a plot of height 0 and a grid step of 0.
    if (span == 0) span = 1;
    const float peak = dvGrps->PlotMax() / zoom;
    // The plot is 2.2 spans high however many curves are stacked, so neighbouring curves may
    // overlap. A span of 10 gives a height of 22, and a tenth of it, 2.2, is rounded to the grid
    // step.
    const float top = 2.0f * span + 0.2f * span;
    scGrps->SetSampleMin(0);
    scGrps->SetSampleMax(top);
    const double grid = RoundTo125(top / 10.0);
    scGrps->SetGridSizeY(float(grid));
    scGrps->SetCaption(0, FloatToSIText(3, grid) + QStringLiteral("V/div"), clWhite, 8);
    // The preview outlives a redraw for as long as FGroupsPreview holds a segment. Setting the
    // field to 0 before this call is how the other handlers remove the curve.
    if (FGroupsPreview == 0) HideRow(*scGrps, kPreviewRow);
    const bool markers = kKinds[size_t(CurrentKind())].HasMarkers;
    int rows = 0;
    if (FGroupsKind == 0) {
        for (int r = 1; r <= 4; ++r) {
            // Plot row 1 is the top segment of the window, so a top of 26 puts segment 29 in row
            // 4.
            const int s = FGroupsTop + r - 1;
            if (s < 1 || s > segments) {
                HideRow(*scGrps, r);
                continue;
            }
            SetRowCurve(*scGrps, r, d.GetCombCurve(c, s));
            scGrps->SetChanColor(r, clLime);
            scGrps->SetChanOffset(r, StackOffset(top, span, peak, r, 4));
            // Each row owns three marker tags, numbered 4r - 2 to 4r, which are 6, 7 and 8 for row
            // 2. For a kind without markers they are set to 0, or tags from the previous kind
            // would stay on the curve.
            if (markers)
                SetMarkerTags(*scGrps, r, s, 0, s == FGroupsSegment);
            else
                for (int t = 4 * r - 2; t <= 4 * r; ++t)
                    scGrps->SetTagKind(t, 0);
        }
        rows = 4;
    } else {
        const int first = FGroupsKind == 1 ? 2 : FGroupsKind == 2 ? 8 : kFirstUserGroup;
        const int count = FGroupsKind == 1 ? 6 : FGroupsKind == 2 ? 4 : kGroupRows;
        // n becomes the position of the last group that has members. Gaps before it keep their
        // row: with groups 1 and 3 filled n is 3 and row 2 is hidden, so the row number still
        // matches the group number and its colour.
        int n = 0;
        for (int i = 1; i <= count; ++i)
            if (d.GetGroupCombCount(c, first + i - 1) > 0) n = i;
        const int selected = GroupsSelectedGroup() - first + 1;
        for (int r = 1; r <= n; ++r) {
            const int g = first + r - 1;
            if (d.GetGroupCombCount(c, g) == 0) {
                HideRow(*scGrps, r);
                continue;
            }
            const std::vector<float> &curve = d.GetGroupCurve(c, g);
            SetRowCurve(*scGrps, r, curve);
            scGrps->SetChanColor(r, TScanData::GetGroupColor(r));
            float offset;
            // User groups are spaced by the peak of the first curve and the lowest point of the
            // last, each enlarged by 10 percent and divided by the zoom like the span. Either
            // group may be without a curve and then counts as 0, as taking the extreme of an empty
            // range is not allowed.
            if (FGroupsKind == 3) {
                const std::vector<float> &firstCurve = d.GetGroupCurve(c, first);
                const std::vector<float> &lastCurve = d.GetGroupCurve(c, first + n - 1);
                const float p =
                    firstCurve.empty() ? 0 : 1.1f * *std::max_element(firstCurve.begin(), firstCurve.end()) / zoom;
                const float q =
                    lastCurve.empty() ? 0 : 1.1f * *std::min_element(lastCurve.begin(), lastCurve.end()) / zoom;
                offset = UserGroupOffset(top, p, q, r, n);
            } else {
                offset = StackOffset(top, span, peak, r, n);
            }
            scGrps->SetChanOffset(r, offset);
            if (markers)
                SetMarkerTags(*scGrps, r, 0, g, r == selected);
            else
                for (int t = 4 * r - 2; t <= 4 * r; ++t)
                    scGrps->SetTagKind(t, 0);
        }
        rows = n;
    }
    // Kept for ShowSegmentPreview, which needs to know how many rows have a valid offset.
    FGroupsRows = rows;
    for (int r = rows + 1; r <= kGroupRows; ++r)
        HideRow(*scGrps, r);
    // Legend and lock of the selected entry.
    const char *legends[4] = {"Segment %1", "Ring %1", "Quadrant %1", "Group %1"};
    const int entry = FGroupsKind == 0   ? FGroupsSegment
                      : FGroupsKind == 1 ? FGroupsRing
                      : FGroupsKind == 2 ? FGroupsQuad
                                         : FGroupsUser;
    lbGrpsScopeLegend->setText(T(legends[std::clamp(FGroupsKind, 0, 3)]).arg(entry));
    const int group = GroupsSelectedGroup();
    // A segment can be locked at any time, a group only when it has members. Otherwise the button
    // is disabled and shown unchecked.
    const bool lockable = FGroupsKind == 0 || (group > 0 && d.GetGroupCombCount(c, group) > 0);
    btnGrpsLocked->setEnabled(lockable);
    // setChecked doesn't emit clicked, so showing the state here doesn't run btnGrpsLockedClick
    // and write it back.
    btnGrpsLocked->setChecked(
        lockable && (FGroupsKind == 0 ? d.CombHasManualMarkers(c, FGroupsSegment) : d.GroupHasManualMarkers(c, group)));
    scGrps->Redraw();
}

void TfmAnalysis::pcBlocksChange(QObject *)
{
    QWidget *page = pcBlocks->currentWidget();
    gbSpecialUG->setVisible(page == tsUsers);
    const int kind = page == tsSegments ? 0 : page == tsRings ? 1 : page == tsQuads ? 2 : 3;
    // Done before the early return, so the list is filled again even when the kind is unchanged.
    if (page == tsUsers) FillSpecialGroupList();
    if (kind == FGroupsKind) return;
    FGroupsKind = kind;
    FGroupsPreview = 0;
    ShowGroupsColors();
    ShowGroupsCurves();
}

// Moves the window of four curves just enough to contain the segment. From 26 to 29, choosing 20
// gives 17 to 20 and choosing 35 gives 35 to 38.
void TfmAnalysis::SelectGroupsSegment(int Segment)
{
    const int segments = BoardSegments();
    FGroupsSegment = std::clamp(Segment, 1, std::max(segments, 1));
    if (FGroupsSegment < FGroupsTop)
        FGroupsTop = FGroupsSegment - 3;
    else if (FGroupsSegment > FGroupsTop + 3)
        FGroupsTop = FGroupsSegment;
    // The last possible top with 58 segments is 55. The inner std::max keeps the upper bound at 1
    // or more on small boards, since std::clamp needs bounds in order.
    FGroupsTop = std::clamp(FGroupsTop, 1, std::max(segments - 3, 1));
}

void TfmAnalysis::sgCombsClick(QObject *)
{
    const int row = sgCombs->currentRow();
    if (row < 1 || row > BoardSegments()) return;
    SelectGroupsSegment(row);
    {
        const QSignalBlocker quiet(sgCombs->verticalScrollBar());
        ScrollToRow(*sgCombs, FGroupsTop);
    }
    ShowGroupsColors();
    ShowGroupsCurves();
}

// Scrolling moves the window of curves but leaves the chosen segment alone, so that segment can
// lie outside the four shown rows. scGrpsMouseMove has to check for this.
void TfmAnalysis::sgCombsTopLeftChanged(QObject *)
{
    const int segments = BoardSegments();
    FGroupsTop = std::clamp(TopRow(*sgCombs), 1, std::max(segments - 3, 1));
    ShowGroupsColors();
    ShowGroupsCurves();
}

void TfmAnalysis::sgRingsClick(QObject *)
{
    if (sgRings->currentRow() < 1) return;
    FGroupsRing = sgRings->currentRow();
    ShowGroupsColors();
    ShowGroupsCurves();
}

void TfmAnalysis::sgQuadsClick(QObject *)
{
    if (sgQuads->currentRow() < 1) return;
    FGroupsQuad = sgQuads->currentRow();
    ShowGroupsColors();
    ShowGroupsCurves();
}

void TfmAnalysis::sgUsersClick(QObject *)
{
    if (sgUsers->currentRow() < 1) return;
    FGroupsUser = sgUsers->currentRow();
    // Choosing a group ends the preview; ShowGroupsCurves then hides its row.
    FGroupsPreview = 0;
    ShowGroupsColors();
    ShowGroupsCurves();
}

// A click on the board acts by page: it selects the segment, its ring or its quadrant, while on
// the user groups page it edits the selected group. There the right button just previews the
// segment's curve.
void TfmAnalysis::SegSelected(QObject *, Qt::MouseButton Button, int Seg)
{
    if (!ChannelReady() || Seg < 1 || Seg > BoardSegments()) return;
    switch (FGroupsKind) {
    case 0: {
        SelectGroupsSegment(Seg);
        // Blocked before setCurrentCell, as that call can already scroll the grid.
        const QSignalBlocker quiet(sgCombs->verticalScrollBar());
        sgCombs->setCurrentCell(FGroupsSegment, 0);
        ScrollToRow(*sgCombs, FGroupsTop);
        break;
    }
    case 1:
        // A segment that belongs to no ring leaves the selection as it was.
        if (const int ring = RingOf(Seg); ring > 0) FGroupsRing = ring;
        sgRings->setCurrentCell(FGroupsRing, 0);
        break;
    case 2:
        if (const int quadrant = QuadrantOf(Seg); quadrant > 0) FGroupsQuad = quadrant;
        sgQuads->setCurrentCell(FGroupsQuad, 0);
        break;
    default:
        if (Button == Qt::RightButton) {
            ShowSegmentPreview(Seg);
            return;
        }
        {
            const int group = kFirstUserGroup - 1 + FGroupsUser;
            // Membership is read once, from the current channel, and decides for all channels
            // handled. If the segment is in the group here but missing in another channel, it is
            // removed from both, so the channels agree afterwards instead of each being toggled.
            const bool member = FData->GetGroupCombs(CurrentChannel(), group).Contains(Seg);
            ForUserGroupChannels([&](int Channel) {
                TCombSet set = FData->GetGroupCombs(Channel, group);
                if (member)
                    set.Exclude(Seg);
                else
                    set.Include(Seg);
                SetUserGroup(Channel, group, set);
            });
        }
        RedrawUserGroups();
        return;
    }
    ShowGroupsColors();
    ShowGroupsCurves();
}

void TfmAnalysis::ShowSegmentPreview(int Segment)
{
    FGroupsPreview = Segment;
    SetRowCurve(*scGrps, kPreviewRow, FData->GetCombCurve(CurrentChannel(), Segment));
    scGrps->SetChanColor(kPreviewRow, clGray);
    // The preview is laid over the selected group's curve by borrowing its offset. If group 5 is
    // chosen but 3 rows are shown, row 3 is used, and with no rows at all row 1.
    const int row = std::clamp(FGroupsUser, 1, std::max(FGroupsRows, 1));
    scGrps->SetChanOffset(kPreviewRow, scGrps->GetChanOffset(row));
    // Must come first: it resets the colours and the highlight, and would wipe the grey mark set
    // below.
    ShowGroupsColors();
    dvGrps->SetSegColors(TDartSegSet{Segment}, clGray);
    dvGrps->SetHighlight(Segment);
    dvGrps->update();
    scGrps->Redraw();
}

void TfmAnalysis::scGrpsMouseDown(Qt::MouseButton Button, int X, int Y)
{
    if (Button != Qt::LeftButton) return;
    int row = 0;
    if (!MarkerMouseDown(*scGrps, true, X, Y, row)) return;
    if (FGroupsKind != 0 && GroupsSelectedGroup() < 1) return;
    // From here on the moves change the markers of the selected entry until the left button is
    // released.
    FGroupsDragging = true;
}

void TfmAnalysis::scGrpsMouseMove(int X, int)
{
    if (!FGroupsDragging || !ChannelReady()) return;
    const int segments = BoardSegments();
    if (FGroupsKind == 0) {
        // Segment 29 in a window starting at 26 is in row 4. A segment scrolled out of the window
        // gets a row outside 1 to 4 and isn't dragged.
        const int row = FGroupsSegment - FGroupsTop + 1;
        if (row >= 1 && row <= 4 && FGroupsSegment <= segments)
            MarkerMouseMove(*scGrps, true, X, row, FGroupsSegment, 0);
        return;
    }
    const int group = GroupsSelectedGroup();
    const int first = FGroupsKind == 1 ? 2 : FGroupsKind == 2 ? 8 : kFirstUserGroup;
    if (FData->GetGroupCombCount(CurrentChannel(), group) > 0)
        MarkerMouseMove(*scGrps, true, X, group - first + 1, 0, group);
}

// The grids are left alone during the drag and refilled once at its end, after ComputeDigits has
// run.
void TfmAnalysis::scGrpsMouseUp(Qt::MouseButton Button)
{
    if (Button != Qt::LeftButton || !FGroupsDragging) return;
    FGroupsDragging = false;
    ComputeDigits();
    FillGroupGrids();
    ShowGroupsCurves();
}

void TfmAnalysis::btnGrpsLockedClick(QObject *)
{
    if (!ChannelReady()) return;
    const int c = CurrentChannel();
    if (FGroupsKind == 0)
        FData->SetCombMarkersManual(c, FGroupsSegment, btnGrpsLocked->isChecked());
    else if (GroupsSelectedGroup() > 0)
        FData->SetGroupMarkersManual(c, GroupsSelectedGroup(), btnGrpsLocked->isChecked());
    // The whole page is refreshed, since the lock can change the markers and with them the results
    // in the grids and on the board.
    ShowGroupsPage();
}

} // namespace perimetry
