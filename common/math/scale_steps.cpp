#include "common/math/scale_steps.h"

#include "platform/delphi/delphi_math.h"

#include <cmath>

float Step125Value(bool down, bool up, float x)
{
    if (x == 0.0f) return 1e-12f;
    if (!(x > 0.0f) || !std::isfinite(x)) return x;

    // The logarithm is kept as a single, as the ranges always were; it decides ties.
    const float lg = static_cast<float>(std::log10(double(x)));
    const int n = static_cast<int>(Round(double(lg) * 10.0));
    int e = n / 10; // both truncate towards zero: m carries the sign of n
    const int m = n % 10;

    int digit;
    if (m >= 0) {
        digit = m == 0 ? 1 : (m <= 3 ? 2 : 5);
    } else {
        e -= 1;
        digit = m >= -3 ? 5 : 2;
    }

    if (down) {
        switch (digit) {
        case 1:
            digit = 5;
            e -= 1;
            break;
        case 2: digit = 1; break;
        default: digit = 2; break;
        }
    } else if (up) {
        switch (digit) {
        case 5:
            digit = 1;
            e += 1;
            break;
        case 2: digit = 5; break;
        default: digit = 2; break;
        }
    }
    return static_cast<float>(digit * std::pow(10.0, e));
}

float StepScaleValue(bool down, float x)
{
    return Step125Value(down, !down, x);
}
