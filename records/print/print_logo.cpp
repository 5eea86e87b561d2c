#include "records/print/print_logo.h"

#include "common/controls/ostrel_logo.h"

#include <QPainter>
#include <QRect>

void DrawMakerLogo(QPainter &Canvas, const QRect &Rect, bool Colored)
{
    // A control that is never shown paints the same picture as the one on screen.
    TOstrelLogo logo;
    logo.SetLogoOnly(false);
    logo.DrawLogo(Canvas, Rect, Colored);
}
