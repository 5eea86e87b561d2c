// The 2D and 3D pages of the analysis window: their rules alone, then the pages driven
// offscreen on records built in memory.

#include "analysis_fixture.h"

#include "common/ini/ext_inifile.h"
#include "common/testkit/click_visible.h"
#include "common/testkit/laid_out.h"
#include "mfcommon/display/controls/color_legend.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/display/fieldmap/legend_colors.h"
#include "mfcommon/windows/analysis/core/map_rules.h"
#include "mfcommon/windows/normals/internal_normal.h"
#include "mfcommon/windows/normals/norm_db.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace mfwindows;
using namespace anatest;

namespace {

// These rules are free functions, so they are checked without a window. A failure here points at
// the arithmetic rather than at the pages that use it.
TEST(MapRules, ScaleTopRangeTiltAndDifferenceHint)
{
    // The arguments are the normal maximum, the flag that ignores it and the channel maximum. The
    // channel maximum wins when the normal maximum is 0, which stands for "none", or when the flag
    // is set: both (0, false, 3) and (5, true, 3) give 3.
    EXPECT_DOUBLE_EQ(NormalMaxOrChannel(5, false, 3), 5);
    EXPECT_DOUBLE_EQ(NormalMaxOrChannel(0, false, 3), 3);
    EXPECT_DOUBLE_EQ(NormalMaxOrChannel(5, true, 3), 3);

    // A range needs a maximum above its minimum. Equal bounds (2, 2) become 0..1, and the reversed
    // pair (3, 1) also ends at 1, while a proper range such as -1..4 passes through with its
    // negative minimum kept.
    EXPECT_DOUBLE_EQ(MapRange(2, 2).Min, 0);
    EXPECT_DOUBLE_EQ(MapRange(2, 2).Max, 1);
    EXPECT_DOUBLE_EQ(MapRange(3, 1).Max, 1);
    EXPECT_DOUBLE_EQ(MapRange(-1, 4).Min, -1);
    EXPECT_DOUBLE_EQ(MapRange(-1, 4).Max, 4);

    // The angle falls from 90 to 0 degrees as the bar goes from 0 to 100, and is rounded to whole
    // degrees: position 33 gives 90 - 29.7 = 60.3, hence 60.
    for (auto [position, angle] : {std::pair{0, 90}, {50, 45}, {100, 0}, {33, 60}})
        EXPECT_EQ(TiltAngle(position), angle) << position;

    // The percentage relates the difference to the map maximum, 1.25 / 5 = 25.0%. 1.25 is exact in
    // binary, so the expected 1.3 also pins the rounding of a tie away from zero.
    EXPECT_EQ(DifferenceHint("Max Difference is", 1.25, "µV", 5), "Max Difference is 1.3µV = 25.0%");
    // A map maximum of 0 gives no percentage rather than a division by 0.
    EXPECT_EQ(DifferenceHint("Max Difference is", 1.25, "µV", 0), "Max Difference is 1.3µV");
}

// Changes the page through a real mouse click, so the window's own page-change handling runs. The
// window must already be shown. A failed ASSERT returns from this helper alone; a caller that does
// not wrap the call carries on with the failure recorded.
void ClickTab(QTabWidget *Tabs, QWidget *Page)
{
    QTabBar *bar = Tabs->tabBar();
    ASSERT_TRUE(Tabs->isTabVisible(Tabs->indexOf(Page)));
    ASSERT_TRUE(ClickVisible(bar, bar->tabRect(Tabs->indexOf(Page)).center()));
}

// Fixture for the two map pages. A test calls Open with a record, changes menu items or boxes, and
// then reads the state of the map controls.
class MapPages : public AnalysisFixture
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp returns from that function alone. The macro passes the
        // stop on, so nothing below runs on a half-built fixture.
        ASSERT_NO_FATAL_FAILURE(AnalysisFixture::SetUp());
        // Written ahead of any Open, so that the window finds the mode in the ini when it is built
        // and given its record.
        Ini().WriteInteger("Presets", "NormalizedStartMode", 1); // absolute µV
    }
    void TearDown() override
    {
        // The window goes first, while what the base fixture has set up still stands.
        form.reset();
        AnalysisFixture::TearDown();
    }
    // May be called repeatedly in one test. The new window is built before the assignment destroys
    // the old one, so pointers and references into the earlier window are invalid afterwards.
    void Open(std::unique_ptr<TScanData> Data)
    {
        form = std::make_unique<TfmAnalysis>(TAnalysisForms{});
        form->StartSelectorState = 2;
        form->SetData(std::move(Data));
        form->resize(1280, 1024);
        form->show();
        // Clicks need a window that is really on show, so the steps after this wait for its
        // exposure.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->DisplayCheck(false);
    }
    TScanData &D() { return form->Data(); }
    // Factor from the stored volts to the displayed unit for kind 0. With µV on show it turns 8e-6
    // into 8.
    double Scale() const { return form->KindScale[0]; }
    // A normals set of 3.5 .. 4.5 µV with the mean 4 µV on every segment.
    void UseNormals()
    {
        // Writes straight into the window's database object, so Open must have run before. Row 0
        // holds the mean, row 1 the lower and row 2 the upper limit, in volts, with one entry for
        // each of the 61 segments.
        TNormDB &db = form->NormDB();
        db.Vals[0].assign(61, 4e-6f);
        db.Vals[1].assign(61, 3.5e-6f);
        db.Vals[2].assign(61, 4.5e-6f);
        // These are the smallest and largest entries of the rows. The two limit rows share the
        // span 3.5 to 4.5 µV, so they have the same bounds here.
        db.MinVals = {4e-6f, 3.5e-6f, 3.5e-6f, 0};
        db.MaxVals = {4e-6f, 4.5e-6f, 4.5e-6f, 0};
        form->NormalReferenceMode = 1;
    }
    std::unique_ptr<TfmAnalysis> form;
};

TEST_F(MapPages, ViewAngleAndItsRingStep)
{
    // An angle of 0 in the record falls back to 30 degrees. The ring step is no fixed fraction of
    // the angle: 30 and 40 degrees both use 10, while 15 uses 5 and 60 uses 20.
    for (auto [angle, end, step] :
         {std::tuple{0.0f, 30.0f, 10.0f}, {15.0f, 15.0f, 5.0f}, {40.0f, 40.0f, 10.0f}, {60.0f, 60.0f, 20.0f}}) {
        ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101, 1, angle)));
        for (TCombView *map : {form->cv2DComb, form->cv3DComb}) {
            EXPECT_FLOAT_EQ(map->AngleEnd(), end) << angle;
            EXPECT_FLOAT_EQ(map->AngleStep(), step) << angle;
        }
        EXPECT_EQ(form->cv2DComb->CombType(), ct2D);
        EXPECT_EQ(form->cv3DComb->CombType(), ct3D);
        EXPECT_EQ(form->cv3DComb->Resolution(), Res61);
    }
}

TEST_F(MapPages, PlainRangeOfTheResultsAndZeroToOneWhenEqual)
{
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101)));
    form->miNormalRefOff->setChecked(true);
    ClickTab(form->pcView, form->ts2D);
    // Segment s has 3 (1 + s / 100) µV.
    EXPECT_NEAR(form->cv2DComb->ValMin(), 3.03, 1e-4);
    // The largest value belongs to the last segment: 3 (1 + 61 / 100) = 4.83 µV. The smallest is
    // segment 1 with 3 (1 + 1 / 100) = 3.03 µV.
    EXPECT_NEAR(form->cv2DComb->ValMax(), 4.83, 1e-4);
    EXPECT_EQ(form->cl2D->LegendMaxText(), "4.83");
    EXPECT_EQ(form->cl2D->LegendMidText(), "µV");
    ClickTab(form->pcView, form->ts3D);
    EXPECT_NEAR(form->cv3DComb->ValMax(), 4.83, 1e-4);
    EXPECT_TRUE(form->lb3DMode->text().isEmpty());

    // One segment: every result equal.
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101, 1, 15, 0, 2, 60, 0.05f, 0)));
    form->miNormalRefOff->setChecked(true);
    ClickTab(form->pcView, form->ts2D);
    // With equal results the minimum and maximum coincide, so the MapRange rule replaces them by
    // 0..1 on both pages.
    EXPECT_FLOAT_EQ(form->cv2DComb->ValMin(), 0);
    EXPECT_FLOAT_EQ(form->cv2DComb->ValMax(), 1);
    ClickTab(form->pcView, form->ts3D);
    EXPECT_FLOAT_EQ(form->cv3DComb->ValMin(), 0);
    EXPECT_FLOAT_EQ(form->cv3DComb->ValMax(), 1);
}

TEST_F(MapPages, NormalRelativeScaleFallsBackToTheChannelMaximum)
{
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101)));
    ASSERT_TRUE(form->miRelNormal->isChecked());
    const double channelMax = 4.83;
    // No internal normal maximum for the kind.
    form->InternalNormal() = TInternalNormal{};
    // The normals were replaced behind the window's back, so the results have to be refreshed
    // before the maps can follow.
    form->RefreshResults();
    ClickTab(form->pcView, form->ts2D);
    EXPECT_NEAR(form->cv2DComb->ValMax(), channelMax, 1e-4);

    // Entry 0 belongs to the kind on show, in volts. After scaling the limits are 1 and 8 µV, well
    // apart from the channel's own 3.03 to 4.83, so the two sources cannot be confused.
    form->InternalNormal().AbsMin[0] = 1e-6f;
    form->InternalNormal().AbsMax[0] = 8e-6f;
    form->RefreshResults();
    EXPECT_NEAR(form->cv2DComb->ValMin(), 1e-6 * Scale(), 1e-4);
    EXPECT_NEAR(form->cv2DComb->ValMax(), 8e-6 * Scale(), 1e-4);
    ClickTab(form->pcView, form->ts3D);
    EXPECT_EQ(form->lb3DMode->text(), "View: Relative To Normal");
    // The two pages differ at the lower end: the 2D map starts at the normal minimum of 1 µV, the
    // relief at 0. They share the upper end.
    EXPECT_FLOAT_EQ(form->cv3DComb->ValMin(), 0);
    EXPECT_NEAR(form->cv3DComb->ValMax(), 8e-6 * Scale(), 1e-4);
    EXPECT_EQ(form->cl3D->LegendMaxText(), form->FormatKindValue(8e-6));

    // The ini may tell the window to ignore the normal maximum.
    Ini().WriteBool("Analyse", "IgnoreNormDBMax", true);
    // The refresh is enough to pick up the changed ini setting; the window is not built again.
    form->RefreshResults();
    EXPECT_NEAR(form->cv3DComb->ValMax(), channelMax, 1e-4);
    ClickTab(form->pcView, form->ts2D);
    EXPECT_NEAR(form->cv2DComb->ValMax(), channelMax, 1e-4);
}

TEST_F(MapPages, TiltBarSetsTheSlopeAndTellsTheAngle)
{
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101)));
    ClickTab(form->pcView, form->ts3D);
    // The bar starts in the middle, which is slope 0.5 and 45 degrees. The asserts below rely on
    // this when the bar is brought back at the end.
    ASSERT_EQ(form->sb3DSlope->value(), 50);
    EXPECT_TRUE(form->cv3DComb->BufferedDraw());
    form->sb3DSlope->setFocus();
    QTest::keyClick(form->sb3DSlope, Qt::Key_Home);
    // Slope is the position divided by 100 and runs against the angle: Home gives slope 0 at 90
    // degrees, End gives slope 1 at 0 degrees.
    EXPECT_FLOAT_EQ(form->cv3DComb->Slope(), 0);
    EXPECT_EQ(form->sbStatus->currentMessage(), "Drag mouse button to tilt 3D view. Current angle: 90 deg.");
    QTest::keyClick(form->sb3DSlope, Qt::Key_End);
    EXPECT_FLOAT_EQ(form->cv3DComb->Slope(), 1);
    EXPECT_EQ(form->sbStatus->currentMessage(), "Drag mouse button to tilt 3D view. Current angle: 0 deg.");
    // PageUp lowers the value of a scroll bar. The loop stops at the first value not above 50, and
    // the assert after it catches a page step that would jump past 50.
    while (form->sb3DSlope->value() > 50)
        QTest::keyClick(form->sb3DSlope, Qt::Key_PageUp);
    ASSERT_EQ(form->sb3DSlope->value(), 50);
    EXPECT_FLOAT_EQ(form->cv3DComb->Slope(), 0.5f);
    EXPECT_TRUE(form->sbStatus->currentMessage().endsWith("45 deg."));
}

TEST_F(MapPages, LimitCheckHintsAndSwitchesTheOptions)
{
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101)));
    UseNormals();
    form->miLimitCheck->setEnabled(true);
    form->miLimitCheck->setChecked(true);
    // Switched on first, so that finding it off below shows that the limit check cleared it.
    form->cb2DInterpolation->setChecked(true);
    ClickTab(form->pcView, form->ts2D);
    EXPECT_FALSE(form->cb2DInterpolation->isChecked());
    EXPECT_FALSE(form->cv2DComb->Interpoled());
    EXPECT_EQ(form->cv2DComb->toolTip(), "Black: Below Normal Min, Green: OK, RED: Above Normal Max.");
    ClickTab(form->pcView, form->ts3D);
    EXPECT_EQ(form->lb3DMode->text(), "View: Limit Check With Normal DB");
    // A limit check has a few fixed colours and nothing in between, so the page turns
    // interpolation off, shows plateaus and hides the colour scale.
    EXPECT_TRUE(form->cb3DPlateaus->isChecked());
    EXPECT_FALSE(form->cb3DInterpolation->isChecked());
    EXPECT_TRUE(form->cv3DComb->ShowFlags().Contains(csfPlateaus));
    EXPECT_FALSE(form->cv3DComb->ShowFlags().Contains(csfPeek));
    // isHidden tells that the legend itself was hidden. The later isVisible also needs its page to
    // be on show, which it is at that point.
    EXPECT_TRUE(form->cl3D->isHidden());
    EXPECT_EQ(form->cv3DComb->toolTip(), "Black: Below Normal Min, Green: OK");

    // Back to the plain view: interpolation on, plateaus off, the legend back.
    form->miNormalRefOff->setChecked(true);
    form->RefreshResults();
    EXPECT_FALSE(form->cb3DPlateaus->isChecked());
    EXPECT_TRUE(form->cb3DInterpolation->isChecked());
    EXPECT_TRUE(form->cv3DComb->Interpoled());
    EXPECT_TRUE(form->cl3D->isVisible());
    EXPECT_TRUE(form->cv3DComb->toolTip().isEmpty());
}

TEST_F(MapPages, DisplayOptionBoxesSwitchTheirFlags)
{
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101)));
    form->miNormalRefOff->setChecked(true);
    ClickTab(form->pcView, form->ts3D);
    ASSERT_TRUE(form->cb3DColumns->isChecked());
    // Transparency suspends the columns without losing the choice: the flag goes while the box is
    // on and comes back with the second click.
    ASSERT_TRUE(ClickVisible(form->cb3DTransparent)); // on: no columns
    EXPECT_TRUE(form->cv3DComb->ShowFlags().Contains(csfTransparent));
    EXPECT_FALSE(form->cv3DComb->ShowFlags().Contains(csfColumns));
    ASSERT_TRUE(ClickVisible(form->cb3DTransparent));
    EXPECT_TRUE(form->cv3DComb->ShowFlags().Contains(csfColumns));
    // The starting state is read rather than assumed, so the test holds whichever way the box
    // starts. The map and its legend must change together.
    const bool colored = form->cb3DColored->isChecked();
    ASSERT_TRUE(ClickVisible(form->cb3DColored));
    EXPECT_EQ(form->cv3DComb->ShowFlags().Contains(csfColored), !colored);
    EXPECT_EQ(form->cl3D->Colored(), !colored);

    ClickTab(form->pcView, form->ts2D);
    ASSERT_TRUE(form->cb2DAngles->isEnabled()); // the fixation is the centre segment
    const bool angles = form->cb2DAngles->isChecked();
    ASSERT_TRUE(ClickVisible(form->cb2DAngles));
    EXPECT_EQ(form->cv2DComb->ShowFlags().Contains(csfGrid), !angles);
    ASSERT_TRUE(ClickVisible(form->cb2DInterpolation));
    EXPECT_EQ(form->cv2DComb->Interpoled(), form->cb2DInterpolation->isChecked());

    // Retina view mirrors both maps top to bottom.
    form->SetRetinaView(true);
    form->RefreshResults();
    EXPECT_TRUE(form->cv2DComb->MirroredVertical());
    EXPECT_TRUE(form->cv3DComb->MirroredVertical());
    EXPECT_FALSE(form->cv3DComb->MirroredHorizontal());
    ExpectLaidOut(*form);
}

TEST_F(MapPages, DartboardIsShownOnTheReliefAtTwoHundredFortyOneSegments)
{
    // This record selects the dartboard layout. The 2D page draws the dartboard itself, while the
    // relief keeps its own type and takes the finer resolution.
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101, 1, 15, 256)));
    ASSERT_TRUE(form->DartLayout);
    EXPECT_EQ(form->cv2DComb->CombType(), ctDart);
    EXPECT_EQ(form->cv3DComb->CombType(), ct3D);
    EXPECT_EQ(form->cv3DComb->Resolution(), Res241);
    EXPECT_FLOAT_EQ(form->cv3DComb->Distortion(), 4.0f);
    form->miNormalRefOff->setChecked(true);
    ClickTab(form->pcView, form->ts3D);
    EXPECT_EQ(form->cv3DComb->GetCombCount(), 241);
    // Segments are numbered from 1, so 241 is the last one. A value other than 0 there shows that
    // the values reach the end of the finer grid.
    EXPECT_NE(form->cv3DComb->GetCombValue(241), 0);
}

TEST_F(MapPages, DifferenceViewHintWithTheLargestDifference)
{
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101)));
    UseNormals();
    form->miDiffNormal->setEnabled(true);
    form->miDiffNormal->setChecked(true);
    ClickTab(form->pcView, form->ts3D);
    EXPECT_EQ(form->lb3DMode->text(), "View: Difference Result / Normal DB");
    EXPECT_FALSE(form->cb3DColumns->isChecked());
    // The start of the hint is enough here, since the number and percentage are covered by the
    // DifferenceHint checks in MapRules.
    EXPECT_TRUE(form->cv3DComb->toolTip().startsWith("Max Difference is "));
}

} // namespace

namespace {

// The relief of the 3D page drawn into an image: every segment at 0 but segment Raised at half
// the range (a colour of its own, unlike the white top and background).
class Relief : public MapPages
{
protected:
    // Position is the tilt bar value, 0 to 100, and reaches the map through the bar's own
    // handling. Raised is a segment number from 1; 0 raises none.
    QImage Draw(int Position, int Raised)
    {
        TCombView &v = *form->cv3DComb;
        form->sb3DSlope->setValue(Position);
        std::vector<float> values(size_t(v.GetCombCount()), 0.0f);
        // Segment numbers start at 1 and the vector at 0: segment 31, the centre of 61, is entry
        // 30.
        if (Raised > 0) values[size_t(Raised - 1)] = 0.5f;
        // The range is fixed at 0..1, so 0.5 means the same colour and height whatever the record
        // holds.
        v.SetValMin(0);
        v.SetValMax(1);
        v.SetValues(values.data());
        QImage image(400, 400, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        v.PaintToCanvas(p, image.rect(), true);
        return image;
    }
    // Pixels that are not the background.
    static int Covered(const QImage &Image)
    {
        // The corner pixel stands for the background, which requires that the map leaves this
        // corner free. A top drawn in white is counted as background too.
        int n = 0;
        for (int y = 0; y < Image.height(); ++y)
            for (int x = 0; x < Image.width(); ++x)
                n += Image.pixel(x, y) != Image.pixel(0, 0);
        return n;
    }
    static int Differing(const QImage &A, const QImage &B)
    {
        // Compares outlines, not colours: a pixel counts when it is background in one image and
        // covered in the other. Both images must have the same size, because the loops take their
        // limits from A.
        int n = 0;
        for (int y = 0; y < A.height(); ++y)
            for (int x = 0; x < A.width(); ++x)
                n += (A.pixel(x, y) == A.pixel(0, 0)) != (B.pixel(x, y) == B.pixel(0, 0));
        return n;
    }
};

TEST_F(Relief, LiftGrowsAsTheTiltFallsAndIsGoneWhenFlat)
{
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101)));
    ClickTab(form->pcView, form->ts3D);
    // Without interpolation the raised segment has one even colour, which lets the test find its
    // pixels by an exact match. The handler is then called directly to pass the box states to the
    // map.
    form->cb3DInterpolation->setChecked(false);
    form->_3DCombFlagsChange(nullptr);
    // Flat, the raised segment is the centre hexagon in the colour of its value.
    const QImage flat = Draw(100, 31);
    // Pixel (200, 200) is the middle of the 400 by 400 image and so lies in segment 31, the centre
    // one.
    const QRgb top = flat.pixel(200, 200);
    EXPECT_EQ(QColor(top), TColorToQColor(LegendColor(form->cb3DColored->isChecked(), 0.5)));
    EXPECT_EQ(Differing(flat, Draw(100, 0)), 0); // the same outline as a map without it
    // How far the top of the segment lies above the middle of the map's outline.
    auto lift = [&](int Position) {
        // Compares the mean row of the top's pixels with the mean row of the covered pixels. Rows
        // count downwards, so a lifted top has the smaller mean and the result is positive.
        const QImage image = Draw(Position, 31);
        double topY = 0, mapY = 0;
        int tops = 0, covered = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = image.pixel(x, y);
                if (c == top) topY += y, ++tops;
                if (c != image.pixel(0, 0)) mapY += y, ++covered;
            }
        // ASSERT needs a function without a return value, so the lambda uses EXPECT and returns 0
        // below rather than divide by a count of 0.
        EXPECT_GT(tops, 20) << Position;
        return tops && covered ? mapY / covered - topY / tops : 0.0;
    };
    // Positions 100, 50 and 10 are tilts of 0, 45 and 81 degrees. The lift must grow by more than
    // 3 pixels at each step, well above the effect of single edge pixels.
    const double l100 = lift(100), l50 = lift(50), l10 = lift(10);
    EXPECT_NEAR(l100, 0, 1.0);
    EXPECT_GT(l50, l100 + 3);
    EXPECT_GT(l10, l50 + 3);
}

TEST_F(Relief, ColumnsTransparencyAndRetinaView)
{
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101)));
    ClickTab(form->pcView, form->ts3D);
    form->cb3DInterpolation->setChecked(false);
    form->cb3DColumns->setChecked(false);
    form->_3DCombFlagsChange(nullptr);
    const QImage plain = Draw(50, 31);
    form->cb3DColumns->setChecked(true);
    form->_3DCombFlagsChange(nullptr);
    const QImage columns = Draw(50, 31);
    EXPECT_GT(Covered(columns), Covered(plain)); // walls below the segments
    form->cb3DTransparent->setChecked(true);
    form->_3DCombFlagsChange(nullptr);
    // The columns box is still checked here, but transparency suspends the columns, so the
    // comparison with the plain drawing holds.
    const QImage transparent = Draw(50, 31);
    EXPECT_LT(Covered(transparent), Covered(plain)); // the background inside the hexagons

    form->cb3DTransparent->setChecked(false);
    form->_3DCombFlagsChange(nullptr);
    // Set on the control directly, so no refresh of the window comes between this and the drawing.
    form->cv3DComb->SetMirroredVertical(true);
    // The layout turns top to bottom: a raised segment at the top comes down.
    const QImage mirrored = Draw(50, 1);
    form->cv3DComb->SetMirroredVertical(false);
    // Segment 1 lies at the edge of the map, so mirroring moves it; the centre segment used above
    // would stay in place.
    EXPECT_NE(mirrored, Draw(50, 1));
}

TEST_F(MapPages, RelativeViewWithoutNormalsOrResultsShowsZeroToOne)
{
    // A mfVEP record opens relative to the normals; with no internal normal and no result
    // either the 3D map falls back to 0..1 instead of refusing an empty range.
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1102)));
    ASSERT_TRUE(form->miRelNormal->isChecked());
    form->InternalNormal() = TInternalNormal{};
    form->RefreshResults();
    // An exception for an empty range would come out of the page change, which is why the click
    // itself is checked.
    EXPECT_NO_THROW(ClickTab(form->pcView, form->ts3D));
    EXPECT_FLOAT_EQ(form->cv3DComb->ValMin(), 0);
    EXPECT_FLOAT_EQ(form->cv3DComb->ValMax(), 1);
}

} // namespace
