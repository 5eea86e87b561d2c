/*
 * Checks the map view as its callers use it: settings that are refused or corrected, the data it
 * stores per segment, the geometry it derives and the mouse reports it sends. Setters change the
 * view's state, and Comb() hands out the map built from that state, which is why the geometry and
 * mouse tests finish their setup before asking it for positions. Segments are numbered from 1, and
 * 0 stands for no segment or, as a focus, for the centre. Mouse tests send events straight to the
 * widget and compare the recorded reports with the expected list.
 */
#include "mfcommon/display/controls/comb_view.h"

#include "common/geometry/siro_comb.h"
#include "platform/delphi/exceptions.h"

#include <QMouseEvent>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

// The view's state that a refused setting must leave as it was.
struct TState
{
    int FocusComb;
    float Slope, ValMin, ValMax, PlotMin, PlotMax, Value1;
    int Marker1;

    static TState Of(TCombView &V)
    {
        // The values are assigned by position, so their order must match the declaration order of
        // the fields above.
        return {V.FocusComb(), V.Slope(),   V.ValMin(),        V.ValMax(),
                V.PlotMin(),   V.PlotMax(), V.GetCombValue(1), V.GetCombMarker(1, 0).Position};
    }
    // Compares the floats exactly. A NaN is unequal even to itself, so a stored NaN slope would
    // also count as a change.
    bool operator==(const TState &) const = default;
};

} // namespace

TEST(CombViewProperties, RefusedValuesRaiseTheirTextAndChangeNothing)
{
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    const QString Index = QStringLiteral("Index außerhalb des gültigen Bereichs!");
    const QString Marker = QStringLiteral("Markernummer außerhalb des gültigen Bereichs!");
    const QString Slope = QStringLiteral("Slope muß zwischen 0 und 1 liegen!");
    const float Samples[4] = {1, 2, 3, 4};
    struct TCase
    {
        const char *Name;
        std::function<void(TCombView &)> Set;
        QString Text;
    };
    // The default layout has 61 segments, so 0 and 62 are the first numbers outside it. A focus of
    // 0 is missing here because it is accepted and means the centre. Getters are included with
    // their result discarded, since only the exception matters.
    const std::vector<TCase> Cases = {
        {"focus 62", [](TCombView &V) { V.SetFocusComb(62); }, QStringLiteral("Ungültige Fokus-Wabe: 62")},
        {"focus -1", [](TCombView &V) { V.SetFocusComb(-1); }, QStringLiteral("Ungültige Fokus-Wabe: -1")},
        {"value 0", [](TCombView &V) { V.SetCombValue(0, 1); }, Index},
        {"value 62", [](TCombView &V) { V.SetCombValue(62, 1); }, Index},
        {"get value 62", [](TCombView &V) { (void)V.GetCombValue(62); }, Index},
        {"plot 0", [&](TCombView &V) { V.SetCombPlot(1, 0, Samples); }, Index},
        {"get plot 62", [](TCombView &V) { (void)V.GetCombPlot(1, 62); }, Index},
        {"plot set 7", [&](TCombView &V) { V.SetCombPlot(7, 1, Samples); }, Index},
        {"marker segment 62",
         [](TCombView &V) {
             V.SetCombMarker(62, 0, {1, 2});
         },
         Index},
        {"get marker segment 0", [](TCombView &V) { (void)V.GetCombMarker(0, 0); }, Index},
        {"marker 4",
         [](TCombView &V) {
             V.SetCombMarker(1, 4, {1, 2});
         },
         Marker},
        {"get marker -1", [](TCombView &V) { (void)V.GetCombMarker(1, -1); }, Marker},
        {"slope 1.5", [](TCombView &V) { V.SetSlope(1.5f); }, Slope},
        {"slope -0.1", [](TCombView &V) { V.SetSlope(-0.1f); }, Slope},
        {"slope NaN", [&](TCombView &V) { V.SetSlope(NaN); }, Slope},
        {"ValMax = ValMin", [](TCombView &V) { V.SetValMax(-1); },
         QStringLiteral("ValMax muß größer als ValMin sein!")},
        {"PlotMax below PlotMin", [](TCombView &V) { V.SetPlotMax(-2); },
         QStringLiteral("PlotMax muß größer als PlotMin sein!")},
    };
    for (const TCase &C : Cases) {
        // A new view for each case keeps a setting that wrongly got through from affecting the
        // next one.
        TCombView View;
        // Matches the four entries of Samples, the number of values a curve is expected to supply.
        View.SetPlotCount(4);
        const TState Before = TState::Of(View);
        try {
            C.Set(View);
            // Runs only if nothing was thrown; an exception of another type is not caught below
            // and fails the test as well.
            ADD_FAILURE() << C.Name << ": no error";
        } catch (const ERangeError &E) {
            EXPECT_EQ(E.Message(), C.Text) << C.Name;
        }
        // Checked after the handler, so a setter that stores first and throws afterwards is
        // caught.
        EXPECT_TRUE(TState::Of(View) == Before) << C.Name;
    }
}

TEST(CombViewProperties, DefaultsAndCorrections)
{
    TCombView View;
    EXPECT_EQ(View.Resolution(), Res61);
    EXPECT_EQ(View.FocusComb(), 31);
    EXPECT_EQ(View.CombType(), ct3D);
    EXPECT_EQ(View.ShowFlags().Bits(), 2361);
    EXPECT_EQ(View.Color(), clWhite);
    EXPECT_EQ(View.GetFixation().Comb, -1);

    // Moves away from the centre first; otherwise the return to 31 through 0 would not be visible.
    View.SetFocusComb(20);
    View.SetFocusComb(0);
    EXPECT_EQ(View.FocusComb(), 31);

    for (float D : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()}) {
        // Starts from 2 each time so that the correction to 1 can be seen. NaN is in the list
        // because a plain D <= 0 is false for it.
        View.SetDistortion(2);
        View.SetDistortion(D);
        EXPECT_EQ(View.Distortion(), 1.0f) << D;
    }
    // A step that is too small is raised to 3 instead of being refused.
    View.SetAngleStep(1);
    EXPECT_EQ(View.AngleStep(), 3.0f);

    // Unlike the maxima, which are refused when they do not exceed their minimum, a minimum may be
    // raised freely: the maximum then ends up one above it, 5 giving 6 and, for the curves, 3
    // giving 4.
    View.SetValMin(5);
    EXPECT_EQ(View.ValMin(), 5.0f);
    EXPECT_EQ(View.ValMax(), 6.0f);
    View.SetPlotMin(3);
    EXPECT_EQ(View.PlotMax(), 4.0f);

    View.SetCombType(ctGF1);
    // GF1 ignores the request without an error, the flat hexagon map accepts it, and a later
    // change to the dartboard switches it off again.
    View.SetInterpoled(true);
    EXPECT_FALSE(View.Interpoled());
    View.SetCombType(ct2D);
    View.SetInterpoled(true);
    EXPECT_TRUE(View.Interpoled());
    View.SetCombType(ctDart);
    EXPECT_FALSE(View.Interpoled());

    EXPECT_EQ(CombCountToRes(103), Res103);
    // A count that belongs to no layout falls back to Res61, and so does the unknown code 9 below.
    // Bit 0x80 is ignored when a code is turned into a count.
    EXPECT_EQ(CombCountToRes(60), Res61);
    EXPECT_EQ(ResToCombCount(Res19), 19);
    EXPECT_EQ(ResToCombCount(0x80 | Res7), 7);
    EXPECT_EQ(ResToCombCount(9), 61);
    EXPECT_EQ(CenterCombOfRes(Res241), 121);
}

TEST(CombViewProperties, FocusMovesTheMapOnlyWhenDistorted)
{
    // Builds a new view for each call, so the two positions compared differ only in the focus.
    auto CentreOfHex1 = [](float Distortion, int Focus) {
        TCombView View;
        View.resize(300, 300);
        View.SetDistortion(Distortion);
        View.SetFocusComb(Focus);
        return View.Comb().Point(1, 0);
    };
    EXPECT_EQ(CentreOfHex1(1, 31), CentreOfHex1(1, 20));
    EXPECT_FALSE(CentreOfHex1(4, 31) == CentreOfHex1(4, 20));
}

TEST(CombViewProperties, ResolutionChangeEmptiesValuesCurvesAndMarkers)
{
    TCombView View;
    View.SetPlotCount(3);
    const float Samples[3] = {1, 2, 3};
    // Segment 7 exists in both layouts, so the zeros read after the change come from cleared data
    // and not from a number that dropped out of range.
    View.SetCombValue(7, 2);
    View.SetCombPlot(2, 7, Samples);
    View.SetCombMarker(7, 1, {0.5f, 2});
    View.SetResolution(Res103);
    // The focus moves to the centre of the new layout, (103 + 1) / 2 = 52.
    EXPECT_EQ(View.FocusComb(), 52);
    EXPECT_EQ(View.GetCombValue(7), 0.0f);
    EXPECT_EQ(View.GetCombPlot(2, 7), nullptr);
    EXPECT_EQ(View.GetCombMarker(7, 1).Position, 0);
    EXPECT_EQ(View.GetCombCount(), 103);
}

TEST(CombViewData, CurvesAreTheViewsOwnCopies)
{
    TCombView View;
    View.SetResolution(Res7);
    View.SetPlotCount(2);
    std::vector<float> A{1, 2}, B{3, 4};
    // One pointer per segment, with segment N at index N - 1; a null entry means the segment has
    // no curve.
    std::vector<const float *> Curves(7, nullptr);
    Curves[0] = A.data();
    Curves[6] = B.data();
    View.SetPlots(1, Curves.data());
    // Changing the source after the call must not reach the view, which still returns 1 for the
    // first sample.
    A[0] = 99;
    ASSERT_NE(View.GetCombPlot(1, 1), nullptr);
    EXPECT_EQ(View.GetCombPlot(1, 1)[0], 1.0f);
    EXPECT_EQ(View.GetCombPlot(1, 7)[1], 4.0f);
    EXPECT_EQ(View.GetCombPlot(1, 2), nullptr);
    // Multiplies the curves of set 1 by 2, so the second sample of segment 7 goes from 4 to 8.
    View.ScalePlots(1, 2);
    EXPECT_EQ(View.GetCombPlot(1, 7)[1], 8.0f);
    // A new sample count frees the curves of the old one.
    View.SetPlotCount(5);
    EXPECT_EQ(View.GetCombPlot(1, 1), nullptr);

    // Position 0 marks a marker that has not been set.
    EXPECT_EQ(View.GetCombMarker(3, 2).Position, 0);
    View.SetCombMarker(3, 2, {0.25f, 2});
    EXPECT_EQ(View.GetCombMarker(3, 2).Value, 0.25f);
    EXPECT_EQ(View.GetCombMarker(4, 0).Position, 0);
}

TEST(CombViewData, ANewValueTableClearsTheHighlights)
{
    TCombView View;
    View.SetActiveComb(3);
    View.SetSelectedCombs({4, 5});
    // Confirms that the highlight was really there, so the 0 further down is the result of
    // clearing.
    EXPECT_EQ(View.ActiveComb(), 3);
    // One value for each of the 61 segments of the default layout.
    const std::vector<float> Values(61, 0.5f);
    View.SetValues(Values.data());
    (void)View.Comb(); // the rebuild a paint would do
    EXPECT_EQ(View.ActiveComb(), 0);
    EXPECT_TRUE(View.SelectedCombs().IsEmpty());
    EXPECT_EQ(View.GetCombValue(61), 0.5f);
}

TEST(CombViewGeometry, AreasInSquareDegrees)
{
    // Undistorted Res61: hexagons of circumradius 1 in a box 9 sqrt(3) wide and 14 high, so
    // half the smaller extent (7) is AngleEnd 30 degrees; a hexagon is 3 sqrt(3) / 2 * (30 / 7)^2.
    TCombView View;
    View.SetDistortion(1);
    // Comes to about 47.72 square degrees. The corners 1 and 61 must give the same area as the
    // centre 31.
    const double Hexagon = 1.5 * std::sqrt(3.0) * 900 / 49;
    for (int N : {1, 31, 61})
        EXPECT_NEAR(View.GetCombArea(N), Hexagon, 1e-3) << N;

    // The dartboard fields fill the disc of AngleEnd.
    View.SetDistortion(4);
    View.SetCombType(ctDart);
    double Sum = 0;
    for (int N = 1; N <= 60; ++N)
        Sum += View.GetCombArea(N);
    // The tolerance is wide enough for the rounding errors of sixty added areas.
    EXPECT_NEAR(Sum, M_PI * 900, 0.05);
}

TEST(CombViewGeometry, MirroredCombIsTheSamePlaceFromTheOtherEndOfItsRow)
{
    struct TCase
    {
        TRes Res;
        int Mode, N, Expected;
    };
    // Within a row the mirrored number is first + last - N: in row 27..35 segment 27 becomes 35
    // and the middle one, 31, stays. Modes 0 and 1 mirror in this way, mode 2 returns the number
    // unchanged, and so does a number outside the layout such as 62. For Res103 the last row is
    // 98..103, so 103 becomes 98.
    const TCase Cases[] = {
        {Res61, 0, 1, 5},  {Res61, 1, 2, 4},   {Res61, 0, 3, 3},     {Res61, 0, 27, 35}, {Res61, 0, 31, 31},
        {Res61, 2, 1, 1},  {Res61, 0, 62, 62}, {Res7, 0, 1, 2},      {Res7, 0, 3, 5},    {Res7, 1, 6, 7},
        {Res241, 0, 1, 9}, {Res1, 0, 1, 1},    {Res103, 0, 103, 98},
    };
    for (const TCase &C : Cases)
        EXPECT_EQ(TCombView::GetMirroredComb(C.Res, C.Mode, C.N), C.Expected) << C.Res << " " << C.N;
}

TEST(CombViewGeometry, FixationFromAPosition)
{
    TCombView View;
    View.SetCombType(ct2D);
    // With a segment given, the pixel position is ignored and the fixation is the middle of that
    // segment, 0.5 in both directions.
    View.SetFixationAt(5, 17, 30);
    EXPECT_EQ(View.GetFixation(), (TCombFixation{5, 0.5f, 0.5f}));
    const TSiroComb &C = View.Comb();
    const int X = int(C.MinX()) + 10, Y = int(C.MinY()) + 20;
    // The fixation is a fraction of the map's extent. The 1 is added because MinX and MaxX are
    // both pixels of the map, so the width is their difference plus one.
    const double FX = (X - double(C.MinX())) / (double(C.MaxX()) - C.MinX() + 1);
    const double FY = (Y - double(C.MinY())) / (double(C.MaxY()) - C.MinY() + 1);
    View.SetFixationAt(0, X, Y);
    EXPECT_NEAR(View.GetFixation().X, FX, 1e-6);
    EXPECT_NEAR(View.GetFixation().Y, FY, 1e-6);
    View.SetMirroredHorizontal(true);
    // The same pixel now counts from the other side, so X becomes 1 - FX. FX was worked out before
    // mirroring and is not affected by it.
    View.SetFixationAt(0, X, Y);
    EXPECT_NEAR(View.GetFixation().X, 1 - FX, 1e-6);
}

namespace {

struct TClick
{
    Qt::MouseButton Button;
    int Comb;
    // Lets whole lists of reports be compared, order and length included.
    bool operator==(const TClick &) const = default;
};

// A flat undistorted 7-segment map of 200 x 200 that records its reports.
struct TClickFixture
{
    TCombView View;
    std::vector<TClick> Clicks;

    TClickFixture()
    {
        View.resize(200, 200);
        View.SetResolution(Res7);
        View.SetDistortion(1);
        View.SetCombType(ct2D);
        // The handler keeps a pointer to this fixture, so a fixture must not be copied or moved
        // once built.
        View.OnCombClick = [this](QObject *, Qt::MouseButton B, TComb C, int, int) { Clicks.push_back({B, C}); };
    }
    QPoint Centre(int N)
    {
        // Taken from the current map, so it has to be called after the last change of size, layout
        // or type.
        const TSinglePoint P = View.Comb().Point(N, 0);
        return QPoint(int(P.X), int(P.Y));
    }
    void Move(QPoint P, Qt::MouseButtons Buttons)
    {
        // A move event names no single button as its cause; the buttons held down are passed
        // separately. sendEvent delivers at once, so the reports are complete when Move returns.
        QMouseEvent E(QEvent::MouseMove, QPointF(P), View.mapToGlobal(QPointF(P)), Qt::NoButton, Buttons,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(&View, &E);
    }
};

} // namespace

TEST(CombViewMouse, ClickAndDragReportEachNewlyEnteredSegmentOnce)
{
    TClickFixture F;
    // The press reports 3, and small moves within a segment add nothing. Entering 4 reports it;
    // leaving the map at (1, 1) forgets it, so the way back reports 4 again, once for each button
    // held, left before right. The move to 5 with no button held is silent.
    QTest::mousePress(&F.View, Qt::LeftButton, Qt::NoModifier, F.Centre(3));
    F.Move(F.Centre(3) + QPoint(2, 1), Qt::LeftButton);
    F.Move(F.Centre(4), Qt::LeftButton);
    F.Move(F.Centre(4) + QPoint(3, 0), Qt::LeftButton);
    F.Move(QPoint(1, 1), Qt::LeftButton); // outside every segment
    F.Move(F.Centre(4), Qt::LeftButton | Qt::RightButton);
    F.Move(F.Centre(5), Qt::NoButton);
    EXPECT_EQ(F.Clicks, (std::vector<TClick>{
                            {Qt::LeftButton, 3}, {Qt::LeftButton, 4}, {Qt::LeftButton, 4}, {Qt::RightButton, 4}}));
    QTest::mouseRelease(&F.View, Qt::LeftButton, Qt::NoModifier, F.Centre(4));
}

TEST(CombViewMouse, ReliefAndInterpolatedMapsReportNothing)
{
    for (bool Relief : {true, false}) {
        TClickFixture F;
        if (Relief)
            F.View.SetCombType(ct3D);
        else
            F.View.SetInterpoled(true);
        // Taken after the map type is set, because the position depends on it.
        const QPoint P = F.Centre(4);
        QTest::mousePress(&F.View, Qt::LeftButton, Qt::NoModifier, P);
        // Drags well away from the pressed point, so that a report on entering another segment
        // would show up too.
        F.Move(P + QPoint(40, 0), Qt::LeftButton);
        EXPECT_TRUE(F.Clicks.empty()) << Relief;
        if (!Relief) {
            EXPECT_EQ(F.View.GetCombAt(P.x(), P.y()), 0);
        }
        QTest::mouseRelease(&F.View, Qt::LeftButton, Qt::NoModifier, P);
    }
}

TEST(CombViewMouse, DartboardHitsItsFields)
{
    // The dartboard spans 12 units in 199 pixels; the four central fields lie half a unit from
    // the middle, 58 upper right and 57 lower right.
    TClickFixture F;
    F.View.SetResolution(Res61);
    F.View.SetCombType(ctDart);
    // The middle is at about 99.5 and half a unit is 199 / 12 / 2, about 8.3 pixels, which gives
    // 91 and 108. Y grows downwards, so (108, 91) is upper right.
    EXPECT_EQ(F.View.GetCombAt(108, 91), 58);
    EXPECT_EQ(F.View.GetCombAt(108, 108), 57);
    // The same distance to the upper left hits the central field 59, and the report carries the
    // dartboard field number, not that of a hexagon.
    QTest::mousePress(&F.View, Qt::RightButton, Qt::NoModifier, QPoint(91, 91));
    EXPECT_EQ(F.Clicks, (std::vector<TClick>{{Qt::RightButton, 59}}));
    QTest::mouseRelease(&F.View, Qt::RightButton, Qt::NoModifier, QPoint(91, 91));
}
