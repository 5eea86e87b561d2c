/*
 * Builds one synthetic step in memory and writes it to a CSV file in two ways, as two separate
 * benchmarks: through the whole export of the print class, and by a bare loop that formats each
 * sample and writes one line per slot. Both use the same builder, so they start from equal values.
 * No counter compares them; the ratio has to be taken from the two reported times. The record is
 * built before the timed loop, while deleting, creating and closing the file counts on both sides.
 */
#include "common/config/general_data.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/print/port_print.h"
#include "platform/delphi/format.h"
#include "records/print/check_print.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

// The Traces of one OFFL step (6 channels x 200 slots x 2048 samples) through the extended
// export, against formatting the same numbers with FloatToStrF and writing them through
// WriteCSVLine directly, in the same run: the export should take at most twice as long.

namespace {

constexpr int kChannels = 6;
constexpr int kSlots = 200;
constexpr int kSamples = 2048;

std::unique_ptr<TPortData> TracesRecord()
{
    GeneralData().ChannelCount = kChannels;
    auto record = std::make_unique<TPortData>();
    record->ClearSteps();
    record->ClearGroups();
    record->AddGroup(QStringLiteral("Traces"), -1);
    TTestSet &step = *record->AddStep(QStringLiteral("Offline"));
    // The loop runs over all possible channels, so that those above 6 are switched off explicitly.
    for (int c = 1; c <= TTestSet::MaxChannels; ++c)
        step.AmplChannel[size_t(c - 1)].Active = c <= kChannels;
    step.BuildCurveList();
    step.AvgMode = 2;
    // Slots and samples are sized before the loop below writes into the buffers by index.
    step.SetSlotCount(kSlots);
    step.SetSampleCount(kSamples);
    for (int c = 1; c <= kChannels; ++c)
        for (int p = 0; p < kSlots; ++p) {
            std::vector<float> &slot = step.Channel(c)->SlotBuffers[size_t(p)];
            // The slot number shifts the phase, so the slots differ; values stay within about
            // 1.01e-5.
            for (int i = 0; i < kSamples; ++i)
                slot[size_t(i)] = float(1e-5 * std::sin(0.01 * i + p) + 1e-7);
        }
    record->AssignStepToGroup(step.StepNo, 1);
    return record;
}

struct TBenchFiles
{
    QTemporaryDir Dir;
    QString File() const { return Dir.path() + QStringLiteral("/traces.csv"); }
};

void BM_ExportTraces(benchmark::State &state)
{
    const std::unique_ptr<TPortData> record = TracesRecord();
    TBenchFiles files;
    TPortPrint print;
    // The printer gets a plain pointer; the record is declared first and so outlives it.
    print.SetPortData(record.get());
    print.CsvExtendedOpts = ceoTraces;
    for (auto _ : state) {
        QFile::remove(files.File());
        print.CreateCSVFile(files.File());
        print.WriteCsvBody();
        print.CloseCSVFile();
    }
}
BENCHMARK(BM_ExportTraces)->Unit(benchmark::kMillisecond);

void BM_FormatAndWriteTraces(benchmark::State &state)
{
    const std::unique_ptr<TPortData> record = TracesRecord();
    const TTestSet &step = *record->GetStep(1);
    TBenchFiles files;
    TCheckPrint print;
    for (auto _ : state) {
        QFile::remove(files.File());
        print.CreateCSVFile(files.File());
        for (int c = 1; c <= kChannels; ++c)
            for (const std::vector<float> &slot : step.Channel(c)->SlotBuffers) {
                QString line;
                for (float v : slot) {
                    line += FloatToStrF(v, TFloatFormat::ffExponent, 4, 4);
                    line += QLatin1Char(';');
                }
                print.WriteCSVLine(line);
            }
        print.CloseCSVFile();
    }
}
BENCHMARK(BM_FormatAndWriteTraces)->Unit(benchmark::kMillisecond);

} // namespace
