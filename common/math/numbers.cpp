/*
 * Provides stateless numeric helpers. Where a formula divides, the zero divisor is dealt with
 * first and the rest is computed in double.
 */
#include "common/math/numbers.h"

#include <cmath>
#include <limits>
#include <numbers>

// Doubles beyond the single range convert to +-infinity only on IEEE hardware.
static_assert(std::numeric_limits<float>::is_iec559);

float ClipToSingle(double x)
{
    if (std::fabs(x) < 1e-99) return 0.0f;
    if (x > 1e99) return std::numeric_limits<float>::infinity();
    if (x < -1e99) return -std::numeric_limits<float>::infinity();
    // NaN fails the three tests above and passes through as NaN.
    return static_cast<float>(x);
}

bool IsWithinRatio(float a, float b, float tol)
{
    const double magA = std::fabs(double(a));
    const double magB = std::fabs(double(b));
    const double magTol = std::fabs(double(tol));
    // Zero is handled apart to avoid dividing by it. The test is strict, so tol = 0 gives false
    // even for equal values.
    if (magA == 0.0) return magB < magTol;
    if (magB == 0.0) return magA < magTol;
    const double larger = std::max(magA, magB);
    const double smaller = std::min(magA, magB);
    // For 100 and 102 the left side is 0.02, whichever comes first.
    return larger / smaller - 1.0 < magTol;
}

double Hypot2(double a, double b)
{
    return std::hypot(a, b);
}

double Angle0To2Pi(double x, double y)
{
    constexpr double pi = std::numbers::pi;
    if (x == 0.0) {
        if (y == 0.0) return 0.0;
        return y > 0.0 ? pi / 2.0 : 3.0 * pi / 2.0;
    }
    // The angle to the x axis as if in the first quadrant, which the signs then place: (-1, 1)
    // gives t = pi/4 and so 3 pi/4.
    const double t = std::atan(std::fabs(y) / std::fabs(x));
    if (x < 0.0) return y > 0.0 ? pi - t : pi + t;
    return y < 0.0 ? 2.0 * pi - t : t;
}

float MaxSingle(float a, float b)
{
    return a > b ? a : b;
}

int ClampInt(int value, int low, int high)
{
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

float ClampFloat(float value, float low, float high)
{
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

float LinearInterpolate(float x, float x0, float x1, float y0, float y1)
{
    if (x1 == x0) return y0;
    // An x outside x0..x1 is extrapolated, not clamped.
    return static_cast<float>(double(y0) + (double(x) - x0) / (double(x1) - x0) * (double(y1) - y0));
}
