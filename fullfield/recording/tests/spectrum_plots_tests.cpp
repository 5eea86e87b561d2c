#include "spectrum_fixture.h"

#include "common/plot/graph2d.h"
#include "fullfield/model/record/eval_grp.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

#include <map>

namespace {
using SpectrumPlotsTest = SpectrumFixture;

const QColor kNavy(0, 0, 0x40);
const QColor kCyan(0, 255, 255);
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 128, 0);

QImage Grab(TGraph2D &Plot)
{
    return Plot.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Counts the pixels of each RGB value and returns the commonest, on a plot its background. The
// image must not be empty, as the result of the search is dereferenced directly.
QColor MostFrequentColor(const QImage &Image)
{
    std::map<QRgb, int> counts;
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            ++counts[Image.pixel(x, y) & 0xFFFFFF];
    const auto best = std::max_element(counts.begin(), counts.end(),
                                       [](const auto &a, const auto &b) { return a.second < b.second; });
    return QColor(best->first);
}

bool ColumnHolds(const QImage &Image, int X, const QColor &Color)
{
    for (int y = 0; y < Image.height(); ++y)
        if (Image.pixelColor(X, y) == Color) return true;
    return false;
}

bool ImageHolds(const QImage &Image, const QColor &Color)
{
    for (int x = 0; x < Image.width(); ++x)
        if (ColumnHolds(Image, x, Color)) return true;
    return false;
}

// The colour half way up the bar of spectrum line N.
QColor BarColor(TGraph2D &Plot, const QImage &Image, int Line)
{
    const TGraph2DMapping map = Plot.ClientMapping();
    return Image.pixelColor(map.IndexToX(Line), map.ValueToY(Plot.GetValue(1, Line) / 2));
}

TEST_F(SpectrumPlotsTest, HarmonicsColouredOnNavyAndTheirNeighboursNot)
{
    UseProgIni("[Spectrum]\nShowHarmonics=1\n");
    TTestSet &step = HarmonicStep(3);
    TfmSpec &form = OpenWindow(ItemOf(step, 1));
    TGraph2D &plot = *form.grSpec;
    ASSERT_EQ(plot.SampleCount(), 33);
    const QImage image = Grab(plot);
    EXPECT_EQ(MostFrequentColor(image), kNavy);
    EXPECT_EQ(BarColor(plot, image, 9), kRed);    // 10 Hz
    EXPECT_EQ(BarColor(plot, image, 17), kGreen); // 20 Hz
    EXPECT_EQ(BarColor(plot, image, 25), kGreen); // 30 Hz
    EXPECT_EQ(BarColor(plot, image, 8), kCyan);   // the off-harmonic lines beside the stimulus
    EXPECT_EQ(BarColor(plot, image, 10), kCyan);
    const TGraph2DMapping map = plot.ClientMapping();
    for (int line : {8, 10, 16, 18, 24, 26}) {
        EXPECT_FALSE(ColumnHolds(image, map.IndexToX(line), kRed)) << line;
        EXPECT_FALSE(ColumnHolds(image, map.IndexToX(line), kGreen)) << line;
    }
}

TEST_F(SpectrumPlotsTest, TimeCurveIsTheResampledInputWithStimulusTicks)
{
    TTestSet &step = HarmonicStep(3);
    TfmSpec &form = OpenWindow(ItemOf(step, 1));
    TGraph2D &plot = *form.grTime;
    // 1024 points of 1/1280 s: ticks every 128 points from the first period's end, grid lines
    // every 0.1 s.
    EXPECT_EQ(plot.SampleCount(), 1024);
    // Plot sample n is source sample 2(n - 1): 2 takes [2], 101 takes [200].
    EXPECT_FLOAT_EQ(plot.GetValue(1, 2), step.Curve(1)[2]); // every other source sample
    EXPECT_FLOAT_EQ(plot.GetValue(1, 101), step.Curve(1)[200]);
    EXPECT_EQ(plot.GetTagKind(1), 12);
    EXPECT_EQ(plot.GetTagIndex(1), 128);
    EXPECT_FLOAT_EQ(plot.GetTagStep(1), 128);
    EXPECT_FLOAT_EQ(plot.GetTagValue(1), (plot.SampleMin() + plot.SampleMax()) / 2);
    EXPECT_FLOAT_EQ(plot.GridSizeX(), 128);
    EXPECT_EQ(plot.GetCaption(5), QStringLiteral("100.0ms/Div"));
    const QImage image = Grab(plot);
    EXPECT_EQ(MostFrequentColor(image), kNavy);
    EXPECT_TRUE(ColumnHolds(image, image.width() / 2, kCyan));
    EXPECT_FALSE(ImageHolds(image, kRed));
}

TEST_F(SpectrumPlotsTest, SpectrumScaleAndCaptions)
{
    TTestSet &step = HarmonicStep(3);
    TfmSpec &form = OpenWindow(ItemOf(step, 1));
    TGraph2D &plot = *form.grSpec;
    // The largest line 10 uV with a tenth of headroom, in steps of 11 uV / 8 rounded to 1 uV.
    EXPECT_FLOAT_EQ(plot.SampleMin(), 0);
    EXPECT_NEAR(plot.SampleMax(), 11e-6, 1e-10);
    EXPECT_FLOAT_EQ(plot.GridSizeX(), 8);
    EXPECT_EQ(plot.GetCaption(0), QStringLiteral("1.00\u00B5V/div"));
    EXPECT_EQ(plot.GetCaption(2), QStringLiteral("10.0Hz/Div"));

    // A print maximum of the group takes the place of the largest line.
    Record().GetCurrentGroup()->SpecPrintVMax = 20e-6f;
    // Clicking the item already checked makes the form draw again and pick up the new maximum; 20
    // uV / 8 = 2.5 uV per division.
    form.rgSelChanButtons->checkedButton()->click();
    EXPECT_FLOAT_EQ(plot.SampleMax(), 20e-6f);
    EXPECT_EQ(plot.GetCaption(0), QStringLiteral("2.50\u00B5V/div"));
}

TEST_F(SpectrumPlotsTest, SelectorShowsTheOtherCurve)
{
    TTestSet &first = HarmonicStep(3);
    TTestSet &second = SteadyStep({{10, 7, 0.0}});
    TfmSpec &form = OpenWindow(ItemOf(first, 1));
    // ShownPlot counts from 1, the selector items from 0.
    EXPECT_EQ(form.ShownPlot(), ItemOf(first, 1) + 1);
    EXPECT_TRUE(form.lbP1->text().startsWith(QStringLiteral("10.0\u00B5V at 10.0Hz")));

    form.rgSelChanButtons->button(ItemOf(second, 1))->click();
    EXPECT_EQ(form.ShownPlot(), ItemOf(second, 1) + 1);
    EXPECT_TRUE(form.lbP1->text().startsWith(QStringLiteral("7.00\u00B5V at 10.0Hz")));
    EXPECT_NEAR(form.grSpec->GetValue(1, 9), 7e-6, 1e-9);
    // The first step has 3 uV on this line, so 0 shows that its curve is gone.
    EXPECT_NEAR(form.grSpec->GetValue(1, 8), 0, 1e-9);
}

TEST_F(SpectrumPlotsTest, CurveModeDrawsASingleColourLine)
{
    TTestSet &step = HarmonicStep(3);
    TfmSpec &form = OpenWindow(ItemOf(step, 1));
    // Red must be there first, or its absence in curve mode would prove nothing.
    ASSERT_TRUE(ImageHolds(Grab(*form.grSpec), kRed));

    form.rgVModeButtons->button(2)->click();
    EXPECT_EQ(form.grSpec->LineType(), ltPlot);
    for (int k = 1; k <= 8; ++k)
        EXPECT_EQ(form.grSpec->GetChanSegStart(1, k), 0) << k;
    const QImage image = Grab(*form.grSpec);
    EXPECT_TRUE(ImageHolds(image, kCyan));
    EXPECT_FALSE(ImageHolds(image, kRed));
    EXPECT_FALSE(ImageHolds(image, kGreen));

    form.rgVModeButtons->button(1)->click();
    EXPECT_EQ(form.grSpec->LineType(), ltUniPeek);
    EXPECT_EQ(form.grSpec->GetChanSegStart(1, 2), 9);
}
} // namespace
