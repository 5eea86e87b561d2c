// The spectra of a group of six steady-state curves of 2048 samples through
// TPortData::ComputeSpectra, beside six plain FFTW transforms of the same length. The spectra
// should take at most 3 times as long.
#include "common/config/general_data.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "platform/dsp/fft.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr int kChannels = 6;
constexpr int kSamples = 2048;

std::vector<float> Sweep(int Channel)
{
    std::vector<float> sweep(kSamples);
    for (int i = 0; i < kSamples; ++i) {
        const double t = double(i) / (kSamples - 1);
        sweep[size_t(i)] = float(1e-5 * std::cos(2 * std::numbers::pi * 10 * t + Channel) + 1e-6 * std::sin(i * 0.37));
    }
    return sweep;
}

// Step 1 of group 1: a sweep of 1 s at 10 Hz on six channels.
void BuildGroup(TPortData &Record)
{
    Record.SetFrameFrequency(100); // 10 Hz is a whole number of frames
    TTestSet &step = *Record.GetStep(1);
    for (int c = 0; c < kChannels; ++c)
        step.AmplChannel[size_t(c)].Active = true;
    step.UpdateChannels();
    step.SetPlotTime(1);
    step.SetSampleCount(kSamples);
    step.SetStimRate(10);
    for (int c = 1; c <= kChannels; ++c)
        step.AddSweep(c, Sweep(c).data());
    step.ApplyAutoFilters(0);
    Record.CurrentGroup = 1;
}

void ComputeSpectraOfSixCurves(benchmark::State &State)
{
    GeneralData().ChannelCount = kChannels;
    TPortData record;
    BuildGroup(record);
    record.ComputeSpectra();
    if (!record.GetStep(1)->Spectrum(1)) State.SkipWithError("the step is not steady-state");
    for (auto _ : State) {
        record.ComputeSpectra();
        benchmark::ClobberMemory();
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * kChannels * kSamples);
}
BENCHMARK(ComputeSpectraOfSixCurves);

void SixPlainTransforms(benchmark::State &State)
{
    std::vector<std::vector<float>> curves;
    for (int c = 1; c <= kChannels; ++c)
        curves.push_back(Sweep(c));
    TComplexFft fft(+1);
    fft.SetLength(kSamples);
    for (auto _ : State) {
        for (const std::vector<float> &curve : curves) {
            for (int i = 0; i < kSamples; ++i)
                fft.Data()[i] = {curve[size_t(i)], 0};
            fft.Execute();
            benchmark::DoNotOptimize(fft.Data());
        }
        benchmark::ClobberMemory();
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * kChannels * kSamples);
}
BENCHMARK(SixPlainTransforms);

} // namespace
