// Multifocal response extraction of a whole take: PATTERN-LT8 at 241 segments (order 13,
// 75 Hz, 16 samples per frame, 416 samples per response), six channels of a synthetic
// recording (waves plus seeded noise, time shifts 0..20 samples), every segment of every
// channel by the direct sum and by the fast transform, one thread each; the same by the fast
// transform with the channels in parallel; and SOK at 241 and SOK-MC at 103 segments both
// ways. Every fast curve is checked against the direct one (largest deviation at most 1e-6 of
// the curve's largest value); a mismatch is reported as an error. The fast path should take at
// most a tenth of the direct sum's time, the parallel one a fortieth ("direct_ratio"); "cores"
// shows how many cores the run got. Each iteration also reads the six channels once (a sum of
// every sample): the fast path on one thread should take at most 10 times as long
// ("read_ratio").
#include "common/ini/ext_inifile.h"
#include "mfcommon/core/modes/mode_gen.h"

#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentMap>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kChannels = 6;
constexpr int kRespLen = 416;

struct TCase
{
    TMfMode Mode;
    int CurveLen = 0;
    std::vector<std::vector<float>> Channels;
    std::vector<int> Offsets;
    // Per channel and segment: the direct sum's curves, once computed.
    std::vector<std::vector<std::vector<float>>> Reference;
    double DirectSeconds = 0;
};

TMfMode ModeOf(const char *Name, int Segments)
{
    QTemporaryDir dir;
    TExtInifile ini(dir.filePath(QStringLiteral("varuvoro.ini")));
    TModeGen gen;
    gen.BuildModeList(ini, 75, -1);
    gen.SetMode(gen.IndexOfModeName(QString::fromLatin1(Name)), Segments, 75);
    gen.SetModeSamplesPerFrame(kCurrentMode, 16);
    return gen.CurrentMode();
}

// Each segment answers every step it shows as 1 with a damped wave of its own amplitude; the
// channels see it at falling gains, each with its own noise.
std::vector<std::vector<float>> Recording(const TMfMode &Mode)
{
    const size_t length = size_t(Mode.RunSteps) * size_t(Mode.SamplesPerStep) + 1200;
    std::vector<double> base(length, 0.0);
    const int l = Mode.SeqLen;
    const int waveLen = 200;
    for (size_t s = 0; s < Mode.Shifts.size(); ++s) {
        std::vector<double> wave(waveLen);
        for (int j = 0; j < waveLen; ++j)
            wave[size_t(j)] = 1e-7 * (1 + s % 5) * std::sin(j * 0.09) * std::exp(-j / 60.0);
        for (int step = 0; step < Mode.RunSteps; ++step) {
            const int pos = ((step + Mode.Shifts[s]) % l + l) % l;
            if (!Mode.SeqBit(pos)) continue;
            const size_t at = size_t(step) * size_t(Mode.SamplesPerStep);
            for (int j = 0; j < waveLen && at + size_t(j) < length; ++j)
                base[at + size_t(j)] += wave[size_t(j)];
        }
    }
    std::mt19937 random(2024);
    std::normal_distribution<double> noise(0.0, 2e-6);
    std::vector<std::vector<float>> channels(kChannels, std::vector<float>(length));
    for (int c = 0; c < kChannels; ++c)
        for (size_t i = 0; i < length; ++i)
            channels[size_t(c)][i] = float(base[i] * std::pow(0.9, c) + noise(random));
    return channels;
}

TCase &CaseOf(const std::string &Key)
{
    static std::map<std::string, std::unique_ptr<TCase>> cases;
    auto &entry = cases[Key];
    if (!entry) {
        entry = std::make_unique<TCase>();
        const bool lt8 = Key == "PATTERN-LT8";
        entry->Mode = ModeOf(Key.c_str(), Key == "SOK-MC" ? 103 : 241);
        entry->CurveLen = lt8 ? kRespLen : 2 * kRespLen;
        entry->Channels = Recording(entry->Mode);
        for (size_t s = 0; s < entry->Mode.Shifts.size(); ++s)
            entry->Offsets.push_back(int(s * 7 % 21));
    }
    return *entry;
}

using TCurves = std::vector<std::vector<float>>;

// One read of every sample of the channels: their sum, in four running sums.
double ReadAll(const TCase &Case)
{
    double total = 0;
    for (const std::vector<float> &channel : Case.Channels) {
        float a = 0, b = 0, c = 0, d = 0;
        size_t i = 0;
        for (; i + 4 <= channel.size(); i += 4) {
            a += channel[i];
            b += channel[i + 1];
            c += channel[i + 2];
            d += channel[i + 3];
        }
        for (; i < channel.size(); ++i)
            a += channel[i];
        total += double(a) + double(b) + double(c) + double(d);
    }
    return total;
}

void ExtractChannel(const TCase &Case, int Channel, TKernelPath Path, TCurves &Curves)
{
    Curves.assign(Case.Mode.Shifts.size(), std::vector<float>(size_t(Case.CurveLen)));
    TResponseBatch batch;
    batch.Data = Case.Channels[size_t(Channel)];
    batch.Offsets = Case.Offsets;
    batch.RespLen = kRespLen;
    batch.CurveLen = Case.CurveLen;
    for (auto &curve : Curves)
        batch.Curves.push_back(curve.data());
    batch.Path = Path;
    (void)TModeGen::ExtractResponses(Case.Mode, batch);
}

const std::vector<TCurves> &Reference(TCase &Case)
{
    if (Case.Reference.empty()) {
        Case.Reference.resize(kChannels);
        for (int c = 0; c < kChannels; ++c)
            ExtractChannel(Case, c, TKernelPath::Direct, Case.Reference[size_t(c)]);
    }
    return Case.Reference;
}

// Empty when every curve equals the direct sum's, else which one does not.
std::string Mismatch(TCase &Case, const std::vector<TCurves> &Result)
{
    const std::vector<TCurves> &reference = Reference(Case);
    for (int c = 0; c < kChannels; ++c) {
        for (size_t s = 0; s < reference[size_t(c)].size(); ++s) {
            const auto &want = reference[size_t(c)][s];
            const auto &got = Result[size_t(c)][s];
            float largest = 0, deviation = 0;
            for (size_t i = 0; i < want.size(); ++i) {
                largest = std::max(largest, std::abs(want[i]));
                deviation = std::max(deviation, std::abs(got[i] - want[i]));
            }
            if (!(deviation <= 1e-6f * largest) || largest == 0)
                return "channel " + std::to_string(c + 1) + " segment " + std::to_string(s + 1) +
                       " differs from the direct sum";
        }
    }
    return {};
}

enum class TRun { Direct, Fast, FastParallel };

void Extract(benchmark::State &State, const std::string &Key, TRun Run)
{
    TCase &c = CaseOf(Key);
    if (Run != TRun::Direct) (void)Reference(c);
    std::vector<TCurves> result(kChannels);
    std::vector<int> channels(kChannels);
    std::iota(channels.begin(), channels.end(), 0);
    double seconds = 0;
    double readSeconds = 0;
    const std::clock_t cpuStart = std::clock();
    for (auto _ : State) {
        const auto readStart = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ReadAll(c));
        readSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - readStart).count();
        const auto start = std::chrono::steady_clock::now();
        if (Run == TRun::FastParallel) {
            QtConcurrent::blockingMap(
                channels, [&](int channel) { ExtractChannel(c, channel, TKernelPath::Fast, result[size_t(channel)]); });
        } else {
            for (int channel = 0; channel < kChannels; ++channel)
                ExtractChannel(c, channel, Run == TRun::Direct ? TKernelPath::Direct : TKernelPath::Fast,
                               result[size_t(channel)]);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::ClobberMemory();
    }
    // The cores the run had, on a machine that others share.
    State.counters["cores"] = double(std::clock() - cpuStart) / CLOCKS_PER_SEC / (seconds + readSeconds);
    State.counters["read_ratio"] = readSeconds > 0 ? seconds / readSeconds : 0.0;
    State.counters["read_ratio_goal"] = Run == TRun::Fast ? 10 : 0;
    seconds /= double(State.iterations());
    if (Run == TRun::Direct) {
        c.DirectSeconds = seconds;
        if (c.Reference.empty()) c.Reference = result;
    }
    // Every run carries the same counters (the CSV output refuses a counter that the first run
    // lacked); 0 when no direct run of the case came before.
    State.counters["direct_ratio"] = c.DirectSeconds > 0 ? c.DirectSeconds / seconds : 0.0;
    State.counters["direct_ratio_goal"] = Run == TRun::FastParallel ? 40 : Run == TRun::Fast ? 10 : 0;
    const std::string mismatch = Mismatch(c, result);
    if (!mismatch.empty()) State.SkipWithError(mismatch.c_str());
    State.SetItemsProcessed(int64_t(State.iterations()) * kChannels * int64_t(c.Mode.Shifts.size()));
}

BENCHMARK_CAPTURE(Extract, PatternLT8_241_Direct, std::string("PATTERN-LT8"), TRun::Direct)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Extract, PatternLT8_241_Fast, std::string("PATTERN-LT8"), TRun::Fast)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Extract, PatternLT8_241_FastParallel, std::string("PATTERN-LT8"), TRun::FastParallel)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Extract, SOK_241_Direct, std::string("SOK"), TRun::Direct)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Extract, SOK_241_Fast, std::string("SOK"), TRun::Fast)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Extract, SOKMC_103_Direct, std::string("SOK-MC"), TRun::Direct)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Extract, SOKMC_103_Fast, std::string("SOK-MC"), TRun::Fast)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
