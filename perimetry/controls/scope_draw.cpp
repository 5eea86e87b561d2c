/*
 * Paints the scope in two layers: a cached background image with fill, grid and markers, and the
 * channel samples drawn straight onto the widget over it. A repaint rebuilds the background only
 * when it is stale or the size has changed, copies the exposed part and then draws the samples
 * around that part. Both layers use the same position and value mappings, so the value range has
 * to be settled before either is drawn.
 */
#include "perimetry/controls/scope.h"

#include "common/plot/graph2d_paint_context.h"

#include <QPaintEvent>
#include <QPainter>

#include <cmath>

void TScope::paintEvent(QPaintEvent *Event)
{
    const TPlotRect R = ClientRect();
    // Done before the background is drawn, because ValueToY would otherwise widen an empty range
    // halfway through and the layers could differ in scale.
    WidenEmptyRange();
    if (m_backgroundStale || m_background.size() != size()) {
        if (m_background.size() != size()) m_background = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        QPainter B(&m_background);
        DrawBackground(B, R, false);
        m_backgroundStale = false;
    }
    const QRect Clip = Event->rect();
    QPainter P(this);
    P.drawImage(Clip.topLeft(), m_background, Clip);
    // One extra sample on either side lets line segments that cross the edge of the strip be
    // drawn.
    const int First = int(std::floor(XToSample(Clip.left(), R))) - 1;
    const int Last = int(std::ceil(XToSample(Clip.left() + Clip.width() + 1, R))) + 1;
    DrawSamples(First, Last, R, P);
}

void TScope::DrawBackground(QPainter &Canvas, const TPlotRect &R, bool LeaveBackground)
{
    if (!LeaveBackground) Canvas.fillRect(R.ToQRect(), TColorToQColor(m_color));
    if (m_gridEnabled) DrawGrid(Canvas, R);
    // Counting down puts the lower-numbered marker on top where two overlap.
    for (int m = MarkerCount; m >= 1; --m)
        if (m_markers[size_t(m - 1)].Kind > 0) DrawMarker(Canvas, R, m_markers[size_t(m - 1)]);
}

void TScope::DrawGrid(QPainter &Canvas, const TPlotRect &R)
{
    Canvas.setPen(Graph2DPen(m_gridColor, 1));
    const int N = m_sampleCount;
    // Lines closer than a thousandth of the range would only paint the area over.
    const bool Vertical = m_gridSizeX > N / 1000.0;
    const bool Horizontal = (double(m_sampleMax) - m_sampleMin) / 1000 < m_gridSizeY;
    std::vector<int> Xs, Ys;
    if (Vertical) {
        // Reduces the offset to the grid line nearest position 0; a line exactly at 0 moves one
        // step in. With step 10, offset 3 gives 3, 13, 23 and so on, while offset 0 starts at 10.
        double T = m_gridOffsX - std::nearbyint(double(m_gridOffsX) / m_gridSizeX) * m_gridSizeX;
        if (T == 0) T = m_gridSizeX;
        for (; T <= N; T += m_gridSizeX)
            Xs.push_back(SampleToX(T, R));
    }
    if (Horizontal) {
        // The same reduction, measured from the minimum. With offset 0, step 0.2 and range -1 to 1
        // it goes back 5 steps, lands on the minimum and moves on to -0.8; the last line is 0.8,
        // since the maximum itself gets none.
        double V = m_gridOffsY - std::nearbyint((double(m_gridOffsY) - m_sampleMin) / m_gridSizeY) * m_gridSizeY;
        if (V <= m_sampleMin) V = double(m_sampleMin) + m_gridSizeY;
        for (; V < m_sampleMax; V += m_gridSizeY)
            Ys.push_back(ValueToY(V, R));
    }
    if (m_gridStyle == gsDots) {
        // Dots sit on the crossings, so none appear when either direction is switched off.
        for (int X : Xs)
            for (int Y : Ys)
                Canvas.drawLine(X, Y, X, Y + 1);
        return;
    }
    for (int X : Xs)
        Canvas.drawLine(X, R.Top, X, R.Bottom);
    for (int Y : Ys)
        Canvas.drawLine(R.Left, Y, R.Right, Y);
}

void TScope::DrawMarker(QPainter &Canvas, const TPlotRect &R, const TMarker &M)
{
    // Set before any text is measured, as the placement below depends on this font's height and
    // width.
    Canvas.setFont(M.Font);
    Canvas.setPen(Graph2DPen(M.Color, 1));
    const int X = SampleToX(M.Index, R);
    const int Y = ValueToY(M.Value, R);
    const int S = m_markerSize;
    const int Th = TextHeight(Canvas);
    const bool XIn = X >= R.Left && X < R.Right;
    const bool YIn = Y >= R.Top && Y < R.Bottom;
    // The margin matches the height of the triangles: with S = 2, a point up to 4 pixels outside
    // can still show part of its shape.
    const bool NearIn = X >= R.Left - 2 * S && X < R.Right + 2 * S && Y >= R.Top - 2 * S && Y < R.Bottom + 2 * S;
    auto Text = [&](int TX, int TY) {
        if (M.Text.isEmpty()) return;
        Canvas.setPen(TColorToQColor(M.FontColor));
        DrawTextAt(Canvas, TX, TY, M.Text);
        Canvas.setPen(Graph2DPen(M.Color, 1));
    };
    // The tip stays on the marker's point; a BaseY below it makes the triangle point up, one above
    // it down.
    auto Triangle = [&](int BaseY) {
        Canvas.setBrush(TColorToQColor(M.Color));
        Canvas.drawPolygon(QPolygon({QPoint(X, Y), QPoint(X - S, BaseY), QPoint(X + S, BaseY)}));
        Canvas.setBrush(Qt::NoBrush);
    };
    switch (M.Kind) {
    case 1:
        if (XIn) Canvas.drawLine(X, R.Top, X, R.Bottom);
        Text(X + 2, height() - Th - 1);
        break;
    case 2:
        if (XIn) Canvas.drawLine(X, R.Top, X, R.Bottom);
        if (YIn) Canvas.drawLine(R.Left, Y, R.Right, Y);
        Text(X + 2, Y - Th - 1);
        break;
    case 3:
        if (YIn) Canvas.drawLine(R.Left, Y, R.Right, Y);
        Text(1, Y - Th - 1);
        break;
    case 4:
        if (NearIn) {
            Canvas.drawLine(X - S, Y, X + S + 1, Y);
            Canvas.drawLine(X, Y - S, X, Y + S + 1);
        }
        Text(X + 2, Y - Th - 1);
        break;
    case 5:
        if (!NearIn) break;
        Triangle(Y + 2 * S);
        Text(X - TextWidth(Canvas, M.Text) / 2, Y + 2 * S + 1);
        break;
    case 6:
        if (!NearIn) break;
        Triangle(Y - 2 * S);
        Text(X - TextWidth(Canvas, M.Text) / 2, Y - Th - 2 * S - 1);
        break;
    case 7: Text(X - TextWidth(Canvas, M.Text), Y - Th - 1); break;
    case 8: Text(X - TextWidth(Canvas, M.Text) / 2, Y - Th - 1); break;
    case 9: Text(X, Y - Th - 1); break;
    default: break;
    }
}

void TScope::DrawSamples(int First, int Last, const TPlotRect &R, QPainter &Canvas)
{
    const int N = m_sampleCount;
    for (int c = 1; c <= ChannelCount; ++c) {
        const TChannel &C = m_channels[size_t(c - 1)];
        if (C.Buffer.empty() || !C.Visible) continue;
        Canvas.setPen(Graph2DPen(C.Color, m_lineWidth));
        bool Drawn = false;
        QPoint Previous;
        for (int J = First; J <= Last; ++J) {
            // Positions past the end read from the start but keep their own X: with 100 samples, J
            // = 101 shows sample 1 to the right of sample 100.
            const int K = J > N ? J - N : J;
            // Without roll-over nothing from the write position on is drawn; with it, the older
            // samples there stay visible.
            const bool Used = K >= 1 && K <= N && (m_rollOver || K < m_writePosition);
            // An empty sample (and anything that is no number) breaks the line.
            const float Sample = Used ? C.Buffer[size_t(K - 1)] : 0.0f;
            if (!Used || !IsDrawableSample(Sample)) {
                Drawn = false;
                continue;
            }
            const int X = SampleToX(J, R);
            switch (m_lineType) {
            case ltUniPeek:
                // The baseline shifts one pixel per channel, so the bars of channel 3 start 2
                // pixels below its offset.
                Canvas.drawLine(X, ValueToY(C.Offset, R) + c - 1, X, ValueToY(double(Sample) + C.Offset, R));
                break;
            case ltBiPeek:
                // The bar is centred on the offset: a sample of 0.4 at offset 0 spans -0.2 to 0.2.
                Canvas.drawLine(X, ValueToY(C.Offset - double(Sample) / 2, R), X,
                                ValueToY(C.Offset + double(Sample) / 2, R));
                break;
            default: {
                const QPoint P(X, ValueToY(double(Sample) + C.Offset, R));
                // The first sample after a gap only sets the start point, so a lone sample between
                // two gaps leaves no mark.
                if (Drawn) Canvas.drawLine(Previous, P);
                Previous = P;
                Drawn = true;
                break;
            }
            }
        }
    }
}
