// Storing and reloading a 6-channel, 241-segment multifocal check in its Scan.db row, changed
// before every store so that SQLite writes every blob anew, against the same values and bytes
// written and read as plain blobs by the sqlite3 C API in the same run. The goal: the record
// within twice the time of the plain blobs; the counters give both times, their ratio and the
// goal.

#include "common/config/general_data.h"
#include "mfcommon/core/modes/mode_gen.h"
#include "mfcommon/core/record/scan_data.h"
#include "platform/db/database.h"
#include "platform/db/field.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "platform/db/transaction.h"
#include "records/catalogue/table_catalogue.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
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

// The row's values as the record stored them: the scalar fields, then the blobs.
struct TRowValues
{
    QStringList Names;
    QList<QVariant> Values;
};

TRowValues RowValues(TTable &Table)
{
    TRowValues row;
    Table.First();
    for (int i = 0; i < Table.FieldCount(); ++i) {
        const TField *f = Table.Fields(i);
        if (f->FieldName() == QLatin1String("recd")) continue;
        row.Names << f->FieldName();
        row.Values << (f->DataType() == TFieldType::ftBlob ? QVariant(f->AsBlob()) : f->Value());
    }
    return row;
}

// One table of the same columns in a database of its own, written and read with the C API.
class TPlainBlobs
{
public:
    explicit TPlainBlobs(const QStringList &Names)
    {
        sqlite3_open(m_dir.filePath("plain.db").toUtf8().constData(), &m_db);
        sqlite3_exec(m_db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        const QString columns = Names.join(QLatin1Char(','));
        sqlite3_exec(m_db, ("CREATE TABLE scan (" + columns + ", PRIMARY KEY(CheckNo))").toUtf8().constData(), nullptr,
                     nullptr, nullptr);
        QString marks;
        for (int i = 0; i < Names.size(); ++i)
            marks += i ? QStringLiteral(",?") : QStringLiteral("?");
        sqlite3_prepare_v2(
            m_db, ("INSERT OR REPLACE INTO scan (" + columns + ") VALUES (" + marks + ")").toUtf8().constData(), -1,
            &m_insert, nullptr);
        sqlite3_prepare_v2(m_db, ("SELECT " + columns + " FROM scan").toUtf8().constData(), -1, &m_select, nullptr);
    }
    ~TPlainBlobs()
    {
        sqlite3_finalize(m_insert);
        sqlite3_finalize(m_select);
        sqlite3_close(m_db);
    }
    TPlainBlobs(const TPlainBlobs &) = delete;
    TPlainBlobs &operator=(const TPlainBlobs &) = delete;

    // Writes the values in one transaction and reads every column back; the bytes read.
    qsizetype RoundTrip(const QList<QVariant> &Values)
    {
        sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr);
        std::vector<QByteArray> kept;
        kept.reserve(size_t(Values.size()));
        int n = 1;
        for (const QVariant &v : Values) {
            if (v.isNull()) {
                sqlite3_bind_null(m_insert, n);
            } else if (v.typeId() == QMetaType::Double) {
                sqlite3_bind_double(m_insert, n, v.toDouble());
            } else if (v.typeId() == QMetaType::QString) {
                kept.push_back(v.toString().toUtf8());
                sqlite3_bind_text(m_insert, n, kept.back().constData(), int(kept.back().size()), SQLITE_STATIC);
            } else if (v.typeId() == QMetaType::QByteArray) {
                kept.push_back(v.toByteArray());
                sqlite3_bind_blob(m_insert, n, kept.back().constData(), int(kept.back().size()), SQLITE_STATIC);
            } else {
                sqlite3_bind_int64(m_insert, n, v.toLongLong());
            }
            ++n;
        }
        sqlite3_step(m_insert);
        sqlite3_reset(m_insert);
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);

        qsizetype bytes = 0;
        if (sqlite3_step(m_select) == SQLITE_ROW)
            for (int i = 0; i < int(Values.size()); ++i) {
                const int size = sqlite3_column_bytes(m_select, i);
                std::vector<char> copy(static_cast<size_t>(size));
                if (size > 0) std::memcpy(copy.data(), sqlite3_column_blob(m_select, i), size_t(size));
                bytes += size;
                benchmark::DoNotOptimize(copy.data());
            }
        sqlite3_reset(m_select);
        return bytes;
    }

private:
    QTemporaryDir m_dir;
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_insert = nullptr;
    sqlite3_stmt *m_select = nullptr;
};

// The check changed as an operator's processing would: every raw average and every curve.
void ChangeCheck(TScanData &Record, int Round)
{
    const float step = 1e-9f * float(Round % 97 + 1);
    for (int c = 1; c <= kChannels; ++c)
        for (int s = 1; s <= kSegments; ++s) {
            for (float &v : Record.RawData().GetAverage()[size_t(c - 1)][size_t(s - 1)])
                v += step;
            for (float &v : Record.CombRecord(c, s).Curve)
                v += step;
        }
}

using TClock = std::chrono::steady_clock;

double Seconds(TClock::time_point Start)
{
    return std::chrono::duration<double>(TClock::now() - Start).count();
}

void BM_StoreLoadAgainstPlainBlobs(benchmark::State &state)
{
    TScopedModeGen modes;
    GeneralData().LineFrequency = 50;
    const std::unique_ptr<TScanData> record = MakeRecord();
    TScanTableFolder folder;
    TTable &table = *folder.table;
    table.Append();
    if (!record->WriteCheck(table)) state.SkipWithError(record->LastError.toUtf8().constData());
    TPlainBlobs plain(RowValues(table).Names);
    double recordTime = 0, plainTime = 0;
    int round = 0;
    for (auto _ : state) {
        ChangeCheck(*record, ++round);
        const auto start = TClock::now();
        {
            TDbTransaction transaction(*table.Database());
            table.First();
            if (!record->WriteCheck(table)) state.SkipWithError(record->LastError.toUtf8().constData());
            transaction.Commit();
        }
        TScanData fresh;
        table.First();
        if (!fresh.ReadCheck(table)) state.SkipWithError(fresh.LastError.toUtf8().constData());
        benchmark::DoNotOptimize(fresh.CurrentLength);
        const double recordSeconds = Seconds(start);

        // The very bytes the record stored, as plain blobs.
        const TRowValues row = RowValues(table);
        const auto plainStart = TClock::now();
        benchmark::DoNotOptimize(plain.RoundTrip(row.Values));
        const double plainSeconds = Seconds(plainStart);

        recordTime += recordSeconds;
        plainTime += plainSeconds;
        state.SetIterationTime(recordSeconds);
    }
    const double iterations = double(std::max<int64_t>(state.iterations(), 1));
    state.counters["record_ms"] = 1000 * recordTime / iterations;
    state.counters["plain_blobs_ms"] = 1000 * plainTime / iterations;
    state.counters["ratio"] = plainTime > 0 ? recordTime / plainTime : 0;
    state.counters["ratio_goal"] = 2;
}
BENCHMARK(BM_StoreLoadAgainstPlainBlobs)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
