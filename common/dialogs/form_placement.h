#pragma once

class QWidget;

// Moves the window to the middle of the screen it is on (the primary screen before it has one).
void CenterOnScreen(QWidget *Form);
// False where the window system does not let a program move the mouse pointer (Wayland).
bool CanMoveMousePointer();
