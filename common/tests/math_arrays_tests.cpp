/*
 * Pins the results of the array helpers on short curves whose answers can be worked out by hand.
 * Data goes in as a raw pointer with a count, and several helpers overwrite that buffer, so a test
 * that calls some in a row compares each result with what the step before left. Positions that
 * come back count from one, while the vectors here are indexed from zero.
 */
#include "common/math/array_ops.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Curve = std::vector<float>;

TEST(MathArrays, SortWithIndexIsStableAndMovesTheIndices)
{
    Curve values{3, 1, 2, 1, 3};
    // The two 1s carry 2 and 4, the two 3s carry 1 and 5. An unstable sort could swap either pair
    // and still give the right values, so only the indices prove stability.
    std::vector<int> indices{1, 2, 3, 4, 5};
    SortWithIndex(values.data(), indices.data(), 5);
    EXPECT_EQ(values, (Curve{1, 1, 2, 3, 3}));
    EXPECT_EQ(indices, (std::vector<int>{2, 4, 3, 1, 5}));

    Curve single{7};
    std::vector<int> index{9};
    SortWithIndex(single.data(), index.data(), 1);
    EXPECT_EQ(index[0], 9);
}

TEST(MathArrays, ExtremaGiveTheFirstOccurrenceCountedFromOne)
{
    const struct
    {
        Curve values;
        float min, max;
        // Of equal extremes the earlier one counts: {4, 2, 2, 7} has its minimum at sample 2, not
        // 3.
        int minIndex, maxIndex;
    } cases[] = {
        {{1, 5, 5}, 1, 5, 1, 2}, {{4, 2, 2, 7}, 2, 7, 2, 4}, {{2, -3, 5, -3, 5}, -3, 5, 2, 3},
        {{-8}, -8, -8, 1, 1},    {{6, 6, 6}, 6, 6, 1, 1},
    };
    for (const auto &c : cases) {
        const int count = int(c.values.size());
        int index = 0;
        EXPECT_FLOAT_EQ(FindMax(c.values.data(), count, index), c.max);
        EXPECT_EQ(index, c.maxIndex);
        // The index still holds the position of the maximum here, so FindMin has to overwrite it.
        EXPECT_FLOAT_EQ(FindMin(c.values.data(), count, index), c.min);
        EXPECT_EQ(index, c.minIndex);
        float min = 0, max = 0;
        int minIndex = 0, maxIndex = 0;
        FindMinMax(c.values.data(), count, min, max, minIndex, maxIndex);
        EXPECT_EQ(min, c.min);
        EXPECT_EQ(max, c.max);
        EXPECT_EQ(minIndex, c.minIndex);
        EXPECT_EQ(maxIndex, c.maxIndex);
    }
}

TEST(MathArrays, ExtremaOfAnEmptyArrayReadNothing)
{
    int index = 0;
    EXPECT_FLOAT_EQ(FindMax(nullptr, 0, index), 0);
    // The index becomes 1 even without samples, so a caller cannot tell an empty array by it.
    EXPECT_EQ(index, 1);
    EXPECT_FLOAT_EQ(SignalRange(nullptr, 0), 0);
}

TEST(MathArrays, MeanValueSumsInDouble)
{
    const Curve values{1, 2, 4, 5};
    EXPECT_FLOAT_EQ(MeanValue(values.data(), 4), 3);
    EXPECT_FLOAT_EQ(MeanValue(values.data(), 1), 1);
    EXPECT_EQ(MeanValue(values.data(), 0), 0);
    EXPECT_EQ(MeanValue(nullptr, -1), 0);
    // In float, 1e8 + 1 + 1 ... would lose every 1; in double the mean keeps them.
    Curve big(1001, 1.0f);
    big[0] = 1e8f;
    EXPECT_FLOAT_EQ(MeanValue(big.data(), 1001), float((1e8 + 1000.0) / 1001.0));
}

TEST(MathArrays, SignalRangeDoublesTheLargerSideAcrossZero)
{
    const struct
    {
        Curve values;
        // A range counts as crossing only with samples on both sides of zero: {-1, 3} gives 2 x 3
        // = 6, while {0, 3} gives the plain 3.
        float expected;
    } cases[] = {
        {{-1, 3}, 6}, {{1, 3}, 2}, {{-4, 1}, 8}, {{-3, -1}, 2}, {{0, 3}, 3}, {{2, 2}, 0},
    };
    for (const auto &c : cases)
        EXPECT_FLOAT_EQ(SignalRange(c.values.data(), int(c.values.size())), c.expected);
}

TEST(MathArrays, RemoveMeanAndAcRms)
{
    Curve values{1, 2, 3, 6};
    RemoveMean(values.data(), 4);
    EXPECT_EQ(values, (Curve{-2, -1, 0, 3}));

    Curve sweep{2, 4, 4, 4, 5, 5, 7, 9}; // mean 5, squared deviations sum to 32
    // The divisor is the count, not count - 1: sqrt(32 / 8) = 2. The mean is also taken out of the
    // caller's buffer, as the next check shows.
    EXPECT_FLOAT_EQ(AcRms(sweep.data(), 8), 2);
    EXPECT_EQ(sweep, (Curve{-3, -1, -1, -1, 0, 0, 2, 4}));

    // A single sample comes back as it is, sign included, and keeps its mean.
    Curve one{-7};
    EXPECT_FLOAT_EQ(AcRms(one.data(), 1), -7);
    EXPECT_EQ(one[0], -7);
    EXPECT_FLOAT_EQ(AcRms(nullptr, 0), 0);
    EXPECT_FLOAT_EQ(AcRms(nullptr, -2), 0);
}

TEST(MathArrays, ElementWiseOperations)
{
    Curve values{1, -2, 3};
    NegateArray(values.data(), 3);
    EXPECT_EQ(values, (Curve{-1, 2, -3}));
    ScaleArray(values.data(), 3, 2.5f);
    EXPECT_EQ(values, (Curve{-2.5f, 5, -7.5f}));
    const Curve add{0.5f, 1, 10};
    // The sum goes into the second array; with a count of 2 the 10 is left out.
    AddArray(add.data(), values.data(), 2);
    EXPECT_EQ(values, (Curve{-2, 6, -7.5f}));
}

TEST(MathArrays, ShiftArrayLeftRepeatsTheLastValue)
{
    const struct
    {
        int n;
        Curve expected;
    } cases[] = {
        {2, {3, 4, 5, 5, 5}}, {4, {5, 5, 5, 5, 5}},  {10, {5, 5, 5, 5, 5}}, // at most count - 1 places
        {0, {1, 2, 3, 4, 5}}, {-1, {1, 2, 3, 4, 5}},
    };
    for (const auto &c : cases) {
        Curve values{1, 2, 3, 4, 5};
        ShiftArrayLeft(values.data(), 5, c.n);
        EXPECT_EQ(values, c.expected) << c.n;
    }
}

} // namespace
