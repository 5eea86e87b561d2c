/*
 * Makes a label and a panel fill their whole rectangle with the palette's Window colour before
 * their content is painted.
 */
#include "common/controls/opaque_controls.h"

TOpqLabel::TOpqLabel(QWidget *Owner) : QLabel(Owner)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
}

TOpqPanel::TOpqPanel(QWidget *Owner) : QFrame(Owner)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
}
