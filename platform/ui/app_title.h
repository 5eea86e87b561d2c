#pragma once

#include <QString>

// The application title: the caption of message boxes and the start of the programs' window
// titles. Kept apart from Qt's application display name, which the window system would
// append to every window title once it is set.
void SetApplicationTitle(const QString &Title);
// The title last set; the application name while none is.
QString ApplicationTitle();
