#include "common/testkit/shown_title.h"

#include <QGuiApplication>
#include <QWidget>

QString ShownWindowTitle(const QWidget &Window)
{
    // Without a display name of its own Qt answers the application name, and follows it.
    const QString name = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(name + QStringLiteral(".probe"));
    const bool displayNameSet = QGuiApplication::applicationDisplayName() != QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(name);
    const QString title = Window.windowTitle();
    const QString display = QGuiApplication::applicationDisplayName();
    if (!displayNameSet || title.endsWith(display)) return title;
    return title.isEmpty() ? display : title + QString::fromUtf8(" \u2014 ") + display;
}
