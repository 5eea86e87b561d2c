#include "platform/delphi/datetime.h"
#include "records/print/check_print.h"
#include "records/print/print_targets.h"

#include <QApplication>
#include <QBuffer>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void EnsureApplication()
{
    static std::unique_ptr<QApplication> app;
    if (app) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "print_header_bench";
    static char *argv[] = {name, nullptr};
    app = std::make_unique<QApplication>(argc, argv);
}

void FillHeader(TPrintHeader &h)
{
    h.PatientName = QStringLiteral("Smith, Anna");
    h.BirthDate = EncodeDate(1950, 6, 15);
    h.Sex = QLatin1Char('F');
    h.PatientId = QStringLiteral("12345");
    h.ExamDate = EncodeDate(2024, 3, 5) + EncodeTime(9, 30, 0, 0);
    h.OperatorName = QStringLiteral("Dr. Who");
    h.Electrode = QStringLiteral("DTL");
    h.SoftwareVersion = QStringLiteral("6.2.0.1");
    h.ExamClass = QStringLiteral("DAVIdidi");
    h.ProtocolType = QStringLiteral("ISCEV");
    h.Clinic = QStringLiteral("Eye Clinic");
    h.Address = QStringLiteral("Main St 1, Town");
}

// One header page into an A4 PDF at 254 dpi, written to memory.
void BM_HeaderPageToPdf(benchmark::State &state)
{
    EnsureApplication();
    TCheckPrint print;
    FillHeader(print.Header);
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        {
            QPdfWriter writer(&buffer);
            PreparePdfWriter(writer, 254);
            PrintToPdf(print, writer, false, [](TCheckPrint &p) {
                p.StartPage();
                return false;
            });
        }
        benchmark::DoNotOptimize(buffer.data().size());
    }
}
BENCHMARK(BM_HeaderPageToPdf)->Unit(benchmark::kMillisecond);

} // namespace
