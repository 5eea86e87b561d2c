#pragma once

#include "mfcommon/display/controls/comb_view.h"

#include <QPainter>
#include <QPolygon>

// The canvas of one drawing pass as the drawing routines see it: the target rectangle with an
// exclusive right and bottom, the colour switch, and the canvas font, pen and brush, which the
// steps set and read in turn.
struct TCombView::TDrawContext
{
    QPainter &Canvas;
    int Left;
    int Top;
    int Right;
    int Bottom;
    bool AllowColor;
    TCombFont Font;
    TPen Pen;
    TBrush Brush;

    void SetFont(const TCombFont &F);
    void SetPen(const TPen &P);
    void SetBrush(const TBrush &B);
    void Polygon(const QPolygon &Points);
    void Line(int X1, int Y1, int X2, int Y2);
    // Text with its top-left corner at (X, Y) in the font's colour.
    void TextOut(int X, int Y, const QString &Text);
    int TextWidth(const QString &Text);
};
