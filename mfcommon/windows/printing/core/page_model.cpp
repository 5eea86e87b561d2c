/*
 * Turns page fractions into whole pixels for a printout page.
 */
#include "mfcommon/windows/printing/core/page_model.h"

#include "platform/delphi/delphi_math.h"

namespace mfwindows {

// QRect::right() would give x + width - 1, so the corners are built from the width.
TPageModel::TPageModel(const QRect &Rect)
    : m_left(Rect.x()), m_top(Rect.y()), m_right(Rect.x() + Rect.width()), m_bottom(Rect.y() + Rect.height())
{
}

int TPageModel::X(double Fx) const
{
    // With Left 0 and Right 100, W is 101 and X(0.5) rounds 50.5 to 50.
    return m_left + int(Round(W() * Fx));
}

int TPageModel::Y(double Fy) const
{
    return m_top + int(Round(H() * Fy));
}

int TPageModel::FontHeight(double F) const
{
    return int(Round(H() * F));
}

QRect TPageModel::PageRect(double Fx1, double Fy1, double Fx2, double Fy2) const
{
    // Both corners are rounded, not the size, so rectangles sharing a fraction meet without gap or
    // overlap.
    const int x1 = X(Fx1), y1 = Y(Fy1);
    return QRect(x1, y1, X(Fx2) - x1, Y(Fy2) - y1);
}

QRect TPageModel::SubRect(const QRect &Panel, double Fx, double Fy, double Fw, double Fh)
{
    // A panel's width and height are Right - Left and Bottom - Top, not plus one.
    const int w = Panel.width(), h = Panel.height();
    return QRect(Panel.x() + int(Round(w * Fx)), Panel.y() + int(Round(h * Fy)), int(Round(w * Fw)),
                 int(Round(h * Fh)));
}

} // namespace mfwindows
