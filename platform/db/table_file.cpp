/*
 * Carries out the TTable operations that concern the table file itself rather than a current row.
 * Except for CreateTable, they reach the file through a TFileScope, so they work on an open table
 * and on a closed one alike. CreateTable needs a closed table and builds a new file over a
 * connection of its own. Operations that write call CheckWritable before they touch the file, and
 * those that read or add indexes leave m_indexDefs as the file now has it.
 */
#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/meta_table.h"
#include "platform/db/session.h"
#include "platform/db/sql_text.h"
#include "platform/db/table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

// The operations of TTable on its file as a whole: creation, indexes, emptying, version.

// The table's file attached for one operation: the open table's own attachment, or one of
// its own for a closed table.
class TTable::TFileScope
{
public:
    explicit TFileScope(TTable &table) : m_table(table)
    {
        // An open table lends its attachment and m_own stays false; otherwise the file is attached
        // just for the lifetime of this object.
        if (table.m_db) {
            Database = table.m_db;
            Schema = table.m_schema;
            return;
        }
        Database = table.SessionRef().OpenDatabase(table.m_alias);
        Schema = Database->Attach(table.m_tableName);
        m_own = true;
    }
    ~TFileScope()
    {
        // Only an attachment made here is given back; a borrowed one still serves the open table.
        if (m_own) Database->Release(Schema);
    }
    // A copy would release the same schema a second time.
    TFileScope(const TFileScope &) = delete;
    TFileScope &operator=(const TFileScope &) = delete;

    // Shared ownership keeps the connection alive until the destructor has released the schema.
    std::shared_ptr<TDatabase> Database;
    QString Schema;

private:
    TTable &m_table;
    bool m_own = false;
};

void TTable::UpdateIndexDefs()
{
    TFileScope file(*this);
    QStringList primaryKey;
    // Called for the primary key it fills in, which ReadIndexDefs needs; the field definitions it
    // returns are dropped and m_fieldDefs stays untouched. The schema name is passed twice because
    // the table inside a file bears the same name as its schema.
    ReadFieldDefs(file.Database->Connection(), file.Schema, file.Schema, primaryKey, Context());
    m_indexDefs = ReadIndexDefs(file.Database->Connection(), file.Schema, file.Schema, primaryKey, Context());
}

QStringList TTable::GetIndexNames()
{
    // Reads the file on each call, and so replaces whatever IndexDefs held before.
    UpdateIndexDefs();
    QStringList names;
    for (const TIndexDef &index : m_indexDefs)
        names << index.Name;
    return names;
}

void TTable::AddIndex(const QString &name, const QString &fields, TIndexOptions options)
{
    const QString what = QStringLiteral("Adding index \"%1\"").arg(name);
    if (options.testFlag(TIndexOption::ixPrimary))
        Fail(what + QStringLiteral(": the primary index is made with the table"));
    if (name.trimmed().isEmpty()) Fail(what + QStringLiteral(": a secondary index needs a name"));
    CheckWritable(what);
    // Only an open table can have a record being edited, so a closed one skips this check.
    if (Active()) CheckBrowseMode();
    TFileScope file(*this);
    QStringList primaryKey;
    const TFieldDefs defs = ReadFieldDefs(file.Database->Connection(), file.Schema, file.Schema, primaryKey, Context());
    const QStringList names = SplitFieldNames(fields);
    if (names.isEmpty()) Fail(what + QStringLiteral(": no fields given"));
    // Every field is looked up before the index is made, so an unknown name fails with the file
    // unchanged. Case does not matter: "patno" matches a field PatNo.
    for (const QString &field : names) {
        bool known = false;
        for (const TFieldDef &def : defs)
            known = known || def.Name.compare(field, Qt::CaseInsensitive) == 0;
        if (!known) Fail(what + QStringLiteral(": field \"%1\" not found").arg(field));
    }
    file.Database->Connection().Exec(
        CreateIndexSql(file.Schema, file.Schema, TIndexDef{name.trimmed(), names.join(QLatin1Char(';')), options}),
        Context() + QLatin1String(", ") + what);
    // Read back from the file, so the list shows the new index as it was stored. The primary key
    // read above still holds, since adding an index does not alter it.
    m_indexDefs = ReadIndexDefs(file.Database->Connection(), file.Schema, file.Schema, primaryKey, Context());
}

void TTable::CreateTable()
{
    CheckClosed(QStringLiteral("Creating the table"));
    CheckWritable(QStringLiteral("Creating the table"));
    const QString schema = TDatabase::SchemaName(m_tableName);
    const QString folder = SessionRef().GetAliasPath(m_alias);
    if (!QFileInfo(folder).isDir())
        Fail(
            QStringLiteral("cannot be created: the folder \"%1\" of alias \"%2\" does not exist").arg(folder, m_alias));
    // The lookup ignores case, so an existing "patients.db" also blocks the creation of
    // "PATIENTS.DB".
    if (!TDatabase::FindTableFileIn(folder, m_tableName).isEmpty())
        Fail(QStringLiteral("cannot be created: the file exists in \"%1\"").arg(folder));

    // Built under a hidden name and renamed when complete, so that no half-made table is
    // ever found under the table's name.
    const QString target = QDir(folder).filePath(m_tableName.trimmed());
    // For PATIENTS.DB and the random number 0x1a2b the name is ".PATIENTS.DB.00001a2b.new".
    // Staying in the target folder keeps the later rename within one file system.
    const QString building =
        QDir(folder).filePath(QStringLiteral(".%1.%2.new")
                                  .arg(m_tableName.trimmed())
                                  .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
    auto removeBuilding = [&building] {
        QFile::remove(building);
        // SQLite puts its rollback journal beside the database under this suffix; removing a file
        // that is not there does no harm.
        QFile::remove(building + QStringLiteral("-journal"));
    };
    try {
        // The connection lives only inside the try block, so it is closed before the file is
        // removed or renamed, as systems that lock open files require.
        TDbConnection connection(building, TOpenMode::Create);
        connection.Exec(QStringLiteral("BEGIN IMMEDIATE"), Context());
        // The table is named after m_tableName, not after the temporary file, so the names agree
        // once the file is renamed.
        CreateTableObjects(connection, schema, m_fieldDefs, m_indexDefs, Context());
        connection.Exec(QStringLiteral("COMMIT"), Context());
    } catch (const EDatabaseError &error) {
        removeBuilding();
        // A message that already begins with Context() is passed on unchanged; others are reworded
        // to include the folder.
        if (error.Message().startsWith(Context())) throw;
        Fail(QStringLiteral("cannot be created in \"%1\": %2").arg(folder, error.Message()));
    } catch (...) {
        removeBuilding();
        throw;
    }
    // The second lookup catches a file that appeared during the build. QFile::rename refuses an
    // existing target too, so a table made meanwhile is not overwritten.
    if (!TDatabase::FindTableFileIn(folder, m_tableName).isEmpty() || !QFile::rename(building, target)) {
        removeBuilding();
        Fail(QStringLiteral("cannot be created as \"%1\"").arg(target));
    }
}

void TTable::EmptyTable()
{
    CheckWritable(QStringLiteral("Emptying the table"));
    if (Active()) {
        // The pending edit or insert is dropped first, since its table is about to lose all rows.
        if (State() == TDataSetState::dsEdit || State() == TDataSetState::dsInsert) Cancel();
    }
    {
        TFileScope file(*this);
        // The one name fills both places, schema and table. The counter in sqlite_sequence is not
        // touched: if the last number issued was 57, the next row gets 58.
        file.Database->Connection().Exec(QStringLiteral("DELETE FROM %1.%1").arg(QuoteIdentifier(file.Schema)),
                                         Context() + QStringLiteral(", empty"));
    }
    // Comes after the delete, because the rows the cursor knew no longer exist.
    CursorChanged(true);
}

QString TTable::TableVersion()
{
    TFileScope file(*this);
    return ReadTableVersion(file.Database->Connection(), file.Schema, file.Schema, Context());
}

namespace {
// SQLite keeps the counter of every AUTOINCREMENT table in sqlite_sequence of its file; the
// catalogue exists once the file holds such a table.
bool HasSequenceTable(TDbConnection &connection, const QString &schema, const QString &context)
{
    TDbStatement check(
        connection,
        QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE type = 'table' AND name = 'sqlite_sequence'")
            .arg(QuoteIdentifier(schema)),
        context);
    return check.Step();
}
} // namespace

qint64 TTable::AutoIncHighWater()
{
    TFileScope file(*this);
    TDbConnection &connection = file.Database->Connection();
    const QString context = Context() + QStringLiteral(", auto-increment counter");
    // Without this test, preparing the SELECT below would fail on a file that has no such
    // catalogue.
    if (!HasSequenceTable(connection, file.Schema, context)) return 0;
    TDbStatement read(
        connection,
        QStringLiteral("SELECT seq FROM %1.sqlite_sequence WHERE name = ?1").arg(QuoteIdentifier(file.Schema)),
        context);
    read.Bind(1, file.Schema);
    // SQLite adds the counter row with the first insert, so a table never filled has none and
    // yields 0.
    return read.Step() ? read.ColumnInt64(0) : 0;
}

void TTable::RaiseAutoIncHighWater(qint64 Value)
{
    const QString what = QStringLiteral("Raising the auto-increment counter");
    CheckWritable(what);
    TFileScope file(*this);
    TDbConnection &connection = file.Database->Connection();
    const QString context = Context() + QStringLiteral(", ") + what;
    if (!HasSequenceTable(connection, file.Schema, context))
        Fail(what + QStringLiteral(": the table has no auto-increment field"));
    const QString sequence = QStringLiteral("%1.sqlite_sequence").arg(QuoteIdentifier(file.Schema));
    {
        // Raises an existing counter only. With Value 100, a mark of 40 becomes 100 and the next
        // number is 101, while a mark of 150 stays.
        TDbStatement update(
            connection, QStringLiteral("UPDATE %1 SET seq = ?2 WHERE name = ?1 AND seq < ?2").arg(sequence), context);
        update.Bind(1, file.Schema);
        update.Bind(2, QVariant(qlonglong(Value)));
        update.Step();
    }
    // Covers a table that has no counter row yet. The catalogue has no unique key on name, so the
    // NOT EXISTS test is what prevents a second row; after a successful update, or when the mark
    // was already higher, this inserts nothing.
    TDbStatement insert(connection,
                        QStringLiteral("INSERT INTO %1 (name, seq) SELECT ?1, ?2 WHERE NOT EXISTS "
                                       "(SELECT 1 FROM %1 WHERE name = ?1)")
                            .arg(sequence),
                        context);
    insert.Bind(1, file.Schema);
    insert.Bind(2, QVariant(qlonglong(Value)));
    insert.Step();
}
