// The plots page of the analysis window: its rules alone, then the page driven offscreen on
// records built in memory.

#include "analysis_fixture.h"

#include "common/convert/si_text.h"
#include "common/plot/graph2d.h"
#include "common/testkit/click_visible.h"
#include "common/testkit/laid_out.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/display/controls/range_legend.h"
#include "mfcommon/windows/analysis/core/plots_rules.h"
#include "mfcommon/windows/normals/internal_normal.h"
#include "mfcommon/windows/normals/norm_db.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace mfwindows;
using namespace anatest;

namespace {

// The range rule in one table: a span that isn't above MinSpan is replaced by MinSpan, laid around
// the middle of Lo and Hi. In relative mode a normal span above MinSpan takes the place of the
// curves' own span, around the same middle.
TEST(PlotsRules, CurveRangeFlatSpanningAndRelative)
{
    struct Case
    {
        const char *Name;
        double NormalSpan, Lo, Hi, MinSpan;
        bool Relative;
        TPlotRange Range;
    };
    // Worked rows: 1 to 1.05 spans 0.05, so 0.1 is laid around the middle 1.025, giving 0.975 to
    // 1.075. With a normal span of 8, the curves' middle 1 gives 1 - 4 = -3 and 1 + 4 = 5. A
    // normal span of exactly 0.1 isn't above MinSpan, so the curves' own -1 to 3 stands.
    const Case cases[] = {
        {"spanning", 0, -1, 3, 0.1, false, {-1, 3}},
        {"flat is widened to the least span", 0, 1, 1.05, 0.1, false, {0.975, 1.075}},
        {"exactly the least span counts as flat", 0, 0, 0.1, 0.1, false, {0, 0.1}},
        {"relative to the normal's span", 8, -1, 3, 0.1, true, {-3, 5}},
        {"relative without a normal takes the curves' span", 0, -1, 3, 0.1, true, {-1, 3}},
        {"relative and flat without a normal", 0, 2, 2, 0.1, true, {1.95, 2.05}},
        {"a normal span at the least span is none", 0.1, -1, 3, 0.1, true, {-1, 3}},
    };
    for (const Case &c : cases) {
        const TPlotRange r = PlotCurveRange(c.NormalSpan, c.Lo, c.Hi, c.MinSpan, c.Relative);
        // Middles and half spans are rounded in double arithmetic, so the ends are compared within
        // 1e-12 rather than exactly.
        EXPECT_NEAR(r.Min, c.Range.Min, 1e-12) << c.Name;
        EXPECT_NEAR(r.Max, c.Range.Max, 1e-12) << c.Name;
    }
}

TEST(PlotsRules, DisplayTypesSwitchTheirFlagsAndKeepTheOthers)
{
    // csfNumbers is on at the start while the other switched flags are off, so the rows also prove
    // that a type clears a flag left over from the type before it.
    const TCombShowFlags start{csfOutlines, csfGrid, csfNumbers, csfMarkers};
    struct Case
    {
        int Type;
        TCombShowFlags On;
        bool Legends, ValueLabel;
    };
    // On lists just the four flags that a display type switches; the pseudo colours row is empty
    // because that type clears all four. The flags kept from the start are checked apart from
    // this.
    const Case cases[] = {
        {pvtPlots, {csfTransparent, csfPlots}, true, false},
        {pvtNumbers, {csfTransparent, csfNumbers}, false, false},
        {pvtValues, {csfTransparent, csfValues}, false, true},
        {pvtPseudoColors, {}, false, false},
        {pvtNormalMean, {csfTransparent, csfValues}, false, true},
        {pvtNormalMinima, {csfTransparent, csfValues}, false, true},
        {pvtNormalMaxima, {csfTransparent, csfValues}, false, true},
    };
    for (const Case &c : cases) {
        const TPlotsTypeLook look = PlotsTypeLook(c.Type, start);
        for (TCombShowFlag f : {csfTransparent, csfValues, csfNumbers, csfPlots})
            EXPECT_EQ(look.Flags.Contains(f), c.On.Contains(f)) << c.Type << " flag " << int(f);
        for (TCombShowFlag f : {csfOutlines, csfGrid, csfMarkers})
            EXPECT_TRUE(look.Flags.Contains(f)) << c.Type << " keeps " << int(f);
        EXPECT_EQ(look.Legends, c.Legends) << c.Type;
        EXPECT_EQ(look.ValueLabel, c.ValueLabel) << c.Type;
        // The normals' display types are told by their number, 4 and up, so the numeric order of
        // the pvt values matters here, not just their names.
        EXPECT_EQ(IsNormalPlotsType(c.Type), c.Type >= 4) << c.Type;
    }
}

TEST(PlotsRules, TagsMarkersGroupsAndScores)
{
    // Tags 1 to 4 belong to trace 1 and 5 to 8 to trace 2, but the markers run 0, 3, 1, 2 within a
    // trace. Tag 6 is therefore marker 3 of trace 2, and marker 2 of trace 1 is tag 4. Both
    // directions are checked, since the two functions have to stay inverse to each other.
    const std::pair<int, TTagMarker> tags[] = {{1, {1, 0}}, {2, {1, 3}}, {3, {1, 1}}, {4, {1, 2}},
                                               {5, {2, 0}}, {6, {2, 3}}, {7, {2, 1}}, {8, {2, 2}}};
    for (auto [tag, marker] : tags) {
        EXPECT_EQ(MarkerOfTag(tag), marker) << tag;
        EXPECT_EQ(TagOfMarker(marker.Trace, marker.Marker), tag) << tag;
    }
    // A number that is no tag gives the default marker instead of failing.
    EXPECT_EQ(MarkerOfTag(0), TTagMarker{});

    // Sum, ring 3, quadrant 2, none, the environments.
    EXPECT_EQ(PlotsGroupOf(0, 3, 2), 1);
    // Ring r is group r + 1, so ring 3 is 4; quadrant q is group q + 7, so quadrant 2 is 9.
    // Quadrant 0 means the segment lies in none and gives group 0, not 7, which would be the
    // number of ring 6.
    EXPECT_EQ(PlotsGroupOf(1, 3, 2), 4);
    EXPECT_EQ(PlotsGroupOf(2, 3, 2), 9);
    EXPECT_EQ(PlotsGroupOf(2, 1, 0), 0);
    EXPECT_EQ(PlotsGroupOf(3, 1, 0), 12);
    EXPECT_EQ(PlotsGroupOf(4, 1, 0), 13);

    // The scale is the first span over the second, and neither may fall below 1e-7: a first span
    // of 0 gives 1e-7 / 2e-7 = 0.5, and a second of -1 gives 1e-7 / 1e-7 = 1.
    EXPECT_DOUBLE_EQ(OverlayScale(4, 2), 2);
    EXPECT_DOUBLE_EQ(OverlayScale(0, 2e-7), 0.5);
    EXPECT_DOUBLE_EQ(OverlayScale(1e-7, -1), 1);

    double z = 99;
    // (5 - 3) / 0.5 = 4.
    EXPECT_TRUE(ZScore(5, 3, 0.5, z));
    EXPECT_DOUBLE_EQ(z, 4);
    // 99 is put back as a mark: with a deviation of 0 the function returns false and must leave
    // the output as it was.
    z = 99;
    EXPECT_FALSE(ZScore(5, 3, 0, z));
    EXPECT_DOUBLE_EQ(z, 99);
    EXPECT_EQ(ExponentText(1.5e-6), "1.500E-06");
}

// Counts pixels that match the colour exactly. Blended edge pixels of a smoothed line don't match,
// so the result is a lower bound for what was drawn. Alpha plays no part, as rgb() reports it as
// opaque.
int CountColor(const QImage &Image, const QColor &Color)
{
    int count = 0;
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            count += Image.pixelColor(x, y).rgb() == Color.rgb();
    return count;
}

QStringList Items(const QComboBox *Box)
{
    QStringList items;
    for (int i = 0; i < Box->count(); ++i)
        items << Box->itemText(i);
    return items;
}

// Picks an entry as a user does with the keyboard: each step is an activation.
void Choose(QComboBox *Box, const QString &Text)
{
    // A failed ASSERT leaves only this helper, not the test that called it; a test that can't go
    // on after a failed choice has to wrap the call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(Box->isVisible() && Box->isEnabled()) << Box->objectName().toStdString();
    // findText matches the whole text with its case and gives the first hit, or -1 when there is
    // none.
    const int target = Box->findText(Text);
    ASSERT_GE(target, 0) << Text.toStdString();
    Box->setFocus();
    // Entries passed on the way are activated too, so the page runs through their states. The loop
    // ends when the index arrives at the target, so it suits entries the page accepts; a type that
    // the page turns back is driven by single key clicks instead.
    while (Box->currentIndex() > target)
        QTest::keyClick(Box, Qt::Key_Up);
    while (Box->currentIndex() < target)
        QTest::keyClick(Box, Qt::Key_Down);
    ASSERT_EQ(Box->currentIndex(), target);
}

void ChooseIndex(QComboBox *Box, int Index)
{
    // The bounds are checked first because itemText gives an empty text for an index outside the
    // list. The choice then goes by text, so of two entries with the same text the first is taken.
    ASSERT_GE(Index, 0);
    ASSERT_LT(Index, Box->count());
    Choose(Box, Box->itemText(Index));
}

// Holds the window under test. A test changes the settings it needs, calls Open with its records,
// and then works on form and D(), neither of which may be touched before Open.
class PlotsPage : public AnalysisFixture
{
protected:
    void SetUp() override
    {
        // If the base fails to set up, this returns at once, so the preset isn't written through a
        // half-made fixture.
        ASSERT_NO_FATAL_FAILURE(AnalysisFixture::SetUp());
        Ini().WriteInteger("Presets", "NormalizedStartMode", 1); // absolute µV
    }
    void TearDown() override
    {
        // The window is destroyed before the base tears down, so it can't outlive what the base
        // provides.
        form.reset();
        AnalysisFixture::TearDown();
    }
    // Takes over both records. It may be called again in one test: the new window is built first,
    // then the old one is destroyed with the records it owned, and pointers into them end there.
    void Open(std::unique_ptr<TScanData> Data, bool Preview = false, std::unique_ptr<TScanData> Kept = nullptr)
    {
        form = std::make_unique<TfmAnalysis>(TAnalysisForms{});
        // The start selector is what brings up the plots page here; the last assertion of Open
        // confirms it, since the tests after it rely on that page being current.
        form->StartSelectorState = 2;
        form->PreviewMode = Preview;
        // The kept record goes in ahead of the data, so it is already there when SetData runs.
        if (Kept) form->SetKeptData(std::move(Kept));
        form->SetData(std::move(Data));
        form->resize(1280, 1024);
        form->show();
        // Clicks, visibility checks and grabs need a window that is really shown, so Open waits
        // for it and stops the test if it never appears.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->DisplayCheck(false);
        ASSERT_EQ(form->pcView->currentWidget(), form->tsPlots);
    }
    // The reference belongs to the current window and must not be held across another Open.
    TScanData &D() { return form->Data(); }
    // Where a tag of the curve view is drawn.
    QPoint TagPoint(int Tag)
    {
        // Works out the point afresh from the current mapping, since it changes with the size and
        // scale of the view. The tag must be set on a trace.
        TGraph2D &g = *form->scPlots;
        const int trace = g.GetTagPlot(Tag);
        const int index = g.GetTagIndex(Tag);
        const TGraph2DMapping map = g.ClientMapping();
        // Traces are drawn shifted by their channel offset, so the offset is added to the sample
        // before the value is turned into a pixel row.
        return {map.IndexToX(index), map.ValueToY(double(g.GetValue(trace, index)) + g.GetChanOffset(trace))};
    }
    std::unique_ptr<TfmAnalysis> form;
};

TEST_F(PlotsPage, ListsLabelsAndTheCurveViewOfTheCentreSegment)
{
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101)));
    // Segment 31 is the middle one of 61, and the page starts on it. Segments count from 1 and box
    // entries from 0, which is why entry 30 goes with it.
    EXPECT_EQ(form->PlotsSegment, 31);
    EXPECT_EQ(form->cbPlotsComb->count(), 61);
    EXPECT_EQ(form->cbPlotsComb->currentIndex(), 30);
    for (int s : {1, 31, 61})
        EXPECT_EQ(form->cbPlotsComb->itemText(s - 1),
                  QString::number(s) + " (" + form->FormatKindValue(D().GetCombResult(1, s)) + ")");
    EXPECT_EQ(form->lbPlotsVals->text(), "Amp.P1 [µV]");
    EXPECT_EQ(form->lbPlotsBoxLegend->text(), "Seg. (Amp.P1 [µV])");
    EXPECT_TRUE(form->lbPlotsVals->isHidden()); // display type "Plots"
    EXPECT_TRUE(form->rlPlotsTime->isVisible());
    EXPECT_TRUE(form->cvPlots->ShowFlags().Contains(csfPlots));
    EXPECT_TRUE(form->cvPlots->ShowFlags().Contains(csfMarkers));

    // The group box: sum, ring 1, no quadrant for the centre, both environments.
    const QStringList groups = Items(form->cbPlotsGrp);
    // The quadrant keeps its entry even when the segment lies in none, so the entry numbers stay
    // the same for every segment and can serve as the group choice.
    ASSERT_EQ(groups.size(), 5);
    EXPECT_EQ(groups[0], "Sum (" + form->FormatKindValue(D().GetGroupResult(1, 1)) + ")");
    EXPECT_EQ(groups[1], "Ring 1 (" + form->FormatKindValue(D().GetGroupResult(1, 2)) + ")");
    EXPECT_EQ(groups[2], "Quad. (none)");
    EXPECT_TRUE(groups[3].startsWith("Env. 1 ("));
    EXPECT_TRUE(groups[4].startsWith("Env. 2 ("));

    // The map range is the curves' range; the curve view is 1.4 times it, trace 1 on top.
    EXPECT_FLOAT_EQ(form->cvPlots->PlotMin(), D().GetChannelCurveMin(1));
    EXPECT_FLOAT_EQ(form->cvPlots->PlotMax(), D().GetChannelCurveMax(1));
    // With s as the unit, the map range of trace 1 lies from 0.3 to 1.3 in a view 1.4 high, and
    // that of trace 2, shifted down by 0.2, from 0.1 to 1.1. That leaves 0.1 free at the top and
    // the bottom.
    const float s = form->cvPlots->PlotMax() - form->cvPlots->PlotMin();
    EXPECT_FLOAT_EQ(form->scPlots->SampleMax(), 1.4f * s);
    EXPECT_FLOAT_EQ(form->scPlots->GetChanOffset(1) + form->cvPlots->PlotMax(), 1.3f * s);
    EXPECT_FLOAT_EQ(form->scPlots->GetChanOffset(2), form->scPlots->GetChanOffset(1) - 0.2f * s);
    EXPECT_TRUE(form->scPlots->GetChanEnabled(1));
    EXPECT_TRUE(form->scPlots->GetChanEnabled(2)); // the sum
    EXPECT_FALSE(form->scPlots->GetChanEnabled(3));
    const auto curve = D().GetCombCurve(1, 31);
    // Samples of the curve view count from 1, the curve's values from 0, so sample 5 is curve[4].
    EXPECT_FLOAT_EQ(form->scPlots->GetValue(1, 5), curve[4]);
    EXPECT_TRUE(form->scPlots->GetCaption(5).endsWith("s/div"));
    EXPECT_TRUE(form->scPlots->GetCaption(0).endsWith("V/div"));
    EXPECT_EQ(form->cvPlots->ActiveComb(), 31);

    // The yellow P1 tag of the segment trace sits at the peak.
    EXPECT_EQ(form->scPlots->GetTagIndex(TagOfMarker(1, 2)), 5);
    EXPECT_EQ(form->scPlots->GetTagColor(TagOfMarker(1, 2)), clYellow);
    EXPECT_EQ(form->scPlots->GetTagKind(TagOfMarker(1, 2)), 6);
    EXPECT_EQ(form->scPlots->GetTagKind(TagOfMarker(2, 2)), 4);
    EXPECT_EQ(form->scPlots->GetTagKind(TagOfMarker(1, 3)), 0); // no N2 analysis

    // Both traces are drawn in the curve view, and curves on the map.
    QApplication::processEvents();
    const QImage curves = form->scPlots->grab().toImage();
    // The thresholds only tell drawn from not drawn; exact counts would depend on the size, the
    // fonts and the smoothing of lines.
    EXPECT_GT(CountColor(curves, QColor(0, 128, 0)), 10);
    EXPECT_GT(CountColor(curves, QColor(255, 0, 0)), 10);
    const QImage map = form->cvPlots->grab().toImage();
    EXPECT_GT(CountColor(map, QColor(0, 0, 0)), 200);
    // A picture for looking at by eye, saved just when the variable is set; no check depends on
    // it.
    if (qEnvironmentVariableIsSet("PLOTS_GRAB")) form->grab().save("/tmp/plots_page.png");

    ExpectLaidOut(*form);
}

TEST_F(PlotsPage, CentreSegmentInNoQuadrantShowsNoGroupTrace)
{
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101)));
    // The test rests on this: only a segment without a quadrant leads to group 0.
    ASSERT_EQ(D().FindQuadrantOfComb(31), 0);
    EXPECT_NO_THROW(ChooseIndex(form->cbPlotsGrp, 2));
    // PlotsGroupChoice is the entry picked in the box, PlotsGroup the group it leads to for the
    // current segment. The choice survives when there is no such group, so the next segment can
    // use it again.
    EXPECT_EQ(form->PlotsGroupChoice, 2);
    EXPECT_EQ(form->PlotsGroup, 0);
    EXPECT_EQ(form->PlotsActiveCurve, 2);
    EXPECT_FALSE(form->scPlots->GetChanEnabled(2));
    EXPECT_EQ(form->cbPlotsGrp->currentText(), "Quad. (none)");
    EXPECT_FALSE(form->btnPlotsGrpLocked->isEnabled());
    EXPECT_FALSE(form->Data().GetGroupCombs(1, 8).Contains(31));

    // Segment 1 lies in a quadrant: its group and trace come back, the map selects it.
    ChooseIndex(form->cbPlotsComb, 0);
    EXPECT_EQ(form->PlotsSegment, 1);
    const int quadrant = D().FindQuadrantOfComb(1);
    // Must stop the test: with 0, quadrant + 7 would be 7, which is a ring's group, and the checks
    // below would compare the wrong thing.
    ASSERT_GT(quadrant, 0);
    EXPECT_EQ(form->PlotsGroup, quadrant + 7);
    EXPECT_TRUE(form->scPlots->GetChanEnabled(2));
    EXPECT_EQ(form->cbPlotsGrp->currentText(),
              QString("Quad. %1 (").arg(quadrant) + form->FormatKindValue(D().GetGroupResult(1, quadrant + 7)) + ")");
    EXPECT_EQ(form->cvPlots->SelectedCombs(), D().GetGroupCombs(1, quadrant + 7));

    // The environment of segment 1: its neighbours one ring away.
    ChooseIndex(form->cbPlotsGrp, 3);
    EXPECT_EQ(form->PlotsGroup, 12);
    EXPECT_EQ(D().GetGroupCombs(1, 12), form->cvPlots->GetCombsInRingRange(1, 1, 1));
    // The ring range starts at 1, so the segment itself, at distance 0, isn't part of its own
    // environment.
    EXPECT_FALSE(D().GetGroupCombs(1, 12).Contains(1));
}

TEST_F(PlotsPage, DisplayTypesAndTheRefusedNormalType)
{
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101)));
    struct Case
    {
        const char *Text;
        TCombShowFlag On;
        bool Legends, ValueLabel;
    };
    // csfColored stands for "no flag to expect" in the pseudo colours row. The page opens on
    // "Plots", so the list starts with another type and comes back to "Plots" last, which makes
    // each row a real change.
    for (const Case &c : {Case{"Numbers", csfNumbers, false, false}, Case{"Values", csfValues, false, true},
                          Case{"Pseudo Colors", csfColored, false, false}, Case{"Plots", csfPlots, true, false}}) {
        Choose(form->cbPlotsViewType, c.Text);
        const TCombShowFlags f = form->cvPlots->ShowFlags();
        if (c.On != csfColored) {
            EXPECT_TRUE(f.Contains(c.On)) << c.Text;
        }
        EXPECT_EQ(f.Contains(csfTransparent), c.On != csfColored) << c.Text;
        EXPECT_EQ(form->rlPlotsTime->isVisible(), c.Legends) << c.Text;
        EXPECT_EQ(form->rlPlotsVolt->isVisible(), c.Legends) << c.Text;
        EXPECT_EQ(form->lbPlotsVals->isVisible(), c.ValueLabel) << c.Text;
    }
    // Without a usable normals database "Normal Mean" falls back to "Values" quietly.
    ASSERT_FALSE(form->miDiffNormal->isEnabled());
    Choose(form->cbPlotsViewType, "Values");
    // The spy is made after "Values" is chosen, so it counts the two key clicks below and nothing
    // before them.
    QSignalSpy changes(form->cbPlotsViewType, &QComboBox::currentIndexChanged);
    QTest::keyClick(form->cbPlotsViewType, Qt::Key_Down); // Pseudo Colors
    QTest::keyClick(form->cbPlotsViewType, Qt::Key_Down); // Normal Mean
    EXPECT_EQ(form->cbPlotsViewType->currentText(), "Values");
    // Falling back must set the box without a change signal; one more emission would make this 3
    // and run the page's handler again.
    EXPECT_EQ(changes.count(), 2); // the user's two steps, not the fall-back
    EXPECT_TRUE(form->cvPlots->ShowFlags().Contains(csfValues));
    EXPECT_TRUE(form->lbPlotsVals->isVisible());
}

TEST_F(PlotsPage, DraggingTheYellowTagMovesP1AndRecomputesOnRelease)
{
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101)));
    const double before = D().GetCombResult(1, 31);
    ASSERT_FALSE(form->btnPlotsCombLocked->isChecked());
    ASSERT_TRUE(form->btnPlotsCombLocked->isEnabled());
    const int tag = TagOfMarker(1, 2);
    // The press has to hit the tag where it is drawn. The marker starts at sample 5, and the
    // target is one sample to the left at the same height.
    const QPoint from = TagPoint(tag);
    const QPoint to(form->scPlots->ClientMapping().IndexToX(4), from.y());
    QTest::mousePress(form->scPlots, Qt::LeftButton, {}, from);
    EXPECT_TRUE(form->PlotsDragging);
    // This is the marker number, 2 for P1, not the tag number, which is 4 for the same marker on
    // trace 1.
    EXPECT_EQ(form->PlotsDragMarker, 2);
    QTest::mouseMove(form->scPlots, to);
    // While the button is down the tag already follows the mouse; the results are checked after
    // the release, when the record has taken the new position.
    EXPECT_EQ(form->scPlots->GetTagIndex(tag), 4);
    EXPECT_EQ(form->scPlots->GetTagKind(tag), 7);
    // The record's busy cursor, off while the marker moves, is on again.
    EXPECT_TRUE(D().BusyCursor);
    QTest::mouseRelease(form->scPlots, Qt::LeftButton, {}, to);
    EXPECT_FALSE(form->PlotsDragging);
    const TCombMarker p1 = D().GetCombMarker(1, 31, 2);
    EXPECT_EQ(p1.Position, 4);
    // Positions count from 1, so position 4 takes its value from element 3 of the curve.
    EXPECT_FLOAT_EQ(p1.Value, D().GetCombCurve(1, 31)[3]);
    EXPECT_TRUE(D().CombHasManualMarkers(1, 31));
    EXPECT_NE(D().GetCombResult(1, 31), before);
    // The recomputed page shows the moved marker and the segment as marked by hand.
    EXPECT_TRUE(form->btnPlotsCombLocked->isChecked());
    EXPECT_EQ(form->cbPlotsComb->itemText(30), "31 (" + form->FormatKindValue(D().GetCombResult(1, 31)) + ")");
    EXPECT_EQ(form->cvPlots->GetCombMarker(31, 2).Position, 4);

    // The lock button up gives the segment its automatic markers back.
    ASSERT_TRUE(ClickVisible(form->btnPlotsCombLocked));
    EXPECT_FALSE(D().CombHasManualMarkers(1, 31));
    EXPECT_EQ(D().GetCombMarker(1, 31, 2).Position, 5);
    // The result is computed again from the automatic markers rather than restored from a copy, so
    // it is compared within a tolerance.
    EXPECT_NEAR(D().GetCombResult(1, 31), before, 1e-12);
}

TEST_F(PlotsPage, ScalarProductHasNoLockButtonsAndNoDragging)
{
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101)));
    Choose(form->cbAnalyse, "Scalar Prod.");
    ASSERT_EQ(D().GetAnalyseKind(), 6);
    EXPECT_FALSE(form->btnPlotsCombLocked->isEnabled());
    EXPECT_FALSE(form->btnPlotsGrpLocked->isEnabled());
    EXPECT_FALSE(form->cvPlots->ShowFlags().Contains(csfMarkers));
    EXPECT_EQ(form->lbPlotsBoxLegend->text(), "Seg. (Scalar [µV])");
    const int tag = TagOfMarker(1, 2);
    const QPoint from = TagPoint(tag);
    // The same press on the same tag starts a drag with the amplitude analysis, so the refusal
    // comes from the analysis kind and not from a missed tag.
    QTest::mousePress(form->scPlots, Qt::LeftButton, {}, from);
    EXPECT_FALSE(form->PlotsDragging);
    QTest::mouseMove(form->scPlots, QPoint(form->scPlots->ClientMapping().IndexToX(3), from.y()));
    QTest::mouseRelease(form->scPlots, Qt::LeftButton, {}, from);
    // The marker still sits at 5 although the mouse went to sample 3 with the button down.
    EXPECT_EQ(D().GetCombMarker(1, 31, 2).Position, 5);
    EXPECT_FALSE(D().CombHasManualMarkers(1, 31));
}

TEST_F(PlotsPage, ComparableKeptRecordIsPlotSetTwo)
{
    auto kept = Record(0x1101);
    // A plain pointer kept for comparing: the window owns the record from here on, so it may be
    // used only until the second Open.
    TScanData *keptRecord = kept.get();
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101), true, std::move(kept)));
    ASSERT_TRUE(form->KeptComparable);
    // Sets count from 1 and set 2 is the kept record; a set that isn't there gives a null pointer,
    // hence the check before the values are read.
    const float *set2 = form->cvPlots->GetCombPlot(2, 7);
    ASSERT_NE(set2, nullptr);
    EXPECT_FLOAT_EQ(set2[4], keptRecord->GetCombCurve(1, 7)[4]);
    EXPECT_EQ(form->cvPlots->GetCombPlot(3, 7), nullptr);
    // The curve view shows it grey on the segment trace's line.
    EXPECT_TRUE(form->scPlots->GetChanEnabled(3));
    EXPECT_FALSE(form->scPlots->GetChanEnabled(4));
    EXPECT_EQ(form->scPlots->GetChanColor(3), clGray);
    // Equal offsets put both curves on one base line, so they can be compared directly.
    EXPECT_FLOAT_EQ(form->scPlots->GetChanOffset(3), form->scPlots->GetChanOffset(1));

    // A kept record of another segment count is not comparable: no second set.
    auto other = Record(0x1101, 1, 15, 0, 2, 60, 0.05f, 3);
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101), true, std::move(other)));
    EXPECT_FALSE(form->KeptComparable);
    EXPECT_EQ(form->cvPlots->GetCombPlot(2, 7), nullptr);
}

TEST_F(PlotsPage, InfoMemoOfTheClickedSegment)
{
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101)));
    EXPECT_TRUE(form->mmCombInfo->isHidden());
    // A right click on segment 1 of the map shows the memo of that segment.
    QPoint at;
    // Looks for segment 1 in steps of 4 pixels and stops at the first hit. The 2 added to each
    // coordinate moves the point off the segment's edge, and also keeps a hit at the corner from
    // looking like a null point, which is what ends the loops.
    for (int y = 0; y < form->cvPlots->height() && at.isNull(); y += 4)
        for (int x = 0; x < form->cvPlots->width() && at.isNull(); x += 4)
            if (form->cvPlots->GetCombAt(x, y) == 1) at = QPoint(x + 2, y + 2);
    ASSERT_FALSE(at.isNull());
    ASSERT_TRUE(ClickVisible(form->cvPlots, at)); // a left click selects
    EXPECT_EQ(form->PlotsSegment, 1);
    EXPECT_TRUE(form->mmCombInfo->isHidden());
    QTest::mouseClick(form->cvPlots, Qt::RightButton, {}, at);
    EXPECT_TRUE(form->mmCombInfo->isVisible());
    EXPECT_EQ(form->PlotsSegment, 1);
    const QStringList lines = form->mmCombInfo->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], " Area\t" + QString::number(D().GetCombValue(1, 1), 'f', 2) + "deg²");
    EXPECT_EQ(lines[1], " Ring\t" + QString::number(D().FindRingOfComb(1)));
    EXPECT_EQ(lines[2], " Quad.\t" + QString::number(D().FindQuadrantOfComb(1)));
    EXPECT_TRUE(lines[3].startsWith(" Row\t"));
    EXPECT_TRUE(lines[4].startsWith(" Column\t"));
    EXPECT_EQ(lines[6], " P1\t" + FloatToSIText(4, D().GetCombWaveValue(1, 1, 2)) + "V/33.3ms");
    // No normals are loaded in this test, so the memo has no line for a score.
    EXPECT_FALSE(form->mmCombInfo->toPlainText().contains("Z-Score"));
}

} // namespace

namespace {

TEST_F(PlotsPage, RelativeToTheNormalsPlotSpanByTheCheckBox)
{
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101)));
    // Put in after Open and before the click: switching the box on is what makes the page work out
    // its range again.
    form->InternalNormal().PlotMax[4] = 8e-6f; // 61 segments
    const double mid = (double(D().GetChannelCurveMin(1)) + D().GetChannelCurveMax(1)) / 2;
    ASSERT_TRUE(ClickVisible(form->cbPlotsRelToNorm));
    EXPECT_TRUE(form->miPlotsRelative->isChecked());
    // A normal span of 8 µV reaches 4 µV to either side of the middle of the curves' own range.
    EXPECT_NEAR(form->cvPlots->PlotMin(), mid - 4e-6, 1e-9);
    EXPECT_NEAR(form->cvPlots->PlotMax(), mid + 4e-6, 1e-9);
    ASSERT_TRUE(ClickVisible(form->cbPlotsRelToNorm));
    EXPECT_FALSE(form->miPlotsRelative->isChecked());
    EXPECT_FLOAT_EQ(form->cvPlots->PlotMax(), D().GetChannelCurveMax(1));
}

TEST_F(PlotsPage, InfoMemoScoresAgainstTheNormalsOnlyWithADeviation)
{
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101)));
    TNormDB &db = form->NormDB();
    // One value for each of the 61 segments, in volts; the memo shows them in the kind's display
    // unit, so 4e-6 appears as 4.000E+00.
    db.Vals[0].assign(61, 4e-6f); // mean
    db.Vals[3].assign(61, 0.0f);  // standard deviation
    form->NormalReferenceMode = 1;
    ChooseIndex(form->cbPlotsComb, 0);
    QString memo = form->mmCombInfo->toPlainText();
    EXPECT_TRUE(memo.contains(" SDev\t0.000E+00")) << memo.toStdString();
    EXPECT_TRUE(memo.contains(" Mean\t4.000E+00")) << memo.toStdString();
    EXPECT_FALSE(memo.contains("Z-Score")); // no division by a deviation of 0

    db.Vals[3].assign(61, 0.5e-6f);
    // Another segment is needed here: choosing the current one would send no key, and the memo
    // would keep its old text.
    ChooseIndex(form->cbPlotsComb, 1);
    memo = form->mmCombInfo->toPlainText();
    // The value is brought to the memo's unit first, so that the mean 4 and the deviation 0.5 fit
    // it; a value of 5 would score (5 - 4) / 0.5 = 2.00.
    const double value = D().GetCombResult(1, 2) * form->KindScale[0];
    EXPECT_TRUE(memo.endsWith(" Z-Score\t" + QString::number((value - 4) / 0.5, 'f', 2))) << memo.toStdString();
}

TEST_F(PlotsPage, GroupLabelFollowsTheRingNormalOfTheShownKind)
{
    // Written before Open, so the window already finds the mode when it is built.
    Ini().WriteInteger("Analyse", "RingNormalsMode", 2);
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101)));
    ASSERT_TRUE(TriggerAction(form->menuBar(), "miNormalized"));
    ChooseIndex(form->cbPlotsGrp, 1); // ring 1 of the centre segment
    ASSERT_EQ(form->PlotsGroup, 2);
    TInternalNormal &n = form->InternalNormal();
    const float r1 = D().GetGroupResult(1, 2);
    // A range from 2 to 3 times the result leaves the result below it, and the label turns red.
    // Halving the lower end further down gives 0.5 to 3 times, which contains it. Both hold for a
    // result above 0.
    n.RingRelMin[1] = r1 * 2; // ring 1 below its range
    n.RingRelMax[1] = r1 * 3;
    // Only the amplitude has ring normals; the label follows each switch on this page.
    Choose(form->cbAnalyse, "Scalar Prod.");
    EXPECT_EQ(form->scPlots->LabelColor, clWhite);
    Choose(form->cbAnalyse, "Amplitude P1");
    EXPECT_EQ(form->scPlots->LabelColor, clRed);
    n.RingRelMin[1] = r1 / 2;
    // The normal was changed directly in memory, which the page doesn't notice, so the kind is
    // switched away and back to have the label colour worked out again.
    Choose(form->cbAnalyse, "Scalar Prod.");
    Choose(form->cbAnalyse, "Amplitude P1");
    EXPECT_EQ(form->scPlots->LabelColor, clWhite);
}

} // namespace
