/*
 * Holds the settings, layout and segment sets of a dartboard control and turns mouse positions
 * into segment numbers. Settings are stored and a repaint is requested where the picture depends
 * on them; DrawDart later draws from that stored state, onto the widget, into a buffer image or
 * into a foreign painter. Ring sets, quadrant sets and layout follow from the dart mode, so a mode
 * change rebuilds them together. Hit tests compare against the label points that drawing writes
 * into Segs, so they depend on a drawing having taken place.
 */
#include "perimetry/controls/dart_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cstdlib>

TDartView::TDartView(QWidget *Owner) : QWidget(Owner)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_numberFont.Font = QFont(QStringLiteral("Arial"));
    m_numberFont.Font.setBold(true);
    m_valueFont.Font = QFont(QStringLiteral("Arial"));
    for (TDartSegment &S : Segs)
        S.Color = m_color;
    resize(100, 100);
    RecalcLayout(QRect(0, 0, 100, 100));
    InitSegmentSets();
}

TDartView::~TDartView() = default;

// Reads m_dartMode, so a new mode must be stored before the call. Selection and highlight are
// dropped because their numbers belong to the previous mode's numbering. Entry 0 of the quadrants
// is not filled and stays an empty set.
void TDartView::InitSegmentSets()
{
    m_selected = TDartSegSet();
    m_highlight = 0;
    for (int i = 0; i <= 6; ++i)
        m_rings[size_t(i)] = DartRing(m_dartMode, i);
    for (int i = 1; i <= 4; ++i)
        m_quadrants[size_t(i)] = DartQuadrant(m_dartMode, i);
}

void TDartView::SetDartMode(TDartMode Value)
{
    if (Value == m_dartMode) return;
    m_dartMode = Value;
    m_segCount = DartSegCount(Value);
    InitSegmentSets();
    RecalcLayout(m_layoutRect);
    update();
}

void TDartView::SetViewMode(TDartViewMode Value)
{
    if (Value == m_viewMode) return;
    m_viewMode = Value;
    update();
}

void TDartView::SetShowFlags(TDartShowFlags Value)
{
    if (Value == m_showFlags) return;
    m_showFlags = Value;
    update();
}

void TDartView::SetBufferedDraw(bool Value)
{
    if (Value == m_bufferedDraw) return;
    m_bufferedDraw = Value;
    if (Value) {
        MakeBuffer();
        update();
    } else {
        m_buffer = QImage();
    }
}

void TDartView::MakeBuffer()
{
    // A QImage without pixels is null and cannot be painted on, so a collapsed control still gets
    // a 1 x 1 buffer.
    const QSize Size(std::max(1, width()), std::max(1, height()));
    if (m_buffer.size() != Size) m_buffer = QImage(Size, QImage::Format_RGB32);
}

void TDartView::SetValDigits(int Value)
{
    if (Value == m_valDigits) return;
    m_valDigits = Value;
    update();
}

void TDartView::SetValUnit(const QString &Value)
{
    if (Value == m_valUnit) return;
    m_valUnit = Value;
    update();
}

void TDartView::SetColor(TColor Value)
{
    if (Value == m_color) return;
    m_color = Value;
    update();
}

void TDartView::SetFieldRadius(float Value)
{
    if (Value == m_fieldRadius) return;
    m_fieldRadius = Value;
    update();
}

void TDartView::SetValRange(float Min, float Max)
{
    // SetValMin and SetValMax come through here too: with the range at -1..0, a minimum of 5
    // arrives as (5, 0) and is stored as 0..5.
    if (Min > Max) std::swap(Min, Max);
    if (Min == m_valMin && Max == m_valMax) return;
    m_valMin = Min;
    m_valMax = Max;
    update();
}

void TDartView::SetPlotMin(float Value)
{
    // With the maximum at 8, a minimum of 10 gives the range 10..20.
    const float Max = Value >= m_plotMax ? Value * 2 : m_plotMax;
    if (Value == m_plotMin && Max == m_plotMax) return;
    m_plotMin = Value;
    m_plotMax = Max;
    update();
}

void TDartView::SetPlotMax(float Value)
{
    // With the minimum at 10, a maximum of 5 is stored as 20.
    if (Value <= m_plotMin) Value = m_plotMin * 2;
    if (Value == m_plotMax) return;
    m_plotMax = Value;
    update();
}

void TDartView::SetPlotCount(int Value)
{
    if (Value == m_plotCount) return;
    m_plotCount = Value;
    update();
}

void TDartView::SetThreshold(float Value)
{
    if (Value == m_threshold) return;
    m_threshold = Value;
    if (m_showFlags.Contains(dsfThreshold)) update();
}

void TDartView::SetThresholdUnit(const QString &Value)
{
    if (Value == m_thresholdUnit) return;
    m_thresholdUnit = Value;
    if (m_showFlags.Contains(dsfThreshold)) update();
}

void TDartView::SetSelected(TDartSegSet Value)
{
    m_selected = Value;
    update();
}

void TDartView::SelectAll()
{
    m_selected = TDartSegSet::Range(1, m_segCount);
}

void TDartView::SetHighlight(int Seg)
{
    if (Seg == m_highlight) return;
    m_highlight = Seg;
    update();
}

void TDartView::SetSegColors(TDartSegSet Segments, TColor Value)
{
    for (int S = 1; S <= m_segCount; ++S)
        if (Segments.Contains(S)) Segs[size_t(S)].Color = Value;
    update();
}

TDartSegSet TDartView::GetRing(int Index) const
{
    return Index >= 0 && Index <= 6 ? m_rings[size_t(Index)] : TDartSegSet();
}

TDartSegSet TDartView::GetQuadrant(int Index) const
{
    return Index >= 1 && Index <= 4 ? m_quadrants[size_t(Index)] : TDartSegSet();
}

float TDartView::SegmentArea(int Seg) const
{
    return DartSegmentArea(m_dartMode, Seg, m_fieldRadius);
}

int TDartView::SegmentAt(int X, int Y) const
{
    // The hit area is a square around the label point, not the segment's outline: a 280 x 400
    // control gives E = 10, so 21 x 21 pixels count. Where squares overlap, the lowest segment
    // number wins.
    const int E = std::min(width(), height()) / 28;
    for (int S = 1; S <= m_segCount; ++S) {
        const TDartSegment &G = Segs[size_t(S)];
        if (std::abs(G.X - X) <= E && std::abs(G.Y - Y) <= E) return S;
    }
    return 0;
}

void TDartView::SetBounds(int Left, int Top, int Width, int Height)
{
    setGeometry(Left, Top, Width, Height);
    // A hidden control gets its resize event only when shown.
    RecalcLayout(QRect(0, 0, Width, Height));
    if (m_bufferedDraw) MakeBuffer();
}

void TDartView::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    RecalcLayout(QRect(QPoint(0, 0), Event->size()));
    if (m_bufferedDraw) MakeBuffer();
}

void TDartView::RecalcLayout(const QRect &R)
{
    // Remembered so that a mode change can lay out the same rectangle again and PaintToCanvas can
    // return to it.
    m_layoutRect = R;
    m_layout = DartLayout(m_dartMode, m_showFlags.Contains(dsfAngle), R.width(), R.height());
}

void TDartView::PaintToCanvas(QPainter &Canvas, const QRect &R, bool Colored)
{
    const QRect Own = m_layoutRect;
    const TColor OwnColor = m_color;
    RecalcLayout(R);
    // Assigned directly, since SetColor would request a repaint of the widget for a colour that
    // lasts only during this drawing.
    m_color = clWhite;
    m_onCanvas = true;
    DrawDart(Canvas, R, Colored);
    m_onCanvas = false;
    m_color = OwnColor;
    RecalcLayout(Own);
}

void TDartView::paintEvent(QPaintEvent *)
{
    if (m_bufferedDraw) {
        MakeBuffer();
        {
            // The inner block ends this painter before the image is drawn, so that the buffer is
            // complete and no longer being painted on.
            QPainter B(&m_buffer);
            DrawDart(B, rect(), true);
        }
        QPainter P(this);
        P.drawImage(0, 0, m_buffer);
    } else {
        QPainter P(this);
        DrawDart(P, rect(), true);
    }
}

void TDartView::mousePressEvent(QMouseEvent *Event)
{
    QWidget::mousePressEvent(Event);
    if (!OnSegClick) return;
    const QPoint P = Event->position().toPoint();
    // Stored even when it is 0, so that a drag begun between the label points reports the first
    // segment it enters.
    m_lastSeg = SegmentAt(P.x(), P.y());
    if (m_lastSeg > 0) OnSegClick(this, Event->button(), m_lastSeg, P.x(), P.y());
}

void TDartView::mouseMoveEvent(QMouseEvent *Event)
{
    QWidget::mouseMoveEvent(Event);
    const Qt::MouseButtons Buttons = Event->buttons();
    if (!OnSegClick || !(Buttons & (Qt::LeftButton | Qt::RightButton | Qt::MiddleButton))) return;
    const QPoint P = Event->position().toPoint();
    const int S = SegmentAt(P.x(), P.y());
    if (S == m_lastSeg) return;
    // Moving off a label point stores 0, so returning to the same segment during one drag reports
    // it again.
    m_lastSeg = S;
    if (S < 1) return;
    // Each held button gets its own call. The handler is tested again because an earlier call may
    // have cleared it.
    for (Qt::MouseButton B : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
        if ((Buttons & B) && OnSegClick) OnSegClick(this, B, S, P.x(), P.y());
}
