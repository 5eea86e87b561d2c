/*
 * Times how long a sample header takes to become a finished one-page PDF in memory. The header is
 * filled once before the loop, while the buffer and writer are made anew in each iteration and so
 * are timed too.
 */
#include "bench/bench_application.h"
#include "platform/delphi/datetime.h"
#include "records/print/check_print.h"
#include "records/print/print_targets.h"
#include "records/testkit/sample_print_header.h"

#include <QApplication>
#include <QBuffer>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// One header page into an A4 PDF at 254 dpi, written to memory.
void BM_HeaderPageToPdf(benchmark::State &state)
{
    EnsureApplication();
    TCheckPrint print;
    FillSampleHeader(print.Header);
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        {
            QPdfWriter writer(&buffer);
            PreparePdfWriter(writer, 254);
            const int pages = PrintToPdf(print, writer, false, [](TCheckPrint &p) {
                p.StartPage();
                return false;
            });
            // Any page count other than one marks the benchmark as failed, so its time is not
            // reported as a valid result.
            if (pages != 1) state.SkipWithError("the PDF writer could not be painted on");
        }
        benchmark::DoNotOptimize(buffer.data().size());
    }
}
BENCHMARK(BM_HeaderPageToPdf)->Unit(benchmark::kMillisecond);

} // namespace
