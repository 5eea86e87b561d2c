#include "bench/bench_application.h"
#include "mfcommon/display/controls/comb_view.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kSamples = 256;

// A flat 241-segment map of 800 x 800 with values, outlines, the angle grid and a curve of 256
// samples in every segment.
std::unique_ptr<TCombView> MakeMap(bool Buffered)
{
    EnsureApplication();
    auto v = std::make_unique<TCombView>();
    v->resize(800, 800);
    v->SetResolution(Res241);
    v->SetCombType(ct2D);
    v->SetShowFlags({csfColored, csfOutlines, csfGrid, csfPlots});
    v->SetPlotCount(kSamples);
    std::vector<float> curve(kSamples);
    for (int n = 1; n <= 241; ++n) {
        for (int i = 0; i < kSamples; ++i)
            curve[size_t(i)] = 0.8f * float(std::sin(i * 0.05 + n));
        v->SetCombPlot(1, n, curve.data());
        v->SetCombValue(n, float(std::cos(n * 0.1)));
    }
    v->SetBufferedDraw(Buffered);
    return v;
}

// A paint of the buffered map, whose picture is up to date, against a full redraw of the same
// map, both timed in the same run: the counter speedup is how many buffered paints one redraw
// costs.
void BM_BufferedRepaintAgainstFullRedraw(benchmark::State &state)
{
    auto buffered = MakeMap(true);
    auto direct = MakeMap(false);
    QImage image(buffered->size(), QImage::Format_RGB32);
    buffered->render(&image); // fills the buffer
    using clock = std::chrono::steady_clock;
    clock::duration copy{}, full{};
    for (auto _ : state) {
        const auto t0 = clock::now();
        buffered->render(&image);
        const auto t1 = clock::now();
        direct->render(&image);
        const auto t2 = clock::now();
        copy += t1 - t0;
        full += t2 - t1;
        benchmark::DoNotOptimize(image.constBits());
    }
    const double n = double(state.iterations());
    const double copyUs = std::chrono::duration<double, std::micro>(copy).count() / n;
    const double fullUs = std::chrono::duration<double, std::micro>(full).count() / n;
    state.counters["buffered_us"] = copyUs;
    state.counters["full_redraw_us"] = fullUs;
    state.counters["speedup"] = copyUs > 0 ? fullUs / copyUs : 0.0;
}
BENCHMARK(BM_BufferedRepaintAgainstFullRedraw)->Unit(benchmark::kMillisecond);

// The redraw alone, as a buffered map does it after every change.
void BM_FullRedraw(benchmark::State &state)
{
    auto v = MakeMap(false);
    QImage image(v->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        v->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMillisecond);

} // namespace
