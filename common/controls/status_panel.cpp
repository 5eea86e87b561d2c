/*
 * Delegates painting and double clicks to two optional callbacks. SetText only stores the text and
 * requests a repaint if it changed; the draw callback gets the index and rectangle, not the text.
 */
#include "common/controls/status_panel.h"

#include <QMouseEvent>
#include <QPainter>

TStatusPanel::TStatusPanel(int Index, QWidget *Parent) : QWidget(Parent), m_index(Index)
{
    setObjectName(QStringLiteral("sbStatusPanel%1").arg(Index));
    setMinimumHeight(fontMetrics().height() + 4);
}

void TStatusPanel::SetText(const QString &Text)
{
    if (Text == m_text) return;
    m_text = Text;
    update();
}

void TStatusPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_onDraw) m_onDraw(painter, m_index, rect());
}

void TStatusPanel::mouseDoubleClickEvent(QMouseEvent *Event)
{
    if (m_onDblClick) m_onDblClick();
    Event->accept();
}
