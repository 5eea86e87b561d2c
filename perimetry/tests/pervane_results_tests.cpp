// The result pages of the perimetry analysis window on a recorded examination: the Plots page
// and its marker editing, the 2D page against a real normals table, the threshold dialog and
// the Groups page with its user groups.

#include "common/controls/color_string_grid.h"
#include "common/ini/ini_file.h"
#include "common/plot/graph2d.h"
#include "common/testkit/click_visible.h"
#include "common/testkit/laid_out.h"
#include "mfcommon/display/controls/color_legend.h"
#include "mfcommon/display/controls/range_legend.h"
#include "mfcommon/windows/normals/norm_db.h"
#include "perimetry/analysis/normals_form.h"
#include "perimetry/controls/dart_view.h"
#include "perimetry/tests/pervane_fixture.h"
#include "perimetry/tests/record_fixture.h"
#include "platform/db/field.h"
#include "platform/db/table.h"
#include "records/db/dm1.h"
#include "records/service/database_forms.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QTabWidget>
#include <QtEndian>

#include <gtest/gtest.h>

#include <optional>

using namespace perimetry;
using namespace perimetry::testing;

namespace {

constexpr uint32_t kVepMode = 0x2;

// A trough at 40 ms and a peak at 100 ms, both growing with the segment; one sample per ms.
float Curve(int Channel, int Segment, int Sample0)
{
    // The channel and the segment scale the curve, so every segment has its own amplitudes while
    // the times stay the same. Channel 1, segment 29 gives 1e-6 * 1 * 1.5 = 1.5 uV, channel 1,
    // segment 58 gives 2 uV.
    const float scale = 1e-6f * float(Channel) * (1.0f + float(Segment) / 58.0f);
    // Sample0 counts from 0 and the limits below count from 1, so i is the time in ms at one
    // sample per ms and has the same base as the marker positions checked in the tests.
    const int i = Sample0 + 1;
    // A triangle: -1 * scale at 36 and 44, -5 * scale at 40. For channel 1, segment 58 the trough
    // is -10 uV.
    if (i >= 36 && i <= 44) return -scale * float(5 - std::abs(i - 40));
    // A wider triangle whose top is 2 * scale at 100 and whose ends at 90 and 110 are 2/11 *
    // scale. For channel 1, segment 58 the top is 4 uV.
    if (i >= 90 && i <= 110) return 2 * scale * float(11 - std::abs(i - 100)) / 11;
    return 0;
}

// Packs the values as little-endian floats of four bytes each without a header, whatever the byte
// order of the machine, for the Data blob of the normals table. 58 values give 232 bytes; an empty
// vector gives an empty array.
QByteArray FloatBytes(const std::vector<float> &Values)
{
    QByteArray bytes(qsizetype(Values.size()) * 4, '\0');
    for (size_t i = 0; i < Values.size(); ++i)
        qToLittleEndian(Values[i], bytes.data() + 4 * i);
    return bytes;
}

// The tests drive the real window: Launch() starts the program, Record() feeds it a synthetic
// examination through the patient and measure dialogs and shows the window, ShowPage() brings up a
// page, and the helpers below then click and drag on it. The results are read back from the scan
// data, the controls and the ini file. Launch() and Record() have to come first, because the
// accessors and AddNormals() work on the window and on its loaded examination.
class PervaneResults : public PervaneFixture
{
protected:
    // The base fixture is set up first; the answer is given here so that a Record() in any test
    // can go through the new patient's question without stopping at it.
    void SetUp() override
    {
        PervaneFixture::SetUp();
        Answer(QStringLiteral("Save as new patient?"), mrYes);
    }

    // A new examination of three channels in the mode named ModeName.
    void Record(const QString &ModeName = QStringLiteral("Test mode"))
    {
        // Both dialog handlers have to be in place before the measure button is pressed, since the
        // dialogs are answered while that click is being handled.
        OnForm(QStringLiteral("fmPatient"), [this](QDialog &Dialog) {
            return EnterPatient(Dialog, QStringLiteral("Miller"), QStringLiteral("Laura"));
        });
        // The handler captures by value, so it keeps its own copy of ModeName and does not depend
        // on the argument, which may be a temporary of the caller.
        OnForm(QStringLiteral("fmMeasure"), [=](QDialog &Dialog) {
            auto &measure = static_cast<TfmMeasure &>(Dialog);
            TMfMode mode = MakeMode(kVepMode);
            mode.Name = ModeName;
            // The mask has three bits set, for the three channels named below. Curve supplies each
            // sample, so the expected marker times and amplitudes can be worked out from its
            // formula.
            auto raw = MakeRaw(mode, 0.2f, 4, 0b111, Curve);
            raw->SetChannelName(1, QStringLiteral("R_C1"));
            raw->SetChannelName(2, QStringLiteral("R_C2"));
            raw->SetChannelName(3, QStringLiteral("R_C3"));
            raw->StimBlock.SetDevice(256);
            raw->AverageCnt = 1;
            // The recording is copied into the dialog's own raw data, and the accepted result is
            // then returned as if a measurement had been finished there.
            measure.GetRawData() = *raw;
            return int(TfmMeasure::kAccepted);
        });
        ASSERT_TRUE(ClickVisible(Analysis().btnMeas));
        // A failed ASSERT leaves only this function, not the test that called it. The callers
        // therefore wrap Record() in ASSERT_NO_FATAL_FAILURE, or they would go on with no
        // examination loaded.
        ASSERT_FALSE(Analysis().Data().Empty);
        // A fixed size gives the pixel searches and the drags, which are fractions of the plot
        // width, the same geometry to work on in every test.
        W().resize(1280, 1024);
        W().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&W()));
    }

    TfmAnalysis &W() const { return Analysis(); }
    TScanData &D() const { return Analysis().Data(); }
    // The current channel counts from 1; vectors kept per channel, such as ProcessingCounts, are
    // therefore indexed with C() - 1.
    int C() const { return Analysis().CurrentChannel(); }

    void ShowPage(QWidget *Page)
    {
        QTabWidget *tabs = W().pcView;
        tabs->setCurrentWidget(Page);
        // Lets the events posted by the page change, layout among them, run before a test reads
        // sizes or clicks on the page.
        QCoreApplication::processEvents();
    }

    // A pixel of the plot where the tag search of Kinds finds Tag; none when there is none.
    static std::optional<QPoint> TagPoint(const TGraph2D &Plot, int Tag, TTagKinds Kinds)
    {
        // Scans row by row in steps of two pixels and returns the first hit, which lies on the
        // upper edge of the area where the tag is caught and not at its centre. Kinds narrows the
        // search, so that a tag of another kind nearby is not taken instead.
        for (int y = 0; y < Plot.height(); y += 2)
            for (int x = 0; x < Plot.width(); x += 2)
                if (Plot.FindNearestTag(x, y, Kinds) == Tag) return QPoint(x, y);
        return std::nullopt;
    }
    // The counterpart of TagPoint: a pixel where the search over the kinds 0 to 10 returns 0,
    // meaning that no tag is near. It looks only in the lower half of the plot, and a press there
    // must not pick up a marker.
    static std::optional<QPoint> FarPoint(const TGraph2D &Plot)
    {
        for (int y = Plot.height() / 2; y < Plot.height(); y += 3)
            for (int x = 4; x < Plot.width(); x += 3)
                if (Plot.FindNearestTag(x, y, TagKinds({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10})) == 0) return QPoint(x, y);
        return std::nullopt;
    }

    static void Drag(QWidget *Plot, QPoint From, QPoint To)
    {
        // The three events are delivered directly to the widget, so when Drag returns the marker
        // has already been moved and the test can compare positions at once.
        QTest::mousePress(Plot, Qt::LeftButton, {}, From);
        QTest::mouseMove(Plot, To);
        QTest::mouseRelease(Plot, Qt::LeftButton, {}, To);
    }

    // Clicks the label point of a segment of a board drawn on the screen.
    static void ClickSegment(TDartView *Board, int Segment, Qt::MouseButton Button = Qt::LeftButton)
    {
        // Grabbing renders the board before its label point is read. The hit test is then checked
        // at that same point, so a click that would land on another segment fails here instead of
        // as a puzzling selection later. Segs is indexed by the segment number, which counts from
        // 1.
        Board->grab();
        const TDartSegment &s = Board->Segs[size_t(Segment)];
        ASSERT_EQ(Board->SegmentAt(s.X, s.Y), Segment);
        QTest::mouseClick(Board, Button, {}, QPoint(s.X, s.Y));
    }

    static void ClickCell(TColorStringGrid *Grid, int Row)
    {
        // The row is scrolled into view and the events are processed before its rectangle is
        // taken: visualItemRect is in viewport coordinates and changes with scrolling, and
        // ClickVisible needs a point that can be seen. Row 0 holds the heading, so row n of the
        // segment grid is segment n.
        Grid->scrollToItem(Grid->item(Row, 0));
        QCoreApplication::processEvents();
        const QRect cell = Grid->visualItemRect(Grid->item(Row, 0));
        ASSERT_TRUE(ClickVisible(Grid->viewport(), cell.center()));
    }

    // Normal sets of value type 1 for the recording: value definitions 1..3 with the values
    // given per segment.
    void AddNormals(float Mean, float Min, float Max, int ValType = 1)
    {
        // The key fields of the new rows are copied from the loaded recording, so that the rows
        // fit its mode, device, view angle and distortion. Record() has to run before this.
        const TScanRawData &raw = D().RawData();
        TTable t;
        t.SetDatabaseName(m_program->Database()->DM1.WorkingAlias());
        t.SetTableName(QStringLiteral("normals.db"));
        t.Open();
        // The order matters: value definition 1 is the mean, 2 the minimum and 3 the maximum, and
        // k - 1 picks the value for each row.
        const float values[3] = {Mean, Min, Max};
        for (int k = 1; k <= 3; ++k) {
            t.Append();
            t.FieldByName(QStringLiteral("ID"))->SetAsString(QStringLiteral("test"));
            t.FieldByName(QStringLiteral("Res"))->SetAsInteger(58);
            t.FieldByName(QStringLiteral("StimType"))->SetAsInteger(int(raw.GetModeCode()));
            t.FieldByName(QStringLiteral("StimDev"))->SetAsInteger(raw.StimBlock.Device());
            t.FieldByName(QStringLiteral("ViewAngle"))->SetAsFloat(raw.StimBlock.ViewAngle());
            t.FieldByName(QStringLiteral("Distortion"))->SetAsFloat(raw.StimBlock.Distortion());
            t.FieldByName(QStringLiteral("Channel"))->SetAsString(QStringLiteral("OD"));
            t.FieldByName(QStringLiteral("ValDef"))->SetAsInteger(k);
            t.FieldByName(QStringLiteral("ValType"))->SetAsInteger(ValType);
            t.FieldByName(QStringLiteral("ValUnit"))->SetAsString(QStringLiteral("V"));
            t.FieldByName(QStringLiteral("Sex"))->SetAsString(QString());
            t.FieldByName(QStringLiteral("AgeLow"))->SetAsInteger(0);
            t.FieldByName(QStringLiteral("AgeHigh"))->SetAsInteger(0);
            std::vector<float> data(58, values[k - 1]);
            // Only segment 1 is halved, which makes the lowest value of a set differ from all the
            // others. With a minimum of 3e-6 the row holds 1.5e-6 for segment 1 and 3e-6 for
            // segments 2 to 58, so a range that starts at 1.5 shows that every segment was
            // searched.
            data[0] = values[k - 1] / 2; // the lowest of the set
            t.FieldByName(QStringLiteral("Data"))->SetAsBlob(FloatBytes(data));
            t.Post();
        }
    }

    // The normals asked again as a user does: a restriction off and on.
    void RequeryNormals()
    {
        // Two triggers leave the restriction as it was. Rows written straight into the table after
        // the recording are not known to the window until it queries again.
        ASSERT_TRUE(TriggerAction(W().menuBar(), QStringLiteral("miNdbSex")));
        ASSERT_TRUE(TriggerAction(W().menuBar(), QStringLiteral("miNdbSex")));
    }

    QString Ini(const QString &Section, const QString &Key) const { return IniValue(Section, Key); }
};

TEST_F(PervaneResults, PlotsPageShowsTheKindsSegmentsAndGroups)
{
    Launch();
    ASSERT_NO_FATAL_FAILURE(Record());
    ShowPage(W().tsPlots);
    QStringList kinds;
    for (int i = 0; i < W().cbAnalyse->count(); ++i)
        kinds << W().cbAnalyse->itemText(i);
    // The order of the entries is part of the check, because other tests choose a kind by its
    // index in this list.
    EXPECT_EQ(kinds, (QStringList{"Amplitude P1(b)", "Amplitude N1(a)", "Peak Time N1(a)", "Peak Time P1(b)", "SNR",
                                  "VEP-Maximum"}));
    EXPECT_EQ(W().cbPlotsComb->count(), 58);
    EXPECT_TRUE(W().cbPlotsComb->itemText(0).startsWith(QStringLiteral("1 (")));
    EXPECT_EQ(W().cbPlotsGrp->count(), 3);
    EXPECT_TRUE(W().cbPlotsGrp->itemText(0).startsWith(QStringLiteral("Sum (")));
    EXPECT_EQ(W().lbPlotsVals->text(), QStringLiteral("Amp.P1 [\u00b5V]"));
    EXPECT_EQ(W().lbPlotsBoxLegend->text(), QStringLiteral("Seg. (Amp.P1 [\u00b5V])"));
    EXPECT_TRUE(W().lbAnalyse->text().startsWith(QStringLiteral("Find Maximum in Range: ")));
    // The memo of segment 1.
    const QStringList memo = W().mmVals->toPlainText().split(QLatin1Char('\n'));
    ASSERT_GE(memo.size(), 4);
    EXPECT_EQ(memo.at(0), QStringLiteral("Segment 1"));
    EXPECT_TRUE(memo.at(2).startsWith(QStringLiteral(" N1\t"))) << memo.at(2).toStdString();
    EXPECT_TRUE(memo.at(2).endsWith(QStringLiteral("ms")));
    EXPECT_FALSE(W().paBestOfAll->isVisible());

    // A board click selects the segment and its curve row.
    ClickSegment(W().dvPlots, 30);
    EXPECT_EQ(W().PlotsSegment(), 30);
    // The list counts from 0 and the segments from 1, so segment 30 is entry 29.
    EXPECT_EQ(W().cbPlotsComb->currentIndex(), 29);
    EXPECT_EQ(W().mmVals->toPlainText().section(QLatin1Char('\n'), 0, 0), QStringLiteral("Segment 30"));
    // The ring entry selects the ring's segments on the board.
    ASSERT_TRUE(ChooseVisible(W().cbPlotsGrp, 1));
    // Groups share one numbering: group 1 is the sum, 2 to 7 are the rings, 8 to 11 the quadrants,
    // and the user groups start at 12. The second entry of the list must therefore lead to a group
    // from 2 to 7, whichever ring it is.
    EXPECT_EQ(W().PlotsRow(), 2);
    EXPECT_GE(W().PlotsGroup(), 2);
    EXPECT_LE(W().PlotsGroup(), 7);
    EXPECT_FALSE(W().dvPlots->Selected().IsEmpty());

    // Another kind through "Analysis Method".
    emit W().mnAnalysisMethod->aboutToShow();
    // The item's name ends in the index of the entry and not in the number of the kind: entry 2,
    // the peak time of N1, is kind 3. The signal emitted before it stands for the opening of the
    // menu.
    ASSERT_TRUE(TriggerAction(W().menuBar(), QStringLiteral("Amplitudeab2")));
    EXPECT_EQ(D().GetAnalyseKind(), 3);
    EXPECT_TRUE(W().lbAnalyse->text().startsWith(QStringLiteral("Find Peak-Time for Minimum in Range:\r\n")));
    EXPECT_EQ(W().lbPlotsVals->text(), QStringLiteral("PeT.N1 [ms]"));
    emit W().mnAnalysisMethod->aboutToShow();
    ASSERT_TRUE(TriggerAction(W().menuBar(), QStringLiteral("Amplitudeab4")));
    EXPECT_EQ(W().lbAnalyse->text(), QStringLiteral("SNR of Best-Of curve"));
    // The SNR kind leaves no markers to be locked by hand on this page, so the lock button has to
    // be disabled for it.
    EXPECT_FALSE(W().btnPlotsCombLocked->isEnabled());
}

TEST_F(PervaneResults, DisplayTypesAndTheHundredMillisecondMarkers)
{
    Launch();
    ASSERT_NO_FATAL_FAILURE(Record());
    ShowPage(W().tsPlots);
    // One row for each entry of the view type list: the mode and the flags the board must take,
    // whether the time legend is shown and whether the value label is. Entries 0 and 3 differ only
    // in dsfThreshold, so the flags are compared as a whole set.
    struct TCase
    {
        int Entry;
        TDartViewMode Mode;
        TDartShowFlags Flags;
        bool Legends, Label;
    };
    const TCase cases[] = {
        {0, dvmValues, {dsfColored, dsfOutlines, dsfThreshold}, false, true},
        {1, dvmPlots, {dsfColored, dsfOutlines, dsfTags}, true, false},
        {2, dvmBlank, {dsfColored, dsfNumbers, dsfOutlines}, false, false},
        {3, dvmValues, {dsfColored, dsfOutlines}, false, true},
        {4, dvmBlank, {dsfColored, dsfVColors, dsfOutlines}, false, false},
    };
    for (const TCase &c : cases) {
        ASSERT_TRUE(ChooseVisible(W().cbPlotsViewType, c.Entry));
        EXPECT_EQ(W().dvPlots->ViewMode(), c.Mode) << c.Entry;
        EXPECT_EQ(W().dvPlots->ShowFlags(), c.Flags) << c.Entry;
        EXPECT_EQ(W().rlPlotsTime->isVisible(), c.Legends) << c.Entry;
        EXPECT_EQ(W().lbPlotsVals->isVisible(), c.Label) << c.Entry;
    }
    EXPECT_TRUE(W().rlPlotsTime->Text().endsWith(QStringLiteral("s")));
    EXPECT_TRUE(W().rlPlotsVolt->Text().endsWith(QStringLiteral("V")));
    // The click goes 8 pixels in from the left edge, onto the check mark. The middle of a wide
    // check box can lie beyond its text, where a click does not toggle it.
    ASSERT_TRUE(ClickVisible(W().cbJustP100, QPoint(8, W().cbJustP100->height() / 2)));
    ASSERT_TRUE(W().cbJustP100->isChecked());
    // The tags are sample numbers. Only at a period of 1 ms does the 100 ms mark fall on sample
    // 100, which the loop below expects.
    EXPECT_NEAR(D().RawData().GetSamplePeriod(), 0.001, 1e-9);
    for (int s : {1, 29, 58}) {
        EXPECT_EQ(W().dvPlots->Segs[size_t(s)].Tags[1], 100) << s;
        EXPECT_EQ(W().dvPlots->Segs[size_t(s)].Tags[2], 100) << s;
        EXPECT_EQ(W().dvPlots->Segs[size_t(s)].Tags[3], 0) << s;
    }
    ASSERT_TRUE(ClickVisible(W().cbJustP100, QPoint(8, W().cbJustP100->height() / 2)));
    // With the option off the board shows the stored marker again, so the fixed 100 ms tags were
    // for display and did not overwrite the examination's own marker.
    EXPECT_EQ(W().dvPlots->Segs[1].Tags[2], D().GetCombMarker(C(), 1, 2).Position);
}

TEST_F(PervaneResults, SegmentValuesFollowTheMarkingSteps)
{
    Launch();
    ASSERT_NO_FATAL_FAILURE(Record());
    ShowPage(W().tsPlots);
    const int c = C();
    // Kind 4 is the peak time of P1 and group 1 the sum, so this is the time in seconds that a
    // single segment's peak is compared with.
    const float sum = D().GetGroupResultOfKind(c, 1, 4);
    ASSERT_GT(sum, 0);
    // Check Peaks counted for the channel: a late segment goes to the range minimum.
    const int late = 12;
    TCombMarker p1 = D().GetCombMarker(c, late, 2);
    const double period = D().RawData().GetSamplePeriod();
    // Puts the peak 12 % behind that of the sum and turns the time into a position that counts
    // from 1. For a sum of 0.1 s and a period of 0.001 s this is lround(112) + 1 = 113.
    p1.Position = int(std::lround(sum * 1.12 / period)) + 1;
    D().SetCombMarker(c, late, p1, 2);
    // Element 6 counts the Check Peaks step for a channel, and a count above zero makes the board
    // apply it. RefreshViews() is needed afterwards, since writing the count directly does not
    // redraw anything.
    D().ProcessingCounts[size_t(c - 1)][6] = 1;
    W().RefreshViews();
    EXPECT_FLOAT_EQ(W().dvPlots->Segs[late].Value, W().dvPlots->ValMin());
    // The neighbouring segment keeps its peak at the normal time and must keep its value, so the
    // step acts on the late segment only and not on the whole board.
    EXPECT_NE(W().dvPlots->Segs[late + 1].Value, W().dvPlots->ValMin());
    // Taken back so that the next check sees the effect of the 20 % step alone.
    D().ProcessingCounts[size_t(c - 1)][6] = 0;
    // Mark < 20%: every value below a fifth of the maximum is the minimum.
    D().ProcessingCounts[size_t(c - 1)][5] = 1;
    W().RefreshViews();
    for (int s = 1; s <= 58; ++s) {
        // Results are kept in volts and the board works in display units, so the factor is applied
        // before the comparison. With a board maximum of 5 the limit is 1: a segment of 0.9 has to
        // sit at the minimum, while one of 1.1 is not checked here.
        const float m = float(D().GetCombResult(c, s) * W().DisplayFactors()[0]);
        if (m < 0.2f * W().dvPlots->ValMax()) {
            EXPECT_FLOAT_EQ(W().dvPlots->Segs[size_t(s)].Value, W().dvPlots->ValMin());
        }
    }
}

TEST_F(PervaneResults, DraggingAMarkerSetsItByHand)
{
    Launch();
    ASSERT_NO_FATAL_FAILURE(Record());
    ShowPage(W().tsPlots);
    const int c = C();
    W().scPlots->grab();
    // Marker, result and flag are read before the drag, so that each later comparison is with the
    // automatic state.
    const TCombMarker before = D().GetCombMarker(c, 1, 2);
    const float resultBefore = D().GetCombResult(c, 1);
    ASSERT_FALSE(D().CombHasManualMarkers(c, 1));
    // Row 1's P1 tag is tag 4.
    const auto at = TagPoint(*W().scPlots, 4, TagKinds({4, 6, 7}));
    ASSERT_TRUE(at.has_value());
    // A drag to the left by a sixth of the width moves the marker to an earlier time; the exact
    // sample depends on the plot's scale, so only the direction is checked.
    Drag(W().scPlots, *at, *at - QPoint(W().scPlots->width() / 6, 0));
    const TCombMarker after = D().GetCombMarker(c, 1, 2);
    EXPECT_LT(after.Position, before.Position);
    EXPECT_TRUE(D().CombHasManualMarkers(c, 1));
    EXPECT_TRUE(W().btnPlotsCombLocked->isChecked());
    EXPECT_NE(D().GetCombResult(c, 1), resultBefore);
    // The position counts from 1 and the curve vector from 0, so position 100 reads element 99.
    // The marker must carry the value of the curve at its new place and not the old peak value.
    EXPECT_EQ(after.Value, D().GetCombCurve(c, 1)[size_t(after.Position - 1)]);

    // Far from every tag nothing moves.
    const auto far = FarPoint(*W().scPlots);
    ASSERT_TRUE(far.has_value());
    // Markers are numbered 1 for N1, 2 for P1 and 3 for N2. Segment 2 is used from here on because
    // segment 1 already carries the hand-set flag.
    const TCombMarker n1 = D().GetCombMarker(c, 2, 1);
    ASSERT_TRUE(ChooseVisible(W().cbPlotsComb, 1));
    Drag(W().scPlots, *far, *far + QPoint(20, 0));
    EXPECT_EQ(D().GetCombMarker(c, 2, 1).Position, n1.Position);
    EXPECT_FALSE(D().CombHasManualMarkers(c, 2));
    // N2 chosen by hand without the c-wave analysis: moves change nothing either.
    const TCombMarker n2 = D().GetCombMarker(c, 2, 3);
    W().MarkerClick(3);
    Drag(W().scPlots, *far, *far + QPoint(20, 0));
    EXPECT_EQ(D().GetCombMarker(c, 2, 3).Position, n2.Position);
    EXPECT_FALSE(D().CombHasManualMarkers(c, 2));
    // The lock button takes the hand-set flag off again.
    ASSERT_TRUE(ChooseVisible(W().cbPlotsComb, 0));
    // The lock button acts on the selected segment, so segment 1 has to be chosen again before the
    // click.
    ASSERT_TRUE(ClickVisible(W().btnPlotsCombLocked));
    EXPECT_FALSE(D().CombHasManualMarkers(c, 1));
}

TEST_F(PervaneResults, TwoDimensionalPageAgainstTheNormalsTable)
{
    Launch();
    ASSERT_NO_FATAL_FAILURE(Record());
    // Without normals the three views are disabled.
    EXPECT_FALSE(W().mi2D3DDiffView->isEnabled());
    EXPECT_TRUE(W().NormalDBOverview1->isEnabled());
    AddNormals(4e-6f, 3e-6f, 5e-6f);
    // The table is filled only after the recording has been loaded, so the views stay disabled
    // until the normals are asked again.
    ASSERT_NO_FATAL_FAILURE(RequeryNormals());
    ASSERT_TRUE(W().mi2D3DDiffView->isEnabled());
    ShowPage(W().ts2D);
    // Plain: the result range of the channel, the unit in the legend.
    EXPECT_TRUE(W().mi2D3DAbsolute->isChecked());
    EXPECT_EQ(W().cl2D->LegendMidText(), QStringLiteral("\u00b5V"));
    ASSERT_TRUE(TriggerAction(W().menuBar(), QStringLiteral("mi2D3DDiffView")));
    struct TCase
    {
        const char *Item;
        float Min, Max;
        bool Percent;
    };
    // Four scales of the same comparison: two differences in the unit of the kind, symmetric
    // around zero, and two relative views in percent. The 2x forms show a narrower range.
    const TCase cases[] = {{"P3DDifference", -4, 4, false},
                           {"P3DDifference2x", -2, 2, false},
                           {"P3DRelativ", 0, 125, true},
                           {"P3DRelativ2x", 60, 125, true}};
    emit W().PopupMenu3D->aboutToShow();
    for (const TCase &c : cases) {
        ASSERT_TRUE(TriggerAction(W().PopupMenu3D, QLatin1String(c.Item)));
        EXPECT_NEAR(W().dv2D->ValMin(), c.Min, 1e-4) << c.Item;
        EXPECT_NEAR(W().dv2D->ValMax(), c.Max, 1e-4) << c.Item;
        // Compares two truth values, so the row also fails when a percent sign stays in the legend
        // of a difference view.
        EXPECT_EQ(W().cl2D->LegendMidText() == QStringLiteral("%"), c.Percent) << c.Item;
    }
    // The limit check: the lowest minimum .. the highest maximum.
    ASSERT_TRUE(TriggerAction(W().menuBar(), QStringLiteral("mi2D3Dfitview")));
    // The lowest minimum is that of segment 1, 3 / 2 = 1.5 uV, and the highest maximum is the 5 uV
    // of the other segments.
    EXPECT_NEAR(W().dv2D->ValMin(), 1.5, 1e-4);
    EXPECT_NEAR(W().dv2D->ValMax(), 5, 1e-4);
    EXPECT_EQ(W().dv2D->toolTip(), QStringLiteral("Black: Below Normal Min, Green: OK, RED: Above Normal Max."));
    EXPECT_TRUE(W().windowTitle().contains(QStringLiteral("Limit Check with Normal DB")));

    // A kind without rows: the views disabled, back to the internal normal with its message.
    ClearBoxes();
    // AddNormals() wrote rows of value type 1 only, so the second kind finds none. The window has
    // to leave the limit check by itself, since that view would have no limits to compare with.
    ASSERT_TRUE(ChooseVisible(W().cbAnalyse, 1));
    EXPECT_FALSE(W().mi2D3Dfitview->isEnabled());
    EXPECT_TRUE(W().miRelToNorm->isChecked());
    EXPECT_TRUE(Boxes().contains(
        QStringLiteral("This normals cannot found in database.\r\nReturn to view \"Relativ To Internal Normal\"!")));
}

TEST_F(PervaneResults, NormalsWithMinimumAboveMaximumAndAMissingTable)
{
    Launch();
    ASSERT_NO_FATAL_FAILURE(Record());
    // The minimum lies above the maximum for every segment: 6 and 2 uV, and 3 and 1 uV for segment
    // 1.
    AddNormals(4e-6f, 6e-6f, 2e-6f);
    ASSERT_NO_FATAL_FAILURE(RequeryNormals());
    ShowPage(W().ts2D);
    ASSERT_TRUE(TriggerAction(W().menuBar(), QStringLiteral("mi2D3DAbsolute")));
    // The range of the absolute view is kept here, because the refused limit check must leave the
    // board's range as it was.
    const float min = W().dv2D->ValMin(), max = W().dv2D->ValMax();
    ClearBoxes();
    ASSERT_TRUE(TriggerAction(W().menuBar(), QStringLiteral("mi2D3Dfitview")));
    EXPECT_TRUE(Boxes().contains(QStringLiteral("cannot use normal database: values for min > max!")));
    EXPECT_FLOAT_EQ(W().dv2D->ValMin(), min);
    EXPECT_FLOAT_EQ(W().dv2D->ValMax(), max);

    // The table gone: every normals item disabled, the pages still work.
    const QString path = m_program->Database()->DM1.GetAliasPath(m_program->Database()->DM1.WorkingAlias());
    ASSERT_TRUE(QFile::remove(path + QStringLiteral("/normals.db")));
    // Choosing a kind makes the window look for its normals again, now with the table file
    // removed. Without this step the items would still show the result of the earlier query.
    ASSERT_TRUE(ChooseVisible(W().cbAnalyse, 0));
    for (QAction *item : {W().mi2D3Dfitview, W().mi2D3DDiffView, W().miShowNormal, W().miLeftEye, W().miNdbAD,
                          W().miNdbAge, W().miNdbSex, W().NormalDBOverview1})
        EXPECT_FALSE(item->isEnabled()) << item->objectName().toStdString();
    ShowPage(W().tsPlots);
    EXPECT_EQ(W().cbPlotsComb->count(), 58);
}

TEST_F(PervaneResults, ThresholdDialogStoresEveryTypeItShows)
{
    Launch();
    W().show();
    // No record: no mode to edit.
    ClearBoxes();
    // Tried before any recording, since the settings are stored under the mode's name. The command
    // must stop with a message and not open the dialog.
    ASSERT_TRUE(TriggerAction(W().menuBar(), QStringLiteral("NormalValues1")));
    EXPECT_TRUE(Boxes().contains(QStringLiteral("Not test loaded - mode unknown.")));
    EXPECT_FALSE(Forms().contains(QStringLiteral("fmNormals")));

    ASSERT_NO_FATAL_FAILURE(Record(QStringLiteral("a]b=c")));
    // The name has a closing bracket and an equals sign, which have a meaning of their own in ini
    // sections and keys. Both are replaced by underscores in the stored names, while the dialog's
    // title shows the name unchanged.
    const QString mode = QStringLiteral("a_b_c");
    // The handler captures by reference and checks the ini file while the dialog is open. That
    // works because the dialog is run and closed inside the TriggerAction call below, while mode
    // still exists.
    OnForm(QStringLiteral("fmNormals"), [&](QDialog &Dialog) {
        auto &d = static_cast<TfmNormals &>(Dialog);
        ExpectLaidOut(d, TLaidOutSizes{{d.sizeHint()}});
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Threshold and Plot range for a]b=c"));
        EXPECT_EQ(d.gbData->title(), QStringLiteral("Normal Minima"));
        // The first opening wrote 1 for every kind read.
        EXPECT_EQ(Ini(QStringLiteral("Norm_R_MIN_") + mode, QStringLiteral("Amplitude P1(b)")), QStringLiteral("1"));
        EXPECT_EQ(Ini(QStringLiteral("Norm_A_MIN_") + mode, QStringLiteral("DFT 2H Ph. [ms]")), QStringLiteral("1"));
        EXPECT_EQ(Ini(QStringLiteral("Norm_A_MIN_") + mode, QStringLiteral("none")), QStringLiteral("<none>"));
        EXPECT_EQ(Ini(QStringLiteral("PlotNormal"), QStringLiteral("MIN_") + mode), QStringLiteral("1"));
        // Three kinds of input before the switch: a valid number in a field of the Norm_R section,
        // text that is no number in a field of the Norm_A section, and the plot range. The number
        // must be stored, the text must leave the stored 1 alone.
        d.edAmplab->clear();
        QTest::keyClicks(d.edAmplab, QStringLiteral("7"));
        d.edAmplaA->setText(QStringLiteral("x"));
        d.edAmpl61->setText(QStringLiteral("33"));
        // Switching saves the minima first.
        EXPECT_TRUE(ClickVisible(d.rbType[1]));
        EXPECT_EQ(Ini(QStringLiteral("Norm_R_MIN_") + mode, QStringLiteral("Amplitude P1(b)")), QStringLiteral("7"));
        EXPECT_EQ(Ini(QStringLiteral("Norm_A_MIN_") + mode, QStringLiteral("Amplitude N1(a)")), QStringLiteral("1"));
        EXPECT_EQ(d.gbData->title(), QStringLiteral("Normal Maxima"));
        // The maxima show their own stored 1 and not the 7 just typed for the minima, so the types
        // do not share values.
        EXPECT_EQ(d.edAmplab->text(), QStringLiteral("1"));
        d.edLatbA->setText(QStringLiteral("120"));
        // Closed by its close button.
        d.reject();
        // The dialog ends as rejected, yet the 120 typed for the maxima is expected in the file
        // below: closing stores the type on show, just as switching does.
        return int(QDialog::Rejected);
    });
    ASSERT_TRUE(TriggerAction(W().menuBar(), QStringLiteral("NormalValues1")));
    EXPECT_EQ(Ini(QStringLiteral("Norm_A_MAX_") + mode, QStringLiteral("Peak Time P1(b)")), QStringLiteral("120"));
    EXPECT_EQ(Ini(QStringLiteral("PlotNormal"), QStringLiteral("MIN_") + mode), QStringLiteral("33"));
    // The plot scale of "Minimum" is not the window's.
    EXPECT_EQ(W().PlotRange(), 1);
    // The first index picks the type, 1 being the maxima, and the second the kind, 4 being the
    // peak time of P1. The window has taken over the new limit without a restart.
    EXPECT_EQ(W().NormLimits(1)[4], 120);

    // The second opening works on the threshold type. Its plot range is the one the window uses,
    // so 42 reaches PlotRange() whereas the 33 typed for the minima did not.
    OnForm(QStringLiteral("fmNormals"), [&](QDialog &Dialog) {
        auto &d = static_cast<TfmNormals &>(Dialog);
        EXPECT_TRUE(ClickVisible(d.rbType[2]));
        EXPECT_EQ(d.gbData->title(), QStringLiteral("Good/Bad threshold values"));
        d.edAmpl61->setText(QStringLiteral("42"));
        d.edAmplabA->setText(QStringLiteral("3"));
        EXPECT_TRUE(ClickVisible(d.btnOk));
        return Dialog.result();
    });
    ASSERT_TRUE(TriggerAction(W().menuBar(), QStringLiteral("NormalValues1")));
    EXPECT_EQ(W().PlotRange(), 42);
    EXPECT_EQ(W().lbInfoThreshold->text(), QStringLiteral("3 \u00b5V"));
    EXPECT_FLOAT_EQ(W().dvPlots->Threshold(), 3);
    // The mode's brackets and equals signs never reach the file.
    QFile file(ProgIni());
    // The raw text is searched instead of going through the ini reader, so a name that was written
    // badly but reads back well would still be found.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_FALSE(text.contains(QStringLiteral("a]b")));
    EXPECT_TRUE(text.contains(QStringLiteral("[Norm_A_THR_a_b_c]")));
    EXPECT_TRUE(text.contains(QStringLiteral("THR_a_b_c=42")));
}

TEST_F(PervaneResults, GroupsGridsKeepTheirWholeHeadingsAndShowNoNegativeZero)
{
    Launch();
    ASSERT_NO_FATAL_FAILURE(Record());
    ShowPage(W().tsGroups);
    W().pcBlocks->setCurrentWidget(W().tsSegments);
    QCoreApplication::processEvents();
    TColorStringGrid *grid = W().sgCombs;
    const QStringList heads{"Seg.",       "Amp.P1 [\u00b5V]", "P1-Wave[\u00b5V]", "N1-Wave[\u00b5V]",
                            "PeT.N1[ms]", "PeT.P1[ms]"};
    // A column without a heading item gives an empty text, so the comparison fails on it instead
    // of running into a null pointer.
    const auto shownHeads = [&] {
        QStringList shown;
        for (int c = 0; c < grid->columnCount(); ++c)
            shown << (grid->horizontalHeaderItem(c) ? grid->horizontalHeaderItem(c)->text() : QString());
        return shown;
    };
    // The headings stay above the rows however far they are scrolled, each whole.
    ASSERT_NO_FATAL_FAILURE(ClickCell(grid, 58));
    EXPECT_TRUE(grid->horizontalHeader()->isVisible());
    EXPECT_EQ(shownHeads(), heads);
    const QFontMetrics metrics(grid->horizontalHeader()->font());
    for (int c = 0; c < grid->columnCount(); ++c)
        EXPECT_GE(grid->columnWidth(c), metrics.horizontalAdvance(heads[c])) << heads[c].toStdString();
    // Proves that the click on row 58 really scrolled the grid; otherwise the visible heading
    // above would show nothing about scrolling.
    EXPECT_GT(grid->rowAt(0), 1) << "scrolled: the top row is a segment, not the heading";
    // The result of an amplitude kind and the signed wave beside it never share a heading.
    for (const int kind : {0, 1}) {
        W().SetAnalyse(kind);
        QCoreApplication::processEvents();
        const QStringList shown = shownHeads();
        QSet<QString> names;
        // Blanks are removed first, so two headings that differ only in spacing count as the same.
        // The set drops duplicates, and a size smaller than the list means that two columns share
        // a name.
        for (const QString &head : shown)
            names.insert(QString(head).remove(QLatin1Char(' ')));
        EXPECT_EQ(names.size(), shown.size()) << kind << ": " << shown.join(QStringLiteral(" | ")).toStdString();
    }
    // Back to the first kind before the cells are read. The pattern below catches "-0", "-0." and
    // "-0.00" but lets "-0.01" pass, which is a real negative value.
    W().SetAnalyse(0);
    QCoreApplication::processEvents();
    // A value that rounds to zero shows no sign.
    for (int r = 1; r <= 58; ++r)
        for (int c = 1; c < grid->columnCount(); ++c)
            EXPECT_FALSE(grid->Cells(c, r).contains(QRegularExpression(QStringLiteral("^-0(\\.0*)?$"))))
                << r << " " << c << " " << grid->Cells(c, r).toStdString();
}

TEST_F(PervaneResults, GroupsPageSegmentsRingsAndQuadrants)
{
    Launch();
    ASSERT_NO_FATAL_FAILURE(Record());
    ShowPage(W().tsGroups);
    // Entering the page shows the quadrants.
    EXPECT_EQ(W().pcBlocks->currentWidget(), W().tsQuads);
    EXPECT_EQ(W().GroupsKind(), 2);
    EXPECT_EQ(W().lbGrpsScopeLegend->text(), QStringLiteral("Quadrant 1"));
    EXPECT_TRUE(W().dvGrps->ShowFlags().Contains(dsfNumbers));
    W().pcBlocks->setCurrentWidget(W().tsSegments);
    EXPECT_EQ(W().GroupsKind(), 0);
    EXPECT_EQ(W().GroupsSegment(), 29);
    // The plot shows four segments with the selected one at the bottom: 29 - 3 = 26, and 58 - 3 =
    // 55 further down. For segment 1 the same sum would give -2, so the top is held at 1.
    EXPECT_EQ(W().GroupsTop(), 26);
    EXPECT_EQ(W().dvGrps->Selected(), TDartSegSet::Range(26, 29));
    for (int r = 1; r <= 4; ++r)
        EXPECT_TRUE(W().scGrps->GetChanVisible(r)) << r;
    EXPECT_FALSE(W().scGrps->GetChanVisible(5));
    ASSERT_NO_FATAL_FAILURE(ClickCell(W().sgCombs, 58));
    EXPECT_EQ(W().GroupsSegment(), 58);
    EXPECT_EQ(W().GroupsTop(), 55);
    ASSERT_NO_FATAL_FAILURE(ClickCell(W().sgCombs, 1));
    EXPECT_EQ(W().GroupsTop(), 1);
    EXPECT_EQ(W().sgCombs->Cells(0, 5), QStringLiteral("5"));
    EXPECT_FALSE(W().sgCombs->Cells(2, 5).isEmpty());
    // A board click on a quadrant page selects the quadrant of the segment.
    W().pcBlocks->setCurrentWidget(W().tsQuads);
    ClickSegment(W().dvGrps, 40);
    // The quadrant is looked up from the board's own sets, so the test does not fix which one
    // holds segment 40. It starts at 0, and the ASSERT stops the test if no quadrant has the
    // segment, as the group numbers below would then be wrong.
    int quadrant = 0;
    for (int q = 1; q <= 4; ++q)
        if (W().dvPlots->GetQuadrant(q).Contains(40)) quadrant = q;
    ASSERT_GT(quadrant, 0);
    EXPECT_EQ(W().lbGrpsScopeLegend->text(), QStringLiteral("Quadrant %1").arg(quadrant));
    EXPECT_EQ(W().dvGrps->Selected(), W().dvPlots->GetQuadrant(quadrant));
    // Display types.
    ASSERT_TRUE(ClickVisible(W().rbGrpsViewValues, QPoint(8, W().rbGrpsViewValues->height() / 2)));
    EXPECT_EQ(W().dvGrps->ViewMode(), dvmValues);
    EXPECT_TRUE(W().dvGrps->ShowFlags().Contains(dsfPlotVal));

    // A marker of the selected quadrant dragged by hand.
    const int group = 7 + quadrant;
    W().scGrps->grab();
    // The P1 tag of plot row r is number 4 * r, so quadrant 3 has tag 12. The row of a quadrant
    // equals its number, as the page plots the four of them together.
    const auto at = TagPoint(*W().scGrps, 4 * quadrant, TagKinds({6, 7}));
    ASSERT_TRUE(at.has_value());
    const int before = D().GetGroupMarker(C(), group, 2).Position;
    Drag(W().scGrps, *at, *at + QPoint(W().scGrps->width() / 8, 0));
    EXPECT_GT(D().GetGroupMarker(C(), group, 2).Position, before);
    EXPECT_TRUE(D().GroupHasManualMarkers(C(), group));
    EXPECT_TRUE(W().btnGrpsLocked->isChecked());
    // Far from the tags nothing changes.
    const auto far = FarPoint(*W().scGrps);
    ASSERT_TRUE(far.has_value());
    // The next quadrant, with 4 going back to 1. It must be another one, because the quadrant just
    // dragged already has its hand-set flag.
    const int other = quadrant % 4 + 1;
    ASSERT_NO_FATAL_FAILURE(ClickCell(W().sgQuads, other));
    const int otherBefore = D().GetGroupMarker(C(), 7 + other, 2).Position;
    Drag(W().scGrps, *far, *far + QPoint(20, 0));
    EXPECT_EQ(D().GetGroupMarker(C(), 7 + other, 2).Position, otherBefore);
    EXPECT_FALSE(D().GroupHasManualMarkers(C(), 7 + other));
}

TEST_F(PervaneResults, UserGroupsByBoardAndCommands)
{
    Launch();
    ASSERT_NO_FATAL_FAILURE(Record());
    ShowPage(W().tsGroups);
    W().pcBlocks->setCurrentWidget(W().tsUsers);
    EXPECT_TRUE(W().gbSpecialUG->isVisible());
    // Empty user groups: an empty plot and no lock.
    for (int r = 1; r <= 9; ++r)
        EXPECT_FALSE(W().scGrps->GetChanVisible(r)) << r;
    EXPECT_FALSE(W().btnGrpsLocked->isEnabled());
    EXPECT_TRUE(W().sgUsers->Cells(1, 1).isEmpty());

    // The current channel only.
    if (W().UGSelecttoallChannels->isChecked()) {
        // The option is stored in the ini file and may be on at the start, so it is triggered only
        // then; a blind trigger would turn it on when it was off.
        ASSERT_TRUE(TriggerAction(W().PopupUsrGrp, QStringLiteral("UGSelecttoallChannels")));
    }
    EXPECT_EQ(IniValue(QStringLiteral("Display"), QStringLiteral("UGTOALLCHAN")), QStringLiteral("0"));
    ClickSegment(W().dvGrps, 5);
    ClickSegment(W().dvGrps, 3);
    // User group 1 is group 12 of the data, user group 2 is 13, and so on. A click on a segment
    // adds it, and a second click on the same one takes it out, so the clicks on 5, 3, 5 and 5 end
    // with {3, 5}.
    EXPECT_EQ(D().GetGroupCombs(C(), 12), (TCombSet{3, 5}));
    EXPECT_TRUE(D().GetGroupCombs(2, 12).IsEmpty());
    EXPECT_TRUE(W().scGrps->GetChanVisible(1));
    EXPECT_TRUE(W().btnGrpsLocked->isEnabled());
    EXPECT_EQ(W().sgUsers->Cells(0, 1), QStringLiteral("1"));
    ClickSegment(W().dvGrps, 5);
    EXPECT_EQ(D().GetGroupCombs(C(), 12), (TCombSet{3}));
    ClickSegment(W().dvGrps, 5);
    // Every recorded channel.
    ASSERT_TRUE(TriggerAction(W().PopupUsrGrp, QStringLiteral("UGSelecttoallChannels")));
    ASSERT_NO_FATAL_FAILURE(ClickCell(W().sgUsers, 2));
    ClickSegment(W().dvGrps, 7);
    // With the option on, a single click reaches all three recorded channels and not only the one
    // on show.
    for (int c = 1; c <= 3; ++c)
        EXPECT_EQ(D().GetGroupCombs(c, 13), (TCombSet{7})) << c;
    ASSERT_TRUE(TriggerAction(W().PopupUsrGrp, QStringLiteral("btnUsersAddAll")));
    EXPECT_EQ(D().GetGroupCombs(3, 13).Count(), 58);
    ASSERT_TRUE(TriggerAction(W().PopupUsrGrp, QStringLiteral("btnUsersClr")));
    EXPECT_TRUE(D().GetGroupCombs(2, 13).IsEmpty());
    // The clear command empties only the selected user group, so group 12 keeps the segments set
    // before.
    EXPECT_EQ(D().GetGroupCombs(C(), 12), (TCombSet{3, 5}));

    // Saved under a name typed with a blank.
    ASSERT_TRUE(ClickVisible(W().edSUG));
    QTest::keyClicks(W().edSUG, QStringLiteral("my group"));
    // Tab takes the focus out of the edit, and with that the typed blank is turned into an
    // underscore.
    QTest::keyClick(W().edSUG, Qt::Key_Tab);
    EXPECT_EQ(W().edSUG->text(), QStringLiteral("my_group"));
    ClearBoxes();
    ASSERT_TRUE(ClickVisible(W().btnSaveSUG));
    EXPECT_TRUE(Boxes().contains(QStringLiteral("Group saved")));
    // Each user group has a key of its own, numbered from 0, with every segment followed by a
    // semicolon. The second group was cleared, so no "$1" key is written for it.
    EXPECT_EQ(IniValue(QStringLiteral("SUG"), QStringLiteral("my_group$0")), QStringLiteral("3;5;"));
    EXPECT_EQ(IniValue(QStringLiteral("SUG"), QStringLiteral("my_group$1")), QStringLiteral("<none>"));
    EXPECT_EQ(IniValue(QStringLiteral("SUG"), QStringLiteral("my_group")), QString());
    EXPECT_EQ(W().cbSUG->findText(QStringLiteral("my_group")), 0);
    // A name that cleans to nothing is refused.
    W().edSUG->clear();
    ClearBoxes();
    ASSERT_TRUE(ClickVisible(W().btnSaveSUG));
    EXPECT_TRUE(Boxes().contains(QStringLiteral("Group name is empty!")));

    // "Clear all groups" empties every user group of every channel.
    ASSERT_TRUE(TriggerAction(W().PopupUsrGrp, QStringLiteral("btnUsersClrAll")));
    for (int c = 1; c <= 3; ++c)
        EXPECT_TRUE(D().GetGroupCombs(c, 12).IsEmpty()) << c;
    EXPECT_EQ(W().GroupsUserGroup(), 1);

    // Loading fills every recorded channel; entries that are not segments are skipped.
    GeneralData().ProgIni->WriteString(QStringLiteral("SUG"), QStringLiteral("odd"), QString());
    // Only 7 is a segment from 1 to 58 here; 0, -3, 999 and the text have to be skipped without
    // giving up the rest of the entry. The key "$2" goes to the third user group, 14, and leaves
    // the second without an entry.
    GeneralData().ProgIni->WriteString(QStringLiteral("SUG"), QStringLiteral("odd$0"),
                                       QStringLiteral("0;-3;999;abc;7;"));
    GeneralData().ProgIni->WriteString(QStringLiteral("SUG"), QStringLiteral("odd$2"), QStringLiteral("4;2;"));
    // Leaving the sheet and coming back fills the list again, which makes the names just written
    // to the ini file appear in it.
    W().pcBlocks->setCurrentWidget(W().tsQuads);
    W().pcBlocks->setCurrentWidget(W().tsUsers);
    const int odd = W().cbSUG->findText(QStringLiteral("odd"));
    ASSERT_GE(odd, 0);
    ASSERT_TRUE(ChooseVisible(W().cbSUG, odd));
    for (int c = 1; c <= 3; ++c) {
        EXPECT_EQ(D().GetGroupCombs(c, 12), (TCombSet{7})) << c;
        EXPECT_EQ(D().GetGroupCombs(c, 14), (TCombSet{2, 4})) << c;
    }
    EXPECT_EQ(W().edSUG->text(), QStringLiteral("odd"));

    // Delete with another name in the edit: only the list's group goes.
    W().edSUG->setText(QStringLiteral("my_group"));
    ASSERT_TRUE(ClickVisible(W().btnDelSUG));
    EXPECT_EQ(IniValue(QStringLiteral("SUG"), QStringLiteral("odd$0")), QStringLiteral("<none>"));
    EXPECT_EQ(IniValue(QStringLiteral("SUG"), QStringLiteral("odd")), QStringLiteral("<none>"));
    EXPECT_EQ(IniValue(QStringLiteral("SUG"), QStringLiteral("my_group$0")), QStringLiteral("3;5;"));
    EXPECT_EQ(W().cbSUG->findText(QStringLiteral("odd")), -1);
}

TEST_F(PervaneResults, EveryPageDrawsAndIsLaidOut)
{
    Launch();
    ASSERT_NO_FATAL_FAILURE(Record());
    QStringList warnings;
    // Qt takes a plain function as message handler, so the lambda cannot capture anything and
    // reaches the list through this static pointer.
    static QStringList *sink = nullptr;
    sink = &warnings;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType Type, const QMessageLogContext &, const QString &Text) {
            if (Type != QtDebugMsg && Type != QtInfoMsg && sink) *sink << Text;
        });
    // Each page is rendered in full by the grab, so trouble while painting shows up as a Qt
    // warning in the list. The Groups page comes last and stays in front for the loop over its
    // three sheets.
    for (QWidget *page : {W().tsPlots, W().ts2D, W().tsGroups}) {
        ShowPage(page);
        const QImage image = W().grab().toImage();
        EXPECT_FALSE(image.isNull());
    }
    for (QWidget *sheet : {W().tsSegments, W().tsQuads, W().tsUsers}) {
        W().pcBlocks->setCurrentWidget(sheet);
        W().grab();
    }
    // The old handler is put back before the list goes out of scope, and the pointer is cleared so
    // that it never refers to a dead list. The checks before this point are EXPECTs, because an
    // ASSERT would return with the handler still installed.
    qInstallMessageHandler(previous);
    sink = nullptr;
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    ExpectLaidOut(W());
}

} // namespace
