#pragma once

#include <QString>

class QWidget;

// The title a window manager shows for Window: Qt's platform windows append " — " and the
// application display name to every title that does not end with it, once a display name has
// been set. The offscreen platform shows none, so tests ask this instead.
QString ShownWindowTitle(const QWidget &Window);
