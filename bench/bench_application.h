#pragma once

#include <QApplication>
#include <QtGlobal>

#include <memory>

// Widgets and painters need an application: one for the whole run, offscreen unless the
// environment names another platform.
inline void EnsureApplication()
{
    static std::unique_ptr<QApplication> app;
    if (app) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = {name, nullptr};
    app = std::make_unique<QApplication>(argc, argv);
}
