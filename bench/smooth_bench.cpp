/*
 * Times two smoothing routines on the same synthetic curve: one writes to a separate buffer and
 * can reuse its source, the other overwrites its input and needs a fresh copy in each iteration.
 */
#include "common/math/smoothing.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// A 10,000-sample sweep: a slow wave with a faster ripple, like a recorded response.
std::vector<float> Curve()
{
    std::vector<float> curve(10000);
    for (size_t i = 0; i < curve.size(); ++i)
        curve[i] = float(std::sin(i * 0.002) + 0.1 * std::sin(i * 0.37));
    return curve;
}

void BM_SmoothMovingAverage(benchmark::State &state)
{
    const std::vector<float> src = Curve();
    std::vector<float> dst(src.size());
    const int width = int(state.range(0));
    // The second argument is a switch, not the tolerance: 1 gives 0.2f, 0 gives 0.0f, so three
    // widths make six runs.
    const float tol = state.range(1) ? 0.2f : 0.0f;
    for (auto _ : state) {
        SmoothMovingAverage(src.data(), int(src.size()), width, dst.data(), tol, true);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(src.size()));
}
BENCHMARK(BM_SmoothMovingAverage)->ArgsProduct({{3, 51, 501}, {0, 1}})->ArgNames({"width", "tol"});

void BM_SmoothInPlace(benchmark::State &state)
{
    const std::vector<float> src = Curve();
    std::vector<float> values(src.size());
    for (auto _ : state) {
        // Without the refill, later iterations would smooth an already smoothed curve; pausing
        // keeps the copy out of the measured time.
        state.PauseTiming();
        values = src;
        state.ResumeTiming();
        SmoothInPlace(values.data(), int(values.size()), int(state.range(0)));
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(src.size()));
}
BENCHMARK(BM_SmoothInPlace)->Arg(3)->Arg(51);

} // namespace
