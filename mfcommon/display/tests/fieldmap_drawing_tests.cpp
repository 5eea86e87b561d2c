/*
 * Checks the drawing of the field map by painting it into images and reading single pixels back.
 * Two smaller parts come first: the legend that turns a fraction into a colour, and the reducer
 * that thins curves to one point per column. The map tests set up a view, render it as a widget or
 * through PaintToCanvas, and look for colours at places computed from the view's own geometry. The
 * legend table is shared by the whole program, so the pixel tests rely on its default ranges being
 * in force.
 */
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/display/fieldmap/legend_colors.h"
#include "mfcommon/display/fieldmap/point_reducer.h"

#include "common/config/general_data.h"
#include "common/geometry/siro_comb.h"
#include "common/geometry/siro_dart.h"
#include "common/geometry/siro_gf1.h"
#include "common/ini/ini_file.h"
#include "common/log/debug_log.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/exceptions.h"
#include "platform/testkit/pdf_text.h"

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Red sits in the lowest byte and blue in the third, the reverse of Qt's own QRgb.
constexpr TColor Rgb(int R, int G, int B)
{
    return TColor(R) | TColor(G) << 8 | TColor(B) << 16;
}

// The widget's own picture over a background that shows where nothing was painted.
QImage Render(TCombView &View, TColor Background = Rgb(255, 0, 255))
{
    QImage Image(View.size(), QImage::Format_RGB32);
    Image.fill(TColorToQColor(Background));
    // DrawWindowBackground is left out so that Qt does not fill the background itself; unpainted
    // pixels keep the given colour.
    View.render(&Image, QPoint(), QRegion(), QWidget::DrawChildren);
    return Image;
}

TColor PixelAt(const QImage &Image, QPoint P)
{
    return QColorToTColor(Image.pixelColor(P));
}

// A flat undistorted 7-segment map of 200 x 200 with the given switches.
void MakeFlat(TCombView &View, TCombShowFlags Flags)
{
    View.resize(200, 200);
    View.SetResolution(Res7);
    View.SetDistortion(1);
    View.SetCombType(ct2D);
    View.SetShowFlags(Flags);
}

QPoint Centre(TCombView &View, int N)
{
    // Point 0 of a segment is its centre; points 1 to 6 are its corners.
    const TSinglePoint P = View.Comb().Point(N, 0);
    return QPoint(int(Round(P.X)), int(Round(P.Y)));
}

// How many pixels of the colour lie inside, and outside, the bounding box of segment N widened
// by the reach of a highlight pen.
std::pair<int, int> CountInBox(const QImage &Image, TCombView &View, int N, TColor Color)
{
    const TSiroComb &C = View.Comb();
    float MinX = 1e9f, MinY = 1e9f, MaxX = -1e9f, MaxY = -1e9f;
    for (int K = 1; K <= 6; ++K) {
        const TSinglePoint P = C.Point(N, K);
        MinX = std::min(MinX, P.X), MaxX = std::max(MaxX, P.X), MinY = std::min(MinY, P.Y), MaxY = std::max(MaxY, P.Y);
    }
    int In = 0, Out = 0;
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X) {
            if (PixelAt(Image, {X, Y}) != Color) continue;
            const bool Inside = X >= MinX - 3 && X <= MaxX + 3 && Y >= MinY - 3 && Y <= MaxY + 3;
            (Inside ? In : Out) += 1;
        }
    return {In, Out};
}

} // namespace

TEST(LegendColors, ScaleColoursByHand)
{
    // A null ini brings back the default table, so ranges set by another test cannot leak in.
    ReadColorLegendRanges(nullptr);
    struct TCase
    {
        bool Colored;
        double Fraction;
        TColor Expected;
    };
    // Fractions beyond the ends take the end colours: 1.7 gives white, -2 and NaN the darkest
    // entry. NaN needs care, because it fails each ordinary comparison. Between two stops the
    // colour is interpolated; 0.5 lies halfway from 0.4 to 0.6.
    const TCase Cases[] = {
        {true, 0.4, Rgb(255, 255, 0)},    {true, 0.8, Rgb(223, 127, 127)},
        {false, 0.5, Rgb(143, 143, 143)}, {true, 1.7, Rgb(255, 255, 255)},
        {true, -2, Rgb(32, 32, 32)},      {true, std::numeric_limits<double>::quiet_NaN(), Rgb(32, 32, 32)},
        {true, 0.05, Rgb(0, 0, 192)},     {true, 0.5, Rgb(224, 128, 0)},
    };
    for (const TCase &C : Cases)
        EXPECT_EQ(LegendColor(C.Colored, C.Fraction), C.Expected) << C.Fraction;
}

TEST(LegendColors, RangesFromTheProgramIni)
{
    TMemIniFile Ini(QStringLiteral("/nonexistent/controls.ini"));
    ReadColorLegendRanges(&Ini); // no section: the default table
    EXPECT_EQ(LegendColorTable()[1].Position, 0.05);
    // The ini holds percent, so 10 becomes 0.1. Only the position of that stop moves; the other
    // positions and the colours stay.
    Ini.WriteString(QStringLiteral("ColLeg"), QStringLiteral("R1"), QStringLiteral("10"));
    ReadColorLegendRanges(&Ini);
    const double Expected[] = {0.0, 0.1, 0.2, 0.4, 0.6, 1.0};
    for (int I = 0; I < 6; ++I)
        EXPECT_DOUBLE_EQ(LegendColorTable()[size_t(I)].Position, Expected[I]) << I;
    EXPECT_EQ(LegendColorTable()[3].Red, 255);
    // Restores the defaults for the tests that follow.
    ReadColorLegendRanges(nullptr);
    EXPECT_EQ(LegendColorTable()[1].Position, 0.05);
}

TEST(PointReducer, OnePointPerColumnInPolylinesOf512)
{
    std::vector<QPolygon> Drawn;
    TPointReducer R([&](const QPolygon &P) { Drawn.push_back(P); });
    // The three samples of column 10 are merged into one point. It is complete only when another
    // column begins or Finish is called.
    R.Add(10, 3);
    R.Add(10, 9);
    R.Add(10, 5);
    R.Add(11, 0);
    R.Finish();
    ASSERT_EQ(Drawn.size(), 1u);
    EXPECT_EQ(Drawn[0], QPolygon({QPoint(10, 6), QPoint(11, 0)}));

    Drawn.clear();
    // 600 columns exceed one polyline. The second starts with point 512 again to close the gap and
    // adds the remaining 88, which makes 89.
    for (int X = 0; X < 600; ++X)
        R.Add(X, X % 7);
    R.Finish();
    ASSERT_EQ(Drawn.size(), 2u);
    EXPECT_EQ(Drawn[0].size(), 512);
    EXPECT_EQ(Drawn[1].size(), 89); // restarts with the last point drawn
    EXPECT_EQ(Drawn[1].first(), Drawn[0].last());

    Drawn.clear();
    // A single point gives no line and is dropped.
    R.Add(5, 5);
    R.Finish();
    EXPECT_TRUE(Drawn.empty());
}

TEST(CombViewDrawing, SegmentsShowTheirValueColours)
{
    TCombView View;
    MakeFlat(View, {csfColored});
    // Values from -1 to 1 map to fractions from 0 to 1, so 0.4 becomes 0.7. That is a quarter of
    // the way from stop 0.6 to 1.0, and its green of 63 is half the 127 that the legend gives at
    // 0.8. Segment 4 keeps the value 0, fraction 0.5.
    View.SetCombValue(1, 1);
    View.SetCombValue(2, -1);
    View.SetCombValue(3, 0.4f);
    QImage Image = Render(View);
    EXPECT_EQ(PixelAt(Image, Centre(View, 1)), Rgb(255, 255, 255));
    EXPECT_EQ(PixelAt(Image, Centre(View, 2)), Rgb(32, 32, 32));
    EXPECT_EQ(PixelAt(Image, Centre(View, 3)), Rgb(207, 63, 63));
    EXPECT_EQ(PixelAt(Image, Centre(View, 4)), Rgb(224, 128, 0));
    EXPECT_EQ(PixelAt(Image, {0, 0}), clWhite); // the control colour

    // The grey scale, by switch and for output without colour.
    View.SetShowFlags({});
    EXPECT_EQ(PixelAt(Render(View), Centre(View, 4)), Rgb(143, 143, 143));
    View.SetShowFlags({csfColored});
    QImage Page(200, 200, QImage::Format_RGB32);
    QPainter P(&Page);
    // The last argument turns colour off for this output alone, even though csfColored is set.
    View.PaintToCanvas(P, QRect(0, 0, 200, 200), false);
    // Painting has to end before the pixels are read.
    P.end();
    EXPECT_EQ(PixelAt(Page, Centre(View, 4)), Rgb(143, 143, 143));

    // The segment's own fill colour.
    View.SetShowFlags({csfColored, csfSolid});
    View.SetCombColorOfSet({4}, clLime);
    EXPECT_EQ(PixelAt(Render(View), Centre(View, 4)), clLime);
    EXPECT_EQ(View.GetCombColor(4), clLime);
}

TEST(CombViewDrawing, TransparentSegmentsKeepTheBackground)
{
    TCombView View;
    MakeFlat(View, {csfTransparent});
    // A transparent segment is not filled, so the control colour shows through. The view still
    // covers its whole area and may tell Qt that it paints opaquely, which saves Qt the erasing.
    View.SetColor(clYellow);
    EXPECT_EQ(PixelAt(Render(View), Centre(View, 4)), clYellow);
    EXPECT_TRUE(View.testAttribute(Qt::WA_OpaquePaintEvent));

    // Without the background fill the picture under the map shows.
    View.SetShowFlags({csfTransparent, csf2dTransp});
    EXPECT_FALSE(View.testAttribute(Qt::WA_OpaquePaintEvent));
    const QImage Image = Render(View, clNavy);
    EXPECT_EQ(PixelAt(Image, Centre(View, 4)), clNavy);
    EXPECT_EQ(PixelAt(Image, {0, 0}), clNavy);
    // Drawing through a buffer must not bring back a filled background.
    View.SetBufferedDraw(true);
    EXPECT_EQ(PixelAt(Render(View, clNavy), Centre(View, 4)), clNavy);
}

TEST(CombViewDrawing, HighlightsOutlineSelectedRedAndActiveBlue)
{
    TCombView View;
    MakeFlat(View, {csfColored});
    // Different segments are selected and active, so each colour can be counted in its own box and
    // must not occur outside it.
    View.SetSelectedCombs({1});
    View.SetActiveComb(2);
    QImage Image = Render(View);
    auto [RedIn, RedOut] = CountInBox(Image, View, 1, clRed);
    auto [BlueIn, BlueOut] = CountInBox(Image, View, 2, clBlue);
    EXPECT_GT(RedIn, 20);
    EXPECT_EQ(RedOut, 0);
    EXPECT_GT(BlueIn, 20);
    EXPECT_EQ(BlueOut, 0);
    // The outline lies inside the hexagon: its centre keeps the value colour.
    EXPECT_EQ(PixelAt(Image, Centre(View, 1)), Rgb(224, 128, 0));

    View.SetActiveComb(1); // red wins
    Image = Render(View);
    EXPECT_GT(CountInBox(Image, View, 1, clRed).first, 20);
    EXPECT_EQ(CountInBox(Image, View, 1, clBlue).first + CountInBox(Image, View, 1, clBlue).second, 0);

    // Without colour the outline is drawn in black, as red would be lost on such output.
    QImage Page(200, 200, QImage::Format_RGB32);
    QPainter P(&Page);
    View.PaintToCanvas(P, QRect(0, 0, 200, 200), false);
    P.end();
    EXPECT_GT(CountInBox(Page, View, 1, clBlack).first, 20);
    EXPECT_EQ(CountInBox(Page, View, 1, clRed).first, 0);
}

TEST(CombViewDrawing, ReliefWallsGreyOnTheRightSilverOnTheLeft)
{
    TCombView View;
    View.resize(200, 200);
    // A single hexagon fills the view, so 30 pixels to either side of its centre are enough to
    // meet one side wall each.
    View.SetResolution(Res1);
    View.SetShowFlags({csfColored, csfColumns});
    const QImage Image = Render(View);
    auto ColumnHas = [&](int X, TColor C) {
        for (int Y = 0; Y < Image.height(); ++Y)
            if (PixelAt(Image, {X, Y}) == C) return true;
        return false;
    };
    const int CX = Centre(View, 1).x(), Off = 30;
    EXPECT_TRUE(ColumnHas(CX, Rgb(224, 128, 0)));
    EXPECT_TRUE(ColumnHas(CX + Off, clGray));
    EXPECT_FALSE(ColumnHas(CX + Off, clSilver));
    EXPECT_TRUE(ColumnHas(CX - Off, clSilver));
    EXPECT_FALSE(ColumnHas(CX - Off, clGray));

    // Mirrored left to right the light still falls from the left.
    View.SetMirroredHorizontal(true);
    const QImage Mirrored = Render(View);
    // The right-hand column must match pixel for pixel, so the wall colours are not mirrored along
    // with the map.
    for (int Y = 0; Y < Image.height(); ++Y)
        EXPECT_EQ(PixelAt(Mirrored, {CX + Off, Y}), PixelAt(Image, {CX + Off, Y})) << Y;

    // A value below ValMin stands at ValMin height.
    View.SetMirroredHorizontal(false);
    // The heights are compared through whole pictures: -5 must look exactly like -1.
    View.SetCombValue(1, -1);
    const QImage AtMin = Render(View);
    View.SetCombValue(1, -5);
    EXPECT_EQ(Render(View), AtMin);
}

TEST(CombViewDrawing, AngleGridRingsAtTheirRadii)
{
    // Grey pixels in the column through the middle, below it.
    auto RingRows = [](const QImage &Image, TColor C) {
        std::vector<int> Rows;
        for (int Y = 100; Y < Image.height(); ++Y)
            if (PixelAt(Image, {100, Y}) == C) Rows.push_back(Y - 100);
        return Rows;
    };
    // One pixel of tolerance takes up the rounding of radii and centre.
    auto Near = [](const std::vector<int> &Rows, int A) {
        return std::any_of(Rows.begin(), Rows.end(), [A](int R) { return std::abs(R - A) <= 1; });
    };
    TCombView View;
    View.resize(200, 200);
    View.SetCombType(ct2D);
    View.SetShowFlags({csfGrid, csfTransparent});
    const TSiroComb &C = View.Comb();
    // The rings are scaled to the smaller extent of the map, measured in whole pixels. With an
    // angle end of 30 degrees the ring at 10 has the radius S / 6 and the one at 30 reaches S / 2.
    const int S = std::min(int(C.MaxX()) - int(C.MinX()), int(C.MaxY()) - int(C.MinY()));
    std::vector<int> Rows = RingRows(Render(View), clGray);
    for (int Angle : {10, 20, 30})
        EXPECT_TRUE(Near(Rows, int(Round(S * Angle / 30.0 / 2)))) << Angle;
    // No ring lies between the steps of 10 degrees.
    EXPECT_FALSE(Near(Rows, int(Round(S * 5 / 30.0 / 2))));

    // The dartboard's rings at 5, 10, 20 and 30 degrees on its eccentricity scale, in the font
    // colour; its step is left at 10.
    View.SetAngleStep(15);
    View.SetCombType(ctDart);
    Rows = RingRows(Render(View), clBlack);
    for (double Angle : {5.0, 10.0, 20.0, 30.0}) {
        // The scale is not linear: at 5 degrees T is 1/6 and the formula gives about 0.39 of the
        // half extent instead of 0.17, while 30 degrees comes out at almost 1.
        const double T = Angle / 30;
        EXPECT_TRUE(Near(Rows, int(Round((-0.464924623 * T * T + 1.270733668 * T + 0.191718593) * S / 2)))) << Angle;
    }
    EXPECT_EQ(View.AngleStep(), 10.0f);

    // An angle end of 0 lets the step become 0: no rings, and the paint ends.
    View.SetCombType(ct2D);
    View.SetAngleEnd(0);
    // A negative step is raised to 0, so the drawing has to cope with a step that would never
    // advance.
    View.SetAngleStep(-1);
    EXPECT_EQ(View.AngleStep(), 0.0f);
    EXPECT_TRUE(RingRows(Render(View), clGray).empty());
}

namespace {

// A single hexagon of 160 x 160 with a flat curve of 64 samples and nothing else in black.
void MakeCurveView(TCombView &View)
{
    View.resize(160, 160);
    View.SetResolution(Res1);
    View.SetCombType(ct2D);
    View.SetShowFlags({csfPlots});
    // The count is set first because SetCombPlot receives a bare pointer; the array must hold that
    // many samples.
    View.SetPlotCount(64);
    const std::vector<float> Flat(64, 0.0f);
    View.SetCombPlot(1, 1, Flat.data());
}

int BlackSpan(const QImage &Image)
{
    // Without black pixels the result is negative, so the check for a minimum span fails as it
    // should.
    int Min = Image.width(), Max = -1;
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X)
            if (PixelAt(Image, {X, Y}) == clBlack) Min = std::min(Min, X), Max = std::max(Max, X);
    return Max - Min;
}

} // namespace

TEST(CombViewDrawing, PaintToCanvasScalesToItsRectangle)
{
    TCombView View;
    MakeCurveView(View);
    const QImage Own = Render(View);
    const int Span = BlackSpan(Own);
    const int FontHeight = View.ValueFont().Height;
    EXPECT_GT(Span, 80);

    // The page is twice the size of the view, so the curve must become twice as wide.
    QImage Page(320, 320, QImage::Format_RGB32);
    Page.fill(Qt::white);
    QPainter P(&Page);
    View.PaintToCanvas(P, QRect(0, 0, 320, 320), true);
    P.end();
    EXPECT_NEAR(BlackSpan(Page), 2 * Span, 3);
    // The control fits into Width - 1 pixels, the rectangle into its full width.
    EXPECT_NEAR(View.ValueFont().Height, 2 * FontHeight, 2);
    // After PaintToCanvas the value font still has the size for the page. Only the next paint of
    // the view itself brings it back, so this line has to come before the last check.
    EXPECT_EQ(Render(View), Own);
    EXPECT_EQ(View.ValueFont().Height, FontHeight);
}

TEST(CombViewDrawing, ACurveOfOneSampleRaisesFromPaintToCanvasAndLeavesTheViewAsItWas)
{
    TCombView View;
    MakeCurveView(View);
    View.SetColor(clYellow);
    // One sample cannot form a line, which is reported as a range error.
    View.SetPlotCount(1);
    const float One = 0.5f;
    View.SetCombPlot(1, 1, &One);
    const float MaxX = View.Comb().MaxX();
    const int SegWidth = View.SegWidthPx();

    QImage Page(320, 320, QImage::Format_RGB32);
    QPainter P(&Page);
    try {
        View.PaintToCanvas(P, QRect(0, 0, 320, 320), true);
        ADD_FAILURE() << "no error";
    } catch (const ERangeError &E) {
        EXPECT_EQ(E.Message(), QStringLiteral("CV.Drawplot Grp 1, Plot 1, PlotCnt &d"));
    }
    P.end();
    // Colour and layout are changed for the output and must be restored even when the drawing is
    // left by an exception.
    EXPECT_EQ(View.Color(), clYellow);
    EXPECT_EQ(View.Comb().MaxX(), MaxX);
    EXPECT_EQ(View.SegWidthPx(), SegWidth);
}

TEST(CombViewDrawing, APaintThatCannotDrawACurveLogsTheError)
{
    // The log mask and the log are shared by the whole program, so both are put back at the end.
    const int SavedMask = GeneralData().LogMask;
    ResetDebugLog();
    GeneralData().LogMask = 0x4;
    TCombView View;
    MakeCurveView(View);
    View.SetPlotCount(1);
    const float One = 0.5f;
    View.SetCombPlot(1, 1, &One);
    (void)Render(View);
    // Qt does not support exceptions that leave an event handler, so the view's own paint must
    // catch the error and log it. PaintToCanvas in the test before passes it to the caller.
    EXPECT_TRUE(DebugLog().join(QLatin1Char('\n')).contains(QStringLiteral("CV.Drawplot Grp 1, Plot 1, PlotCnt &d")))
        << DebugLog().join(QLatin1Char('\n')).toStdString();
    GeneralData().LogMask = SavedMask;
    ResetDebugLog();
}

TEST(CombViewDrawing, APdfCarriesTheCornerLabels)
{
    if (!HasPdfToText()) GTEST_SKIP() << "pdftotext is not installed";
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QString Path = Dir.filePath(QStringLiteral("map.pdf"));
    TCombView View;
    View.resize(300, 300);
    View.SetCombType(ct2D);
    View.SetShowFlags({csfColored, csfOutlines, csfValues});
    View.SetHorizontalLabels(QStringLiteral("Temporal"), QStringLiteral("Nasal"));
    View.SetVerticalLabels(QStringLiteral("Superior"), QStringLiteral("Inferior"));
    View.SetCombValue(31, 0.5f);
    {
        // The inner block ends the painter first and the writer after it. Only then is the file
        // complete and ready for the text extraction.
        QPdfWriter Writer(Path);
        Writer.setResolution(96);
        QPainter P(&Writer);
        View.PaintToCanvas(P, QRect(40, 40, 600, 600), true);
    }
    const QString Text = PdfText(Path);
    for (const char *Label : {"Temporal", "Nasal", "Superior", "Inferior", "0.5"})
        EXPECT_TRUE(Text.contains(QLatin1String(Label))) << Label << " in " << Text.toStdString();
}

TEST(CombViewDrawing, DartboardAndGF1FieldsShowTheirValues)
{
    // GF1 has 95 fields; those beyond the 61 segments of the layout show the value 0.
    TCombView View;
    View.resize(240, 240);
    View.SetShowFlags({csfColored});
    // The same two values are looked for in both layouts: field numbers carry over, only their
    // places change.
    View.SetCombValue(30, 1);
    View.SetCombValue(12, -1);
    View.SetCombType(ctGF1);
    (void)View.Comb();
    // The field layout is asked for only after the call of Comb, which follows the change of type.
    ASSERT_NE(View.GF1(), nullptr);
    auto CentreOf = [](TSinglePoint P) { return QPoint(int(Round(P.X)), int(Round(P.Y))); };
    QImage Image = Render(View);
    EXPECT_EQ(PixelAt(Image, CentreOf(View.GF1()->Point(30, 0))), Rgb(255, 255, 255));
    EXPECT_EQ(PixelAt(Image, CentreOf(View.GF1()->Point(12, 0))), Rgb(32, 32, 32));
    EXPECT_EQ(PixelAt(Image, CentreOf(View.GF1()->Point(80, 0))), Rgb(224, 128, 0));

    View.SetCombType(ctDart);
    (void)View.Comb();
    ASSERT_NE(View.Dart(), nullptr);
    Image = Render(View);
    EXPECT_EQ(PixelAt(Image, CentreOf(View.Dart()->Point(30, 0))), Rgb(255, 255, 255));
    EXPECT_EQ(PixelAt(Image, CentreOf(View.Dart()->Point(12, 0))), Rgb(32, 32, 32));
    EXPECT_EQ(PixelAt(Image, CentreOf(View.Dart()->Point(1, 0))), Rgb(224, 128, 0));
    // Selected dartboard fields are outlined in red.
    View.SetSelectedCombs({57});
    Image = Render(View);
    const QPoint C = CentreOf(View.Dart()->Point(57, 0));
    // The search covers 12 pixels around the centre, so red elsewhere on the board does not count.
    int Red = 0;
    for (int Y = C.y() - 12; Y <= C.y() + 12; ++Y)
        for (int X = C.x() - 12; X <= C.x() + 12; ++X)
            Red += PixelAt(Image, {X, Y}) == clRed ? 1 : 0;
    EXPECT_GT(Red, 10);
}

TEST(CombViewDrawing, MarkersAndTheEvokedPotentialGridLine)
{
    auto Count = [](const QImage &Image, TColor C) {
        int N = 0;
        for (int Y = 0; Y < Image.height(); ++Y)
            for (int X = 0; X < Image.width(); ++X)
                N += PixelAt(Image, {X, Y}) == C ? 1 : 0;
        return N;
    };
    TCombView View;
    MakeCurveView(View);
    // The curve itself is black and flat, so the coloured pixels counted below can only come from
    // the markers and the grid line.
    View.SetShowFlags({csfPlots, csfMarkers, csfVEPGrid});
    View.SetGridSizeY(8);
    View.SetCombMarker(1, 1, {0.5f, 32});  // cyan tick
    View.SetCombMarker(1, 2, {-0.5f, 16}); // yellow tick
    const QImage Image = Render(View);
    EXPECT_GT(Count(Image, clAqua), 5);
    EXPECT_GT(Count(Image, clYellow), 5);
    EXPECT_GT(Count(Image, clRed), 5);

    QImage Page(160, 160, QImage::Format_RGB32);
    QPainter P(&Page);
    View.PaintToCanvas(P, QRect(0, 0, 160, 160), false);
    P.end();
    // Without colour neither the ticks nor the grid line may keep their colours.
    EXPECT_EQ(Count(Page, clAqua) + Count(Page, clYellow) + Count(Page, clRed), 0);
    EXPECT_GT(Count(Page, clGray), 5); // the grid line without colour
}

TEST(CombViewDrawing, OverCurvesOnlyTheFirstSegmentCarriesItsNumber)
{
    TCombView View;
    MakeFlat(View, {csfPlots});
    // Both pictures differ only in the csfNumbers switch, so each differing pixel belongs to a
    // number.
    const QImage Plain = Render(View);
    View.SetShowFlags({csfPlots, csfNumbers});
    const QImage Numbered = Render(View);
    auto [In, Out] = std::pair<int, int>{0, 0};
    for (int Y = 0; Y < Plain.height(); ++Y)
        for (int X = 0; X < Plain.width(); ++X)
            if (Plain.pixel(X, Y) != Numbered.pixel(X, Y)) {
                const TSiroComb &C = View.Comb();
                // The box runs from corner 1 to corner 4 across and from corner 2 to corner 5
                // down, with 3 pixels of room on the left for the digits.
                const bool InHex1 =
                    X >= C.Point(1, 1).X - 3 && X <= C.Point(1, 4).X && Y >= C.Point(1, 2).Y && Y <= C.Point(1, 5).Y;
                (InHex1 ? In : Out) += 1;
            }
    EXPECT_GT(In, 3);
    // A single changed pixel outside would mean that another segment was numbered as well.
    EXPECT_EQ(Out, 0);
}
