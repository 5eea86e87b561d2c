/*
 * Computes the viewing angles and their texts, the eye distance for a wanted angle, and defaults
 * for sampling and curve length. The angles run from the screen centre to its edge, so half the
 * screen height enters the arctangent, and DistanceForViewAngle inverts ViewGeometry's angle
 * without the zoom.
 */
#include "mfcommon/windows/acquisition/core/controls_rules.h"

#include "common/convert/scale_steps.h"
#include "common/translate/translate.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mfwindows {

namespace {
double Degrees(double Radians)
{
    return Radians * 180 / std::numbers::pi;
}
} // namespace

TViewGeometry ViewGeometry(double ScreenHeight, double Distance, double Zoom, bool Slo)
{
    TViewGeometry geometry;
    // Height 300, distance 300 and zoom 1 give atan(0.5), about 26.6 degrees; the end-to-end label
    // doubles it to 53.1. Distance must not be 0.
    geometry.Angle = Degrees(std::atan(ScreenHeight * Zoom / 2 / Distance));
    const QString oneDecimal = QStringLiteral("0.#");
    geometry.FovLabel = Slo ? QStringLiteral("Eff. FOV: ") + FormatFloat(oneDecimal, 2 * geometry.Angle) +
                                  QStringLiteral("deg (end-to-end)")
                            : QStringLiteral("Eff. FOV: ") + FormatFloat(oneDecimal, geometry.Angle) +
                                  QStringLiteral("deg (center-to-end)");
    geometry.AngleEnd = int(Round(geometry.Angle));
    geometry.AngleStep = int(Round(double(NiceStepSize(3, float(geometry.Angle)))));
    geometry.DistanceText = FormatFloat(QStringLiteral("###0"), Distance);
    geometry.ViewAngleText = FormatFloat(QStringLiteral("##0.#"), Degrees(std::atan(ScreenHeight / 2 / Distance)));
    return geometry;
}

double DistanceForViewAngle(double ScreenHeight, double Angle)
{
    // Angle 0 would divide by zero, and at 90 degrees the tangent has no finite value.
    return (ScreenHeight / 2) / std::tan(std::numbers::pi * Angle / 180);
}

int SamplesPerFrame1kHz(float FrameFreq, int Min, int Max)
{
    // At 75 Hz 1000 / 75 rounds to 13; without a frequency Max is taken.
    const int n = FrameFreq > 0 ? int(Round(1000.0 / double(FrameFreq))) : Max;
    // The inner max keeps the bounds ordered, which clamp requires, even if Max is below Min.
    return std::clamp(n, Min, std::max(Min, Max));
}

int MaxSamplesPerFrame(float FrameFreq)
{
    return FrameFreq > 0 ? int(Round(1000.0 / double(FrameFreq))) + 1 : 0;
}

int DefaultCurveTime(int Stored, bool Vep)
{
    if (Stored > 0) return Stored;
    return Vep ? 300 : 80;
}

} // namespace mfwindows
