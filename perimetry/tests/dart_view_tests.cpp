/*
 * Tests the dart board control without showing a window: it is sized, painted into an image, and
 * judged by single pixels and by its getters. Painting also computes the label point of each
 * segment, on which hit testing and the mouse reports depend, so tests that use those points paint
 * first. Segments are numbered from 1, and the last few numbers lie in the centre of a normal
 * board but outside the rings of an extended one. As the control is a widget, a QApplication must
 * exist before the tests run.
 */
#include "perimetry/controls/dart_view.h"

#include "mfcommon/display/fieldmap/legend_colors.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <tuple>
#include <vector>

namespace {

// Blue is the default because the board paints its ground white; a pixel that is still blue was
// not drawn on.
QImage Canvas(int W, int H, QColor Fill = Qt::blue)
{
    QImage I(W, H, QImage::Format_RGB32);
    I.fill(Fill);
    return I;
}

// The board into an image of the control's size.
QImage Paint(TDartView &V, bool Colored = true, QColor Fill = Qt::blue)
{
    QImage I = Canvas(V.width(), V.height(), Fill);
    QPainter P(&I);
    // The target has the control's own size, so the label points stored by this drawing are also
    // valid as pixel positions in the image.
    V.PaintToCanvas(P, I.rect(), Colored);
    return I;
}

TColor PixelAt(const QImage &I, int X, int Y)
{
    return QColorToTColor(I.pixelColor(X, Y));
}

TColor LabelPixel(const QImage &I, const TDartView &V, int Seg)
{
    return PixelAt(I, V.Segs[size_t(Seg)].X, V.Segs[size_t(Seg)].Y);
}

void Move(TDartView &V, QPoint P, Qt::MouseButtons Buttons)
{
    // A move event has no causing button; the held ones are passed as a set. The event is
    // delivered directly, so the control has handled it when this returns.
    QMouseEvent E(QEvent::MouseMove, P, V.mapToGlobal(P), Qt::NoButton, Buttons, Qt::NoModifier);
    QApplication::sendEvent(&V, &E);
}

void Press(TDartView &V, QPoint P, Qt::MouseButton Button)
{
    // A press names its button twice, as the cause and as the one held down.
    QMouseEvent E(QEvent::MouseButtonPress, P, V.mapToGlobal(P), Button, Button, Qt::NoModifier);
    QApplication::sendEvent(&V, &E);
}

} // namespace

TEST(DartViewLayout, RingAndPlotWidthsFollowModeAndShape)
{
    struct TCase
    {
        TDartMode Mode;
        bool Angle;
        int W, H, RingWidth, PlotWidth;
    };
    // Outer radius: half the smaller side (of 90 % of the height with the scale on a normal
    // board), or 0.58 H for a wide extended board; the ring width is its 6th or 7th part.
    const std::vector<TCase> Cases = {
        {dmNormal, false, 200, 200, 16, 13}, {dmNormal, true, 200, 200, 15, 12}, {dmNormal, false, 301, 300, 25, 20},
        {dmNormal, true, 400, 200, 15, 12},  {dmLExt, false, 300, 200, 16, 13},  {dmLExt, true, 300, 200, 14, 11},
        {dmRExt, false, 233, 200, 14, 11},   {dmRExt, false, 234, 200, 16, 13},  {dmLExt, false, 101, 101, 7, 5},
    };
    for (const TCase &C : Cases) {
        TDartView V;
        V.SetDartMode(C.Mode);
        if (C.Angle) V.SetShowFlags(V.ShowFlags().With(dsfAngle));
        V.SetBounds(0, 0, C.W, C.H);
        EXPECT_EQ(V.RingCount(), C.Mode == dmNormal ? 6 : 7);
        // An extended 300 x 200 board has the radius 0.58 * 200 = 116, and 116 div 7 = 16. With
        // the scale 180 pixels of height remain: 104 div 7 = 14. At 233 x 200 the board is not yet
        // wide enough and uses half the side, 100 div 7 = 14; one pixel more brings it to 16.
        EXPECT_EQ(V.RingWidth(), C.RingWidth) << C.Mode << " " << C.W << "x" << C.H;
        EXPECT_EQ(V.PlotWidth(), C.PlotWidth);
        EXPECT_EQ(V.PlotHeight(), C.PlotWidth);
        // An extended board lacks the four centre segments of the normal one and has two extra
        // ones outside, hence 58 instead of 60.
        EXPECT_EQ(V.SegCount(), C.Mode == dmNormal ? 60 : 58);
    }
}

TEST(DartViewLayout, LabelPointsAndHitsOfEveryRing)
{
    struct TCase
    {
        TDartMode Mode;
        int W, H, Seg, X, Y;
    };
    // cx + round(rm cos m), cy - round(rm sin m) at the mid angle m and rm = (Ro + Ri) div 2,
    // worked out by hand: u = 23 on a 280 x 280 board, 16 on a 300 x 200 extended board.
    const std::vector<TCase> Cases = {
        {dmNormal, 280, 280, 1, 173, 262},  {dmNormal, 280, 280, 13, 167, 239}, {dmNormal, 280, 280, 30, 161, 63},
        {dmNormal, 280, 280, 48, 125, 195}, {dmNormal, 280, 280, 49, 153, 171}, {dmNormal, 280, 280, 60, 132, 148},
        {dmLExt, 300, 200, 57, 50, 73},     {dmLExt, 300, 200, 58, 50, 127},    {dmRExt, 300, 200, 57, 250, 127},
        {dmRExt, 300, 200, 58, 250, 73},
    };
    for (const TCase &C : Cases) {
        TDartView V;
        V.SetDartMode(C.Mode);
        V.SetBounds(0, 0, C.W, C.H);
        (void)Paint(V);
        // Segment 1 on the 280 board lies between the radii 115 and 138, so rm = 253 div 2 = 126,
        // at the mid angle of -75 degrees. That gives X = 140 + round(32.6) = 173 and Y = 140 +
        // round(121.7) = 262.
        EXPECT_EQ(V.Segs[size_t(C.Seg)].X, C.X) << C.Seg;
        EXPECT_EQ(V.Segs[size_t(C.Seg)].Y, C.Y) << C.Seg;
        // Hits go by the distance to a label point, so the tolerance must not reach the point of a
        // neighbour with a lower number, even near the centre where the points are close.
        for (int S = 1; S <= V.SegCount(); ++S)
            ASSERT_EQ(V.SegmentAt(V.Segs[size_t(S)].X, V.Segs[size_t(S)].Y), S) << S;
    }
    TDartView V;
    V.SetBounds(0, 0, 280, 280);
    (void)Paint(V);
    EXPECT_EQ(V.SegmentAt(0, 0), 0);
    // This point lies on the rim of the board, but the nearest label points are 33 pixels to
    // either side, so it hits nothing.
    EXPECT_EQ(V.SegmentAt(140, 2), 0);
    // The tolerance is a 28th of the smaller side, 10 pixels in both axes.
    EXPECT_EQ(V.SegmentAt(173 + 10, 262 - 10), 1);
    EXPECT_EQ(V.SegmentAt(173 + 11, 262), 0);
    EXPECT_EQ(V.SegmentAt(173, 262 + 11), 0);
}

TEST(DartViewLayout, BeforeTheFirstDrawingEveryLabelPointIsTheCorner)
{
    TDartView V;
    V.SetBounds(0, 0, 200, 200);
    // The points are all still (0, 0) and the tolerance is 200 div 28 = 7, so (5, 5) fits every
    // segment and the lowest number wins; 8 pixels are too far.
    EXPECT_EQ(V.SegmentAt(5, 5), 1);
    EXPECT_EQ(V.SegmentAt(8, 0), 0);
}

TEST(DartViewSets, RingsAndQuadrantsOfEveryMode)
{
    auto R = [](int A, int B) { return TDartSegSet::Range(A, B); };
    auto U = [](std::initializer_list<TDartSegSet> Sets) {
        TDartSegSet S;
        for (const TDartSegSet &X : Sets)
            S |= X;
        return S;
    };
    // A quadrant takes three neighbours from each ring of twelve and two from the ring of eight,
    // 14 segments in all. The segments from 57 on are added per mode below, since their place
    // depends on it.
    const TDartSegSet Q1 = U({R(4, 6), R(16, 18), R(28, 30), R(40, 42), {51, 52}});
    const TDartSegSet Q2 = U({R(1, 3), R(13, 15), R(25, 27), R(37, 39), {49, 50}});
    const TDartSegSet Q3 = U({R(10, 12), R(22, 24), R(34, 36), R(46, 48), {55, 56}});
    const TDartSegSet Q4 = U({R(7, 9), R(19, 21), R(31, 33), R(43, 45), {53, 54}});
    struct TCase
    {
        TDartMode Mode;
        std::vector<TDartSegSet> Rings, Quadrants;
    };
    const std::vector<TCase> Cases = {
        {dmNormal,
         {R(1, 60), R(57, 60), R(49, 56), R(37, 48), R(25, 36), R(13, 24), R(1, 12)},
         {U({Q1, {58}}), U({Q2, {57}}), U({Q3, {60}}), U({Q4, {59}})}},
        {dmLExt,
         {R(1, 58), R(49, 56), R(37, 48), R(25, 36), R(13, 24), R(1, 12), {57, 58}},
         {Q1, Q2, U({Q3, {58}}), U({Q4, {57}})}},
        {dmRExt,
         {R(1, 58), R(49, 56), R(37, 48), R(25, 36), R(13, 24), R(1, 12), {57, 58}},
         {U({Q1, {58}}), U({Q2, {57}}), Q3, Q4}},
    };
    for (const TCase &C : Cases) {
        TDartView V;
        // The detour through another mode makes the normal case test sets that were rebuilt by a
        // switch, not just those of a new object.
        V.SetDartMode(dmLExt);
        V.SetDartMode(C.Mode);
        // Ring 0 stands for the whole board. On a normal board ring 1 is the centre of four; on an
        // extended one it is the ring of eight, and ring 6 is the outside pair.
        for (int i = 0; i <= 6; ++i)
            EXPECT_EQ(V.GetRing(i), C.Rings[size_t(i)]) << C.Mode << " ring " << i;
        TDartSegSet All;
        for (int i = 1; i <= 4; ++i) {
            EXPECT_EQ(V.GetQuadrant(i), C.Quadrants[size_t(i - 1)]) << C.Mode << " quadrant " << i;
            All |= V.GetQuadrant(i);
        }
        // The quadrants have to cover the board without a gap, for example 14 + 14 + 15 + 15 = 58
        // segments for dmLExt.
        EXPECT_EQ(All, V.GetRing(0));
    }
}

TEST(DartViewSets, ModeChangeEmptiesTheSelectionAndSixtyFourIsNoMember)
{
    TDartView V;
    // A set holds the numbers 1 to 63; 64 and 0 are dropped silently, which leaves three of the
    // five.
    V.SetSelected({1, 57, 63, 64, 0});
    EXPECT_EQ(V.Selected().Count(), 3);
    EXPECT_FALSE(V.Selected().Contains(64));
    EXPECT_FALSE(TDartSegSet::Range(60, 70).Contains(64));
    V.SetHighlight(5);
    V.SetDartMode(dmRExt);
    // The numbers 57 and 58 mean other places after a mode change, so a kept selection or
    // highlight would point to the wrong segments.
    EXPECT_TRUE(V.Selected().IsEmpty());
    EXPECT_EQ(V.Highlight(), 0);
    V.SelectAll();
    EXPECT_EQ(V.Selected(), TDartSegSet::Range(1, 58));
    V.SetDartMode(dmLExt);
    EXPECT_TRUE(V.Selected().IsEmpty());
    EXPECT_EQ(V.SegCount(), 58);
    V.SetDartMode(dmNormal);
    EXPECT_EQ(V.SegCount(), 60);
}

TEST(DartViewFill, ThresholdValueColoursAndFixedColours)
{
    TDartView V;
    V.SetBounds(0, 0, 280, 280);
    V.SetShowFlags({dsfThreshold});
    V.SetThreshold(2.5f);
    V.Segs[1].Value = 2.5f;
    V.Segs[2].Value = 2.4f;
    V.Segs[3].Value = 7;
    QImage I = Paint(V);
    EXPECT_EQ(LabelPixel(I, V, 1), clWhite) << "equal to the threshold";
    EXPECT_EQ(LabelPixel(I, V, 2), clSilver);
    EXPECT_EQ(LabelPixel(I, V, 3), clWhite);

    V.SetShowFlags({dsfVColors, dsfColored});
    // The limits are given in reverse and get sorted to 0 and 4, so the value 1 lies at the
    // fraction 0.25, and 9 is held at the upper end 1.0.
    V.SetValRange(4, 0);
    EXPECT_EQ(V.ValMin(), 0);
    EXPECT_EQ(V.ValMax(), 4);
    V.Segs[4].Value = 1;
    V.Segs[5].Value = 9;
    I = Paint(V, true);
    EXPECT_EQ(LabelPixel(I, V, 4), LegendColor(true, 0.25));
    EXPECT_EQ(LabelPixel(I, V, 5), LegendColor(true, 1.0));
    // Makes sure that the two scales differ at this point; otherwise the grey checks that follow
    // would prove nothing.
    EXPECT_NE(LegendColor(true, 0.25), LegendColor(false, 0.25));
    // Colour needs both the argument and dsfColored. Here the argument is off, two steps further
    // the flag is, and both give the grey scale.
    I = Paint(V, false);
    EXPECT_EQ(LabelPixel(I, V, 4), LegendColor(false, 0.25)) << "a grey printout";
    V.SetShowFlags({dsfVColors});
    I = Paint(V, true);
    EXPECT_EQ(LabelPixel(I, V, 4), LegendColor(false, 0.25));
    // With equal limits the fraction is taken as 0 instead of dividing by an empty range.
    V.SetValRange(3, 3);
    I = Paint(V, true);
    EXPECT_EQ(LabelPixel(I, V, 4), LegendColor(false, 0.0)) << "an empty range";

    // The flags are cleared so that neither the threshold nor the values decide the fill and the
    // fixed colours come through.
    V.SetShowFlags({});
    V.SetSegColors({6, 7}, clRed);
    I = Paint(V);
    EXPECT_EQ(LabelPixel(I, V, 6), clRed);
    EXPECT_EQ(LabelPixel(I, V, 8), clWhite);
    EXPECT_EQ(PixelAt(I, 2, 2), clWhite) << "printed on white";
}

TEST(DartViewFill, NumbersStandOutFromTheirSegment)
{
    const struct
    {
        TColor Fill, Preferred, Expected;
    } cases[] = {
        {clBlack, clBlack, clWhite},          // a dark segment of the "Numbers" view
        {TColor(0x202020), clBlack, clWhite}, // near black
        {clNavy, clBlack, clWhite},           // a dark colour of the legend
        {clWhite, clBlack, clBlack},          // the usual black on white stays
        {clYellow, clBlack, clBlack},         // light colours keep black
        {clSilver, clWhite, clBlack},         // white on light grey becomes black
        {clBlack, clYellow, clYellow},        // a chosen colour that stands out stays
    };
    for (const auto &c : cases)
        EXPECT_EQ(ContrastingNumberColor(c.Fill, c.Preferred), c.Expected) << std::hex << c.Fill << " " << c.Preferred;

    // A black segment shows its number in white, a white one in black.
    TDartView V;
    V.SetBounds(0, 0, 280, 280);
    V.SetViewMode(dvmBlank);
    V.SetShowFlags({dsfColored, dsfNumbers, dsfOutlines});
    V.SetSegColors({1, 2, 3, 4, 5, 6, 7, 8}, clBlack);
    const QImage I = Paint(V);
    // Counts pixels of exactly this colour in a box of 13 x 9 around the label point. The tests
    // ask for more than three, so that the font and its smoothing do not matter.
    const auto count = [&](int Seg, TColor Colour) {
        const int x = V.Segs[size_t(Seg)].X, y = V.Segs[size_t(Seg)].Y;
        int n = 0;
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -6; dx <= 6; ++dx)
                n += PixelAt(I, x + dx, y + dy) == Colour ? 1 : 0;
        return n;
    };
    EXPECT_GT(count(1, clWhite), 3) << "the number of a black segment is white";
    EXPECT_GT(count(20, clBlack), 3) << "the number of a white segment stays black";
}

TEST(DartViewFill, DrawingDropsFlagsThatDoNotApply)
{
    TDartView V;
    V.SetBounds(0, 0, 280, 280);
    // Alone, the flag leaves the ground unpainted and the blue of the canvas shows through.
    V.SetShowFlags({dsfTransparent});
    QImage I = Paint(V);
    EXPECT_EQ(LabelPixel(I, V, 1), QColorToTColor(Qt::blue)) << "nothing filled";
    EXPECT_EQ(V.ShowFlags(), TDartShowFlags{dsfTransparent});

    V.SetShowFlags({dsfTransparent, dsfThreshold, dsfNumbers});
    I = Paint(V);
    // Drawing changes the stored flags themselves: the threshold needs filled segments and removes
    // dsfTransparent for good, not just for this picture.
    EXPECT_EQ(V.ShowFlags(), (TDartShowFlags{dsfThreshold, dsfNumbers}));
    EXPECT_EQ(PixelAt(I, 2, 2), clWhite);
    V.SetViewMode(dvmValues);
    (void)Paint(V);
    // Numbers and values are written at the same label points, so the value view removes the
    // number flag.
    EXPECT_EQ(V.ShowFlags(), TDartShowFlags{dsfThreshold});
}

TEST(DartViewFill, PrintingRestoresColourAndLayout)
{
    TDartView V;
    V.SetBounds(0, 0, 200, 200);
    V.SetColor(clRed);
    // The image is twice the control's size, so the layout must be recomputed for the printout and
    // then put back.
    QImage I = Canvas(400, 400);
    {
        QPainter P(&I);
        V.PaintToCanvas(P, I.rect(), true);
    }
    EXPECT_EQ(PixelAt(I, 1, 1), clWhite);
    EXPECT_EQ(V.Color(), clRed);
    EXPECT_EQ(V.RingWidth(), 16);
    // The label points stay where the printout put them: u = 33 about (200, 200).
    EXPECT_EQ(V.Segs[57].X, 200 + int(std::lround(16 * std::cos(-std::numbers::pi / 4))));

    V.SetBufferedDraw(true);
    // Grabbing the control draws it anew at its own size, which moves the label points back: 100
    // div 6 = 16, rm = 8 and 100 + round(5.7) = 106.
    const QImage Shown = V.grab().toImage();
    EXPECT_EQ(PixelAt(Shown, 1, 1), clRed) << "on screen in the control's colour";
    EXPECT_EQ(V.Segs[57].X, 106) << "u = 16 about (100, 100) on screen";
}

TEST(DartViewRanges, PlotAndValueRangeRules)
{
    struct TCase
    {
        std::vector<std::tuple<bool, float>> Steps; // (minimum?, value)
        float Min, Max;
    };
    // A maximum that is not above the minimum is replaced by twice the minimum: 5 alone gives 10,
    // and 2 with 2 gives 4. The steps run in order, because each setter sees the range left by the
    // one before.
    const std::vector<TCase> Cases = {
        {{{true, 5}}, 5, 10},
        {{{true, -1}}, -1, 0},
        {{{true, -1}, {false, -3}}, -1, -2},
        {{{true, 2}, {false, 1}}, 2, 4},
        {{{true, 2}, {false, 2}}, 2, 4},
        {{{true, 2}, {false, 8}}, 2, 8},
        {{{false, 3}, {true, 1}}, 1, 3},
    };
    for (const TCase &C : Cases) {
        TDartView V;
        for (auto [IsMin, Value] : C.Steps)
            IsMin ? V.SetPlotMin(Value) : V.SetPlotMax(Value);
        EXPECT_EQ(V.PlotMin(), C.Min);
        EXPECT_EQ(V.PlotMax(), C.Max);
    }
    TDartView V;
    EXPECT_EQ(V.ValMin(), -1);
    EXPECT_EQ(V.ValMax(), 0);
    // The value range follows another rule than the plot range: limits that are out of order
    // change places. Minimum 5 over maximum 0 becomes 0 to 5, and maximum -2 under minimum 0
    // becomes -2 to 0.
    V.SetValMin(5);
    EXPECT_EQ(V.ValMin(), 0);
    EXPECT_EQ(V.ValMax(), 5);
    V.SetValMax(-2);
    EXPECT_EQ(V.ValMin(), -2);
    EXPECT_EQ(V.ValMax(), 0);
}

TEST(DartViewAreas, EveryRingAgainstTheAnnulus)
{
    // Boundaries of the rings as fractions of the field radius, centre outwards.
    const double F[] = {0, 0.039, 0.105, 0.237, 0.421, 0.644, 1.0, 1.667};
    struct TCase
    {
        TDartMode Mode;
        int Seg, Ring, N;
    };
    // N is the number of equal parts a full ring would have. The outside pair of an extended board
    // therefore uses 12, a twelfth of the circle for each of the two segments.
    const std::vector<TCase> Cases = {
        {dmNormal, 57, 0, 4},  {dmNormal, 60, 0, 4},  {dmNormal, 49, 1, 8},  {dmNormal, 56, 1, 8},
        {dmNormal, 37, 2, 12}, {dmNormal, 25, 3, 12}, {dmNormal, 24, 4, 12}, {dmNormal, 1, 5, 12},
        {dmNormal, 12, 5, 12}, {dmLExt, 57, 6, 12},   {dmRExt, 58, 6, 12},   {dmLExt, 13, 4, 12},
    };
    for (float R : {30.0f, 7.5f})
        for (const TCase &C : Cases) {
            TDartView V;
            V.SetDartMode(C.Mode);
            V.SetFieldRadius(R);
            // For segment 1 at R = 30 the radii are 30 and 19.32, and the twelfth part of the
            // annulus is about 137.9. The tolerance below grows with the square of the radius, as
            // the area does.
            const double Ro = R * F[C.Ring + 1], Ri = R * F[C.Ring];
            EXPECT_NEAR(V.SegmentArea(C.Seg), std::numbers::pi * (Ro * Ro - Ri * Ri) / C.N, 1e-4 * Ro * Ro)
                << C.Seg << " at " << R;
        }
    TDartView V;
    V.SetFieldRadius(0);
    // A radius of zero or less gives the area 1 instead of 0 or a meaningless size.
    EXPECT_EQ(V.SegmentArea(1), 1.0f);
    V.SetFieldRadius(-3);
    EXPECT_EQ(V.SegmentArea(57), 1.0f);
}

TEST(DartViewMouse, PressAndDragReportEverySegmentEnteredOnce)
{
    TDartView V;
    V.SetBounds(0, 0, 280, 280);
    std::vector<std::tuple<Qt::MouseButton, int>> Reports;
    V.OnSegClick = [&](QObject *Sender, Qt::MouseButton Button, int Seg, int, int) {
        EXPECT_EQ(Sender, &V);
        Reports.emplace_back(Button, Seg);
    };
    (void)Paint(V);
    auto At = [&](int Seg) { return QPoint(V.Segs[size_t(Seg)].X, V.Segs[size_t(Seg)].Y); };
    Press(V, At(1), Qt::LeftButton);
    // Still inside segment 1, so nothing is reported.
    Move(V, At(1) + QPoint(1, 0), Qt::LeftButton);
    // Entering segment 2 with two buttons held gives one report per button, the left one first.
    Move(V, At(2), Qt::LeftButton | Qt::RightButton);
    Move(V, At(2) - QPoint(0, 1), Qt::LeftButton | Qt::RightButton);
    // Leaving the segments gives no report but ends the stay in segment 2, so that coming back on
    // the next line is reported again.
    Move(V, QPoint(1, 140), Qt::MiddleButton);
    Move(V, At(2), Qt::MiddleButton);
    // Moves without a button report nothing, and neither does the press outside the segments that
    // follows.
    Move(V, At(3), Qt::NoButton);
    Press(V, QPoint(1, 140), Qt::RightButton);
    const std::vector<std::tuple<Qt::MouseButton, int>> Expected = {
        {Qt::LeftButton, 1}, {Qt::LeftButton, 2}, {Qt::RightButton, 2}, {Qt::MiddleButton, 2}};
    EXPECT_EQ(Reports, Expected);
}

TEST(DartViewPlots, MiniPlotColumnsHoldTheMeanOfTheirSamples)
{
    TDartView V;
    V.SetBounds(0, 0, 280, 280);
    V.SetShowFlags({dsfTags, dsfColored});
    V.SetViewMode(dvmPlots);
    V.SetPlotMin(0);
    V.SetPlotMax(1);
    // u = 23, so 19 x 19 pixel plots; segment 60, drawn last, has its label point at
    // (132, 148): x0 = 123, 18 columns, base line 158. Sample i lands in column round(i / 2).
    std::vector<float> Curve(35, 0);
    Curve[1] = 1; // column 0 holds samples 0 and 1: mean height 19 div 2
    Curve[3] = 1; // column 2 holds samples 3, 4 and 5: 19 div 3
    Curve[20] = std::numeric_limits<float>::infinity();
    V.SetPlotCount(int(Curve.size()));
    // The segment gets a bare pointer whose length is set by SetPlotCount; Curve must outlive the
    // drawings and must not grow in between.
    V.Segs[60].Plot = Curve.data();
    // The last tag lies beyond the 35 samples, so the drawing also meets a position outside the
    // curve.
    V.Segs[60].Tags = {0, 2, 0, 99};
    const QImage I = Paint(V, true, Qt::white);
    ASSERT_EQ(V.Segs[60].X, 132);
    ASSERT_EQ(V.Segs[60].Y, 148);
    // Searches downwards and gives the first black row, or -1 if the column holds none.
    auto TopBlack = [&](int X) {
        for (int Y = 130; Y < 170; ++Y)
            if (PixelAt(I, X, Y) == clBlack) return Y;
        return -1;
    };
    // The mean of 0 and 1 fills half of the 19 pixels, cut to 9. In column 2 one sample of three
    // gives 6; sample 3 belongs there because 1.5 is rounded to the even number.
    EXPECT_EQ(TopBlack(123), 158 - 9);
    EXPECT_EQ(TopBlack(125), 158 - 6);
    // This is column 11, directly after the one that holds the infinite sample 20; it must still
    // lie on the base line.
    EXPECT_EQ(TopBlack(134), 158);
    // Tag 1 at sample 2 stands in column round(2 * 17 / 35) = 1, 6 pixels each side in blue.
    EXPECT_EQ(PixelAt(I, 124, 152), clBlue);
    EXPECT_EQ(PixelAt(I, 124, 163), clBlue);
    EXPECT_NE(PixelAt(I, 124, 166), clBlue);

    V.SetPlotMax(0); // twice the minimum: an empty scale draws nothing
    const QImage Empty = Paint(V, true, Qt::white);
    // The top of column 0 was at this point in the first drawing.
    EXPECT_EQ(PixelAt(Empty, 123, 149), clWhite);
}

TEST(DartViewDecorations, ScaleLabelsAndLegendAreDrawn)
{
    TDartView V;
    V.SetDartMode(dmLExt);
    V.SetBounds(0, 0, 300, 200);
    V.SetShowFlags({dsfAngle, dsfThreshold});
    V.SetThreshold(0.5f);
    V.SetThresholdUnit(QStringLiteral("dB"));
    const QImage I = Paint(V, true, Qt::white);
    // u = 14 about (150, 100): the scale line at (0 + 100 - 84) div 2 = 8 from 52 to 248.
    EXPECT_EQ(PixelAt(I, 60, 8), clBlack);
    EXPECT_EQ(PixelAt(I, 240, 8), clBlack);
    EXPECT_EQ(PixelAt(I, 150, 10), clBlack) << "tick";
    // Left of the scale's start, which is 7u = 98 pixels from the centre, at 52.
    EXPECT_NE(PixelAt(I, 30, 8), clBlack);
    // The legend's silver box ends at cx + 7u = 248, above the white one at the bottom.
    int Silver = 0;
    // This column is outside the board: (245, 150) is about 107 pixels from the centre and the
    // board ends at 98, so silver found here belongs to the legend.
    for (int Y = 150; Y < 200; ++Y)
        Silver += PixelAt(I, 245, Y) == clSilver;
    EXPECT_GT(Silver, 5);
    EXPECT_EQ(PixelAt(I, 249, 190), clWhite);
}

TEST(DartViewTexts, NumbersAndValuesAreWrittenAtTheLabelPoints)
{
    // Counts pixels that are not white in a box of 25 x 17 around the point.
    auto InkNear = [](const QImage &I, QPoint P) {
        int Ink = 0;
        for (int Y = P.y() - 8; Y <= P.y() + 8; ++Y)
            for (int X = P.x() - 12; X <= P.x() + 12; ++X)
                Ink += QColorToTColor(I.pixelColor(X, Y)) != clWhite;
        return Ink;
    };
    TDartView V;
    V.SetBounds(0, 0, 280, 280);
    V.SetShowFlags({});
    QImage I = Paint(V, true, Qt::white);
    const QPoint Label(V.Segs[13].X, V.Segs[13].Y);
    // The empty box proves that no outline runs through it, so ink found later comes from the
    // text.
    EXPECT_EQ(InkNear(I, Label), 0);
    V.SetShowFlags({dsfNumbers});
    I = Paint(V, true, Qt::white);
    EXPECT_GT(InkNear(I, Label), 5);
    // The number flag is cleared again, otherwise the number could pass for the value.
    V.SetShowFlags({});
    V.SetViewMode(dvmValues);
    V.SetValUnit(QStringLiteral("nV"));
    V.Segs[13].Value = 12.25f;
    I = Paint(V, true, Qt::white);
    EXPECT_GT(InkNear(I, Label), 5);
}
