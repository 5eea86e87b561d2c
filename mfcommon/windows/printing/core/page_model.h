#pragma once

#include <QRect>

namespace mfwindows {

// The geometry of one multifocal printout page: every position is a fraction of the page
// rectangle and every font height a fraction of its height, so one drawing serves printer, PDF,
// preview and image. The rectangle's corners are GDI corners: Right and Bottom lie one past
// the last pixel of a QRect (Right = x + width), yet the page counts them in, W = Right - Left
// + 1. All roundings take halves to the even neighbour.
class TPageModel
{
public:
    // Left, Top, Right, Bottom of the caller's rectangle.
    explicit TPageModel(const QRect &Rect);

    int Left() const { return m_left; }
    int Top() const { return m_top; }
    int Right() const { return m_right; }
    int Bottom() const { return m_bottom; }
    int W() const { return m_right - m_left + 1; }
    int H() const { return m_bottom - m_top + 1; }

    int X(double Fx) const;
    int Y(double Fy) const;
    // round(H * F) pixels.
    int FontHeight(double F) const;
    // (X(Fx1), Y(Fy1)) to (X(Fx2), Y(Fy2)) as GDI corners: the QRect runs up to, not including,
    // the second corner.
    QRect PageRect(double Fx1, double Fy1, double Fx2, double Fy2) const;

    // Inside a panel of GDI corners: (Left + round(w Fx), Top + round(h Fy)) with width
    // round(w Fw) and height round(h Fh), w = Right - Left and h = Bottom - Top of the panel.
    static QRect SubRect(const QRect &Panel, double Fx, double Fy, double Fw, double Fh);
    // The rectangle a GDI Rectangle call draws for R: its outline leaves out R's right
    // column and bottom row; as a QRect for QPainter::drawRect with a one-pixel pen.
    static QRect GdiOutline(const QRect &R) { return QRect(R.x(), R.y(), R.width() - 1, R.height() - 1); }

private:
    int m_left;
    int m_top;
    int m_right;
    int m_bottom;
};

} // namespace mfwindows
