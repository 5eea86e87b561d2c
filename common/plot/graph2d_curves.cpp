/*
 * Draws the channels' samples from First to Last in the current line type. For each channel it
 * walks through runs of equal colour, as reported by SegColorAt, collects the points or lines of a
 * run and hands them to the painter in one call. Line plots carry their last point from run to
 * run, so a colour change doesn't break the curve. Pens come from a small cache with one entry per
 * channel.
 */
#include "common/plot/graph2d.h"

#include "common/plot/graph2d_paint_context.h"

#include <QLine>
#include <QPoint>
#include <QVarLengthArray>

#include <algorithm>

// Rebuilds the channel's pen only when colour or width differ from the cached ones. The reference
// points into the cache, so a later call for the same channel can change the pen behind it.
const QPen &TGraph2D::CurvePen(int Chan, TColor Color, int Width)
{
    TCurvePen &cached = m_curvePens[size_t(Chan - 1)];
    if (cached.Width != Width || cached.Color != Color) cached = TCurvePen{Color, Width, Graph2DPen(Color, Width)};
    return cached.Pen;
}

void TGraph2D::PaintCurves(TPaintContext &Ctx, int First, int Last)
{
    // The range is cut to the existing samples, since the loops below index the buffer without
    // further checks.
    First = std::max(First, 1);
    Last = std::min(Last, m_sampleCount);
    if (First > Last) return;
    QPainter &p = Ctx.Canvas;
    const TPlotRect &r = Ctx.Rect;
    const TGraph2DMapping &map = Ctx.Map;
    const double k = map.PixelsPerValue();
    const int roof = RoofHalfWidth(map, Ctx.PrintScale);
    const int penWidth = Ctx.Printing() ? Ctx.PrintScale / 35 + 1 : m_lineWidth;
    // Building a brush costs as much as a sample's curve points.
    if (p.brush().style() != Qt::NoBrush) p.setBrush(Qt::NoBrush);

    QVarLengthArray<QPoint, 1024> points;
    QVarLengthArray<QLine, 1024> lines;

    // Channels are drawn in ascending order, so higher numbers lie on top where curves cross.
    for (int c = 1; c <= Graph2DMaxChannels; ++c) {
        const TGraph2DChannel &ch = Channel(c);
        if (!ch.Enabled() || !ch.Visible) continue;
        const int y0 = map.ZeroLineY(ch.Offset);
        if (m_showBaseLines) {
            // On paper without colour a white line would cut gaps through the traces below it.
            p.setPen(Graph2DPen(Ctx.Colored ? m_baseLineColor : clBlack, penWidth));
            p.drawLine(r.Left, y0, r.Right, y0);
        }
        const double scale = ch.Scale;
        const float *buf = ch.Buffer.data();

        bool hasPrev = false; // the previous column, carried over from one colour run to the next
        int prevX = 0;
        QPoint prevPoint;
        // A polyline needs two points, so a lone sample between two gaps leaves no mark.
        auto flushPolyline = [&] {
            if (points.size() >= 2) p.drawPolyline(points.constData(), int(points.size()));
            points.clear();
        };

        int i = First;
        while (i <= Last) {
            int run = Last - i + 1;
            const TColor color = Ctx.Colored ? ch.SegColorAt(i, Last, run) : clBlack;
            // At least one sample per run guarantees that the outer loop moves on.
            run = std::max(run, 1);
            const int runEnd = std::min(Last, i + run - 1);
            p.setPen(CurvePen(c, color, penWidth));

            switch (m_lineType) {
            // A new run starts with the last point of the one before, so the connecting segment is
            // drawn in the new colour.
            case ltPlot:
                // One point per pixel column: the first sample of each column.
                if (hasPrev) points.append(prevPoint);
                for (int j = i; j <= runEnd; ++j) {
                    const float v = buf[j - 1];
                    // What has been collected is drawn and the previous point forgotten, so the
                    // curve restarts after the gap.
                    if (!IsDrawableSample(v)) {
                        flushPolyline();
                        hasPrev = false;
                        continue;
                    }
                    const int x = map.IndexToX(j);
                    // With samples at columns 7, 7, 7, 8 only the first and the fourth become
                    // points, which bounds the work by the plot's width.
                    if (hasPrev && x <= prevX) continue;
                    const QPoint pt(x, y0 - TruncCoord(double(v) * scale * k));
                    points.append(pt);
                    prevPoint = pt;
                    prevX = x;
                    hasPrev = true;
                }
                // Has to happen before the next run, which sets another pen.
                flushPolyline();
                break;
            case ltUniPeek:
            case ltUniPeekRoof:
            case ltBiPeek:
                for (int j = i; j <= runEnd; ++j) {
                    const float v = buf[j - 1];
                    if (!IsDrawableSample(v)) continue;
                    const int x = map.IndexToX(j);
                    const int d = TruncCoord(double(v) * scale * k);
                    if (m_lineType == ltBiPeek) {
                        // The bar is centred on the zero line with half the height on each side: d
                        // = 7 gives e = 3, from y0 - 3 to y0 + 3.
                        const int e = d / 2; // toward zero
                        lines.append(QLine(x, y0 - e, x, y0 + e));
                    } else {
                        // Bars of channel c start c - 1 pixels below the zero line.
                        lines.append(QLine(x, y0 + c - 1, x, y0 - d));
                        // The roof is a short horizontal line at the bar's tip. The extra pixel on
                        // the right makes up for the end point a flat cap omits: x = 50 and roof =
                        // 2 cover 48 to 52.
                        if (roof > 0) lines.append(QLine(x - roof, y0 - d, x + roof + 1, y0 - d));
                    }
                }
                if (!lines.isEmpty()) p.drawLines(lines.constData(), int(lines.size()));
                lines.clear();
                break;
            // Unlike the line plot, this keeps every drawable sample, so several dots can share a
            // column.
            case ltDot:
                for (int j = i; j <= runEnd; ++j) {
                    const float v = buf[j - 1];
                    if (!IsDrawableSample(v)) continue;
                    points.append(QPoint(map.IndexToX(j), y0 - TruncCoord(double(v) * scale * k)));
                }
                if (!points.isEmpty()) {
                    // Single pixels, whatever the curve pen's width.
                    QPen dot(TColorToQColor(color), 1);
                    dot.setCapStyle(Qt::SquareCap);
                    p.setPen(dot);
                    p.drawPoints(points.constData(), int(points.size()));
                }
                points.clear();
                break;
            }
            i = runEnd + 1;
        }
    }
}
