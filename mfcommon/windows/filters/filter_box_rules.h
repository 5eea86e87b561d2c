#pragma once

#include <QString>

// The window arithmetic of the offline filter box: how many samples a view shows, where it
// starts, how the curves are spread and where the overview marks the view.

namespace mfwindows {

// The widest window: the signal, but never less than 5000 samples.
constexpr int kFilterBoxMinWidest = 5000;

// At least one unit, at most the widest window, cut down to whole units.
int ClampViewWindow(int Window, int UnitSamples, int Length);
// "Default", "-" (twice as wide) and "+" (half as wide), each clamped.
int DefaultViewWindow(int UnitSamples, int DefaultUnits, int Length);
int WiderViewWindow(int Window, int UnitSamples, int Length);
int NarrowerViewWindow(int Window, int UnitSamples, int Length);

// The start (1-based) kept within 1 .. Length - Window + 1 (1 when the window is the longer).
int ClampViewStart(int Start, int Window, int Length);
enum class TViewMove { First, Back, Forward, Last };
int MovedViewStart(TViewMove Move, int Start, int Window, int Length);

// "1:1": twice the default amplitude; "-" and "+": the next larger or smaller 1-2-5 value.
float DefaultAmplitude(float A0);
float ZoomedAmplitude(bool Larger, float A);
// The Y grid step of the range -A .. A and its caption.
float AmplitudeGridStep(float A);
QString AmplitudeCaption(float A);

// The offset of curve K (1..N) in a plot of Range (max - min): spread from range / 4 down to
// -range / 4 with Spread and more than one curve, else 0.
float CurveOffset(int K, int N, float Range, bool Spread);

// The marker of the view over an overview Width pixels wide.
struct TRangeMarker
{
    int Left = 0;
    int Width = 0;
};
TRangeMarker RangeMarker(int Start, int Window, int Length, int Width);

// "%d %s(s)", "%d Samples/div" and "T0=Pos. %d".
QString WindowCaption(int Window, int UnitSamples, const QString &UnitName);
QString DivisionCaption(int UnitSamples);
QString PositionCaption(int Start, int UnitSamples);

} // namespace mfwindows
