#include "common/controls/control_usable.h"

#include <QWidget>

bool IsControlUsable(const QWidget *Control)
{
    // isEnabled() is false as soon as any parent is disabled.
    return Control && !Control->isHidden() && Control->isEnabled();
}
