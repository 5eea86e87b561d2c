// The radix-2 analysis of a 4096-sample curve against a direct DFT of the same curve with a
// table of twiddles; the analysis is expected at least 50 times faster in the same run.
#include "bench/bench_application.h"
#include "mfcommon/display/calc/fourier_analysis.h"
#include "mfcommon/display/calc/singleton.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr int kSamples = 4096;

TDblVector Curve()
{
    TDblVector curve(kSamples);
    for (int i = 0; i < kSamples; ++i)
        curve[size_t(i)] = std::sin(i * 0.013) + 0.2 * std::cos(i * 0.41);
    return curve;
}

void BM_FourierAnalyse(benchmark::State &state)
{
    const TDblVector re = Curve(), im(kSamples, 0);
    TFourierAnalysis &fourier = FourierAnalysis();
    TDblVector out;
    for (auto _ : state) {
        fourier.Analyse(re, im, 0.001, 0);
        fourier.GetReal(out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_FourierAnalyse);

void BM_DirectDft(benchmark::State &state)
{
    const TDblVector x = Curve();
    std::vector<double> c(kSamples), s(kSamples);
    for (int k = 0; k < kSamples; ++k) {
        c[size_t(k)] = std::cos(2 * std::numbers::pi * k / kSamples);
        s[size_t(k)] = std::sin(2 * std::numbers::pi * k / kSamples);
    }
    std::vector<double> re(kSamples), im(kSamples);
    for (auto _ : state) {
        for (int k = 0; k < kSamples; ++k) {
            double r = 0, i = 0;
            for (int n = 0, w = 0; n < kSamples; ++n, w = (w + k) & (kSamples - 1)) {
                r += x[size_t(n)] * c[size_t(w)];
                i += x[size_t(n)] * s[size_t(w)];
            }
            re[size_t(k)] = r / kSamples;
            im[size_t(k)] = i / kSamples;
        }
        benchmark::DoNotOptimize(re.data());
        benchmark::DoNotOptimize(im.data());
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_DirectDft)->Unit(benchmark::kMillisecond);

} // namespace

// The analysis singleton goes at the end, as at a program's end.
int main(int argc, char **argv)
{
    return RunBenchmarksWithApplication(argc, argv, [] { FinalizeSingletons(); });
}
