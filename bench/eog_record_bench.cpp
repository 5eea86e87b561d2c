// The EOG record of the constructor's default program (SO 15 + 15 minutes of 150 blocks, FO
// 12 cycles), filled as a run fills it, each operation beside a plain baseline in the same run;
// the counter "ratio" is the operation's time over its baseline's:
// - ReAnalyse: within 3 times sorting each block's samples of both eyes with std::sort for two
//   medians;
// - SaveDataStream + LoadDataStream: within 2 times a plain loop writing and reading the same
//   floats;
// - WriteCheck + ReadCheck on a database file: within 3 times a plain sqlite3 insert and select
//   of the same BLOB.

#include "eog/record/eog_data.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "records/catalogue/table_catalogue.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace {

using TClock = std::chrono::steady_clock;

double Seconds(TClock::time_point From, TClock::time_point To)
{
    return std::chrono::duration<double>(To - From).count();
}

// Fills the inputs from a fixed seed, so each run of the benchmarks measures the same data. What
// is derived from them is left to ReAnalyse.
void Fill(TEOGData &R)
{
    uint32_t seed = 1;
    const auto noise = [&seed] {
        // Unsigned arithmetic wraps at 32 bits, which the generator relies on. The top 24 bits are
        // scaled to 0 up to 1, shifted by half and multiplied, so the noise lies between -5e-6 and
        // 5e-6.
        seed = seed * 1664525u + 1013904223u;
        return (double(seed >> 8) / double(1 << 24) - 0.5) * 1e-5;
    };
    const int n = R.SamplesPerTick * R.TicksPerBlock;
    for (int b = 1; b <= R.BlockCount; ++b) {
        // The amplitude drifts slowly between 200e-6 and 400e-6, so neighbouring blocks have
        // different medians.
        const double amplitude = 300e-6 + 100e-6 * std::sin(b * 0.05);
        // Blocks count from 1 while the arrays count from 0: block 1 goes to index 0 but keeps 1
        // as its position.
        R.BlockMedianRight[size_t(b - 1)] = {float(amplitude), b};
        R.BlockMedianLeft[size_t(b - 1)] = {float(amplitude * 0.9), b};
        for (int i = 0; i < n; ++i) {
            const size_t s = size_t((b - 1) * n + i);
            // The signal changes side at each tick: the first SamplesPerTick samples sit at plus
            // half the amplitude, the next at minus half. The two levels are thus a full amplitude
            // apart.
            const double side = (i / R.SamplesPerTick) % 2 == 0 ? 0.5 : -0.5;
            R.RawRight[s] = float(side * amplitude + noise());
            R.RawLeft[s] = float(0.9 * side * amplitude + noise());
        }
    }
    for (int i = 0; i < R.FOTickCount; ++i) {
        // The level changes every FOTicksPerCycle ticks, starting at 500e-6 and going to 350e-6.
        // The left eye is 0.8 times the right one, noise included.
        R.FOTickRight[size_t(i)] = float(((i / R.FOTicksPerCycle) % 2 ? 350e-6 : 500e-6) + noise());
        R.FOTickLeft[size_t(i)] = R.FOTickRight[size_t(i)] * 0.8f;
    }
    R.Empty = false;
}

// The record is shared by the benchmarks here and built on first use, so its cost falls outside
// their timed loops.
TEOGData &Record()
{
    static TEOGData record;
    // The comma expression runs once, as a static initializer, and keeps the order: the raw data
    // must be there before ReAnalyse works on it.
    static const bool filled = (Fill(record), record.ReAnalyse(), true);
    (void)filled;
    return record;
}

// After sorting, the element at N/4 is about the median of the lower half and the one at 3N/4 that
// of the upper half; for N = 1000 these are indexes 250 and 750. N must be at least 1. Sorting a
// copy leaves the record's samples in their order.
float SortedMedians(const std::vector<float> &Raw, int First, int N, std::vector<float> &Scratch)
{
    Scratch.assign(Raw.begin() + First, Raw.begin() + First + N);
    std::sort(Scratch.begin(), Scratch.end());
    return Scratch[size_t(N / 4)] + Scratch[size_t(3 * N / 4)];
}

void BM_ReAnalyse(benchmark::State &state)
{
    TEOGData &r = Record();
    const int n = r.SamplesPerTick * r.TicksPerBlock;
    // Kept across blocks, so the baseline allocates on its first use and then reuses the memory.
    std::vector<float> scratch;
    double analysis = 0, baseline = 0;
    for (auto _ : state) {
        const TClock::time_point start = TClock::now();
        r.ReAnalyse();
        const TClock::time_point middle = TClock::now();
        float sum = 0;
        for (int b = 0; b < r.BlockCount; ++b)
            for (const auto *raw : {&r.RawRight, &r.RawLeft})
                sum += SortedMedians(*raw, b * n, n, scratch);
        // Using the sum keeps the compiler from dropping the sorting as dead work.
        benchmark::DoNotOptimize(sum);
        const TClock::time_point end = TClock::now();
        analysis += Seconds(start, middle);
        baseline += Seconds(middle, end);
        // Only the analysis counts as the benchmark's time; the baseline in the same iteration
        // shows up through the counters alone.
        state.SetIterationTime(Seconds(start, middle));
    }
    state.counters["baseline_ms"] = benchmark::Counter(baseline * 1000 / double(state.iterations()));
    // The ratio is taken from the totals of all iterations, not averaged per iteration; a baseline
    // of zero yields 0 instead of a division by zero.
    state.counters["ratio"] = benchmark::Counter(baseline > 0 ? analysis / baseline : 0);
    state.counters["ratio_goal"] = 3;
}
BENCHMARK(BM_ReAnalyse)->Unit(benchmark::kMillisecond)->UseManualTime();

// Every single the BLOB holds, in one array.
std::vector<float> BlobFloats(const TEOGData &R)
{
    std::vector<float> all;
    for (const auto *a : {&R.FOTickRight, &R.FOTickLeft, &R.FOCurveRight, &R.FOCurveLeft, &R.BlockAmpRight,
                          &R.BlockAmpLeft, &R.RawRight, &R.RawLeft})
        all.insert(all.end(), a->begin(), a->end());
    // An indexed value adds two floats, its value and its position, so that the baseline moves
    // both parts.
    for (const auto *a : {&R.BlockMedianRight, &R.BlockMedianLeft, &R.LowLevelRight, &R.LowLevelLeft, &R.HighLevelRight,
                          &R.HighLevelLeft})
        for (const TIndexedValue &v : *a)
            all.insert(all.end(), {v.Value, float(v.Pos)});
    return all;
}

void BM_SaveAndLoad(benchmark::State &state)
{
    TEOGData &r = Record();
    TEOGData loaded;
    // Collected before the loop, so the baseline times only the copying and not the gathering of
    // the arrays.
    const std::vector<float> floats = BlobFloats(r);
    std::vector<float> back(floats.size());
    double blob = 0, baseline = 0;
    for (auto _ : state) {
        const TClock::time_point start = TClock::now();
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        r.SaveDataStream(buffer, 1);
        // Saving leaves the position at the end of the buffer, so loading has to start from the
        // beginning again.
        buffer.seek(0);
        if (!loaded.LoadDataStream(buffer, 1)) state.SkipWithError("not loaded");
        const TClock::time_point middle = TClock::now();
        QByteArray bytes;
        // Four bytes are appended at a time without reserving, so the growth of the array is part
        // of the baseline.
        for (float f : floats) {
            char b[4];
            std::memcpy(b, &f, 4);
            bytes.append(b, 4);
        }
        for (size_t i = 0; i < back.size(); ++i)
            std::memcpy(&back[i], bytes.constData() + 4 * i, 4);
        benchmark::DoNotOptimize(back.data());
        const TClock::time_point end = TClock::now();
        blob += Seconds(start, middle);
        baseline += Seconds(middle, end);
        state.SetIterationTime(Seconds(start, middle));
    }
    state.counters["baseline_ms"] = benchmark::Counter(baseline * 1000 / double(state.iterations()));
    state.counters["ratio"] = benchmark::Counter(baseline > 0 ? blob / baseline : 0);
    state.counters["ratio_goal"] = 2;
}
BENCHMARK(BM_SaveAndLoad)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_CheckRow(benchmark::State &state)
{
    TEOGData &r = Record();
    // Declared before the session and the table, so it is destroyed after them and the folder is
    // removed last.
    QTemporaryDir dir;
    TSession session;
    session.SetAliasPath(QStringLiteral("BENCH"), dir.path());
    TTable table(&session);
    table.SetDatabaseName(QStringLiteral("BENCH"));
    table.SetTableName(QStringLiteral("rtcm.db"));
    table.FieldDefs() = FindCatalogueTable(QStringLiteral("rtcm.db"))->Fields;
    table.CreateTable();
    table.Open();
    table.Append();
    table.FieldByName(QStringLiteral("CheckNo"))->SetAsInteger(1);
    table.FieldByName(QStringLiteral("CheckIdx"))->SetAsInteger(1);
    // The first write comes before the timing, so the loop works on the row appended here.
    if (!r.WriteCheck(table)) state.SkipWithError(r.LastError.toStdString().c_str());

    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    r.SaveDataStream(buffer, 1);
    // The baseline stores the same bytes that SaveDataStream produces, so both sides handle a BLOB
    // of equal content.
    const QByteArray blob = buffer.data();
    sqlite3 *db = nullptr;
    sqlite3_open(dir.filePath("plain.db").toUtf8().constData(), &db);
    sqlite3_exec(db, "CREATE TABLE t (id INTEGER PRIMARY KEY, data BLOB)", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_stmt *select = nullptr;
    // The fixed id with OR REPLACE keeps the plain table at one row, however many iterations run.
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO t (id, data) VALUES (1, ?)", -1, &insert, nullptr);
    sqlite3_prepare_v2(db, "SELECT data FROM t WHERE id = 1", -1, &select, nullptr);

    TEOGData loaded;
    double record = 0, baseline = 0;
    for (auto _ : state) {
        const TClock::time_point start = TClock::now();
        table.First();
        // A failed write skips the read, since || stops at the first true operand.
        if (!r.WriteCheck(table) || !loaded.ReadCheck(table)) state.SkipWithError("check row failed");
        const TClock::time_point middle = TClock::now();
        // SQLITE_STATIC makes SQLite use the bytes without copying them, so blob must stay
        // unchanged and alive while it is bound.
        sqlite3_bind_blob(insert, 1, blob.constData(), int(blob.size()), SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
        sqlite3_step(select);
        // The bytes are copied out before the reset, because the column pointer is valid only
        // until the statement is stepped, reset or finalized.
        const QByteArray back(static_cast<const char *>(sqlite3_column_blob(select, 0)),
                              sqlite3_column_bytes(select, 0));
        sqlite3_reset(select);
        benchmark::DoNotOptimize(back.constData());
        const TClock::time_point end = TClock::now();
        record += Seconds(start, middle);
        baseline += Seconds(middle, end);
        state.SetIterationTime(Seconds(start, middle));
    }
    // Both statements are finalized first, as sqlite3_close refuses to close a connection that
    // still has some.
    sqlite3_finalize(insert);
    sqlite3_finalize(select);
    sqlite3_close(db);
    state.counters["baseline_ms"] = benchmark::Counter(baseline * 1000 / double(state.iterations()));
    state.counters["ratio"] = benchmark::Counter(baseline > 0 ? record / baseline : 0);
    state.counters["ratio_goal"] = 3;
}
BENCHMARK(BM_CheckRow)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
