/*
 * Maps destination samples to fractional source positions and interpolates between the two
 * neighbours. ResampleToTimeBase turns durations into sample intervals, works out how much of the
 * source the destination covers, and hands that length to ResampleLinear. Source samples are read
 * after destination samples have been written, so the two arrays must be separate.
 */
#include "common/math/resampling.h"

#include "common/math/numbers.h"
#include "platform/delphi/delphi_math.h"

#include <algorithm>
#include <climits>
#include <cmath>

void ResampleLinear(const float *src, float *dst, int count, float srcLength)
{
    // The negated comparisons also reject NaN, and the upper limit keeps the conversion to int in
    // range.
    if (!(srcLength >= 1.0f) || count < 1 || !(srcLength <= float(INT_MAX / 2))) return;
    const int whole = static_cast<int>(Trunc(srcLength));
    // Against 0 IsWithinRatio compares the fraction itself, so 5.0005 counts as 5 samples while
    // 5.5 needs 6.
    const bool isWhole = IsWithinRatio(srcLength - float(whole), 0.0f, 0.001f);
    const int c = isWhole ? whole : whole + 1;

    if (c == 1) {
        std::fill(dst, dst + count, src[0]);
        return;
    }
    if (count == c && isWhole) {
        std::copy(src, src + count, dst);
        return;
    }
    dst[0] = src[0];
    if (count == 1) return;
    int last = count;
    if (isWhole) {
        dst[count - 1] = src[c - 1];
        last = count - 1;
    }
    // Spaced so that the last destination sample lands on position srcLength.
    const double step = (double(srcLength) - 1.0) / (count - 1);
    for (int i = 2; i <= last; ++i) {
        // With srcLength 4.5 and count 8 the step is 0.5; the last p is 3.5, halfway between
        // src[3] and src[4].
        const double p = step * (i - 1);
        // Rounding must not move the pair beyond the last source sample.
        const int k = std::min(static_cast<int>(Trunc(p)), c - 2);
        dst[i - 1] = static_cast<float>(src[k] + (double(src[k + 1]) - src[k]) * (p - k));
    }
}

void ResampleToTimeBase(const float *src, float *dst, int srcCount, float srcDuration, float dstDuration, int dstCount)
{
    if (srcCount < 1 || dstCount < 1) return;
    if (IsWithinRatio(srcDuration, dstDuration, 0.001f) && srcCount == dstCount) {
        std::copy(src, src + dstCount, dst);
        return;
    }
    // Must precede the intervals, which divide by the count less one.
    if (srcCount == 1 || dstCount == 1) {
        std::fill(dst, dst + dstCount, src[0]);
        return;
    }
    const double srcInterval = double(srcDuration) / (srcCount - 1);
    const double dstInterval = double(dstDuration) / (dstCount - 1);
    if (srcDuration >= dstDuration) {
        // Eleven samples over 10 units and a destination of 5 units give 5 / 1 + 1 = 6 source
        // samples.
        const double length = std::min(double(dstDuration) / srcInterval + 1.0, double(srcCount));
        if (std::isfinite(length)) ResampleLinear(src, dst, dstCount, static_cast<float>(length));
        return;
    }
    std::fill(dst, dst + dstCount, 0.0f);
    const double filled = double(srcDuration) / dstInterval + 1.0;
    if (!std::isfinite(filled) || filled < 1.0) return;
    // With the same source and 11 destination samples over 20 units, filled is 10 / 2 + 1 = 6: six
    // samples are resampled from a length of 11 and the other five stay 0.
    const int l = static_cast<int>(Trunc(std::min(filled, double(dstCount))));
    const double length = std::min(dstInterval * (l - 1) / srcInterval + 1.0, double(srcCount));
    if (std::isfinite(length)) ResampleLinear(src, dst, l, static_cast<float>(length));
}
