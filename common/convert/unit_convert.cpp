#include "common/convert/unit_convert.h"

#include <cmath>

namespace {
constexpr long double kPi = 3.141592653589793238462643383279502884L;
constexpr double kSpeedOfSound = 343; // m/s
} // namespace

float DegToRad(float Degrees)
{
    return float(Degrees * kPi / 180);
}

float RadToDeg(float Radians)
{
    return float(Radians * 180 / kPi);
}

float SoundTravelTime(int DistanceMm)
{
    return float(DistanceMm * 0.001 / kSpeedOfSound);
}

float RatioToDecibel(float A, float B)
{
    if (A == 0 || B == 0 || !std::isfinite(A) || !std::isfinite(B)) return 0;
    // Magnitudes: a signed amplitude (inverted response) has no logarithm of its own.
    return float(20 * std::log10(std::fabs(double(B) / A)));
}
