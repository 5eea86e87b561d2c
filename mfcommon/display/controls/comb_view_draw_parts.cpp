/*
 * Draws what lies on and around the segments: numbers, values, curves with markers, corner labels,
 * the fixation cross and highlight outlines. DrawSegments calls the number, curve and value
 * routines for each segment in that order, while labels and cross follow once after the flat
 * hexagon view. The routines share the context's current font, pen and brush and set what they
 * need, so none may count on finding a particular pen. Mirroring is honoured here too, so number
 * and value swap sides with the picture.
 */
#include "mfcommon/display/controls/comb_view.h"

#include "common/geometry/siro_comb.h"
#include "common/geometry/siro_dart.h"
#include "common/geometry/siro_gf1.h"
#include "mfcommon/display/controls/comb_view_draw_context.h"
#include "mfcommon/display/fieldmap/point_reducer.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/exceptions.h"
#include "platform/delphi/format.h"

#include <cmath>
#include <cstdlib>

namespace {

const char *const DrawPlotError = "CV.Drawplot Grp %d, Plot %d, PlotCnt &d";
// Corner labels are 12 points, 16 pixels at the 96 pixels per inch the sizes were made for.
const int LabelFontHeight = 16;
// Curve marker colours by marker number; marker 0 is black.
const TColor MarkerColors[4] = {clBlack, clAqua, clYellow, clAqua};

// Pixel bounds of a geometry, cut towards zero.
struct TPixelBounds
{
    // Right and Bottom belong to the area, so a width is Right - Left + 1: bounds 0 and 199 span
    // 200 pixels.
    int Left, Top, Right, Bottom;
};

TPixelBounds BoundsOf(const TSiroComb &C)
{
    return {int(Trunc(C.MinX())), int(Trunc(C.MinY())), int(Trunc(C.MaxX())), int(Trunc(C.MaxY()))};
}

} // namespace

void TCombView::DrawNumber(TDrawContext &Ctx, int N, double X, double Y)
{
    if (!m_showFlags.Contains(csfNumbers)) return;
    TCombFont F;
    // Works on a copy, so the colour change below does not reach the view's own number font.
    CopyFont(m_numberFont, F);
    Ctx.SetBrush({Ctx.Brush.Color, true});
    const QString Text = QString::number(N);
    if (!m_showFlags.Contains(csfPlots)) {
        F.Color = m_gridColor;
        Ctx.SetFont(F);
        Ctx.TextOut(int(Round(X)) - Ctx.TextWidth(Text) / 2, int(Round(Y)) - std::abs(F.Height) / 2, Text);
        return;
    }
    // Comes before the early return on purpose: DrawValue reads the height of the current font on
    // entry and so finds the same one for every segment.
    Ctx.SetFont(F);
    // Over the curves only the first segment carries its number.
    if (N != 1) return;
    // The number sits 0.4 segment heights from the centre, 20 pixels for a height of 50, and
    // DrawValue uses the same distance on the opposite side.
    const double Shift = 0.4 * m_segHeightPx;
    Ctx.TextOut(int(Round(X)) - Ctx.TextWidth(QStringLiteral("XX")),
                int(Round(m_mirroredVertical ? Y + Shift : Y - Shift)), Text);
}

QString TCombView::FormatValue(float V) const
{
    int D = m_valDigits;
    // With -1 the decimals follow the magnitude, one fewer per power of ten: 123.4 gets 4 - 2 = 2
    // and 0.05 gets 4 + 1 = 5. From 10000 upwards none are left, and the lower limit stops a
    // negative count. Zero, infinity and NaN have no usable logarithm and take 4.
    if (D == -1) {
        const double A = std::fabs(double(V));
        D = A > 0 && std::isfinite(A) ? int(4 - Trunc(std::log10(A))) : 4;
        if (D < 0) D = 0;
    }
    return FloatToStrF(V, TFloatFormat::ffFixed, 15, D);
}

void TCombView::DrawValue(TDrawContext &Ctx, int M, double X, double Y)
{
    const int Q = std::abs(Ctx.Font.Height) / 2;
    if (!m_showFlags.Contains(csfValues)) return;
    Ctx.SetBrush({Ctx.Brush.Color, true});
    const QString Text = FormatFloat(QStringLiteral("0.0"), GeometryValue(M));
    TCombFont F;
    CopyFont(m_valueFont, F);
    Ctx.SetFont(F);
    const int CX = int(Round(X));
    auto Centred = [&](int Top, const QString &T) { Ctx.TextOut(CX - Ctx.TextWidth(T) / 2, Top, T); };
    if (m_showFlags.Contains(csfPlots)) {
        const double Shift = 0.4 * m_segHeightPx;
        Centred(int(Round(m_mirroredVertical ? Y - Shift : Y + Shift)) - Q, Text);
        return;
    }
    const int CY = int(Round(Y));
    Centred(CY - Q, Text);
    if (!m_showFlags.Contains(csfMinMax)) return;
    CopyFont(m_minMaxFont, F);
    Ctx.SetFont(F);
    const int H2 = std::abs(F.Height);
    // The further values keep the size of the layout before interpolation.
    const bool Known = M >= 1 && M <= GetCombCount();
    // Both lines are stacked around the value with one pixel of space. With CY = 100, Q = 10 and
    // H2 = 8 the upper text starts at 81 and ends before the value at 90, and the lower one starts
    // at 111.
    Centred(CY - Q - 1 - H2, FormatValue(Known ? m_comb->Values2(M) : 0.0f));
    Centred(CY + Q + 1, FormatValue(Known ? m_comb->Values3(M) : 0.0f));
}

void TCombView::DrawLabels(TDrawContext &Ctx)
{
    TCombFont F;
    CopyFont(m_numberFont, F);
    // The height is fixed, so corner labels stay readable however small the segments become.
    F.Height = LabelFontHeight;
    F.Color = m_gridColor;
    Ctx.SetFont(F);
    Ctx.SetBrush({Ctx.Brush.Color, true});
    const TPixelBounds B = BoundsOf(*m_comb);
    const int H = LabelFontHeight;
    // One label height serves as margin on the sides, and right-hand labels are moved left by
    // their own width to end at it. An empty label draws nothing.
    auto Out = [&](const QString &Text, bool Right, int Y) {
        if (Text.isEmpty()) return;
        Ctx.TextOut(Right ? B.Right - Ctx.TextWidth(Text) - H : B.Left + H, Y, Text);
    };
    Out(m_labels[0], false, B.Top + H);
    Out(m_labels[1], true, B.Top + H);
    Out(m_labels[2], false, B.Bottom - 2 * H);
    Out(m_labels[3], true, B.Bottom - 2 * H);
}

void TCombView::DrawFixation(TDrawContext &Ctx)
{
    // A negative segment number means no cross, 0 places it by the stored fractions, and a
    // positive number puts it on that segment's centre.
    if (m_fixation.Comb < 0) return;
    int X, Y;
    if (m_fixation.Comb == 0) {
        const TPixelBounds B = BoundsOf(*m_comb);
        const int W = B.Right - B.Left + 1, H = B.Bottom - B.Top + 1;
        // Reverses SetFixationAt: with W = 200 a fraction of 0.25 gives 50. Mirroring works on
        // this relative position, so the offset of the geometry may be added only afterwards.
        X = int(Round(W * double(m_fixation.X)));
        Y = int(Round(H * double(m_fixation.Y)));
        if (m_mirroredVertical) Y = H - Y;
        if (m_mirroredHorizontal) X = W - X;
        X += B.Left;
        Y += B.Top;
    } else {
        if (m_fixation.Comb > m_comb->Count()) return;
        const TSinglePoint C = m_comb->Point(m_fixation.Comb, 0);
        X = int(Round(C.X));
        Y = int(Round(C.Y));
    }
    Ctx.SetPen({clBlue, m_outlinePen.Width, false});
    const int A = int(Round(0.02 * width()));
    Ctx.Line(X, Y - A, X, Y + A);
    Ctx.Line(X - A, Y, X + A, Y);
}

void TCombView::DrawHighlights(TDrawContext &Ctx)
{
    // A pen paints to both sides of its line, so corners are shifted by a half or a third of the
    // triple width before drawing. An outline width of 2 gives W = 6, A = 3 and B = 2.
    const int W = 3 * m_outlinePen.Width;
    const double W2 = W / 2.0;
    const int A = W / 2, B = W / 3;
    Ctx.SetBrush({Ctx.Brush.Color, true});
    auto Pt = [](double X, double Y) { return QPoint(int(Round(X)), int(Round(Y))); };
    const int Count = GetCombCount();
    for (int M = 1; M <= Count; ++M) {
        const bool Selected = m_selectedCombs.Contains(M);
        if (!Selected && M != m_activeComb) continue;
        // A segment that is both selected and active appears as selected. Without colour both
        // kinds are black.
        Ctx.SetPen({Ctx.AllowColor ? (Selected ? clRed : clBlue) : clBlack, W, false});
        QPolygon P;
        if ((m_combType == ctDart && m_dart) || (m_combType == ctGF1 && m_gf1)) {
            const bool Dart = m_combType == ctDart;
            if (M > (Dart ? m_dart->Count() : m_gf1->Count())) continue;
            auto C = [&](int K) { return Dart ? m_dart->Point(M, K) : m_gf1->Point(M, K); };
            // GF1 fields and diamonds have each corner moved along one axis; the other dartboard
            // shape has each corner moved along both.
            if (!Dart || m_dart->Shape(M) == TSiroDart::dsDiamond)
                P << Pt(C(1).X - W2, C(1).Y) << Pt(C(2).X, C(2).Y + W2) << Pt(C(3).X + W2, C(3).Y)
                  << Pt(C(4).X, C(4).Y - W2);
            else
                P << Pt(C(1).X - W2 + 1, C(1).Y + W2) << Pt(C(2).X + W2, C(2).Y + W2)
                  << Pt(C(3).X + W2, C(3).Y - W2 + 1) << Pt(C(4).X - W2 + 1, C(4).Y - W2 + 1);
        } else {
            auto C = [&](int K) { return m_comb->Point(M, K); };
            P << Pt(C(1).X + A, C(1).Y + B) << Pt(C(2).X, C(2).Y - 1 + A) << Pt(C(3).X + 2 - A, C(3).Y + B)
              << Pt(C(4).X + 2 - A, C(4).Y - B) << Pt(C(5).X, C(5).Y + 1 - A) << Pt(C(6).X + A, C(6).Y - B);
        }
        Ctx.Polygon(P);
    }
}

void TCombView::DrawPlots(TDrawContext &Ctx, int X, int Y, int W, int M, int H)
{
    const int N = m_showFlags.Contains(csfTwoWave) ? 2 * m_plotCount : m_plotCount;
    Ctx.SetPen(m_plotPen);
    if (m_showFlags.Contains(csfVEPGrid) && m_gridSizeY > 1 && N > 0) {
        // The line stands a fixed share of the samples from the left edge: grid size 10, box width
        // 60 and N = 120 give 10 * 2 * 60 / 120 = 10 pixels. It is dropped when it would fall
        // outside the box.
        const int XG = m_gridSizeY * 2 * W / N;
        if (W >= XG) {
            const int Left = X - W / 2;
            Ctx.SetPen({Ctx.AllowColor ? clRed : clGray, m_plotPen.Width, false});
            Ctx.Line(Left + XG, Y + H / 3, Left + XG, Y - H / 3);
            Ctx.SetPen(m_plotPen);
        }
    }
    // Counts down so that set 1, the one with its own colour and the markers, is drawn last and
    // lies on top.
    for (int Set = PlotSetCount; Set >= 1; --Set) {
        if (!m_plots[size_t(Set - 1)]) continue;
        try {
            DrawPlotSet(Ctx, Set, X, Y, W, M, H, N);
        } catch (...) {
            throw ERangeError(Format(QString::fromLatin1(DrawPlotError), {Set, M, m_plotCount}));
        }
    }
}

void TCombView::DrawPlotSet(TDrawContext &Ctx, int Set, int X, int Y, int W, int M, int H, int N)
{
    const int Left = X - W / 2, Top = Y - H / 2;
    const double Span = double(m_plotMax) - m_plotMin;
    // Flips and scales the value, since pixels grow downwards. For a range of -50 to 50 and H =
    // 100, the value 50 lands on Top, 0 on Top + 50 and -50 on Top + 100.
    auto Height = [&](double V) { return int(Trunc(V * -H / Span + H * double(m_plotMax) / Span)) + Top; };
    TColor Color = clGray;
    if (Set == 1) Color = Ctx.AllowColor ? m_plotColor[size_t(M - 1)] : clBlack;
    Ctx.SetPen({Color, m_plotPen.Width, false});
    if (const float *Curve = (*m_plots[size_t(Set - 1)])[size_t(M - 1)].get()) {
        TPointReducer Reducer([&Ctx](const QPolygon &Points) { Ctx.Canvas.drawPolyline(Points); });
        const int Rounds = m_showFlags.Contains(csfTwoWave) ? 2 : 1;
        // Two-wave mode runs the same curve twice through one reducer, so both waves form one
        // continuous line. The samples spread over the whole width: with 101 samples and W = 50
        // the first lies at 0 and the last at 100 * 50 / 100 = 50. The product is formed in 64
        // bits so it cannot overflow an int.
        for (int R = 0; R < Rounds; ++R)
            for (int I = 1; I <= m_plotCount; ++I)
                Reducer.Add(Left + int(DelphiDiv(int64_t(I - 1 + R * m_plotCount) * W, N - 1)), Height(Curve[I - 1]));
        Reducer.Finish();
    }
    if (Set != 1 || !m_showFlags.Contains(csfMarkers) || m_markers.empty()) return;
    for (int K = 0; K < MarkerCount; ++K) {
        const TCombMarker &Mk = m_markers[size_t(M - 1)][size_t(K)];
        // A position outside 1 to m_plotCount hides the marker, including marker 0, whose line
        // does not otherwise depend on the position.
        if (Mk.Position < 1 || Mk.Position > m_plotCount) continue;
        Ctx.SetPen({Ctx.AllowColor && K >= 1 ? MarkerColors[K] : clBlack, m_plotPen.Width, false});
        const int YV = Height(Mk.Value);
        // Marker 0 is a level across the whole box. The others are short upright ticks: with W =
        // 60 and position 50 of 100 the tick stands 30 pixels from the left and reaches 6 pixels
        // up and down.
        if (K == 0) {
            Ctx.Line(X - W / 2, YV, X + W / 2, YV);
        } else {
            const int XM = Left + W * Mk.Position / m_plotCount;
            Ctx.Line(XM, YV - W / 10, XM, YV + W / 10);
        }
    }
}
