/*
 * Projects a curve onto a cosine and a sine table and subtracts the scaled result in place.
 */
#include "mfcommon/core/signals/mains_filter.h"

#include <cstddef>

void RemoveMainsComponent(float *x, int n, const std::vector<float> &Cos, const std::vector<float> &Sin, float Gain)
{
    if (!x || n < 1 || int(Cos.size()) < n || int(Sin.size()) < n) return;
    double a = 0, b = 0;
    for (int i = 0; i < n; ++i) {
        a += double(x[i]) * Cos[size_t(i)];
        b += double(x[i]) * Sin[size_t(i)];
    }
    a *= 2.0 / n;
    b *= 2.0 / n;
    // Both sums must be complete before samples change.
    for (int i = 0; i < n; ++i)
        x[i] = float(x[i] - (a * Cos[size_t(i)] + b * Sin[size_t(i)]) * Gain);
}
