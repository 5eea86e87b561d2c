#pragma once

class QEvent;
class QLabel;
class QWidget;

// The address labels of the start-up windows: a hand and an underline while the mouse is on
// one, and a click that opens its web or mail address (never a file or a program), with
// "Cannot start" when that fails.
void OpenLinkLabel(QWidget *Parent, QLabel *Label);
void ShowLinkLabelHover(QLabel *Label, bool Hovered);
// The maker's addresses are configuration data (system configuration [Information] Web and
// Mail): a label without one stays hidden.
void ReadLinkLabels(QLabel *Web, QLabel *Mail);
// An address label's events as a window's event filter sees them: the hover on entering and
// leaving, the address opened on a left click; true when the click was taken.
bool LinkLabelEvent(QWidget *Parent, QLabel *Label, QEvent *Event);
