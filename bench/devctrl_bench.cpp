#include "common/config/general_data.h"
#include "devices/adc/ctrl/dev_ctrl.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// One simulated block of 6 channels of 1,000 samples per iteration, fetched and scaled as the
// recording windows fetch it.
void BM_GetVoltageBlockSimulated(benchmark::State &state)
{
    GeneralData().AduKind = TAduKind::Simulation;
    TDevCtrl ctrl;
    ctrl.SetADParameters(0x3F, 1000, 0.001, 0, 0, omFree, 1, 1, 0);
    for (int c = 0; c < 6; ++c)
        ctrl.ChannelGain[size_t(c)] = 0.5f;
    std::vector<std::vector<float>> data(6, std::vector<float>(1000));
    float *buffers[8] = {};
    for (int c = 0; c < 6; ++c)
        buffers[c] = data[size_t(c)].data();
    ctrl.StartADU();
    int blockNo = 0, distance = 0;
    for (auto _ : state) {
        ctrl.Simulation().TimerTick();
        benchmark::DoNotOptimize(ctrl.GetVoltageBlock(buffers, blockNo, distance));
        benchmark::ClobberMemory();
    }
    ctrl.StopADU();
    state.SetItemsProcessed(state.iterations() * 6000);
}
BENCHMARK(BM_GetVoltageBlockSimulated);

} // namespace

// The controller's timers need an application object.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
