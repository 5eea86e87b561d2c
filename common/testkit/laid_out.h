#pragma once

#include <QList>
#include <QSize>

class QWidget;

struct TLaidOutSizes
{
    // The window sizes the check shows the window at (kept within its own maximum size).
    QList<QSize> Sizes{QSize(1024, 768), QSize(1280, 1024)};
};

// Checks what a user sees of Window at each size, on every page of every tab widget inside it
// in turn: the window keeps its size over repeated event loops and holds its minimum size, no
// visible named control is empty or lies outside its parent, no visible siblings overlap, and
// every text (label, button, check box, radio button, group-box title, tab text, line-edit
// content) fits its control. Each fault fails the test once, naming the control's objectName.
// The window is shown and left at the last size, with the pages it had.
void ExpectLaidOut(QWidget &Window, const TLaidOutSizes &Sizes = {});
