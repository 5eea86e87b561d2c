#pragma once

#include <QApplication>
#include <QtGlobal>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

// Widgets and painters need an application: one for the whole run, offscreen unless the
// environment names another platform.
inline std::unique_ptr<QApplication> &BenchApplication()
{
    static std::unique_ptr<QApplication> app;
    return app;
}

inline void EnsureApplication()
{
    std::unique_ptr<QApplication> &app = BenchApplication();
    if (app) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = {name, nullptr};
    app = std::make_unique<QApplication>(argc, argv);
}

// The main of a program whose benchmarks start the programs' windows: the application object
// ends before the process's other statics, as it does in the programs themselves. EndWindows
// frees what the benchmarks keep of windows, while the application still exists.
inline int RunBenchmarksWithApplication(int argc, char **argv, const std::function<void()> &EndWindows = {})
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (EndWindows) EndWindows();
    BenchApplication().reset();
    return 0;
}
