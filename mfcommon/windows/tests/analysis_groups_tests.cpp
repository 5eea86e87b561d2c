// The groups page of the analysis window: its rules alone, then the page driven offscreen on
// records built in memory.

#include "analysis_fixture.h"

#include "common/controls/color_string_grid.h"
#include "common/plot/graph2d.h"
#include "common/testkit/click_visible.h"
#include "common/testkit/laid_out.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/windows/analysis/core/groups_rules.h"
#include "mfcommon/windows/analysis/core/plots_rules.h"
#include "mfcommon/windows/normals/internal_normal.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace mfwindows;
using namespace anatest;

namespace {

// Four segments are shown at a time. A selection among them keeps the first one; any other becomes
// the first itself, limited so that four still fit. From 1, selecting 61 of 61 gives 58. From 60
// it gives 58 too, although 61 was in reach, and with only 3 segments the result is never below 1.
TEST(GroupsRules, ShownSegmentsKindColumnAndGroups)
{
    // First shown, selected, count -> first shown.
    const int shown[][4] = {{28, 31, 61, 28}, {28, 1, 61, 1}, {1, 61, 61, 58}, {60, 61, 61, 58},
                            {30, 29, 61, 29}, {1, 1, 1, 1},   {5, 2, 3, 1}};
    for (const auto &c : shown)
        EXPECT_EQ(FirstShownSegment(c[0], c[1], c[2]), c[3]) << c[0] << " " << c[1] << " " << c[2];

    // Kind, area-normalised, mfERG -> column shown.
    const std::tuple<int, bool, bool, bool> kinds[] = {
        {0, false, true, false}, {0, true, true, true},   {1, false, true, false},
        {1, false, false, true}, {1, true, true, true},   {3, true, false, false},
        {4, false, true, false}, {4, false, false, true}, {6, false, true, true},
    };
    // The kind column is left out where a fixed column already has the value. Kind 0 needs it only
    // when area-normalised. Kind 1 needs it without mfERG, because the fixed columns of a VEP have
    // no Amp.N1.
    for (auto [kind, area, erg, shownColumn] : kinds)
        EXPECT_EQ(KindColumnShown(kind, area, erg), shownColumn) << kind << area << erg;

    // TColor holds blue, green and red from the high byte down, so 0x0080FF is orange: red 255,
    // green 128. Number 0 means no group and gives silver.
    EXPECT_EQ(GroupColor(1), TColor(0x008000));
    EXPECT_EQ(GroupColor(4), TColor(0x0080FF));
    EXPECT_EQ(GroupColor(8), TColor(0x800080));
    EXPECT_EQ(GroupColor(0), clSilver);
    // Maps a tab and a row to the group number in the record. Rings start at 2 (ring 6 is 7),
    // quadrants at 8 and user groups at 14 (group 8 is 21). Block 0 is the segment table, which
    // has no groups and gives 0. The literal group numbers in the tests below follow this.
    EXPECT_EQ(GroupOfBlock(1, 6), 7);
    EXPECT_EQ(GroupOfBlock(2, 1), 8);
    EXPECT_EQ(GroupOfBlock(3, 8), 21);
    EXPECT_EQ(GroupOfBlock(0, 3), 0);
}

// Each quantity is passed as text and as number: the number is compared and the text is shown.
// Both limits count as inside, and the exclamation mark appears only beyond them.
TEST(GroupsRules, NormalRangesAndRingRatioTexts)
{
    // The limits belong to the range.
    EXPECT_EQ(NormalRangeText("4.5", 4.5, "3.5", 3.5, "4.5", 4.5), "4.5 (3.5-4.5)");
    EXPECT_EQ(NormalRangeText("3.5", 3.5, "3.5", 3.5, "4.5", 4.5), "3.5 (3.5-4.5)");
    EXPECT_EQ(NormalRangeText("4.6", 4.6, "3.5", 3.5, "4.5", 4.5), "4.6 (3.5-4.5 !)");
    EXPECT_EQ(NormalRangeText("3.4", 3.4, "3.5", 3.5, "4.5", 4.5), "3.4 (3.5-4.5 !)");

    // Ratios keep two significant digits, so the number of decimals grows as the value shrinks:
    // 12.4 gives 12, 0.0123 gives 0.012.
    const std::pair<double, const char *> ratios[] = {{12.4, "12"}, {10, "10"},      {3.14, "3.1"},
                                                      {1, "1.0"},   {0.456, "0.46"}, {0.0123, "0.012"}};
    for (auto [ratio, text] : ratios)
        EXPECT_EQ(RingRatioText(ratio), text) << ratio;
    // Limits keep three significant digits, one more than the ratio they are compared with: 12.34
    // gives 12.3.
    const std::pair<double, const char *> limits[] = {
        {123.4, "123"}, {12.34, "12.3"}, {1.234, "1.23"}, {0.1234, "0.123"}, {0.01234, "0.0123"}};
    for (auto [limit, text] : limits)
        EXPECT_EQ(RingRatioLimitText(limit), text) << limit;
}

// Picks an entry as a user does with the keyboard.
void Choose(QComboBox *Box, const QString &Text)
{
    ASSERT_TRUE(Box->isVisible() && Box->isEnabled()) << Box->objectName().toStdString();
    // The position is looked up once, so the entries must not change while the keys step through
    // them. Each entry on the way is selected for a moment and handled by the form. If the entry
    // is already current no key is sent, and nothing is refreshed.
    const int target = Box->findText(Text);
    ASSERT_GE(target, 0) << Text.toStdString();
    Box->setFocus();
    while (Box->currentIndex() > target)
        QTest::keyClick(Box, Qt::Key_Up);
    while (Box->currentIndex() < target)
        QTest::keyClick(Box, Qt::Key_Down);
    ASSERT_EQ(Box->currentIndex(), target);
}

// Also requires that the page is offered and that it is current afterwards, so a test does not go
// on with the wrong table.
void ClickTab(QTabWidget *Tabs, QWidget *Page)
{
    QTabBar *bar = Tabs->tabBar();
    ASSERT_TRUE(Tabs->isTabVisible(Tabs->indexOf(Page)));
    ASSERT_TRUE(ClickVisible(bar, bar->tabRect(Tabs->indexOf(Page)).center()));
    ASSERT_EQ(Tabs->currentWidget(), Page);
}

// Clicks the first cell of a row of a value table.
void ClickRow(TColorStringGrid *Grid, int Row)
{
    // Scrolling comes first because the rectangle of a cell is given in viewport coordinates and
    // changes with the scroll position. The click itself goes into column 1.
    Grid->scrollToItem(Grid->item(Row, 0));
    const QRect cell = Grid->visualRect(Grid->model()->index(Row, 1));
    ASSERT_TRUE(ClickVisible(Grid->viewport(), cell.center()));
}

// Only exact matches count. Pixels blended by smoothing at edges are left out, so the callers test
// against a lower bound and not an exact number.
int CountColor(const QImage &Image, const QColor &Color)
{
    int count = 0;
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            count += Image.pixelColor(x, y).rgb() == Color.rgb();
    return count;
}

// Cells takes the column first and then the row, the reverse of item() and index(). Row 0 is the
// header, so data row n belongs to ring, quadrant, group or segment n.
QStringList Header(const TColorStringGrid *Grid)
{
    QStringList header;
    for (int c = 0; c < Grid->ColCount(); ++c)
        header << Grid->Cells(c, 0);
    return header;
}

// Holds one form per test, opened on the groups page by Open(). The helpers that use the form, D()
// included, are valid only after that.
class GroupsPage : public AnalysisFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(AnalysisFixture::SetUp());
        // Written before Open() builds the form, so that the window starts with this setting. The
        // base set-up has to be done by then.
        Ini().WriteInteger("Presets", "NormalizedStartMode", 1); // absolute µV
    }
    void TearDown() override
    {
        // As a member the form would otherwise live until the fixture object is destroyed, which
        // is after the base class has torn down its set-up.
        form.reset();
        AnalysisFixture::TearDown();
    }
    // The selector state is set before show(), so no modal dialog interrupts. The record is
    // displayed as a loaded check, which keeps automatic processing away from the recorded wave;
    // the expected peaks and times rely on that. A second call replaces the form.
    void Open(std::unique_ptr<TScanData> Data)
    {
        form = std::make_unique<TfmAnalysis>(TAnalysisForms{});
        form->StartSelectorState = 2;
        form->SetData(std::move(Data));
        form->resize(1280, 1024);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->DisplayCheck(false);
        ASSERT_NO_FATAL_FAILURE(ClickTab(form->pcView, form->tsGrps));
    }
    // The segment table is offered by the program's set-up only; the tests show its tab.
    void ShowSegmentTab()
    {
        form->pcBlocks->setTabVisible(form->pcBlocks->indexOf(form->tsSegments), true);
        ClickTab(form->pcBlocks, form->tsSegments);
    }
    // Gives the widget position of a marker for mouse events. The offset of the trace is added
    // because traces are drawn shifted by it. The mapping follows the current size, so the point
    // has to be taken again after a resize.
    QPoint TagPoint(int Tag)
    {
        TGraph2D &g = *form->scGrps;
        const int trace = g.GetTagPlot(Tag);
        const int index = g.GetTagIndex(Tag);
        const TGraph2DMapping map = g.ClientMapping();
        return {map.IndexToX(index), map.ValueToY(double(g.GetValue(trace, index)) + g.GetChanOffset(trace))};
    }
    TScanData &D() { return form->Data(); }
    std::unique_ptr<TfmAnalysis> form;
};

TEST_F(GroupsPage, ErgRecordOpensOnRingsWithTablesColoursAndCurves)
{
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101)));
    EXPECT_EQ(form->pcBlocks->currentWidget(), form->tsRings);
    EXPECT_EQ(form->BlockState, 1);
    // With 28 as the first of four shown segments, 31 is the last of them.
    EXPECT_EQ(form->GrpsSelectedSegment, 31);
    EXPECT_EQ(form->GrpsFirstSegment, 28);
    EXPECT_FALSE(form->gbSpecialGroups->isVisible());

    // Amp.P1 without area normalisation repeats a fixed column: no kind column, no ring ratio.
    const QStringList fixed{"Amp.P1 [µV]", "Amp.N1 [µV]", "PeT.N1 [ms]", "PeT.P1 [ms]", "Area [deg²]"};
    EXPECT_EQ(Header(form->sgRings), QStringList{"Ring"} + fixed);
    // A header row and six rings.
    EXPECT_EQ(form->sgRings->RowCount(), 7);
    // Every column shows its header whole.
    for (int col = 0; col < form->sgRings->ColCount(); ++col)
        EXPECT_GT(form->sgRings->columnWidth(col),
                  form->sgRings->fontMetrics().horizontalAdvance(form->sgRings->Cells(col, 0)))
            << form->sgRings->Cells(col, 0).toStdString();
    EXPECT_EQ(form->sgRings->Cells(0, 2), "2");
    // Group 3 is ring 2, hence row 2. The factor turns volts into µV.
    EXPECT_EQ(form->sgRings->Cells(1, 2), form->FormatValueByMagnitude(D().GetGroupWaveValue(1, 3, 2) * 1e6));
    // The other tables are filled when their tab is chosen.
    ASSERT_NO_FATAL_FAILURE(ClickTab(form->pcBlocks, form->tsQuadrants));
    EXPECT_EQ(Header(form->sgQuads), QStringList{"Quad."} + fixed);
    EXPECT_EQ(form->sgQuads->RowCount(), 5);
    ASSERT_NO_FATAL_FAILURE(ClickTab(form->pcBlocks, form->tsUserGroups));
    EXPECT_EQ(Header(form->sgUsers), QStringList{"Group"} + fixed);
    EXPECT_EQ(form->sgUsers->RowCount(), 9);
    // No user group holds segments: their rows stay empty.
    for (int row = 1; row <= 8; ++row)
        EXPECT_EQ(form->sgUsers->Cells(0, row), "") << row;
    ASSERT_NO_FATAL_FAILURE(ShowSegmentTab());
    EXPECT_EQ(Header(form->sgCombs), QStringList{"Seg."} + fixed);
    EXPECT_EQ(form->sgCombs->RowCount(), 62);
    EXPECT_EQ(form->sgCombs->Cells(4, 31), "33.3"); // the P1 peak at sample 4 of 1/120 s
    // The tab is hidden again so that the rest of the test sees the page as it is normally
    // offered.
    form->pcBlocks->setTabVisible(form->pcBlocks->indexOf(form->tsSegments), false);
    ASSERT_NO_FATAL_FAILURE(ClickTab(form->pcBlocks, form->tsRings));

    // Each ring's segments in its colour; ring 1 selected.
    for (int ring = 1; ring <= 6; ++ring)
        for (int s = 1; s <= 61; ++s)
            if (D().GetGroupCombs(1, ring + 1).Contains(s)) {
                // Ring r is group r + 1 in the record, while the colour goes by the ring number
                // itself.
                EXPECT_EQ(form->cvGrps->GetCombColor(s), GroupColor(ring)) << ring << " " << s;
            }
    EXPECT_EQ(form->cvGrps->SelectedCombs(), D().GetGroupCombs(1, 2));
    EXPECT_EQ(form->lbGrps->text(), "Ring 1");

    // One trace per ring in its colour, the selected ring's markers editable.
    const int rings = D().GetGroupCountOfKind(2);
    // At least two rings are needed, as the checks below use trace 2 as the one that is not
    // selected.
    ASSERT_GT(rings, 1);
    for (int t = 1; t <= 8; ++t)
        EXPECT_EQ(form->scGrps->GetChanEnabled(t), t <= rings) << t;
    EXPECT_EQ(form->scGrps->GetChanColor(2), GroupColor(2));
    // The marker kind tells whether it can be moved: 6 on the selected ring, 4 on the others.
    // While it is dragged it becomes 7, as the dragging test shows.
    EXPECT_EQ(form->scGrps->GetTagKind(TagOfMarker(1, 2)), 6);
    EXPECT_EQ(form->scGrps->GetTagKind(TagOfMarker(2, 2)), 4);
    // Only the unit is compared, because the scale in front of it depends on the curves.
    EXPECT_TRUE(form->scGrps->GetCaption(5).endsWith("s/div"));
    EXPECT_TRUE(form->scGrps->GetCaption(0).endsWith("V/div"));

    // A click on the map selects the ring of that segment.
    const int ring = D().FindRingOfComb(1);
    // The handler of the map is called directly, so no pixel position of a segment is needed.
    form->CombSelected(Qt::LeftButton, 1);
    EXPECT_EQ(form->GrpsSelectedRing, ring);
    EXPECT_EQ(form->sgRings->currentRow(), ring);

    // Rows select their ring; the quadrant tab colours quadrants.
    ClickRow(form->sgRings, 3);
    EXPECT_EQ(form->GrpsSelectedRing, 3);
    EXPECT_EQ(form->lbGrps->text(), "Ring 3");
    EXPECT_EQ(form->cvGrps->SelectedCombs(), D().GetGroupCombs(1, 4));
    ClickTab(form->pcBlocks, form->tsQuadrants);
    EXPECT_EQ(form->BlockState, 2);
    EXPECT_EQ(form->cvGrps->GetCombColor(31), clSilver); // the centre is in no quadrant
    const int quadrant = D().FindQuadrantOfComb(1);
    EXPECT_EQ(form->cvGrps->GetCombColor(1), GroupColor(quadrant));
    // The centre in no quadrant keeps the selection.
    form->CombSelected(Qt::LeftButton, 31);
    EXPECT_EQ(form->GrpsSelectedQuadrant, 1);
    ClickTab(form->pcBlocks, form->tsUserGroups);
    EXPECT_TRUE(form->gbSpecialGroups->isVisible());
    EXPECT_EQ(form->cvGrps->GetCombColor(1), clSilver);
    EXPECT_FALSE(form->btnGrpsLocked->isEnabled()); // an empty user group

    ClickTab(form->pcBlocks, form->tsRings);
    QApplication::processEvents();
    // The rings are drawn in their colours and the ring curves in the curve plot.
    const QImage map = form->cvGrps->grab().toImage();
    // This colour is that of ring 1, GroupColor(1), written as red, green and blue.
    EXPECT_GT(CountColor(map, QColor(0, 128, 0)), 100);
    EXPECT_GT(CountColor(map, QColor(255, 0, 0)), 100);
    // The rings' curves lie on each other; the last one drawn is on top.
    const QImage curves = form->scGrps->grab().toImage();
    // A curve covers far fewer pixels than a filled ring, hence the lower bound of 10.
    EXPECT_GT(CountColor(curves, TColorToQColor(GroupColor(rings))), 10);
    // Saves a picture of the page only when the environment variable is set; an ordinary run
    // writes nothing.
    if (qEnvironmentVariableIsSet("GROUPS_GRAB")) form->grab().save("/tmp/groups_page.png");
    ExpectLaidOut(*form);
}

// The groups map draws the field the plots and the 2D map draw: the record's distortion and
// view angle, not the control's own.
TEST_F(GroupsPage, TheMapDrawsTheRecordsField)
{
    // Two different values, so that no fixed distortion of the control could satisfy both passes.
    for (const float distortion : {1.0f, 2.5f}) {
        SCOPED_TRACE(distortion);
        auto data = Record(0x1101);
        data->RawData().StimBlock.SetDistortion(distortion);
        ASSERT_NO_FATAL_FAILURE(Open(std::move(data)));
        EXPECT_FLOAT_EQ(form->cvGrps->Distortion(), distortion);
        EXPECT_FLOAT_EQ(form->cvGrps->AngleEnd(), 15.0f);
    }
}

// A VEP record offers no rings, so the page opens on the quadrants, and the columns for the N1
// amplitude and the area are absent. The first quadrant is group 8.
TEST_F(GroupsPage, VepRecordOpensOnQuadrantsWithoutErgColumns)
{
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1102)));
    EXPECT_EQ(form->pcBlocks->currentWidget(), form->tsQuadrants);
    EXPECT_EQ(form->BlockState, 2);
    EXPECT_EQ(form->lbGrps->text(), "Quadrant 1");
    const QStringList fixed{"Amp.P1 [µV]", "PeT.N1 [ms]", "PeT.P1 [ms]"};
    EXPECT_EQ(Header(form->sgQuads), QStringList{"Quad."} + fixed);
    EXPECT_FALSE(form->pcBlocks->isTabVisible(form->pcBlocks->indexOf(form->tsRings)));
    EXPECT_EQ(form->cvGrps->SelectedCombs(), D().GetGroupCombs(1, 8));
    ExpectLaidOut(*form);
}

TEST_F(GroupsPage, SegmentTabShowsFourSegmentsAtBothEnds)
{
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101)));
    ASSERT_NO_FATAL_FAILURE(ShowSegmentTab());
    EXPECT_EQ(form->BlockState, 0);
    EXPECT_EQ(form->lbGrps->text(), "Segment 31");
    EXPECT_EQ(form->cvGrps->ActiveComb(), 31);
    EXPECT_EQ(form->cvGrps->SelectedCombs(), (TCombSet{28, 29, 30, 31}));
    // Trace t shows segment first + t - 1. With 28 first, the selected segment 31 is trace 4.
    EXPECT_EQ(form->scGrps->GetChanColor(4), clRed); // the selection among the shown

    // Segment clicked, first one shown, set shown. The clicks build on each other: after 61 the
    // table shows 58 to 61, so 30 lies before them and becomes the first.
    const std::tuple<int, int, TCombSet> cases[] = {
        {1, 1, TCombSet{1, 2, 3, 4}}, {61, 58, TCombSet{58, 59, 60, 61}}, {30, 30, TCombSet{30, 31, 32, 33}}};
    for (const auto &[segment, first, set] : cases) {
        ClickRow(form->sgCombs, segment);
        EXPECT_EQ(form->GrpsSelectedSegment, segment);
        EXPECT_EQ(form->GrpsFirstSegment, first) << segment;
        EXPECT_EQ(form->cvGrps->SelectedCombs(), set) << segment;
        EXPECT_EQ(form->lbGrps->text(), QString("Segment %1").arg(segment));
        // The plot counts samples from 1 and the curve from 0, so plot index 5 and curve[4] are
        // the same sample.
        const auto curve = D().GetCombCurve(1, first);
        EXPECT_FLOAT_EQ(form->scGrps->GetValue(1, 5), curve[4]) << segment;
    }
    // A map click selects the segment itself.
    form->CombSelected(Qt::LeftButton, 10);
    EXPECT_EQ(form->GrpsSelectedSegment, 10);
    EXPECT_EQ(form->sgCombs->currentRow(), 10);
}

TEST_F(GroupsPage, UserGroupRowsKindColumnAndRingRatios)
{
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101)));
    // The form is already open at this point, so the mode is set on it as well as in the ini.
    form->RingNormalsMode = 2;
    Ini().WriteInteger("Analyse", "RingNormalsMode", 2);
    TInternalNormal &n = form->InternalNormal();
    // The limits are indexed by ring number, not by group number. They are set before a kind is
    // chosen, because that refills the table. A lower limit of 0 means that ring 3 has none.
    n.RingRatioMin[2] = 1.5f;
    n.RingRatioMax[2] = 12.5f;
    n.RingRatioMin[3] = 0;
    // Group 14 is the first user group, shown in row 1.
    D().SetGroupCombs(1, 14, TCombSet{1, 2, 3});
    // The kind column appears for a kind no fixed column shows.
    Choose(form->cbAnalyse, "Scalar Prod.");
    ASSERT_EQ(D().GetAnalyseKind(), 6);
    const QStringList header = Header(form->sgRings);
    // The kind column comes right after the row label and moves the five fixed ones on by one. The
    // order is label, kind, P1, N1, the two peak times, area, ratio and its normal, which makes
    // the ratio column 7 and its range column 8.
    ASSERT_EQ(header.size(), 9);
    EXPECT_EQ(header[7], "Ring Ratio R1/Rx");
    EXPECT_EQ(header[8], "RR Normal");
    EXPECT_EQ(form->sgRings->Cells(7, 1), "R1/R1=1");
    EXPECT_EQ(form->sgRings->Cells(8, 1), "");
    const double r1 = D().GetGroupResult(1, 2), r2 = D().GetGroupResult(1, 3);
    // Keeps the division below valid. The expected text is built from the unrounded results, as
    // rounding belongs to RingRatioText.
    ASSERT_NE(r2, 0);
    EXPECT_EQ(form->sgRings->Cells(7, 2), "R1/R2=" + RingRatioText(r1 / r2));
    EXPECT_EQ(form->sgRings->Cells(8, 2), "1.50-12.5");
    EXPECT_EQ(form->sgRings->Cells(8, 3), ""); // no ratio limit

    // The filled user group has its row, the empty ones stay clear.
    ASSERT_NO_FATAL_FAILURE(ClickTab(form->pcBlocks, form->tsUserGroups));
    EXPECT_EQ(form->sgUsers->Cells(0, 1), "1");
    // Column 1 is the kind column here, so it holds the scalar product and not the P1 amplitude.
    EXPECT_EQ(form->sgUsers->Cells(1, 1), form->FormatKindValue(D().GetGroupResult(1, 14)));
    EXPECT_EQ(form->sgUsers->Cells(0, 2), "");
    EXPECT_EQ(form->cvGrps->GetCombColor(2), GroupColor(1));
    EXPECT_TRUE(form->btnGrpsLocked->isEnabled());
    EXPECT_TRUE(form->scGrps->GetChanEnabled(1));
    // A right click shows the segment in grey.
    form->CombSelected(Qt::RightButton, 40);
    EXPECT_EQ(form->cvGrps->GetCombColor(40), clGray);
    // Traces 1 to 8 belong to the groups. Trace 9 is for the segment under the right click, which
    // is in no user group here.
    EXPECT_TRUE(form->scGrps->GetChanEnabled(9));
    EXPECT_EQ(form->scGrps->GetChanColor(9), clGray);
}

TEST_F(GroupsPage, ZeroRingLeavesItsRatioEmptyAndTotalsMultiply)
{
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101)));
    // Ring 5 flat: its result is 0.
    const TCombSet ring5 = D().GetGroupCombs(1, 6);
    ASSERT_FALSE(ring5.IsEmpty());
    // The zeros are written into the take itself, because averages and curves are made from it.
    // RebuildAverage has to run before RecalculateCurves, or the curves would still be computed
    // from the old average.
    TScanTake &take = D().RawData().GetTake(0);
    for (int s = 1; s <= 61; ++s)
        if (ring5.Contains(s))
            std::fill(take.Segments[0][size_t(s - 1)].begin(), take.Segments[0][size_t(s - 1)].end(), 0.0f);
    D().RawData().RebuildAverage();
    D().RecalculateCurves();
    Choose(form->cbAnalyse, "Scalar Prod.");
    // An exact comparison is possible because every sample of the ring is exactly 0. Dividing by
    // this result is what the empty ratio cell avoids; ring 4 still shows its ratio.
    ASSERT_EQ(D().GetGroupResult(1, 6), 0);
    EXPECT_EQ(form->sgRings->Cells(0, 5), "5");
    EXPECT_EQ(form->sgRings->Cells(7, 5), "");
    EXPECT_TRUE(form->sgRings->Cells(7, 4).startsWith("R1/R4="));

    // Totals: the group amplitudes times the group's segment count.
    Choose(form->cbAnalyse, "Amplitude P1");
    const int count = D().GetGroupCombs(1, 3).Count();
    // With a single segment the total would equal the average, and the last check could not tell
    // them apart.
    ASSERT_GT(count, 1);
    const QString average = form->sgRings->Cells(1, 2);
    ASSERT_TRUE(TriggerAction(form->menuBar(), "miTotals"));
    ASSERT_TRUE(D().GetGroupTotals());
    // The wave value read from the record is still the average of the group, so the expected cell
    // is that value times the segment count, in µV.
    EXPECT_EQ(form->sgRings->Cells(1, 2), form->FormatValueByMagnitude(D().GetGroupWaveValue(1, 3, 2) * count * 1e6));
    EXPECT_NE(form->sgRings->Cells(1, 2), average);
}

TEST_F(GroupsPage, RingNormalRangesWithTheLimitsIncluded)
{
    Ini().WriteInteger("Analyse", "RingNormalsMode", 2);
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101)));
    // The fixture starts with absolute values. Amplitude P1 has a kind column only when
    // area-normalised, and that column is where the ranges are shown.
    ASSERT_TRUE(TriggerAction(form->menuBar(), "miNormalized"));
    ASSERT_TRUE(D().GetNormalized());
    TInternalNormal &n = form->InternalNormal();
    // Read after the switch to normalised output, so the limits are in the unit the table shows.
    // They are floats like the limits, so ring 1 meets its upper one exactly.
    const float r1 = D().GetGroupResult(1, 2), r2 = D().GetGroupResult(1, 3);
    n.RingRelMin[1] = r1 / 2; // ring 1 exactly on its upper limit
    n.RingRelMax[1] = r1;
    n.RingRelMin[2] = r2 * 2; // ring 2 below its range
    n.RingRelMax[2] = r2 * 3;
    // The peak is at 4 / 120 s = 33.33 ms, just below the upper limit of 33.4, so its text carries
    // no mark.
    n.RingRTMin[1] = 30;
    n.RingRTMax[1] = 33.4f; // the peak at 33.33 ms
    // Amplitude P1 is already the current kind and choosing it alone would send no key. Going to
    // another kind and back makes the table take up the new limits.
    Choose(form->cbAnalyse, "Scalar Prod.");
    Choose(form->cbAnalyse, "Amplitude P1");
    ASSERT_EQ(Header(form->sgRings).size(), 9); // kind column, ring ratio and its normal
    EXPECT_EQ(form->sgRings->Cells(1, 1),
              form->FormatKindValue(r1) + " (" + form->FormatKindValue(r1 / 2) + "-" + form->FormatKindValue(r1) + ")");
    EXPECT_TRUE(form->sgRings->Cells(1, 2).endsWith(" !)"));
    EXPECT_EQ(form->sgRings->Cells(5, 1), "33.3 (30.0-33.4)");
    // The groups of the other tables take no ring normals.
    ASSERT_NO_FATAL_FAILURE(ClickTab(form->pcBlocks, form->tsQuadrants));
    // Row 1 of this table is group 8, shown as the plain value without a range in brackets.
    EXPECT_EQ(form->sgQuads->Cells(1, 1), form->FormatKindValue(D().GetGroupResult(1, 8)));
}

TEST_F(GroupsPage, ScrollingTheSegmentTableMovesTheShownSegments)
{
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101)));
    ASSERT_NO_FATAL_FAILURE(ShowSegmentTab());
    // Pending layout work is done first, so that the scroll bar has its real range.
    QApplication::processEvents();
    QScrollBar *bar = form->sgCombs->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    // The bar is moved away and back because a scroll bar reports only a change of value. If it
    // stood at its minimum already, setting that again would do nothing.
    bar->setValue(bar->minimum() + 10);
    bar->setValue(bar->minimum());
    EXPECT_EQ(form->GrpsFirstSegment, 1);
    // Segment 31 is no longer among 1 to 4, so the selection moves to the nearest one shown, which
    // is 4.
    EXPECT_EQ(form->GrpsSelectedSegment, 4); // kept among the shown four
    EXPECT_EQ(form->cvGrps->SelectedCombs(), (TCombSet{1, 2, 3, 4}));
    bar->setValue(bar->maximum());
    // The topmost visible row gives the first segment, as row and segment number agree. It is
    // capped at 58 so that four segments remain up to 61.
    EXPECT_EQ(form->GrpsFirstSegment, std::min(58, form->sgCombs->rowAt(0)));
    EXPECT_GE(form->GrpsSelectedSegment, form->GrpsFirstSegment);
    EXPECT_LE(form->GrpsSelectedSegment, form->GrpsFirstSegment + 3);
}

TEST_F(GroupsPage, DraggingTheRingMarkerAndTheLockButton)
{
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101)));
    ASSERT_EQ(form->BlockState, 1);
    ASSERT_FALSE(form->btnGrpsLocked->isChecked());
    ASSERT_TRUE(form->btnGrpsLocked->isEnabled());
    const int tag = TagOfMarker(1, 2);
    // Index 5 counts from 1 and is sample 4, the P1 peak.
    ASSERT_EQ(form->scGrps->GetTagIndex(tag), 5);
    const QPoint from = TagPoint(tag);
    // One sample to the left at the same height, so only the horizontal movement can change the
    // marker.
    const QPoint to(form->scGrps->ClientMapping().IndexToX(4), from.y());
    QTest::mousePress(form->scGrps, Qt::LeftButton, {}, from);
    EXPECT_TRUE(form->GrpsDragging);
    EXPECT_EQ(form->GroupsDragMarker, 2);
    QTest::mouseMove(form->scGrps, to);
    EXPECT_EQ(form->scGrps->GetTagIndex(tag), 4);
    EXPECT_EQ(form->scGrps->GetTagKind(tag), 7);
    EXPECT_TRUE(D().BusyCursor);
    // The release stores the new position in the record. Group 2 is the ring 1 drawn as trace 1.
    // The ring then counts as set by hand, which presses the lock button in and marks the record
    // as changed.
    QTest::mouseRelease(form->scGrps, Qt::LeftButton, {}, to);
    EXPECT_FALSE(form->GrpsDragging);
    EXPECT_EQ(D().GetGroupMarker(1, 2, 2).Position, 4);
    EXPECT_TRUE(D().GroupHasManualMarkers(1, 2));
    EXPECT_TRUE(D().Modified);
    EXPECT_TRUE(form->btnGrpsLocked->isChecked());

    // The lock button up gives the ring its automatic markers back.
    ASSERT_TRUE(ClickVisible(form->btnGrpsLocked));
    EXPECT_FALSE(D().GroupHasManualMarkers(1, 2));
    EXPECT_EQ(D().GetGroupMarker(1, 2, 2).Position, 5);
    EXPECT_EQ(form->scGrps->GetTagIndex(tag), 5);

    // Kinds without markers do not react to the mouse.
    Choose(form->cbAnalyse, "Scalar Prod.");
    // The marker is back at index 5, so the press lands on the point where the first drag began.
    // Only the kind differs, and it alone keeps the drag from starting.
    QTest::mousePress(form->scGrps, Qt::LeftButton, {}, from);
    EXPECT_FALSE(form->GrpsDragging);
    QTest::mouseRelease(form->scGrps, Qt::LeftButton, {}, from);
}

} // namespace
