// The perimetry record's full recomputation of a six-channel 61-segment VEP recording (1 kHz,
// 250 ms curves with a seeded noise). BM_RecomputeRecord marks every channel dirty and brings
// it up to date: groups, markers and kinds 0..18. BM_PlainReference does over the same curves
// what that needs at least: the same 19 group sums, then per curve one minimum/maximum scan,
// one median by std::nth_element and three DFT sums from precomputed tables. The first should
// take at most three times the second.
#include "perimetry/record/scan_data.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr int kChannelCount = 6;
constexpr int kResolution61 = 4;

std::unique_ptr<perimetry::TScanData> MakeRecord()
{
    using namespace perimetry;
    TScanRawData raw;
    raw.SetResolution(kResolution61);
    TMfMode mode;
    mode.Code = 0x2;
    mode.SamplesPerFrame = 8;
    raw.SetModeRecord(mode);
    raw.SetCTime(0.25f);
    raw.SetSyncFreq(125);
    raw.SetChannelMask((1u << kChannelCount) - 1);
    std::mt19937 noise(20240517);
    std::normal_distribution<float> gauss(0.0f, 5e-8f);
    for (int c = 1; c <= kChannelCount; ++c) {
        for (int s = 1; s <= raw.GetSegmentCount(); ++s) {
            std::vector<float> &b = *raw.TakeCurve(c, s);
            const double gain = 1e-6 * (1 + 0.3 * std::sin(s * 0.1)) / c;
            for (size_t i = 0; i < b.size(); ++i) {
                const double ms = double(i);
                b[i] =
                    float(gain * (-std::exp(-std::pow((ms - 75) / 8, 2)) + 2 * std::exp(-std::pow((ms - 100) / 10, 2)) -
                                  std::exp(-std::pow((ms - 140) / 15, 2))) +
                          gauss(noise));
            }
        }
        raw.AddTakeToAverage(c, 1, 1);
    }
    auto data = std::make_unique<TScanData>();
    data->BusyCursor = false;
    data->AssignRawData(raw);
    data->SetSearchRanges({0.05f, 0.09f, 0.08f, 0.13f, 0.12f, 0.2f, 0});
    for (int c = 1; c <= kChannelCount; ++c)
        for (int g = 2; g <= perimetry::kGroups; ++g) {
            TCombSet set;
            for (int s = g; s <= raw.GetSegmentCount(); s += g)
                set.Include(s);
            data->SetGroupCombs(c, g, set);
        }
    return data;
}

void BM_RecomputeRecord(benchmark::State &State)
{
    const auto data = MakeRecord();
    for (auto _ : State) {
        data->RecalculateAll();
        benchmark::DoNotOptimize(data->GetGroupResultOfKind(kChannelCount, 1, 17));
    }
}
BENCHMARK(BM_RecomputeRecord)->Unit(benchmark::kMillisecond);

void BM_PlainReference(benchmark::State &State)
{
    const auto data = MakeRecord();
    data->RecalculateAll();
    const int segments = data->RawData().GetSegmentCount();
    std::vector<std::vector<float>> curves;
    for (int c = 1; c <= kChannelCount; ++c)
        for (int s = 1; s <= segments; ++s)
            curves.push_back(data->GetCombCurve(c, s));
    std::vector<std::vector<bool>> members(perimetry::kGroups, std::vector<bool>(size_t(segments) + 1));
    for (int g = 1; g <= perimetry::kGroups; ++g)
        for (int s = 1; s <= segments; ++s)
            members[size_t(g - 1)][size_t(s)] = data->GetGroupCombs(1, g).Contains(s) || g == 1;
    const int n = int(curves.front().size());
    std::vector<double> tables(size_t(6 * n));
    for (int h = 0; h < 3; ++h)
        for (int i = 0; i < n; ++i) {
            tables[size_t((2 * h) * n + i)] = std::sin(2 * std::numbers::pi * 6 * (h + 1) * i / 1000.0);
            tables[size_t((2 * h + 1) * n + i)] = std::cos(2 * std::numbers::pi * 6 * (h + 1) * i / 1000.0);
        }
    std::vector<double> sum(static_cast<size_t>(n), 0.0);
    std::vector<float> work(static_cast<size_t>(n), 0.0f);
    for (auto _ : State) {
        double total = 0;
        for (int c = 0; c < kChannelCount; ++c)
            for (int g = 0; g < perimetry::kGroups; ++g) {
                std::fill(sum.begin(), sum.end(), 0.0);
                for (int s = 1; s <= segments; ++s) {
                    if (!members[size_t(g)][size_t(s)]) continue;
                    const std::vector<float> &x = curves[size_t(c * segments + s - 1)];
                    for (int i = 0; i < n; ++i)
                        sum[size_t(i)] += x[size_t(i)];
                }
                total += sum[size_t(n / 2)];
            }
        for (const std::vector<float> &x : curves) {
            const auto [lo, hi] = std::minmax_element(x.begin(), x.end());
            work.assign(x.begin(), x.end());
            std::nth_element(work.begin(), work.begin() + n / 2, work.end());
            double dft = 0;
            for (int t = 0; t < 6; ++t) {
                double acc = 0;
                for (int i = 0; i < n; ++i)
                    acc += x[size_t(i)] * tables[size_t(t * n + i)];
                dft += acc;
            }
            total += double(*hi) - *lo + work[size_t(n / 2)] + dft;
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_PlainReference)->Unit(benchmark::kMillisecond);

} // namespace
