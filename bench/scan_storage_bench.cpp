// Storing and reloading a 6-channel, 241-segment multifocal check in its Scan.db row, against
// the same values and blobs written and read by the sqlite3 C API alone with the recomputation
// of three harmonics on every curve.

#include "common/config/general_data.h"
#include "mfcommon/core/modes/mode_gen.h"
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/core/signals/curve_signals.h"
#include "platform/db/database.h"
#include "platform/db/field.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "platform/db/transaction.h"
#include "records/catalogue/table_catalogue.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kChannels = 6;
constexpr int kSegments = 241;

// The recording of all six channels on 241 segments, 38 samples (8 per frame, 80 ms at 60 Hz).
std::unique_ptr<TScanData> MakeRecord()
{
    TScanRawData raw;
    raw.SetResolution(6);
    TMfMode mode;
    mode.Name = QStringLiteral("FOK 241");
    mode.Code = 0x1101;
    mode.SamplesPerFrame = 8;
    raw.SetModeRecord(mode);
    raw.SetChannelMask(0x3F);
    TScanTake &take = raw.GetTake(raw.AddTake());
    for (int c = 0; c < kChannels; ++c)
        for (int s = 0; s < kSegments; ++s) {
            std::vector<float> &b = take.Segments[size_t(c)][size_t(s)];
            for (size_t i = 0; i < b.size(); ++i)
                b[i] = 1e-6f * float((c * 131 + s * 17 + int(i) * 7) % 97) - 4.8e-5f;
        }
    take.Valid = true;
    raw.RebuildAverage();
    auto data = std::make_unique<TScanData>();
    data->AssignRawData(raw);
    for (int c = 1; c <= kChannels; ++c)
        for (int s = 1; s <= kSegments; ++s) {
            TScanResult &r = data->CombRecord(c, s);
            const std::vector<float> &avg = data->RawData().GetAverage()[size_t(c - 1)][size_t(s - 1)];
            std::copy_n(avg.begin(), std::min(avg.size(), r.Curve.size()), r.Curve.begin());
        }
    return data;
}

// A Scan.db table in a folder of its own, open through the table layer.
struct TScanTableFolder
{
    TScanTableFolder()
    {
        CreateCatalogueTable(dir.path(), QStringLiteral("Scan.db"));
        session.SetAliasPath(QStringLiteral("bench"), dir.path());
        table = std::make_unique<TTable>(&session);
        table->SetDatabaseName(QStringLiteral("bench"));
        table->SetTableName(QStringLiteral("Scan.db"));
        table->Open();
    }
    QTemporaryDir dir;
    TSession session;
    std::unique_ptr<TTable> table;
};

void BM_StoreReload(benchmark::State &state)
{
    TScopedModeGen modes;
    GeneralData().LineFrequency = 50;
    const std::unique_ptr<TScanData> record = MakeRecord();
    TScanTableFolder folder;
    TTable &table = *folder.table;
    bool first = true;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        {
            TDbTransaction transaction(*table.Database());
            if (first)
                table.Append();
            else
                table.First();
            if (!record->WriteCheck(table)) state.SkipWithError(record->LastError.toUtf8().constData());
            transaction.Commit();
        }
        first = false;
        TScanData fresh;
        table.First();
        if (!fresh.ReadCheck(table)) state.SkipWithError(fresh.LastError.toUtf8().constData());
        benchmark::DoNotOptimize(fresh.CurrentLength);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_StoreReload)->Unit(benchmark::kMillisecond)->UseManualTime();

QByteArray FloatBytes(const std::vector<float> &Values)
{
    return QByteArray(reinterpret_cast<const char *>(Values.data()), qsizetype(Values.size() * 4));
}

void BM_BareRoundTrip(benchmark::State &state)
{
    TScopedModeGen modes;
    GeneralData().LineFrequency = 50;
    const std::unique_ptr<TScanData> record = MakeRecord();
    // The row's scalar values, as the record writes them.
    TScanTableFolder folder;
    folder.table->Append();
    if (!record->WriteCheck(*folder.table)) state.SkipWithError("store failed");
    folder.table->First();
    QStringList names;
    QList<QVariant> scalars;
    for (int i = 0; i < folder.table->FieldCount(); ++i) {
        const TField *f = folder.table->Fields(i);
        if (f->DataType() == TFieldType::ftBlob) continue;
        names << f->FieldName();
        scalars << f->Value();
    }
    const char *blobs[] = {"RawPlots", "AnalyseData", "Plots", "SumData",
                           "SumPlots", "SumMembers",  "Bio",   "ElectrodeData"};
    for (const char *b : blobs)
        names << QLatin1String(b);

    QTemporaryDir dir;
    sqlite3 *db = nullptr;
    sqlite3_open(dir.filePath("scan.db").toUtf8().constData(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    QString columns = names.join(QLatin1Char(','));
    sqlite3_exec(db, ("CREATE TABLE scan (" + columns + ", PRIMARY KEY(CheckNo))").toUtf8().constData(), nullptr,
                 nullptr, nullptr);
    QString marks;
    for (int i = 0; i < names.size(); ++i)
        marks += i ? QStringLiteral(",?") : QStringLiteral("?");
    sqlite3_stmt *insert = nullptr;
    sqlite3_stmt *select = nullptr;
    sqlite3_prepare_v2(db,
                       ("INSERT OR REPLACE INTO scan (" + columns + ") VALUES (" + marks + ")").toUtf8().constData(),
                       -1, &insert, nullptr);
    sqlite3_prepare_v2(db, ("SELECT " + columns + " FROM scan").toUtf8().constData(), -1, &select, nullptr);

    TScanData &r = *record;
    TScanRawData &raw = r.RawData();
    const double rate = 1.0 / double(raw.GetSamplePeriod());
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QByteArray rawPlots, results, plots, sumData, sumPlots, members;
        for (int c = 1; c <= kChannels; ++c) {
            for (int s = 1; s <= kSegments; ++s) {
                rawPlots += FloatBytes(raw.GetAverage()[size_t(c - 1)][size_t(s - 1)]);
                results += r.CombRecord(c, s).ToBytes();
                plots += FloatBytes(r.CombRecord(c, s).Curve);
            }
            for (int g = 1; g <= kScanGroups; ++g) {
                sumData += r.GroupRecord(c, g).ToBytes();
                sumPlots += FloatBytes(r.GroupRecord(c, g).Curve);
                const auto set = r.GetGroupCombs(c, g).ToBytes();
                members += QByteArray(reinterpret_cast<const char *>(set.data()), qsizetype(set.size()));
            }
        }
        const QByteArray blobValues[] = {
            rawPlots, results, plots, sumData, sumPlots, members, QByteArray(200, 'b'), QByteArray(66, 'e')};
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        int n = 1;
        for (const QVariant &v : scalars) {
            if (v.isNull())
                sqlite3_bind_null(insert, n);
            else if (v.typeId() == QMetaType::Double)
                sqlite3_bind_double(insert, n, v.toDouble());
            else if (v.typeId() == QMetaType::QString)
                sqlite3_bind_text(insert, n, v.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
            else if (v.typeId() == QMetaType::QByteArray)
                sqlite3_bind_blob(insert, n, v.toByteArray().constData(), int(v.toByteArray().size()),
                                  SQLITE_TRANSIENT);
            else
                sqlite3_bind_int64(insert, n, v.toLongLong());
            ++n;
        }
        for (const QByteArray &b : blobValues)
            sqlite3_bind_blob(insert, n++, b.constData(), int(b.size()), SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);

        sqlite3_step(select);
        const int firstBlob = int(scalars.size());
        double sum = 0;
        for (int i = 0; i < firstBlob; ++i)
            sum += sqlite3_column_double(select, i);
        const auto *back = static_cast<const char *>(sqlite3_column_blob(select, firstBlob + 2));
        const size_t curveBytes = r.CombRecord(1, 1).Curve.size() * 4;
        size_t at = 0;
        for (int c = 1; c <= kChannels; ++c)
            for (int s = 1; s <= kSegments; ++s, at += curveBytes) {
                std::vector<float> &curve = r.CombRecord(c, s).Curve;
                std::memcpy(curve.data(), back + at, curveBytes);
                for (int h = 1; h <= 3; ++h) {
                    double amplitude = 0, phase = 0;
                    SineComponent(curve.data(), int(curve.size()), amplitude, phase, rate, 30.0 * h);
                    sum += amplitude;
                }
            }
        sqlite3_reset(select);
        benchmark::DoNotOptimize(sum);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    sqlite3_finalize(insert);
    sqlite3_finalize(select);
    sqlite3_close(db);
}
BENCHMARK(BM_BareRoundTrip)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
