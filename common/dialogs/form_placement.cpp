/*
 * Places windows on the screen and tells whether the pointer can be moved.
 */
#include "common/dialogs/form_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void CenterOnScreen(QWidget *Form)
{
    if (!Form) return;
    const QScreen *screen = Form->screen() ? Form->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    // Leaves out task bars and docks. In an area of 1920 by 1040 at the origin, a 400 by 300
    // window goes to (760, 370).
    const QRect area = screen->availableGeometry();
    const QSize size = Form->frameGeometry().size();
    Form->move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
}

bool CanMoveMousePointer()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}
