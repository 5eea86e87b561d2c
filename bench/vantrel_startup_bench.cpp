// The full-field program's start on a temporary installation with the delivered programs, the
// A/D in simulation and no stimulation computer, offscreen: the bare start-up window shown and
// painted, against the whole start until the main window shows the "Program Selector" page
// with the delivered programs on their buttons, painted. The ready main window should take at
// most twice the start-up window's time (the counter "ratio").
//
// Two comparisons: in one process, where Qt and the process are already up and only the
// windows' own work is timed; and as a user meets it, from launching a new process to the
// painted window, where both sides also pay for loading the program and starting Qt. The
// process runs are this bench program started again with "--child=startup" or
// "--child=ready" on the installation the first process made.
//
// The start waits on the system's clock by design (an opened stimulation-computer link gets up
// to 800 ms for its first answer). Those waits run on a clock that steps a second per look, so
// each ends at its first look and the timings are the work of the start alone;
// BM_ReadyMainWindowRealClock shows what a user waits for, the designed waits included, and the
// process runs time a third child on the system's clock ("real_ms"), which should show the
// painted main window within half a second of the launch ("real_ms_goal").

#include "bench/vantrel_installation.h"

#include "common/translate/multi_lang.h"
#include "fullfield/recording/port/port_form.h"
#include "fullfield/recording/startup/main_form.h"
#include "fullfield/recording/startup/vantrel_program.h"

#include <QCoreApplication>
#include <QEvent>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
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

// Starts the program up to the painted "Program Selector" page with the delivered programs
// listed, and ends it again; Seconds (when given) gets the start's time. Empty when all went
// well, else what did not.
std::string StartMainWindow(TVantrelInstallation &Install, double *Seconds)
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
std::string StartStartupWindow(TVantrelInstallation &Install, double *Seconds)
{
    Install.Reset();
    const TTimer::time_point start = TTimer::now();
    TMultiLang translator;
    TfmMain main(&translator, QStringList());
    if (ApplicationTerminated()) return "the start-up window ended the program: " + Install.BoxTexts();
    main.show();
    SetLogMainFormReady(true);
    const bool ready = ProcessEventsUntil([&] { return main.Ready(); });
    if (Seconds) *Seconds = std::chrono::duration<double>(TTimer::now() - start).count();
    return ready ? std::string() : "the start-up window was not painted";
}

// The installation after its first start, which makes the database and the copy in STDPROGS:
// the benchmarks time the starts after it, as a clinic meets them every day.
struct TStartBench
{
    TStartBench()
    {
        if (!Install.Error.empty()) return;
        const TScopedClock scope(Install.Clock);
        if (const std::string failure = ::StartMainWindow(Install, nullptr); !failure.empty())
            Install.Error = "first start: " + failure;
    }

    std::string StartMainWindow(double *Seconds) { return ::StartMainWindow(Install, Seconds); }
    std::string StartStartupWindow(double *Seconds) { return ::StartStartupWindow(Install, Seconds); }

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
    state.counters["ratio_goal"] = 2;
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

// The process runs. The parent hands its child the moment it launched it on the steady clock,
// which on Linux is one clock for all processes; the child prints how long after that its
// window was painted and ends at once, so the run times neither its end nor the parent's
// reading of its output.
constexpr const char *kLaunchedEnv = "OSTREL_BENCH_LAUNCHED_NS";
constexpr const char *kChildArg = "--child=";
constexpr const char *kRootArg = "--root=";
constexpr const char *kElapsedKey = "elapsed_ns=";

qint64 SteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(TTimer::now().time_since_epoch()).count();
}

// Runs one child ("startup" or "ready") and gives its seconds from launch to the painted
// window; empty when all went well, else what did not.
std::string LaunchChild(const TVantrelInstallation &Install, const char *Kind, double *Seconds)
{
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments(
        {QString::fromLatin1(kChildArg) + QLatin1String(Kind), QString::fromLatin1(kRootArg) + Install.Root()});
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    qputenv(kLaunchedEnv, QByteArray::number(SteadyNs()));
    child.start();
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
        return std::string("the ") + Kind + " child did not end";
    }
    const QByteArray out = child.readAllStandardOutput();
    const qsizetype at = out.lastIndexOf(kElapsedKey);
    if (child.exitCode() != 0 || at < 0) return std::string("the ") + Kind + " child failed: " + out.toStdString();
    *Seconds = out.mid(at + qsizetype(std::strlen(kElapsedKey))).trimmed().toLongLong() / 1e9;
    return std::string();
}

// Each iteration launches the bare start-up window and then the whole program, each in a new
// process, so the counter "ratio" compares what a user waits for from launching the program.
void BM_ProcessReadyMainWindow(benchmark::State &state)
{
    TStartBench &b = Bench();
    if (!b.Install.Error.empty()) {
        state.SkipWithError(b.Install.Error.c_str());
        return;
    }
    double startupSeconds = 0;
    double readySeconds = 0;
    double realSeconds = 0;
    for (auto _ : state) {
        double startup = 0;
        double ready = 0;
        double real = 0;
        std::string error = LaunchChild(b.Install, "startup", &startup);
        if (error.empty()) error = LaunchChild(b.Install, "ready", &ready);
        if (error.empty()) error = LaunchChild(b.Install, "ready-real", &real);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(ready);
        startupSeconds += startup;
        readySeconds += ready;
        realSeconds += real;
    }
    const double n = double(state.iterations());
    state.counters["startup_ms"] = benchmark::Counter(startupSeconds * 1000 / n);
    state.counters["ratio"] = benchmark::Counter(startupSeconds > 0 ? readySeconds / startupSeconds : 0);
    state.counters["ratio_goal"] = 2;
    state.counters["real_ms"] = benchmark::Counter(realSeconds * 1000 / n);
    state.counters["real_ms_goal"] = 500;
}
BENCHMARK(BM_ProcessReadyMainWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// The child's side: starts its window on the installation in Root and reports as above;
// "ready-real" is "ready" on the system's clock.
int RunChild(const std::string &Kind, const QString &Root)
{
    const qint64 launched = qEnvironmentVariable(kLaunchedEnv).toLongLong();
    TVantrelInstallation install{TVantrelInstallation::TExisting{Root}};
    std::optional<TScopedClock> scope;
    if (Kind != "ready-real") scope.emplace(install.Clock);
    const std::string error =
        Kind == "startup" ? StartStartupWindow(install, nullptr) : StartMainWindow(install, nullptr);
    const qint64 elapsed = SteadyNs() - launched;
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::fflush(stderr);
        std::_Exit(1);
    }
    std::printf("%s%lld\n", kElapsedKey, static_cast<long long>(elapsed));
    std::fflush(stdout);
    std::_Exit(0);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strncmp(argv[1], kChildArg, std::strlen(kChildArg)) == 0 &&
        std::strncmp(argv[2], kRootArg, std::strlen(kRootArg)) == 0)
        return RunChild(argv[1] + std::strlen(kChildArg), QString::fromLocal8Bit(argv[2] + std::strlen(kRootArg)));
    return RunBenchmarksWithApplication(argc, argv);
}
