// The scan record's analysis of a whole recording: 6 channels x 241 segments (FOK, 75 Hz, 16
// samples per frame, curves of 96 samples, three takes of waves plus seeded noise).
// BM_ComputeAllKinds extracts every curve anew and computes kinds 0..19 of every channel, for
// segments and groups. BM_ReferencePass runs over the same curves what the dearer kinds need
// at least: the single-frequency sums at f0, 2 f0 and 3 f0, the VEP template score and one
// minimum/maximum pass. The first should take at most twice the second.
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/core/signals/curve_signals.h"
#include "mfcommon/core/signals/vep_template.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr int kChannels = 6;
constexpr int kResolution241 = 6;

std::unique_ptr<TScanData> MakeRecord()
{
    TScanRawData raw;
    raw.SetResolution(kResolution241);
    TMfMode mode;
    mode.Code = 0x1101;
    mode.SamplesPerFrame = 16;
    raw.SetModeRecord(mode);
    raw.SetSyncFreq(75);
    raw.SetCTime(0.08f);
    raw.SetChannelMask((1u << kChannels) - 1);
    std::mt19937 noise(20240517);
    std::normal_distribution<float> gauss(0.0f, 5e-8f);
    const int length = raw.GetRawLength();
    for (int t = 0; t < 3; ++t) {
        TScanTake &take = raw.GetTake(raw.AddTake());
        for (int c = 0; c < kChannels; ++c)
            for (int s = 0; s < raw.GetSegmentCount(); ++s) {
                std::vector<float> &b = take.Segments[size_t(c)][size_t(s)];
                const double gain = 1e-6 * (1 + 0.3 * std::sin(s * 0.1)) / (1 + c);
                for (int i = 0; i < length; ++i) {
                    const double ms = i / 1.2;
                    b[size_t(i)] = float(gain * (-std::exp(-std::pow((ms - 15) / 4, 2)) +
                                                 2 * std::exp(-std::pow((ms - 30) / 6, 2)) -
                                                 std::exp(-std::pow((ms - 45) / 8, 2))) +
                                         gauss(noise));
                }
            }
        take.Valid = true;
    }
    raw.RebuildAverage();
    auto data = std::make_unique<TScanData>();
    data->BusyCursor = false; // no application object, no cursor
    data->AssignRawData(raw);
    data->SetSearchRanges(0.01f, 0.025f, 0.02f, 0.045f, 0.035f, 0.07f, 0);
    return data;
}

void BM_ComputeAllKinds(benchmark::State &State)
{
    const std::unique_ptr<TScanData> data = MakeRecord();
    for (auto _ : State) {
        data->RecalculateCurves();
        for (int c = 1; c <= kChannels; ++c)
            for (int k = 0; k < kScanKinds; ++k)
                data->EnsureComputed(c, k);
        benchmark::DoNotOptimize(data->GetGroupResultOfKind(kChannels, 1, 17));
    }
}
BENCHMARK(BM_ComputeAllKinds)->Unit(benchmark::kMillisecond);

void BM_ReferencePass(benchmark::State &State)
{
    const std::unique_ptr<TScanData> data = MakeRecord();
    std::vector<std::vector<float>> curves;
    for (int c = 1; c <= kChannels; ++c)
        for (int s = 1; s <= data->RawData().GetSegmentCount(); ++s) {
            const std::span<float> curve = data->GetCombCurve(c, s);
            curves.emplace_back(curve.begin(), curve.end());
        }
    const double rate = 1 / double(data->RawData().GetSamplePeriod());
    const double f0 = data->BaseFrequency();
    for (auto _ : State) {
        double sum = 0;
        for (const std::vector<float> &x : curves) {
            const int n = int(x.size());
            for (int h = 1; h <= 3; ++h) {
                double amplitude = 0, phase = 0;
                SineComponent(x.data(), n, amplitude, phase, rate, h * f0);
                sum += amplitude + phase;
            }
            sum += VepTemplateScore(x.data(), n, rate);
            float lo = x[0], hi = x[0];
            for (float v : x) {
                if (v < lo) lo = v;
                if (v > hi) hi = v;
            }
            sum += double(hi) - lo;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ReferencePass)->Unit(benchmark::kMillisecond);

} // namespace
