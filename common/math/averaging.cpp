#include "common/math/averaging.h"

#include "platform/delphi/exceptions.h"

#include <algorithm>

void AccumulateAverage(const float *src, float *dst, int weight, int count, int avgs)
{
    if (count < 1) return;
    // The callers abandon the sweep on a failed copy, so it must reach them.
    if (!src || !dst)
        throw Exception(QStringLiteral("AccumulateAverage: %1 array missing (count %2, averages %3)")
                            .arg(src ? QStringLiteral("destination") : QStringLiteral("source"))
                            .arg(count)
                            .arg(avgs));
    if (avgs == 0) {
        std::copy(src, src + count, dst);
        return;
    }
    const double total = double(avgs) + weight;
    if (total == 0.0) return;
    for (int i = 0; i < count; ++i)
        dst[i] = static_cast<float>((double(avgs) * dst[i] + double(weight) * src[i]) / total);
}
