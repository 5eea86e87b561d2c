#pragma once

#include "common/plot/graph2d.h"

#include <QFont>
#include <QPainter>
#include <QPen>

#include <cmath>

// What one drawing pass needs: the target, its rectangle and mapping, and how to draw.
struct TGraph2D::TPaintContext
{
    QPainter &Canvas;
    TPlotRect Rect;
    TGraph2DMapping Map;
    bool Colored;
    bool NoFill;
    int PrintScale; // 0 on screen
    QFont BaseFont; // family of captions and value labels

    bool Printing() const { return PrintScale > 0; }
};

// Writes Text with its top-left corner at (X, Y) in the pen's colour, on Background when given.
void DrawTextAt(QPainter &Canvas, int X, int Y, const QString &Text, const QColor *Background = nullptr);
// Text extents with the target device's metrics; the height is the font's cell height.
int TextHeight(const QPainter &Canvas);
int TextWidth(const QPainter &Canvas, const QString &Text);

// One-pixel pens leave out a line's last pixel (flat caps); wider pens have round ends and
// joins.
QPen Graph2DPen(TColor Color, int Width, Qt::PenStyle Style = Qt::SolidLine);

// Samples that are drawn: anything but the empty mark, NaN and infinities.
inline bool IsDrawableSample(float v)
{
    return std::isfinite(v);
}
