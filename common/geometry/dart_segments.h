#pragma once

#include <array>

// The segments of the perimetry dartboard: segment 1 begins at six o'clock, every ring is
// numbered counter-clockwise on screen, 1-12 is the outer ring. Angles in degrees
// counter-clockwise from screen right.

// The board layouts: 60 segments, or 58 with two extension segments on the left or right.
enum TDartMode { dmNormal, dmLExt, dmRExt };

int DartSegCount(TDartMode Mode);
int DartRingCount(TDartMode Mode);

// A segment's radii in ring widths (ring numbers, 0 the centre) and its angles.
struct TDartSegShape
{
    int Outer = 0;
    int Inner = 0;
    double Start = 0;
    double Span = 0;
};
TDartSegShape DartSegShape(TDartMode Mode, int Seg);

// The true radii of the ring boundaries as fractions of the field radius, centre outwards;
// the seventh is the outer edge of the extension ring.
extern const std::array<double, 7> DartRingFractions;
