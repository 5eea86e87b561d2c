// Rebuilding a working database of 1,000 patients, 3,000 examinations and 6,000 check rows,
// against appending the same rows through the table layer with one transaction per
// examination. The rebuild should stay within three times the plain appends.

#include "common/config/general_data.h"
#include "fill_database.h"
#include "platform/delphi/datetime.h"
#include "records/batch/dm_batch.h"
#include "records/catalogue/prototype_database.h"
#include "records/db/db_messages.h"
#include "records/db/dm1.h"
#include "records/exam/siro_data.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The three sizes multiply to 1000 * 3 * 2 = 6000 check rows, and both benchmarks use them, so
// their times stay comparable.
constexpr int kPatients = 1000;
constexpr int kExamsPerPatient = 3;
constexpr int kStepsPerExam = 2;

QCoreApplication &App()
{
    // QCoreApplication keeps a reference to argc and uses argv for its whole life, so both are
    // static like the application itself.
    static int argc = 1;
    static char name[] = "reconstruct_bench";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

void BM_AppendRows(benchmark::State &state)
{
    App();
    for (auto _ : state) {
        // Each iteration fills a new folder; making and deleting it is timed along with the
        // appends.
        QTemporaryDir dir;
        FillDatabase(dir.filePath("work"), kPatients, kExamsPerPatient, kStepsPerExam);
    }
}
BENCHMARK(BM_AppendRows)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Reconstruct(benchmark::State &state)
{
    App();
    QTemporaryDir dir;
    const QString database = dir.filePath("operator");
    const QString work = database + QStringLiteral("/Redivedi");
    const QString filled = dir.filePath("filled");
    // Filled once as a master copy, outside the timed loop, and only read from there on.
    FillDatabase(filled, kPatients, kExamsPerPatient, kStepsPerExam);
    QString error;
    if (!EnsurePrototypeDatabase(database + QStringLiteral("/Redivedi.pro"), &error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    GeneralData().UserDBPath = database;
    SetExceptLogFileName(dir.filePath("exceptlog.txt"));
    QBuffer report; // the summaries
    report.open(QIODevice::WriteOnly);
    TScopedDBReportStream stream(&report);
    TDM1 dm;
    TDMBatch batch(dm);
    TSIROdata record;
    record.CheckType = QStringLiteral("RURI");
    for (auto _ : state) {
        // With the clock stopped, the working folder and the temporary one are removed and the
        // master files copied in, so the rebuild starts from the same rows and only Reconstruct is
        // timed.
        state.PauseTiming();
        QDir(work).removeRecursively();
        QDir(database + QStringLiteral("/Redivedi.tmp")).removeRecursively();
        QDir().mkpath(work);
        for (const QString &file : QDir(filled).entryList(QDir::Files))
            QFile::copy(filled + QLatin1Char('/') + file, work + QLatin1Char('/') + file);
        state.ResumeTiming();
        if (!batch.Reconstruct(record, QStringLiteral("ALL"))) state.SkipWithError("the rebuild failed");
    }
    // The log path lies in dir, which is deleted on return, so it is replaced first. The early
    // return above comes before the path is set.
    SetExceptLogFileName(QString());
}
BENCHMARK(BM_Reconstruct)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
