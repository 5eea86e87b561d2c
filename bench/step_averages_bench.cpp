// A step's sweep averaging: one sweep of 2048 samples on each of six channels through
// TTestSet::AddSweep, beside AccumulateAverage called directly on the same step's buffers.
// AddSweep should take at most 1.5 times as long as the direct calls.
#include "common/config/general_data.h"
#include "common/math/averaging.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kChannels = 6;
constexpr int kSamples = 2048;

std::vector<float> Sweep()
{
    std::vector<float> sweep(kSamples);
    for (size_t i = 0; i < sweep.size(); ++i)
        sweep[i] = float(1e-5 * std::sin(i * 0.01) + 1e-6 * std::sin(i * 0.7));
    return sweep;
}

// A record with one step recording six channels of kSamples samples.
TTestSet &SixChannelStep(TPortData &Record)
{
    TTestSet &step = *Record.AddStep(QString());
    for (int c = 0; c < kChannels; ++c)
        step.AmplChannel[size_t(c)].Active = true;
    step.UpdateChannels();
    step.SetSampleCount(kSamples);
    return step;
}

void StepAddSweep(benchmark::State &State)
{
    GeneralData().ChannelCount = kChannels;
    TPortData record;
    TTestSet &step = SixChannelStep(record);
    const std::vector<float> sweep = Sweep();
    for (auto _ : State) {
        for (int c = 1; c <= kChannels; ++c)
            step.AddSweep(c, sweep.data());
        benchmark::ClobberMemory();
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * kChannels * kSamples);
}
BENCHMARK(StepAddSweep);

void DirectAccumulateAverage(benchmark::State &State)
{
    GeneralData().ChannelCount = kChannels;
    TPortData record;
    TTestSet &step = SixChannelStep(record);
    const std::vector<float> sweep = Sweep();
    std::vector<int> counts(kChannels, 0);
    for (auto _ : State) {
        for (int c = 1; c <= kChannels; ++c)
            AccumulateAverage(sweep.data(), step.RawAverage(c), 1, kSamples, counts[size_t(c - 1)]++);
        benchmark::ClobberMemory();
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * kChannels * kSamples);
}
BENCHMARK(DirectAccumulateAverage);

} // namespace
