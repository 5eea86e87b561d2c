#pragma once

#include "perimetry/controls/dart_types.h"

#include <QPolygon>

// The dartboard's geometry on a view: layout, polygons, label points, rings and quadrants (the
// segments themselves are common/geometry/dart_segments.h).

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

// Square degrees for a field radius in degrees; 1.0 for a radius that is not positive.
float DartSegmentArea(TDartMode Mode, int Seg, float FieldRadius);

// The board of an eye's examination, on the stimulator and on every result: the extension
// segments on the right for the right eye, so that a segment is drawn and grouped where the
// stimulus showed it.
[[nodiscard]] TDartMode EyeDartMode(bool RightEye);
