/*
 * Paints the comb view, either to the widget or to a foreign canvas. Paint and PaintToCanvas both
 * end in Draw, which sets the font sizes, fills the background, lets DrawSegments handle the
 * segments by display type, and lays highlights and angle grid on top. TDrawContext travels
 * through all these steps and remembers font, pen and brush, since later steps read back what
 * earlier ones set. EnsureGeometry has to run before Draw because the steps use m_comb unchecked.
 */
#include "mfcommon/display/controls/comb_view.h"

#include "common/geometry/siro_comb.h"
#include "common/geometry/siro_dart.h"
#include "common/geometry/siro_gf1.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/plot/graph2d_paint_context.h"
#include "mfcommon/display/controls/comb_view_draw_context.h"
#include "mfcommon/display/fieldmap/legend_colors.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/exceptions.h"

#include <QPaintEvent>

#include <cmath>

namespace {
// The log level of internal errors.
} // namespace

// Keeps a copy beside the painter's font because TextOut needs the colour and the text routines
// read the height, neither of which is taken from the painter.
void TCombView::TDrawContext::SetFont(const TCombFont &F)
{
    Font = F;
    Canvas.setFont(F.PaintFont());
}

void TCombView::TDrawContext::SetPen(const TPen &P)
{
    Pen = P;
    if (P.Clear)
        Canvas.setPen(Qt::NoPen);
    else
        Canvas.setPen(Graph2DPen(P.Color, P.Width));
}

// The colour is remembered even for a clear brush. Callers rely on this when they pass the current
// colour with the clear flag to switch filling off, and outlines may later borrow the same colour.
void TCombView::TDrawContext::SetBrush(const TBrush &B)
{
    Brush = B;
    if (B.Clear)
        Canvas.setBrush(Qt::NoBrush);
    else
        Canvas.setBrush(TColorToQColor(B.Color));
}

void TCombView::TDrawContext::Polygon(const QPolygon &Points)
{
    Canvas.drawPolygon(Points);
}

void TCombView::TDrawContext::Line(int X1, int Y1, int X2, int Y2)
{
    Canvas.drawLine(X1, Y1, X2, Y2);
}

void TCombView::TDrawContext::TextOut(int X, int Y, const QString &Text)
{
    // The painter draws text with its pen, so the font colour is lent to it for this one call.
    // Restoring afterwards keeps the painter in step with the remembered Pen.
    Canvas.save();
    Canvas.setPen(TColorToQColor(Font.Color));
    DrawTextAt(Canvas, X, Y, Text);
    Canvas.restore();
}

int TCombView::TDrawContext::TextWidth(const QString &Text)
{
    return ::TextWidth(Canvas, Text);
}

float TCombView::GeometryValue(int M) const
{
    // Dartboard and GF1 fields beyond the hexagon layout show 0.
    return M >= 1 && M <= m_comb->Count() ? m_comb->Values(M) : 0.0f;
}

// Maps the value linearly from the value range to the colour range. With values 0 to 200 and
// colours 0 to 100, a value of 50 asks for the legend colour at 25. Values beyond the range are
// passed on without clamping.
TColor TCombView::SegmentValueColor(int M, bool AllowColor) const
{
    const double V = GeometryValue(M);
    return LegendColor(m_showFlags.Contains(csfColored) && AllowColor,
                       m_valMinCol +
                           (V - m_valMin) / (double(m_valMax) - m_valMin) * (double(m_valMaxCol) - m_valMinCol));
}

// The fixed fill colours are indexed by layout number, so they apply only without interpolation
// and up to MaxCombs; other segments are coloured by value. In transparent mode the brush stays as
// the previous step left it.
void TCombView::SetSegmentBrush(TDrawContext &Ctx, int M)
{
    if (!m_showFlags.Contains(csfTransparent)) {
        const bool Fill = m_showFlags.Contains(csfSolid) && !m_interpoled && M >= 1 && M <= MaxCombs;
        Ctx.SetBrush({Fill ? m_fillColor[size_t(M - 1)] : SegmentValueColor(M, Ctx.AllowColor), false});
    }
    TPen P = m_outlinePen;
    // Without outlines the pen takes the fill colour, so the border melts into the segment. This
    // needs the brush to be set first.
    if (!m_showFlags.Contains(csfOutlines)) P.Color = Ctx.Brush.Color;
    Ctx.SetPen(P);
}

void TCombView::Draw(QPainter &Canvas, const QRect &R, bool AllowColor)
{
    const QFont CanvasFont = Canvas.font();
    TDrawContext Ctx{Canvas, R.left(), R.top(), R.left() + R.width(), R.top() + R.height(), AllowColor, {}, {}, {}};
    Ctx.Font.Font = CanvasFont;
    // A font sized in points reports no pixel size, so its height is converted at 96 pixels per
    // inch: 12 points become 16 pixels.
    Ctx.Font.Height =
        CanvasFont.pixelSize() > 0 ? CanvasFont.pixelSize() : int(Round(CanvasFont.pointSizeF() * 96 / 72));

    // Text shrinks with the amount shown in a segment. At a segment height of 60 the value gets 15
    // pixels beside curves, 20 between minimum and maximum, and 30 otherwise.
    if (m_showFlags.Contains(csfPlots)) {
        m_valueFont.Height = m_segHeightPx / 4;
        m_numberFont.Height = m_segHeightPx / 4;
    } else {
        if (m_showFlags.Contains(csfMinMax)) {
            m_minMaxFont.Height = m_segHeightPx / 4;
            m_valueFont.Height = m_segHeightPx / 3;
        } else {
            m_valueFont.Height = m_segHeightPx / 2;
        }
        m_numberFont.Height = m_segHeightPx * 2 / 3;
    }
    SetSmallFont(m_numberFont);
    SetSmallFont(m_minMaxFont);
    SetSmallFont(m_valueFont);

    if (!m_showFlags.Contains(csf2dTransp)) Canvas.fillRect(R, TColorToQColor(m_color));
    Ctx.SetBrush(m_brush);
    Ctx.SetPen(m_outlinePen);

    DrawSegments(Ctx);
    // Highlights follow all segments, since a neighbour drawn later would cover part of the wide
    // outline. They use layout numbers, which do not fit an interpolated geometry.
    if (m_combType != ct3D && !m_interpoled) DrawHighlights(Ctx);
    if (m_showFlags.Contains(csfGrid) || (m_combType == ctGF1 && m_showFlags.Contains(csfOutlines))) DrawAngleGrid(Ctx);
    m_bufferDirty = false;
}

void TCombView::DrawSegments(TDrawContext &Ctx)
{
    // Polygons are skipped only when segments are transparent and have no outlines, as nothing of
    // them would be visible.
    const bool Fill = m_showFlags.Contains(csfOutlines) || !m_showFlags.Contains(csfTransparent);
    const int HexCount = GetCombCount();
    auto Field = [&](int M, const QPolygon &Corners, TSinglePoint C, int BoxW, int BoxH) {
        if (Fill) {
            SetSegmentBrush(Ctx, M);
            Ctx.Polygon(Corners);
        }
        DrawNumber(Ctx, M, C.X, C.Y);
        // Curves, curve colours and markers are stored for the layout's own segments, so higher
        // numbers from another geometry must not reach DrawPlots.
        if (m_showFlags.Contains(csfPlots) && M <= HexCount)
            DrawPlots(Ctx, int(Trunc(C.X)), int(Trunc(C.Y)), BoxW, M, BoxH);
        DrawValue(Ctx, M, C.X, C.Y);
    };
    auto Rounded = [](TSinglePoint P) { return QPoint(int(Round(P.X)), int(Round(P.Y))); };

    switch (m_combType) {
    case ctDart:
        // The dartboard geometry is created on the first pass that needs it and kept for later
        // ones. Point 0 of a segment serves as its text position, points 1 to 4 as its corners.
        if (!m_dart) {
            m_dart = new TSiroDart(this);
            m_dart->FitToRect(0, 0, width() - 1, height() - 1);
        }
        for (int M = 1; M <= m_dart->Count(); ++M) {
            QPolygon P;
            for (int K = 1; K <= 4; ++K)
                P << Rounded(m_dart->Point(M, K));
            Field(M, P, m_dart->Point(M, 0), m_segWidthPx, m_segHeightPx);
        }
        break;
    case ctGF1: {
        if (!m_gf1) {
            m_gf1 = std::make_unique<TSiroGF1>();
            m_gf1->FitToRect(0, 0, width() - 1, height() - 1);
        }
        const int BoxW = int(Round(0.8 * m_segWidthPx)), BoxH = int(Round(0.8 * m_segHeightPx));
        for (int M = 1; M <= m_gf1->Count(); ++M) {
            QPolygon P;
            for (int K = 1; K <= 4; ++K)
                P << Rounded(m_gf1->Point(M, K));
            Field(M, P, m_gf1->Point(M, 0), BoxW, BoxH);
        }
        break;
    }
    case ct2D:
        for (int M = 1; M <= m_comb->Count(); ++M) {
            QPolygon P;
            for (int K = 1; K <= 6; ++K)
                P << Rounded(m_comb->Point(M, K));
            Field(M, P, m_comb->Point(M, 0), m_segWidthPx, m_segHeightPx);
        }
        DrawLabels(Ctx);
        DrawFixation(Ctx);
        break;
    case ct3D: DrawRelief(Ctx); break;
    }
}

void TCombView::DrawRelief(TDrawContext &Ctx)
{
    const TCombShowFlags F = m_showFlags;
    if (!F.Contains(csfOutlines) && F.Contains(csfTransparent)) return;
    const int B = Ctx.Bottom - 1;
    // The slope splits the height between ground plan and relief. With B = 100, a slope of 0.5 and
    // values 0 to 100, K is 0.5. A point at Y = 40 with value 50 then lies 60 * 0.5 + 50 * 0.5 =
    // 55 above the bottom, at 45.
    const double K = (1 - double(m_slope)) * (Ctx.Bottom - Ctx.Top - 1) / (double(m_valMax) - m_valMin);
    auto Project = [&](TSinglePoint P, double V) {
        // Clamping keeps peaks and dips inside the height reserved for the value range.
        V = std::clamp(V, double(m_valMin), double(m_valMax));
        return QPoint(int(Round(P.X)), int(B - Round((B - double(P.Y)) * m_slope + (V - m_valMin) * K)));
    };
    const bool Recolor = !F.Contains(csfSolid) && !F.Contains(csfTransparent);
    auto OutlineIn = [&](TColor BrushColor) {
        TPen P = m_outlinePen;
        if (!F.Contains(csfOutlines)) P.Color = BrushColor;
        Ctx.SetPen(P);
    };
    const int Count = m_comb->Count();
    const int Peak = m_comb->GetInterpoledHex(m_focusComb);
    // Segments are painted from back to front, so nearer ones cover what lies behind them.
    // Changing the order would let hidden parts show through.
    for (int I = 1; I <= Count; ++I) {
        // Mirrored upside down, the rows further back come first.
        const int M = m_mirroredVertical ? Count + 1 - I : I;
        const double V = GeometryValue(M);
        double H[7];
        for (int C = 1; C <= 6; ++C)
            H[C] = F.Contains(csfPlateaus) ? V : m_comb->GetCornerValue(M, C);
        if (Recolor) Ctx.SetBrush({SegmentValueColor(M, Ctx.AllowColor), false});
        OutlineIn(Ctx.Brush.Color);
        // One hexagon through the corner heights would leave out the centre value. The focus
        // segment is therefore split into six triangles that meet at its own height.
        if (F.Contains(csfPeek) && !F.Contains(csfPlateaus) && M == Peak) {
            const QPoint Top = Project(m_comb->Point(M, 0), V);
            for (int C = 1; C <= 6; ++C) {
                const int Next = C % 6 + 1;
                Ctx.Polygon(
                    QPolygon({Top, Project(m_comb->Point(M, C), H[C]), Project(m_comb->Point(M, Next), H[Next])}));
            }
        } else {
            QPolygon P;
            for (int C = 1; C <= 6; ++C)
                P << Project(m_comb->Point(M, C), H[C]);
            Ctx.Polygon(P);
        }
        if (!F.Contains(csfColumns)) continue;
        for (int C = 1; C <= 6; ++C) {
            const int Prev = TSiroComb::WrapDirection(C - 1);
            // Picks the walls that face the viewer by the horizontal direction of the edge. Each
            // mirroring reverses that direction, so mirroring both ways cancels out.
            const bool Front = (m_comb->Point(M, Prev).X > m_comb->Point(M, C).X) != m_mirroredVertical;
            if (Front == m_mirroredHorizontal) continue;
            // Sloped tops join their neighbours, so walls are needed only where no neighbour
            // exists. Plateaus can end in a step anywhere and keep theirs.
            if (!F.Contains(csfPlateaus) && m_comb->GetNeighbor(M, Prev) != 0) continue;
            if (Recolor) {
                const bool Silver = !m_mirroredHorizontal != (C >= 3 && C <= 5);
                Ctx.SetBrush({Silver ? clSilver : clGray, false});
            }
            OutlineIn(Ctx.Brush.Color);
            Ctx.Polygon(QPolygon({Project(m_comb->Point(M, Prev), H[Prev]), Project(m_comb->Point(M, C), H[C]),
                                  Project(m_comb->Point(M, C), m_valMin), Project(m_comb->Point(M, Prev), m_valMin)}));
        }
    }
}

void TCombView::Paint(QPainter &Canvas)
{
    EnsureGeometry();
    if (!m_bufferedDraw) {
        Canvas.setFont(m_font.PaintFont());
        Draw(Canvas, rect(), true);
        return;
    }
    // Draw clears this flag as its last step. If it throws halfway, the flag stays set and the
    // next paint draws the buffer again.
    if (m_bufferDirty) {
        // Draw paints no background in this mode, so the previous picture would otherwise remain
        // visible underneath.
        if (m_showFlags.Contains(csf2dTransp)) m_buffer.fill(Qt::transparent);
        QPainter P(&m_buffer);
        P.setFont(m_font.PaintFont());
        Draw(P, rect(), true);
    }
    Canvas.drawImage(0, 0, m_buffer);
}

void TCombView::paintEvent(QPaintEvent *)
{
    QPainter P(this);
    try {
        Paint(P);
    } catch (const Exception &E) {
        // Nothing may leave a paint event: the failed picture is logged and left unfinished.
        WriteDebugLine(kLogInternal, E.Message());
    } catch (const std::exception &E) {
        WriteDebugLine(kLogInternal, QString::fromUtf8(E.what()));
    }
}

void TCombView::PaintToCanvas(QPainter &Canvas, const QRect &R, bool AllowColor)
{
    EnsureGeometry();
    // On every way out the view gets its colour, fit and metrics back.
    struct TRestore
    {
        TCombView &View;
        TColor Color;
        ~TRestore()
        {
            View.m_color = Color;
            View.FitToControl();
        }
    } Restore{*this, m_color};
    // The shared geometries are fitted to the target for this one drawing, and the metrics must
    // follow, because Draw derives its font heights from the segment height. The guard above
    // undoes both.
    FitGeometries(R.left(), R.top(), R.left() + R.width(), R.top() + R.height());
    UpdateMetrics();
    m_color = clWhite;
    Canvas.save();
    try {
        Draw(Canvas, R, AllowColor);
    } catch (...) {
        // The painter gets its state back before the exception moves on to the caller, which,
        // unlike with paintEvent, has to handle it.
        Canvas.restore();
        throw;
    }
    Canvas.restore();
}
