/*
 * Integer and float arithmetic for a view that scrolls and zooms over a signal: window width,
 * start, amplitude, curve spread, overview marker and captions. Nothing is stored here; callers
 * pass the current values in and keep the results. Window changes end in ClampViewWindow and moves
 * end in ClampViewStart. The upper bound of the start depends on the window, so a new window calls
 * for clamping the start again.
 */
#include "mfcommon/windows/filters/filter_box_rules.h"

#include "common/convert/scale_steps.h"
#include "common/convert/si_text.h"

#include <algorithm>

namespace mfwindows {

int ClampViewWindow(int Window, int UnitSamples, int Length)
{
    const int unit = std::max(1, UnitSamples);
    const int widest = std::max(Length, kFilterBoxMinWidest);
    // The inner max keeps the bounds of std::clamp in order when one unit is longer than the
    // widest window. With a unit of 300 and a length of 1000, a request of 1000 is cut to 900.
    const int window = std::clamp(Window, unit, std::max(unit, widest));
    return window / unit * unit;
}

int DefaultViewWindow(int UnitSamples, int DefaultUnits, int Length)
{
    // The product is formed in 64 bits and capped at 2^30 so that it fits an int.
    return ClampViewWindow(int(std::min<long long>(1LL * UnitSamples * DefaultUnits, 1LL << 30)), UnitSamples, Length);
}

int WiderViewWindow(int Window, int UnitSamples, int Length)
{
    return ClampViewWindow(int(std::min<long long>(2LL * Window, 1LL << 30)), UnitSamples, Length);
}

int NarrowerViewWindow(int Window, int UnitSamples, int Length)
{
    return ClampViewWindow(Window / 2, UnitSamples, Length);
}

int ClampViewStart(int Start, int Window, int Length)
{
    return std::clamp(Start, 1, std::max(1, Length - Window + 1));
}

int MovedViewStart(TViewMove Move, int Start, int Window, int Length)
{
    switch (Move) {
    case TViewMove::First: Start = 1; break;
    case TViewMove::Back: Start -= Window / 2; break;
    case TViewMove::Forward: Start += Window / 2; break;
    case TViewMove::Last: Start = Length - Window + 1; break;
    }
    return ClampViewStart(Start, Window, Length);
}

float DefaultAmplitude(float A0)
{
    return 2 * A0;
}

float ZoomedAmplitude(bool Larger, float A)
{
    const float next = NextRangeValue(Larger, A);
    // Zero or a damaged amplitude has no neighbour on the scale.
    return next > 0 ? next : A;
}

float AmplitudeGridStep(float A)
{
    return NiceStepSize(2, A);
}

QString AmplitudeCaption(float A)
{
    return FormatVolts(3, double(AmplitudeGridStep(A)));
}

float CurveOffset(int K, int N, float Range, bool Spread)
{
    if (!Spread || N <= 1) return 0;
    // Three curves in a range of 8 sit at 2, 0 and -2.
    return float(double(Range) / 4 - double(K - 1) * (double(Range) / 2) / double(N - 1));
}

TRangeMarker RangeMarker(int Start, int Window, int Length, int Width)
{
    if (Length <= 0) return {};
    return {int(1LL * Start * Width / Length), int(double(Window) / Length * Width)};
}

QString WindowCaption(int Window, int UnitSamples, const QString &UnitName)
{
    return QStringLiteral("%1 %2(s)").arg(Window / std::max(1, UnitSamples)).arg(UnitName);
}

QString DivisionCaption(int UnitSamples)
{
    return QStringLiteral("%1 Samples/div").arg(UnitSamples);
}

QString PositionCaption(int Start, int UnitSamples)
{
    return QStringLiteral("T0=Pos. %1").arg(Start / std::max(1, UnitSamples));
}

} // namespace mfwindows
