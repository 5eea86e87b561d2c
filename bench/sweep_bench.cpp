// The sweep core on six channels of 4096 samples (levelling, artifact search, averaging, the
// slot ring), beside a loop that copies each sweep and sums it into an average on the same
// data. BM_SweepCoreAgainstCopyAndSum times both in every iteration: the sweep core should
// take at most 1.5 times as long as the loop ("ratio" against "ratio_goal").
#include "common/config/general_data.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/sweep_processor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace {

constexpr int kChannels = 6;
constexpr int kSamples = 4096;

std::vector<std::vector<float>> Sweeps()
{
    std::vector<std::vector<float>> sweeps(kChannels, std::vector<float>(kSamples));
    for (size_t c = 0; c < sweeps.size(); ++c)
        for (size_t i = 0; i < kSamples; ++i)
            sweeps[c][i] = float(1e-5 * std::sin(double(i) * 0.01 + double(c)) + 1e-6 * std::sin(double(i) * 0.7));
    return sweeps;
}

TTestSet &SixChannelStep(TPortData &Record)
{
    TTestSet &step = *Record.AddStep(QString());
    for (int c = 0; c < kChannels; ++c)
        step.AmplChannel[size_t(c)].Active = true;
    step.UpdateChannels();
    step.SetPlotTime(1.0f);
    step.SetSlotCount(4);
    step.AllocateBuffers(kSamples);
    step.Averages = 1 << 30; // never complete
    return step;
}

// The six-channel step, its sweeps and the window the sweep processor works on.
struct TSweepRig
{
    TPortData Record;
    TTestSet &Step;
    const std::vector<std::vector<float>> Source = Sweeps();
    std::vector<std::vector<float>> Swept = Source;
    std::vector<float *> Buffers;
    TSweepWindow Window;

    TSweepRig() : Step((GeneralData().ChannelCount = kChannels, SixChannelStep(Record)))
    {
        for (auto &s : Swept)
            Buffers.push_back(s.data());
        Window.ArtUpper.fill(1e-3f);
        Window.ArtLower.fill(-1e-3f);
    }

    // The sweeps are changed in place; fresh copies as the A/D unit would deliver them.
    void ProcessFreshSweeps()
    {
        for (int c = 0; c < kChannels; ++c)
            std::copy(Source[size_t(c)].begin(), Source[size_t(c)].end(), Swept[size_t(c)].begin());
        TSweepProcessor processor(Step, Window);
        benchmark::DoNotOptimize(processor.Process(Buffers.data(), kChannels, true, false));
        benchmark::ClobberMemory();
    }
};

void SweepCore(benchmark::State &State)
{
    TSweepRig rig;
    for (auto _ : State)
        rig.ProcessFreshSweeps();
    State.SetItemsProcessed(int64_t(State.iterations()) * kChannels * kSamples);
}
BENCHMARK(SweepCore);

void CopyAndSum(benchmark::State &State)
{
    const std::vector<std::vector<float>> source = Sweeps();
    std::vector<std::vector<float>> sweeps = source;
    std::vector<std::vector<float>> sums(kChannels, std::vector<float>(kSamples, 0.0f));
    for (auto _ : State) {
        for (size_t c = 0; c < kChannels; ++c) {
            std::copy(source[c].begin(), source[c].end(), sweeps[c].begin());
            for (size_t i = 0; i < kSamples; ++i)
                sums[c][i] += sweeps[c][i];
        }
        benchmark::ClobberMemory();
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * kChannels * kSamples);
}
BENCHMARK(CopyAndSum);

// Both in each iteration, on the same machine load.
void BM_SweepCoreAgainstCopyAndSum(benchmark::State &State)
{
    TSweepRig rig;
    const std::vector<std::vector<float>> &source = rig.Source;
    std::vector<std::vector<float>> copies = source;
    std::vector<std::vector<float>> sums(kChannels, std::vector<float>(kSamples, 0.0f));
    using TClock = std::chrono::steady_clock;
    TClock::duration core{}, plain{};
    for (auto _ : State) {
        const auto t0 = TClock::now();
        rig.ProcessFreshSweeps();
        const auto t1 = TClock::now();
        for (size_t c = 0; c < kChannels; ++c) {
            std::copy(source[c].begin(), source[c].end(), copies[c].begin());
            for (size_t i = 0; i < kSamples; ++i)
                sums[c][i] += copies[c][i];
        }
        benchmark::ClobberMemory();
        const auto t2 = TClock::now();
        core += t1 - t0;
        plain += t2 - t1;
    }
    const double n = double(State.iterations());
    State.counters["core_us"] = std::chrono::duration<double, std::micro>(core).count() / n;
    State.counters["copy_and_sum_us"] = std::chrono::duration<double, std::micro>(plain).count() / n;
    State.counters["ratio"] = plain.count() > 0 ? double(core.count()) / double(plain.count()) : 0.0;
    State.counters["ratio_goal"] = 1.5;
}
BENCHMARK(BM_SweepCoreAgainstCopyAndSum);

} // namespace
