/*
 * Builds combs of hexagonal fields from the layout table and compares their points, neighbours,
 * bounds and areas with values worked out by hand. The seven-field comb gives exact numbers to
 * check against, and a parameterised suite then applies general rules to the seven layouts. The
 * later cases transform a comb and look at points and bounds together, since both have to move in
 * step. Degenerate rectangles must leave a comb as it was, and layouts that contradict themselves
 * must be refused when the comb is built.
 */
#include "common/geometry/siro_comb.h"

#include "platform/delphi/exceptions.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A hexagon of circumradius 1 standing on a corner is sqrt(3) wide, which is also the distance
// between the centres of two neighbours.
const double S3 = std::sqrt(3.0);
// Points are stored in single precision while the expected values are computed in double, so exact
// equality would fail on rounding.
const double Tol = 1e-5;

// Resolution is the index into the layout table, 0 to 6, not a number of fields: 1 gives 7 fields
// and 2 gives 19.
TSiroComb MakeComb(int Resolution)
{
    return TSiroComb(CombLayouts[Resolution]);
}

void ExpectPoint(const TSinglePoint &P, double X, double Y, const char *What)
{
    EXPECT_NEAR(P.X, X, Tol) << What;
    EXPECT_NEAR(P.Y, Y, Tol) << What;
}

TEST(GeometryComb, SevenFieldCentresAndCorners)
{
    // Y grows upwards and fields are numbered from the top row down, left to right. Point 0 is the
    // centre; corners 1 to 6 run clockwise from the upper left, so corner 2 is the top. Field 5,
    // point 3 is therefore (S3 + S3/2, 0 + 0.5).
    const TSiroComb C = MakeComb(1);
    ASSERT_EQ(C.Count(), 7);
    const double Centres[7][2] = {{-S3 / 2, 1.5}, {S3 / 2, 1.5},   {-S3, 0},      {0, 0},
                                  {S3, 0},        {-S3 / 2, -1.5}, {S3 / 2, -1.5}};
    const double Unit[7][2] = {{0, 0}, {-S3 / 2, 0.5}, {0, 1}, {S3 / 2, 0.5}, {S3 / 2, -0.5}, {0, -1}, {-S3 / 2, -0.5}};
    for (int H = 1; H <= 7; ++H) {
        for (int K = 0; K <= 6; ++K)
            ExpectPoint(C.Point(H, K), Centres[H - 1][0] + Unit[K][0], Centres[H - 1][1] + Unit[K][1],
                        qPrintable(QStringLiteral("field %1 point %2").arg(H).arg(K)));
    }
    EXPECT_EQ(C.CenterHex(), 4);
    EXPECT_EQ(C.Point(4, 0), (TSinglePoint{0, 0}));
    // The outermost centres lie at S3 across and 1.5 up; half a width and one corner height are
    // added: S3 + S3/2 = 1.5 * S3 and 1.5 + 1 = 2.5.
    EXPECT_NEAR(C.MinX(), -1.5 * S3, Tol);
    EXPECT_NEAR(C.MaxX(), 1.5 * S3, Tol);
    EXPECT_FLOAT_EQ(C.MinY(), -2.5);
    EXPECT_FLOAT_EQ(C.MaxY(), 2.5);
}

TEST(GeometryComb, SevenFieldNeighbours)
{
    const TSiroComb C = MakeComb(1);
    // Directions run clockwise from the upper left, and 0 means that no field lies there. For the
    // middle field 4 they give 1, 2, 5, 7, 6, 3.
    const int Expected[7][6] = {
        {0, 0, 2, 4, 3, 0}, {0, 0, 0, 5, 4, 1}, {0, 1, 4, 6, 0, 0}, {1, 2, 5, 7, 6, 3},
        {2, 0, 0, 0, 7, 4}, {3, 4, 7, 0, 0, 0}, {4, 5, 0, 0, 0, 6},
    };
    for (int H = 1; H <= 7; ++H)
        for (int D = 1; D <= 6; ++D)
            EXPECT_EQ(C.GetNeighbor(H, D), Expected[H - 1][D - 1]) << "field " << H << " direction " << D;
}

// Checks that hold for every layout: numbering by rows, the middle field at the origin,
// point symmetry, and neighbours one hexagon apart sharing the edge between corners d, d + 1.
class GeometryCombLayouts : public ::testing::TestWithParam<int>
{
};

TEST_P(GeometryCombLayouts, Structure)
{
    const TCombLayout &L = CombLayouts[GetParam()];
    const TSiroComb C(L);
    const int Counts[7] = {1, 7, 19, 37, 61, 103, 241};
    ASSERT_EQ(C.Count(), Counts[GetParam()]);
    EXPECT_EQ(C.Rows(), L.Rows);
    EXPECT_EQ(C.Cols(), L.Cols);

    // Total is the number a field must have if numbering simply runs through the rows; grid, row
    // and column lookups have to agree with it in both directions.
    int Total = 0;
    for (int I = 1; I <= L.Rows; ++I) {
        for (int K = 0; K < L.RowCount[I]; ++K) {
            ++Total;
            EXPECT_EQ(C.Grid(I, L.FirstCol[I] + K), Total);
            EXPECT_EQ(C.RowOf(Total), I);
            EXPECT_EQ(C.ColOf(Total), L.FirstCol[I] + K);
        }
    }
    EXPECT_EQ(Total, C.Count());

    const int Mid = C.CenterHex();
    EXPECT_EQ(Mid, (C.Count() + 1) / 2);
    ExpectPoint(C.Point(Mid, 0), 0, 0, "middle field");
    // Rows lie 1.5 apart and are centred on zero. Five rows put the top centre at 1.5 * 4 / 2 = 3,
    // and its top corner adds 1, giving 4.
    EXPECT_NEAR(C.MaxY(), 1.5 * (L.Rows - 1) / 2 + 1, Tol);
    EXPECT_NEAR(C.MinY(), -C.MaxY(), Tol);
    EXPECT_NEAR(C.MinX(), -C.MaxX(), Tol);

    for (int H = 1; H <= C.Count(); ++H) {
        // Point symmetry shows in the numbers as well: H and Count + 1 - H are mirrored, such as
        // fields 1 and 7 of seven.
        const TSinglePoint P = C.Point(H, 0), Q = C.Point(C.Count() + 1 - H, 0);
        ExpectPoint(Q, -P.X, -P.Y, "mirrored field");
        // Before any refinement both mappings between old and new numbers are the identity.
        EXPECT_EQ(C.OriginOf(H), H);
        EXPECT_EQ(C.GetInterpoledHex(H), H);
        for (int D = 1; D <= 6; ++D) {
            const int G = C.GetNeighbor(H, D);
            if (G == 0) continue;
            // The way back is the opposite direction, three steps on: direction 5 returns by 8,
            // which wraps to 2.
            EXPECT_EQ(C.GetNeighbor(G, TSiroComb::WrapDirection(D + 3)), H);
            // The two fields run along their common edge in opposite senses. From field 4 in
            // direction 3 to field 5, corner 3 of field 4 and corner 1 of field 5 are both (S3/2,
            // 0.5).
            ExpectPoint(C.Point(G, TSiroComb::WrapDirection(D + 4)), C.Point(H, D).X, C.Point(H, D).Y, "edge start");
            const int D1 = TSiroComb::WrapDirection(D + 1);
            ExpectPoint(C.Point(G, TSiroComb::WrapDirection(D + 3)), C.Point(H, D1).X, C.Point(H, D1).Y, "edge end");
            const double DX = C.Point(G, 0).X - P.X, DY = C.Point(G, 0).Y - P.Y;
            EXPECT_NEAR(std::hypot(DX, DY), S3, Tol);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllResolutions, GeometryCombLayouts, ::testing::Range(0, 7));

TEST(GeometryComb, WrapDirection)
{
    // Results lie in 1 to 6, not 0 to 5, so 0 and 12 both become 6. Negative input needs care
    // because the C++ remainder keeps the sign: -7 must give 5.
    const int Cases[][2] = {{0, 6}, {1, 1}, {2, 2},  {3, 3},  {4, 4},  {5, 5}, {6, 6},
                            {7, 1}, {9, 3}, {12, 6}, {-1, 5}, {-6, 6}, {-7, 5}};
    for (const auto &C : Cases)
        EXPECT_EQ(TSiroComb::WrapDirection(C[0]), C[1]) << C[0];
}

TEST(GeometryComb, CornerValuesAverageTheFieldsMeetingThere)
{
    TSiroComb C = MakeComb(1);
    for (int H = 1; H <= 7; ++H)
        C.Values(H) = float(H);
    // Corner d touches the neighbours in directions d - 1 and d. The divisor counts just the
    // fields that exist, so a corner on the rim is not pulled towards zero.
    EXPECT_FLOAT_EQ(C.GetCornerValue(4, 1), (4 + 1 + 3) / 3.0f); // upper left: fields 1 and 3
    EXPECT_FLOAT_EQ(C.GetCornerValue(4, 4), (4 + 7 + 5) / 3.0f); // lower right: fields 7 and 5
    EXPECT_FLOAT_EQ(C.GetCornerValue(1, 3), (1 + 2) / 2.0f);     // upper right: field 2 only
    EXPECT_FLOAT_EQ(C.GetCornerValue(1, 2), 1);                  // outer top corner: alone
    EXPECT_FLOAT_EQ(C.GetCornerValue(6, 5), 6);
}

TEST(GeometryComb, AreaFollowsScaling)
{
    TSiroComb C = MakeComb(2);
    // A regular hexagon of side 1 has the area 3 * sqrt(3) / 2, about 2.598.
    for (int H = 1; H <= C.Count(); ++H)
        EXPECT_NEAR(C.Area(H), 3 * S3 / 2, Tol);
    // The area grows by |2 * -3| = 6. The negative factor reverses the sense of the corners, and
    // the area must still come out positive.
    C.Scale(2, -3);
    for (int H = 1; H <= C.Count(); ++H)
        EXPECT_NEAR(C.Area(H), 6 * 3 * S3 / 2, 1e-4);
}

TEST(GeometryComb, ScaleAndTranslateMoveBoundsWithPoints)
{
    TSiroComb C = MakeComb(1);
    // Negative factors swap the lower and upper bounds, so they must be put back in order and not
    // merely multiplied.
    C.Scale(-2, -1);
    EXPECT_NEAR(C.MinX(), -3 * S3, Tol);
    EXPECT_NEAR(C.MaxX(), 3 * S3, Tol);
    EXPECT_FLOAT_EQ(C.MinY(), -2.5);
    EXPECT_FLOAT_EQ(C.MaxY(), 2.5);
    ExpectPoint(C.Point(1, 0), S3, -1.5, "field 1 after scaling");
    ExpectPoint(C.Point(1, 2), S3, -2.5, "top corner turned bottom");

    C.Translate(10, -5);
    EXPECT_NEAR(C.MinX(), 10 - 3 * S3, Tol);
    EXPECT_NEAR(C.MaxX(), 10 + 3 * S3, Tol);
    EXPECT_FLOAT_EQ(C.MinY(), -7.5);
    EXPECT_FLOAT_EQ(C.MaxY(), -2.5);
    ExpectPoint(C.Point(1, 0), 10 + S3, -6.5, "field 1 after moving");
    ExpectPoint(C.Point(4, 0), 10, -5, "middle field after moving");
}

TEST(GeometryComb, RadialScaleGrowsWithDistance)
{
    TSiroComb C = MakeComb(1);
    C.RadialScale(0.5, 2);
    ExpectPoint(C.Point(4, 0), 0, 0, "origin");
    ExpectPoint(C.Point(4, 2), 0, 2, "distance 1 takes Outer");
    // The factor is linear in the distance from the origin, Inner + (Outer - Inner) * r. Field 5
    // lies at r = sqrt(3), so it is moved by 0.5 + 1.5 * 1.732, about 3.098.
    const double F5 = 0.5 + S3 * 1.5;
    ExpectPoint(C.Point(5, 0), S3 * F5, 0, "field 5 centre");
    // Bounds are recomputed: the top corners of fields 1 and 2 lie at distance sqrt(7).
    EXPECT_NEAR(C.MaxY(), 2.5 * (0.5 + 1.5 * std::sqrt(7.0)), 1e-4);

    TSiroComb U = MakeComb(1);
    // With both factors 1 no point may drift, so no tolerance is allowed here.
    U.RadialScale(1, 1);
    for (int H = 1; H <= 7; ++H)
        for (int K = 0; K <= 6; ++K)
            EXPECT_EQ(U.Point(H, K), MakeComb(1).Point(H, K));
}

TEST(GeometryComb, StretchToRectMapsBoundsOntoTheRectangle)
{
    TSiroComb C = MakeComb(1);
    C.StretchToRect(0, 0, 100, 40);
    EXPECT_FLOAT_EQ(C.MinX(), 0);
    EXPECT_FLOAT_EQ(C.MaxX(), 100);
    EXPECT_FLOAT_EQ(C.MinY(), 0);
    EXPECT_FLOAT_EQ(C.MaxY(), 40);
    ExpectPoint(C.Point(4, 0), 50, 20, "middle");
    // Across, 100 is spread over 3 * S3, so the S3/2 by which field 1 lies left of the middle
    // becomes 100/6, and its x is about 33.33.
    ExpectPoint(C.Point(1, 2), 50 - 100 / 6.0, 40, "top corner of field 1");

    const TSiroComb Before = C;
    // Zero width, reversed width, zero height and reversed height, in that order: each call must
    // be ignored entirely.
    for (const auto &R : {std::array<double, 4>{10, 0, 10, 5}, {10, 0, 5, 5}, {0, 5, 10, 5}, {0, 5, 10, 1}}) {
        C.StretchToRect(R[0], R[1], R[2], R[3]);
        EXPECT_EQ(C.MinX(), Before.MinX());
        EXPECT_EQ(C.MaxY(), Before.MaxY());
        EXPECT_EQ(C.Point(1, 1), Before.Point(1, 1));
    }
}

TEST(GeometryComb, StretchWithoutExtentLeavesThePointsFinite)
{
    TSiroComb C = MakeComb(1);
    C.Scale(0, 1); // every x becomes 0: no horizontal mapping exists
    C.StretchToRect(0, 0, 10, 10);
    C.FitToUnitRect();
    for (int H = 1; H <= 7; ++H)
        for (int K = 0; K <= 6; ++K) {
            EXPECT_EQ(C.Point(H, K).X, 0.0f);
            EXPECT_TRUE(std::isfinite(C.Point(H, K).Y));
        }
    // The height could still be mapped, yet 2.5 is the untouched value: without a width, y is left
    // alone too.
    EXPECT_FLOAT_EQ(C.MaxY(), 2.5);
}

TEST(GeometryComb, FitToRectKeepsAspectAndCentres)
{
    // Width 3 sqrt 3 and height 5: a flipped layout in the unit square touches left and right.
    TSiroComb C = MakeComb(1);
    C.Scale(1, -1);
    C.FitToUnitRect();
    // The width 3 * S3 fills -1 to 1, a scale of about 0.385, so half the height becomes 2.5 *
    // 0.385, about 0.962.
    const double H = 5 / (3 * S3);
    EXPECT_FLOAT_EQ(C.MinX(), -1);
    EXPECT_FLOAT_EQ(C.MaxX(), 1);
    EXPECT_NEAR(C.MinY(), -H, Tol);
    EXPECT_NEAR(C.MaxY(), H, Tol);
    ExpectPoint(C.Point(4, 0), 0, 0, "middle");
    ExpectPoint(C.Point(1, 0), -1 / 3.0, -1.5 * 2 / (3 * S3), "field 1 below the middle after flipping");

    TSiroComb Wide = MakeComb(1);
    Wide.FitToRect(0, 0, 100, 10);
    // Here the height decides: 10 / 5 is a scale of 2, giving a width of about 10.39 centred on
    // 50.
    const double W = 10 * 3 * S3 / 5;
    EXPECT_NEAR(Wide.MinX(), 50 - W / 2, 1e-4);
    EXPECT_NEAR(Wide.MaxX(), 50 + W / 2, 1e-4);
    EXPECT_FLOAT_EQ(Wide.MinY(), 0);
    EXPECT_FLOAT_EQ(Wide.MaxY(), 10);
}

TEST(GeometryComb, LayoutsThatDoNotFitAreRefused)
{
    TCombLayout L = CombLayouts[2];
    L.Count = 20; // one field more than the rows hold
    EXPECT_THROW(TSiroComb{L}, ERangeError);
    L = CombLayouts[6];
    L.Count = 242;
    EXPECT_THROW(TSiroComb{L}, ERangeError);
    L = CombLayouts[1];
    L.FirstCol[3] = 3; // last row would reach column 4 of 3
    EXPECT_THROW(TSiroComb{L}, ERangeError);
    // Start again from an intact layout so that the row count is the one thing wrong.
    L = CombLayouts[1];
    L.Rows = 34;
    EXPECT_THROW(TSiroComb{L}, ERangeError);
}

} // namespace
