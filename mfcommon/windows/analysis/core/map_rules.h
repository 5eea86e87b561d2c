#pragma once

#include <QString>

namespace mfwindows {

// Rules of the 2D and 3D pages that do not depend on controls.

// The normal-relative scale top: the internal normal's maximum, or the channel's largest
// result when that is 0 or the normal maximum is to be ignored.
[[nodiscard]] double NormalMaxOrChannel(double NormalMax, bool IgnoreNormalMax, double ChannelMax);

// The value range of a map from the smallest and largest value; 0..1 when they do not span.
struct TMapRange
{
    double Min = 0;
    double Max = 1;
};
[[nodiscard]] TMapRange MapRange(double Lo, double Hi);

// The tilt of the 3D map in degrees for a scroll position 0..100: 90 at 0, 0 at 100.
[[nodiscard]] int TiltAngle(int Position);

// The 3D page's hint in the difference view; the percentage is left out for a map maximum of 0.
[[nodiscard]] QString DifferenceHint(const QString &Prefix, double Largest, const QString &Unit, double MapMax);

} // namespace mfwindows
