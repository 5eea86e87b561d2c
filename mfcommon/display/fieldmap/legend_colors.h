#pragma once

#include "platform/delphi/tcolor.h"

#include <array>
#include <cstdint>

class TCustomIniFile;

// One stop of a value colour scale: a position 0..1 and its colour.
struct TLegendColor
{
    double Position;
    uint8_t Red;
    uint8_t Green;
    uint8_t Blue;
};
using TLegendColors = std::array<TLegendColor, 8>;

extern const TLegendColors DefaultLegendColors;
extern const TLegendColors GreyLegendColors;
// The active coloured scale of the program: the default at start, its positions then set by
// ReadColorLegendRanges; the colour-range dialog edits it.
TLegendColors &LegendColorTable();

// The colour at Fraction of the scale (coloured or grey); the fraction is clamped to 0..1, a
// value that is not a number counts as 0.
TColor LegendColor(bool Colored, double Fraction);
// Positions of stops 1..4 from the section "ColLeg" (R1..R4, percent); without an ini file or
// that section the default scale.
void ReadColorLegendRanges(const TCustomIniFile *Ini);
// Positions of stops 1..4 of the active scale to "ColLeg"/R1..R4 as whole percent.
void WriteColorLegendRanges(TCustomIniFile &Ini);

// The direction of a legend's bar.
enum TLegendOrientation { loHorizontal, loVertical };
