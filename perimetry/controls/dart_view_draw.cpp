/*
 * Draws the whole board for the widget and for foreign painters. DrawDart settles flags, fonts and
 * text size, then fills the segments one by one with their number, curve or value, and lays
 * outlines, angle scale, side labels and threshold legend over them. A TDrawContext carries the
 * painter, the centre, the ring width and the current brush and pen through these steps. The
 * layout must already match the target rectangle, because ring width and plot size are taken from
 * m_layout. Filling a segment also writes its label point into Segs, which the number, curve and
 * value are then placed by.
 */
#include "perimetry/controls/dart_view.h"

#include "common/convert/si_text.h"
#include "common/plot/graph2d_paint_context.h"
#include "mfcommon/display/fieldmap/legend_colors.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const QString ValuePattern = QStringLiteral("###0.0#");
// Mini-plot heights of wild samples stay far inside the painter's integer range.
const double PixelLimit = 1 << 22;

QFont ArialPoints(int Points, bool Bold = false)
{
    QFont F(QStringLiteral("Arial"));
    F.setPointSize(Points);
    F.setBold(Bold);
    return F;
}

// Perceived brightness 0..255 of a colour.
double Brightness(TColor Color)
{
    const QColor c = TColorToQColor(Color);
    // The weights add up to 1, so black gives 0 and white 255.
    return 0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue();
}

} // namespace

TColor ContrastingNumberColor(TColor Fill, TColor Preferred)
{
    // Two colours whose brightness differs by less than this blur into each other.
    constexpr double kLeast = 100;
    const double fill = Brightness(Fill);
    // Pure red has a brightness of about 76: on white the difference is 179 and red stays, on a
    // mid grey of 128 it is 52 and the fallback below decides.
    if (std::abs(fill - Brightness(Preferred)) >= kLeast) return Preferred;
    // Splitting at 128 keeps the fallback itself readable: white differs from a darker fill by
    // more than 127 and black from a lighter one by at least 128, both above the limit.
    return fill < 128 ? clWhite : clBlack;
}

// The canvas of one drawing: the target rectangle with exclusive right and bottom edges, the
// board's centre and ring width, and the brush and pen as the steps leave them.
struct TDartView::TDrawContext
{
    QPainter &Canvas;
    int Left, Top, Right, Bottom;
    int Cx, Cy, U;
    bool Colored;
    TColor BrushColor = clWhite;
    bool BrushClear = false;
    TColor PenColor = clBlack;
    int PenWidth = 1;

    // The colour is remembered even when the brush is cleared, because later steps still take it
    // as the pen colour or as the fill to contrast with.
    void SetBrush(TColor Color, bool Clear)
    {
        BrushColor = Color;
        BrushClear = Clear;
        if (Clear)
            Canvas.setBrush(Qt::NoBrush);
        else
            Canvas.setBrush(TColorToQColor(Color));
    }
    void SetPen(TColor Color, int Width)
    {
        PenColor = Color;
        PenWidth = Width;
        Canvas.setPen(Graph2DPen(Color, Width));
    }
    // Text with its top-left corner at (X, Y) in Color; the pen stays.
    void TextOut(int X, int Y, const QString &Text, TColor Color = clBlack)
    {
        // QPainter draws text with its pen. The pen is set on the painter directly, so PenColor
        // and PenWidth keep the line pen that is restored afterwards.
        Canvas.setPen(TColorToQColor(Color));
        DrawTextAt(Canvas, X, Y, Text);
        SetPen(PenColor, PenWidth);
    }
    // The size is measured on the canvas, so the font must be set before the call.
    void CentredText(int X, int Y, const QString &Text)
    {
        TextOut(X - TextWidth(Canvas, Text) / 2, Y - TextHeight(Canvas) / 2, Text);
    }
};

void TDartView::DrawDart(QPainter &Canvas, const QRect &R, bool Colored)
{
    // Both are kept: a threshold board is always filled, and only blank boards carry numbers.
    if (m_showFlags.Contains(dsfThreshold)) m_showFlags = m_showFlags.Without(dsfTransparent);
    if (m_viewMode != dvmBlank) m_showFlags = m_showFlags.Without(dsfNumbers);

    // Right and Bottom lie one past the last pixel, unlike QRect::right() and QRect::bottom().
    // With an odd size the halves round differently: 101 x 101 at the origin puts the centre at
    // (50, 51).
    const int Left = R.x(), Top = R.y(), Right = R.x() + R.width(), Bottom = R.y() + R.height();
    TDrawContext Ctx{
        Canvas, Left, Top, Right, Bottom, Left + (Right - Left) / 2, Bottom - (Bottom - Top) / 2, m_layout.RingWidth,
        Colored};

    // A curve shares its segment with the text, so plots get smaller fonts: a plot height of 24
    // gives 6 for both fonts there, and 12 for values and 16 for numbers otherwise.
    const int PH = m_layout.PlotHeight;
    if (m_viewMode == dvmPlots) {
        m_valueFont.Height = PH / 4;
        m_numberFont.Height = PH / 4;
    } else {
        m_valueFont.Height = PH / 2;
        m_numberFont.Height = PH * 2 / 3;
    }
    // Below 8 pixels the same family stands in for the original's raster font.
    SetSmallFont(m_valueFont);
    SetSmallFont(m_numberFont);

    if (!m_showFlags.Contains(dsfTransparent)) Canvas.fillRect(R, TColorToQColor(m_color));
    Ctx.SetBrush(clWhite, false);
    Ctx.SetPen(clBlack, 1);

    // Eight points on paper outgrow the segments of a small printed board: there the values
    // are no taller than a segment number and the widest no wider than a segment's plot.
    m_canvasValuePixels = 0;
    // The same two thirds as the number font's height. At 600 dpi eight points are about 67
    // pixels, so with a plot height of 60 the limit of 40 applies.
    const int most = m_layout.PlotHeight * 2 / 3;
    if (m_onCanvas && m_viewMode == dvmValues && Canvas.device() && most > 0 &&
        8.0 * Canvas.device()->logicalDpiY() / 72 > most) {
        QFont F = m_valueFont.PaintFont();
        F.setPixelSize(most);
        // Measured for the target device, whose resolution can differ from the screen's.
        const QFontMetricsF metrics(F, Canvas.device());
        double widest = 0;
        for (int S = 1; S <= m_segCount; ++S)
            widest = std::max(widest,
                              metrics.horizontalAdvance(FormatFloat(ValuePattern, Segs[size_t(S)].Value) + m_valUnit));
        // Width shrinks in proportion to height: 40 pixels high with the widest text at 80 and a
        // plot width of 50 gives 25. One size serves the whole board, and it stays at least 1
        // because a pixel size must be positive.
        m_canvasValuePixels = widest > m_layout.PlotWidth && m_layout.PlotWidth > 0
                                  ? std::max(1, int(most * m_layout.PlotWidth / widest))
                                  : most;
    }
    // All fills come before any outline, since a neighbour filled later would cover part of a
    // thick outline. The highlight follows the selection and so stays visible on a selected
    // segment.
    for (int S = 1; S <= m_segCount; ++S)
        FillSegment(Ctx, S);
    for (int S = 1; S <= m_segCount; ++S)
        if (m_selected.Contains(S)) DrawOutline(Ctx, S, clRed);
    // SetHighlight takes any number, so the range is checked here before a polygon is built.
    if (m_highlight > 0 && m_highlight <= m_segCount) DrawOutline(Ctx, m_highlight, clGreen);
    if (m_showFlags.Contains(dsfAngle)) DrawAngleScale(Ctx);
    if (m_dartMode != dmNormal) DrawSideLabels(Ctx);
    if (m_showFlags.Contains(dsfThreshold)) DrawThresholdLegend(Ctx);
}

// The first flag that applies decides the fill: transparent, then threshold, then value colours,
// then the segment's own colour.
void TDartView::FillSegment(TDrawContext &Ctx, int Seg)
{
    TDartSegment &G = Segs[size_t(Seg)];
    if (m_showFlags.Contains(dsfTransparent)) {
        Ctx.SetBrush(Ctx.BrushColor, true);
    } else if (m_showFlags.Contains(dsfThreshold)) {
        Ctx.SetBrush(G.Value >= m_threshold ? clWhite : clSilver, false);
    } else if (m_showFlags.Contains(dsfVColors)) {
        const double Span = double(m_valMax) - m_valMin;
        // With the range -1..0 a value of -0.25 gives 0.75. An empty range gives 0 instead of a
        // division by zero, and values outside the range give fractions below 0 or above 1.
        const double Fraction = Span == 0 ? 0.0 : (double(G.Value) - m_valMin) / Span;
        Ctx.SetBrush(LegendColor(m_showFlags.Contains(dsfColored) && Ctx.Colored, Fraction), false);
    } else {
        Ctx.SetBrush(G.Color, false);
    }
    // Without outlines the border takes the fill's colour and blends into the segment.
    Ctx.SetPen(m_showFlags.Contains(dsfOutlines) ? clBlack : Ctx.BrushColor, 1);
    Ctx.Canvas.drawPolygon(DartSegPolygon(m_dartMode, Seg, Ctx.Cx, Ctx.Cy, Ctx.U));

    const QPoint L = DartLabelPoint(m_dartMode, Seg, Ctx.Cx, Ctx.Cy, Ctx.U);
    // Stored before the number, curve and value are drawn, because they are all centred on this
    // point; SegmentAt reads it later.
    G.X = L.x();
    G.Y = L.y();

    if (m_showFlags.Contains(dsfNumbers)) {
        const TColor fill = Ctx.BrushColor;
        // Without a fill there is nothing to contrast with, so the font's own colour is used.
        const TColor number = Ctx.BrushClear || m_showFlags.Contains(dsfTransparent)
                                  ? m_numberFont.Color
                                  : ContrastingNumberColor(fill, m_numberFont.Color);
        Ctx.SetBrush(Ctx.BrushColor, true);
        Ctx.Canvas.setFont(m_numberFont.PaintFont());
        Ctx.TextOut(G.X - TextWidth(Ctx.Canvas, QString::number(Seg)) / 2, G.Y - TextHeight(Ctx.Canvas) / 2,
                    QString::number(Seg), number);
    }
    if (m_viewMode == dvmPlots) {
        DrawMiniPlot(Ctx, Seg);
    } else if (m_viewMode == dvmValues) {
        QFont F = m_valueFont.PaintFont();
        F.setPointSize(8);
        const QString Text = FormatFloat(ValuePattern, G.Value) + m_valUnit;
        // A pixel size replaces the point size set above, so the eight points hold only where no
        // canvas limit was computed.
        if (m_canvasValuePixels > 0) F.setPixelSize(m_canvasValuePixels);
        Ctx.Canvas.setFont(F);
        Ctx.SetBrush(Ctx.BrushColor, true);
        Ctx.CentredText(G.X, G.Y, Text);
    }
}

void TDartView::DrawMiniPlot(TDrawContext &Ctx, int Seg)
{
    const TDartSegment &G = Segs[size_t(Seg)];
    const int PW = m_layout.PlotWidth, PH = m_layout.PlotHeight;
    // These conditions also guard the arithmetic below: one sample or an empty plot range would
    // divide by zero, and a plot of at least 2 pixels makes W at least 1.
    if (m_plotCount <= 1 || PW <= 1 || PH <= 1 || !G.Plot || m_plotMax == m_plotMin) return;
    const bool Caption = m_showFlags.Contains(dsfPlotVal) || m_showFlags.Contains(dsfPlotNum);
    // W is the index of the last column, so there are W + 1 columns: a plot width of 21 gives W =
    // 19 and columns 0..19.
    const int X0 = G.X - PW / 2, X1 = G.X + PW / 2, W = X1 - X0 - 1;
    const int Y0 = G.Y - PH / 2;
    // A caption takes the lower 30 percent: with a plot height of 40 the curve's base lies 28
    // pixels below Y0.
    const int Yb = Caption ? Y0 + int(Round(PH * 0.7)) : Y0 + PH;
    const int H = Yb - Y0;

    std::vector<int64_t> Sum(size_t(W) + 1, 0);
    std::vector<int> Count(size_t(W) + 1, 0);
    const double Scale = double(m_plotMax) - m_plotMin;
    for (int i = 0; i < m_plotCount; ++i) {
        const double V = G.Plot[i];
        // A sample that is no number leaves its column as the others make it.
        if (!std::isfinite(V)) continue;
        // Spreads the samples so that the first falls into column 0 and the last into column W.
        // With 200 samples and W = 19, i = 100 gives 9.55 and so column 10.
        const size_t C = size_t(Round(double(W) * i / (m_plotCount - 1)));
        // Heights are summed in pixels above the base line; clamping each one keeps the sum far
        // inside 64 bits.
        Sum[C] += Round(std::clamp(H * (V - m_plotMin) / Scale, -PixelLimit, PixelLimit));
        ++Count[C];
    }
    // Columns without a sample stay out of the line; a tag there stands on the one before.
    QPolygon Line;
    std::vector<int> ColumnY(size_t(W) + 1, Yb);
    int LastY = Yb;
    for (size_t C = 0; C <= size_t(W); ++C) {
        if (Count[C] > 0) {
            // Samples sharing a column are averaged. The mean is subtracted because y grows
            // downwards.
            LastY = Yb - int(Sum[C] / Count[C]);
            Line << QPoint(X0 + int(C), LastY);
        }
        ColumnY[C] = LastY;
    }
    Ctx.SetPen(clBlack, 1);
    Ctx.Canvas.drawPolyline(Line);

    if (m_showFlags.Contains(dsfTags)) {
        // Half the length of a tag mark: a curve height of 28 gives 9 pixels above and below the
        // curve.
        const int T = std::max(2, int(Round(H / 3.0)));
        static const TColor TagColors[4] = {clBlack, clBlue, clRed, clBlue};
        for (int K = 1; K <= 3; ++K) {
            const int Tag = G.Tags[size_t(K)];
            if (Tag < 1 || Tag > m_plotCount) continue;
            // Tags count from 1 to m_plotCount, so the column stays within 0..W: with 200 samples
            // and W = 19, tag 50 lands in column 5 and tag 200 in column 19.
            const int C = int(Round(double(Tag) * W / m_plotCount));
            // Without dsfColored the marks keep the black pen of the curve.
            if (m_showFlags.Contains(dsfColored)) Ctx.SetPen(TagColors[K], 1);
            const int Y = ColumnY[size_t(C)];
            Ctx.Canvas.drawLine(X0 + C, Y - T, X0 + C, Y + T);
        }
    }

    QString Text;
    if (m_showFlags.Contains(dsfPlotNum)) Text = QString::number(Seg);
    // With both flags, segment 12 with the value 3.5 reads "12: 3.5".
    if (m_showFlags.Contains(dsfPlotNum) && m_showFlags.Contains(dsfPlotVal)) Text += QStringLiteral(": ");
    if (m_showFlags.Contains(dsfPlotVal)) Text += FormatFloat(ValuePattern, G.Value);
    if (Text.isEmpty()) return;
    QFont F = m_valueFont.Font;
    F.setPixelSize(std::max(1, int(Round(PH * 0.3))));
    Ctx.Canvas.setFont(F);
    Ctx.TextOut(G.X - TextWidth(Ctx.Canvas, Text) / 2, Yb + 1, Text);
}

void TDartView::DrawOutline(TDrawContext &Ctx, int Seg, TColor Color)
{
    QPolygon P = DartSegPolygon(m_dartMode, Seg, Ctx.Cx, Ctx.Cy, Ctx.U);
    // drawPolyline does not close its path, so the first point is repeated; it also leaves the
    // inside unfilled whatever the brush is.
    P << P.first();
    Ctx.SetPen(Color, 2);
    Ctx.Canvas.drawPolyline(P);
}

void TDartView::DrawAngleScale(TDrawContext &Ctx)
{
    Ctx.SetPen(clBlack, 1);
    Ctx.SetBrush(Ctx.BrushColor, true);
    Ctx.Canvas.setFont(ArialPoints(8));
    const int U = Ctx.U, N = m_layout.RingCount;
    // Midway between the top edge and the upper edge of six rings: with Top = 0, Cy = 200 and U =
    // 30 the line lies at y = 10.
    const int Y = (Ctx.Top + Ctx.Cy - 6 * U) / 2;
    Ctx.Canvas.drawLine(Ctx.Cx - N * U, Y, Ctx.Cx + N * U, Y);
    auto Tick = [&](int X, const QString &Label) {
        Ctx.Canvas.drawLine(X, Y - 3, X, Y + 3);
        Ctx.TextOut(X - TextWidth(Ctx.Canvas, Label) / 2, Y - 3 - 1 - TextHeight(Ctx.Canvas), Label);
    };
    Tick(Ctx.Cx, QStringLiteral("0"));
    // Ticks stand one ring width apart, while the labels follow the ring fractions of the field
    // radius, so equal steps on screen need not be equal angles.
    for (int H = 1; H <= N; ++H) {
        const QString Label = FloatToSIText(2, m_fieldRadius * DartRingFractions[size_t(H - 1)]);
        Tick(Ctx.Cx - H * U, Label);
        Tick(Ctx.Cx + H * U, Label);
    }
}

void TDartView::DrawSideLabels(TDrawContext &Ctx)
{
    Ctx.Canvas.setFont(ArialPoints(8));
    const int U = Ctx.U;
    // A font narrower than 13 pixels for the long word leaves only the letters.
    const int Letter = TextWidth(Ctx.Canvas, QStringLiteral("Temporal Area")) / 13;
    // K is how many average letters fit into half of seven ring widths. With 6-pixel letters, U =
    // 30 gives 17 and the long words, U = 15 gives 8 and "Temporal", U = 10 gives 5 and "Temp.".
    const int K = Letter > 0 ? 7 * U / (2 * Letter) : 0;
    QString Nasal = QStringLiteral("N"), Temporal = QStringLiteral("T");
    if (K > 12) {
        Nasal = QStringLiteral("Nasal Area");
        Temporal = QStringLiteral("Temporal Area");
    } else if (K > 7) {
        Nasal = QStringLiteral("Nasal");
        Temporal = QStringLiteral("Temporal");
    } else if (K > 4) {
        Nasal = QStringLiteral("Nasal");
        Temporal = QStringLiteral("Temp.");
    }
    // The bold font must be set before the second label is measured, as that label is aligned by
    // its right end.
    Ctx.Canvas.setFont(ArialPoints(8, true));
    const QString &First = m_dartMode == dmRExt ? Temporal : Nasal;
    const QString &Second = m_dartMode == dmRExt ? Nasal : Temporal;
    const int Y = Ctx.Cy - 6 * U;
    Ctx.TextOut(Ctx.Cx - 7 * U, Y, First);
    Ctx.TextOut(Ctx.Cx + 7 * U - TextWidth(Ctx.Canvas, Second), Y, Second);
}

void TDartView::DrawThresholdLegend(TDrawContext &Ctx)
{
    Ctx.Canvas.setFont(ArialPoints(8));
    Ctx.SetPen(clBlack, 1);
    const QString Value = FloatToSIText(3, m_threshold) + m_thresholdUnit;
    const QString Below = QStringLiteral("<") + Value, Above = QStringLiteral(">=") + Value;
    // Half as wide again as the longer text, but at most a fifth of the target: a text of 40
    // pixels asks for 60 and gets 50 on a target 250 wide.
    const int BW = std::min(TextWidth(Ctx.Canvas, Above) * 30 / 20, (Ctx.Right - Ctx.Left) * 20 / 100);
    const int LH = TextHeight(Ctx.Canvas) * 30 / 20;
    const int X = Ctx.Cx + 7 * Ctx.U - BW, Y = Ctx.Bottom - 2 * LH - 3;
    auto Box = [&](int Top, TColor Fill, const QString &Text) {
        Ctx.SetBrush(Fill, false);
        // A one-pixel pen adds a pixel to each dimension, so the box covers exactly BW x LH and
        // the two boxes meet without overlapping.
        Ctx.Canvas.drawRect(X, Top, BW - 1, LH - 1);
        Ctx.CentredText(X + BW / 2, Top + LH / 2, Text);
    };
    // The same colours FillSegment gives to values below and from the threshold on.
    Box(Y, clSilver, Below);
    Box(Y + LH, clWhite, Above);
}
