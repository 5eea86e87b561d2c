// RunDspFilter as the automatic step filters call it: a stored equalizer over 6 curves of
// 1,000 samples, cyclic or not; "redesign" alternates between two filters, so every call
// designs its filter anew instead of reusing the last design.
#include "common/config/general_data.h"
#include "common/dsp/dsp_filters.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {
void BM_RunDspFilter(benchmark::State &state)
{
    QTemporaryDir dir;
    GeneralData().BasePath = dir.path();
    QFile ini(dir.filePath(QStringLiteral("dsp_filt.ini")));
    if (!ini.open(QIODevice::WriteOnly)) {
        state.SkipWithError("cannot write dsp_filt.ini");
        return;
    }
    // The two sections differ only in EqTracks, so switching between them changes the filter but
    // not the number of tracks or the frequencies.
    ini.write("[DSP]\nType=2\nEqDb=30\nEqCount=5\nEqFreq1=10.000\nEqFreq2=50.000\nEqTracks=0;6;12;6;0;\n"
              "[DSP2]\nType=2\nEqDb=30\nEqCount=5\nEqFreq1=10.000\nEqFreq2=50.000\nEqTracks=0;3;6;3;0;\n");
    // Closing flushes the text to disk before the first filter call.
    ini.close();

    const bool cyclic = state.range(0) != 0;
    const bool redesign = state.range(1) != 0;
    bool second = false;
    std::vector<std::vector<float>> source(6, std::vector<float>(1000));
    for (size_t c = 0; c < source.size(); ++c)
        for (int i = 0; i < 1000; ++i)
            source[c][size_t(i)] = float(std::sin(0.05 * i * double(c + 1)) + 0.2 * std::sin(0.9 * i));
    std::vector<std::vector<float>> curves = source;
    float *pointers[6];
    for (size_t c = 0; c < 6; ++c)
        pointers[c] = curves[c].data();

    for (auto _ : state) {
        // The filter works in place, so each iteration starts again from the unfiltered source;
        // the copying stays outside the timing.
        state.PauseTiming();
        curves = source;
        for (size_t c = 0; c < 6; ++c)
            pointers[c] = curves[c].data();
        state.ResumeTiming();
        // With redesign the name alternates DSP2, DSP, DSP2 and so on; without it second stays
        // false and each call uses DSP.
        second = redesign && !second;
        const QString name = second ? QStringLiteral("DSP2") : QStringLiteral("DSP");
        const int filtered = RunDspFilter(pointers, 6, 1000, QStringLiteral("Curve "), 1000, cyclic, name, false);
        if (filtered != 1) state.SkipWithError("the filter was not applied");
        benchmark::DoNotOptimize(curves[0][500]);
    }
    // The global path must not outlive the temporary folder, which is deleted on return.
    GeneralData().BasePath.clear();
}
} // namespace

// The product gives four runs, one for each pairing of cyclic and redesign.
BENCHMARK(BM_RunDspFilter)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"cyclic", "redesign"})
    ->Unit(benchmark::kMillisecond);
