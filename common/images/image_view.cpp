/*
 * Holds a picture and paints it into a rectangle worked out anew at each paint from the control's
 * size and three flags. The setters only store a value and schedule a repaint.
 */
#include "common/images/image_view.h"

#include "platform/delphi/delphi_math.h"

#include <QPainter>

TImage::TImage(QWidget *Owner) : QWidget(Owner)
{
    resize(105, 105);
}

void TImage::SetPicture(const QImage &Value)
{
    m_picture = Value;
    update();
}

void TImage::SetCenter(bool Value)
{
    m_center = Value;
    update();
}

void TImage::SetProportional(bool Value)
{
    m_proportional = Value;
    update();
}

void TImage::SetStretch(bool Value)
{
    m_stretch = Value;
    update();
}

// The picture keeps out of the contents margins, so a control can leave a border free of it.
QRect TImage::DestRect() const
{
    const QRect area = contentsRect();
    int w = m_picture.width(), h = m_picture.height();
    const int cw = area.width(), ch = area.height();
    // Without Stretch, a proportional picture is scaled only when it exceeds the area. With all
    // flags set, a 200 x 100 picture in a 105 x 105 area becomes 105 x 52, moved down by 26.
    if (m_stretch || (m_proportional && (w > cw || h > ch))) {
        if (m_proportional && w > 0 && h > 0) {
            const double aspect = double(w) / h;
            if (w > h) {
                w = cw;
                h = int(Trunc(cw / aspect));
                // Filling the width can overshoot the height, and then the height decides.
                if (h > ch) {
                    h = ch;
                    w = int(Trunc(ch * aspect));
                }
            } else {
                h = ch;
                w = int(Trunc(ch * aspect));
                if (w > cw) {
                    w = cw;
                    h = int(Trunc(cw / aspect));
                }
            }
        } else {
            w = cw;
            h = ch;
        }
    }
    QRect r(area.topLeft(), QSize(w, h));
    // The offset is negative for a picture larger than the area, which shows its middle part.
    if (m_center) r.translate((cw - w) / 2, (ch - h) / 2);
    return r;
}

void TImage::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(DestRect(), m_picture);
}
