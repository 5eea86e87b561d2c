// The Recording page's work for one sweep of a 30 Hz flicker step on 6 channels, as a run in the
// A/D simulation does it: the main window's sweep handling (sweep core, artifact and average
// counters, the curves of the shown plots, the automatic scale) and the painting it asks for.
// The counter "share_pct" is that time as a share of one sweep's time at 30 Hz (33.3 ms); it
// should stay below 5 %. "cpu_share_pct" is the same for the thread's processor time, which a
// loaded machine does not stretch.

#include "bench/vantrel_installation.h"

#include "common/plot/graph2d.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/run_states.h"
#include "fullfield/recording/port/port_form.h"
#include "fullfield/recording/startup/vantrel_program.h"
#include "platform/delphi/datetime.h"
#include "records/exam/siro_data.h"
#include "records/patient/patient_form.h"

#include <QEvent>
#include <QPushButton>
#include <QTabWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using TTimer = std::chrono::steady_clock;

double ThreadSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

constexpr int kChannels = 6;
constexpr double kSweepMs = 1000.0 / 30;
// Sweeps that differ in their noise, fed in turn.
constexpr int kSweepVariants = 8;
constexpr int kFavorite = 6;

// Counts the paintings of the widgets it watches.
class TPaintCount : public QObject
{
public:
    void Watch(QWidget *Widget) { Widget->installEventFilter(this); }
    int Count = 0;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == QEvent::Paint) ++Count;
        return QObject::eventFilter(Watched, Event);
    }
};

// The delivered ERG's light-adapted 30 Hz flicker step on six channels, as a program of its own;
// with the most averages a step takes, so the run goes on for every sweep of the bench.
void WriteFlickerProgram(const QString &Folder)
{
    QString step = QString::fromUtf8(ReadBytes(Folder + QStringLiteral("iscev_fferg_6.rpt")));
    step.replace(QStringLiteral("Averages=30"), QStringLiteral("Averages=10000"));
    // Without a stimulation computer nothing triggers before the stimulus.
    step.replace(QStringLiteral("PreTrigger=20"), QStringLiteral("PreTrigger=0"));
    QString channels;
    for (int c = 3; c <= kChannels; ++c)
        channels += QStringLiteral("Enbl%1=1\r\nName%1=C%1\r\nRange%1=0.0005\r\nHPass%1=0.2\r\nLPass%1=300\r\n").arg(c);
    step.replace(QStringLiteral("[Amplifier]\n"), QStringLiteral("[Amplifier]\n") + channels);
    WriteText(Folder + QStringLiteral("flk6_1.rpt"), step);
    WriteText(Folder + QStringLiteral("flk6.rpp"),
              QStringLiteral("[Common]\nShortName=FLK6\nFavorite=%1\n[Device]\nSyncFreq=6400\n[Step1]\n"
                             "File=flk6_1.rpt\nGroup=1\n[Group1]\nName=FLK\nMasterStep=1\n")
                  .arg(kFavorite));
}

// Sweeps of a 30 Hz response of about 50 uV with noise of a few microvolts, in volts.
std::vector<std::vector<std::vector<float>>> MakeSweeps(std::size_t Samples)
{
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 3e-6f);
    std::vector<std::vector<std::vector<float>>> sweeps(kSweepVariants);
    for (auto &sweep : sweeps) {
        sweep.assign(kChannels, std::vector<float>(Samples));
        for (std::size_t c = 0; c < kChannels; ++c)
            for (std::size_t i = 0; i < Samples; ++i)
                sweep[c][i] = float(5e-5 * std::sin(double(i) * 0.05 + double(c))) + noise(random);
    }
    return sweeps;
}

// The program started on the installation, the flicker program taken for a patient, and its
// step running on the Recording page.
struct TSweepBench
{
    TSweepBench()
    {
        if (!Install.Error.empty()) return;
        WriteFlickerProgram(Install.Programs());
        Install.Forms = [](QDialog &Dialog) {
            auto *form = qobject_cast<TfmPatient *>(&Dialog);
            if (!form || !form->Record) return int(QDialog::Rejected);
            form->Record->Patient.Name = QStringLiteral("Bench");
            form->Record->Patient.CName = QStringLiteral("Flicker");
            form->Record->Patient.BDate = EncodeDate(1980, 5, 2);
            form->Record->Patient.Sex = QStringLiteral("F");
            return int(mrOk);
        };
        m_clock.emplace(Install.Clock);
        Install.Reset();
        Program = std::make_unique<TVantrelProgram>(QStringList());
        TfmPort *port = Program->Port();
        if (Program->Terminated() || !port) {
            Install.Error = "the main window was not made: " + Install.BoxTexts();
            return;
        }
        ProcessEventsUntil([&] { return false; }, 200);
        auto *favourite = port->findChild<QPushButton *>(QStringLiteral("btnP%1").arg(kFavorite));
        if (!favourite->isVisible() || favourite->text() != QLatin1String("FLK6")) {
            Install.Error = "the flicker program has no button";
            return;
        }
        favourite->click();
        const TTestSet *step = port->Record()->GetCurrentStep();
        if (port->findChild<QTabWidget *>(QStringLiteral("pcPort"))->currentWidget() !=
                port->findChild<QWidget *>(QStringLiteral("tsTest")) ||
            !step || step->GetChannelCount() != kChannels) {
            Install.Error = "the flicker step is not on the Recording page: " + Install.BoxTexts();
            return;
        }
        // The window's next clock tick programs the step's devices.
        ProcessEventsUntil([] { return false; }, 1500);
        if (port->RunState() != rsIdle) {
            Install.Error = "the step's devices are not ready";
            return;
        }
        port->findChild<QPushButton *>(QStringLiteral("btnStart"))->click();
        if (port->RunState() != rsAcquiring) {
            Install.Error = "the run did not start: " + Install.BoxTexts();
            return;
        }
        Sweeps = MakeSweeps(port->Session().FSweep.empty() ? 0 : port->Session().FSweep.front().size());
        // The step skips its first sweeps after the start.
        for (int n = 0; n < 20 && step->GetAverageCount(1) == 0; ++n) {
            PutSweep();
            port->Session().ProcessSweep();
        }
        if (step->GetAverageCount(1) == 0) {
            Install.Error = "no sweep was averaged: " + Install.BoxTexts();
            return;
        }
        // The page as a run shows it, laid out and painted, before the timing starts.
        ProcessEventsUntil([] { return false; }, 300);
        QCoreApplication::sendPostedEvents();
        for (const char *name : {"spAvg1", "spAvg2", "spBio1", "spBio2"})
            if (auto *plot = port->findChild<TGraph2D *>(QLatin1String(name)); plot->isVisible()) {
                Paints.Watch(plot);
                ++ShownPlots;
            }
    }

    // The next of the sweeps into the window's sweep buffers, as the A/D hands them over.
    void PutSweep()
    {
        TfmPort &port = *Program->Port();
        const auto &sweep = Sweeps[m_next];
        m_next = (m_next + 1) % Sweeps.size();
        for (std::size_t c = 0; c < port.Session().FSweep.size() && c < sweep.size(); ++c)
            std::copy(sweep[c].begin(), sweep[c].end(), port.Session().FSweep[c].begin());
    }

    TVantrelInstallation Install{QStringLiteral("ChannelCount=6\r\n")};
    std::optional<TScopedClock> m_clock;
    std::unique_ptr<TVantrelProgram> Program;
    std::vector<std::vector<std::vector<float>>> Sweeps;
    TPaintCount Paints;
    int ShownPlots = 0;

private:
    std::size_t m_next = 0;
};

// Made at the first use, freed by the main while the application exists.
std::unique_ptr<TSweepBench> &BenchHolder()
{
    static std::unique_ptr<TSweepBench> bench;
    return bench;
}

TSweepBench &Bench()
{
    std::unique_ptr<TSweepBench> &bench = BenchHolder();
    if (!bench) bench = std::make_unique<TSweepBench>();
    return *bench;
}

// One sweep handed to the main window as the A/D's data-ready message hands it over, then the
// events it posted (layout, painting); the A/D's own timers do not run meanwhile.
void BM_RecordingPageSweep(benchmark::State &state)
{
    TSweepBench &b = Bench();
    if (!b.Install.Error.empty()) {
        state.SkipWithError(b.Install.Error.c_str());
        return;
    }
    TfmPort &port = *b.Program->Port();
    const TTestSet *step = port.Record()->GetCurrentStep();
    const int before = step->GetAverageCount(1);
    b.Paints.Count = 0;
    double seconds = 0;
    double cpuSeconds = 0;
    for (auto _ : state) {
        b.PutSweep();
        const TTimer::time_point start = TTimer::now();
        const double cpuStart = ThreadSeconds();
        port.Session().ProcessSweep();
        QCoreApplication::sendPostedEvents();
        cpuSeconds += ThreadSeconds() - cpuStart;
        const double taken = std::chrono::duration<double>(TTimer::now() - start).count();
        state.SetIterationTime(taken);
        seconds += taken;
    }
    const double sweeps = double(state.iterations());
    const int averaged = step->GetAverageCount(1) - before;
    if (averaged <= 0) state.SkipWithError("no sweep was averaged");
    state.counters["samples"] = double(step->SampleCount());
    state.counters["averaged"] = double(averaged);
    state.counters["shown_plots"] = double(b.ShownPlots);
    state.counters["paints_per_sweep"] = double(b.Paints.Count) / sweeps;
    state.counters["share_pct"] = 100.0 * (seconds * 1000 / sweeps) / kSweepMs;
    state.counters["share_pct_goal"] = 5;
    state.counters["cpu_share_pct"] = 100.0 * (cpuSeconds * 1000 / sweeps) / kSweepMs;
}
BENCHMARK(BM_RecordingPageSweep)->Unit(benchmark::kMicrosecond)->UseManualTime();

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksWithApplication(argc, argv, [] { BenchHolder().reset(); });
}
