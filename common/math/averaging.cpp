/*
 * Combines curves sample by sample, either into a running mean or into a median. AccumulateAverage
 * folds one sweep into dst, with BlendLanes doing blocks of four samples and a scalar loop the
 * rest. AverageCurves calls it with the number of curves added so far, and IsCurvePresent decides
 * there and in MedianCurves which curves take part. A caller must keep avgs in step with dst,
 * since dst alone does not say how many sweeps it holds.
 */
#include "common/math/averaging.h"

#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/math/float_lanes.h"
#include "platform/delphi/exceptions.h"
#include "platform/delphi/format.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {
// The internal log, where the averaging reports what it was given when it fails.

QString PointerText(const void *p)
{
    return IntToHex(int64_t(reinterpret_cast<uintptr_t>(p)), 8);
}
} // namespace

namespace {
// The whole lanes of a weighted average of arrays apart, returning the samples done; also built
// for processors with wider vectors, chosen at load time. Without fused multiply-adds both builds
// round alike.
__attribute__((target_clones("avx2", "default"))) int BlendLanes(const float *src, float *dst, int avgs, int weight,
                                                                 double total, int count)
{
    // The arithmetic runs in double and is rounded to float once at the store, matching the scalar
    // loop in AccumulateAverage.
    const double n = avgs, w = weight;
    int i = 0;
    // Stops before a partial block: count = 10 returns 8, and the caller finishes samples 8 and 9.
    for (; i + kLanes <= count; i += kLanes) {
        const TDoubleLanes d = __builtin_convertvector(LoadLanes(dst + i), TDoubleLanes);
        const TDoubleLanes s = __builtin_convertvector(LoadLanes(src + i), TDoubleLanes);
        StoreLanes(dst + i, __builtin_convertvector((n * d + w * s) / total, TFloatLanes));
    }
    return i;
}
} // namespace

void AccumulateAverage(const float *src, float *dst, int weight, int count, int avgs)
{
    if (count < 1) return;
    // The callers abandon the sweep on a failed copy, so it must reach them.
    if (!src || !dst) {
        WriteDebugLine(kLogInternal, Format(QStringLiteral("AVG: SRC=%s, DST=%s, Weigth=%d, Count=%d, Avgs=%d, idx=%d"),
                                            {PointerText(src), PointerText(dst), weight, count, avgs, 0}));
        throw Exception(QStringLiteral("AccumulateAverage: %1 array missing (count %2, averages %3)")
                            .arg(src ? QStringLiteral("destination") : QStringLiteral("source"))
                            .arg(count)
                            .arg(avgs));
    }
    // The first sweep is copied whatever its weight and without reading dst, which may therefore
    // be uninitialised.
    if (avgs == 0) {
        std::copy(src, src + count, dst);
        return;
    }
    const double total = double(avgs) + weight;
    // A negative weight can cancel avgs, as 3 and -3 do; dividing would then give infinities or
    // NaN.
    if (total == 0.0) return;
    // Overlapping arrays take the scalar loop from sample 0, since loading four samples at once
    // could miss values written earlier in the same block.
    const int i = (src + count <= dst || dst + count <= src) ? BlendLanes(src, dst, avgs, weight, total, count) : 0;
    const double n = avgs, w = weight;
    for (int k = i; k < count; ++k)
        dst[k] = static_cast<float>((n * dst[k] + w * src[k]) / total);
}

bool IsCurvePresent(const float *curve, int length)
{
    if (!curve) return false;
    double sum = 0;
    for (int i = 0; i < std::min(length, 10); ++i)
        sum += curve[i];
    // A NaN sum fails this comparison, so such a curve counts as absent.
    return std::fabs(sum) > 1e-12;
}

int AverageCurves(const float *const *curves, float *result, int count, int length)
{
    if (length < 1) return 0;
    std::fill(result, result + length, 0.0f);
    int added = 0;
    for (int c = 0; c < count; ++c) {
        if (!IsCurvePresent(curves[c], length)) continue;
        // For the first present curve added is 0, so it is copied over the zeros. Samples 2, 4 and
        // 9 give 2, then (1 * 2 + 4) / 2 = 3, then (2 * 3 + 9) / 3 = 5.
        AccumulateAverage(curves[c], result, 1, length, added);
        ++added;
    }
    return added;
}

int MedianCurves(const float *const *curves, float *result, int count, int length)
{
    if (length < 1) return 0;
    std::vector<const float *> present;
    for (int c = 0; c < count; ++c)
        if (IsCurvePresent(curves[c], length)) present.push_back(curves[c]);
    const size_t n = present.size();
    if (n == 0) {
        std::fill(result, result + length, 0.0f);
        return 0;
    }
    std::vector<float> column(n);
    for (int i = 0; i < length; ++i) {
        // Refilled for each sample, because the sort below loses which curve a value came from.
        for (size_t c = 0; c < n; ++c)
            column[c] = present[c][i];
        std::sort(column.begin(), column.end());
        // With n = 3 this takes column[1]; with n = 4, the mean of column[1] and column[2].
        result[i] = n % 2 ? column[n / 2] : float((double(column[n / 2 - 1]) + column[n / 2]) / 2);
    }
    return int(n);
}
