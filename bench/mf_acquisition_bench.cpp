// One take of the acquisition window, offscreen on a 1280 x 1024 screen, against our
// stimulation computer on a pseudo-terminal (scan format, 60 Hz) with the A/D board simulated:
// six channels at "1kHz" (17 samples per frame), PATTERN-LT8 at 241 segments and FOK at 61,
// each with the board's simulated noise and with the artificial signal. An iteration starts a
// take with "Start" and then calls the poll back to back, as the 100 ms clock would, each call
// taking the simulated board's block of one clock period (102 samples per channel), with the
// events that queued between two polls processed in between (not counted), until the take is
// complete. The poll that completes the take stops the run, marks the take valid (rebuilding
// the average) and extracts every segment's response of every channel.
//
// Counters: "share_pct", all polls of the take with its completion as a share of the take's
// recording time (bio length x sample period), reported as an error above 5 %; "longest_pct",
// the longest poll before the completing one as a share of the clock's 100 ms, in wall time and
// ("longest_cpu_pct") in the processor time of the window's thread; "complete_ms",
// the completing poll; "end_ms", the end of the take as the window's user sees it: the
// completing poll and the events it left queued, reported as an error above 100 ms for the
// largest mode when the machine has at least 4 cores; "events_pct", what the event loop did
// between polls, as a share of the recording time.

#include "bench_application.h"

#include "common/config/app_terminate.h"
#include "common/config/general_data.h"
#include "common/log/debug_log.h"
#include "common/testkit/config_ini_scope.h"
#include "devices/testkit/lorvex_child.h"
#include "mfcommon/core/hardware/adc_kpc.h"
#include "mfcommon/core/modes/mf_op_modes.h"
#include "mfcommon/core/modes/mode_gen.h"
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/windows/acquisition/measure_form.h"
#include "mfcommon/windows/acquisition/measure_host.h"
#include "mfcommon/windows/analysis/core/mf_switches.h"
#include "platform/testkit/env_guard.h"
#include "platform/ui/message_dialogs.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <thread>

using namespace mfwindows;

namespace {

using TTimer = std::chrono::steady_clock;

constexpr uint32_t kOpModes = MfOp::Base | MfOp::VEP | MfOp::SOK | MfOp::Flicker;
constexpr int kChannels = 6;
constexpr int kFrameHz = 60;
constexpr int kSamplesPerFrame = 17;
// round(17 samples per frame x 60 Hz / 1000 x 100 ms)
constexpr int kSamplesPerPoll = 102;
constexpr double kClockSeconds = TfmMeasure::kAdcClockMs / 1000.0;
constexpr double kMaxShare = 0.05;

double Seconds(TTimer::time_point From)
{
    return std::chrono::duration<double>(TTimer::now() - From).count();
}

// The processor time of the calling thread: on a shared machine a poll's wall time also holds
// the time others had the core.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The analysis window as far as the acquisition window asks for it.
class TBenchHost : public TMeasureHost
{
public:
    TScanData *CurrentData() override { return &Record; }
    QString PatientName() const override { return QStringLiteral("Bench, Take"); }
    bool IsMaximised() const override { return false; }
    QRect Geometry() const override { return {0, 0, 1280, 1024}; }
    void EnableValidate(bool) override {}
    void SetOrientationLabels(TCombView &, const TScanRawData &, int) override {}
    float AmplitudeRange() const override { return 1e-6f; }
    void Redisplay() override {}

    TScanData Record;
};

// The window with its stimulation computer, system configuration, program ini and program
// folder in a temporary folder of its own.
class TAcquisitionBench
{
public:
    TAcquisitionBench()
    {
        if (!m_dir.isValid()) {
            Error = "no temporary folder";
            return;
        }
        m_saved = GeneralData();
        ResetDebugLog();
        SetLogBaseFolder(m_dir.path());
        ResetApplicationTerminated();
        m_programDir.emplace("OSTREL_PROGRAM_DIR", QFile::encodeName(m_dir.path()));
        const QString link = m_dir.filePath(QStringLiteral("ttyStim"));
        m_sysIni.emplace(&TGeneralData::SysIni, m_dir.filePath(QStringLiteral("diroduro.ini")),
                         "[Basics]\r\nStimulatorPC=1\r\nDefComToStim=COM9\r\n[SerialPorts]\r\nCOM9=" +
                             QFile::encodeName(link) + "\r\n[MeasureHW]\r\nADU=0\r\n");
        m_progIni.emplace(&TGeneralData::ProgIni, m_dir.filePath(QStringLiteral("varuvoro.ini")),
                          "[Measure]\r\nDefSyncFreq=" + QByteArray::number(kFrameHz * 100) + "\r\n");
        TGeneralData &data = GeneralData();
        data.ChannelCount = kChannels;
        data.AduKind = TAduKind::Simulation;
        data.SLOEnabled = false;
        data.AmplType = 0;
        data.LineFrequency = 50;
        data.LogMask = 0;
        m_opModes = MfOpModes();
        SetMfOpModes(kOpModes);
        m_modeGen.emplace();
        m_switches.emplace(TMfSwitches{});
        MfSwitches().UseScanMsgLink = true;
        m_responder.emplace([this](const TMessageRequest &Request) {
            Messages << Request.Text;
            return int(mrOk);
        });

        QFile script(m_dir.filePath(QStringLiteral("script.txt")));
        if (!script.open(QIODevice::WriteOnly)) {
            Error = "cannot write the stimulation computer's script";
            return;
        }
        script.close();
        m_stimulator = std::make_unique<TLorvexChild>(
            QStringLiteral(LORVEX_PROGRAM),
            QStringList{QStringLiteral("--pty"), link, QStringLiteral("--format"), QStringLiteral("scan"),
                        QStringLiteral("--framehz"), QString::number(kFrameHz), QStringLiteral("--test"),
                        script.fileName()});
        if (!m_stimulator->WaitReady()) {
            Error = "the stimulation computer did not start: " +
                    m_stimulator->Process().readAllStandardError().toStdString();
            return;
        }
        Form = std::make_unique<TfmMeasure>(&m_host);
        if (!Form->StimAlive()) {
            Error = "the stimulation computer did not answer: " + Messages.join(QStringLiteral(" | ")).toStdString();
            return;
        }
        // The bench calls the poll itself; the window's clocks stay out of the way.
        Form->MClock->stop();
        Form->resize(1280, 1024);
        Form->show();
        QCoreApplication::processEvents();
    }

    ~TAcquisitionBench()
    {
        Form.reset();
        m_stimulator.reset();
        m_responder.reset();
        m_switches.reset();
        m_modeGen.reset();
        SetMfOpModes(m_opModes);
        m_progIni.reset();
        m_sysIni.reset();
        GeneralData() = m_saved;
        ResetApplicationTerminated();
        ResetDebugLog();
        SetLogBaseFolder(QString());
        m_programDir.reset();
    }

    // The operation type, mode, resolution and channels of a case, chosen as on the pages;
    // empty when the window took them, else what differs.
    std::string Configure(const QString &OpType, const QString &Mode, int Resolution, int Segments, bool Artificial)
    {
        TfmMeasure &f = *Form;
        const int type = f.cbOpType->findText(OpType);
        if (type < 0) return "no operation type " + OpType.toStdString();
        f.cbOpType->setCurrentIndex(type);
        f.cbOpTypeChange(f.cbOpType);
        const int mode = f.rgModeSel->findText(Mode);
        if (mode < 0) return "no mode " + Mode.toStdString();
        f.rgModeSel->setCurrentIndex(mode);
        f.rgModeSelChange(f.rgModeSel);
        if (QAbstractButton *button = f.ResButtons->button(Resolution)) button->click();
        for (const TfmMeasure::TChannelRow &row : f.ChannelRows())
            if (!row.Active->isChecked()) row.Active->click();
        // No rejection: the artificial eye's responses exceed the default limits.
        f.tbArtLvlMax->setValue(0);
        f.tbArtLvlMin->setValue(0);
        f.cbForceArtBio->setChecked(Artificial);
        f.cbAccDemo->setChecked(false);
        f.cbAuto->setChecked(true);
        f.edCycleCnt->setText(QStringLiteral("1"));
        QCoreApplication::processEvents();

        TScanRawData &raw = f.RawData();
        if (raw.GetSegmentCount() != Segments)
            return "the mode runs at " + std::to_string(raw.GetSegmentCount()) + " segments";
        if (raw.GetChannelCount() != kChannels)
            return "the take records " + std::to_string(raw.GetChannelCount()) + " channels";
        if (int(raw.GetSyncFreq()) != kFrameHz) return "the frame rate is " + std::to_string(raw.GetSyncFreq());
        if (raw.GetModeRecord().SamplesPerFrame != kSamplesPerFrame || !f.Sampling1kHz())
            return "the mode samples " + std::to_string(raw.GetModeRecord().SamplesPerFrame) + " per frame";
        if (!f.Session().Simulated()) return "the A/D board is not simulated";
        return {};
    }

    std::string Error;
    QStringList Messages;
    std::unique_ptr<TfmMeasure> Form;

private:
    QTemporaryDir m_dir;
    TGeneralData m_saved;
    uint32_t m_opModes = 0;
    std::optional<TEnvGuard> m_programDir;
    std::optional<TScopedConfigIni> m_sysIni;
    std::optional<TScopedConfigIni> m_progIni;
    std::optional<TScopedModeGen> m_modeGen;
    std::optional<TScopedMfSwitches> m_switches;
    std::optional<TScopedMessageResponder> m_responder;
    std::unique_ptr<TLorvexChild> m_stimulator;
    TBenchHost m_host;
};

// Made at its first use, ended before the application.
std::unique_ptr<TAcquisitionBench> &BenchHolder()
{
    static std::unique_ptr<TAcquisitionBench> bench;
    return bench;
}

TAcquisitionBench &Bench()
{
    std::unique_ptr<TAcquisitionBench> &bench = BenchHolder();
    if (!bench) bench = std::make_unique<TAcquisitionBench>();
    return *bench;
}

struct TTake
{
    int Polls = 0;
    double Total = 0;      // every poll, the completing one with it
    double Longest = 0;    // the longest poll before the completing one
    double LongestCpu = 0; // the same in the processor time of the window's thread
    double Completion = 0; // the completing poll
    double End = 0;        // the completing poll and the events it left
    double Events = 0;     // the event loop between polls
};

// One take from "Start" to its completion; empty when it ended as a clean take should.
std::string RecordTake(TAcquisitionBench &B, TTake &Take)
{
    TfmMeasure &f = *B.Form;
    f.ClearTakes(true);
    B.Messages.clear();
    f.btnStartTest->click();
    if (f.AcqState() != TAcqState::asRunning) return "the take did not start";
    f.AdcClock->stop();
    f.SampleTOUT->stop();
    if (f.Session().Adc()->SamplesPerPoll != kSamplesPerPoll)
        return "the simulated board gives " + std::to_string(f.Session().Adc()->SamplesPerPoll) + " samples per poll";
    const int bound = f.RawData().GetBioLength() / kSamplesPerPoll + 100;
    while (f.AcqState() == TAcqState::asRunning && Take.Polls < bound) {
        const double cpuStart = ThreadSeconds();
        auto start = TTimer::now();
        f.AdcClockTimer();
        const double poll = Seconds(start);
        const double cpu = ThreadSeconds() - cpuStart;
        ++Take.Polls;
        Take.Total += poll;
        if (f.AcqState() == TAcqState::asRunning) {
            Take.Longest = std::max(Take.Longest, poll);
            Take.LongestCpu = std::max(Take.LongestCpu, cpu);
        } else {
            Take.Completion = poll;
        }
        start = TTimer::now();
        QCoreApplication::processEvents();
        const double events = Seconds(start);
        Take.Events += events;
        if (f.AcqState() != TAcqState::asRunning) Take.End = Take.Completion + events;
    }
    if (f.AcqState() != TAcqState::asReady) return "the take did not end";
    if (f.RawData().CountValidTakes() != 1) return "the take is not valid";
    if (f.Session().ArtifactCount() != 0) return "the take had artifacts";
    if (!B.Messages.isEmpty()) return "the window said: " + B.Messages.join(QStringLiteral(" | ")).toStdString();
    return {};
}

void BM_Take(benchmark::State &State, const char *OpType, const char *Mode, int Resolution, int Segments,
             bool Artificial, double MaxEndMs)
{
    TAcquisitionBench &b = Bench();
    if (!b.Error.empty()) {
        State.SkipWithError(b.Error.c_str());
        return;
    }
    const std::string setup =
        b.Configure(QString::fromLatin1(OpType), QString::fromLatin1(Mode), Resolution, Segments, Artificial);
    if (!setup.empty()) {
        State.SkipWithError(setup.c_str());
        return;
    }
    const TScanRawData &raw = b.Form->RawData();
    const double recording = double(raw.GetBioLength()) * double(raw.GetSamplePeriod());
    TTake all;
    std::string failure;
    for (auto _ : State) {
        TTake take;
        failure = RecordTake(b, take);
        if (!failure.empty()) break;
        State.SetIterationTime(take.Total);
        all.Polls += take.Polls;
        all.Total += take.Total;
        all.Completion += take.Completion;
        all.End = std::max(all.End, take.End);
        all.Events += take.Events;
        all.Longest = std::max(all.Longest, take.Longest);
        all.LongestCpu = std::max(all.LongestCpu, take.LongestCpu);
    }
    if (!failure.empty()) {
        State.SkipWithError(failure.c_str());
        return;
    }
    const double n = double(State.iterations());
    const double share = all.Total / n / recording;
    State.counters["record_s"] = benchmark::Counter(recording);
    State.counters["polls"] = benchmark::Counter(all.Polls / n);
    State.counters["complete_ms"] = benchmark::Counter(all.Completion * 1000 / n);
    State.counters["end_ms"] = benchmark::Counter(all.End * 1000);
    State.counters["share_pct"] = benchmark::Counter(share * 100);
    State.counters["share_pct_goal"] = benchmark::Counter(kMaxShare * 100);
    State.counters["longest_pct"] = benchmark::Counter(all.Longest / kClockSeconds * 100);
    State.counters["longest_cpu_pct"] = benchmark::Counter(all.LongestCpu / kClockSeconds * 100);
    State.counters["events_pct"] = benchmark::Counter(all.Events / n / recording * 100);
    if (MaxEndMs > 0 && std::thread::hardware_concurrency() >= 4 && all.End * 1000 > MaxEndMs) {
        const std::string text = "the end of the take holds the window for " + std::to_string(all.End * 1000) +
                                 " ms, above " + std::to_string(MaxEndMs) + " ms";
        State.SkipWithError(text.c_str());
        return;
    }
    if (share > kMaxShare) {
        const std::string text =
            "the polls and the completion take " + std::to_string(share * 100) + " % of the recording time, above 5 %";
        State.SkipWithError(text.c_str());
    }
}
BENCHMARK_CAPTURE(BM_Take, PatternLT8_241_Board, "mfVEP", "PATTERN-LT8", 6, 241, false, 100.0)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);
BENCHMARK_CAPTURE(BM_Take, PatternLT8_241_Artificial, "mfVEP", "PATTERN-LT8", 6, 241, true, 100.0)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);
BENCHMARK_CAPTURE(BM_Take, FOK_61_Board, "mfERG", "FOK", 4, 61, false, 0.0)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_Take, FOK_61_Artificial, "mfERG", "FOK", 4, 61, true, 0.0)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform's own screen is 800 x 800; the window wants 1280 x 1024.
    QTemporaryFile screen;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && screen.open()) {
        screen.write(R"({"screens": [{"name": "Bench", "x": 0, "y": 0, "width": 1280, "height": 1024,
"logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        screen.flush();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screen.fileName()));
    }
    EnsureApplication();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    BenchHolder().reset();
    BenchApplication().reset();
    return 0;
}
