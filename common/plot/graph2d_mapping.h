#pragma once

#include <QRect>

// A drawing rectangle with the runtime's edges: Right and Bottom lie one pixel past the last
// column and row of the area, and sample N and the bottom value map onto them.
struct TPlotRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    static TPlotRect FromQRect(const QRect &r) { return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }
    QRect ToQRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }
};

// Pixel coordinates far beyond any device: curve points past them are clipped anyway, and the
// painter's integer arithmetic stays safe.
constexpr int Graph2DCoordLimit = 1 << 22;

// Cuts towards zero into a painter coordinate; NaN gives 0.
int TruncCoord(double v);

// The mapping of sample indices and values onto a rectangle, computed in double. Samples
// run 1..N from the left edge to the right edge, values from SampleMax at the top to
// SampleMin at the bottom.
class TGraph2DMapping
{
public:
    TGraph2DMapping(const TPlotRect &Rect, int SampleCount, float SampleMin, float SampleMax);

    const TPlotRect &Rect() const { return m_rect; }
    int SampleCount() const { return m_n; }

    // L for i <= 1, R for i >= N, else L + ((i - 1) * (R - L)) div (N - 1).
    int IndexToX(int i) const;
    // p counted from the first sample (p = 0 is sample 1).
    int PositionToX(double p) const;
    // Clamped to T..B; the middle of the rectangle when the arithmetic fails.
    int ValueToY(double v) const;
    // The fractional sample index under x, 1..N.
    double XToPosition(int x) const;
    float YToValueInRect(int y) const;

    // The smallest sample index whose x lies at or right of x; N + 1 when none does.
    int FirstSampleAtOrRightOf(int x) const;

    // Pixels per value unit, kept in single precision as the curve painter uses it.
    float PixelsPerValue() const { return m_k; }
    // The row of a channel's zero line.
    int ZeroLineY(float Offset) const;

private:
    TPlotRect m_rect;
    int m_n;
    float m_min;
    float m_max;
    float m_k;
};
