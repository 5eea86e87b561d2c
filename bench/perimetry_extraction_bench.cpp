// The perimetry recording's response extraction: a whole PATTERN-LT8 cycle at 61 segments
// (75 Hz, 16 samples per frame, 300 ms curves) of four channels made by the artificial eye
// (segment amplitudes graded by ring, each channel 90 % of the one before), every segment of
// every channel by the batch extraction's fast transform, against the direct sum of the same
// segments measured once in the same run. Every fast curve must equal the direct one within
// 1e-6 of its largest value, and the quickest of five fast runs take at most a tenth of the
// direct sum's time ("direct_ratio" at least 10); either failure is reported as an error.
#include "common/ini/ext_inifile.h"
#include "mfcommon/core/hardware/art_eye.h"
#include "mfcommon/core/modes/mode_gen.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kChannels = 4;
constexpr int kSegments = 61;
constexpr int kFrameHz = 75;
constexpr int kSamplesPerFrame = 16;
constexpr int kRespLen = 360; // 300 ms

using TCurves = std::vector<std::vector<float>>;

struct TCase
{
    TMfMode Mode;
    std::vector<std::vector<float>> Channels;
    std::vector<TCurves> Direct;
    double DirectSeconds = 0;
};

TMfMode DartboardMode()
{
    QTemporaryDir dir;
    TExtInifile ini(dir.filePath(QStringLiteral("siro_opm.ini")));
    TModeGen gen;
    gen.BuildModeList(ini, kFrameHz, -1);
    gen.SetMode(gen.IndexOfModeName(QStringLiteral("PATTERN-LT8")), kSegments, kFrameHz);
    gen.SetModeSamplesPerFrame(kCurrentMode, kSamplesPerFrame);
    return gen.CurrentMode();
}

// The ring of a segment: the centre, then rings of 6, 12, 18 and 24.
int RingOf(int Segment)
{
    if (Segment <= 1) return 0;
    int ring = 1, first = 2, size = 6;
    while (Segment >= first + size) {
        first += size;
        ++ring;
        size = 6 * ring;
    }
    return ring;
}

std::vector<std::vector<float>> EyeRecording(const TMfMode &Mode)
{
    TArtEye eye;
    if (!eye.SetFromMode(Mode)) return {};
    eye.WaveLength = 0.033;
    eye.Waves = 2;
    for (int s = 1; s <= kSegments; ++s)
        eye.Amplitudes[size_t(s - 1)] = 400e-9 / (1 + RingOf(s));
    eye.Restart(0);
    const size_t length = size_t(kFrameHz * kSamplesPerFrame) + size_t(Mode.RunSteps) * size_t(Mode.SamplesPerStep);
    std::vector<std::vector<float>> channels(kChannels, std::vector<float>(length));
    for (size_t i = 0; i < length; ++i) {
        double v = eye.NextSample();
        for (int c = 0; c < kChannels; ++c, v *= 0.9)
            channels[size_t(c)][i] = float(v);
    }
    return channels;
}

void ExtractChannel(const TCase &Case, int Channel, TKernelPath Path, TCurves &Curves)
{
    Curves.assign(Case.Mode.Shifts.size(), std::vector<float>(size_t(kRespLen)));
    TResponseBatch batch;
    batch.Data = Case.Channels[size_t(Channel)];
    batch.RespLen = kRespLen;
    batch.CurveLen = kRespLen;
    for (auto &curve : Curves)
        batch.Curves.push_back(curve.data());
    batch.Path = Path;
    (void)TModeGen::ExtractResponses(Case.Mode, batch);
}

double ExtractAll(const TCase &Case, TKernelPath Path, std::vector<TCurves> &Result)
{
    Result.resize(kChannels);
    const auto start = std::chrono::steady_clock::now();
    for (int c = 0; c < kChannels; ++c)
        ExtractChannel(Case, c, Path, Result[size_t(c)]);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TCase &Case()
{
    static std::unique_ptr<TCase> once;
    if (!once) {
        once = std::make_unique<TCase>();
        once->Mode = DartboardMode();
        once->Channels = EyeRecording(once->Mode);
        if (!once->Channels.empty()) once->DirectSeconds = ExtractAll(*once, TKernelPath::Direct, once->Direct);
    }
    return *once;
}

std::string Mismatch(const TCase &Case, const std::vector<TCurves> &Result)
{
    for (int c = 0; c < kChannels; ++c)
        for (size_t s = 0; s < Case.Direct[size_t(c)].size(); ++s) {
            const auto &want = Case.Direct[size_t(c)][s];
            const auto &got = Result[size_t(c)][s];
            float largest = 0, deviation = 0;
            for (size_t i = 0; i < want.size(); ++i) {
                largest = std::max(largest, std::abs(want[i]));
                deviation = std::max(deviation, std::abs(got[i] - want[i]));
            }
            if (largest == 0 || !(deviation <= 1e-6f * largest))
                return "channel " + std::to_string(c + 1) + " segment " + std::to_string(s + 1) +
                       " differs from the direct sum";
        }
    return {};
}

void PerimetryExtraction(benchmark::State &State)
{
    TCase &c = Case();
    if (c.Channels.empty()) {
        State.SkipWithError("the artificial eye cannot follow PATTERN-LT8");
        return;
    }
    std::vector<TCurves> result;
    // The quickest of the runs: the machine is shared, and the direct sum ran once.
    double seconds = 0;
    for (auto _ : State) {
        const double run = ExtractAll(c, TKernelPath::Fast, result);
        seconds = seconds > 0 ? std::min(seconds, run) : run;
        benchmark::ClobberMemory();
    }
    const double ratio = seconds > 0 ? c.DirectSeconds / seconds : 0;
    State.counters["direct_ms"] = c.DirectSeconds * 1000;
    State.counters["direct_ratio"] = ratio;
    State.counters["direct_ratio_goal"] = 10;
    State.SetItemsProcessed(int64_t(State.iterations()) * kChannels * kSegments);
    const std::string mismatch = Mismatch(c, result);
    if (!mismatch.empty())
        State.SkipWithError(mismatch.c_str());
    else if (ratio < 10)
        State.SkipWithError(("the fast extraction took more than a tenth of the direct sum (ratio " +
                             std::to_string(ratio) + ", direct " + std::to_string(c.DirectSeconds * 1000) + " ms)")
                                .c_str());
}

BENCHMARK(PerimetryExtraction)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
