#include "common/plot/graph2d_mapping.h"

#include "platform/delphi/exceptions.h"
#include "platform/delphi/format.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

int TruncCoord(double v)
{
    if (std::isnan(v)) return 0;
    return int(std::clamp(v, double(-Graph2DCoordLimit), double(Graph2DCoordLimit)));
}

TGraph2DMapping::TGraph2DMapping(const TPlotRect &Rect, int SampleCount, float SampleMin, float SampleMax)
    : m_Rect(Rect), m_N(SampleCount), m_Min(SampleMin), m_Max(SampleMax),
      m_K(float(double(Rect.Bottom - Rect.Top) / (double(SampleMax) - double(SampleMin))))
{
}

int TGraph2DMapping::IndexToX(int i) const
{
    if (i <= 1) return m_Rect.Left;
    if (i >= m_N) return m_Rect.Right;
    // 64 bits: long recordings on wide pages pass the range of a 32-bit product.
    return m_Rect.Left + int((int64_t(i - 1) * (m_Rect.Right - m_Rect.Left)) / (m_N - 1));
}

int TGraph2DMapping::PositionToX(double p) const
{
    const TPlotRect &r = m_Rect;
    if (r.Right <= r.Left) return r.Left;
    if (p < m_N - 1) return r.Left + TruncCoord(p / (m_N - 1) * (r.Right - r.Left));
    return r.Right;
}

int TGraph2DMapping::ValueToY(double v) const
{
    const TPlotRect &r = m_Rect;
    const double q = (double(m_Max) - v) / (double(m_Max) - double(m_Min)) * (r.Bottom - r.Top);
    if (!std::isfinite(q)) return (r.Top + r.Bottom) / 2;
    return std::clamp(r.Top + TruncCoord(q), r.Top, std::max(r.Top, r.Bottom));
}

double TGraph2DMapping::XToPosition(int x) const
{
    const TPlotRect &r = m_Rect;
    if (x <= r.Left) return 1;
    if (x >= r.Right) return m_N;
    const double p = 1 + double(m_N - 1) * (x - r.Left) / (r.Right - r.Left);
    if (!std::isfinite(p)) throw ERangeError(QStringLiteral("Graph2D: conv error in x2Float, par: ") + IntToStr(x));
    return p;
}

float TGraph2DMapping::YToValueInRect(int y) const
{
    const TPlotRect &r = m_Rect;
    if (y < r.Top) return m_Max;
    if (y > r.Bottom || r.Bottom - r.Top < 1) return m_Min;
    const double v = m_Min + double(r.Bottom - y) / (r.Bottom - r.Top) * (double(m_Max) - double(m_Min));
    if (!std::isfinite(v)) throw ERangeError(QStringLiteral("Graph2D: conv error in y2Sample, par: ") + IntToStr(y));
    return float(v);
}

int TGraph2DMapping::FirstSampleAtOrRightOf(int x) const
{
    const TPlotRect &r = m_Rect;
    if (x <= r.Left) return 1;
    if (x > r.Right) return m_N + 1;
    const int64_t w = r.Right - r.Left;
    if (w <= 0) return 1;
    // IndexToX(i) >= x  <=>  (i - 1) * w >= (x - L) * (N - 1)
    const int64_t need = int64_t(x - r.Left) * (m_N - 1);
    const int64_t i = 1 + (need + w - 1) / w;
    return int(std::min<int64_t>(i, m_N));
}

int TGraph2DMapping::ZeroLineY(float Offset) const
{
    return m_Rect.Top + TruncCoord((double(m_Max) - double(Offset)) * double(m_K));
}
