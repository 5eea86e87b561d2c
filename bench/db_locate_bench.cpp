#include "platform/db/connection.h"
#include "platform/db/session.h"
#include "platform/db/table.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kPatients = 1000000;

TFieldDef Def(const char *name, TFieldType type, int size = 0)
{
    TFieldDef def;
    def.Name = QString::fromLatin1(name);
    def.DataType = type;
    def.Size = size;
    return def;
}

// A patient table of a million rows in the shape of the database module's, made once: as
// the layer makes it (folded columns), and as earlier versions made it, with expression
// indexes on the folding function (opened read-only, so it stays so).
class TPatientBase
{
public:
    TPatientBase()
    {
        for (const char *name : {"current", "legacy"}) {
            const QString folder = m_dir.filePath(QString::fromLatin1(name));
            QDir().mkpath(folder);
            m_session.SetAliasPath(QString::fromLatin1(name), folder);
            Fill(QString::fromLatin1(name), folder, QByteArray(name) == "legacy");
        }
        Open("current"); // fills the folded columns of the rows written by plain SQL
    }

    std::unique_ptr<TTable> Open(const char *alias)
    {
        auto table = std::make_unique<TTable>(&m_session);
        table->SetDatabaseName(QString::fromLatin1(alias));
        table->SetTableName(QStringLiteral("PATIENTS.DB"));
        table->SetIndexName(QStringLiteral("ByName"));
        table->SetReadOnly(QByteArray(alias) == "legacy");
        table->Open();
        return table;
    }

private:
    void Fill(const QString &alias, const QString &folder, bool expressionIndexes)
    {
        using T = TFieldType;
        TTable table(&m_session);
        table.SetDatabaseName(alias);
        table.SetTableName(QStringLiteral("PATIENTS.DB"));
        table.FieldDefs() = {Def("PatNo", T::ftAutoInc),    Def("LastCheck", T::ftDateTime), Def("Name", T::ftString, 40),
                             Def("CName", T::ftString, 40), Def("BDate", T::ftDate),         Def("Sex", T::ftString, 1),
                             Def("PatKey", T::ftString, 40)};
        table.IndexDefs() = {{QString(), QStringLiteral("PatNo"), TIndexOptions(TIndexOption::ixPrimary)},
                             {QStringLiteral("ByBDate"), QStringLiteral("BDate;Name;CName"), {}},
                             {QStringLiteral("ByLastCheck"), QStringLiteral("LastCheck"), {}},
                             {QStringLiteral("ByName"), QStringLiteral("Name;CName"), {}},
                             {QStringLiteral("ByPatKey"), QStringLiteral("PatKey;Name;CName"), {}}};
        table.CreateTable();
        TDbConnection file(QDir(folder).filePath(QStringLiteral("PATIENTS.DB")), TOpenMode::ReadWrite);
        if (expressionIndexes)
            for (const char *field : {"name", "patkey"})
                file.Exec(QStringLiteral("DROP TRIGGER ostrel_fold_%1_blank; DROP INDEX ostrel_fold_%1_index; "
                                         "ALTER TABLE patients DROP COLUMN ostrel_fold_%1; "
                                         "CREATE INDEX ostrel_fold_%1 ON patients (ostrel_fold(%1))")
                              .arg(QString::fromLatin1(field)));
        file.Exec(QStringLiteral("PRAGMA synchronous = OFF; BEGIN; "
                                 "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %1) "
                                 "INSERT INTO patients (LastCheck, Name, CName, BDate, Sex, PatKey) "
                                 "SELECT 40000 + x % 9000, 'Müller' || (x * 7919 % 1000003), 'Anna' || (x % 997), "
                                 "20000 + x % 20000, 'M', 'K' || x FROM n; COMMIT")
                      .arg(kPatients));
    }

    QTemporaryDir m_dir;
    TSession m_session;
};

TPatientBase &Base()
{
    static TPatientBase base;
    return base;
}

// The find dialog's search: a name nobody has, case-insensitive, whole or as a beginning.
void LocateMiss(benchmark::State &state, const char *alias, TLocateOptions options)
{
    auto table = Base().Open(alias);
    const QVariantList wanted{QStringLiteral("NOBODY")};
    for (auto _ : state)
        benchmark::DoNotOptimize(table->Locate(QStringLiteral("Name"), wanted, options));
    state.SetLabel("1,000,000 patients");
}

void BM_LocateCaseInsensitiveMiss(benchmark::State &state)
{
    LocateMiss(state, "current", TLocateOption::loCaseInsensitive);
}
BENCHMARK(BM_LocateCaseInsensitiveMiss)->Unit(benchmark::kMillisecond);

void BM_LocateCaseInsensitivePartialMiss(benchmark::State &state)
{
    LocateMiss(state, "current", TLocateOptions(TLocateOption::loCaseInsensitive) | TLocateOption::loPartialKey);
}
BENCHMARK(BM_LocateCaseInsensitivePartialMiss)->Unit(benchmark::kMillisecond);

// The same search on a file of earlier versions, whose expression index on the folding
// function other programs could not use; opened read-only, it is searched through that index.
void BM_LocateCaseInsensitiveMissOnExpressionIndex(benchmark::State &state)
{
    LocateMiss(state, "legacy", TLocateOption::loCaseInsensitive);
}
BENCHMARK(BM_LocateCaseInsensitiveMissOnExpressionIndex)->Unit(benchmark::kMillisecond);

} // namespace
