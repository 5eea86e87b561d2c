#include "common/plot/graph2d_mapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TGraph2DMapping Map(TPlotRect r, int n, float lo = -1, float hi = 1)
{
    return TGraph2DMapping(r, n, lo, hi);
}

// Sample 1 on the left edge, sample N on the right edge, integer division in between.
TEST(PlotMapping, IndexToX)
{
    const TGraph2DMapping m101 = Map({0, 0, 100, 50}, 101);
    EXPECT_EQ(m101.IndexToX(-4), 0);
    EXPECT_EQ(m101.IndexToX(1), 0);
    EXPECT_EQ(m101.IndexToX(2), 1);
    EXPECT_EQ(m101.IndexToX(51), 50);
    EXPECT_EQ(m101.IndexToX(101), 100);
    EXPECT_EQ(m101.IndexToX(500), 100);

    const TGraph2DMapping m7 = Map({10, 0, 110, 50}, 7);
    EXPECT_EQ(m7.IndexToX(2), 26); // 10 + 100 div 6
    EXPECT_EQ(m7.IndexToX(6), 93); // 10 + 500 div 6

    // 1,500,000 x 4,000 passes 32 bits: 6e9 div 1,999,999 = 3000.
    const TGraph2DMapping big = Map({0, 0, 4000, 50}, 2000000);
    EXPECT_EQ(big.IndexToX(1500001), 3000);
}

TEST(PlotMapping, PositionToX)
{
    const TGraph2DMapping m = Map({0, 0, 100, 50}, 100);
    EXPECT_EQ(m.PositionToX(0), 0);
    EXPECT_EQ(m.PositionToX(10), 10);   // 10 / 99 * 100 = 10.1
    EXPECT_EQ(m.PositionToX(98.9), 99); // 99.9
    EXPECT_EQ(m.PositionToX(99), 100);  // from N - 1 on: the right edge
    EXPECT_EQ(m.PositionToX(-3), -3);   // -3.03, cut towards zero
    EXPECT_EQ(Map({20, 0, 20, 50}, 100).PositionToX(50), 20);
}

// T + Trunc((max - v) / (max - min) * (B - T)), clamped; the middle when the arithmetic fails.
TEST(PlotMapping, ValueToY)
{
    const TGraph2DMapping m = Map({0, 10, 100, 110}, 100);
    EXPECT_EQ(m.ValueToY(1), 10);
    EXPECT_EQ(m.ValueToY(0), 60);
    EXPECT_EQ(m.ValueToY(-1), 110);
    EXPECT_EQ(m.ValueToY(0.333), 43);  // 33.35
    EXPECT_EQ(m.ValueToY(-0.333), 76); // 66.65
    EXPECT_EQ(m.ValueToY(7), 10);
    EXPECT_EQ(m.ValueToY(-7), 110);
    EXPECT_EQ(m.ValueToY(std::numeric_limits<double>::infinity()), 60);
    EXPECT_EQ(m.ValueToY(std::nan("")), 60);
    EXPECT_EQ(m.ValueToY(1e300), 10);
}

TEST(PlotMapping, BackFromPixels)
{
    const TGraph2DMapping m = Map({0, 0, 100, 50}, 101);
    EXPECT_EQ(m.XToPosition(-5), 1);
    EXPECT_EQ(m.XToPosition(0), 1);
    EXPECT_DOUBLE_EQ(m.XToPosition(25), 26);
    EXPECT_DOUBLE_EQ(m.XToPosition(33), 34);
    EXPECT_EQ(m.XToPosition(100), 101);
    EXPECT_EQ(m.XToPosition(130), 101);

    EXPECT_FLOAT_EQ(m.YToValueInRect(-1), 1);
    EXPECT_FLOAT_EQ(m.YToValueInRect(0), 1);
    EXPECT_FLOAT_EQ(m.YToValueInRect(25), 0);
    EXPECT_FLOAT_EQ(m.YToValueInRect(10), 0.6f);
    EXPECT_FLOAT_EQ(m.YToValueInRect(50), -1);
    EXPECT_FLOAT_EQ(m.YToValueInRect(51), -1);
    EXPECT_FLOAT_EQ(Map({0, 5, 100, 5}, 101).YToValueInRect(5), -1); // no height
}

// The sample lookup that limits a paint to the columns it covers agrees with IndexToX.
TEST(PlotMapping, FirstSampleAtOrRightOf)
{
    for (const int n : {2, 3, 7, 100, 1000, 4999}) {
        for (const TPlotRect r : {TPlotRect{0, 0, 100, 10}, TPlotRect{13, 0, 511, 10}, TPlotRect{5, 0, 6, 10}}) {
            const TGraph2DMapping m = Map(r, n);
            for (int x = r.Left - 3; x <= r.Right + 3; ++x) {
                int expected = 1;
                while (expected <= n && m.IndexToX(expected) < x)
                    ++expected;
                ASSERT_EQ(m.FirstSampleAtOrRightOf(x), expected) << "n=" << n << " x=" << x;
            }
        }
    }
}

} // namespace
