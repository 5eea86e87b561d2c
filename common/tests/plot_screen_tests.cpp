#include "common/plot/graph2d.h"

#include "platform/delphi/exceptions.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

const QRgb kBackground = qRgb(0, 0, 0x40); // the default dark blue
const QRgb kGreen = qRgb(0, 0x80, 0);
const QRgb kRed = qRgb(0xFF, 0, 0);
const QRgb kGrey = qRgb(0x80, 0x80, 0x80);
const QRgb kWhite = qRgb(255, 255, 255);

QRgb At(const QImage &img, int x, int y)
{
    return img.pixel(x, y) | 0xFF000000u;
}

QImage Screen(TGraph2D &g)
{
    return g.grab().toImage();
}

// A plot of Width x 100 pixels, values -1..1 (value v on row Trunc((1 - v) * 50)), with
// channel 1 enabled and visible.
void ShowChannel1(TGraph2D &g, int Samples, int Width)
{
    g.resize(Width, 100);
    g.SetSampleCount(Samples);
    g.SetChanEnabled(1, true);
    g.SetChanVisible(1, true);
}

// Screen colours: background, channel palette, grid grey, frame black, colour segments.
TEST(PlotScreen, Colours)
{
    TGraph2D g;
    ShowChannel1(g, 100, 200);
    g.ZeroAll();
    QImage img = Screen(g);
    EXPECT_EQ(At(img, 5, 5), kBackground);
    EXPECT_EQ(At(img, 0, 30), kBackground);
    for (int x = 2; x < 198; ++x)
        ASSERT_EQ(At(img, x, 50), kGreen) << x;
    EXPECT_EQ(At(img, 100, 49), kBackground);
    EXPECT_EQ(At(img, 100, 51), kBackground);

    g.SetGridEnabled(true); // vertical lines at Trunc(p / 99 * 200): 20, 40, ...
    g.SetFrameEnabled(true);
    img = Screen(g);
    EXPECT_EQ(At(img, 20, 30), kGrey);
    EXPECT_EQ(At(img, 40, 30), kGrey);
    EXPECT_EQ(At(img, 30, 30), kBackground);
    EXPECT_EQ(At(img, 0, 30), qRgb(0, 0, 0));
    EXPECT_EQ(At(img, 199, 30), qRgb(0, 0, 0));

    // Colour 2 from sample 51 (x = 101) on.
    g.SetGridEnabled(false);
    g.SetChanSegColor(1, 2, clRed);
    g.SetChanSegStart(1, 2, 51);
    img = Screen(g);
    EXPECT_EQ(At(img, 50, 50), kGreen);
    EXPECT_EQ(At(img, 97, 50), kGreen); // sample 50 at x = 98
    EXPECT_EQ(At(img, 99, 50), kRed);   // the line to sample 51 takes its colour
    EXPECT_EQ(At(img, 103, 50), kRed);
    EXPECT_EQ(At(img, 150, 50), kRed);

    g.SetChanColor(2, clRed);
    g.SetColor(clWhite);
    EXPECT_EQ(At(Screen(g), 5, 5), kWhite);
}

// Tags and boxes keep their screen colours: a white tag stays white, boxes are green.
TEST(PlotScreen, TagAndBoxColours)
{
    TGraph2D g;
    ShowChannel1(g, 100, 200);
    g.SetTagValue(1, 0.5f);
    g.SetTagKind(1, 3); // white line on row 25
    g.OnGetNTagVals = [](TGraph2D *, int, TNormalTagVals &box) {
        box.Valid = true;
        box.FromIndex = 1;
        box.ToIndex = 50;
        box.Value1 = -0.8f;
        box.Value2 = -0.4f;
    };
    const QImage img = Screen(g);
    EXPECT_EQ(At(img, 150, 25), kWhite);
    EXPECT_EQ(At(img, 150, 26), kBackground);
    EXPECT_EQ(At(img, 50, 80), kGreen);
    EXPECT_EQ(At(img, 150, 80), kBackground);
}

// A failing box handler leaves the static layer unfinished but never a paint event; the
// curves are still drawn.
TEST(PlotScreen, FailingBoxHandler)
{
    TGraph2D g;
    ShowChannel1(g, 100, 200);
    g.ZeroAll();
    g.OnGetNTagVals = [](TGraph2D *, int, TNormalTagVals &) { throw Exception("no boxes"); };
    QImage img;
    EXPECT_NO_THROW(img = Screen(g));
    EXPECT_EQ(At(img, 100, 50), kGreen);
    EXPECT_EQ(At(img, 100, 20), kBackground);
}

// Tags that have no place: a vertical line with TagValue outside the range, a tag bound to a
// hidden channel, an index outside 1..N (except for horizontal lines).
TEST(PlotScreen, TagsNotDrawn)
{
    TGraph2D g;
    ShowChannel1(g, 100, 200);
    g.SetTagIndex(1, 51); // x = 101
    g.SetTagKind(1, 1);
    EXPECT_EQ(At(Screen(g), 101, 30), kWhite);
    g.SetSampleMin(1);
    g.SetSampleMax(2); // TagValue 0 lies outside: not drawn although the line does not use y
    EXPECT_EQ(At(Screen(g), 101, 30), kBackground);
    g.SetTagValue(1, 1.5f);
    EXPECT_EQ(At(Screen(g), 101, 30), kWhite);

    g.SetTagPlot(1, 2); // channel 2 disabled
    EXPECT_EQ(At(Screen(g), 101, 30), kBackground);
    g.SetChanEnabled(2, true);
    EXPECT_EQ(At(Screen(g), 101, 30), kBackground); // hidden
    g.SetChanVisible(2, true);
    EXPECT_EQ(At(Screen(g), 101, 30), kWhite);

    g.SetTagPlot(1, 0);
    g.SetTagIndex(1, 101); // outside 1..N
    EXPECT_EQ(At(Screen(g), 199, 30), kBackground);
    g.SetTagKind(1, 3); // a horizontal line needs only its value: row 50
    EXPECT_EQ(At(Screen(g), 100, 50), kWhite);
}

// The five line types for samples of 0.5 every 10 pixels (zero line on row 50, points on
// row 25).
TEST(PlotScreen, LineTypes)
{
    TGraph2D g;
    ShowChannel1(g, 11, 100);
    const std::vector<float> half(11, 0.5f);
    g.SetValues(1, 1, 11, half.data());

    g.SetLineType(ltPlot);
    QImage img = Screen(g);
    EXPECT_EQ(At(img, 35, 25), kGreen);
    EXPECT_EQ(At(img, 35, 40), kBackground);

    g.SetLineType(ltUniPeek); // bars from the zero line up, no roof on screen
    img = Screen(g);
    EXPECT_EQ(At(img, 30, 40), kGreen);
    EXPECT_EQ(At(img, 30, 49), kGreen);
    EXPECT_EQ(At(img, 30, 26), kGreen);
    EXPECT_EQ(At(img, 35, 40), kBackground);
    EXPECT_EQ(At(img, 31, 26), kBackground);
    EXPECT_EQ(At(img, 30, 55), kBackground);

    g.SetLineType(ltUniPeekRoof); // roof half-width min(10 div 6, 100 div 40) = 1
    img = Screen(g);
    EXPECT_EQ(At(img, 29, 25), kGreen);
    EXPECT_EQ(At(img, 31, 25), kGreen);
    EXPECT_EQ(At(img, 33, 25), kBackground);

    g.SetLineType(ltBiPeek); // 25 div 2 = 12 pixels each side of the zero line
    img = Screen(g);
    EXPECT_EQ(At(img, 30, 40), kGreen);
    EXPECT_EQ(At(img, 30, 60), kGreen);
    EXPECT_EQ(At(img, 30, 30), kBackground);
    EXPECT_EQ(At(img, 30, 70), kBackground);

    g.SetLineType(ltDot);
    img = Screen(g);
    EXPECT_EQ(At(img, 30, 25), kGreen);
    EXPECT_EQ(At(img, 35, 25), kBackground);
    EXPECT_EQ(At(img, 30, 35), kBackground);

    // Channel 3's bars start two pixels below the zero line (row 52, the line's end pixel).
    g.SetLineType(ltUniPeek);
    g.SetChanVisible(1, false);
    g.SetChanEnabled(3, true);
    g.SetChanVisible(3, true);
    g.SetValues(3, 1, 11, half.data());
    img = Screen(g);
    EXPECT_EQ(At(img, 30, 51), qRgb(0x80, 0x80, 0));
    EXPECT_EQ(At(img, 30, 53), kBackground);
}

// An empty sample breaks the curve; the next sample starts a new line.
TEST(PlotScreen, EmptySampleBreaksCurve)
{
    TGraph2D g;
    ShowChannel1(g, 11, 100);
    std::vector<float> v(11, 0.5f);
    v[5] = std::numeric_limits<float>::infinity(); // sample 6 at x = 50
    g.SetValues(1, 1, 11, v.data());
    const QImage img = Screen(g);
    EXPECT_EQ(At(img, 35, 25), kGreen);
    EXPECT_EQ(At(img, 45, 25), kBackground);
    EXPECT_EQ(At(img, 55, 25), kBackground);
    EXPECT_EQ(At(img, 65, 25), kGreen);
}

// 1001 samples on 500 pixels: the first sample of each column is connected, the second one
// of the column is not drawn.
TEST(PlotScreen, OnePointPerColumn)
{
    TGraph2D g;
    ShowChannel1(g, 1001, 500);
    std::vector<float> v(1001);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = i % 2 ? 0.9f : 0.0f; // samples 1, 3, 5, ... open the columns 0, 1, 2, ...
    g.SetValues(1, 1, 1001, v.data());
    const QImage img = Screen(g);
    for (int x = 1; x < 499; ++x) {
        ASSERT_EQ(At(img, x, 50), kGreen) << x;
        ASSERT_EQ(At(img, x, 5), kBackground) << x;
        ASSERT_EQ(At(img, x, 30), kBackground) << x;
    }
}

// Captions stand in their corners; text stays inside its box.
TEST(PlotScreen, CaptionPlaces)
{
    TGraph2D g;
    g.resize(300, 120);
    auto inkIn = [](const QImage &img, QRect r) {
        int n = 0;
        for (int y = std::max(r.top(), 0); y <= std::min(r.bottom(), img.height() - 1); ++y)
            for (int x = std::max(r.left(), 0); x <= std::min(r.right(), img.width() - 1); ++x)
                if (At(img, x, y) != kBackground) ++n;
        return n;
    };
    const QRect boxes[] = {QRect(0, 0, 100, 30),  QRect(100, 0, 100, 30),  QRect(200, 0, 100, 30),
                           QRect(0, 90, 100, 30), QRect(100, 90, 100, 30), QRect(200, 90, 100, 30),
                           QRect(0, 60, 100, 30), QRect(200, 60, 100, 30)};
    for (int c = 0; c < 8; ++c) {
        for (int i = 0; i < 8; ++i)
            g.SetCaption(i, i == c ? QStringLiteral("Wg") : QString(), clYellow, 8);
        const QImage img = Screen(g);
        for (int b = 0; b < 8; ++b) {
            if (b == c)
                EXPECT_GT(inkIn(img, boxes[b]), 0) << c;
            else
                EXPECT_EQ(inkIn(img, boxes[b]), 0) << c << " in " << b;
        }
    }
}

} // namespace
