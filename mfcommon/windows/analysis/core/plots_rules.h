#pragma once

#include "mfcommon/display/fieldmap/comb_types.h"

#include <QString>

namespace mfwindows {

// Rules of the plots page that do not depend on controls.

// Clears a flag for one scope and gives it back its value at the end: the record's busy cursor
// while a marker is dragged, whose every step may recompute the channel.
class TScopedFlagOff
{
public:
    explicit TScopedFlagOff(bool &Flag) : m_flag(Flag), m_saved(Flag) { m_flag = false; }
    ~TScopedFlagOff() { m_flag = m_saved; }
    TScopedFlagOff(const TScopedFlagOff &) = delete;
    TScopedFlagOff &operator=(const TScopedFlagOff &) = delete;

private:
    bool &m_flag;
    bool m_saved;
};

// Display types of "Display Type".
enum TPlotsViewType {
    pvtPlots,
    pvtNumbers,
    pvtValues,
    pvtPseudoColors,
    pvtNormalMean,
    pvtNormalMinima,
    pvtNormalMaxima
};

[[nodiscard]] inline bool IsNormalPlotsType(int Type)
{
    return Type >= pvtNormalMean && Type <= pvtNormalMaxima;
}

// Amplitudes and peak times come from the markers, which only these kinds show and drag.
[[nodiscard]] inline bool IsMarkerKind(int Kind)
{
    return Kind >= 0 && Kind <= 5;
}

// What a display type switches on the map and beside it; the other flags of the map stay.
struct TPlotsTypeLook
{
    TCombShowFlags Flags;
    bool Legends = false;
    bool ValueLabel = false;
};
[[nodiscard]] TPlotsTypeLook PlotsTypeLook(int Type, TCombShowFlags Current);

// The curve amplitude range of a field map.
struct TPlotRange
{
    double Min = 0;
    double Max = 0;
    friend bool operator==(const TPlotRange &, const TPlotRange &) = default;
};
// NormalSpan is the internal normal's plot range; Lo and Hi the extremes of the channel's
// curves; Relative follows the plots-normal value.
[[nodiscard]] TPlotRange PlotCurveRange(double NormalSpan, double Lo, double Hi, double MinSpan, bool Relative);

// The factor that brings an overlay channel's curves to the span of the shown channel's; a
// span that is not above 0 counts as 1e-7.
[[nodiscard]] double OverlayScale(double ShownSpan, double OverlaySpan);

// The group entries of the plots page: 0 sum, 1 ring, 2 quadrant, 3 and 4 the environments.
// Ring and Quadrant are the segment's (0: none); the result is the record's group, 0 for a
// quadrant entry of a segment in no quadrant.
[[nodiscard]] int PlotsGroupOf(int Choice, int Ring, int Quadrant);

// The marker tags of the curve view: per trace k (1, 2) tag 4k - 3 the baseline (marker 0),
// 4k - 2 N2 (3), 4k - 1 N1 (1), 4k P1 (2).
struct TTagMarker
{
    int Trace = 0;
    int Marker = 0;
    friend bool operator==(const TTagMarker &, const TTagMarker &) = default;
};
[[nodiscard]] TTagMarker MarkerOfTag(int Tag);
[[nodiscard]] int TagOfMarker(int Trace, int Marker);

// The first line of the info memo that a normal reference adds: the mean and standard
// deviation in exponent form; a Z-score only when asked and defined (a deviation of 0 gives
// none).
[[nodiscard]] QString ExponentText(double Value);
[[nodiscard]] bool ZScore(double Value, double Mean, double SDev, double &Score);

} // namespace mfwindows
