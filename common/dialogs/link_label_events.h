#pragma once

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
