/*
 * Creates a table together with a meta table that describes its fields, and reads both back into
 * field and index definitions. What SQLite's own schema cannot express, such as exact kinds,
 * sizes, labels and a primary index beside an auto-increment field, comes from the meta table; the
 * columns that exist and their order come from the table itself. ReadFieldDefs has to run before
 * ReadIndexDefs, which needs the primary key it finds. The rest maintains hidden columns with
 * case-folded copies of text fields that lead an index, for case-insensitive searches; filling
 * them needs the SQL function ostrel_fold on the connection.
 */
#include "platform/db/meta_table.h"

#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/db/field_value.h"
#include "platform/db/sql_text.h"

#include <QHash>
#include <QMap>
#include <QSet>

// The name is fixed and the rows name no table, so one database file describes one table.
const char *const kMetaTableName = "fielddefs";

namespace {
QString MetaName()
{
    return QString::fromLatin1(kMetaTableName);
}

[[noreturn]] void Fail(const QString &context, const QString &cause)
{
    throw EDatabaseError(context + QLatin1String(": ") + cause);
}

// The pointer leads into the caller's list and holds only while that list is unchanged.
const TFieldDef *FindDef(const TFieldDefs &fields, const QString &name)
{
    for (const TFieldDef &def : fields)
        if (def.Name.compare(name, Qt::CaseInsensitive) == 0) return &def;
    return nullptr;
}

// The key under which SQLite's NOCASE collation finds a name: only ASCII letters fold.
QString NoCaseKey(const QString &name)
{
    QString key = name;
    // "ÄB" becomes "Äb", where QString::toLower would give "äb" and so match names that SQLite
    // keeps apart.
    for (QChar &c : key)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + ('a' - 'A'));
    return key;
}

// The options belong to the whole index, so each column gets them: "A;B" with both flags gives A
// COLLATE NOCASE DESC, B COLLATE NOCASE DESC. SQLite's grammar wants COLLATE before DESC.
QString IndexColumns(const TIndexDef &index)
{
    QStringList columns;
    for (const QString &name : SplitFieldNames(index.Fields)) {
        QString column = QuoteIdentifier(name);
        if (index.Options.testFlag(TIndexOption::ixCaseInsensitive)) column += QLatin1String(" COLLATE NOCASE");
        if (index.Options.testFlag(TIndexOption::ixDescending)) column += QLatin1String(" DESC");
        columns << column;
    }
    return columns.join(QLatin1String(", "));
}

void CheckIndexFields(const TFieldDefs &fields, const TIndexDef &index, const QString &context)
{
    const QStringList names = SplitFieldNames(index.Fields);
    if (names.isEmpty()) Fail(context, QStringLiteral("index \"%1\" has no fields").arg(index.Name));
    for (const QString &name : names)
        if (!FindDef(fields, name))
            Fail(context, QStringLiteral("index \"%1\" names the field \"%2\", which the table does not have")
                              .arg(index.Name, name));
}

// The text fields that lead an index, each once.
QStringList FoldedFields(const TFieldDefs &fields, const TIndexDefs &indexes)
{
    // Primary and secondary indexes count alike, with or without ixCaseInsensitive. Indexes on
    // "Name;City" and "NAME" give one entry, spelled as the field definition spells it; City gets
    // none, as it leads no index.
    QStringList names;
    for (const TIndexDef &index : indexes) {
        const QStringList keys = SplitFieldNames(index.Fields);
        const TFieldDef *def = keys.isEmpty() ? nullptr : FindDef(fields, keys.first());
        if (def && IsTextType(def->DataType) && !names.contains(def->Name, Qt::CaseInsensitive)) names << def->Name;
    }
    return names;
}

const QLatin1String kFoldPrefix("ostrel_fold_");

// The expression index on the folding function that files of earlier versions hold.
QString ExpressionIndexName(const QString &field)
{
    // The same text as FoldColumnName gives, but here it names an index and there a column. The
    // index on the folded column has the suffix "_index", so the two indexes can be told apart by
    // name.
    return kFoldPrefix + field.toLower();
}

QString FoldIndexName(const QString &field)
{
    return FoldColumnName(field) + QLatin1String("_index");
}

QString FoldTriggerName(const QString &field)
{
    return FoldColumnName(field) + QLatin1String("_blank");
}

// The schema name is written into the SQL, since SQLite binds values and not identifiers; type and
// name are bound. The answer is whether a first row exists.
bool SchemaHasObject(TDbConnection &connection, const QString &schema, const char *type, const QString &name)
{
    TDbStatement query(connection,
                       QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE type = ?1 AND name = ?2 COLLATE NOCASE")
                           .arg(QuoteIdentifier(schema)));
    query.Bind(1, QString::fromLatin1(type));
    query.Bind(2, name);
    return query.Step();
}

bool SchemaHasColumn(TDbConnection &connection, const QString &schema, const QString &table, const QString &column)
{
    TDbStatement query(connection,
                       QStringLiteral("SELECT 1 FROM pragma_table_info(?1, ?2) WHERE name = ?3 COLLATE NOCASE"));
    query.Bind(1, table);
    query.Bind(2, schema);
    query.Bind(3, column);
    return query.Step();
}

// The SQL names the folded column, so the caller must first know that it exists. One NULL is
// enough for the answer, hence LIMIT 1.
bool HasBlankFolds(TDbConnection &connection, const QString &schema, const QString &table, const QString &field)
{
    TDbStatement query(
        connection, QStringLiteral("SELECT 1 FROM %1.%2 WHERE %3 IS NULL LIMIT 1")
                        .arg(QuoteIdentifier(schema), QuoteIdentifier(table), QuoteIdentifier(FoldColumnName(field))));
    return query.Step();
}

// Follows SQLite's affinity rules, where the order of the tests matters: a type containing both
// "INT" and "CHAR" is an integer. VARCHAR(20) becomes a memo, so its length is not enforced as a
// size, and names such as NUMERIC or DATE fall through to ftFloat.
TFieldType TypeFromDeclaration(const QString &declared)
{
    const QString type = declared.toUpper();
    if (type.contains(QLatin1String("INT"))) return TFieldType::ftInteger;
    if (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("CLOB")) ||
        type.contains(QLatin1String("TEXT")))
        return TFieldType::ftMemo;
    if (type.isEmpty() || type.contains(QLatin1String("BLOB"))) return TFieldType::ftBlob;
    return TFieldType::ftFloat;
}
} // namespace

// Names, kinds, sizes and indexes are checked before the first SQL statement, so a definition
// refused by these checks leaves the database untouched. Then come the table, the meta table with
// its rows, the secondary indexes and last the folded columns, which need the table in place.
void CreateTableObjects(TDbConnection &connection, const QString &table, const TFieldDefs &fields,
                        const TIndexDefs &indexes, const QString &context)
{
    if (fields.isEmpty()) Fail(context, QStringLiteral("the table has no fields"));
    QSet<QString> names;
    const TFieldDef *autoInc = nullptr;
    for (const TFieldDef &def : fields) {
        const QString key = def.Name.toLower();
        if (def.Name.trimmed().isEmpty()) Fail(context, QStringLiteral("a field has no name"));
        // These are SQLite's own names for the row number. A field with one of them would hide it,
        // and the folding trigger and the conditions of MatchSql find rows by rowid.
        if (key == QLatin1String("rowid") || key == QLatin1String("oid") || key == QLatin1String("_rowid_"))
            Fail(context, QStringLiteral("\"%1\" is no name for a field").arg(def.Name));
        // Compared in lower case, because SQLite takes "Name" and "NAME" for the same column.
        if (names.contains(key)) Fail(context, QStringLiteral("the field \"%1\" is defined twice").arg(def.Name));
        names.insert(key);
        if (def.DataType == TFieldType::ftUnknown)
            Fail(context, QStringLiteral("the field \"%1\" has no kind").arg(def.Name));
        if ((def.DataType == TFieldType::ftString || def.DataType == TFieldType::ftBytes) && def.Size <= 0)
            Fail(context, QStringLiteral("the field \"%1\" needs a size").arg(def.Name));
        if (def.DataType == TFieldType::ftAutoInc) {
            // SQLite accepts AUTOINCREMENT only on the table's single INTEGER PRIMARY KEY column.
            if (autoInc) Fail(context, QStringLiteral("the table has more than one auto-increment field"));
            autoInc = &def;
        }
    }

    const TIndexDef *primary = nullptr;
    QSet<QString> indexNames;
    for (const TIndexDef &index : indexes) {
        CheckIndexFields(fields, index, context);
        if (index.Options.testFlag(TIndexOption::ixPrimary)) {
            if (primary) Fail(context, QStringLiteral("the table has more than one primary index"));
            primary = &index;
            // The primary index needs no name, since it becomes part of CREATE TABLE and not an
            // index statement of its own.
            continue;
        }
        if (index.Name.trimmed().isEmpty()) Fail(context, QStringLiteral("a secondary index has no name"));
        if (indexNames.contains(index.Name.toLower()))
            Fail(context, QStringLiteral("the index \"%1\" is defined twice").arg(index.Name));
        indexNames.insert(index.Name.toLower());
    }
    const QStringList primaryFields = primary ? SplitFieldNames(primary->Fields) : QStringList();

    QStringList columns;
    for (const TFieldDef &def : fields) {
        QString column = QuoteIdentifier(def.Name) + QLatin1Char(' ');
        if (def.DataType == TFieldType::ftAutoInc) {
            column += QLatin1String("INTEGER PRIMARY KEY AUTOINCREMENT");
        } else {
            column += FieldTypeAffinity(def.DataType);
            if (def.Required) column += QLatin1String(" NOT NULL");
            // The default goes through the same conversion as a field value, so "abcd" for a
            // string field of size 3 is declared as "abc". A null default writes no DEFAULT
            // clause.
            const QVariant value = ToFieldValue(def.DataType, def.Size, def.Default,
                                                context + QStringLiteral(", default of field \"%1\"").arg(def.Name));
            if (!value.isNull()) column += QLatin1String(" DEFAULT ") + SqlLiteral(value);
        }
        columns << column;
    }
    // True when the primary index is just the auto-increment field, whose column clause already
    // declares the key; a second declaration would make SQLite refuse the table.
    const bool keyIsAutoInc =
        autoInc && primaryFields.size() == 1 && primaryFields[0].compare(autoInc->Name, Qt::CaseInsensitive) == 0;
    // A table can have one PRIMARY KEY, and an auto-increment field takes it. With Id as
    // auto-increment and a primary index on "Code", Code becomes UNIQUE here and its role as the
    // key is kept in KeyPos.
    if (primary && !keyIsAutoInc)
        columns << (autoInc ? QStringLiteral("UNIQUE (%1)") : QStringLiteral("PRIMARY KEY (%1)"))
                       .arg(IndexColumns(*primary));

    connection.Exec(
        QStringLiteral("CREATE TABLE %1 (%2)").arg(QuoteIdentifier(table), columns.join(QLatin1String(", "))), context);
    // Dflt has no declared type, so SQLite stores each default as it is bound: the text "007"
    // stays a text and does not turn into 7.
    connection.Exec(QStringLiteral("CREATE TABLE %1 (\"FieldNo\" INTEGER PRIMARY KEY, \"Name\" TEXT NOT NULL, "
                                   "\"Kind\" TEXT NOT NULL, \"Size\" INTEGER NOT NULL DEFAULT 0, "
                                   "\"Required\" INTEGER NOT NULL DEFAULT 0, \"KeyPos\" INTEGER NOT NULL DEFAULT 0, "
                                   "\"Label\" TEXT, \"Width\" INTEGER NOT NULL DEFAULT 0, "
                                   "\"Hidden\" INTEGER NOT NULL DEFAULT 0, \"Dflt\")")
                        .arg(QuoteIdentifier(MetaName())),
                    context);
    TDbStatement insert(connection,
                        QStringLiteral("INSERT INTO %1 (\"FieldNo\", \"Name\", \"Kind\", \"Size\", \"Required\", "
                                       "\"KeyPos\", \"Label\", \"Width\", \"Hidden\", \"Dflt\") "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                            .arg(QuoteIdentifier(MetaName())),
                        context);
    for (int i = 0; i < fields.size(); ++i) {
        const TFieldDef &def = fields[i];
        int keyPos = 0;
        // KeyPos counts from 1 in the order of the primary index, and 0 means not in the key. For
        // "B;A", B gets 1 and A gets 2.
        for (int k = 0; k < primaryFields.size(); ++k)
            if (primaryFields[k].compare(def.Name, Qt::CaseInsensitive) == 0) keyPos = k + 1;
        // A statement has to be reset before it can run again. Each pass binds all ten values, so
        // nothing is left over from the previous field.
        insert.Reset();
        insert.Bind(1, i + 1);
        insert.Bind(2, def.Name);
        insert.Bind(3, FieldTypeName(def.DataType));
        insert.Bind(4, def.Size);
        // An auto-increment field is recorded as required although its column clause has no NOT
        // NULL.
        insert.Bind(5, def.Required || def.DataType == TFieldType::ftAutoInc ? 1 : 0);
        insert.Bind(6, keyPos);
        insert.Bind(7, def.DisplayLabel.isEmpty() ? QVariant() : QVariant(def.DisplayLabel));
        insert.Bind(8, def.DisplayWidth);
        insert.Bind(9, def.Hidden ? 1 : 0);
        insert.Bind(10, ToFieldValue(def.DataType, def.Size, def.Default, context));
        insert.Step();
    }
    // The primary index is already part of the table's own SQL, so only the others are created
    // here.
    for (const TIndexDef &index : indexes)
        if (!index.Options.testFlag(TIndexOption::ixPrimary))
            connection.Exec(CreateIndexSql(QStringLiteral("main"), table, index), context);
    UpdateFoldColumns(connection, QStringLiteral("main"), table, fields, indexes, context);
}

QString FoldColumnName(const QString &field)
{
    return kFoldPrefix + field.toLower();
}

// The prefix alone decides, whether or not a matching field exists. ReadFieldDefs leaves out such
// columns, and ReadIndexDefs leaves out indexes on them.
bool IsFoldColumnName(const QString &column)
{
    return column.startsWith(kFoldPrefix, Qt::CaseInsensitive);
}

// The value to store beside a field in its folded column: "MÜLLER" gives "müller". It must agree
// with ostrel_fold, since searches compare the two.
QVariant FoldedValue(const QVariant &stored)
{
    // A null field still gets a text, because NULL in the folded column means that the value is
    // blank and has to be filled again.
    if (stored.isNull()) return QString(QLatin1String(""));
    if (stored.metaType().id() == QMetaType::QString) return stored.toString().toCaseFolded();
    return stored;
}

// Can be repeated: each step creates, drops or fills only what is missing, outdated or blank, so
// it converts an older file and also refills rows that another program changed. The file must be
// writable. FoldColumnsNeedUpdate tells beforehand whether there is anything to do.
void UpdateFoldColumns(TDbConnection &connection, const QString &schema, const QString &table, const TFieldDefs &fields,
                       const TIndexDefs &indexes, const QString &context)
{
    const QString s = QuoteIdentifier(schema);
    const QString t = QuoteIdentifier(table);
    for (const QString &field : FoldedFields(fields, indexes)) {
        const QString column = QuoteIdentifier(FoldColumnName(field));
        const QString f = QuoteIdentifier(field);
        if (SchemaHasObject(connection, schema, "index", ExpressionIndexName(field)))
            connection.Exec(QStringLiteral("DROP INDEX %1.%2").arg(s, QuoteIdentifier(ExpressionIndexName(field))),
                            context);
        // SQLite has no IF NOT EXISTS for a new column, hence the question first. Existing rows
        // start with NULL in it, which is just what the UPDATE below looks for.
        if (!SchemaHasColumn(connection, schema, table, FoldColumnName(field)))
            connection.Exec(QStringLiteral("ALTER TABLE %1.%2 ADD COLUMN %3").arg(s, t, column), context);
        // Filled here with the same folding the layer writes, by a function of this connection
        // that the file itself never names.
        connection.Exec(
            QStringLiteral("UPDATE %1.%2 SET %3 = coalesce(ostrel_fold(%4), '') WHERE %3 IS NULL").arg(s, t, column, f),
            context);
        // SQLite takes the schema before the index name and not before the table, which has to lie
        // in the same schema.
        connection.Exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1.%2 ON %3 (%4)")
                            .arg(s, QuoteIdentifier(FoldIndexName(field)), t, column),
                        context);
        // Another program that changes the field leaves the folded value blank; the layer writes
        // both in one statement, so its own change differs in the folded value.
        connection.Exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1.%2 AFTER UPDATE OF %4 ON %3 FOR EACH ROW "
                                       "WHEN NEW.%5 IS OLD.%5 AND NEW.%4 IS NOT OLD.%4 "
                                       "BEGIN UPDATE %3 SET %5 = NULL WHERE rowid = NEW.rowid; END")
                            .arg(s, QuoteIdentifier(FoldTriggerName(field)), t, f, column),
                        context);
    }
}

// Asks for the same things that UpdateFoldColumns would change, without writing. The test for
// blank values comes last because it reads the folded column, whose existence the earlier tests
// establish.
bool FoldColumnsNeedUpdate(TDbConnection &connection, const QString &schema, const QString &table,
                           const TFieldDefs &fields, const TIndexDefs &indexes)
{
    for (const QString &field : FoldedFields(fields, indexes)) {
        if (SchemaHasObject(connection, schema, "index", ExpressionIndexName(field))) return true;
        if (!SchemaHasColumn(connection, schema, table, FoldColumnName(field))) return true;
        if (!SchemaHasObject(connection, schema, "index", FoldIndexName(field))) return true;
        if (!SchemaHasObject(connection, schema, "trigger", FoldTriggerName(field))) return true;
        if (HasBlankFolds(connection, schema, table, field)) return true;
    }
    return false;
}

// The result runs parallel to `fields`: entry i is the folded column of fields[i], or an empty
// string where it has none to use. MatchSql takes an empty name as the sign to fold the field
// itself.
QStringList FoldColumnsInFile(TDbConnection &connection, const QString &schema, const QString &table,
                              const TFieldDefs &fields)
{
    QStringList columns;
    bool anyText = false;
    for (const TFieldDef &def : fields)
        anyText = anyText || IsTextType(def.DataType);
    // One look at the file's columns and triggers serves every field: a table is opened often,
    // and a statement per field made that the most of its cost.
    QSet<QString> fileColumns, triggers;
    // A table without text fields cannot have a usable folded column, so no statement is run for
    // it.
    if (anyText) {
        TDbStatement info(connection, QStringLiteral("SELECT name FROM pragma_table_info(?1, ?2)"));
        info.Bind(1, table);
        info.Bind(2, schema);
        while (info.Step())
            fileColumns.insert(NoCaseKey(info.Column(0).toString()));
        TDbStatement objects(
            connection,
            QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'trigger'").arg(QuoteIdentifier(schema)));
        while (objects.Step())
            triggers.insert(NoCaseKey(objects.Column(0).toString()));
    }
    for (const TFieldDef &def : fields) {
        // The trigger is required as well as the column: without it a change by another program
        // could leave an outdated folded value that looks valid. The index is not asked for, since
        // it affects speed and not the result.
        const bool usable = IsTextType(def.DataType) && fileColumns.contains(NoCaseKey(FoldColumnName(def.Name))) &&
                            triggers.contains(NoCaseKey(FoldTriggerName(def.Name)));
        columns << (usable ? FoldColumnName(def.Name) : QString());
    }
    return columns;
}

bool SchemaHasTable(TDbConnection &connection, const QString &schema, const QString &table)
{
    TDbStatement query(connection,
                       QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE")
                           .arg(QuoteIdentifier(schema)));
    query.Bind(1, table);
    return query.Step();
}

// Goes through the columns the table really has and looks each one up in the meta rows. A meta row
// without a column is ignored, and a column without a usable meta row is described from its SQL
// declaration. `primaryKey` is overwritten with the key's fields in key order.
TFieldDefs ReadFieldDefs(TDbConnection &connection, const QString &schema, const QString &table,
                         QStringList &primaryKey, const QString &context)
{
    struct TMetaRow
    {
        TFieldDef Def;
        int KeyPos = 0;
    };
    QHash<QString, TMetaRow> meta;
    // A file without the meta table can be read too; then `meta` stays empty and the declarations
    // decide alone.
    if (SchemaHasTable(connection, schema, MetaName())) {
        TDbStatement rows(connection,
                          QStringLiteral("SELECT \"Name\", \"Kind\", \"Size\", \"Required\", \"KeyPos\", \"Label\", "
                                         "\"Width\", \"Hidden\", \"Dflt\" FROM %1.%2")
                              .arg(QuoteIdentifier(schema), QuoteIdentifier(MetaName())),
                          context);
        while (rows.Step()) {
            TMetaRow row;
            row.Def.Name = rows.Column(0).toString();
            row.Def.DataType = FieldTypeFromName(rows.Column(1).toString());
            row.Def.Size = rows.Column(2).toInt();
            row.Def.Required = rows.Column(3).toInt() != 0;
            row.KeyPos = rows.Column(4).toInt();
            row.Def.DisplayLabel = rows.Column(5).toString();
            row.Def.DisplayWidth = rows.Column(6).toInt();
            row.Def.Hidden = rows.Column(7).toInt() != 0;
            row.Def.Default = FromStoredValue(row.Def.DataType, rows.Column(8));
            // Keyed in lower case to match the lookup below, so the two spellings of a name may
            // differ in case.
            meta.insert(row.Def.Name.toLower(), row);
        }
    }

    bool autoIncrement = false;
    {
        TDbStatement sql(
            connection,
            QStringLiteral("SELECT sql FROM %1.sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE")
                .arg(QuoteIdentifier(schema)),
            context);
        sql.Bind(1, table);
        if (sql.Step())
            autoIncrement = sql.Column(0).toString().contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
    }

    TFieldDefs fields;
    // Maps from key position to name; QMap keeps its keys sorted, so values() gives the fields in
    // key order whatever order the columns have.
    QMap<int, QString> metaKey, declaredKey;
    TDbStatement info(connection,
                      QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?1, ?2) "
                                     "ORDER BY cid"),
                      context);
    info.Bind(1, table);
    info.Bind(2, schema);
    while (info.Step()) {
        const QString name = info.Column(0).toString();
        if (IsFoldColumnName(name)) continue;
        const auto found = meta.constFind(name.toLower());
        TFieldDef def;
        // A kind that FieldTypeFromName does not know counts like a missing row, and the
        // declaration decides.
        if (found != meta.constEnd() && found->Def.DataType != TFieldType::ftUnknown) {
            def = found->Def;
            // The spelling of the table wins over that of the meta row.
            def.Name = name;
            if (found->KeyPos > 0) metaKey.insert(found->KeyPos, name);
        } else {
            def.Name = name;
            def.DataType = TypeFromDeclaration(info.Column(1).toString());
            const int pk = info.Column(4).toInt();
            // AUTOINCREMENT is possible only on a single-column key, so the column with pk 1 must
            // be the one that has it.
            if (pk == 1 && autoIncrement && def.DataType == TFieldType::ftInteger) def.DataType = TFieldType::ftAutoInc;
            def.Required = info.Column(2).toInt() != 0;
            def.Default = FromStoredValue(def.DataType, ParseSqlLiteral(info.Column(3).toString()));
        }
        if (info.Column(4).toInt() > 0) declaredKey.insert(info.Column(4).toInt(), name);
        fields << def;
    }
    // With Id as auto-increment and a primary index on "Code", SQLite declares Id as the key while
    // the meta rows name Code; the meta rows win. If they name no key, the result is empty even
    // though SQLite has one.
    primaryKey = meta.isEmpty() ? declaredKey.values() : metaKey.values();
    return fields;
}

// The primary index comes first, without a name, built from the key that ReadFieldDefs found.
// Indexes that SQLite makes itself for UNIQUE and PRIMARY KEY clauses have no SQL in sqlite_master
// and are left out, so the key is not listed twice.
TIndexDefs ReadIndexDefs(TDbConnection &connection, const QString &schema, const QString &table,
                         const QStringList &primaryKey, const QString &context)
{
    TIndexDefs indexes;
    if (!primaryKey.isEmpty())
        indexes << TIndexDef{QString(), primaryKey.join(QLatin1Char(';')),
                             TIndexOptions(TIndexOption::ixPrimary) | TIndexOption::ixUnique};
    TDbStatement list(connection,
                      QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'index' AND tbl_name = ? COLLATE "
                                     "NOCASE AND sql IS NOT NULL ORDER BY rowid")
                          .arg(QuoteIdentifier(schema)),
                      context);
    list.Bind(1, table);
    QSet<QString> uniqueNames;
    {
        // sqlite_master has no column for uniqueness, so the names of the unique indexes are
        // collected beforehand.
        TDbStatement unique(
            connection, QStringLiteral("SELECT name FROM pragma_index_list(?1, ?2) WHERE \"unique\" <> 0"), context);
        unique.Bind(1, table);
        unique.Bind(2, schema);
        while (unique.Step())
            uniqueNames.insert(unique.Column(0).toString());
    }
    while (list.Step()) {
        TIndexDef index;
        index.Name = list.Column(0).toString();
        if (uniqueNames.contains(index.Name)) index.Options |= TIndexOption::ixUnique;
        // key = 1 keeps the indexed columns and drops the row number that SQLite appends to an
        // index.
        TDbStatement columns(connection,
                             QStringLiteral("SELECT name, \"desc\", coll FROM pragma_index_xinfo(?1, ?2) WHERE key = 1 "
                                            "ORDER BY seqno"),
                             context);
        columns.Bind(1, index.Name);
        columns.Bind(2, schema);
        QStringList names;
        bool expression = false;
        while (columns.Step()) {
            // A key part that is an expression has no column name and comes back as NULL.
            if (columns.Column(0).isNull() || IsFoldColumnName(columns.Column(0).toString())) expression = true;
            names << columns.Column(0).toString();
            // The options hold for the index as a whole, so one descending column is enough to
            // mark it, and likewise one NOCASE column below.
            if (columns.Column(1).toInt() != 0) index.Options |= TIndexOption::ixDescending;
            if (columns.Column(2).toString().compare(QLatin1String("NOCASE"), Qt::CaseInsensitive) == 0)
                index.Options |= TIndexOption::ixCaseInsensitive;
        }
        // Not one that a field list can describe, or the index of a folded column.
        if (expression || names.isEmpty()) continue;
        index.Fields = names.join(QLatin1Char(';'));
        indexes << index;
    }
    return indexes;
}

QString CreateIndexSql(const QString &schema, const QString &table, const TIndexDef &index)
{
    // A unique index ByName on Name that ignores case gives, quotes left out, CREATE UNIQUE INDEX
    // main.ByName ON T (Name COLLATE NOCASE). All parts go into one arg call, which replaces them
    // in a single pass, so a "%1" inside a name is not filled in again.
    return QStringLiteral("CREATE %1INDEX %2.%3 ON %4 (%5)")
        .arg(index.Options.testFlag(TIndexOption::ixUnique) ? QStringLiteral("UNIQUE ") : QString(),
             QuoteIdentifier(schema), QuoteIdentifier(index.Name), QuoteIdentifier(table), IndexColumns(index));
}

// The version is kept as the default of a column called TableVersion, so it is read from the
// schema without touching a row. A table without that column has version "0".
QString ReadTableVersion(TDbConnection &connection, const QString &schema, const QString &table, const QString &context)
{
    TDbStatement info(connection,
                      QStringLiteral("SELECT dflt_value FROM pragma_table_info(?1, ?2) WHERE name = 'TableVersion' "
                                     "COLLATE NOCASE"),
                      context);
    info.Bind(1, table);
    info.Bind(2, schema);
    if (!info.Step()) return QStringLiteral("0");
    return ParseSqlLiteral(info.Column(0).toString()).toString();
}
