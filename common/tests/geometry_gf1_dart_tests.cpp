/*
 * Checks the fixed marker layouts of two field arrangements, one of 95 diamonds and one of 60
 * fields in six rings. Sample points are compared with known coordinates, while loops over the
 * fields check symmetry, order and spacing. The bounds are then followed through fitting and
 * stretching. For the ring layout the field areas are checked apart from the drawn markers, since
 * they derive from ring radii and not from marker corners.
 */
#include "common/geometry/siro_dart.h"
#include "common/geometry/siro_gf1.h"

#include "platform/delphi/exceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

TEST(GeometryGF1, DiamondsRoundTheirCentres)
{
    const TSiroGF1 G;
    ASSERT_EQ(G.Count(), 95);
    // Field number, then the x and y of its centre.
    const int Some[][3] = {{1, -3, -7}, {30, 0, 0}, {60, -7, -9}, {63, 10, -6}, {94, 6, 8}, {95, -7, 9}};
    for (const auto &S : Some) {
        const float X = float(S[1]), Y = float(S[2]);
        EXPECT_EQ(G.Point(S[0], 0), (TSinglePoint{X, Y}));
        // Corners run clockwise from the left: left, top, right, bottom, each one unit from the
        // centre.
        EXPECT_EQ(G.Point(S[0], 1), (TSinglePoint{X - 1, Y}));
        EXPECT_EQ(G.Point(S[0], 2), (TSinglePoint{X, Y + 1}));
        EXPECT_EQ(G.Point(S[0], 3), (TSinglePoint{X + 1, Y}));
        EXPECT_EQ(G.Point(S[0], 4), (TSinglePoint{X, Y - 1}));
    }
    // The layout is mirror-symmetric about the vertical axis and no two diamonds overlap.
    std::set<std::pair<int, int>> Centres;
    for (int F = 1; F <= 95; ++F)
        Centres.insert({int(G.Point(F, 0).X), int(G.Point(F, 0).Y)});
    // The set merges equal centres, so a size of 95 also proves that no two fields share one.
    ASSERT_EQ(Centres.size(), 95u);
    for (const auto &[X, Y] : Centres) {
        EXPECT_TRUE(Centres.count({-X, Y})) << X << "," << Y;
        for (const auto &[U, V] : Centres) {
            if (U != X || V != Y) {
                // A diamond covers the points within 1 of its centre, measured as |x| + |y|.
                // Centres at least 2 apart in that measure can touch but not overlap, as (0, 0)
                // and (1, 1) do.
                EXPECT_GE(std::abs(U - X) + std::abs(V - Y), 2);
            }
        }
    }
    // Bounds include the corners: field 63 has its centre at x = 10, so its right corner reaches
    // 11.
    EXPECT_EQ(G.MinX(), -11);
    EXPECT_EQ(G.MaxX(), 11);
    EXPECT_EQ(G.MinY(), -10);
    EXPECT_EQ(G.MaxY(), 10);
}

TEST(GeometryGF1, FitAndStretch)
{
    TSiroGF1 G;
    G.FitToRect(0, 0, 440, 100); // 22 x 20: fills the height, centred across
    EXPECT_FLOAT_EQ(G.MinY(), 0);
    EXPECT_FLOAT_EQ(G.MaxY(), 100);
    EXPECT_FLOAT_EQ(G.MinX(), 220 - 55);
    EXPECT_FLOAT_EQ(G.MaxX(), 220 + 55);
    EXPECT_FLOAT_EQ(G.Point(30, 0).X, 220);
    EXPECT_FLOAT_EQ(G.Point(30, 0).Y, 50);
    // The reversed width makes the call a no-op, so MaxX keeps the 275 from the fit.
    G.StretchToRect(0, 0, -1, 10);
    EXPECT_FLOAT_EQ(G.MaxX(), 275);
    // A target of 22 x 20 restores the original scale with the origin at (11, 10); the top corner
    // of field 30 is one unit higher.
    G.StretchToRect(0, 0, 22, 20);
    EXPECT_FLOAT_EQ(G.Point(30, 2).X, 11);
    EXPECT_FLOAT_EQ(G.Point(30, 2).Y, 11);
}

TEST(GeometryDart, AreasOfTheRings)
{
    const TSiroDart D;
    double Sum = 0;
    for (int F = 1; F <= 60; ++F)
        Sum += D.FieldArea(F, 1);
    // The fields divide the whole disc without gap or overlap, so their areas add up to pi * r *
    // r.
    EXPECT_NEAR(Sum, M_PI, 1e-5);

    double Sum2 = 0;
    for (int F = 1; F <= 60; ++F)
        Sum2 += D.FieldArea(F, 2.5f);
    EXPECT_NEAR(Sum2, M_PI * 6.25, 1e-4);

    // The innermost ring reaches 0.039 of the radius and has four fields; for radius 2 that is
    // 0.078.
    EXPECT_FLOAT_EQ(D.FieldArea(57, 2), float(M_PI * 0.078 * 0.078 / 4));
    EXPECT_FLOAT_EQ(D.FieldArea(56, 1), float(M_PI * (0.105 * 0.105 - 0.039 * 0.039) / 8));
    EXPECT_FLOAT_EQ(D.FieldArea(37, 1), float(M_PI * (0.237 * 0.237 - 0.105 * 0.105) / 12));
    EXPECT_FLOAT_EQ(D.FieldArea(36, 1), float(M_PI * (0.421 * 0.421 - 0.237 * 0.237) / 12));
    EXPECT_FLOAT_EQ(D.FieldArea(13, 1), float(M_PI * (0.644 * 0.644 - 0.421 * 0.421) / 12));
    EXPECT_FLOAT_EQ(D.FieldArea(12, 1), float(M_PI * (1 - 0.644 * 0.644) / 12));
    // An unknown field has no area and raises no error, unlike Point.
    for (int F : {0, -1, 61, 1000})
        EXPECT_EQ(D.FieldArea(F, 1), 0.0f) << F;
}

TEST(GeometryDart, RingsOfTheFields)
{
    // Rings are numbered from the centre outwards while fields are numbered from the rim inwards,
    // so ring 1 holds the last fields.
    const struct
    {
        int First, Last, Ring;
        double Outer;
    } Rings[] = {{57, 60, 1, 0.039}, {49, 56, 2, 0.105}, {37, 48, 3, 0.237},
                 {25, 36, 4, 0.421}, {13, 24, 5, 0.644}, {1, 12, 6, 1.0}};
    for (const auto &R : Rings) {
        for (int F = R.First; F <= R.Last; ++F)
            EXPECT_EQ(TSiroDart::RingOf(F), R.Ring) << F;
        EXPECT_DOUBLE_EQ(TSiroDart::RingRadius(R.Ring), R.Outer);
    }
    for (int F : {0, 61})
        EXPECT_EQ(TSiroDart::RingOf(F), 0) << F;
    EXPECT_THROW(TSiroDart::RingRadius(7), ERangeError);
}

TEST(GeometryDart, MarkersRunClockwiseInEachRing)
{
    const TSiroDart D;
    ASSERT_EQ(D.Count(), 60);
    struct TRing
    {
        int First, Size;
    };
    for (const TRing &R : {TRing{1, 12}, {13, 12}, {25, 12}, {37, 12}, {49, 8}, {57, 4}}) {
        double Last = 0, LastRadius = 0;
        for (int F = R.First; F < R.First + R.Size; ++F) {
            const TSinglePoint P = D.Point(F, 0);
            // The arguments are swapped on purpose, which measures the angle from the y axis
            // towards positive x. Field 20 at (-3.18, -3.18) gives -135 degrees, which becomes
            // 225.
            double Angle = std::atan2(P.X, P.Y); // clockwise from the top
            if (Angle < 0) Angle += 2 * M_PI;
            // Last starts at 0, so the first marker of a ring must also lie strictly to the right
            // of the top.
            EXPECT_GT(Angle, Last) << "field " << F;
            Last = Angle;
            const double Radius = std::hypot(P.X, P.Y);
            // Diamonds are left out of the radius comparison, and so is the first square, which
            // has nothing before it.
            if (R.Size == 12 && D.Shape(F) == TSiroDart::dsSquare && LastRadius > 0) {
                EXPECT_NEAR(Radius, LastRadius, 1e-5) << "field " << F;
            }
            if (D.Shape(F) == TSiroDart::dsSquare) LastRadius = Radius;
        }
        EXPECT_LT(Last, 2 * M_PI);
    }
    // Rings of 12 have diamonds on the diagonals, the inner fields are all squares.
    for (int F = 1; F <= 60; ++F)
        EXPECT_EQ(D.Shape(F), F <= 48 && F % 3 == 2 ? TSiroDart::dsDiamond : TSiroDart::dsSquare) << F;
}

TEST(GeometryDart, MarkerCornersAndBounds)
{
    TSiroDart D;
    EXPECT_EQ(D.Point(1, 0), (TSinglePoint{1.43f, 5.5f}));
    // A square has a half side of 0.5 and its corners start at the upper left. A diamond is the
    // same square turned by 45 degrees, hence the 0.707 from its centre to a corner.
    EXPECT_FLOAT_EQ(D.Point(1, 1).X, 0.93f);
    EXPECT_FLOAT_EQ(D.Point(1, 1).Y, 6.0f);
    EXPECT_FLOAT_EQ(D.Point(1, 3).X, 1.93f);
    EXPECT_FLOAT_EQ(D.Point(1, 3).Y, 5.0f);
    EXPECT_EQ(D.Point(20, 0), (TSinglePoint{-3.18f, -3.18f}));
    EXPECT_FLOAT_EQ(D.Point(20, 1).X, -3.18f - 0.707f);
    EXPECT_FLOAT_EQ(D.Point(20, 2).Y, -3.18f + 0.707f);
    EXPECT_FLOAT_EQ(D.Point(20, 3).X, -3.18f + 0.707f);
    EXPECT_FLOAT_EQ(D.Point(20, 4).Y, -3.18f - 0.707f);
    EXPECT_EQ(D.Point(59, 0), (TSinglePoint{-0.5f, -0.5f}));
    EXPECT_FLOAT_EQ(D.MinX(), -6);
    EXPECT_FLOAT_EQ(D.MaxX(), 6);
    EXPECT_FLOAT_EQ(D.MinY(), -6);
    EXPECT_FLOAT_EQ(D.MaxY(), 6);

    // The 12 x 12 layout is scaled by 10 and centred on x = 150, so field 59 at -0.5 lands on 145.
    D.FitToRect(0, 0, 300, 120);
    EXPECT_FLOAT_EQ(D.MinX(), 90);
    EXPECT_FLOAT_EQ(D.MaxX(), 210);
    EXPECT_FLOAT_EQ(D.Point(59, 0).X, 145);
}

TEST(GeometryDart, OwnedByItsParent)
{
    QObject Owner;
    // There is no delete here: the parent destroys the object when it goes out of scope.
    auto *D = new TSiroDart(&Owner);
    EXPECT_EQ(D->parent(), &Owner);
    EXPECT_EQ(Owner.children().size(), 1);
}

} // namespace
