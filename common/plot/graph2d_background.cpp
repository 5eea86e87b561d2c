/*
 * Paints what surrounds the curves: background, channel fills, marker boxes, grid, frame, channel
 * labels and captions. PaintBackground calls the passes in a fixed order, and since each draws
 * over the one before, that order decides what stays visible. All passes draw through the painter,
 * rectangle and mapping in the paint context. They set their own pen and brush and mostly leave
 * them changed, so no pass may count on the state it finds. PaintValueLabel is the exception: it
 * runs inside the grid loops and puts the grid pen back.
 */
#include "common/plot/graph2d.h"

#include "common/convert/si_text.h"
#include "common/plot/graph2d_paint_context.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"

#include <QFontMetrics>
#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace {

// A handler that never clears More, or a grid offset far from the range, must not hang the
// paint.
constexpr int kMaxNormalBoxes = 65536;
constexpr int kMaxGridLines = 10000;

} // namespace

// Wide pens get round caps and joins so that the corners of a thick polyline close without notches
// or spikes. Thin pens get flat caps, which leave out the end point of a line; callers add one
// pixel where the last one has to show.
QPen Graph2DPen(TColor Color, int Width, Qt::PenStyle Style)
{
    QPen pen(TColorToQColor(Color));
    pen.setWidth(Width);
    pen.setStyle(Style);
    if (Width <= 1) {
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
    } else {
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    }
    return pen;
}

// X and Y are the top left corner of the text. Qt places text by its baseline, so the ascent is
// added. A null Background leaves what lies under the text visible.
void DrawTextAt(QPainter &Canvas, int X, int Y, const QString &Text, const QColor *Background)
{
    const QFontMetrics fm = Canvas.fontMetrics();
    if (Background) Canvas.fillRect(QRect(X, Y, fm.horizontalAdvance(Text), fm.height()), *Background);
    Canvas.drawText(QPoint(X, Y + fm.ascent()), Text);
}

int TextHeight(const QPainter &Canvas)
{
    return Canvas.fontMetrics().height();
}

int TextWidth(const QPainter &Canvas, const QString &Text)
{
    return Canvas.fontMetrics().horizontalAdvance(Text);
}

void TGraph2D::PaintBackground(TPaintContext &Ctx)
{
    QPainter &p = Ctx.Canvas;
    const TPlotRect &r = Ctx.Rect;
    p.setBrush(Qt::SolidPattern);
    // The fill has to come first, as it covers the whole rectangle. It is left out when painting
    // without colour or when the context asks for no fill.
    if (Ctx.Colored && !Ctx.NoFill) p.fillRect(r.ToQRect(), TColorToQColor(m_color));
    if (m_lineType == ltPlot) PaintChannelFills(Ctx);
    if (OnGetNTagVals) PaintNormalBoxes(Ctx);
    if (m_gridEnabled) PaintGrid(Ctx);
    // Printed plots get the frame even when it is switched off. It is made of one-pixel filled
    // rectangles, so the current pen has no effect on it. Right and Bottom lie one past the area:
    // with Left 0 and Right 100 the right edge is column 99.
    if (m_frameEnabled || Ctx.Printing()) {
        const QColor black(Qt::black);
        const int w = r.Right - r.Left, h = r.Bottom - r.Top;
        p.fillRect(QRect(r.Left, r.Top, w, 1), black);
        p.fillRect(QRect(r.Left, r.Bottom - 1, w, 1), black);
        p.fillRect(QRect(r.Left, r.Top, 1, h), black);
        p.fillRect(QRect(r.Right - 1, r.Top, 1, h), black);
    }
    PaintTags(Ctx);
    if (!Ctx.Printing()) PaintChannelLabels(Ctx);
    PaintCaptions(Ctx);
}

// Fills the area between each channel's zero line and its curve with one quadrilateral per step to
// a new pixel column. A negative sample gives a negative height, so its area lies below the zero
// line.
void TGraph2D::PaintChannelFills(TPaintContext &Ctx)
{
    QPainter &p = Ctx.Canvas;
    const TGraph2DMapping &map = Ctx.Map;
    const double k = map.PixelsPerValue();
    for (int c = 1; c <= Graph2DMaxChannels; ++c) {
        const TGraph2DChannel &ch = Channel(c);
        if (!ChanFilled[size_t(c)] || !ch.Enabled() || !ch.Visible) continue;
        const TColor color = Ctx.Colored ? ChanFillColor[size_t(c)] : clBlack;
        p.setPen(Graph2DPen(color, 1));
        p.setBrush(TColorToQColor(color));
        const int y0 = map.ZeroLineY(ch.Offset);
        bool started = false;
        int x1 = 0, d1 = 0;
        for (int j = 1; j <= m_sampleCount; ++j) {
            const float v = ch.Buffer[size_t(j - 1)];
            // An undrawable sample ends the area; the next good one only sets a new starting edge,
            // which leaves a gap instead of a bridge.
            if (!IsDrawableSample(v)) {
                started = false;
                continue;
            }
            const int x = map.IndexToX(j);
            const int d = TruncCoord(double(v) * ch.Scale * k);
            // Samples on the same column draw nothing but still replace x1 and d1. With columns 5,
            // 5, 6 and heights 10, 20, 30, the only shape runs from height 20 at column 5 to
            // height 30 at column 6.
            if (started && x > x1) {
                const QPoint quad[4] = {{x1, y0}, {x1, y0 - d1}, {x, y0 - d}, {x, y0}};
                p.drawPolygon(quad, 4);
            }
            x1 = x;
            d1 = d;
            started = true;
        }
    }
}

// Asks the handler for boxes 1, 2, 3 and so on until it clears More or the cap is reached. A
// result that isn't Valid is skipped without ending the loop. The same data object goes into every
// call, so fields the handler leaves alone keep their values from the previous box.
void TGraph2D::PaintNormalBoxes(TPaintContext &Ctx)
{
    QPainter &p = Ctx.Canvas;
    const TColor color = Ctx.Colored && !Ctx.Printing() ? clGreen : clGray;
    p.setPen(Graph2DPen(color, Ctx.PrintScale / 40 + 1));
    p.setBrush(TColorToQColor(color));
    TNormalTagVals data;
    for (int idx = 1; idx <= kMaxNormalBoxes; ++idx) {
        // Fetched anew for each box, because the handler may replace or clear the event while it
        // runs.
        const TGraph2DGetNTag handler = OnGetNTagVals;
        if (!handler) break;
        handler(this, idx, data);
        if (data.Valid) {
            const int x1 = Ctx.Map.IndexToX(data.FromIndex), x2 = Ctx.Map.IndexToX(data.ToIndex);
            const int y1 = Ctx.Map.ValueToY(data.Value2), y2 = Ctx.Map.ValueToY(data.Value1);
            // The outline covers the left and top edge up to one pixel before the right and bottom.
            const int l = std::min(x1, x2), rt = std::max(x1, x2), t = std::min(y1, y2), b = std::max(y1, y2);
            // The corners may come in either order, so they are sorted first. A box that collapses
            // to no width or height in pixels is dropped.
            if (rt > l && b > t) p.drawRect(QRect(l, t, rt - l - 1, b - t - 1));
        }
        if (!data.More) break;
    }
}

// Collects the columns and rows of the grid first, then draws them in the chosen style, so that
// all styles share the same positions.
void TGraph2D::PaintGrid(TPaintContext &Ctx)
{
    QPainter &p = Ctx.Canvas;
    const TPlotRect &r = Ctx.Rect;
    const TGraph2DMapping &map = Ctx.Map;
    const TColor color = Ctx.Colored && !Ctx.Printing() ? m_gridColor : clSilver;
    p.setPen(Graph2DPen(color, Ctx.Printing() ? Ctx.PrintScale / 50 + 1 : 1));
    p.setBrush(Qt::NoBrush);

    const int n = m_sampleCount;
    const double sizeX = m_gridSizeX, sizeY = m_gridSizeY;
    const double minV = m_sampleMin, maxV = m_sampleMax;

    std::vector<int> xs;
    // The spacing must exceed a thousandth of the range, which limits the number of lines and
    // keeps a zero spacing out of the division below. With 5000 samples it has to be above 5.
    if (sizeX > n / 1000.0) {
        // Takes whole steps off the offset to find the first line: offset 250 with spacing 100
        // gives 50, then 150, 250 and so on.
        double p0 = m_gridOffsX - std::trunc(m_gridOffsX / sizeX) * sizeX;
        if (p0 == 0) p0 = sizeX; // never a line on the left edge
        for (int i = 0; i < kMaxGridLines; ++i) {
            const double pos = p0 + i * sizeX;
            if (pos > n) break;
            xs.push_back(map.PositionToX(pos));
        }
    }
    std::vector<std::pair<double, int>> ys; // value and row
    if (sizeY > (maxV - minV) / 1000.0) {
        // Steps from the offset down towards the minimum. With minimum -5, maximum 5, offset 1 and
        // spacing 2 this gives -5, which the next line moves up to -3; the rows are then -3, -1, 1
        // and 3.
        double f = m_gridOffsY - std::trunc((m_gridOffsY - minV) / sizeY) * sizeY;
        if (f <= minV) f = minV + sizeY;
        for (int i = 0; i < kMaxGridLines; ++i) {
            const double v = f + i * sizeY;
            // The maximum itself is excluded, so no row falls on the top edge. Written this way,
            // the test also stops on NaN.
            if (!(v < maxV)) break;
            ys.emplace_back(v, map.ValueToY(v));
        }
    }

    QString prefix;
    // The factor comes from the grid spacing, not from the single values, so all labels of one
    // grid share the same prefix. An empty m_autoYGrid means no labels.
    const float factor = m_autoYGrid.isEmpty() ? 1.0f : GetSIScale(m_gridSizeY, prefix);
    switch (m_gridStyle) {
    case gsLines:
        for (int x : xs)
            p.drawLine(x, r.Top, x, r.Bottom);
        for (const auto &[v, y] : ys) {
            p.drawLine(r.Left, y, r.Right, y);
            PaintValueLabel(Ctx, v, y, factor, prefix);
        }
        break;
    case gsAxis: {
        const int tickX = Ctx.Printing() ? Ctx.PrintScale / 3 : 10;
        const int tickY = Ctx.Printing() ? Ctx.PrintScale / 3 : std::min(10, r.Right - r.Left);
        // On screen the bottom ticks are left out when the plot is no more than ten pixels high,
        // as they would fill it.
        if (Ctx.Printing() || r.Bottom - r.Top > 10)
            for (int x : xs)
                p.drawLine(x, r.Bottom - tickX, x, r.Bottom);
        for (const auto &[v, y] : ys) {
            p.drawLine(r.Left, y, r.Left + tickY, y);
            PaintValueLabel(Ctx, v, y, factor, prefix);
        }
        break;
    }
    case gsDots:
    case gsCross:
        // Dots and crosses sit where columns and rows meet, so without either set nothing is
        // drawn, value labels included.
        if (xs.empty() || ys.empty()) break;
        for (const auto &[v, y] : ys) {
            for (int x : xs) {
                if (m_gridStyle == gsDots) {
                    // A filled rectangle gives exactly one pixel whatever the pen width. The
                    // colour is read from the pen, which relies on PaintValueLabel restoring it
                    // after each row.
                    p.fillRect(QRect(x, y, 1, 1), p.pen().color());
                } else {
                    // The far ends are one pixel longer because the flat cap omits them: a thin
                    // cross covers x - 2 to x + 2.
                    p.drawLine(x - 2, y, x + 3, y);
                    p.drawLine(x, y - 2, x, y + 3);
                }
            }
            PaintValueLabel(Ctx, v, y, factor, prefix);
        }
        break;
    case gsOff: break;
    }
}

void TGraph2D::PaintValueLabel(TPaintContext &Ctx, double Value, int Y, float Factor, const QString &Prefix)
{
    if (m_autoYGrid.isEmpty()) return;
    QPainter &p = Ctx.Canvas;
    const QPen gridPen = p.pen();
    QFont font = Ctx.BaseFont;
    QColor back = TColorToQColor(m_color);
    if (Ctx.Printing()) {
        font.setPointSize(10);
        p.setPen(Qt::black);
    } else {
        font.setPointSize(std::max(m_captions[0].Size, 1));
        p.setPen(TColorToQColor(m_captions[0].Color));
    }
    p.setFont(font);
    // The label stands above its grid line with a gap of two pixels, so the font must be set
    // before its height is measured.
    const int y = Y - p.fontMetrics().height() - 2;
    const double scaled = Value * double(Factor);
    // A label that would reach the top edge is left out. The limit keeps the rounded number inside
    // the signed 64-bit range, and the comparison also rejects NaN.
    if (y > Ctx.Rect.Top && std::fabs(scaled) < 9e18) {
        // Value 0.004 with factor 1000, prefix "m" and m_autoYGrid "V" reads "4mV".
        const QString text = IntToStr(Round(scaled)) + Prefix + m_autoYGrid;
        DrawTextAt(p, Ctx.Rect.Left + 2, y, text, Ctx.Printing() ? nullptr : &back);
    }
    p.setPen(gridPen);
}

void TGraph2D::PaintChannelLabels(TPaintContext &Ctx)
{
    QPainter &p = Ctx.Canvas;
    const TPlotRect &r = Ctx.Rect;
    const QColor back = TColorToQColor(LabelColor);
    QFont font = Ctx.BaseFont;
    font.setPointSize(8);
    for (int c = 1; c <= Graph2DMaxChannels; ++c) {
        const TGraph2DChannel &ch = Channel(c);
        if (!ChanLabel[size_t(c)] || !ch.Enabled() || !ch.Visible) continue;
        // Enabled() has already ruled out an empty buffer, so the first sample exists. The label
        // sits at that sample's height, or at the channel's zero offset if the sample is empty.
        const float v = ch.Buffer[0];
        const int y =
            (IsEmptySample(v) ? Ctx.Map.ValueToY(ch.Offset) : Ctx.Map.ValueToY(double(v) * ch.Scale + ch.Offset)) - 3;
        p.fillRect(QRect(r.Left + 3, y - 11, 11, 11), back);
        p.setFont(font);
        p.setPen(Qt::black);
        DrawTextAt(p, r.Left + 4, y - 10, QStringLiteral("C") + IntToStr(c), &back);
    }
}

void TGraph2D::PaintCaptions(TPaintContext &Ctx)
{
    QPainter &p = Ctx.Canvas;
    const TPlotRect &r = Ctx.Rect;
    const QColor back = TColorToQColor(m_color);
    for (int i = 0; i < Graph2DCaptionCount; ++i) {
        const TGraph2DCaption &caption = m_captions[size_t(i)];
        if (caption.Text.isEmpty()) continue;
        QFont font = Ctx.BaseFont;
        if (Ctx.Printing()) {
            font.setPointSize(10);
            p.setPen(Qt::black);
        } else {
            font.setPointSize(std::max(caption.Size, 1));
            p.setPen(TColorToQColor(caption.Color));
        }
        p.setFont(font);
        // Measured after setFont, since the right-aligned, centred and bottom positions depend on
        // the size of this caption's font.
        const int h = TextHeight(p);
        const int w = TextWidth(p, caption.Text);
        int x = r.Left + 2, y = r.Top + 1;
        // The index fixes the place: 0 to 2 run along the top from left to right, 3 to 5 along the
        // bottom, and 6 and 7 start at half height on the left and right.
        switch (i) {
        case 0: break;
        case 1: x = (r.Left + r.Right) / 2 - w / 2; break;
        case 2: x = r.Right - w - 2; break;
        case 3: y = r.Bottom - h - 2; break;
        case 4:
            x = (r.Left + r.Right) / 2 - w / 2;
            y = r.Bottom - h - 2;
            break;
        case 5:
            x = r.Right - w - 2;
            y = r.Bottom - h - 2;
            break;
        case 6: y = (r.Top + r.Bottom) / 2; break;
        case 7:
            x = r.Right - w - 2;
            y = (r.Top + r.Bottom) / 2;
            break;
        }
        DrawTextAt(p, x, y, caption.Text, Ctx.Printing() ? nullptr : &back);
    }
}
