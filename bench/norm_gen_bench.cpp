// The normal generation over a database of 1,000 patients with one stored 61-segment
// two-channel examination each, against loading the same examinations through the record on
// the same walk. The generation should stay within twice the plain loading (the counter "ratio"
// of the generation, both measured in the same run). The pauses of the generation cost nothing:
// its clock moves on at every look.

#include "bench/bench_application.h"
#include "bench_operator_folder.h"
#include "fill_database.h"

#include "common/config/general_data.h"
#include "mfcommon/core/modes/mode_gen.h"
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/windows/normals/norm_db.h"
#include "mfcommon/windows/normals/norm_gen_form.h"
#include "mfcommon/windows/testkit/stored_scans.h"
#include "platform/clock/clock.h"
#include "platform/db/field.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "platform/db/transaction.h"
#include "platform/registry/registry.h"
#include "platform/ui/message_dialogs.h"
#include "records/catalogue/prototype_database.h"
#include "records/db/db_messages.h"
#include "records/db/dm1.h"
#include "records/passwd/password_scramble.h"
#include "records/passwd/pwd_dlg.h"

#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

constexpr int kPatients = 1000;

// A clock whose every look moves on by more than a pause lasts.
class TLeapingClock : public TClock
{
public:
    qint64 NowMs() const override { return m_ms += 60; }
    TDateTime Now() const override { return EncodeDate(2021, 3, 5) + EncodeTime(14, 0, 0, 0); }

private:
    mutable qint64 m_ms = 0;
};

// The scan rows of the patients, written as the module writes them: patient, examination and
// the record's own check row.
void FillScans(const QString &Folder)
{
    FillDatabase(Folder, 0, 0, 0);
    TSession session;
    session.SetAliasPath(QStringLiteral("FILL"), Folder);
    auto open = [&](TTable &Table, const char *Name) {
        Table.SetDatabaseName(QStringLiteral("FILL"));
        Table.SetTableName(QString::fromLatin1(Name));
        Table.Open();
    };
    TTable patients(&session), examins(&session), checks(&session);
    open(patients, "PATIENTS.DB");
    open(examins, "EXAMINS.DB");
    open(checks, "Scan.db");
    mfwindowstest::TSyntheticScan scan;
    scan.Resolution = 4;
    scan.Channels = {QStringLiteral("OD"), QStringLiteral("OS")};
    for (int p = 0; p < kPatients; ++p) {
        scan.Amplitude = [p](int Channel, int Segment) { return 1e-8 * ((p * 7 + Channel * 13 + Segment) % 50 + 10); };
        std::unique_ptr<TScanData> data = mfwindowstest::MakeSyntheticScan(scan);
        TDbTransaction transaction(*patients.Database());
        patients.Append();
        patients.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Name%1").arg(p));
        patients.FieldByName(QStringLiteral("CName"))->SetAsString(QStringLiteral("First%1").arg(p));
        patients.FieldByName(QStringLiteral("BDate"))->SetAsDateTime(EncodeDate(1950, 1, 1) + p * 10);
        patients.Post();
        const int patNo = patients.FieldByName(QStringLiteral("PatNo"))->AsInteger();
        examins.Append();
        examins.FieldByName(QStringLiteral("PatNo"))->SetAsInteger(patNo);
        examins.FieldByName(QStringLiteral("CheckType"))->SetAsString(QStringLiteral("SCAN"));
        examins.FieldByName(QStringLiteral("CreationDate"))->SetAsDateTime(scan.CreationDate);
        examins.FieldByName(QStringLiteral("ChangeDate"))->SetAsDateTime(scan.CreationDate);
        examins.Post();
        checks.Append();
        checks.FieldByName(QStringLiteral("CheckNo"))
            ->SetAsInteger(examins.FieldByName(QStringLiteral("CheckNo"))->AsInteger());
        if (TField *index = checks.FindField(QStringLiteral("CheckIdx"))) index->SetAsInteger(1);
        if (!data->WriteCheck(checks)) return;
        transaction.Commit();
    }
}

// The base and operator folders with the filled working database, the password store cleared
// and every box answered, and the module open on it; shared by both benchmarks.
struct TNormGenSetup : TBenchOperatorFolder
{
    TNormGenSetup()
    {
        GeneralData().LineFrequency = 50;
        GeneralData().ChannelCount = 6;
        const QString database = OperatorFolder();
        ready = ready && EnsurePrototypeDatabase(database + QStringLiteral("/Redivedi.pro"), &error);
        if (!ready) return;
        FillScans(database + QStringLiteral("/Redivedi"));
        dm = std::make_unique<TDM1>();
        ready = dm->OpenDatabase(record, QStringLiteral("SCAN"));
        if (!ready) error = QStringLiteral("the working database does not open");
        GeneralData().DBOpen = ready;
    }

    TScopedModeGen modeGen;
    std::unique_ptr<TDM1> dm;
    TScanData record;
    QString error;
};

TNormGenSetup &Setup()
{
    EnsureApplication();
    static TNormGenSetup setup;
    return setup;
}

// The walk of the generation with its loads alone; false when an examination does not load.
bool LoadAll(TNormGenSetup &S, TScanData &Record, std::string &Error)
{
    S.dm->SetCheckTypeFilter(true);
    TTable &patients = S.dm->tbPatients;
    TTable &examins = S.dm->tbExamins;
    TTable &checks = S.dm->tbChecks;
    int exams = 0;
    for (patients.First(); !patients.Eof(); patients.Next()) {
        if (!Record.LoadPatient(patients)) Error = "a patient does not load";
        for (examins.First(); !examins.Eof(); examins.Next()) {
            checks.First();
            if (!Record.LoadExam(examins) || !Record.ReadCheck(checks)) Error = "an examination does not load";
            ++exams;
        }
    }
    if (exams != kPatients) Error = "not every examination was walked";
    return Error.empty();
}

void BM_LoadThroughRecord(benchmark::State &state)
{
    TNormGenSetup &s = Setup();
    if (!s.ready) {
        state.SkipWithError(s.error.toStdString().c_str());
        return;
    }
    TScanData record;
    for (auto _ : state) {
        std::string error;
        if (!LoadAll(s, record, error)) state.SkipWithError(error.c_str());
    }
}
BENCHMARK(BM_LoadThroughRecord)->Unit(benchmark::kMillisecond)->Iterations(1);

// Loads the examinations and then generates from them, so the counter "ratio" (generation time
// over load time) compares the two under the same machine load.
void BM_Generate(benchmark::State &state)
{
    TNormGenSetup &s = Setup();
    if (!s.ready) {
        state.SkipWithError(s.error.toStdString().c_str());
        return;
    }
    using TSteady = std::chrono::steady_clock;
    double loadSeconds = 0;
    double generateSeconds = 0;
    TScanData record;
    for (auto _ : state) {
        std::string error;
        const TSteady::time_point loadStart = TSteady::now();
        if (!LoadAll(s, record, error)) state.SkipWithError(error.c_str());
        const TSteady::time_point generateStart = TSteady::now();
        TSteady::time_point end = generateStart;
        {
            TLeapingClock clock;
            TScopedClock scope(clock);
            mfwindows::TfmDlgNormGen dialog(*s.dm);
            dialog.Button1->click();
            end = TSteady::now();
            if (!dialog.Memo1->toPlainText().contains(QStringLiteral("Records found: %1").arg(2 * kPatients)))
                state.SkipWithError("not every channel was collected");
            dialog.NormDB().EmptyNDB();
        }
        const double generated = std::chrono::duration<double>(end - generateStart).count();
        state.SetIterationTime(generated);
        generateSeconds += generated;
        loadSeconds += std::chrono::duration<double>(generateStart - loadStart).count();
    }
    state.counters["load_ms"] = benchmark::Counter(loadSeconds * 1000 / double(state.iterations()));
    state.counters["ratio"] = benchmark::Counter(loadSeconds > 0 ? generateSeconds / loadSeconds : 0);
    state.counters["ratio_goal"] = 2;
}
BENCHMARK(BM_Generate)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace
