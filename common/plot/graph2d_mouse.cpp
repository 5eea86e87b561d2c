/*
 * Turns Qt mouse events into the plot's own events and adds the sample index and value under the
 * pointer for OnGraphClick. Presses and moves share m_lastIndex and m_lastValue, so a drag reports
 * only when one of them changes.
 */
#include "common/plot/graph2d.h"

#include "platform/delphi/delphi_math.h"

#include <QMouseEvent>

#include <algorithm>

// Qt grabs the mouse for every button while it is down, so a drag with any button keeps
// reporting positions outside the plot.

void TGraph2D::ReportMouse(Qt::MouseButton Button, int X, int Y)
{
    // Stored before the handler runs, so the first move after a press is compared with the pressed
    // position.
    m_lastIndex = std::clamp(int(Round(XToPosition(X))), 1, m_sampleCount);
    m_lastValue = YToValue(Y);
    const TGraph2DEvent handler = OnGraphClick; // a handler may replace the event while it runs
    handler(this, Button, m_lastIndex, m_lastValue);
}

void TGraph2D::mousePressEvent(QMouseEvent *Event)
{
    const QPoint pos = Event->position().toPoint();
    if (OnMouseDown) OnMouseDown(this, Event->button(), Event->modifiers(), pos.x(), pos.y());
    if (OnGraphClick) ReportMouse(Event->button(), pos.x(), pos.y());
}

void TGraph2D::mouseReleaseEvent(QMouseEvent *Event)
{
    const QPoint pos = Event->position().toPoint();
    if (OnMouseUp) OnMouseUp(this, Event->button(), Event->modifiers(), pos.x(), pos.y());
    // A click counts only if the left button is released inside the widget.
    if (Event->button() == Qt::LeftButton && rect().contains(pos) && OnClick) OnClick(this);
}

void TGraph2D::mouseDoubleClickEvent(QMouseEvent *Event)
{
    if (Event->button() == Qt::LeftButton && OnDblClick) OnDblClick(this);
    // Qt sends the double click in place of a second press, so it is also passed on as one.
    mousePressEvent(Event);
}

void TGraph2D::mouseMoveEvent(QMouseEvent *Event)
{
    const QPoint pos = Event->position().toPoint();
    if (OnMouseMove) OnMouseMove(this, Event->buttons(), Event->modifiers(), pos.x(), pos.y());
    if (!OnGraphClick) return;
    const Qt::MouseButtons buttons = Event->buttons();
    if (!(buttons & (Qt::LeftButton | Qt::RightButton | Qt::MiddleButton))) return;
    const int index = std::clamp(int(Round(XToPosition(pos.x()))), 1, m_sampleCount);
    const float value = YToValue(pos.y());
    if (index == m_lastIndex && value == m_lastValue) return;
    m_lastIndex = index;
    m_lastValue = value;
    // Each held button gets its own report. The handler is read again each time, as the previous
    // call may have replaced it.
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        const TGraph2DEvent handler = OnGraphClick;
        if ((buttons & b) && handler) handler(this, b, index, value);
    }
}
