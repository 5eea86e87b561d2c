/*
 * Turns a wanted pattern angle into a whole number of monitor lines per check and then back into
 * the angle those lines really give, since a check edge can only lie on a scan line.
 */
#include "fullfield/recording/editor/pattern_geometry.h"

#include "platform/delphi/delphi_math.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
constexpr double kSecsPerDegree = 3600;

double Radians(double Degrees)
{
    return Degrees * std::numbers::pi / 180;
}

double Degrees(double Radians)
{
    return Radians * 180 / std::numbers::pi;
}

int AngleSecs(double Ratio)
{
    return int(Round(Degrees(std::atan(Ratio)) * kSecsPerDegree));
}
} // namespace

TPatternGeometry ComputePatternGeometry(int HalfLines, int HalfHeight, int Distance, int AngleSecs)
{
    const double lines = std::max(HalfLines, 1);
    const double height = std::max(HalfHeight, 1);
    const double distance = std::max(Distance, 1);

    TPatternGeometry g;
    g.TotalLines = 2 * HalfLines;
    // The parameter AngleSecs hides the function, hence the leading colons.
    g.MaxSecs = ::AngleSecs(height / distance);
    g.MinSecs = ::AngleSecs(2 * height / lines / distance);
    // Raising wins over cutting: a screen too coarse for two lines shows two lines.
    const int secs = std::max(std::min(AngleSecs, g.MaxSecs), g.MinSecs);

    const double size = std::tan(Radians(secs / kSecsPerDegree)) * distance;
    // With 240 half lines, 120 mm and 1000 mm, 3600 seconds give 34.9 lines, rounded to 35, which
    // show 3609 seconds.
    g.CheckLines = std::max(int(Round(lines * size / height)), 1);
    g.Secs = ::AngleSecs(g.CheckLines * height / lines / distance);
    g.Degrees = g.Secs / 3600;
    g.Minutes = g.Secs % 3600 / 60;
    g.Seconds = g.Secs % 60;
    // Integer division counts whole checks per half: 240 / 35 is 6, so 12.
    g.Squares = HalfLines / g.CheckLines * 2;
    return g;
}

double HalfHeightViewAngle(double HalfHeight, double Distance)
{
    return Degrees(std::atan(HalfHeight / Distance));
}

int DistanceForViewAngle(double HalfHeight, double Degrees)
{
    return int(Round(HalfHeight / std::tan(Radians(Degrees))));
}

double EffectiveViewAngle(int HalfHeight, int Aperture, int Distance)
{
    // The cast keeps the fraction: 120 mm at 50 percent and 1000 mm gives 0.06, about 3.4 degrees.
    return Degrees(std::atan(double(HalfHeight) * Aperture / 100 / Distance));
}
