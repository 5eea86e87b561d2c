// A calculated curve of the formula "(2*c1+c2)/3" over the 24 curves of a group (four steps of
// six channels, 2048 samples each) through TPortData::ComputeCalculatedCurves, beside the same
// arithmetic written as a plain loop. The formula should take at most 100 times as long.
#include "common/config/general_data.h"
#include "common/math/numbers.h"
#include "fullfield/model/calc/calc_express.h"
#include "fullfield/model/record/eval_grp.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kChannels = 6;
constexpr int kSteps = 4;
constexpr int kSamples = 2048;

// Group 1 of kSteps steps of six channels with one sweep each, and a calculated curve on
// channel 1 over all 24 curves.
void BuildGroup(TPortData &Record, TCalcExpress &Calc)
{
    Record.CalcExpress = &Calc;
    std::vector<float> sweep(kSamples);
    for (int n = 1; n <= kSteps; ++n) {
        TTestSet &step = n == 1 ? *Record.GetStep(1) : *Record.AddStep(QString());
        for (int c = 0; c < kChannels; ++c)
            step.AmplChannel[size_t(c)].Active = true;
        step.UpdateChannels();
        step.SetSampleCount(kSamples);
        if (n > 1) Record.AssignStepToGroup(n, 1);
        for (int c = 1; c <= kChannels; ++c) {
            for (size_t i = 0; i < sweep.size(); ++i)
                sweep[i] = float(1e-5 * std::sin(double(i) * 0.01 * (n * kChannels + c)));
            step.AddSweep(c, sweep.data());
        }
        step.ApplyAutoFilters(0);
    }
    Record.CurrentGroup = 1;
    TCalcPlotData &plot = Record.GetGroup(1)->CalcPlots[0];
    plot.Name = QStringLiteral("Calc");
    plot.Formula = QStringLiteral("(2*c1+c2)/3");
    plot.ChanMask = 0xFFFFFF;
    Record.UpdateCalculatedStep(1);
}

void CalculatedCurveFormula(benchmark::State &State)
{
    GeneralData().ChannelCount = kChannels;
    TPortData record;
    TCalcExpress calc;
    BuildGroup(record, calc);
    for (auto _ : State) {
        record.ComputeCalculatedCurves();
        benchmark::ClobberMemory();
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * kSamples);
}
BENCHMARK(CalculatedCurveFormula);

void CalculatedCurvePlainLoop(benchmark::State &State)
{
    GeneralData().ChannelCount = kChannels;
    TPortData record;
    TCalcExpress calc;
    BuildGroup(record, calc);
    const float *c1 = record.GetStep(1)->Curve(1);
    const float *c2 = record.GetStep(1)->Curve(2);
    std::vector<float> out(kSamples);
    for (auto _ : State) {
        for (int i = 0; i < kSamples; ++i)
            out[size_t(i)] = ClipToSingle((2.0 * c1[i] + c2[i]) / 3.0);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * kSamples);
}
BENCHMARK(CalculatedCurvePlainLoop);

} // namespace
