#pragma once

// Statistics over sample arrays: regression line, median and correlation. Sample indices
// count from 1.

#include <cstdint>

// A value with the sample or block it belongs to (1-based, 0 when none).
struct TIndexedValue
{
    float Value = 0;
    int32_t Pos = 0;

    bool operator==(const TIndexedValue &) const = default;
};

// The least-squares line y = slope * x + intercept through count points; both 0 for fewer
// than 2 points or x values without spread (|n Sxx - Sx^2| < 1e-20).
void LinearRegression(const float *x, const float *y, int count, float &slope, float &intercept);

// The median of values[index .. index + count - 1], and in medianIndex the sample it comes
// from. Count <= 1 gives sample index; count 2 the mean of both with index; an even count
// the mean of the two middle values with the sample of the lower one.
float FindMedian(const float *values, int index, int count, int &medianIndex);

// The median pair of pairs[index .. index + count - 1]: one pair gives itself, two the mean of
// both values with the first pair's position; otherwise the pairs in order of value (equal
// values in order of position, NaN last), the middle one for an odd count, for an even count
// the mean of the two middle values with the position of the lower one. Reorders the window;
// count < 1 gives (0, 0).
TIndexedValue FindMedianPairs(TIndexedValue *pairs, int index, int count);

// The magnitude of the Pearson correlation of x and y over samples start..end; 0 when
// start >= end or either curve is flat there.
float CorrelationCoef(const float *x, const float *y, int start, int end);
