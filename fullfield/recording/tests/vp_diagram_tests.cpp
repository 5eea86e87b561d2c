/*
 * Checks diagrams that plot sequences over parameter positions, first as plain data from
 * ComputeVoPDiagram, then as drawn in the main window. The data tests pass a definition and a
 * lookup function for curve variables and compare the result with numbers worked out by hand. The
 * window tests build a record of two steps whose marker latencies feed two diagrams, then read
 * chart, legend, labels and tabs back. Where the plotted values differ, the axis reaches a fifth
 * of their span beyond them on both sides, which gives the expected limits.
 */
#include "fullfield/model/record/eval_grp.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/controls/diagram_chart.h"
#include "fullfield/recording/core/vop_diagram.h"
#include "fullfield/recording/tests/analysis_page_fixture.h"
#include "platform/testkit/qstring_printer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QGraphicsSimpleTextItem>
#include <QLegendMarker>
#include <QPlainTextEdit>
#include <QScatterSeries>
#include <QTabWidget>
#include <QValueAxis>

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace {
// Three parameter positions and two sequences over six curves; the values in volts, the axis
// in microvolts.
TVoPDef Definition(float FirstMean)
{
    TVoPDef def;
    def.SetCount(3, 2);
    def.VUnit = QStringLiteral("V");
    // The exponents are powers of ten for the display: V with -6 gives the title µV and plots 2e-6
    // V as 2, and s with -3 gives ms.
    def.VExp = -6;
    def.PUnit = QStringLiteral("s");
    def.PExp = -3;
    // Each entry holds the parameter value, minimum, maximum and mean. The first mean decides
    // whether a mean line is drawn at all.
    def.Params = {{10, 2, 8, FirstMean}, {20, 3, 9, 6}, {2.5f, 1, 7, 40}};
    // The list runs sequence by sequence: k = 0 to 2 are P1 to P3 on curves 1 to 3, k = 3 to 5 the
    // same names on curves 4 to 6.
    for (int k = 0; k < 6; ++k)
        def.Series[size_t(k)] = {QStringLiteral("P%1").arg(k % 3 + 1), k + 1};
    return def;
}

// Curve n, variable "Pi": the sequence values 2, 4, 11 and 0.5, 3, 6 uV.
float Variable(int Curve, const QString &Name)
{
    static const std::map<std::pair<int, QString>, float> values = {
        {{1, QStringLiteral("P1")}, 2e-6f},   {{2, QStringLiteral("P2")}, 4e-6f}, {{3, QStringLiteral("P3")}, 11e-6f},
        {{4, QStringLiteral("P1")}, 0.5e-6f}, {{5, QStringLiteral("P2")}, 3e-6f}, {{6, QStringLiteral("P3")}, 6e-6f},
    };
    const auto it = values.find({Curve, Name});
    // An unknown pair gives -1, which no expected sequence contains, so a mix-up of curve and name
    // shows up as a wrong point.
    return it == values.end() ? -1.0f : it->second;
}

std::vector<double> Ys(const std::vector<TChartPoint> &Points)
{
    std::vector<double> ys;
    for (const TChartPoint &p : Points)
        ys.push_back(p.Y);
    return ys;
}
} // namespace

TEST(VoPDiagram, SeriesAxisAndLabelsOfAKnownDefinition)
{
    const TVoPDiagram d = ComputeVoPDiagram(QStringLiteral("Latency"), Definition(5), Variable);
    EXPECT_EQ(d.Title, QStringLiteral("Latency"));
    EXPECT_EQ(d.LeftTitle, QStringLiteral("µV"));
    EXPECT_EQ(d.BottomTitle, QStringLiteral("ms"));
    // One more than the number of positions: the points stand at 1, 2 and 3, clear of both ends.
    EXPECT_DOUBLE_EQ(d.XMax, 4);
    EXPECT_EQ(Ys(d.Minimum), (std::vector<double>{2, 3, 1}));
    EXPECT_EQ(Ys(d.Maximum), (std::vector<double>{8, 9, 7}));
    ASSERT_TRUE(d.HasMean);
    EXPECT_EQ(d.Mean.Title, QStringLiteral("Mean"));
    EXPECT_EQ(Ys(d.Mean.Points), (std::vector<double>{5, 6, 40}));

    ASSERT_EQ(d.Sequences.size(), 2u);
    // The titles count up from -1 by index, so a diagram with a single sequence has only Sequence
    // -1.
    EXPECT_EQ(d.Sequences[0].Title, QStringLiteral("Sequence -1"));
    EXPECT_EQ(d.Sequences[1].Title, QStringLiteral("Sequence 0"));
    EXPECT_EQ(d.Sequences[0].Color, TColor(0x008000));
    EXPECT_EQ(d.Sequences[1].Color, clBlue);
    const std::vector<double> first = Ys(d.Sequences[0].Points), second = Ys(d.Sequences[1].Points);
    const double expected[2][3] = {{2, 4, 11}, {0.5, 3, 6}};
    for (size_t i = 0; i < 3; ++i) {
        // The values were floats in volts and are scaled to microvolts, so they need a tolerance;
        // the positions are small whole numbers and compare exactly.
        EXPECT_NEAR(first[i], expected[0][i], 1e-6);
        EXPECT_NEAR(second[i], expected[1][i], 1e-6);
        EXPECT_DOUBLE_EQ(d.Sequences[0].Points[i].X, double(i + 1));
    }

    // All plotted values run from 0.5 to 40: h = 7.9, the axis from -7.4 to 47.9 in steps of
    // 10, the parameter values at -7.4 + 7.9 / 3.
    ASSERT_TRUE(d.HasRange);
    // All the lines take part in the range: the upper end comes from the third mean of 40, though
    // the maximum line reaches only 9, and the lower end from the 0.5 of the second sequence.
    EXPECT_NEAR(d.YMin, -7.4, 1e-6);
    EXPECT_NEAR(d.YMax, 47.9, 1e-6);
    EXPECT_NEAR(d.YStep, 10, 1e-6);
    ASSERT_EQ(d.Labels.size(), 3u);
    // 10 and 20 appear without decimals and 2.5 with one; in the window test below the values 1
    // and 2 read 1.0 and 2.0.
    const char *texts[] = {"10", "20", "2.5"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(d.Labels[i].X, double(i + 1));
        // The labels share one height, a third of the margin above the lower end: about -4.77,
        // well below the smallest plotted value.
        EXPECT_NEAR(d.Labels[i].Y, -7.4 + 7.9 / 3, 1e-6);
        EXPECT_EQ(d.Labels[i].Text, QString::fromLatin1(texts[i]));
    }
}

TEST(VoPDiagram, AZeroFirstMeanDrawsNoMeanAndLeavesItOutOfTheAxis)
{
    const TVoPDiagram d = ComputeVoPDiagram(QStringLiteral("Latency"), Definition(0), Variable);
    // The later means of 6 and 40 are still in the definition, but a first mean of 0 suppresses
    // the whole line.
    EXPECT_FALSE(d.HasMean);
    EXPECT_TRUE(d.Mean.Points.empty());
    // 0.5 .. 11 without the later mean of 40: h = 2.1.
    EXPECT_NEAR(d.YMin, 0.5 - 2.1, 1e-5);
    EXPECT_NEAR(d.YMax, 11 + 2.1, 1e-5);
    EXPECT_NEAR(d.YStep, 2, 1e-6);
    // 0.7 is a third of the margin of 2.1, so the labels lie at -0.9.
    EXPECT_NEAR(d.Labels[0].Y, 0.5 - 2.1 + 0.7, 1e-5);
}

TEST(VoPDiagram, EdgesOfTheDefinition)
{
    // A diagram without parameters has nothing to scale the value axis by.
    TVoPDef empty;
    // HasRange tells a caller whether the axis limits may be used. XMax still follows its rule: no
    // positions plus one is 1.
    const TVoPDiagram none = ComputeVoPDiagram(QStringLiteral("D"), empty, Variable);
    EXPECT_FALSE(none.HasRange);
    EXPECT_DOUBLE_EQ(none.XMax, 1);
    EXPECT_TRUE(none.Labels.empty());

    // One value alone still gets an axis around it: a fifth of the value on each side.
    TVoPDef flat;
    // One position, no sequences and no mean leave only the value 5, as minimum and maximum. Its
    // span is 0, so the margin is taken from the value instead: 5 / 5 = 1, giving 4 to 6.
    flat.SetCount(1, 0);
    flat.Params = {{1, 5, 5, 0}};
    const TVoPDiagram one = ComputeVoPDiagram(QStringLiteral("D"), flat, Variable);
    ASSERT_TRUE(one.HasRange);
    EXPECT_DOUBLE_EQ(one.YMin, 4);
    EXPECT_DOUBLE_EQ(one.YMax, 6);

    // A series list shorter than parameters times sequences (a damaged file) ends the line.
    TVoPDef cut = Definition(5);
    // Four entries against 3 x 2 = 6: the first sequence takes entries 0 to 2, the second finds
    // only entry 3, which leaves it one point.
    cut.Series.resize(4);
    const TVoPDiagram shortened = ComputeVoPDiagram(QStringLiteral("D"), cut, Variable);
    ASSERT_EQ(shortened.Sequences.size(), 2u);
    EXPECT_EQ(shortened.Sequences[0].Points.size(), 3u);
    EXPECT_EQ(shortened.Sequences[1].Points.size(), 1u);
}

namespace {
constexpr uint8_t kExternalTrigger = 40;

// The main window with a group of two one-channel steps whose point 1 lies at 10 and 20 ms,
// and two diagrams of that latency: one with a normal mean, one without.
class VoPTab : public AnalysisWindowFixture
{
protected:
    void SetUp() override
    {
        AnalysisWindowFixture::SetUp();
        Rec().ShortName = QStringLiteral("VEP");
        // The order counts: the first step supplies curve 1 and the second curve 2, the numbers
        // used by the series lists below.
        AddStep(11);
        AddStep(21);
        TEvalGrp &group = *Rec().GetCurrentGroup();
        TVoPDef &latency = *group.AddDiagram(QStringLiteral("Latency"));
        latency.SetCount(2, 2);
        latency.VUnit = QStringLiteral("s");
        latency.VExp = -3;
        latency.Params = {{1, 5, 25, 15}, {2, 6, 26, 16}};
        // The second sequence reads the curves in reverse, so the two lines differ and swapped
        // sequences or positions would be noticed.
        latency.Series = {
            {QStringLiteral("t1"), 1}, {QStringLiteral("t1"), 2}, {QStringLiteral("t1"), 2}, {QStringLiteral("t1"), 1}};
        TVoPDef &plain = *group.AddDiagram(QStringLiteral("Without mean"));
        plain.SetCount(2, 1);
        plain.VExp = -3;
        plain.Params = {{1, 5, 25, 0}, {2, 6, 26, 16}};
        plain.Series = {{QStringLiteral("t1"), 1}, {QStringLiteral("t1"), 2}};
        // Starting at 0 makes the change to 1 visible when the second diagram is shown.
        group.SelectedDiagram = 0;
    }

    // 0.2 s in 201 samples: the marker at sample M lies at M - 1 ms.
    void AddStep(int Marker)
    {
        TTestSet &step = *Rec().AddStep(QString());
        step.SetStimCode(kExternalTrigger);
        // Channel 1 alone is active, and the flags are set before the curve list is built, so that
        // each step yields one curve.
        for (int c = 1; c <= TTestSet::MaxChannels; ++c)
            step.AmplChannel[size_t(c - 1)].Active = c == 1;
        step.BuildCurveList();
        // 201 samples span 200 intervals, so 0.2 s gives 1 ms per sample: marker 11 lies at (11 -
        // 1) x 1 ms = 10 ms.
        step.SetPlotTime(0.2f);
        step.AllocateBuffers(201);
        step.SetPreTrigger(0);
        step.SetNumPoints(1);
        step.Point[0].Active = true;
        step.Point[0].ID = QStringLiteral("P1");
        step.Markers[0][0] = Marker;
        // As long as the allocated buffer. The constant value does not matter, since the diagrams
        // read the marker's latency and not the shape of the curve.
        std::vector<float> sweep(201, 1e-6f);
        step.AddSweep(1, sweep.data());
        EXPECT_TRUE(Rec().AssignStepToGroup(step.StepNo, 1));
    }

    // Names in the order the chart holds them. The series that carries the parameter labels has an
    // empty name and shows up as such.
    QStringList SeriesNames() const
    {
        QStringList names;
        for (const QAbstractSeries *series : Child<QChartView>(Port(), "ctVoP")->chart()->series())
            names << series->name();
        return names;
    }
    QStringList LegendTexts() const
    {
        QStringList texts;
        // Hidden markers are skipped, so the list holds what a user can read in the legend.
        for (const QLegendMarker *marker : Child<QChartView>(Port(), "ctVoP")->chart()->legend()->markers())
            if (marker->isVisible()) texts << marker->label();
        return texts;
    }
};
} // namespace

TEST_F(VoPTab, DiagramShowsItsSeriesAxisAndParameterTexts)
{
    // Gives each diagram of the current group a button and shows the tab, as there is something to
    // draw.
    Port().UpdateDiagramTabs();
    EXPECT_TRUE(Child<QTabWidget>(Port(), "pcTabs")
                    ->isTabVisible(Child<QTabWidget>(Port(), "pcTabs")->indexOf(Child<QWidget>(Port(), "tsVOP"))));
    ASSERT_EQ(Child<QButtonGroup>(Port(), "rgVOPButtons")->buttons().size(), 2);
    EXPECT_EQ(Child<QButtonGroup>(Port(), "rgVOPButtons")->buttons()[1]->text(), QStringLiteral("Without mean"));

    // The page is brought to the front and events are processed so that the chart gets a real
    // size; the label positions checked further down depend on it. The second round of events lets
    // the layout settle after drawing.
    Child<QTabWidget>(Port(), "pcTabs")->setCurrentWidget(Child<QWidget>(Port(), "tsVOP"));
    QApplication::processEvents();
    QChartView *view = Port().ShowVoPDiagram(0);
    ASSERT_EQ(view, Child<QChartView>(Port(), "ctVoP"));
    QApplication::processEvents();
    QChart *chart = view->chart();
    EXPECT_EQ(chart->title(), QStringLiteral("Latency"));
    EXPECT_EQ(SeriesNames(),
              (QStringList{QStringLiteral("Maximum"), QStringLiteral("Minimum"), QString(), QStringLiteral("Mean"),
                           QStringLiteral("Sequence -1"), QStringLiteral("Sequence 0")}));
    EXPECT_EQ(LegendTexts(), (QStringList{QStringLiteral("Maximum"), QStringLiteral("Minimum"), QStringLiteral("Mean"),
                                          QStringLiteral("Sequence -1"), QStringLiteral("Sequence 0")}));
    // The sequences read the latencies of their curves in ms: 10, 20 and 20, 10.
    const auto *first = static_cast<QXYSeries *>(chart->series()[4]);
    const auto *second = static_cast<QXYSeries *>(chart->series()[5]);
    ASSERT_EQ(first->count(), 2);
    EXPECT_NEAR(first->at(0).y(), 10, 1e-4);
    EXPECT_NEAR(first->at(1).y(), 20, 1e-4);
    EXPECT_NEAR(second->at(0).y(), 20, 1e-4);

    // 5 .. 26: h = 4.2, the axis from 0.8 to 30.2, the bottom axis 0 .. 3.
    const auto *y = static_cast<QValueAxis *>(chart->axes(Qt::Vertical).first());
    const auto *x = static_cast<QValueAxis *>(chart->axes(Qt::Horizontal).first());
    // The means and sequences lie between 5 and 26, so the minimum and maximum lines alone set the
    // range: 5 - 4.2 = 0.8 and 26 + 4.2 = 30.2.
    EXPECT_NEAR(y->min(), 0.8, 1e-4);
    EXPECT_NEAR(y->max(), 30.2, 1e-4);
    EXPECT_EQ(y->titleText(), QStringLiteral("ms"));
    EXPECT_DOUBLE_EQ(x->max(), 3);

    // The parameter values stand under their positions, below the normal minimum.
    TChartTexts &texts = *Port().DiagramState().FVoPLabelTexts;
    ASSERT_EQ(texts.Count(), 2);
    EXPECT_EQ(texts.Item(0)->text(), QStringLiteral("1.0"));
    EXPECT_EQ(texts.Item(1)->text(), QStringLiteral("2.0"));
    // 1.4 is a third of the margin of 4.2, which puts the labels at 2.2, under the minimum points
    // at 5 and 6.
    EXPECT_NEAR(Port().DiagramState().FVoPLabels->at(0).y(), 0.8 + 1.4, 1e-4);
    for (int k = 0; k < 2; ++k) {
        // Point and text box are both brought into chart coordinates before they are compared.
        // There y grows downwards, so a larger y means lower on the screen.
        const QPointF minimum =
            chart->mapToPosition(Port().DiagramState().FVoPMinimum->at(k), Port().DiagramState().FVoPMinimum);
        const QRectF box = texts.Item(k)->mapRectToItem(chart, texts.Item(k)->boundingRect());
        EXPECT_NEAR(box.center().x(), minimum.x(), 1.0) << k;
        EXPECT_GT(box.top(), minimum.y()) << k;
    }

    // The next diagram frees the lines of the last one; without a first mean it has none.
    Port().ShowVoPDiagram(1);
    EXPECT_EQ(SeriesNames(), (QStringList{QStringLiteral("Maximum"), QStringLiteral("Minimum"), QString(),
                                          QStringLiteral("Sequence -1")}));
    EXPECT_EQ(Rec().GetCurrentGroup()->SelectedDiagram, 1);
    // Index 2 is one past the last of the two diagrams, and the call answers with null.
    EXPECT_EQ(Port().ShowVoPDiagram(2), nullptr);
}

TEST_F(VoPTab, TabsFollowTheRecordOnRefresh)
{
    Port().UpdateAnalysisPage(0);
    // Changing to the tab is enough to have the selected diagram on the chart; the test does not
    // call ShowVoPDiagram.
    Child<QTabWidget>(Port(), "pcTabs")->setCurrentWidget(Child<QWidget>(Port(), "tsVOP"));
    EXPECT_EQ(Child<QChartView>(Port(), "ctVoP")->chart()->title(), QStringLiteral("Latency"));
    // No acuity data: no acuity tab and no result text for a printout.
    EXPECT_FALSE(Child<QTabWidget>(Port(), "pcTabs")
                     ->isTabVisible(Child<QTabWidget>(Port(), "pcTabs")->indexOf(Child<QWidget>(Port(), "tsAcuity"))));
    EXPECT_EQ(Port().AcuityChart(), nullptr);
    EXPECT_TRUE(Port().AcuityResultText().isEmpty());

    // A group without diagrams hides the tab it was on and goes back to the curves.
    Rec().GetCurrentGroup()->ClearDiagrams();
    Port().UpdateAnalysisPage(0);
    EXPECT_FALSE(Child<QTabWidget>(Port(), "pcTabs")
                     ->isTabVisible(Child<QTabWidget>(Port(), "pcTabs")->indexOf(Child<QWidget>(Port(), "tsVOP"))));
    EXPECT_EQ(Child<QTabWidget>(Port(), "pcTabs")->currentWidget(), Child<QWidget>(Port(), "tsCurves"));
    // Buttons left behind would still offer diagrams that the group no longer has.
    EXPECT_TRUE(Child<QButtonGroup>(Port(), "rgVOPButtons")->buttons().isEmpty());
}
