#include "common/plot/graph2d.h"

#include "common/plot/graph2d_paint_context.h"

void TGraph2D::PaintToCanvas(QPainter &Canvas, const QRect &Rect, bool Colored, bool NoFill, int PixelsPerCm)
{
    // Also on failure: the screen picture is rebuilt, and the canvas gets its state back.
    struct TRestore
    {
        TGraph2D &Graph;
        QPainter &Canvas;
        ~TRestore()
        {
            Canvas.restore();
            Graph.m_printScale = 0;
            Graph.m_backgroundDirty = true;
        }
    };
    m_printScale = PixelsPerCm;
    Canvas.save();
    TRestore restore{*this, Canvas};
    // One pixel more to the right and bottom: sample N and the last grid lines lie on the edges.
    Canvas.setClipRect(QRect(Rect.x(), Rect.y(), Rect.width() + 1, Rect.height() + 1), Qt::IntersectClip);
    const TPlotRect rect = TPlotRect::FromQRect(Rect);
    TPaintContext ctx{Canvas,       rect,   TGraph2DMapping(rect, m_sampleCount, m_sampleMin, m_sampleMax),
                      Colored,      NoFill, PixelsPerCm,
                      Canvas.font()};
    PaintBackground(ctx);
    PaintCurves(ctx, 1, m_sampleCount);
}
