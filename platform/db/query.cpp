/*
 * Runs one SQL statement over the table files of an alias folder and, for Open, keeps its result
 * in memory. SetSQL makes the parameter list from the text. ExecSQL and InternalOpen both build a
 * TRun, which attaches the files, prepares the statement and binds the values, and which undoes
 * this when it goes out of scope. InternalOpen copies the rows into m_rows before that happens, so
 * the row methods below need neither the statement nor the files and use the row's index as its
 * key.
 */
#include "platform/db/query.h"

#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/field_value.h"
#include "platform/db/meta_table.h"
#include "platform/db/session.h"
#include "platform/db/sql_text.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

// A null value also counts as assigned, which lets BindParameters tell a NULL given on purpose
// from a parameter nobody set.
void TParam::SetValue(const QVariant &value)
{
    m_value = value;
    m_assigned = true;
}

// One run of the statement: the alias's connection, the table files the text names
// attached, the statement prepared with its parameters bound.
class TQuery::TRun
{
public:
    explicit TRun(TQuery &query) : m_query(query)
    {
        if (query.m_sql.trimmed().isEmpty()) query.Fail(QStringLiteral("no SQL text given"));
        Database = query.SessionRef().OpenDatabase(query.m_alias);
        // A constructor that throws gets no destructor call, so the catch block has to do the same
        // clean-up itself. Without it a syntax error or a missing parameter would leave the files
        // attached.
        try {
            AttachNamedTables();
            Statement = std::make_unique<TDbStatement>(Database->Connection(), query.m_sql, query.Context());
            BindParameters();
        } catch (...) {
            Statement.reset();
            ReleaseTables();
            throw;
        }
    }
    ~TRun()
    {
        // The statement goes before the schemas, because SQLite refuses to detach a database that
        // a running statement still uses.
        Statement.reset();
        ReleaseTables();
    }
    TRun(const TRun &) = delete;
    TRun &operator=(const TRun &) = delete;

    std::shared_ptr<TDatabase> Database;
    std::unique_ptr<TDbStatement> Statement;

private:
    void AttachNamedTables()
    {
        QHash<QString, QString> files; // table name -> file name
        const QDir folder(Database->Folder());
        for (const QString &entry : folder.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
            const QFileInfo info(entry);
            if (info.suffix().compare(QLatin1String("db"), Qt::CaseInsensitive) != 0) continue;
            const QString table = info.completeBaseName().toLower();
            // Where file names differ only in case, the one with a lower-case suffix wins,
            // whatever the listing order: "Patients.DB" and "patients.db" share the key
            // "patients", and "patients.db" is kept.
            if (!files.contains(table) || entry == info.completeBaseName() + QLatin1String(".db"))
                files.insert(table, entry);
        }
        QStringList seen;
        // The scan also yields keywords and column names; only words that match a file count. A
        // column named like a table file therefore attaches that file too.
        for (const QString &identifier : ScanSql(m_query.m_sql).Identifiers) {
            const QString table = identifier.toLower();
            if (seen.contains(table) || !files.contains(table)) continue;
            seen << table;
            // Noted right after each Attach, so if a later one throws, the schemas attached so far
            // are still released, once each.
            m_schemas << Database->Attach(files.value(table));
        }
    }

    void ReleaseTables()
    {
        for (const QString &schema : m_schemas)
            Database->Release(schema);
        m_schemas.clear();
    }

    void BindParameters()
    {
        // SQLite numbers parameters from 1 and gives a repeated :name a single number. It treats
        // :N and :n as two, while ScanSql lists them once; the case-insensitive FindParam gives
        // both the same value.
        for (int i = 1; i <= Statement->ParameterCount(); ++i) {
            const QString name = Statement->ParameterName(i);
            // SQLite would also accept ?, @name and $name, but ScanSql makes no TParam for those,
            // so they are refused with a clear message.
            if (!name.startsWith(QLatin1Char(':')))
                m_query.Fail(
                    QStringLiteral("parameters are written :name, not \"%1\"").arg(name.isEmpty() ? "?" : name));
            TParam *param = m_query.FindParam(name.mid(1));
            if (!param || !param->Assigned())
                m_query.Fail(QStringLiteral("no value for parameter \"%1\"").arg(name.mid(1)));
            Statement->Bind(i, param->Value());
        }
    }

    TQuery &m_query;
    QStringList m_schemas;
};

TQuery::TQuery(TSession *session) : m_session(session) {}

TQuery::~TQuery()
{
    // Has to happen here: once the base destructor runs, this class's InternalClose can no longer
    // be reached.
    Close();
}

TSession &TQuery::SessionRef() const
{
    return m_session ? *m_session : Session();
}

QString TQuery::Context() const
{
    return QStringLiteral("Query on alias \"%1\"").arg(m_alias);
}

void TQuery::SetDatabaseName(const QString &alias)
{
    if (Active()) Fail(QStringLiteral("changing the alias needs the query closed"));
    m_alias = alias;
}

void TQuery::SetSQL(const QString &sql)
{
    Close(); // as the runtime's query did
    m_sql = sql;
    // The new list is built beside the old one because FindParam still searches m_params for
    // values to carry over.
    std::vector<std::unique_ptr<TParam>> params;
    for (const QString &name : ScanSql(sql).Parameters) {
        auto param = std::make_unique<TParam>(name);
        if (TParam *old = FindParam(name); old && old->Assigned()) param->SetValue(old->Value());
        params.push_back(std::move(param));
    }
    // Destroys the old TParam objects, so references and pointers got from Params, FindParam or
    // ParamByName before this call are dead afterwards.
    m_params = std::move(params);
}

TParam &TQuery::Params(int index)
{
    if (index < 0 || index >= ParamCount())
        Fail(QStringLiteral("parameter index %1 out of range (0 to %2)").arg(index).arg(ParamCount() - 1));
    return *m_params[size_t(index)];
}

TParam *TQuery::FindParam(const QString &name)
{
    for (const auto &param : m_params)
        if (param->Name().compare(name, Qt::CaseInsensitive) == 0) return param.get();
    return nullptr;
}

TParam &TQuery::ParamByName(const QString &name)
{
    TParam *param = FindParam(name);
    if (!param) Fail(QStringLiteral("parameter \"%1\" not found").arg(name));
    return *param;
}

void TQuery::ExecSQL()
{
    if (Active()) Close();
    TRun run(*this);
    // SQLite does the work while stepping, so the statement is run to its end; any rows it yields
    // are dropped.
    while (run.Statement->Step()) {
    }
    // SQLite's change count stays at that of the last writing statement, so a statement that only
    // reads would report an older number; it gets 0 instead.
    m_rowsAffected = run.Statement->ReadOnly() ? 0 : run.Database->Connection().Changes();
}

namespace {
TFieldType TypeOfValue(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::LongLong: return TFieldType::ftInteger;
    case QMetaType::Double: return TFieldType::ftFloat;
    case QMetaType::QByteArray: return TFieldType::ftBlob;
    default: return TFieldType::ftString;
    }
}

// Follows the order of SQLite's affinity rules, where INT is tested first. "VARCHAR(20)" gives a
// string and "NUMERIC" falls through to float. An empty declaration, as an expression has, stays
// unknown so that the values can decide.
TFieldType TypeOfDeclaration(const QString &declared)
{
    const QString type = declared.toUpper();
    if (type.isEmpty()) return TFieldType::ftUnknown;
    if (type.contains(QLatin1String("INT"))) return TFieldType::ftInteger;
    if (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("CLOB")) ||
        type.contains(QLatin1String("TEXT")))
        return TFieldType::ftString;
    if (type.contains(QLatin1String("BLOB"))) return TFieldType::ftBlob;
    return TFieldType::ftFloat;
}
} // namespace

TFieldDefs TQuery::InternalOpen()
{
    TRun run(*this);
    TDbStatement &statement = *run.Statement;
    // Tested before the first Step, so a statement without result columns is refused before it has
    // changed anything.
    if (statement.ColumnCount() == 0) Fail(QStringLiteral("the statement returns no rows; use ExecSQL"));
    // The folded columns of a table's file are the layer's own, no fields ("select *").
    std::vector<int> shown;
    for (int c = 0; c < statement.ColumnCount(); ++c) {
        const QString schema = statement.ColumnOriginSchema(c);
        const bool attached = !schema.isEmpty() && schema != QLatin1String("main") && schema != QLatin1String("temp");
        // Judged by the origin name, so an alias in the SELECT does not bring a folded column
        // back. With ID, Name, Name's folded column and City, shown becomes 0, 1, 3, and result
        // column 2 reads statement column 3.
        if (!(attached && IsFoldColumnName(statement.ColumnOriginName(c)))) shown.push_back(c);
    }
    const int columns = int(shown.size());
    std::vector<std::vector<QVariant>> stored;
    while (statement.Step()) {
        std::vector<QVariant> row(static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c)
            row[size_t(c)] = statement.Column(shown[size_t(c)]);
        stored.push_back(std::move(row));
    }

    // A column taken straight from a table keeps that field's definition (a date stays a
    // date); any other takes its kind from its declared type or its values.
    QHash<QString, TFieldDefs> tableDefs;
    TFieldDefs defs;
    for (int c = 0; c < columns; ++c) {
        TFieldDef def;
        const int column = shown[size_t(c)];
        const QString schema = statement.ColumnOriginSchema(column);
        const QString origin = statement.ColumnOriginName(column);
        if (!schema.isEmpty() && !origin.isEmpty() && schema != QLatin1String("main") &&
            schema != QLatin1String("temp")) {
            // One file holds one table, so the schema is enough as the key and the definitions are
            // read once per file.
            if (!tableDefs.contains(schema)) {
                QStringList primaryKey;
                tableDefs.insert(schema, ReadFieldDefs(run.Database->Connection(), schema,
                                                       statement.ColumnOriginTable(column), primaryKey, Context()));
            }
            for (const TFieldDef &candidate : tableDefs.value(schema))
                if (candidate.Name.compare(origin, Qt::CaseInsensitive) == 0) def = candidate;
        }
        if (def.DataType == TFieldType::ftUnknown) {
            def = TFieldDef();
            def.DataType = TypeOfDeclaration(statement.ColumnDeclType(column));
            // The first value that is not null decides. A column with no rows or only nulls ends
            // up as a string.
            for (size_t r = 0; r < stored.size() && def.DataType == TFieldType::ftUnknown; ++r)
                if (!stored[r][size_t(c)].isNull()) def.DataType = TypeOfValue(stored[r][size_t(c)]);
            if (def.DataType == TFieldType::ftUnknown) def.DataType = TFieldType::ftString;
        }
        // No rows are added to a query result, so numbering, required and default mean nothing
        // here and are dropped from the copied definition.
        if (def.DataType == TFieldType::ftAutoInc) def.DataType = TFieldType::ftInteger;
        def.Name = statement.ColumnName(column);
        def.Required = false;
        def.Default = QVariant();
        defs << def;
    }
    // Conversion waits until the kinds are settled, since FromStoredValue needs the field's final
    // kind, and that may depend on a value in a late row.
    m_rows.clear();
    m_rows.reserve(stored.size());
    for (std::vector<QVariant> &row : stored) {
        for (int c = 0; c < columns; ++c)
            row[size_t(c)] = FromStoredValue(defs[c].DataType, row[size_t(c)]);
        m_rows.push_back(std::move(row));
    }
    return defs;
}

void TQuery::InternalClose()
{
    m_rows.clear();
}

// Key and position are the same number here, so this is just a range check; -1 means there is no
// such row.
int TQuery::InternalPositionOf(qint64 key)
{
    return key >= 0 && key < qint64(m_rows.size()) ? int(key) : -1;
}

// The caller provides values with room for at least as many entries as the result has fields.
bool TQuery::InternalLoadRow(qint64 key, std::vector<QVariant> &values)
{
    if (key < 0 || key >= qint64(m_rows.size())) return false;
    const std::vector<QVariant> &row = m_rows[size_t(key)];
    for (size_t i = 0; i < row.size(); ++i)
        values[i] = row[i];
    return true;
}
