/*
 * Tests the scope control through what it draws and what it hands back. Most tests set a small
 * size at which sample and value positions are easy to work out, render the control into an image
 * and look at single pixels. Others read the stored samples back, compare error texts, or feed in
 * paint and mouse events. The write position links many of them: appending moves it and wraps at
 * the sample count, and clearing, roll-over and a new sample count depend on it. Only the repaint
 * test shows a real window, as it has to observe paint events.
 */
#include "perimetry/controls/scope.h"

#include "platform/delphi/exceptions.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <tuple>
#include <vector>

namespace {

// Infinity marks a position without a sample. Cleared or never written positions read back as
// infinity too, which the tests check with isinf.
const float Empty = std::numeric_limits<float>::infinity();

TColor PixelAt(const QImage &I, int X, int Y)
{
    return QColorToTColor(I.pixelColor(X, Y));
}

// Grabbing paints the control without showing it. Some tests call this only for the painting
// itself, because the scope corrects an empty value range while it paints.
QImage Shot(TScope &S)
{
    return S.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A scope of 10 samples on 90 x 50 pixels: sample j at x = 10 (j - 1), value v at
// y = 25 (1 - v); channel 1 red.
void TenSamples(TScope &S)
{
    S.SetBounds(0, 0, 90, 50);
    S.SetSampleCount(10);
    S.SetChanEnabled(1, true);
    S.SetChanVisible(1, true);
    S.SetChanColor(1, clRed);
}

// Records the rectangles it paints and how often it draws its background.
class TSpyScope : public TScope
{
public:
    // One rectangle per paint event, in control coordinates, in the order of painting.
    std::vector<QRect> Painted;
    int Backgrounds = 0;

protected:
    void paintEvent(QPaintEvent *Event) override
    {
        Painted.push_back(Event->rect());
        TScope::paintEvent(Event);
    }
    void DrawBackground(QPainter &Canvas, const TPlotRect &R, bool LeaveBackground) override
    {
        // Counts only real redraws of the background. The base class still has to do the drawing,
        // or the pixel checks would find nothing.
        ++Backgrounds;
        TScope::DrawBackground(Canvas, R, LeaveBackground);
    }
};

} // namespace

TEST(ScopeMapping, SamplesAndValuesAtTheEdges)
{
    TScope S;
    // A new scope has 100 samples and values from -1 to 1. Sample positions are held inside 1 to
    // 100, but ValueToY lets a value leave the plot: 3 gives (1 - 3) / 2 * 100 = -100. The way
    // back with YToValue is held inside the range.
    const TPlotRect R{0, 0, 200, 100};
    // x = round((j - 1) / 99 * 200), y = round((1 - v) / 2 * 100), halves to even.
    const std::vector<std::tuple<double, int>> Xs = {{-3, 0}, {0, 0},      {0.5, 0},   {1, 0},
                                                     {2, 2},  {50.5, 100}, {100, 200}, {101, 200}};
    for (auto [J, X] : Xs)
        EXPECT_EQ(S.SampleToX(J, R), X) << J;
    // The halves show the rounding: 0.75 gives 12.5 and goes to 12, 0.25 gives 37.5 and goes to
    // 38.
    const std::vector<std::tuple<double, int>> Ys = {{1, 0}, {-1, 100}, {0, 50}, {0.75, 12}, {0.25, 38}, {3, -100}};
    for (auto [V, Y] : Ys)
        EXPECT_EQ(S.ValueToY(V, R), Y) << V;
    const std::vector<std::tuple<int, double>> Back = {{-1, 1}, {0, 1}, {100, 50.5}, {200, 100}, {201, 100}};
    for (auto [X, J] : Back)
        EXPECT_DOUBLE_EQ(S.XToSample(X, R), J) << X;
    const std::vector<std::tuple<int, float>> Values = {{-1, 1}, {0, 1}, {50, 0}, {100, -1}, {101, -1}};
    for (auto [Y, V] : Values)
        EXPECT_FLOAT_EQ(S.YToValue(Y, R), V) << Y;
    // Without a width there is nothing to divide by, so the first sample is the answer.
    EXPECT_EQ(S.XToSample(5, TPlotRect{5, 0, 5, 100}), 1) << "a rectangle without width";

    S.SetSampleMin(2);
    S.SetSampleMax(2);
    (void)Shot(S);
    // Painting widens a range without height by a thousandth of its maximum, 2 to 2.002. The
    // setters leave it as it is, so the check needs the Shot before it.
    EXPECT_FLOAT_EQ(S.SampleMax(), 2.002f);
    S.SetSampleMin(0);
    S.SetSampleMax(0);
    (void)Shot(S);
    // A thousandth of 0 is 0, so this range stays without height, and ValueToY has to answer 0
    // instead of dividing by it.
    EXPECT_EQ(S.SampleMax(), 0);
    EXPECT_EQ(S.ValueToY(0, R), 0);
}

TEST(ScopeCurves, AnEmptySampleLeavesAGap)
{
    TScope S;
    TenSamples(S);
    std::vector<float> V(10, 0);
    V[3] = Empty; // sample 4
    // Sample 8 at x = 70. The pixel at x = 65 lies between samples 7 and 8 and would be red if the
    // line were drawn up to it.
    V[7] = std::numeric_limits<float>::quiet_NaN();
    S.SetValues(1, 1, V.data(), 10);
    const QImage I = Shot(S);
    EXPECT_EQ(PixelAt(I, 10, 25), clRed);
    EXPECT_EQ(PixelAt(I, 30, 25), clBlack) << "samples 3 to 5 are not joined";
    EXPECT_EQ(PixelAt(I, 45, 25), clRed);
    EXPECT_EQ(PixelAt(I, 65, 25), clBlack) << "a sample that is no number breaks it too";
}

TEST(ScopeCurves, RollOverShowsTheSamplesBehindTheWritePosition)
{
    TScope S;
    TenSamples(S);
    const std::vector<float> High(10, 0.5f), Low(3, -0.5f);
    const float *Sweep[] = {High.data()};
    S.AppendAllChanValues(10, Sweep);
    // One past the last sample: the position wraps with the next value that is appended, not when
    // the sweep becomes full.
    EXPECT_EQ(S.WritePosition(), 11);
    const float *Next[] = {Low.data()};
    S.AppendAllChanValues(3, Next);
    EXPECT_EQ(S.WritePosition(), 4);

    QImage I = Shot(S);
    EXPECT_EQ(PixelAt(I, 10, 38), clRed) << "the new samples from the left";
    // The old samples are only hidden here, not erased, as switching roll-over on brings them
    // back. Sample 7 of the first sweep lies at x = 60, and its value 0.5 at y = 12.
    EXPECT_EQ(PixelAt(I, 60, 12), clBlack) << "the old sweep is not shown";
    S.SetRollOver(true);
    I = Shot(S);
    EXPECT_EQ(PixelAt(I, 10, 38), clRed);
    EXPECT_EQ(PixelAt(I, 60, 12), clRed);
    S.SetRollOver(false);
    float Out[10];
    S.GetValues(1, 1, Out, 10);
    EXPECT_EQ(Out[2], -0.5f);
    // The write position is 4, so samples 4 to 10 are erased for good and the three new ones stay.
    EXPECT_TRUE(std::isinf(Out[3])) << "switching off clears from the write position";
    EXPECT_TRUE(std::isinf(Out[9]));
    EXPECT_EQ(PixelAt(Shot(S), 60, 12), clBlack);

    // After a whole sweep nothing is left to clear.
    S.AppendAllChanValues(7, Sweep);
    EXPECT_EQ(S.WritePosition(), 11);
    S.SetRollOver(true);
    // With the write position at 11 there is no sample to start clearing from, and ClearFrom
    // refuses an index past the end. The clearing therefore has to be left out when the sweep is
    // full.
    EXPECT_NO_THROW(S.SetRollOver(false));
    S.GetValues(1, 1, Out, 10);
    EXPECT_EQ(Out[9], 0.5f);
}

TEST(ScopeCurves, AppendWrapsAndWritesOnlyChannelsWithAnEntry)
{
    TScope S;
    TenSamples(S);
    S.SetChanEnabled(2, true);
    std::vector<float> A(25), B(4, 7);
    for (int i = 0; i < 25; ++i)
        A[size_t(i)] = float(i + 1);
    const float *Both[] = {A.data(), B.data()};
    S.AppendAllChanValues(4, Both);
    // This array has an entry for channel 1 only. Channel 2 is enabled as well but keeps its four
    // old values, and its position 5 stays empty although the write position passes it.
    const float *First[] = {A.data() + 4};
    S.AppendAllChanValues(21, First);
    // The append starts at position 5 and 21 values lead to 26, which is 6 after two wraps of 10.
    EXPECT_EQ(S.WritePosition(), 6);
    float Out[10];
    S.GetValues(1, 1, Out, 10);
    // Samples 5..25 after 1..4: positions 5..10, then 1..10, then 1..5.
    EXPECT_EQ(std::vector<float>(Out, Out + 10), (std::vector<float>{21, 22, 23, 24, 25, 16, 17, 18, 19, 20}));
    S.GetValues(2, 1, Out, 10);
    EXPECT_EQ(Out[3], 7);
    EXPECT_TRUE(std::isinf(Out[4]));
    // Without a value pointer the samples become 0, which is a real value, and not the empty mark.
    S.SetValuesEx(2, 9, false, nullptr, 2);
    S.GetValues(2, 9, Out, 2);
    EXPECT_EQ(Out[0], 0);
    EXPECT_EQ(Out[1], 0);
    // Clears position 3 and everything after it, in all channels that are read here, and moves the
    // write position back to 3.
    S.ClearFrom(3);
    S.GetValues(1, 1, Out, 10);
    EXPECT_EQ(Out[1], 22);
    EXPECT_TRUE(std::isinf(Out[2]));
    EXPECT_EQ(S.WritePosition(), 3);
}

TEST(ScopeMarkers, HorizontalLineAndClippedTriangles)
{
    TScope S;
    S.SetBounds(0, 0, 200, 100);
    // Kind 3 draws a line across the whole width at its value, kind 5 a triangle at an index and a
    // value.
    S.SetMarkerKind(1, 3);
    S.SetMarkerValue(1, 0.5f);
    S.SetMarkerColor(1, clYellow);
    S.SetMarkerText(1, QStringLiteral("Limit"));
    // Index 50 at x = 99; value 1.06 at y = -3, inside the plot enlarged by 2 s = 4.
    S.SetMarkerKind(2, 5);
    S.SetMarkerIndex(2, 50);
    S.SetMarkerValue(2, 1.06f);
    S.SetMarkerColor(2, clAqua);
    // Index 26 at x = 51; value 1.1 at y = -5: outside, so neither triangle nor text.
    S.SetMarkerKind(3, 5);
    S.SetMarkerIndex(3, 26);
    S.SetMarkerValue(3, 1.1f);
    S.SetMarkerColor(3, clLime);
    S.SetMarkerText(3, QStringLiteral("XXXX"));
    const QImage I = Shot(S);
    EXPECT_EQ(PixelAt(I, 0, 25), clYellow);
    EXPECT_EQ(PixelAt(I, 199, 25), clYellow);
    int Text = 0;
    // The shapes of the letters depend on the font, so the test counts coloured pixels in the 20
    // rows above the line at y = 25 instead of checking single ones.
    for (int Y = 5; Y < 25; ++Y)
        for (int X = 1; X < 40; ++X)
            Text += PixelAt(I, X, Y) != clBlack;
    EXPECT_GT(Text, 10) << "the text at the left edge above the line";
    EXPECT_EQ(PixelAt(I, 99, 0), clAqua) << "the clipped triangle's lower part";
    int Hidden = 0;
    // The area surrounds x = 51, where marker 3 would stand, and ends well before the triangle at
    // x = 99.
    for (int Y = 0; Y < 20; ++Y)
        for (int X = 35; X < 70; ++X)
            Hidden += PixelAt(I, X, Y) != clBlack;
    EXPECT_EQ(Hidden, 0);
}

TEST(ScopeGrid, LinesDotsAndTheirGuards)
{
    // Vertical lines at samples 10, 20, ...: sample 10 at x = 18; horizontal ones every 0.2
    // from -0.8 on: value 0 at y = 50.
    struct TCase
    {
        TGridStyle Style;
        float SizeX, SizeY;
        TColor Cross, OnVertical, OnHorizontal;
    };
    // A grid size has to be more than a thousandth of the range it divides, or its lines are left
    // out. For 100 samples that is 0.1, for values from -1 to 1 it is 0.002. Dots stand only where
    // both directions meet, so they vanish as soon as one of the two is too fine.
    const std::vector<TCase> Cases = {
        {gsLines, 10, 0.2f, clGray, clGray, clGray},     {gsDots, 10, 0.2f, clGray, clBlack, clBlack},
        {gsLines, 0.05f, 0.2f, clGray, clBlack, clGray}, // not above 100 / 1000
        {gsLines, 10, 0.001f, clGray, clGray, clBlack},  // not above 2 / 1000
        {gsDots, 10, 0.001f, clBlack, clBlack, clBlack},
    };
    for (const TCase &C : Cases) {
        TScope S;
        S.SetBounds(0, 0, 200, 100);
        S.SetGridEnabled(true);
        S.SetGridStyle(C.Style);
        S.SetGridSizeX(C.SizeX);
        S.SetGridSizeY(C.SizeY);
        const QImage I = Shot(S);
        SCOPED_TRACE(testing::Message() << "style " << C.Style << ", " << C.SizeX << " x " << C.SizeY);
        const bool Fine = C.SizeX < 1;
        EXPECT_EQ(PixelAt(I, 18, 50), Fine ? clGray : C.Cross) << C.Style << " " << C.SizeX << " " << C.SizeY;
        // y = 73 lies between the horizontal lines at 70 and 80, so only a vertical line can
        // colour this pixel. In the same way x = 5 lies left of the first vertical line.
        EXPECT_EQ(PixelAt(I, 18, 73), C.OnVertical);
        EXPECT_EQ(PixelAt(I, 5, 50), C.OnHorizontal);
        EXPECT_EQ(PixelAt(I, 5, 73), clBlack);
    }
}

TEST(ScopeErrors, EveryRangeErrorText)
{
    const float Data[10] = {};
    const float *Buffers[] = {Data};
    // Each call gets a new scope with 100 samples and channel 1 enabled. The value in the text is
    // the last position touched, such as 95 + 10 - 1 = 104. The limit of 1000000 values has to be
    // tested before the end position and before the buffer is read, as those calls pass only ten
    // values or a null pointer. A size that is no number has to be refused as well, which a plain
    // test for 0 or less would miss.
    const std::vector<std::tuple<const char *, std::function<void(TScope &)>>> Cases = {
        {"Chan out of range (1-16, Val:0)", [](TScope &S) { S.SetChanEnabled(0, true); }},
        {"Chan out of range (1-16, Val:17)", [](TScope &S) { S.SetChanVisible(17, true); }},
        {"Chan out of range (1-16, Val:-1)", [](TScope &S) { (void)S.GetChanOffset(-1); }},
        {"Chan out of range (1-16, Val:17)", [&](TScope &S) { S.SetValues(17, 1, Data, 1); }},
        {"Chan out of range (1-16, Val:0)", [](TScope &S) { S.SetChanColor(0, clRed); }},
        {"SampleIndex out of range (1-100, Val:0)", [&](TScope &S) { S.SetValues(1, 0, Data, 1); }},
        {"SampleIndex out of range (1-100, Val:101)",
         [](TScope &S) {
             float Out[1];
             S.GetValues(1, 101, Out, 1);
         }},
        {"SampleIndex out of range (1-100, Val:0)", [&](TScope &S) { S.SetAllChanValues(0, 1, Buffers); }},
        {"SampleIndex+Count out of range (1-100, Val:104)", [&](TScope &S) { S.SetValues(1, 95, Data, 10); }},
        {"Index + Count out of range (100)",
         [](TScope &S) {
             float Out[10];
             S.GetValues(1, 95, Out, 10);
         }},
        {"Index + Count out of range (100)", [&](TScope &S) { S.SetAllChanValues(95, 10, Buffers); }},
        {"Array Values too small (must:1000001, is:1000000)",
         [&](TScope &S) { S.AppendAllChanValues(1000001, Buffers); }},
        {"Array Values too small (must:1000001, is:1000000)", [](TScope &S) { S.SetValues(1, 1, nullptr, 1000001); }},
        {"MarkerIndex out of range (1-64, Val:65)", [](TScope &S) { S.SetMarkerKind(65, 1); }},
        {"MarkerIndex out of range (1-64, Val:0)", [](TScope &S) { S.SetMarkerValue(0, 1); }},
        {"MarkerIndex out of range (1-64, Val:65)", [](TScope &S) { S.SetMarkerColor(65, clRed); }},
        {"Markersize out of range (1-10000, Val:0)", [](TScope &S) { S.SetMarkerSize(0); }},
        {"Markersize out of range (1-10000, Val:10001)", [](TScope &S) { S.SetMarkerSize(10001); }},
        {"Clear Index out of range (1-100, Val:0)", [](TScope &S) { S.ClearFrom(0); }},
        {"Clear Index out of range (1-100, Val:101)", [](TScope &S) { S.ClearFrom(101); }},
        {"SampleCount must be greater than 1", [](TScope &S) { S.SetSampleCount(1); }},
        {"GridSizeX must be greater than 0", [](TScope &S) { S.SetGridSizeX(0); }},
        {"GridSizeY must be greater than 0", [](TScope &S) { S.SetGridSizeY(-0.2f); }},
        {"GridSizeY must be greater than 0",
         [](TScope &S) { S.SetGridSizeY(std::numeric_limits<float>::quiet_NaN()); }},
    };
    for (const auto &[Text, Call] : Cases) {
        TScope S;
        S.SetChanEnabled(1, true);
        try {
            Call(S);
            ADD_FAILURE() << "no error for " << Text;
        } catch (const ERangeError &E) {
            EXPECT_EQ(E.Message().toStdString(), Text);
        }
        // A refused call must leave no trace, so the setters have to check their arguments before
        // they store anything.
        EXPECT_EQ(S.SampleCount(), 100);
        EXPECT_EQ(S.WritePosition(), 1);
        EXPECT_EQ(S.GridSizeY(), 0.2f);
        EXPECT_EQ(S.MarkerSize(), 2);
    }
    TScope S;
    // Channel 3 is inside the range but not enabled: the call is ignored without an error, and the
    // write position does not move either.
    EXPECT_NO_THROW(S.SetValues(3, 1, Data, 10)) << "a disabled channel takes nothing";
    EXPECT_EQ(S.WritePosition(), 1);
}

TEST(ScopeRepaint, AppendRepaintsOnlyItsStripAndTheBackgroundWhenStale)
{
    TSpyScope S;
    S.SetBounds(0, 0, 200, 100);
    S.SetChanEnabled(1, true);
    S.SetChanVisible(1, true);
    S.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&S));
    QApplication::processEvents();
    // The first paint draws the background once. Later appends have to reuse it, which the count
    // after them confirms.
    ASSERT_EQ(S.Backgrounds, 1);
    // How many paint events a window gets while it is being shown is not fixed, so they are
    // dropped before the comparison.
    S.Painted.clear();

    const std::vector<float> Block(25, 0.25f);
    const float *Values[] = {Block.data()};
    // Samples 1..25: from x(0) - 1 = -1 to x(26) + 1 = 52, inside the control from 0.
    S.AppendAllChanValues(25, Values);
    // No events are processed between the append and this check: with fast change on, the append
    // paints before it returns. The strip starts at the sample before the new ones, so that the
    // line joining them is drawn too.
    EXPECT_EQ(S.Painted, (std::vector<QRect>{QRect(0, 0, 52, 100)}));
    // Samples 26..50: from x(25) - 1 = 47 to x(51) + 1 = 102.
    S.AppendAllChanValues(25, Values);
    EXPECT_EQ(S.Painted, (std::vector<QRect>{QRect(0, 0, 52, 100), QRect(47, 0, 55, 100)}));
    EXPECT_EQ(S.Backgrounds, 1);
    EXPECT_EQ(PixelAt(Shot(S), 60, 38), clGreen);

    S.SetFastChange(false);
    // The grab in Shot also sends a paint event, which must not count here.
    S.Painted.clear();
    S.AppendAllChanValues(25, Values);
    EXPECT_TRUE(S.Painted.empty()) << "drawn by the next paint";
    QApplication::processEvents();
    // Samples 51 to 75: from x(50) - 1 = 98 to x(76) + 1 = 153, which is a width of 55.
    EXPECT_EQ(S.Painted, (std::vector<QRect>{QRect(98, 0, 55, 100)}));
    const int Before = S.Backgrounds;
    // The grid belongs to the background, so a new colour makes the kept one stale and the next
    // paint draws it again.
    S.SetGridColor(clRed);
    QApplication::processEvents();
    EXPECT_EQ(S.Backgrounds, Before + 1);
}

TEST(ScopeMouse, PressAndDragReportPositionAndValue)
{
    TScope S;
    S.SetBounds(0, 0, 200, 100);
    std::vector<std::tuple<Qt::MouseButton, int, float>> Reports;
    S.OnScopeClick = [&](QObject *Sender, Qt::MouseButton Button, int Index, float Value) {
        EXPECT_EQ(Sender, &S);
        Reports.emplace_back(Button, Index, Value);
    };
    // The events are delivered directly and handled before the call returns, so no window has to
    // be shown. A move names no button of its own, and the reported button has to come from the
    // buttons held down.
    auto Send = [&](QEvent::Type Type, QPoint P, Qt::MouseButton Button, Qt::MouseButtons Buttons) {
        QMouseEvent E(Type, P, S.mapToGlobal(P), Button, Buttons, Qt::NoModifier);
        QApplication::sendEvent(&S, &E);
    };
    // x = 100 lies at sample 50.5, which rounds to 50.
    Send(QEvent::MouseButtonPress, QPoint(100, 25), Qt::LeftButton, Qt::LeftButton);
    // The same point as the press, but a move takes the half at 50.5 up to 51.
    Send(QEvent::MouseMove, QPoint(100, 25), Qt::NoButton, Qt::LeftButton);
    // With both buttons held the right one is reported. x = 102 lies at sample 51.49, which gives
    // 51.
    Send(QEvent::MouseMove, QPoint(102, 25), Qt::NoButton, Qt::LeftButton | Qt::RightButton);
    // A move without a button gives no report, so six events lead to five entries.
    Send(QEvent::MouseMove, QPoint(150, -20), Qt::NoButton, Qt::NoButton);
    // Outside the control the position is held at its edges: sample 100 and value -1.
    Send(QEvent::MouseMove, QPoint(250, 120), Qt::NoButton, Qt::RightButton);
    Send(QEvent::MouseButtonDblClick, QPoint(0, 50), Qt::LeftButton, Qt::LeftButton);
    const std::vector<std::tuple<Qt::MouseButton, int, float>> Expected = {{Qt::LeftButton, 50, 0.5f},
                                                                           {Qt::LeftButton, 51, 0.5f},
                                                                           {Qt::RightButton, 51, 0.5f},
                                                                           {Qt::RightButton, 100, -1.0f},
                                                                           {Qt::LeftButton, 1, 0.0f}};
    EXPECT_EQ(Reports, Expected);
}

TEST(ScopeAssign, CopiesLookAndChannelsButNoSamples)
{
    TScope Source;
    Source.SetColor(0x400000);
    Source.SetGridEnabled(true);
    Source.SetGridStyle(gsDots);
    Source.SetGridColor(clRed);
    Source.SetGridOffsX(3);
    Source.SetGridSizeY(0.5f);
    Source.SetSampleCount(50);
    Source.SetSampleMin(-5);
    Source.SetSampleMax(5);
    Source.SetChanEnabled(3, true);
    Source.SetChanVisible(3, true);
    Source.SetChanOffset(3, 1.5f);
    Source.SetChanColor(3, clWhite);
    const float One = 1;
    Source.SetValues(3, 1, &One, 1);

    TScope Copy;
    // Enabled here but not in the source: assigning has to switch it off again, not just add the
    // source's channels.
    Copy.SetChanEnabled(1, true);
    Copy.Assign(&Source);
    EXPECT_EQ(Copy.Color(), TColor(0x400000));
    EXPECT_TRUE(Copy.GridEnabled());
    EXPECT_EQ(Copy.GridStyle(), gsDots);
    EXPECT_EQ(Copy.GridColor(), clRed);
    EXPECT_EQ(Copy.GridOffsX(), 3);
    EXPECT_EQ(Copy.GridSizeY(), 0.5f);
    EXPECT_EQ(Copy.SampleCount(), 50);
    EXPECT_EQ(Copy.SampleMin(), -5);
    EXPECT_EQ(Copy.SampleMax(), 5);
    EXPECT_FALSE(Copy.GetChanEnabled(1));
    EXPECT_TRUE(Copy.GetChanEnabled(3));
    EXPECT_TRUE(Copy.GetChanVisible(3));
    EXPECT_EQ(Copy.GetChanOffset(3), 1.5f);
    EXPECT_EQ(Copy.GetChanColor(3), clWhite);
    EXPECT_EQ(Copy.GetChanColor(4), TColor(0x0080FF)) << "the palette";
    float Out = 0;
    Copy.GetValues(3, 1, &Out, 1);
    // The source holds a 1 at this position. Channel 3 arrives enabled, but empty.
    EXPECT_TRUE(std::isinf(Out));

    QObject Other;
    // An object that is no scope is ignored without an error, and the settings stay as they were.
    Copy.Assign(&Other);
    EXPECT_EQ(Copy.SampleCount(), 50);
}

TEST(ScopeCurves, PeekLinesStandOnTheZeroLine)
{
    // Sample 3 (x = 20) of 0.4: a bar from y(0) + 0 to y(0.4) = 15, or centred from y(-0.2) =
    // 30 to y(0.2) = 20.
    const std::vector<std::tuple<TLineType, int, int>> Cases = {{ltUniPeek, 16, 10}, {ltBiPeek, 25, 15}};
    for (auto [Type, Inside, Outside] : Cases) {
        TScope S;
        TenSamples(S);
        S.SetLineType(Type);
        // The first two samples are empty and the rest were never written, so the bar at x = 20
        // stands alone.
        const float V[3] = {Empty, Empty, 0.4f};
        S.SetValues(1, 1, V, 3);
        const QImage I = Shot(S);
        EXPECT_EQ(PixelAt(I, 20, Inside), clRed) << Type;
        EXPECT_EQ(PixelAt(I, 20, Outside), clBlack) << Type;
        // y = 35 lies below both kinds of bar: one ends at the zero line, y = 25, the other at y =
        // 30.
        EXPECT_EQ(PixelAt(I, 20, 35), clBlack) << Type;
    }
}

TEST(ScopeCurves, ANewSampleCountKeepsSamplesWritePositionAndMarkers)
{
    TScope S;
    S.SetChanEnabled(1, true);
    std::vector<float> V(100);
    for (int i = 0; i < 100; ++i)
        V[size_t(i)] = float(i);
    S.SetValues(1, 1, V.data(), 100);
    S.SetMarkerKind(1, 4);
    S.SetMarkerIndex(1, 90);
    S.SetSampleCount(20);
    // The 100 samples had moved the position to 101. It is pulled back to one past the new end, so
    // the next append starts at the left.
    EXPECT_EQ(S.WritePosition(), 21);
    float Out[20];
    S.GetValues(1, 1, Out, 20);
    EXPECT_EQ(Out[19], 19);
    S.SetSampleCount(30);
    S.GetValues(1, 1, Out, 11);
    EXPECT_EQ(Out[0], 0);
    float Tail[10];
    S.GetValues(1, 21, Tail, 10);
    // Samples 21 to 30 are empty after growing again: what the smaller count cut off does not come
    // back.
    EXPECT_TRUE(std::isinf(Tail[0]));
    EXPECT_EQ(S.WritePosition(), 21);
    // Marker 1 still has index 90, far past the 30 samples, and painting has to cope with that.
    EXPECT_NO_THROW((void)Shot(S));
}
