#pragma once

#include <QString>

class QWidget;

// The text a control shows, as the checks and messages read it: the edit text of edits, spin
// boxes and editable combo boxes, the current item of other combo boxes, the caption of
// buttons and labels, the title of a window; empty for nil.
QString ControlText(const QWidget *Control);
