#include "records/print/print_logo.h"

#include <QPainter>
#include <QRect>

// The logo control is not part of the common base yet; until it is, the cell stays empty.
void DrawMakerLogo(QPainter &Canvas, const QRect &Rect, bool Colored)
{
    Q_UNUSED(Canvas);
    Q_UNUSED(Rect);
    Q_UNUSED(Colored);
}
