// The typical curves of the programs in "rplots.db": one row per program and key, the samples
// as little-endian 32-bit floats, the marker-and-value text as a memo.

#include "common/convert/text_convert.h"
#include "common/translate/translate.h"
#include "common/typcurve/ref_plot_data.h"
#include "platform/db/query.h"
#include "records/db/db_files.h"
#include "records/db/db_messages.h"
#include "records/db/dm1.h"
#include "records/db/dm1_store_support.h"

#include <QtEndian>

#include <cstring>

namespace {

// Stores, lists, loads and deletes typical curves, each found by its program and key. Both parts
// are brought to one form before a lookup, the program by ProgramKey and the curve's key by
// NormalizeRefPlotKey, so a curve is found again under the form it was stored in. The samples are
// turned into bytes and back by two helpers, with their count in a column of its own to check the
// bytes against. LocateCurve opens the table when needed and makes the wanted row the current one,
// so it runs before a transaction begins and before fields are read. Exceptions from the table
// work end as a message and a false result.
constexpr int kProgramSize = 10;

// Trimming comes before the cut, so leading blanks do not use up the ten characters: "
// abcdefghijkl" becomes "ABCDEFGHIJ". Programs that agree in their first ten characters share one
// key.
QString ProgramKey(const QString &Program)
{
    return Program.trimmed().toUpper().left(kProgramSize);
}

// Needs a Count from 0 to Samples.size(); the loop does not check it, StoreTypicalCurve does.
// Three samples give 12 bytes.
QByteArray SamplesToBlob(const std::vector<float> &Samples, int Count)
{
    // The buffer may start unfilled because the loop writes all of its bytes. Count is widened
    // before the multiplication, so the size is not computed in int.
    QByteArray blob(qsizetype(Count) * 4, Qt::Uninitialized);
    for (int i = 0; i < Count; ++i)
        qToLittleEndian(Samples[size_t(i)], blob.data() + qsizetype(i) * 4);
    return blob;
}

// The samples of the BLOB, which holds at least as many.
void BlobToSamples(const QByteArray &Blob, std::vector<float> &Samples)
{
    // The smaller size bounds the copy, and the division drops an incomplete last sample. With 10
    // bytes and room for 4 samples, 2 are read and the other 2 become zero.
    const size_t stored = std::min(Samples.size(), size_t(Blob.size() / 4));
    for (size_t i = 0; i < stored; ++i)
        Samples[i] = qFromLittleEndian<float>(Blob.constData() + i * 4);
    std::fill(Samples.begin() + qsizetype(stored), Samples.end(), 0.0f);
}

// The table open on its current program and key; false when the curve is not stored.
bool LocateCurve(TTable &Table, const QString &Program, const QString &Key)
{
    // A table opened here stays open for later calls.
    if (!Table.Active()) Table.Open();
    return Table.Locate(QStringLiteral("progr;rpkey"), {Program, Key});
}

} // namespace

// Keys and Descriptions run in parallel, entry by entry, in the order of the keys. A program
// without curves gives true and two empty lists; after a failure the lists may hold part of the
// rows. The separate query leaves the current row of tbRPlots alone.
bool TDM1::ListTypicalCurves(const QString &Program, QStringList &Keys, QStringList &Descriptions)
{
    Keys.clear();
    Descriptions.clear();
    try {
        TQuery query;
        query.SetDatabaseName(tbRPlots.DatabaseName());
        query.SetSQL(QStringLiteral("select rpkey, descr from rplots where progr = :p order by rpkey"));
        // As a parameter, a program name with a quote in it needs no escaping.
        query.ParamByName(QStringLiteral("p")).SetAsString(ProgramKey(Program));
        query.Open();
        for (query.First(); !query.Eof(); query.Next()) {
            Keys << query.Fields(0)->AsString();
            Descriptions << query.Fields(1)->AsString();
        }
        return true;
    } catch (const Exception &e) {
        DBError(TranslateText(QStringLiteral("Error on reading reference curve keys: ")) + e.Message());
        return false;
    }
}

// A stored curve is not overwritten: the same program and key give a warning and false, so it has
// to be deleted before it can be replaced. Curve.Key keeps its normalized form even when storing
// fails.
bool TDM1::StoreTypicalCurve(const QString &Program, TRefPlotData &Curve)
{
    const QString program = ProgramKey(Program);
    Curve.Key = NormalizeRefPlotKey(Curve.Key);
    try {
        // Reading past the samples would store whatever lies behind them.
        if (Curve.SampleCount < 0 || size_t(Curve.SampleCount) > Curve.Samples.size())
            throw Exception(QStringLiteral("the curve holds %1 of its %2 samples")
                                .arg(Curve.Samples.size())
                                .arg(Curve.SampleCount));
        if (LocateCurve(tbRPlots, program, Curve.Key)) {
            DBWarning(TranslateText(QStringLiteral("Record already exists")));
            return false;
        }
        TModuleTransaction transaction(tbRPlots);
        tbRPlots.Append();
        tbRPlots.FieldByName(QStringLiteral("progr"))->SetAsString(program);
        tbRPlots.FieldByName(QStringLiteral("rpkey"))->SetAsString(Curve.Key);
        tbRPlots.FieldByName(QStringLiteral("descr"))->SetAsString(Curve.Description);
        // The same count sizes the BLOB below, and LoadTypicalCurve relies on the two agreeing.
        tbRPlots.FieldByName(QStringLiteral("sacnt"))->SetAsInteger(Curve.SampleCount);
        tbRPlots.FieldByName(QStringLiteral("pleng"))->SetAsFloat(Curve.PlotLength);
        // Samples beyond SampleCount are left out of the row.
        tbRPlots.FieldByName(QStringLiteral("pblob"))->SetAsBlob(SamplesToBlob(Curve.Samples, Curve.SampleCount));
        // A curve without a list is stored with an empty text; after loading it does have a list.
        tbRPlots.FieldByName(QStringLiteral("vpdat"))
            ->SetAsString(Curve.Lines ? Curve.Lines->join(QStringLiteral("\r\n")) : QString());
        tbRPlots.Post();
        transaction.Commit();
    } catch (const Exception &e) {
        // Gives up an appended row that was not posted, so the shared table is not left in the
        // middle of an insert.
        CancelQuietly(&tbRPlots);
        DBError(TranslateText(QStringLiteral("Error on saving typical curve record: ")) + e.Message());
        return false;
    }
    DBInfo(TranslateText(QStringLiteral("Typical curve stored in DB.")));
    return true;
}

// False without a message means that the curve is not stored; a failed read reports an error
// first. Curve is not written to before the count and the bytes have been checked, so a missing or
// damaged row leaves it as it was.
bool TDM1::LoadTypicalCurve(const QString &Program, TRefPlotData &Curve)
{
    const QString program = ProgramKey(Program);
    const QString key = NormalizeRefPlotKey(Curve.Key);
    try {
        if (!LocateCurve(tbRPlots, program, key)) return false;
        const int count = tbRPlots.FieldByName(QStringLiteral("sacnt"))->AsInteger();
        const QByteArray blob = tbRPlots.FieldByName(QStringLiteral("pblob"))->AsBlob();
        // The count of a damaged row is checked against the stored bytes before a buffer of
        // that size is made.
        if (count < 0) throw Exception(QStringLiteral("%1 has the sample count %2").arg(key).arg(count));
        // Surplus bytes are accepted, missing ones are not: 100 samples need 400 bytes, and 399 /
        // 4 gives 99, which throws.
        if (blob.size() / 4 < qsizetype(count))
            throw Exception(QStringLiteral("%1 holds %2 bytes for %3 samples").arg(key).arg(blob.size()).arg(count));
        Curve.Key = key;
        Curve.Description = tbRPlots.FieldByName(QStringLiteral("descr"))->AsString();
        Curve.PlotLength = float(tbRPlots.FieldByName(QStringLiteral("pleng"))->AsFloat());
        Curve.SampleCount = count;
        // The size has to be set first, because BlobToSamples fills the vector at the size it
        // finds.
        Curve.Samples.assign(size_t(count), 0.0f);
        BlobToSamples(blob, Curve.Samples);
        if (!Curve.Lines) Curve.Lines = std::make_unique<QStringList>();
        TextToStrings(tbRPlots.FieldByName(QStringLiteral("vpdat"))->AsString(), *Curve.Lines);
        return true;
    } catch (const Exception &e) {
        DBError(TranslateText(QStringLiteral("Error on loading typical curve record: ")) + e.Message());
        return false;
    }
}

// A curve that is not there counts as deleted, so a second call for the same key also returns
// true.
bool TDM1::DeleteTypicalCurve(const QString &Program, const QString &Key)
{
    const QString program = ProgramKey(Program);
    const QString key = NormalizeRefPlotKey(Key);
    try {
        if (!LocateCurve(tbRPlots, program, key)) return true;
        TModuleTransaction transaction(tbRPlots);
        // Deletes the current row, so nothing may move tbRPlots between LocateCurve and this line.
        tbRPlots.Delete();
        transaction.Commit();
        return true;
    } catch (const Exception &e) {
        DBError(TranslateText(QStringLiteral("Error on delete typical curve record ")) + key + QStringLiteral(": ") +
                e.Message());
        return false;
    }
}
