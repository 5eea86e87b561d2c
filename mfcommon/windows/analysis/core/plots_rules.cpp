/*
 * Decides how a plots page shows its curves: display flags, amplitude range, overlay factor, group
 * number, marker tags and Z-score. The functions keep no state, and MarkerOfTag and TagOfMarker
 * are inverses whose tables must change together.
 */
#include "mfcommon/windows/analysis/core/plots_rules.h"

#include <algorithm>
#include <cmath>

namespace mfwindows {

TPlotsTypeLook PlotsTypeLook(int Type, TCombShowFlags Current)
{
    TPlotsTypeLook look;
    // Clearing the three content flags first keeps the previous display type from showing through.
    TCombShowFlags f = Current.With(csfTransparent).Without(csfValues).Without(csfNumbers).Without(csfPlots);
    switch (Type) {
    case pvtPlots:
        f = f.With(csfPlots);
        look.Legends = true;
        break;
    case pvtNumbers: f = f.With(csfNumbers); break;
    case pvtPseudoColors: f = f.Without(csfTransparent); break;
    default:
        f = f.With(csfValues);
        look.ValueLabel = true;
        break;
    }
    look.Flags = f;
    return look;
}

TPlotRange PlotCurveRange(double NormalSpan, double Lo, double Hi, double MinSpan, bool Relative)
{
    const double m = (Hi + Lo) / 2;
    double r = NormalSpan;
    // A normal span not above MinSpan, or NaN, gives way to the curves' own span. With Lo 2 and Hi
    // 6, a NormalSpan of 10 gives -1..9 when Relative.
    if (!(r > MinSpan)) r = std::max(Hi - Lo, MinSpan);
    if (Relative) return {m - r / 2, m + r / 2};
    if (!(Hi - Lo > MinSpan)) return {m - MinSpan / 2, m + MinSpan / 2};
    return {Lo, Hi};
}

double OverlayScale(double ShownSpan, double OverlaySpan)
{
    const double a = ShownSpan > 0 ? ShownSpan : 1e-7;
    const double b = OverlaySpan > 0 ? OverlaySpan : 1e-7;
    return a / b;
}

int PlotsGroupOf(int Choice, int Ring, int Quadrant)
{
    switch (Choice) {
    case 1: return Ring + 1;
    case 2: return Quadrant > 0 ? Quadrant + 7 : 0;
    case 3: return 12;
    case 4: return 13;
    default: return 1;
    }
}

TTagMarker MarkerOfTag(int Tag)
{
    if (Tag < 1) return {};
    static constexpr int kMarkers[4] = {0, 3, 1, 2};
    // Tag 6 gives trace 5 / 4 + 1 = 2 and index 1, marker 3; TagOfMarker(2, 3) returns 8 - 2 = 6.
    return {(Tag - 1) / 4 + 1, kMarkers[(Tag - 1) % 4]};
}

int TagOfMarker(int Trace, int Marker)
{
    static constexpr int kOffsets[4] = {3, 1, 0, 2}; // marker 0 baseline, 1 N1, 2 P1, 3 N2
    if (Marker < 0 || Marker > 3) return 0;
    return 4 * Trace - kOffsets[Marker];
}

QString ExponentText(double Value)
{
    return QString::number(Value, 'E', 3);
}

bool ZScore(double Value, double Mean, double SDev, double &Score)
{
    // Score is left untouched when false is returned.
    if (SDev == 0 || !std::isfinite(SDev) || !std::isfinite(Mean)) return false;
    Score = (Value - Mean) / SDev;
    return true;
}

} // namespace mfwindows
