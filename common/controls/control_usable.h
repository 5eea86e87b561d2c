#pragma once

class QWidget;

// True when the control's own visible flag is set and it and every parent are enabled; the
// window need not be shown yet, so a form can be set up before it opens.
bool IsControlUsable(const QWidget *Control);
