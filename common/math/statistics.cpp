/*
 * Fits a line, finds medians and measures correlation over float samples, with the sums and means
 * taken in double and narrowed to float at the end. The functions are independent of each other
 * and keep no state between calls. FindMedian sorts a copy and leaves its input alone, while
 * FindMedianPairs selects in place in the caller's array.
 */
#include "common/math/statistics.h"

#include "common/math/array_ops.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

void LinearRegression(const float *x, const float *y, int count, float &slope, float &intercept)
{
    slope = 0;
    intercept = 0;
    if (count < 2) return;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int i = 0; i < count; ++i) {
        sx += x[i];
        sy += y[i];
        sxx += double(x[i]) * x[i];
        sxy += double(x[i]) * y[i];
    }
    // For x = 1, 2, 3 and y = 2, 4, 6 this is 3 * 14 - 6 * 6 = 6, so the slope is (3 * 28 - 6 *
    // 12) / 6 = 2 and the intercept (12 - 2 * 6) / 3 = 0.
    const double denominator = count * sxx - sx * sx;
    if (std::fabs(denominator) < 1e-20) return;
    const double b = (count * sxy - sx * sy) / denominator;
    slope = static_cast<float>(b);
    intercept = static_cast<float>((sy - b * sx) / count);
}

float FindMedian(const float *values, int index, int count, int &medianIndex)
{
    medianIndex = index;
    // Index 1 maps to values[0]. The sample at index is read even for a count of 0, so it must
    // exist.
    const float *window = values + (index - 1);
    if (count <= 1) return window[0];
    if (count == 2) return static_cast<float>((double(window[0]) + window[1]) / 2.0);

    std::vector<float> sorted(window, window + count);
    std::vector<int> indices(count);
    // Each entry starts as the 1-based number of its sample and has to move with its value in the
    // sort, or medianIndex would name the wrong sample.
    std::iota(indices.begin(), indices.end(), index);
    SortWithIndex(sorted.data(), indices.data(), count);
    const int middle = count / 2; // 0-based: the upper middle for an even count
    if (count % 2 == 1) {
        medianIndex = indices[middle];
        return sorted[middle];
    }
    medianIndex = indices[middle - 1];
    return static_cast<float>((double(sorted[middle - 1]) + sorted[middle]) / 2.0);
}

namespace {

// A strict weak order also over NaN, so the selection never runs outside the window.
bool PairBefore(const TIndexedValue &a, const TIndexedValue &b)
{
    const bool aNaN = std::isnan(a.Value);
    const bool bNaN = std::isnan(b.Value);
    if (aNaN != bNaN) return bNaN;
    if (!aNaN && a.Value != b.Value) return a.Value < b.Value;
    return a.Pos < b.Pos;
}

} // namespace

TIndexedValue FindMedianPairs(TIndexedValue *pairs, int index, int count)
{
    if (count < 1) return {};
    TIndexedValue *window = pairs + (index - 1);
    if (count == 1) return window[0];
    if (count == 2) return {static_cast<float>((double(window[0].Value) + window[1].Value) / 2.0), window[0].Pos};

    // Selection instead of a full sort: the median is found in linear time.
    const int middle = count / 2; // 0-based: the upper middle for an even count
    std::nth_element(window, window + middle, window + count, PairBefore);
    if (count % 2 == 1) return window[middle];
    // After the selection nothing before middle sorts behind it, so the largest there is the lower
    // middle value. Values 4, 1, 3, 2 give 3 at middle and 2 here, hence 2.5.
    const TIndexedValue lower = *std::max_element(window, window + middle, PairBefore);
    return {static_cast<float>((double(lower.Value) + window[middle].Value) / 2.0), lower.Pos};
}

float CorrelationCoef(const float *x, const float *y, int start, int end)
{
    if (start >= end) return 0;
    const int n = end - start + 1;
    const float *xs = x + (start - 1);
    const float *ys = y + (start - 1);
    double sumX = 0, sumY = 0;
    for (int i = 0; i < n; ++i) {
        sumX += xs[i];
        sumY += ys[i];
    }
    const double meanX = sumX / n;
    const double meanY = sumY / n;
    double sxx = 0, syy = 0, sxy = 0;
    for (int i = 0; i < n; ++i) {
        const double dx = xs[i] - meanX;
        const double dy = ys[i] - meanY;
        sxx += dx * dx;
        syy += dy * dy;
        sxy += dx * dy;
    }
    // A NaN sample makes this NaN, which passes the zero test and is returned.
    const double norm = std::sqrt(sxx * syy);
    if (norm == 0.0) return 0;
    return static_cast<float>(std::fabs(sxy) / norm);
}
