// The perimetry record of a six-channel 61-segment VEP recording (1 kHz, 250 ms curves with a
// seeded noise), in two pairs that each time both sides in every iteration, so that the
// counter "ratio" compares them under the same machine load.
//
// BM_RecomputePair: the record's full recomputation (every channel dirty, then groups, markers
// and kinds 0..18) against a plain loop doing over the same curves what that needs at least:
// the same 19 group sums, then per curve one minimum/maximum scan, one median by
// std::nth_element and three DFT sums from precomputed tables. Asked: ratio at most 3.
//
// BM_StoreReloadPair: the check stored as an examination and loaded again through the database
// module, against writing the same row and blobs into the same Scan.db file with plain sqlite3
// statements in one transaction and reading them back. Asked: ratio at most 3.
#include "bench/bench_application.h"
#include "bench_operator_folder.h"
#include "perimetry/record/scan_blobs.h"
#include "perimetry/record/scan_data.h"

#include "common/config/general_data.h"
#include "mfcommon/core/modes/mode_gen.h"
#include "mfcommon/core/record/scan_blob_parts.h"
#include "platform/db/field.h"
#include "platform/delphi/datetime.h"
#include "platform/registry/registry.h"
#include "platform/ui/message_dialogs.h"
#include "records/db/db_messages.h"
#include "records/db/dm1.h"
#include "records/db/load_chooser.h"
#include "records/exam/blob_stream.h"
#include "records/passwd/password_scramble.h"
#include "records/passwd/pwd_dlg.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;
// Channels are numbered from 1 in the calls to the record, while the plain loop's own arrays count
// from 0.
constexpr int kChannelCount = 6;
constexpr int kResolution61 = 4;

double Seconds(TClock::time_point Start)
{
    return std::chrono::duration<double>(TClock::now() - Start).count();
}

// Both times are sums over all iterations, so dividing by their number gives means for the two
// millisecond counters. The ratio needs no division, because the count would cancel out. A plain
// time of zero gives the ratio 0 instead of a division by zero.
void ReportPair(benchmark::State &State, double Record, double Plain)
{
    const double n = double(State.iterations());
    State.counters["record_ms"] = 1000 * Record / n;
    State.counters["plain_ms"] = 1000 * Plain / n;
    State.counters["ratio"] = Plain > 0 ? Record / Plain : 0;
    State.counters["ratio_goal"] = 3;
}

// Builds the record from a fixed seed, so two calls in one run give equal but separate records.
// The order matters: resolution, mode, curve time, frequency and channel mask are set before the
// take curves are filled, and the averaged raw data is complete before it is assigned to the
// record.
std::unique_ptr<perimetry::TScanData> MakeRecord()
{
    using namespace perimetry;
    TScanRawData raw;
    raw.SetResolution(kResolution61);
    TMfMode mode;
    mode.Name = QStringLiteral("Pattern VEP");
    mode.Code = 0x2;
    // 8 samples per frame at the 125 Hz set below make 1000 samples a second. The curve formula
    // relies on this when it takes the sample index as milliseconds.
    mode.SamplesPerFrame = 8;
    raw.SetModeRecord(mode);
    raw.SetCTime(0.25f);
    raw.SetSyncFreq(125);
    // One bit per channel: (1 << 6) - 1 = 63 sets bits 0 to 5.
    raw.SetChannelMask((1u << kChannelCount) - 1);
    // The generator is shared by all channels and segments, so changing the order of the loops or
    // the number of samples changes the noise of the curves that follow.
    std::mt19937 noise(20240517);
    std::normal_distribution<float> gauss(0.0f, 5e-8f);
    for (int c = 1; c <= kChannelCount; ++c) {
        for (int s = 1; s <= raw.GetSegmentCount(); ++s) {
            std::vector<float> &b = *raw.TakeCurve(c, s);
            // The sine varies the gain between segments by up to 30 % either way, and the division
            // by c weakens the higher channels. Channel 1 stays within 0.7e-6 to 1.3e-6, and
            // channel 6 has a sixth of that, where the noise of 5e-8 weighs much more.
            const double gain = 1e-6 * (1 + 0.3 * std::sin(s * 0.1)) / c;
            for (size_t i = 0; i < b.size(); ++i) {
                const double ms = double(i);
                // Three bell curves make the response: a trough at 75 ms, a peak of twice the
                // height at 100 ms and a shallower, wider trough at 140 ms. The search ranges set
                // below must enclose these times if the curve is changed.
                b[i] =
                    float(gain * (-std::exp(-std::pow((ms - 75) / 8, 2)) + 2 * std::exp(-std::pow((ms - 100) / 10, 2)) -
                                  std::exp(-std::pow((ms - 140) / 15, 2))) +
                          gauss(noise));
            }
        }
        raw.AddTakeToAverage(c, 1, 1);
    }
    auto data = std::make_unique<TScanData>();
    data->BusyCursor = false;
    data->AssignRawData(raw);
    // Taken in pairs of seconds, the first six values enclose the extremes made above: 0.075 lies
    // in 0.05 to 0.09, 0.1 in 0.08 to 0.13 and 0.14 in 0.12 to 0.2. Neighbouring ranges overlap by
    // 10 ms.
    data->SetSearchRanges({0.05f, 0.09f, 0.08f, 0.13f, 0.12f, 0.2f, 0});
    // Group g gets the segments divisible by g, so of 61 segments group 2 holds 30 (2, 4 to 60)
    // and group 3 holds 20. Group 1 is left as it is here; the plain loop counts it as all
    // segments. The sets are the same on each channel, which the plain loop relies on when it
    // reads those of channel 1 alone.
    for (int c = 1; c <= kChannelCount; ++c)
        for (int g = 2; g <= perimetry::kGroups; ++g) {
            TCombSet set;
            for (int s = g; s <= raw.GetSegmentCount(); s += g)
                set.Include(s);
            data->SetGroupCombs(c, g, set);
        }
    return data;
}

// The plain loop's inputs, taken from a computed record.
struct TPlainInput
{
    // The record is recalculated first, so that the curves copied here are computed ones. The
    // curves are stored channel by channel, and the copies make the later runs independent of the
    // record.
    explicit TPlainInput(perimetry::TScanData &Data)
    {
        Data.RecalculateAll();
        segments = Data.RawData().GetSegmentCount();
        for (int c = 1; c <= kChannelCount; ++c)
            for (int s = 1; s <= segments; ++s)
                curves.push_back(Data.GetCombCurve(c, s));
        // One place more than there are segments lets the inner index be the segment number
        // itself; place 0 stays unused.
        members.assign(perimetry::kGroups, std::vector<bool>(size_t(segments) + 1));
        for (int g = 1; g <= perimetry::kGroups; ++g)
            for (int s = 1; s <= segments; ++s)
                members[size_t(g - 1)][size_t(s)] = Data.GetGroupCombs(1, g).Contains(s) || g == 1;
        // The length of the first curve stands for all of them: the loops in Run read n values
        // from each curve, so a shorter one would be read past its end.
        n = int(curves.front().size());
        // Six rows of n values: row 2h holds the sine and row 2h + 1 the cosine of 6(h + 1) Hz,
        // which gives 6, 12 and 18 Hz. Dividing i by 1000 turns the sample index into seconds and
        // holds only at 1 kHz.
        tables.resize(size_t(6 * n));
        for (int h = 0; h < 3; ++h)
            for (int i = 0; i < n; ++i) {
                tables[size_t((2 * h) * n + i)] = std::sin(2 * std::numbers::pi * 6 * (h + 1) * i / 1000.0);
                tables[size_t((2 * h + 1) * n + i)] = std::cos(2 * std::numbers::pi * 6 * (h + 1) * i / 1000.0);
            }
        // The work buffers are allocated here, outside the timed part, and used again by each run.
        sum.assign(size_t(n), 0.0);
        work.assign(size_t(n), 0.0f);
    }

    // Does the comparison work and folds a part of each result into the returned total, so that
    // the compiler cannot drop the calculations. The total has no meaning of its own.
    double Run()
    {
        double total = 0;
        for (int c = 0; c < kChannelCount; ++c)
            for (int g = 0; g < perimetry::kGroups; ++g) {
                // The buffer is shared by all groups and must be cleared, or the sum of the group
                // before would be carried over.
                std::fill(sum.begin(), sum.end(), 0.0);
                for (int s = 1; s <= segments; ++s) {
                    if (!members[size_t(g)][size_t(s)]) continue;
                    // The list runs channel by channel with c from 0 and s from 1: channel index
                    // 1, segment 1 is at 1 * 61 + 1 - 1 = 61, right after the 61 curves of the
                    // first channel.
                    const std::vector<float> &x = curves[size_t(c * segments + s - 1)];
                    for (int i = 0; i < n; ++i)
                        sum[size_t(i)] += x[size_t(i)];
                }
                total += sum[size_t(n / 2)];
            }
        for (const std::vector<float> &x : curves) {
            const auto [lo, hi] = std::minmax_element(x.begin(), x.end());
            // nth_element reorders its input, so it works on a copy; the DFT sums below and the
            // next iteration need the samples in time order. For 250 values it puts the one with
            // index 125 in place, the upper of the two middle values, without sorting the rest.
            work.assign(x.begin(), x.end());
            std::nth_element(work.begin(), work.begin() + n / 2, work.end());
            double dft = 0;
            for (int t = 0; t < 6; ++t) {
                double acc = 0;
                for (int i = 0; i < n; ++i)
                    acc += x[size_t(i)] * tables[size_t(t * n + i)];
                dft += acc;
            }
            total += double(*hi) - *lo + work[size_t(n / 2)] + dft;
        }
        return total;
    }

    int segments = 0;
    int n = 0;
    std::vector<std::vector<float>> curves;
    std::vector<std::vector<bool>> members;
    std::vector<double> tables;
    std::vector<double> sum;
    std::vector<float> work;
};

void BM_RecomputePair(benchmark::State &State)
{
    const auto data = MakeRecord();
    // A second, equal record feeds the plain side, so preparing its input does not touch the
    // record that is timed.
    const auto plainData = MakeRecord();
    TPlainInput plain(*plainData);
    double recordTime = 0, plainTime = 0;
    // The benchmark's own time covers both sides together. The two clocks separate them, and only
    // the counters tell one from the other.
    for (auto _ : State) {
        auto start = TClock::now();
        data->RecalculateAll();
        benchmark::DoNotOptimize(data->GetGroupResultOfKind(kChannelCount, 1, 17));
        recordTime += Seconds(start);
        start = TClock::now();
        benchmark::DoNotOptimize(plain.Run());
        plainTime += Seconds(start);
    }
    ReportPair(State, recordTime, plainTime);
}
BENCHMARK(BM_RecomputePair)->Unit(benchmark::kMillisecond);

// The database module open on a new working database in a temporary operator folder, with the
// password store set and every box answered.
struct TDatabaseSetup : TBenchOperatorFolder
{
    // When the folder is not ready, the constructor leaves dm empty, so a caller must test ready
    // before using dm. Afterwards ready also tells whether the database was opened.
    TDatabaseSetup()
    {
        GeneralData().LineFrequency = 50;
        if (!ready) return;
        dm = std::make_unique<TDM1>();
        ready = dm->OpenDatabase(opened, QStringLiteral("SCAN"));
        dm->SaveNewWithoutAsking = true;
        GeneralData().DBOpen = ready;
    }

    QString ScanFile() const { return GeneralData().UserDBPath + QStringLiteral("/Redivedi/Scan.db"); }

    // Declared before dm, so that dm is destroyed first, while the record it was opened with still
    // exists.
    perimetry::TScanData opened;
    std::unique_ptr<TDM1> dm;
};

// Loads the examination of the record's patient and check number.
struct TCheckChooser : TLoadChooser
{
    int PatNo = 0, CheckNo = 0;
    // Returns 1 when both the patient and the check are found and 2 as soon as one is missing.
    // Both numbers must be set before the load starts.
    int Choose(TDM1 &M, TLoadDialogMode) override
    {
        if (!M.tbPatients.Locate(QStringLiteral("PatNo"), {PatNo})) return 2;
        if (!M.tbExamins.Locate(QStringLiteral("CheckNo"), {CheckNo})) return 2;
        return 1;
    }
};

// Copies the values as they lie in memory, 4 bytes each, so 250 samples give 1000 bytes.
QByteArray FloatBytes(const std::vector<float> &Values)
{
    return QByteArray(reinterpret_cast<const char *>(Values.data()), qsizetype(Values.size() * 4));
}

// The Scan.db file of the working database opened by sqlite3 alone: one statement writes a
// check row with its scalar values and blobs, one reads it back by its check number.
class TPlainScanFile
{
public:
    // The order of Names fixes the order of the columns in both statements, and so the order in
    // which Write expects its values. CheckNoColumn is an index into the same list.
    TPlainScanFile(const QString &File, const QList<QString> &Names, int CheckNoColumn) : m_checkNoColumn(CheckNoColumn)
    {
        m_ok = sqlite3_open(File.toUtf8().constData(), &m_db) == SQLITE_OK;
        QString table;
        sqlite3_stmt *tables = nullptr;
        // The table's name is looked up in the schema, leaving out the table fielddefs.
        sqlite3_prepare_v2(m_db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'fielddefs'", -1,
                           &tables, nullptr);
        // The text belongs to the statement, so it is copied into a string before the statement is
        // finalized.
        if (tables && sqlite3_step(tables) == SQLITE_ROW)
            table = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(tables, 0)));
        sqlite3_finalize(tables);
        QStringList quoted;
        for (const QString &name : Names)
            quoted << QLatin1Char('"') + name + QLatin1Char('"');
        const QString columns = quoted.join(QLatin1Char(','));
        // One placeholder per column: three names give "?,?,?".
        QString marks;
        for (int i = 0; i < Names.size(); ++i)
            marks += i ? QStringLiteral(",?") : QStringLiteral("?");
        const QString quotedTable = QLatin1Char('"') + table + QLatin1Char('"');
        // The chain stops at the first failure, which leaves the remaining statements null;
        // finalizing a null statement does nothing, so the destructor needs no tests.
        m_ok =
            m_ok && !table.isEmpty() &&
            sqlite3_prepare_v2(
                m_db, ("INSERT INTO " + quotedTable + " (" + columns + ") VALUES (" + marks + ")").toUtf8().constData(),
                -1, &m_insert, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(
                m_db,
                ("SELECT " + columns + " FROM " + quotedTable + " WHERE " + quoted[CheckNoColumn] + " = ?")
                    .toUtf8()
                    .constData(),
                -1, &m_select, nullptr) == SQLITE_OK;
    }
    // The statements go first, because sqlite3_close refuses to close a connection that still has
    // unfinalized ones.
    ~TPlainScanFile()
    {
        sqlite3_finalize(m_insert);
        sqlite3_finalize(m_select);
        sqlite3_close(m_db);
    }
    bool Ok() const { return m_ok; }

    bool Write(const QList<QVariant> &Values)
    {
        bool ok = sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
        for (int i = 0; i < Values.size(); ++i) {
            const QVariant &v = Values[i];
            const int at = i + 1;
            // Null is tested before the type, because a null variant can still carry one. Bytes
            // and text come from temporaries that end with the call, so SQLITE_TRANSIENT makes
            // sqlite copy them. Parameters count from 1, the list from 0.
            if (v.isNull())
                sqlite3_bind_null(m_insert, at);
            else if (v.typeId() == QMetaType::QByteArray)
                sqlite3_bind_blob(m_insert, at, v.toByteArray().constData(), int(v.toByteArray().size()),
                                  SQLITE_TRANSIENT);
            else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
                sqlite3_bind_double(m_insert, at, v.toDouble());
            else if (v.typeId() == QMetaType::QString)
                sqlite3_bind_text(m_insert, at, v.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
            else
                sqlite3_bind_int64(m_insert, at, v.toLongLong());
        }
        // The step stands before "&& ok" so that it runs whatever BEGIN returned. COMMIT likewise
        // runs after a failed insert, and the result is still false.
        ok = sqlite3_step(m_insert) == SQLITE_DONE && ok;
        sqlite3_reset(m_insert);
        return sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
    }

    // The blobs of the row of CheckNo, and the sum of its other columns.
    bool Read(qint64 CheckNo, QList<QByteArray> &Blobs, double &Scalars)
    {
        sqlite3_bind_int64(m_select, 1, CheckNo);
        const bool ok = sqlite3_step(m_select) == SQLITE_ROW;
        // The blobs are replaced on each call, but Scalars is added to, so the caller must set it
        // to zero. If no row matches, the list stays empty and the result is false.
        Blobs.clear();
        if (ok) {
            for (int i = 0; i < sqlite3_column_count(m_select); ++i)
                if (sqlite3_column_type(m_select, i) == SQLITE_BLOB)
                    Blobs << QByteArray(static_cast<const char *>(sqlite3_column_blob(m_select, i)),
                                        sqlite3_column_bytes(m_select, i));
                else
                    Scalars += sqlite3_column_double(m_select, i);
        }
        sqlite3_reset(m_select);
        return ok;
    }
    int CheckNoColumn() const { return m_checkNoColumn; }

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_insert = nullptr;
    sqlite3_stmt *m_select = nullptr;
    int m_checkNoColumn = 0;
    bool m_ok = false;
};

void BM_StoreReloadPair(benchmark::State &State)
{
    EnsureApplication();
    TScopedModeGen modes;
    TDatabaseSetup setup;
    if (!setup.ready) {
        State.SkipWithError("the working database does not open");
        return;
    }
    const auto record = MakeRecord();
    record->RecalculateAll();
    record->Patient.Name = QStringLiteral("Bench");
    record->Patient.CName = QStringLiteral("Perimetry");
    record->Patient.BDate = EncodeDate(1970, 1, 1);
    record->Patient.Sex = QStringLiteral("F");
    // This first store is not timed. It leaves a stored check row, from which the scalar values of
    // the plain side are taken.
    if (!setup.dm->WriteInDB(*record, 1)) {
        State.SkipWithError(record->LastError.toUtf8().constData());
        return;
    }

    // The row's scalar values as the record stored them; the plain side writes them again
    // under new check numbers, with blobs built from the record as it stands.
    TTable &checks = setup.dm->tbChecks;
    QList<QString> names;
    QList<QVariant> scalars;
    QList<QString> blobNames;
    int checkNoColumn = -1;
    for (int i = 0; i < checks.FieldCount(); ++i) {
        const TField *f = checks.Fields(i);
        // The automatic number is left out, so that sqlite assigns one to each plain row.
        if (f->DataType() == TFieldType::ftAutoInc) continue;
        if (f->DataType() == TFieldType::ftBlob) {
            blobNames << f->FieldName();
            continue;
        }
        // Blobs are kept apart until the loop ends, so names and scalars grow together and this
        // index fits both. With the fields automatic number, blob, CheckNo, the index is 0.
        if (f->FieldName().compare(QLatin1String("CheckNo"), Qt::CaseInsensitive) == 0)
            checkNoColumn = int(names.size());
        names << f->FieldName();
        scalars << f->Value();
    }
    if (checkNoColumn < 0) {
        State.SkipWithError("the check row has no CheckNo");
        return;
    }
    // The blob names follow the scalars, and the values are put together in the same order below.
    names << blobNames;
    // Declared after setup, so its connection is closed before the database module and its folder
    // go.
    TPlainScanFile plain(setup.ScanFile(), names, checkNoColumn);
    if (!plain.Ok()) {
        State.SkipWithError("the Scan.db file does not open for sqlite3");
        return;
    }

    perimetry::TScanData &r = *record;
    perimetry::TScanRawData &raw = r.RawData();
    const int segments = raw.GetSegmentCount();
    TCheckChooser chooser;
    TScopedLoadChooser chooserScope(chooser);
    qint64 plainCheckNo = 1000000;
    std::vector<float> curve(raw.ResultCurve(1, 1)->size());
    double recordTime = 0, plainTime = 0;
    for (auto _ : State) {
        auto start = TClock::now();
        if (!setup.dm->WriteInDB(r, 1)) State.SkipWithError(r.LastError.toUtf8().constData());
        // The numbers are taken from the record after the store, so that the chooser finds the
        // check just written.
        chooser.PatNo = r.Patient.PatNo;
        chooser.CheckNo = r.CheckNo;
        perimetry::TScanData loaded;
        loaded.BusyCursor = false;
        if (!setup.dm->ReadFromDB(loaded)) State.SkipWithError(loaded.LastError.toUtf8().constData());
        benchmark::DoNotOptimize(loaded.GetCurveLength());
        recordTime += Seconds(start);

        start = TClock::now();
        // Building the blobs counts as plain time. Curves are joined channel by channel: 6
        // channels of 61 curves with 250 samples would make 366 * 1000 bytes.
        QByteArray rawPlots, results, plots, sumData, sumPlots, members;
        for (int c = 1; c <= kChannelCount; ++c) {
            for (int s = 1; s <= segments; ++s) {
                rawPlots += FloatBytes(*raw.ResultCurve(c, s));
                results += r.CombRecord(c, s).ToBytes();
                plots += FloatBytes(r.CombRecord(c, s).Curve);
            }
            for (int g = 1; g <= perimetry::kGroups; ++g) {
                sumData += r.GroupRecord(c, g).ToBytes();
                sumPlots += FloatBytes(r.GroupRecord(c, g).Curve);
                const auto set = r.GetGroupCombs(c, g).ToBytes();
                members += QByteArray(reinterpret_cast<const char *>(set.data()), qsizetype(set.size()));
            }
        }
        // A copy, so that the template stays unchanged; only the check number differs from row to
        // row, beginning with 1000001.
        QList<QVariant> values = scalars;
        values[checkNoColumn] = ++plainCheckNo;
        for (const QString &blob : blobNames) {
            if (blob == QLatin1String("RawPlots"))
                values << rawPlots;
            else if (blob == QLatin1String("AnalyseData"))
                values << results;
            else if (blob == QLatin1String("Plots"))
                values << plots;
            else if (blob == QLatin1String("SumData"))
                values << sumData;
            else if (blob == QLatin1String("SumPlots"))
                values << sumPlots;
            else if (blob == QLatin1String("SumMembers"))
                values << members;
            else if (blob == QLatin1String("Bio"))
                values << perimetry::WriteBioChunks(r);
            else if (blob == QLatin1String("ElectrodeData")) {
                TBlobWriter w;
                ScanStore::WriteElectrodeStream(w, raw.ElecConfig, kChannelCount);
                values << w.Bytes();
            } else {
                // A blob column not named above is stored as NULL, which keeps the values in step
                // with the columns.
                values << QVariant();
            }
        }
        if (!plain.Write(values)) State.SkipWithError("the plain row was not written");
        QList<QByteArray> back;
        double sum = 0;
        if (!plain.Read(plainCheckNo, back, sum)) State.SkipWithError("the plain row was not read");
        // The curves and records back into a record's places.
        const size_t curveBytes = r.CombRecord(1, 1).Curve.size() * 4;
        const size_t rawBytes = raw.ResultCurve(1, 1)->size() * 4;
        for (const QByteArray &blob : back) {
            // The size alone tells the blobs apart: one as long as the plots is cut into computed
            // curves, and the others are walked in steps of a raw curve, whatever they hold.
            const size_t each = blob.size() == plots.size() ? curveBytes : rawBytes;
            // The test of each prevents an endless loop on empty curves. A rest shorter than one
            // step is left out: 2500 bytes in steps of 1000 give two copies. The copy is also
            // limited to the size of the buffer.
            for (size_t at = 0; each > 0 && at + each <= size_t(blob.size()); at += each) {
                std::memcpy(curve.data(), blob.constData() + at, std::min(each, curve.size() * 4));
                sum += curve[0];
            }
        }
        benchmark::DoNotOptimize(sum);
        plainTime += Seconds(start);
    }
    ReportPair(State, recordTime, plainTime);
}
BENCHMARK(BM_StoreReloadPair)->Unit(benchmark::kMillisecond);

} // namespace
