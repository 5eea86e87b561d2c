/*
 * Checks the map of hexagons laid over a fundus picture, first the plain rules for its text,
 * rectangle and value range, then the Images tab that uses them. The tab tests add a step and a
 * picture, call PrepareFixationVariants() to fill the list of curves, and then check a curve or
 * press a control. Results are read from the view cvFundus and the legend rlFundus, and for
 * remembered settings from the ini file. A direct change to the record shows only after
 * LayoutFundusOverlay().
 */
#include "common/config/general_data.h"
#include "common/images/image_view.h"
#include "common/ini/ext_inifile.h"
#include "common/testkit/scripted_choosers.h"
#include "fullfield/recording/core/fundus_overlay.h"
#include "fullfield/recording/core/program_switches.h"
#include "fullfield/recording/tests/images_fixture.h"
#include "fullfield/recording/tests/step_fixture.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/display/controls/range_legend.h"
#include "platform/testkit/qstring_printer.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <limits>

// --- Rules without widgets -------------------------------------------------------------

class VariantTexts : public StepFixture
{
};

TEST_F(VariantTexts, FollowTheStimulusLayoutAndFixation)
{
    struct Case
    {
        int Code;
        int Res;
        int FixComb;
        float PosX;
        float PosY;
        const char *Text;
    };
    // Positions in hundredths, padded with blanks to three places; halves round to even.
    const Case cases[] = {
        {81, 1, 4, 0, 0, "Hex7 Fix. central"},
        {81, 2, 10, 0, 0, "Hex19 Fix. central"},
        {81, 0, 1, 0, 0, "Hex1 Fix. central"},
        {81, 2, 3, 0, 0, "Hex19 Fix@Comb 3"},
        {81, 6, 241, 0, 0, "Hex241 Fix@Comb 241"},
        {81, 4, 0, 0.05f, -0.5f, "Hex61 Fix@Pos   5/-50"},
        {81, 3, -1, 0.125f, 0.375f, "Hex37 Fix@Pos  12/ 38"},
        {84, 2, 10, 1.0f, -1.0f, "Free Fix@Pos 100/-100"},
        {84, 0, 0, 0, 0, "Free Fix@Pos   0/  0"},
        {40, 1, 4, 0, 0, ""},
        {80, 1, 4, 0.5f, 0.5f, ""},
    };
    // For code 81 the central field depends on the resolution: 1 of 1, 4 of 7, 10 of 19. Another
    // positive field is named by its number, while 0 and -1 switch to the position, so 0.125 gives
    // 12.5 and prints as 12, and 0.375 gives 37.5 and prints as 38. Code 84 shows the position
    // even with a field set, and codes 40 and 80 give an empty text.
    for (const Case &c : cases) {
        TTestSet &step = NewStep(c.Code);
        step.SpotRes = uint8_t(c.Res);
        step.FixComb = c.FixComb;
        step.FixPosX = c.PosX;
        step.FixPosY = c.PosY;
        EXPECT_EQ(StepVariantText(step), QString::fromLatin1(c.Text)) << c.Text;
    }
}

// Size and offsets are percentages of the picture. The grid is centred first and then shifted: in
// the second case the width is 400 * 50 / 100 = 200, the centring margin (400 - 200) / 2 = 100,
// and the offset 400 * 10 / 100 = 40, which puts the left edge at 140.
TEST(OverlayRect, PlacesTheGridByScaleAndOffsets)
{
    struct Case
    {
        const char *Name;
        QRect Image;
        int Size, Left, Top;
        QRect Expected;
    };
    const Case cases[] = {
        {"whole picture", QRect(0, 0, 400, 400), 100, 0, 0, QRect(0, 0, 400, 400)},
        {"half size moved right", QRect(0, 0, 400, 400), 50, 10, 0, QRect(140, 100, 200, 200)},
        // w 200, h 150; left 10 + 40 + 100, top 20 + 60 + 75.
        {"picture away from the corner", QRect(10, 20, 400, 300), 50, 10, 20, QRect(150, 155, 200, 150)},
        // 200.5 rounds to 200, 201.5 to 202; (401 - 200) div 2 = 100, (403 - 202) div 2 = 100.
        {"odd sizes", QRect(0, 0, 401, 403), 50, 0, 0, QRect(100, 100, 200, 202)},
        // w = h = round(2.5), round(1.5) = 2; left round(2.5) + 11, top round(1.5) + 6.
        {"halves of the offsets", QRect(0, 0, 25, 15), 10, 10, 10, QRect(13, 8, 2, 2)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OverlayRectIn(c.Image, c.Size, c.Left, c.Top), c.Expected) << c.Name;
}

TEST(OverlayPlotRange, WidensOnlyAFlatRange)
{
    float max = 5e-6f;
    FitOverlayPlotRange(1e-6f, max);
    EXPECT_EQ(max, 5e-6f);

    max = 2e-6f;
    FitOverlayPlotRange(2e-6f, max);
    // The nanovolt-sized step is added in double and the sum rounded to float, so the expected
    // value is built the same way to allow an exact comparison.
    EXPECT_EQ(max, float(double(2e-6f) + 1e-9));

    // No curve widened the start values: the view still needs a maximum above the minimum.
    max = 0;
    // Here the maximum lies below the minimum. Neighbouring floats near 9999 are about 0.001
    // apart, so adding 1e-9 would vanish in rounding; the test therefore asks for a larger value
    // but less than 0.01 above.
    FitOverlayPlotRange(9999, max);
    EXPECT_GT(max, 9999.0f);
    EXPECT_LT(max, 9999.01f);
}

// --- The overlay of the Images tab ------------------------------------------------------

namespace {
class FundusOverlay : public ImagesFixture
{
protected:
    // Rows count from 0. The state is set on the item and not by a mouse click, so this works
    // without the tab being shown.
    void Check(int Row, bool On)
    {
        Child<QListWidget>(Port(), "clbImgChans")->item(Row)->setCheckState(On ? Qt::Checked : Qt::Unchecked);
    }
    // The tab as the operator sees it, its controls laid out.
    void ShowTab()
    {
        Child<QTabWidget>(Port(), "pcTabs")
            ->setTabVisible(Child<QTabWidget>(Port(), "pcTabs")->indexOf(Child<QWidget>(Port(), "tsImages")), true);
        Child<QTabWidget>(Port(), "pcTabs")->setCurrentWidget(Child<QWidget>(Port(), "tsImages"));
        // Pending layout events have to run before a test clicks a control or compares its
        // geometry.
        QApplication::processEvents();
    }
};
} // namespace

TEST_F(FundusOverlay, FlatCurvesGetTheSmallestRangeAndTheLegendFollowsCheckedSweeps)
{
    TTestSet &step = AddSpotStep(2, 10, 5, 2);
    AddPicture(QStringLiteral("S01_a.jpg"), 200, 200);
    Port().PrepareFixationVariants();
    ASSERT_EQ(Child<QListWidget>(Port(), "clbImgChans")->count(), 2);
    TCombView &view = *Child<TCombView>(Port(), "cvFundus");
    EXPECT_FALSE(view.isHidden());
    EXPECT_TRUE(Child<TRangeLegend>(Port(), "rlFundus")->isHidden()) << "nothing checked";
    EXPECT_FALSE(view.ShowFlags().Contains(csfPlots));

    Check(0, true);
    EXPECT_EQ(view.Resolution(), Res19);
    EXPECT_EQ(view.PlotCount(), 101);
    // Stops the test on a null plot, because the next line reads a point from it.
    ASSERT_NE(view.GetCombPlot(1, 5), nullptr);
    EXPECT_EQ(view.GetCombPlot(1, 5)[50], 2e-6f);
    EXPECT_EQ(view.PlotMin(), 2e-6f);
    // All curves are flat at 2e-6, so the range is widened by the rule tested in OverlayPlotRange.
    EXPECT_EQ(view.PlotMax(), float(double(2e-6f) + 1e-9));
    EXPECT_TRUE(view.ShowFlags().Contains(csfPlots));
    EXPECT_TRUE(view.ShowFlags().Contains(csfTransparent));
    EXPECT_FALSE(Child<TRangeLegend>(Port(), "rlFundus")->isHidden());
    EXPECT_TRUE(Child<TRangeLegend>(Port(), "rlFundus")->Text().endsWith(QLatin1Char('V')));

    // The printout's own legend is filled but never becomes a window.
    TCombView printView;
    TRangeLegend printLegend;
    printView.SetBounds(0, 0, 300, 300);
    Port().OverlayFundusMap(printView, printLegend);
    EXPECT_TRUE(printView.ShowFlags().Contains(csfPlots));
    EXPECT_TRUE(printLegend.isHidden());

    // A checked curve whose sweeps were cleared counts no more.
    step.ClearChannelAverage(1, 0, true);
    // The list row stays checked, but its curve has no sweeps any more. With nothing left to plot,
    // both the legend and the plot flag must go.
    Port().LayoutFundusOverlay();
    EXPECT_TRUE(Child<TRangeLegend>(Port(), "rlFundus")->isHidden());
    EXPECT_FALSE(view.ShowFlags().Contains(csfPlots));
}

TEST_F(FundusOverlay, GridAndNumbersSetTheFlagsAndTheGridIsRemembered)
{
    AddSpotStep(1, 4);
    AddPicture(QStringLiteral("S01_a.jpg"));
    TProgramSwitches switches;
    // Set before the overlay is prepared, because the vertical mirroring expected below belongs to
    // the scanning laser.
    switches.ZQSLO = true;
    const TScopedProgramSwitches scope(switches);
    ShowTab();
    Port().PrepareFixationVariants();
    Check(0, true);
    TCombView &view = *Child<TCombView>(Port(), "cvFundus");
    EXPECT_TRUE(view.MirroredVertical()) << "the scanning laser's pictures stand upside down";
    EXPECT_FALSE(view.MirroredHorizontal());

    QTest::mouseClick(Child<QCheckBox>(Port(), "cbOvlGrid"), Qt::LeftButton);
    EXPECT_TRUE(view.ShowFlags().Contains(csfGrid));
    // The default passed is the opposite of the expected value, here and at the end of the test,
    // so a missing entry cannot pass for a written one.
    EXPECT_TRUE(GeneralData().ProgIni->ReadBool(QStringLiteral("ZQSLO"), QStringLiteral("AnalyseShowGrid"), false));

    // Curves and numbers exclude each other: switching the numbers on must also clear this box.
    Child<QCheckBox>(Port(), "cbOverlayCurves")->setChecked(true);
    QTest::mouseClick(Child<QCheckBox>(Port(), "cbOvlNumbers"), Qt::LeftButton);
    EXPECT_TRUE(view.ShowFlags().Contains(csfNumbers));
    EXPECT_FALSE(view.ShowFlags().Contains(csfPlots));
    EXPECT_FALSE(Child<QCheckBox>(Port(), "cbOverlayCurves")->isChecked());

    QTest::mouseClick(Child<QCheckBox>(Port(), "cbOvlNumbers"), Qt::LeftButton);
    QTest::mouseClick(Child<QCheckBox>(Port(), "cbOvlGrid"), Qt::LeftButton);
    // Switching the numbers off brings the plots back, although the box for the curves had been
    // cleared. The flags are compared as a whole, so a leftover grid or number flag would fail.
    EXPECT_EQ(view.ShowFlags(), (TCombShowFlags{csfColored, csfTransparent, csf2dTransp, csfPlots}));
    EXPECT_FALSE(GeneralData().ProgIni->ReadBool(QStringLiteral("ZQSLO"), QStringLiteral("AnalyseShowGrid"), true));
}

TEST_F(FundusOverlay, ColoursAreWrittenAndReadBack)
{
    AddSpotStep(1, 4);
    AddPicture(QStringLiteral("S01_a.jpg"));
    ShowTab();
    Port().PrepareFixationVariants();
    // The red part is in the lowest byte, so 0xFF0000 is blue.
    const TColor green = 0x00FF00;
    const TColor blue = 0xFF0000;
    TScriptedColorChooser chooser;
    // Two answers for three openings: the third finds none left and counts as cancelled.
    chooser.Answers = {green, blue};
    QTest::mouseClick(Child<QPushButton>(Port(), "btnOvlColor"), Qt::LeftButton);
    QTest::mouseClick(Child<QPushButton>(Port(), "btnOvlGridColor"), Qt::LeftButton);
    QTest::mouseClick(Child<QPushButton>(Port(), "btnOvlColor"), Qt::LeftButton); // cancelled
    // Each opening starts from the colour in force: 255 is red, 8421504 is 0x808080, a medium
    // grey, and the third already starts from the green chosen first. Cancelling must leave that
    // green in the ini file and the view.
    EXPECT_EQ(chooser.Opened, (QList<TColor>{255, 8421504, green}));

    const TExtInifile &ini = *GeneralData().ProgIni;
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("OVL"), QStringLiteral("Color"), 0), int(green));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("OVL"), QStringLiteral("GridColor"), 0), int(blue));
    TCombView &view = *Child<TCombView>(Port(), "cvFundus");
    EXPECT_EQ(view.Font().Color, green);
    EXPECT_EQ(view.GetCombColor(1), green);
    EXPECT_EQ(view.GridColor(), blue);
}

TEST_F(FundusOverlay, TheMapLiesOnThePictureAndShowsForSpotHexagonsOnly)
{
    AddSpotStep(1, 4);
    TTestSet &free = AddSpotStep(1, 0);
    free.SetStimCode(84);
    AddPicture(QStringLiteral("S01_a.jpg"), 200, 100);
    ShowTab();
    // Steps count from 1 here; step 1 has hexagons, step 2 was turned into a free spot.
    Rec().SetCurrentStep(1);
    Port().PrepareFixationVariants();

    // The wide picture fills the width of imFundus and keeps its proportions.
    const TImage &image = *Child<TImage>(Port(), "imFundus");
    ASSERT_GT(image.width(), 100);
    // DestRect() is relative to the image control, while the geometry of cvFundus is relative to
    // the parent, hence the shift by the control's position.
    const QRect picture = image.DestRect().translated(image.pos());
    EXPECT_EQ(picture.width(), image.width());
    // The picture is 200 by 100, so its height on the screen is half its width.
    EXPECT_EQ(picture.height(), image.width() / 2);
    EXPECT_EQ(Child<TCombView>(Port(), "cvFundus")->geometry(), picture);
    EXPECT_FALSE(Child<TCombView>(Port(), "cvFundus")->isHidden());
    // What the printout of the overlay reads.
    TPortPrintSource &print = Port();
    EXPECT_TRUE(print.FundusOverlayVisible());
    EXPECT_EQ(QFileInfo(print.SelectedPictureFile()).fileName(), QStringLiteral("S01_a.jpg"));
    // The overlay covers the whole picture, as with size 100 and no offsets in the rectangle test.
    EXPECT_EQ(print.GetOverlayRect(picture), picture);

    Rec().SetCurrentStep(2);
    // Selecting the free-spot step must hide map and legend, and the printout has to learn the
    // same through FundusOverlayVisible().
    Port().LayoutFundusOverlay();
    EXPECT_TRUE(Child<TCombView>(Port(), "cvFundus")->isHidden());
    EXPECT_TRUE(Child<TRangeLegend>(Port(), "rlFundus")->isHidden());
    EXPECT_FALSE(print.FundusOverlayVisible());
}
