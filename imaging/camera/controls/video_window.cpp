/*
 * Shows camera frames in a widget: an arriving frame is colour corrected once and kept, and
 * painting only scales the kept image, so a changed colour setting takes effect with the next
 * frame.
 */
#include "imaging/camera/controls/video_window.h"

#include <QPainter>

TVideoWindow::TVideoWindow(QWidget *Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("VideoWindowEx"));
    // Qt no longer erases the background, so paintEvent has to fill the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TVideoWindow::ShowFrame(const QImage &Frame)
{
    m_frame = ApplyColourSettings(Frame, ColourControl);
    update();
}

void TVideoWindow::Clear()
{
    m_frame = QImage();
    update();
}

void TVideoWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_frame.isNull()) return;
    const QSize size = m_frame.size().scaled(this->size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    painter.drawImage(target, m_frame);
}
