/*
 * Smooths and corrects sample arrays from local windows around each sample. SmoothMovingAverage
 * takes window means from prefix sums, optionally refines them with BandMean, and optionally
 * rescales the result. SmoothInPlace and RemoveTrend give it a temporary buffer, because its
 * windows still read source samples whose results are already written. MedianSpikeFilter works
 * directly on the array instead, while FlattenTail reads from a copy.
 */
#include "common/math/smoothing.h"

#include "common/math/statistics.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Mean of the samples of src[lo..hi] that lie within the band around s, or fallback when the
// band holds none.
double BandMean(const float *src, int lo, int hi, double s, double tol, double fallback)
{
    const double a = (1.0 - tol) * s;
    const double b = (1.0 + tol) * s;
    // For a negative s the factors swap the bounds; s itself must stay inside the band.
    const double bandLow = std::min(a, b);
    const double bandHigh = std::max(a, b);
    double sum = 0;
    int n = 0;
    for (int j = lo; j <= hi; ++j) {
        if (src[j] >= bandLow && src[j] <= bandHigh) {
            sum += src[j];
            ++n;
        }
    }
    return n > 0 ? sum / n : fallback;
}

} // namespace

void SmoothMovingAverage(const float *src, int count, int width, float *dst, float tol, bool keepRange)
{
    double srcMin = 0, srcRange = 0;
    if (keepRange && count > 0) {
        const auto [lo, hi] = std::minmax_element(src, src + count);
        srcMin = *lo;
        srcRange = std::fabs(double(*hi) - *lo);
    }

    const int h = std::max(width, 0) / 2;
    const int w = h * 2 + 1; // width | 1
    // Since w - h is h + 1, width = 4 gives h = 2 and zeros for up to 3 samples. Empty input
    // returns here too, so the code below has at least two samples.
    if (w - h >= count) {
        std::fill(dst, dst + std::max(count, 0), 0.0f);
        return;
    }

    // Running sums in double: every window mean costs two look-ups whatever the width.
    std::vector<double> prefix(count + 1, 0.0);
    for (int i = 0; i < count; ++i)
        prefix[i + 1] = prefix[i] + src[i];

    dst[0] = src[0];
    dst[count - 1] = src[count - 1];
    for (int i = 1; i < count - 1; ++i) {
        const int lo = std::max(i - h, 0);
        const int hi = std::min(i + h, count - 1);
        // For samples 1, 2, 3, 4 prefix holds 0, 1, 3, 6, 10, so the window lo = 1, hi = 3 gives
        // (10 - 1) / 3 = 3.
        const double mean = (prefix[hi + 1] - prefix[lo]) / (hi - lo + 1);
        if (tol == 0.0f) {
            dst[i] = static_cast<float>(mean);
            continue;
        }
        double nearest = mean;
        double distance = 1e12;
        for (int j = lo; j <= hi; ++j) {
            const double d = std::fabs(src[j] - mean);
            // Strict, so the earliest of equally near samples is kept; if none is nearer than
            // 1e12, the mean itself stands.
            if (d < distance) {
                distance = d;
                nearest = src[j];
            }
        }
        dst[i] = static_cast<float>(BandMean(src, lo, hi, nearest, tol, mean));
    }

    if (!keepRange) return;
    const auto [lo, hi] = std::minmax_element(dst, dst + count);
    const double dstMin = *lo;
    const double dstRange = std::fabs(double(*hi) - *lo);
    // A flat result has no range to stretch, and the ratio would divide by zero.
    if (dstRange == 0.0) return;
    const double ratio = srcRange / dstRange;
    // Moves dstMin to srcMin and stretches the rest: a result of 2..7 against a source of 0..10
    // has ratio 2, so 2 becomes 0 and 7 becomes 10. The copied end samples are rescaled as well.
    for (int i = 0; i < count; ++i)
        dst[i] = static_cast<float>((dst[i] - dstMin) * ratio + srcMin);
}

void SmoothInPlace(float *values, int count, int width)
{
    if (count < 1) return;
    std::vector<float> smoothed(count);
    SmoothMovingAverage(values, count, width, smoothed.data(), 0.0f, true);
    std::copy(smoothed.begin(), smoothed.end(), values);
}

void MedianSpikeFilter(float *values, int count, float tol)
{
    if (count <= 10) return;
    for (int i = 1; i <= count; ++i) {
        // Here i counts from 1, and the window shrinks at the ends: with 20 samples, i = 1 sees
        // 1..6 and i = 20 sees 15..20.
        const int first = std::max(1, i - 5);
        const int last = std::min(i + 5, count);
        int at = 0;
        const double m = FindMedian(values, first, last - first + 1, at);
        const double x = values[i - 1];
        // With m = 10 and tol = 0.25 the values 7.5..12.5 stay, and 13 becomes 10.
        if (x < (1.0 - tol) * m || x > (1.0 + tol) * m) values[i - 1] = static_cast<float>(m);
    }
}

void RemoveTrend(float *values, int count, int width)
{
    if (width > count / 2 || count < 1) return;
    std::vector<float> trend(count);
    SmoothMovingAverage(values, count, width, trend.data(), 0.0f, true);
    for (int i = 0; i < count; ++i)
        values[i] = static_cast<float>(double(values[i]) - trend[i]);
}

void FlattenTail(float *values, int count, int n)
{
    if (count < n || n < 1) return;
    // The local means need the original tail, not values already replaced by the loop below.
    const std::vector<float> c(values, values + count);
    const int t = count - n; // 0-based first tail sample
    // Short curves have no eighth to spare: the baseline then takes at least the sample
    // before the tail.
    const int baselineCount = std::min(std::max(count / 8, 1), t);
    // With 80 samples and n = 20, t is 60 and the baseline averages samples 50..59. When n equals
    // count nothing precedes the tail, and the values stay as they are.
    if (baselineCount < 1) return;
    double sum = 0;
    for (int j = t - baselineCount; j < t; ++j)
        sum += c[j];
    const double baseline = sum / baselineCount;

    for (int i = t; i < count; ++i) {
        double local = 0;
        // Positions past either end repeat the edge sample, so 21 values are summed every time and
        // the fixed divisor holds.
        for (int j = i - 10; j <= i + 10; ++j)
            local += c[std::clamp(j, 0, count - 1)];
        values[i] = static_cast<float>(baseline - local / 21.0 + c[i]);
    }
}
