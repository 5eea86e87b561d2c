#include "common/geometry/siro_comb.h"

#include "platform/delphi/exceptions.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const double S3 = std::sqrt(3.0);
const double Tol = 1e-5;

TSiroComb Refined(int Resolution)
{
    TSiroComb C(CombLayouts[Resolution]);
    C.Refine();
    return C;
}

TEST(GeometryRefine, FieldCountsAndGrid)
{
    // Refining a hexagon of radius k gives one of radius 2k: 3 * 2k * (2k + 1) + 1 fields.
    const int Expected[7][3] = {{1, 1, 1},     {19, 5, 5},    {61, 9, 9},   {127, 13, 13},
                                {217, 17, 17}, {375, 21, 25}, {909, 33, 37}};
    for (int R = 0; R <= 6; ++R) {
        const TSiroComb C = Refined(R);
        EXPECT_EQ(C.Count(), Expected[R][0]) << "resolution " << R;
        EXPECT_EQ(C.Rows(), Expected[R][1]) << "resolution " << R;
        EXPECT_EQ(C.Cols(), Expected[R][2]) << "resolution " << R;
    }
}

// The refined 7 and 19 layouts are the 19 and 61 layouts at half size, cell for cell.
TEST(GeometryRefine, RefinedLayoutsMatchTheNextHexagonAtHalfSize)
{
    for (const auto &Pair : {std::pair{1, 2}, std::pair{2, 4}}) {
        const TSiroComb C = Refined(Pair.first);
        const TSiroComb Next(CombLayouts[Pair.second]);
        ASSERT_EQ(C.Count(), Next.Count());
        for (int Row = 1; Row <= TSiroComb::GridRows; ++Row)
            for (int Col = 1; Col <= TSiroComb::GridCols; ++Col)
                ASSERT_EQ(C.Grid(Row, Col), Next.Grid(Row, Col)) << Row << "," << Col;
        for (int H = 1; H <= C.Count(); ++H) {
            for (int K = 0; K <= 6; ++K) {
                EXPECT_NEAR(C.Point(H, K).X, Next.Point(H, K).X / 2, Tol) << H << "/" << K;
                EXPECT_NEAR(C.Point(H, K).Y, Next.Point(H, K).Y / 2, Tol) << H << "/" << K;
            }
            for (int D = 1; D <= 6; ++D)
                EXPECT_EQ(C.GetNeighbor(H, D), Next.GetNeighbor(H, D));
        }
        EXPECT_NEAR(C.MaxX(), Next.MaxX() / 2, Tol);
        EXPECT_NEAR(C.MinY(), Next.MinY() / 2, Tol);
    }
}

// In every refined layout each field is a regular hexagon of circumradius 0.5 standing on the
// grid, neighbours one half-hexagon apart; fields of the old layout keep their centres.
class GeometryRefineLayouts : public ::testing::TestWithParam<int>
{
};

TEST_P(GeometryRefineLayouts, HalfSizeHexagonsOnAConsistentGrid)
{
    const TSiroComb Old(CombLayouts[GetParam()]);
    const TSiroComb C = Refined(GetParam());
    const double Unit[7][2] = {{0, 0}, {-S3 / 2, 0.5}, {0, 1}, {S3 / 2, 0.5}, {S3 / 2, -0.5}, {0, -1}, {-S3 / 2, -0.5}};
    for (int H = 1; H <= C.Count(); ++H) {
        ASSERT_EQ(C.Grid(C.RowOf(H), C.ColOf(H)), H);
        const TSinglePoint P = C.Point(H, 0);
        for (int K = 1; K <= 6; ++K) {
            EXPECT_NEAR(C.Point(H, K).X, P.X + Unit[K][0] / 2, Tol) << H << "/" << K;
            EXPECT_NEAR(C.Point(H, K).Y, P.Y + Unit[K][1] / 2, Tol) << H << "/" << K;
        }
        EXPECT_NEAR(C.Area(H), 3 * S3 / 8, Tol);
        for (int D = 1; D <= 6; ++D) {
            const int G = C.GetNeighbor(H, D);
            if (G == 0) continue;
            const TSinglePoint Q = C.Point(G, 0);
            EXPECT_NEAR(Q.X - P.X, (Unit[D][0] + Unit[TSiroComb::WrapDirection(D + 1)][0]) / 2, Tol);
            EXPECT_NEAR(Q.Y - P.Y, (Unit[D][1] + Unit[TSiroComb::WrapDirection(D + 1)][1]) / 2, Tol);
        }
    }
    for (int H = 1; H <= Old.Count(); ++H) {
        const int N = C.GetInterpoledHex(H);
        EXPECT_EQ(C.OriginOf(N), H);
        EXPECT_EQ(C.Point(N, 0), Old.Point(H, 0));
    }
    EXPECT_EQ(C.GetInterpoledHex(Old.CenterHex()), C.CenterHex());
}

INSTANTIATE_TEST_SUITE_P(AllResolutions, GeometryRefineLayouts, ::testing::Range(0, 7));

TEST(GeometryRefine, ValuesAndOrigins)
{
    TSiroComb C(CombLayouts[1]);
    for (int H = 1; H <= 7; ++H) {
        C.Values(H) = float(H * H);
        C.Values2(H) = float(-H);
    }
    C.Refine();
    // The refined 7 layout, row by row (old numbers): 1 (1|2) 2 / (1|3) (1|4) (2|4) (2|5) /
    // 3 (3|4) 4 (4|5) 5 / (3|6) (4|6) (4|7) (5|7) / 6 (6|7) 7.
    const int Origin[19] = {1, 1, 2, 1, 1, 2, 2, 3, 3, 4, 4, 5, 3, 4, 4, 5, 6, 6, 7};
    const float Value[19] = {1,     2.5f, 4,     5,  8.5f,  10, 14.5f, 9,     12.5f, 16,
                             20.5f, 25,   22.5f, 26, 32.5f, 37, 36,    42.5f, 49};
    for (int H = 1; H <= 19; ++H) {
        EXPECT_EQ(C.OriginOf(H), Origin[H - 1]) << H;
        EXPECT_FLOAT_EQ(C.Values(H), Value[H - 1]) << H;
    }
    const int Copies[7] = {1, 3, 8, 10, 12, 17, 19};
    for (int H = 1; H <= 7; ++H)
        EXPECT_EQ(C.GetInterpoledHex(H), Copies[H - 1]);
    EXPECT_EQ(C.GetInterpoledHex(4), 10);
    EXPECT_EQ(C.CenterHex(), 10);

    // The other two value arrays are not carried over.
    EXPECT_FLOAT_EQ(C.Values2(7), -7);
    EXPECT_THROW(C.Values2(8), ERangeError);
    EXPECT_THROW(C.Values3(8), ERangeError);
    EXPECT_NO_THROW(C.Values(19));
    EXPECT_THROW(C.Values(20), ERangeError);
}

// Refining works on the points as they stand: it commutes with a flip and fit done before.
TEST(GeometryRefine, FollowsEarlierTransformations)
{
    TSiroComb C(CombLayouts[1]);
    C.Scale(1, -1);
    C.FitToRect(0, 0, 200, 100);
    const TSiroComb Old = C;
    C.Refine();

    // The map the flip and fit made, read off the unrefined fields 4 (origin), 5 and 1.
    const double X0 = Old.Point(4, 0).X, Y0 = Old.Point(4, 0).Y;
    const double KX = (Old.Point(5, 0).X - X0) / S3, KY = (Old.Point(1, 0).Y - Y0) / 1.5;
    const TSiroComb Plain = Refined(1);
    for (int H = 1; H <= C.Count(); ++H)
        for (int K = 0; K <= 6; ++K) {
            EXPECT_NEAR(C.Point(H, K).X, X0 + KX * Plain.Point(H, K).X, 1e-4) << H << "/" << K;
            EXPECT_NEAR(C.Point(H, K).Y, Y0 + KY * Plain.Point(H, K).Y, 1e-4) << H << "/" << K;
        }
    EXPECT_NEAR(C.MinY(), Y0 - KY * Plain.MinY(), 1e-4);

    double Total = 0, OldTotal = 0;
    for (int H = 1; H <= C.Count(); ++H)
        Total += C.Area(H);
    for (int H = 1; H <= Old.Count(); ++H)
        OldTotal += Old.Area(H);
    EXPECT_NEAR(Total, OldTotal * 19 / 28, 1e-2); // 19 quarter-size fields for 7
}

TEST(GeometryRefine, SmallLayoutsRefineAgainWithinTheCapacities)
{
    TSiroComb C(CombLayouts[1]);
    C.Refine();
    C.Refine();
    EXPECT_EQ(C.Count(), 61);
    C.Refine();
    EXPECT_EQ(C.Count(), 217);
    C.Refine();
    EXPECT_EQ(C.Count(), 817);
    EXPECT_EQ(C.Rows(), 33);
}

// Refining a refined layout once more would run past the fixed capacities; it is refused and
// the layout stays as it was.
TEST(GeometryRefine, RefiningPastTheCapacitiesIsRefused)
{
    for (int R : {5, 6}) {
        TSiroComb C = Refined(R);
        const int Count = C.Count(), Rows = C.Rows();
        const TSinglePoint Corner = C.Point(Count, 6);
        const float MaxX = C.MaxX();
        EXPECT_THROW(C.Refine(), ERangeError) << "resolution " << R;
        EXPECT_EQ(C.Count(), Count);
        EXPECT_EQ(C.Rows(), Rows);
        EXPECT_EQ(C.Point(Count, 6), Corner);
        EXPECT_EQ(C.MaxX(), MaxX);
        EXPECT_EQ(C.Grid(C.RowOf(Count), C.ColOf(Count)), Count);
        EXPECT_NO_THROW(C.Values(Count));
    }
}

} // namespace
