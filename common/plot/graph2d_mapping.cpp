/*
 * Converts sample indices and values to pixels and back, using the rectangle and ranges fixed at
 * construction. Results are cut towards zero, and the reverse search for a sample follows the same
 * integer rule as IndexToX so that both agree.
 */
#include "common/plot/graph2d_mapping.h"

#include "platform/delphi/exceptions.h"
#include "platform/delphi/format.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// Converting a double outside the int range is undefined in C++, so the value is clamped first;
// infinities end at the limits.
int TruncCoord(double v)
{
    if (std::isnan(v)) return 0;
    return int(std::clamp(v, double(-Graph2DCoordLimit), double(Graph2DCoordLimit)));
}

TGraph2DMapping::TGraph2DMapping(const TPlotRect &Rect, int SampleCount, float SampleMin, float SampleMax)
    : m_rect(Rect), m_n(SampleCount), m_min(SampleMin), m_max(SampleMax),
      m_k(float(double(Rect.Bottom - Rect.Top) / (double(SampleMax) - double(SampleMin))))
{
}

int TGraph2DMapping::IndexToX(int i) const
{
    if (i <= 1) return m_rect.Left;
    // Past both checks N is at least 3, so the division below can't be by zero.
    if (i >= m_n) return m_rect.Right;
    // 64 bits: long recordings on wide pages pass the range of a 32-bit product.
    return m_rect.Left + int((int64_t(i - 1) * (m_rect.Right - m_rect.Left)) / (m_n - 1));
}

int TGraph2DMapping::PositionToX(double p) const
{
    const TPlotRect &r = m_rect;
    if (r.Right <= r.Left) return r.Left;
    if (p < m_n - 1) return r.Left + TruncCoord(p / (m_n - 1) * (r.Right - r.Left));
    return r.Right;
}

int TGraph2DMapping::ValueToY(double v) const
{
    const TPlotRect &r = m_rect;
    // Rows grow downwards, so the distance is measured from the maximum.
    const double q = (double(m_max) - v) / (double(m_max) - double(m_min)) * (r.Bottom - r.Top);
    if (!std::isfinite(q)) return (r.Top + r.Bottom) / 2;
    return std::clamp(r.Top + TruncCoord(q), r.Top, std::max(r.Top, r.Bottom));
}

double TGraph2DMapping::XToPosition(int x) const
{
    const TPlotRect &r = m_rect;
    if (x <= r.Left) return 1;
    if (x >= r.Right) return m_n;
    const double p = 1 + double(m_n - 1) * (x - r.Left) / (r.Right - r.Left);
    if (!std::isfinite(p)) throw ERangeError(QStringLiteral("Graph2D: conv error in x2Float, par: ") + IntToStr(x));
    return p;
}

float TGraph2DMapping::YToValueInRect(int y) const
{
    const TPlotRect &r = m_rect;
    if (y < r.Top) return m_max;
    if (y > r.Bottom || r.Bottom - r.Top < 1) return m_min;
    const double v = m_min + double(r.Bottom - y) / (r.Bottom - r.Top) * (double(m_max) - double(m_min));
    if (!std::isfinite(v)) throw ERangeError(QStringLiteral("Graph2D: conv error in y2Sample, par: ") + IntToStr(y));
    return float(v);
}

int TGraph2DMapping::FirstSampleAtOrRightOf(int x) const
{
    const TPlotRect &r = m_rect;
    if (x <= r.Left) return 1;
    if (x > r.Right) return m_n + 1;
    const int64_t w = r.Right - r.Left;
    if (w <= 0) return 1;
    // IndexToX(i) >= x  <=>  (i - 1) * w >= (x - L) * (N - 1)
    const int64_t need = int64_t(x - r.Left) * (m_n - 1);
    // Division rounding up. With Left 0, width 100, N = 11 and x = 25 it gives 4: sample 4 lies at
    // 30, sample 3 only at 20.
    const int64_t i = 1 + (need + w - 1) / w;
    return int(std::min<int64_t>(i, m_n));
}

// Not clamped to the rectangle, unlike ValueToY: curves measure their heights from this row, so it
// must keep its true place even outside the plot.
int TGraph2DMapping::ZeroLineY(float Offset) const
{
    return m_rect.Top + TruncCoord((double(m_max) - double(Offset)) * double(m_k));
}
