// The full-field program's start on a temporary installation with the delivered programs, the
// A/D in simulation and no stimulation computer, offscreen: the bare start-up window shown and
// painted, against the whole start until the main window shows the "Program Selector" page
// with the delivered programs on their buttons, painted. The ready main window should take at
// most twice the start-up window's time (the counter "ratio").
//
// The start waits on the system's clock by design (the stimulation-computer link gets 800 ms to
// settle, with or without a link). Those waits run on a clock that steps a second per look, so
// each ends at its first look and the timings are the work of the start alone;
// BM_ReadyMainWindowRealClock shows what a user waits for, the designed waits included.

#include "bench/vantrel_installation.h"

#include "common/translate/multi_lang.h"
#include "fullfield/recording/port/port_form.h"
#include "fullfield/recording/startup/main_form.h"
#include "fullfield/recording/startup/vantrel_program.h"

#include <QEvent>
#include <QPushButton>
#include <QTabWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

using TTimer = std::chrono::steady_clock;

// The short names of the delivered programs, each on a favourite button.
const char *const kDeliveredNames[] = {"ISCEV ERG", "ISCEV PERG", "ISCEV VEP", "ISCEV Flash VEP", "VEP acuity"};

// Notes when a widget has been painted.
class TPaintWatch : public QObject
{
public:
    explicit TPaintWatch(QWidget *Widget) { Widget->installEventFilter(this); }
    bool Painted = false;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == QEvent::Paint) Painted = true;
        return QObject::eventFilter(Watched, Event);
    }
};

// The installation after its first start, which makes the database and the copy in STDPROGS:
// the benchmarks time the starts after it, as a clinic meets them every day.
struct TStartBench
{
    TStartBench()
    {
        if (!Install.Error.empty()) return;
        const TScopedClock scope(Install.Clock);
        if (const std::string failure = StartMainWindow(nullptr); !failure.empty())
            Install.Error = "first start: " + failure;
    }

    // Starts the program up to the painted "Program Selector" page with the delivered programs
    // listed, and ends it again; Seconds (when given) gets the start's time. Empty when all went
    // well, else what did not.
    std::string StartMainWindow(double *Seconds)
    {
        Install.Reset();
        const TTimer::time_point start = TTimer::now();
        auto program = std::make_unique<TVantrelProgram>(QStringList());
        TfmPort *port = program->Port();
        if (program->Terminated() || !port) return "the main window was not made: " + Install.BoxTexts();
        QWidget *selector = port->findChild<QWidget *>(QStringLiteral("tsMainMenu"));
        TPaintWatch watch(selector);
        const bool painted = ProcessEventsUntil([&] { return watch.Painted; });
        const TTimer::time_point end = TTimer::now();
        if (Seconds) *Seconds = std::chrono::duration<double>(end - start).count();
        if (!painted) return "the program selector was not painted";
        if (port->findChild<QTabWidget *>(QStringLiteral("pcPort"))->currentWidget() != selector)
            return "the main window is not on the program selector";
        for (const char *name : kDeliveredNames) {
            bool listed = false;
            for (int n = 1; n <= 30; ++n) {
                const auto *button = port->findChild<QPushButton *>(QStringLiteral("btnP%1").arg(n));
                listed = listed || (button->isVisible() && button->text() == QLatin1String(name));
            }
            if (!listed) return std::string("no button for the delivered program ") + name;
        }
        return std::string();
    }

    // Makes and shows the start-up window as the program does, up to its first painting.
    std::string StartStartupWindow(double *Seconds)
    {
        Install.Reset();
        const TTimer::time_point start = TTimer::now();
        TMultiLang translator;
        TfmMain main(&translator, QStringList());
        if (ApplicationTerminated()) return "the start-up window ended the program: " + Install.BoxTexts();
        main.show();
        SetLogMainFormReady(true);
        const bool ready = ProcessEventsUntil([&] { return main.Ready(); });
        *Seconds = std::chrono::duration<double>(TTimer::now() - start).count();
        return ready ? std::string() : "the start-up window was not painted";
    }

    TVantrelInstallation Install;
};

TStartBench &Bench()
{
    static TStartBench bench;
    return bench;
}

void BM_StartupWindow(benchmark::State &state)
{
    TStartBench &b = Bench();
    if (!b.Install.Error.empty()) {
        state.SkipWithError(b.Install.Error.c_str());
        return;
    }
    const TScopedClock scope(b.Install.Clock);
    for (auto _ : state) {
        double seconds = 0;
        if (const std::string error = b.StartStartupWindow(&seconds); !error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_StartupWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// Each iteration starts the bare start-up window and then the whole program, so the counter
// "ratio" (ready main window over start-up window) compares the two under the same load.
void BM_ReadyMainWindow(benchmark::State &state)
{
    TStartBench &b = Bench();
    if (!b.Install.Error.empty()) {
        state.SkipWithError(b.Install.Error.c_str());
        return;
    }
    const TScopedClock scope(b.Install.Clock);
    double startupSeconds = 0;
    double readySeconds = 0;
    for (auto _ : state) {
        double startup = 0;
        double ready = 0;
        std::string error = b.StartStartupWindow(&startup);
        if (error.empty()) error = b.StartMainWindow(&ready);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(ready);
        startupSeconds += startup;
        readySeconds += ready;
    }
    state.counters["startup_ms"] = benchmark::Counter(startupSeconds * 1000 / double(state.iterations()));
    state.counters["ratio"] = benchmark::Counter(startupSeconds > 0 ? readySeconds / startupSeconds : 0);
}
BENCHMARK(BM_ReadyMainWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// The same start on the system's clock: the time a user waits, the designed waits included.
void BM_ReadyMainWindowRealClock(benchmark::State &state)
{
    TStartBench &b = Bench();
    if (!b.Install.Error.empty()) {
        state.SkipWithError(b.Install.Error.c_str());
        return;
    }
    for (auto _ : state) {
        double seconds = 0;
        if (const std::string error = b.StartMainWindow(&seconds); !error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_ReadyMainWindowRealClock)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksWithApplication(argc, argv);
}
