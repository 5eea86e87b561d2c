#pragma once

#include "perimetry/controls/dart_types.h"

#include <QPolygon>

// The dartboard's geometry: segment 1 begins at six o'clock, every ring is numbered
// counter-clockwise on screen, 1-12 is the outer ring. Angles in degrees counter-clockwise from
// screen right.

int DartSegCount(TDartMode Mode);
int DartRingCount(TDartMode Mode);

// A segment's radii in ring widths and its angles.
struct TDartSegShape
{
    int Outer = 0;
    int Inner = 0;
    double Start = 0;
    double Span = 0;
};
TDartSegShape DartSegShape(TDartMode Mode, int Seg);

// The layout of a board in a W x H rectangle.
struct TDartLayout
{
    int RingCount = 6;
    int RingWidth = 0;
    int PlotWidth = 0;
    int PlotHeight = 0;
};
TDartLayout DartLayout(TDartMode Mode, bool Angle, int W, int H);

// (cx + round(r cos a), cy - round(r sin a)).
QPoint DartPoint(int Cx, int Cy, double R, double Degrees);
// The outer arc every 15 degrees, then the inner arc backwards or the centre.
QPolygon DartSegPolygon(TDartMode Mode, int Seg, int Cx, int Cy, int RingWidth);
QPoint DartLabelPoint(TDartMode Mode, int Seg, int Cx, int Cy, int RingWidth);

// Ring 0 is the whole board, 1 the innermost ring of the layout; quadrants 1..4 run from the
// upper right clockwise on screen.
TDartSegSet DartRing(TDartMode Mode, int Index);
TDartSegSet DartQuadrant(TDartMode Mode, int Index);

// The true radii of the ring boundaries as fractions of the field radius, centre outwards;
// the seventh is the outer edge of the extension ring.
extern const std::array<double, 7> DartRingFractions;
// Square degrees for a field radius in degrees; 1.0 for a radius that is not positive.
float DartSegmentArea(TDartMode Mode, int Seg, float FieldRadius);
