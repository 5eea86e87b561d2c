#include "common/geometry/siro_comb.h"

#include <benchmark/benchmark.h>

// Refining the 241-field layout to 909 fields, as the field map does for a smooth display.
static void BM_Refine241(benchmark::State &State)
{
    const TSiroComb Base(CombLayouts[6]);
    for (auto _ : State) {
        State.PauseTiming();
        TSiroComb Comb = Base;
        State.ResumeTiming();
        Comb.Refine();
        benchmark::DoNotOptimize(Comb.Count());
    }
}
BENCHMARK(BM_Refine241);

// Building the layout and refining it, the whole cost of a new smooth map.
static void BM_CreateAndRefine241(benchmark::State &State)
{
    for (auto _ : State) {
        TSiroComb Comb(CombLayouts[6]);
        Comb.Refine();
        benchmark::DoNotOptimize(Comb.Count());
    }
}
BENCHMARK(BM_CreateAndRefine241);
