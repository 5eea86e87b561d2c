// A whole-database XML export of 2,000 patients with one examination each, against loading the
// same patients and examinations through the record as the export does. The export should stay
// within four times the plain loading (the counter "ratio" of the export).

#include "bench/bench_application.h"
#include "bench_operator_folder.h"
#include "fill_database.h"

#include "common/config/general_data.h"
#include "platform/registry/registry.h"
#include "platform/ui/message_dialogs.h"
#include "records/catalogue/prototype_database.h"
#include "records/db/db_messages.h"
#include "records/db/dm1.h"
#include "records/exam/siro_data.h"
#include "records/export/xml_export_form.h"
#include "records/passwd/password_scramble.h"
#include "records/passwd/pwd_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

constexpr int kPatients = 2000;

// Writes a protocol and a data block for every examination, as a real check type does.
class TBenchRecord : public TSIROdata
{
public:
    TBenchRecord() { CheckType = QStringLiteral("RURI"); }
    void WriteProtocolStream(QIODevice &Stream) override { Stream.write(QByteArray(256, 'P')); }
    void WriteDataStream(QIODevice &Stream) override { Stream.write(QByteArray(4096, 'D')); }
};

// The base and operator folders with the filled working database, the password store cleared
// and every box answered, and the module open on it; shared by both benchmarks.
struct TExportSetup : TBenchOperatorFolder
{
    TExportSetup()
    {
        const QString database = OperatorFolder();
        ready = ready && EnsurePrototypeDatabase(database + QStringLiteral("/Redivedi.pro"), &error);
        if (!ready) return;
        FillDatabase(database + QStringLiteral("/Redivedi"), kPatients, 1, 1);
        dm = std::make_unique<TDM1>(); // reads the password store when made
        ready = dm->OpenDatabase(record, QStringLiteral("RURI"));
        if (!ready) error = QStringLiteral("the working database does not open");
        GeneralData().DBOpen = ready;
    }

    std::unique_ptr<TDM1> dm;
    TBenchRecord record;
    QString error;
};

TExportSetup &Setup()
{
    EnsureApplication();
    static TExportSetup setup;
    return setup;
}

// Loads every patient with its examinations and check rows as the export does; false when a
// row does not load or an examination is missing.
bool LoadAll(TExportSetup &s, std::string &error)
{
    s.dm->SetCheckTypeFilter(true);
    TTable &patients = s.dm->tbPatients;
    TTable &examins = s.dm->tbExamins;
    TTable &checks = s.dm->tbChecks;
    int exams = 0;
    for (patients.First(); !patients.Eof(); patients.Next()) {
        if (!s.record.LoadPatient(patients)) error = "a patient does not load";
        for (examins.First(); !examins.Eof(); examins.Next()) {
            if (!s.record.LoadExam(examins)) error = "an examination does not load";
            for (checks.First(); !checks.Eof(); checks.Next())
                if (!s.record.ReadCheck(checks)) error = "a check row does not load";
            ++exams;
        }
    }
    if (exams != kPatients) error = "not every examination was loaded";
    return error.empty();
}

void BM_LoadThroughRecord(benchmark::State &state)
{
    TExportSetup &s = Setup();
    if (!s.ready) {
        state.SkipWithError(s.error.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        std::string error;
        if (!LoadAll(s, error)) state.SkipWithError(error.c_str());
    }
}
BENCHMARK(BM_LoadThroughRecord)->Unit(benchmark::kMillisecond)->Iterations(1);

// Loads the patients and then exports them, so the counter "ratio" (export time over load time)
// compares the two under the same machine load. One iteration: the first export of a session
// is the one a user waits for.
void BM_WholeDatabaseExport(benchmark::State &state)
{
    TExportSetup &s = Setup();
    if (!s.ready) {
        state.SkipWithError(s.error.toStdString().c_str());
        return;
    }
    const QString archive = TfmDlgXMLExport::ExportFolder() + QStringLiteral("/dbexport_RURI.qvx");
    using TClock = std::chrono::steady_clock;
    double loadSeconds = 0;
    double exportSeconds = 0;
    for (auto _ : state) {
        std::string error;
        QFile::remove(archive);
        const TClock::time_point loadStart = TClock::now();
        if (!LoadAll(s, error)) state.SkipWithError(error.c_str());
        const TClock::time_point exportStart = TClock::now();
        {
            TfmDlgXMLExport dialog(*s.dm);
            dialog.Record = &s.record;
            dialog.cbPerPat->setChecked(false);
            dialog.Button1->click();
        }
        const TClock::time_point end = TClock::now();
        if (!QFile::exists(archive)) state.SkipWithError("no archive was written");
        const double exported = std::chrono::duration<double>(end - exportStart).count();
        state.SetIterationTime(exported);
        exportSeconds += exported;
        loadSeconds += std::chrono::duration<double>(exportStart - loadStart).count();
    }
    state.counters["load_ms"] = benchmark::Counter(loadSeconds * 1000 / double(state.iterations()));
    state.counters["ratio"] = benchmark::Counter(loadSeconds > 0 ? exportSeconds / loadSeconds : 0);
    state.counters["ratio_goal"] = 4;
}
BENCHMARK(BM_WholeDatabaseExport)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace
