#include "common/plot/graph2d.h"

#include "platform/delphi/exceptions.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The plot is printed into (10, 10)-(110, 60) of a white page: 100 x 50 pixels, values -1..1,
// so value v lies on row 10 + Trunc((1 - v) * 25).
const QRect kPlot(10, 10, 100, 50);
constexpr int kPixelsPerCm = 20; // pens 1 pixel wide, tag size 3

const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kSilver = qRgb(0xC0, 0xC0, 0xC0);
const QRgb kGrey = qRgb(0x80, 0x80, 0x80);
const QRgb kGreen = qRgb(0, 0x80, 0);
const QRgb kRed = qRgb(0xFF, 0, 0);

QImage Print(TGraph2D &g, bool Colored, bool NoFill)
{
    QImage page(130, 80, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    g.PaintToCanvas(p, kPlot, Colored, NoFill, kPixelsPerCm);
    return page;
}

QRgb At(const QImage &img, int x, int y)
{
    return img.pixel(x, y) | 0xFF000000u;
}

// The frame is always printed; NoFill leaves the page white inside it.
TEST(PlotPrint, FrameOnWhitePage)
{
    TGraph2D g;
    for (const bool colored : {false, true}) {
        const QImage page = Print(g, colored, true);
        for (int x = 10; x <= 109; ++x) {
            ASSERT_EQ(At(page, x, 10), kBlack) << x;
            ASSERT_EQ(At(page, x, 59), kBlack) << x;
        }
        for (int y = 10; y <= 59; ++y) {
            ASSERT_EQ(At(page, 10, y), kBlack) << y;
            ASSERT_EQ(At(page, 109, y), kBlack) << y;
        }
        EXPECT_EQ(At(page, 50, 30), kWhite);
        EXPECT_EQ(At(page, 5, 5), kWhite);
        EXPECT_EQ(At(page, 110, 30), kWhite);
    }
    // Colour with fill: the background colour (dark blue) inside the frame.
    const QImage filled = Print(g, true, false);
    EXPECT_EQ(At(filled, 50, 30), qRgb(0, 0, 0x40));
    EXPECT_EQ(At(filled, 5, 5), kWhite);
    // Black and white never fills.
    EXPECT_EQ(At(Print(g, false, false), 50, 30), kWhite);
}

// Grid lines at positions 10, 20, ... 100 of 100 samples (the last on the right edge, inside
// the clip widened by one pixel) and at the values -0.75 ... 0.75; silver on paper.
TEST(PlotPrint, GridColumnsAndRows)
{
    TGraph2D g;
    g.SetGridEnabled(true);
    g.SetGridSizeY(0.25f);
    g.SetGridColor(clRed); // the screen colour does not print
    const QImage page = Print(g, true, true);
    const int columns[] = {20, 30, 40, 50, 60, 70, 80, 90, 100, 110};
    for (int x : columns)
        EXPECT_EQ(At(page, x, 31), kSilver) << x;
    for (int x : {15, 21, 29, 101, 109 - 1, 111})
        EXPECT_EQ(At(page, x, 31), kWhite) << x;
    const int rows[] = {16, 22, 28, 35, 41, 47, 53};
    for (int y : rows)
        EXPECT_EQ(At(page, 55, y), kSilver) << y;
    for (int y : {11, 15, 17, 34, 36, 54, 58})
        EXPECT_EQ(At(page, 55, y), kWhite) << y;

    // A spacing of at most N / 1000 samples draws no vertical lines.
    g.SetGridSizeX(0.05f);
    const QImage rowsOnly = Print(g, true, true);
    EXPECT_EQ(At(rowsOnly, 20, 31), kWhite);
    EXPECT_EQ(At(rowsOnly, 55, 35), kSilver);
}

// A zero curve lies on the row of its zero line, in its colour or in black.
TEST(PlotPrint, ZeroCurveOnItsRow)
{
    TGraph2D g;
    g.SetChanEnabled(1, true);
    g.SetChanVisible(1, true);
    g.ZeroAll();
    for (const bool colored : {false, true}) {
        const QImage page = Print(g, colored, true);
        const QRgb ink = colored ? kGreen : kBlack;
        for (int x = 12; x <= 107; ++x) {
            ASSERT_EQ(At(page, x, 35), ink) << x;
            ASSERT_EQ(At(page, x, 34), kWhite) << x;
            ASSERT_EQ(At(page, x, 36), kWhite) << x;
        }
    }
    // An offset moves the zero line: 0.5 lies on row 22.
    g.SetChanOffset(1, 0.5f);
    const QImage moved = Print(g, true, true);
    EXPECT_EQ(At(moved, 60, 22), kGreen);
    EXPECT_EQ(At(moved, 60, 35), kWhite);
}

// Paper colours: a white tag prints black, normal-range boxes are grey, and without colour
// everything is black.
TEST(PlotPrint, BlackAndWhiteRules)
{
    TGraph2D g;
    g.SetTagValue(1, 0.5f);
    g.SetTagColor(1, clWhite);
    g.SetTagKind(1, 3); // a horizontal line on row 22
    g.SetTagValue(2, 0.25f);
    g.SetTagColor(2, clRed);
    g.SetTagKind(2, 3); // row 28
    g.OnGetNTagVals = [](TGraph2D *, int idx, TNormalTagVals &box) {
        box.Valid = true;
        box.More = idx < 1;
        box.FromIndex = 20;  // x = 29
        box.ToIndex = 40;    // x = 49
        box.Value1 = -0.75f; // row 53
        box.Value2 = -0.25f; // row 41
    };
    g.SetChanEnabled(1, true);
    g.SetChanVisible(1, true);
    g.SetChanColor(1, clRed);
    const float ramp[2] = {0.0f, 0.0f};
    g.SetValues(1, 60, 2, ramp); // a short flat piece on row 35 from x = 69 to 70

    const QImage colored = Print(g, true, true);
    EXPECT_EQ(At(colored, 60, 22), kBlack);
    EXPECT_EQ(At(colored, 60, 28), kRed);
    EXPECT_EQ(At(colored, 39, 47), kGrey);
    EXPECT_EQ(At(colored, 28, 47), kWhite);
    EXPECT_EQ(At(colored, 69, 35), kRed);

    const QImage plain = Print(g, false, true);
    EXPECT_EQ(At(plain, 60, 22), kBlack);
    EXPECT_EQ(At(plain, 60, 28), kBlack);
    EXPECT_EQ(At(plain, 39, 47), kGrey);
    EXPECT_EQ(At(plain, 69, 35), kBlack);
}

// Base lines print black without colour, also where they cross the trace of a channel drawn
// before them; in colour they keep their own colour.
TEST(PlotPrint, BaseLinesWithoutColourAreBlack)
{
    TGraph2D g;
    g.SetShowBaseLines(true); // white, as the screen draws them
    g.SetChanEnabled(1, true);
    g.SetChanVisible(1, true);
    std::vector<float> ramp(100);
    for (int j = 0; j < 100; ++j)
        ramp[size_t(j)] = 0.9f - 1.8f * float(j) / 99; // crosses -0.5 near x = 87
    g.SetValues(1, 1, 100, ramp.data());
    g.SetChanEnabled(2, true);
    g.SetChanVisible(2, true);
    g.SetChanOffset(2, -0.5f); // base line on row 10 + Trunc(1.5 * 25) = 47, no samples

    const QImage plain = Print(g, false, true);
    for (int x = 11; x <= 108; ++x) {
        ASSERT_EQ(At(plain, x, 35), kBlack) << x; // channel 1
        ASSERT_EQ(At(plain, x, 47), kBlack) << x; // channel 2, over the trace of channel 1
    }
    EXPECT_EQ(At(plain, 30, 46), kWhite);

    g.SetBaseLineColor(clRed);
    const QImage colored = Print(g, true, true);
    EXPECT_EQ(At(colored, 30, 47), kRed);
    EXPECT_EQ(At(colored, 30, 35), kRed);
}

// A kind-12 tag at index 1 with step 25 on 101 samples: ticks at samples 1, 26, 51 and 76,
// none on the right edge.
TEST(PlotPrint, TickRow)
{
    TGraph2D g;
    g.SetSampleCount(101);
    g.SetTagIndex(1, 1);
    g.SetTagStep(1, 25);
    g.SetTagColor(1, clBlack);
    g.SetTagKind(1, 12); // value 0: row 35, ticks 3 * 2 pixels up and down
    const QImage page = Print(g, true, true);
    for (int x : {35, 60, 85}) {
        EXPECT_EQ(At(page, x, 31), kBlack) << x;
        EXPECT_EQ(At(page, x, 38), kBlack) << x;
        EXPECT_EQ(At(page, x, 27), kWhite) << x;
    }
    for (int x : {36, 47, 100, 108, 110})
        EXPECT_EQ(At(page, x, 33), kWhite) << x;
}

// Print scale and the clip are set for the call only, also when the box handler fails.
TEST(PlotPrint, StateRestored)
{
    TGraph2D g;
    int seenScale = -1;
    g.OnGetNTagVals = [&](TGraph2D *sender, int, TNormalTagVals &) { seenScale = sender->PrintScale(); };
    g.grab();
    ASSERT_FALSE(g.BackgroundDirty());
    Print(g, true, true);
    EXPECT_EQ(seenScale, kPixelsPerCm);
    EXPECT_EQ(g.PrintScale(), 0);
    EXPECT_TRUE(g.BackgroundDirty());

    g.OnGetNTagVals = [](TGraph2D *, int, TNormalTagVals &) { throw Exception("box failed"); };
    QImage page(130, 80, QImage::Format_RGB32);
    QPainter p(&page);
    p.setPen(Qt::red);
    EXPECT_THROW(g.PaintToCanvas(p, kPlot, true, true, kPixelsPerCm), Exception);
    EXPECT_EQ(g.PrintScale(), 0);
    EXPECT_FALSE(p.hasClipping());
    EXPECT_EQ(p.pen().color(), QColor(Qt::red));
}

// Any painter: a recorded picture replays to the same pixels, and a PDF page is written.
TEST(PlotPrint, AnyPainter)
{
    TGraph2D g;
    g.SetGridEnabled(true);
    g.SetChanEnabled(1, true);
    g.SetChanVisible(1, true);
    g.ZeroAll();
    g.SetCaption(0, "50 µV", clWhite, 8);
    const QImage direct = Print(g, true, false);

    QPicture picture;
    {
        QPainter p(&picture);
        g.PaintToCanvas(p, kPlot, true, false, kPixelsPerCm);
    }
    QImage replayed(130, 80, QImage::Format_RGB32);
    replayed.fill(Qt::white);
    {
        QPainter p(&replayed);
        picture.play(&p);
    }
    EXPECT_EQ(At(replayed, 60, 35), At(direct, 60, 35));
    EXPECT_EQ(At(replayed, 30, 20), At(direct, 30, 20));
    EXPECT_EQ(At(replayed, 10, 30), kBlack);

    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(600);
        QPainter p(&writer);
        g.PaintToCanvas(p, QRect(600, 600, 3000, 1500), false, true, 236);
    }
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_GT(pdf.size(), 500);
}

} // namespace
