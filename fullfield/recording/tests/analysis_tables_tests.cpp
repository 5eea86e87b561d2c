/*
 * Checks the tables of the Analysis page: their cell texts, row counts, range marks and selection,
 * and how edits in them get back into the record. The fixture puts normals and fixed markers into
 * the record, a test calls UpdateAnalysisPage, and the grids are then found by object name and
 * compared as strings. A changed record or option is followed by another refresh before the cells
 * are read again. One derived fixture leaves the page unopened to check when the grids come into
 * being, and two plain tests call the text functions without a window.
 */
#include "common/config/general_data.h"
#include "common/convert/si_text.h"
#include "common/ini/ext_inifile.h"
#include "fullfield/model/record/eval_grp.h"
#include "fullfield/recording/core/analysis_tables.h"
#include "fullfield/recording/print/port_print_source.h"
#include "fullfield/recording/tests/analysis_page_fixture.h"

#include <QApplication>
#include <QChartView>
#include <QClipboard>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {
// Takes the column before the row, the reverse of QTableWidget::item. A cell without an item reads
// as an empty string, so a test can't tell a missing item from an empty one.
QString Cell(const QTableWidget *Grid, int Col, int Row)
{
    const QTableWidgetItem *item = Grid->item(Row, Col);
    return item ? item->text() : QString();
}

// The first entry is the row's heading cell, so tests that only care about results compare from
// mid(1) on.
QStringList RowOf(const QTableWidget *Grid, int Row)
{
    QStringList texts;
    for (int c = 0; c < Grid->columnCount(); ++c)
        texts << Cell(Grid, c, Row);
    return texts;
}

// Samples 201, 1 ms apart, 20 ms pretrigger: marker m lies at (m - 21) ms after the stimulus.
constexpr int kMarkerAt(int Ms)
{
    // The stimulus itself is marker 21, so 30 ms becomes marker 51.
    return Ms + 21;
}

// Points that are never searched, so that the markers stay where a test puts them, and a normal
// table: N1 for latencies 25..35 ms and time differences 25..35 ms, N2 wider.
class AnalysisTables : public AnalysisPage
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, as the lines below write into the record that Rec()
        // returns.
        AnalysisPage::SetUp();
        Rec().Normals[0] = Normal(QStringLiteral("N1"), 0.025f, 0.035f);
        Rec().Normals[1] = Normal(QStringLiteral("N2"), 0.010f, 0.050f);
        Rec().NormalCount = 2;
    }

    // Low and High serve both as latency limits and as value limits, in seconds: 0.025 and 0.035
    // show up in the grids as 25-35 and as 25ms-35ms.
    static TNormal Normal(const QString &Key, float Low, float High)
    {
        TNormal normal;
        normal.Key = Key;
        normal.TMin = Low;
        normal.TMax = High;
        normal.VMin = Low;
        normal.VMax = High;
        return normal;
    }

    static void ShowNormals(bool On)
    {
        // Only the stored option changes here. Tests call UpdateAnalysisPage afterwards to see the
        // effect in the cells.
        GeneralData().ProgIni->WriteBool(QStringLiteral("Controls"), QStringLiteral("ShowNormalTab"), On);
    }

    // Two points shown in the table and one value: the time from P1 to P2 in seconds. Channel c
    // gets P1 at Ms[c - 1] ms and P2 at 60 ms.
    TTestSet &MarkedStep(const std::vector<int> &Ms)
    {
        // One channel is made for each entry of Ms, with two points per channel.
        TTestSet &step = AddStep(int(Ms.size()), 1e-3f, 0.02f, 2);
        for (int p = 0; p < 2; ++p) {
            step.Point[size_t(p)].Op = 5;
            step.Point[size_t(p)].ShowInTable = true;
            // Common makes N1 apply to all curves. A test that wants normals per curve clears it
            // and fills ChanN instead.
            step.Point[size_t(p)].Normal.Common = true;
            step.Point[size_t(p)].Normal.Normal = QStringLiteral("N1");
        }
        step.SetNumValues(1);
        TTestValue &value = step.Value[0];
        // Starting from an empty value means that only the fields set below can influence the
        // result.
        value = {};
        value.Active = true;
        value.ID = QStringLiteral("dT");
        value.P1Ref = QStringLiteral("P1");
        value.P2Ref = QStringLiteral("P2");
        value.VOp = 3;
        value.Unit = QStringLiteral("s");
        value.Normal.Common = true;
        value.Normal.Normal = QStringLiteral("N1");
        for (int c = 1; c <= int(Ms.size()); ++c) {
            // Markers are indexed by curve and then by point, both from 0. With P1 at 20 ms and P2
            // at 60 ms the value dT comes out as 40 ms.
            step.Markers[size_t(c - 1)][0] = kMarkerAt(Ms[size_t(c - 1)]);
            step.Markers[size_t(c - 1)][1] = kMarkerAt(60);
        }
        // The reference is to the step inside the record, so a test can go on changing it before
        // the refresh.
        return step;
    }
};

// The window left on the program selector: the Analysis page's grids are not made yet.
class AnalysisTablesUnshown : public AnalysisTables
{
protected:
    // Set in the constructor because GoogleTest builds the fixture before it calls SetUp, so the
    // flag is already in place when the base set-up runs.
    AnalysisTablesUnshown() { ShowAnalysisPage = false; }

    // Every cell of the grids the page fills, by grid.
    QList<QList<QStringList>> GridTexts() const
    {
        // The outer index follows the list of names below: entry 2 is sgShortInfo, which a test
        // relies on. Changing the order means changing that index too.
        QList<QList<QStringList>> grids;
        for (const char *name : {"sgData", "sgNormalData", "sgShortInfo", "sgControls", "sgComments", "sgPatParams"}) {
            const QTableWidget *grid = Child<QTableWidget>(Port(), name);
            QList<QStringList> rows;
            for (int r = 0; r < grid->rowCount(); ++r)
                rows << RowOf(grid, r);
            grids << rows;
        }
        return grids;
    }
};
} // namespace

TEST_F(AnalysisTablesUnshown, GridsAreMadeOnFirstReadingWithTheCellsTheRefreshGives)
{
    // With normals on, the cells made on first reading must already carry the range marks and the
    // extra normal row.
    ShowNormals(true);
    MarkedStep({30, 40});
    Port().UpdateAnalysisPage(0);
    for (const char *name : {"sgData", "sgShortInfo", "sgControls", "sgComments", "sgPatParams", "sgGrpVals"})
        EXPECT_EQ(Port().findChild<QTableWidget *>(QLatin1String(name)), nullptr) << name;
    for (const char *name : {"ctVoP", "ctVAAmpl", "ctVAPhase"})
        EXPECT_EQ(Port().findChild<QChartView *>(QLatin1String(name)), nullptr) << name;
    // The printout reads them as the page would show them.
    TPortPrintSource &source = Port();
    // This first read creates the grids although the page has not been opened. The three rows are
    // the headers and two curves.
    EXPECT_EQ(source.GridRowCount(TPrintGrid::sgData), 3);
    EXPECT_EQ(source.GridCell(TPrintGrid::sgData, 1, 1), QStringLiteral("30.0"));
    // GridCell takes the column before the row, so this is P1 of curve 2: 40 ms lies above the 35
    // ms limit of N1 and gets the mark.
    EXPECT_EQ(source.GridCell(TPrintGrid::sgData, 1, 2), QStringLiteral("40.0 (!)"));
    EXPECT_EQ(source.GridCell(TPrintGrid::sgControls, 0, 0), QStringLiteral("Channel"));
    const QList<QList<QStringList>> made = GridTexts();
    EXPECT_EQ(made[2].size(), 4) << "headers, the normal row and two curves";
    // A refresh of the made grids changes none of their cells.
    Port().UpdateAnalysisPage(0);
    EXPECT_EQ(GridTexts(), made);
}

TEST_F(AnalysisTablesUnshown, ShowingThePageMakesAndFillsTheGrids)
{
    MarkedStep({30});
    Port().UpdateAnalysisPage(0);
    EXPECT_EQ(Port().findChild<QTableWidget *>(QStringLiteral("sgShortInfo")), nullptr);
    // Switching the tab is what makes the grids here; the refresh before it left sgShortInfo
    // unmade.
    Child<QTabWidget>(Port(), "pcPort")->setCurrentWidget(Child<QWidget>(Port(), "tsEval"));
    // Lets pending show and layout events run, since the visibility and width checked below depend
    // on them.
    QApplication::processEvents();
    const QTableWidget *info = Child<QTableWidget>(Port(), "sgShortInfo");
    EXPECT_TRUE(info->isVisible());
    EXPECT_GT(info->width(), 200);
    // Row 1 is the first curve here, not a normal row, because this test leaves the normals off.
    EXPECT_EQ(RowOf(info, 1).mid(0, 2), (QStringList{Cell(Child<QTableWidget>(Port(), "sgData"), 0, 1), "30.0"}));
}

TEST(AnalysisTableTexts, LatencyDecimalsFollowTheSweepLength)
{
    // The first two cases share one latency and straddle the switch: a plot time of 0.098 s gives
    // two decimals, 0.099 s gives one, and 31.25 is then rounded up to 31.3. The last case shows
    // that the mark follows the number without changing its decimals.
    struct Case
    {
        float Seconds;
        float PlotTime;
        bool Marked;
        const char *Text;
    } cases[] = {{0.03125f, 0.098f, false, "31.25"},
                 {0.03125f, 0.099f, false, "31.3"},
                 {0.0f, 0.2f, false, "0.0"},
                 {0.0405f, 0.05f, true, "40.50 (!)"}};
    for (const Case &c : cases)
        EXPECT_EQ(LatencyText(c.Seconds, c.PlotTime, c.Marked), QString::fromUtf8(c.Text)) << c.PlotTime;
}

TEST(AnalysisTableTexts, ImpedanceNamesTheReferenceOnlyWhenStored)
{
    // An empty reference leaves the plain text; a stored one adds the prefixes A: and R: to tell
    // the two apart.
    EXPECT_EQ(ImpedanceText(QStringLiteral("5k"), QString()), QStringLiteral("5k"));
    EXPECT_EQ(ImpedanceText(QStringLiteral("5k"), QStringLiteral("3k")), QStringLiteral("A:5k, R:3k"));
}

TEST_F(AnalysisTables, ColumnsShowTablePointsThenActiveValuesEachOverItsOwnCells)
{
    // Both lists get gaps, so a column number can't be used as a point or value number: column 2
    // is Point[2] and column 4 is Value[2].
    TTestSet &step = AddStep(1, 1e-3f, 0.02f, 4);
    step.Point[0].ShowInTable = true;
    step.Point[2].ShowInTable = true; // active, shown
    step.Point[3].ShowInTable = true;
    step.Point[3].Active = false; // shown but inactive: no column
    for (int p = 0; p < 4; ++p)
        step.Point[size_t(p)].Op = 5;
    step.Markers[0][0] = kMarkerAt(30);
    step.Markers[0][2] = kMarkerAt(50);
    step.SetNumValues(3);
    // All three values refer to the same two points, but V2 is left inactive and so must get no
    // column.
    for (int v = 0; v < 3; ++v) {
        step.Value[size_t(v)] = {};
        step.Value[size_t(v)].ID = QStringLiteral("V%1").arg(v + 1);
        step.Value[size_t(v)].P1Ref = QStringLiteral("P1");
        step.Value[size_t(v)].P2Ref = QStringLiteral("P3");
    }
    step.Value[0].Active = true;
    step.Value[0].VOp = 3; // 20 ms from P1 to P3
    step.Value[0].Unit = QStringLiteral("s");
    step.Value[2].Active = true;
    step.Value[2].VOp = 3;
    // A made-up unit shows that the prefix is put before whatever unit is stored: 0.02 becomes
    // 20mx.
    step.Value[2].Unit = QStringLiteral("x");
    Port().UpdateAnalysisPage(0);
    EXPECT_EQ(RowOf(Child<QTableWidget>(Port(), "sgData"), 0),
              (QStringList{QStringLiteral("Channel"), QStringLiteral("P1 [ms]"), QStringLiteral("P3 [ms]"),
                           QStringLiteral("V1"), QStringLiteral("V3")}));
    // P3 minus P1 is 50 - 30 = 20 ms for both values. The comparison skips the heading cell of the
    // row.
    EXPECT_EQ(
        RowOf(Child<QTableWidget>(Port(), "sgData"), 1).mid(1),
        (QStringList{QStringLiteral("30.0"), QStringLiteral("50.0"), QStringLiteral("20ms"), QStringLiteral("20mx")}));
    EXPECT_EQ(RowOf(Child<QTableWidget>(Port(), "sgShortInfo"), 0), RowOf(Child<QTableWidget>(Port(), "sgData"), 0));
    EXPECT_EQ(Cell(Child<QTableWidget>(Port(), "sgNormalData"), 0, 0), QStringLiteral("Normals"));
    // The normal grid has its own heading in column 0, but from column 1 on its headers must
    // match, so that each range stands under its result.
    EXPECT_EQ(RowOf(Child<QTableWidget>(Port(), "sgNormalData"), 0).mid(1),
              RowOf(Child<QTableWidget>(Port(), "sgData"), 0).mid(1));
}

TEST_F(AnalysisTables, OutOfRangeMarksLatenciesOnBothSidesAndValuesBelowOnly)
{
    // Latencies 20, 30, 40 ms against 25..35; time differences 40, 30, 20 ms against 25..35.
    MarkedStep({20, 30, 40});
    ShowNormals(true);
    Port().UpdateAnalysisPage(0);
    const QTableWidget *data = Child<QTableWidget>(Port(), "sgData");
    // P1 at 20 ms is below 25 and is marked, and so is P2 at 60 ms, above 35. The difference of 40
    // ms also exceeds 35 but stays unmarked, because values are marked only below their lower
    // limit.
    EXPECT_EQ(RowOf(data, 1).mid(1), (QStringList{"20.0 (!)", "60.0 (!)", "40ms"}));
    EXPECT_EQ(RowOf(data, 2).mid(1), (QStringList{"30.0", "60.0 (!)", "30ms"}));
    // Here the difference is 60 - 40 = 20 ms, below 25, so the value is marked as well.
    EXPECT_EQ(RowOf(data, 3).mid(1), (QStringList{"40.0 (!)", "60.0 (!)", "20ms (!)"}));
    // One normal row for all curves.
    ASSERT_EQ(Child<QTableWidget>(Port(), "sgNormalData")->rowCount(), 2);
    // The first cell is empty because a common row belongs to no single curve.
    EXPECT_EQ(RowOf(Child<QTableWidget>(Port(), "sgNormalData"), 1), (QStringList{"", "25-35", "25-35", "25ms-35ms"}));

    ShowNormals(false);
    Port().UpdateAnalysisPage(0);
    // The same grid pointer is read again, as the refresh refills the grid instead of replacing
    // it.
    EXPECT_EQ(RowOf(data, 1).mid(1), (QStringList{"20.0", "60.0", "40ms"}));
    // The normal row stays when the option is off, with a dash under points and nothing under
    // values.
    EXPECT_EQ(RowOf(Child<QTableWidget>(Port(), "sgNormalData"), 1), (QStringList{"", "-", "-", ""}));
}

TEST_F(AnalysisTables, CurveNotEvaluatedShowsZeroLatencyAndNoValues)
{
    MarkedStep({20, 30});
    ShowNormals(true);
    // Hide counts from 0, so this takes out the curve shown in row 1. The row itself remains.
    Rec().GetCurrentGroup()->Hide[0] = true;
    Port().UpdateAnalysisPage(0);
    // The zero latency carries no mark although 0 lies outside 25..35, even with normals on.
    EXPECT_EQ(RowOf(Child<QTableWidget>(Port(), "sgData"), 1).mid(1), (QStringList{"0.0", "0.0", ""}));
    EXPECT_EQ(RowOf(Child<QTableWidget>(Port(), "sgData"), 2).mid(1), (QStringList{"30.0", "60.0 (!)", "30ms"}));
}

TEST_F(AnalysisTables, PerCurveNormalsGetOneRowPerCurveWithItsHeader)
{
    // Both curves get the same latency, so a different mark can only come from their normals.
    TTestSet &step = MarkedStep({20, 20});
    step.AmplChannel[0].Name = QStringLiteral("OD");
    step.AmplChannel[1].Name = QStringLiteral("OS");
    step.DescModifier = QStringLiteral("dark");
    // Only P1 gets normals per curve. P2 and the value keep the common one, and a single such
    // column is enough to split the grid into one row per curve.
    step.Point[0].Normal.Common = false;
    step.Point[0].Normal.ChanN[0] = QStringLiteral("N1");
    step.Point[0].Normal.ChanN[1] = QStringLiteral("N2");
    ShowNormals(true);
    Port().UpdateAnalysisPage(0);
    const QTableWidget *normals = Child<QTableWidget>(Port(), "sgNormalData");
    ASSERT_EQ(normals->rowCount(), 3);
    EXPECT_EQ(RowOf(normals, 1).mid(0, 2), (QStringList{"1 OD dark", "25-35"}));
    EXPECT_EQ(RowOf(normals, 2).mid(0, 2), (QStringList{"2 OS dark", "10-50"}));
    // 20 ms lies outside N1 of curve 1 but inside N2 of curve 2.
    EXPECT_EQ(Cell(Child<QTableWidget>(Port(), "sgData"), 1, 1), QStringLiteral("20.0 (!)"));
    EXPECT_EQ(Cell(Child<QTableWidget>(Port(), "sgData"), 1, 2), QStringLiteral("20.0"));

    // The short table's normal row follows the selected curve.
    Child<QListWidget>(Port(), "rgSelChan")->setCurrentRow(1);
    // The handler is called directly after the row is set. List row 1 is curve 2, since list rows
    // count from 0.
    Port().rgSelChanClick();
    const QTableWidget *info = Child<QTableWidget>(Port(), "sgShortInfo");
    ASSERT_EQ(info->rowCount(), 4);
    EXPECT_EQ(RowOf(info, 1).mid(0, 2), (QStringList{"Normal 2 OS dark", "10-50"}));
    // The short table is shifted by its normal row, so curve 2 is in row 3 there and in row 2 of
    // sgData.
    EXPECT_EQ(RowOf(info, 3), RowOf(Child<QTableWidget>(Port(), "sgData"), 2));
    EXPECT_EQ(info->currentRow(), 3);
}

TEST_F(AnalysisTables, ShortTableGetsTheCommonNormalRowOnlyWithNormalsOn)
{
    MarkedStep({20, 30});
    Port().UpdateAnalysisPage(0);
    // Without normals both tables have the same rows: headers and two curves.
    EXPECT_EQ(Child<QTableWidget>(Port(), "sgShortInfo")->rowCount(),
              Child<QTableWidget>(Port(), "sgData")->rowCount());

    ShowNormals(true);
    Port().UpdateAnalysisPage(0);
    const QTableWidget *info = Child<QTableWidget>(Port(), "sgShortInfo");
    ASSERT_EQ(info->rowCount(), Child<QTableWidget>(Port(), "sgData")->rowCount() + 1);
    EXPECT_EQ(RowOf(info, 1), (QStringList{"Normal", "25-35", "25-35", "25ms-35ms"}));
    EXPECT_EQ(RowOf(info, 2), RowOf(Child<QTableWidget>(Port(), "sgData"), 1));
    // A click on the normal row selects no curve; one on a data row selects its curve.
    Port().sgShortInfoSelectCell(1, info->rowCount(), Child<QTableWidget>(Port(), "sgData")->rowCount());
    // Curve 1 stays selected after the click on the normal row. The two row counts passed, 4 and
    // 3, differ by exactly that row.
    EXPECT_EQ(Port().SelectedCurve(), 1);
    Port().sgShortInfoSelectCell(3, info->rowCount(), Child<QTableWidget>(Port(), "sgData")->rowCount());
    // Row 3 less the normal row gives curve 2, and both tables then move their current row to it.
    EXPECT_EQ(Port().SelectedCurve(), 2);
    EXPECT_EQ(Child<QTableWidget>(Port(), "sgData")->currentRow(), 2);
    EXPECT_EQ(info->currentRow(), 3);
}

TEST_F(AnalysisTables, GroupValuesListTextsWithTheirFoundNormal)
{
    MarkedStep({20});
    TEvalGrp &group = *Rec().GetCurrentGroup();
    // N counts from 1 as in the displayed text, while GroupVal counts from 0.
    const auto define = [&](int N, bool Active, const QString &Key) {
        TGrpValDef &value = group.GroupVal[size_t(N - 1)];
        value.Active = Active;
        value.ID = QStringLiteral("GV%1").arg(N);
        value.Op = 3;
        value.Normal = Key;
        value.Unit = QStringLiteral("V");
    };
    // The normal grid shown, as the option ShowNormalTab shows it.
    Child<QTableWidget>(Port(), "sgNormalData")->show();
    Child<QTabWidget>(Port(), "pcTabs")->setCurrentWidget(Child<QWidget>(Port(), "tsDiagData"));
    // The heights compared below are real only once the layout of the newly chosen tab has run.
    QApplication::processEvents();
    Port().UpdateAnalysisPage(0);
    // With no active group value the list is hidden, which leaves the height to the other two
    // grids.
    EXPECT_TRUE(Child<QTableWidget>(Port(), "sgGrpVals")->isHidden());
    EXPECT_GT(Child<QTableWidget>(Port(), "sgData")->height(), 0);
    // Equal shares, within the layout's rounding of an odd height.
    EXPECT_NEAR(Child<QTableWidget>(Port(), "sgData")->height(), Child<QTableWidget>(Port(), "sgNormalData")->height(),
                1);

    // Two active definitions around an inactive one, one with a known normal and one whose key is
    // not in the record.
    define(1, true, QStringLiteral("N2"));
    define(2, false, QStringLiteral("N1"));
    define(3, true, QStringLiteral("missing"));
    Port().UpdateAnalysisPage(0);
    const QTableWidget *values = Child<QTableWidget>(Port(), "sgGrpVals");
    EXPECT_FALSE(values->isHidden());
    // This grid has no header row, so its two rows are GV1 and GV3.
    ASSERT_EQ(values->rowCount(), 2);
    EXPECT_EQ(Cell(values, 0, 0), QStringLiteral("1: GV1"));
    // Only the range at the end is compared, with the limits of N2, so the value text before it
    // may be anything.
    EXPECT_TRUE(Cell(values, 1, 0)
                    .endsWith(QStringLiteral(" (") + FormatRangeWithUnit(3, QStringLiteral("V"), 0.01, 0.05) +
                              QLatin1Char(')')))
        << Cell(values, 1, 0).toStdString();
    // The row keeps definition number 3 although it is the second shown. A key that is not found
    // adds no range.
    EXPECT_EQ(RowOf(values, 1), (QStringList{"3: GV3", "???"}));
    // With group values the normal table gives up a share of its height.
    EXPECT_GT(Child<QTableWidget>(Port(), "sgData")->height(), Child<QTableWidget>(Port(), "sgNormalData")->height());
}

TEST_F(AnalysisTables, ControlsAndCommentRowsNameTheCurveAndItsChannel)
{
    // Channels 2 and 3 only: curve 1 is channel 2.
    TTestSet &step = AddStep(3);
    step.AmplChannel[0].Active = false;
    // The curve list has to be rebuilt after a channel is switched off; the curve numbers come
    // from it.
    step.BuildCurveList();
    step.AmplChannel[1].Name = QStringLiteral("Fz");
    step.AmplChannel[1].HPass = 0.625f;
    step.AmplChannel[1].LPass = 100.25f;
    step.Impedance[1] = QStringLiteral("4k");
    step.RefImp[1] = QStringLiteral("6k");
    Port().UpdateAnalysisPage(0);
    QTableWidget *controls = Child<QTableWidget>(Port(), "sgControls");
    // The number in front is the curve's. The trailing space stays because the step has no
    // DescModifier here.
    EXPECT_EQ(Cell(controls, 0, 1), QStringLiteral("1 Fz "));
    EXPECT_TRUE(Cell(controls, 1, 1).endsWith(QStringLiteral(", Avg:1")));
    // This column starts with the channel number, 2, not the curve number. The filter limits are
    // shortened as well: 100.25 becomes 100.3.
    EXPECT_EQ(Cell(controls, 2, 1), QStringLiteral("2, +/-") + FormatVolts(0, 1e-3) + QStringLiteral(" 0.625-100.3Hz"));
    EXPECT_EQ(Cell(controls, 3, 1), QStringLiteral("A:4k, R:6k"));

    // A comment typed into the row of curve 1 belongs to channel 2 and comes back there.
    Rec().Modified = false;
    QTableWidget *comments = Child<QTableWidget>(Port(), "sgComments");
    // Setting the item's text emits the table's change signal just as typing would, which is how
    // the comment reaches the record.
    comments->item(1, 1)->setText(QStringLiteral("noisy"));
    EXPECT_EQ(step.ChanComment[1], QStringLiteral("noisy"));
    EXPECT_EQ(step.ChanComment[0], QString());
    EXPECT_TRUE(Rec().Modified);
    Port().UpdateAnalysisPage(0);
    EXPECT_EQ(Cell(comments, 1, 1), QStringLiteral("noisy"));
}

TEST_F(AnalysisTables, ResultTextAndParametersGoIntoTheRecord)
{
    AddStep(1);
    // The last argument decides how a parameter appears: 3 gives an editable row, 1 a read-only
    // row and 0 no row.
    Rec().SetPatParam(QStringLiteral("Pupilsize"), QStringLiteral("4"), 3);
    Rec().SetPatParam(QStringLiteral("Hidden"), QStringLiteral("x"), 0);
    Rec().SetPatParam(QStringLiteral("Fixed"), QStringLiteral("y"), 1);
    Rec().Diagnosis = QStringLiteral("normal");
    Rec().Modified = false;
    Port().UpdateAnalysisPage(0);
    QTableWidget *params = Child<QTableWidget>(Port(), "sgPatParams");
    // Searches by name because the record may hold other parameters too. It starts below the
    // headers and returns -1 if the name is absent.
    const auto rowNamed = [params](const QString &Name) {
        for (int r = 1; r < params->rowCount(); ++r)
            if (Cell(params, 0, r) == Name) return r;
        return -1;
    };
    const int pupil = rowNamed(QStringLiteral("Pupilsize"));
    const int fixed = rowNamed(QStringLiteral("Fixed"));
    // These must stop the test, since the item() calls below would return null for a missing row.
    ASSERT_GT(pupil, 0);
    ASSERT_GT(fixed, 0);
    EXPECT_EQ(rowNamed(QStringLiteral("Hidden")), -1);
    EXPECT_EQ(Cell(params, 1, pupil), QStringLiteral("4"));
    EXPECT_EQ(Cell(params, 1, fixed), QStringLiteral("y"));
    EXPECT_TRUE(params->item(pupil, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(params->item(fixed, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(Child<QPlainTextEdit>(Port(), "mmDescTestResult")->toPlainText(), QStringLiteral("normal"));
    // Filling the cells also changes item texts, and a refresh must not count that as an edit by
    // the user.
    EXPECT_FALSE(Rec().Modified);

    params->item(pupil, 1)->setText(QStringLiteral("6"));
    EXPECT_EQ(Rec().GetPatParamValue(QStringLiteral("Pupilsize")), QStringLiteral("6"));
    EXPECT_TRUE(Rec().Modified);

    // The memo's text reaches the record when the memo is left.
    Child<QPlainTextEdit>(Port(), "mmDescTestResult")->setPlainText(QStringLiteral("reduced b-wave"));
    // Setting the text alone leaves the record as it was; the text is taken over on losing focus.
    EXPECT_EQ(Rec().Diagnosis, QStringLiteral("normal"));
    // The event is sent by hand so that the test doesn't depend on the window having the focus.
    // sendEvent delivers it at once and doesn't take ownership, so a local object will do.
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(Child<QPlainTextEdit>(Port(), "mmDescTestResult"), &out);
    EXPECT_EQ(Rec().Diagnosis, QStringLiteral("reduced b-wave"));

    GeneralData().ProgIni->WriteString(QStringLiteral("Word"), QStringLiteral("ResultHeadLine"),
                                       QStringLiteral("Befund:"));
    // The copied text is the stored head line, a line break and the result text.
    Child<QPushButton>(Port(), "btnCpyRes")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Befund:\nreduced b-wave"));
}
