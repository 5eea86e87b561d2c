#pragma once

#include "platform/db/field_defs.h"

#include <QString>
#include <QStringList>

class TDbConnection;

// The structure of a table file: one table named after the file, its indexes, and the meta
// table "fielddefs" with one row per field (kind, size, required, position in the primary
// key, label, display width, hidden, default). Columns added by plain SQL, and files without
// the meta table, are read from the columns' declared types.

extern const char *const kMetaTableName;

// Creates the table, its meta rows and its indexes in the main schema of `connection` (a new,
// empty file). The caller runs it inside a transaction. Raises EDatabaseError (starting with
// `context`) for a definition that cannot be built: an empty or repeated name, a kind without
// size, a second auto-increment field, an index on a field that does not exist.
void CreateTableObjects(TDbConnection &connection, const QString &table, const TFieldDefs &fields,
                        const TIndexDefs &indexes, const QString &context);

// True when `schema` holds a table of that name.
bool SchemaHasTable(TDbConnection &connection, const QString &schema, const QString &table);

// The fields in column order; `primaryKey` receives the primary index's field names.
TFieldDefs ReadFieldDefs(TDbConnection &connection, const QString &schema, const QString &table,
                         QStringList &primaryKey, const QString &context);

// The primary index (empty name) first when the table has one, then the secondary indexes in
// the order they were made.
TIndexDefs ReadIndexDefs(TDbConnection &connection, const QString &schema, const QString &table,
                         const QStringList &primaryKey, const QString &context);

// A text field that leads an index is also found case-insensitively through a column of its
// own, "ostrel_fold_<field>", holding the field's text folded with Qt ('' for no text). The
// layer writes it with every value of the field; a plain index serves it, and a plain trigger
// blanks it (NULL) when another program changes the field alone, so the file stays plain
// SQLite for every tool. A search reads a blank value from the field itself. These columns
// and their indexes are no fields or indexes of the table (ReadFieldDefs and ReadIndexDefs
// leave them out).
QString FoldColumnName(const QString &field);
bool IsFoldColumnName(const QString &column);
// What the layer writes into the folded column for a stored value of its field.
QVariant FoldedValue(const QVariant &stored);
// Adds the folded columns, indexes and triggers that `schema` lacks, fills blank values and
// drops the expression indexes on the folding function that earlier files hold. The caller
// runs it inside a transaction.
void UpdateFoldColumns(TDbConnection &connection, const QString &schema, const QString &table, const TFieldDefs &fields,
                       const TIndexDefs &indexes, const QString &context);
// True when UpdateFoldColumns has something to do.
bool FoldColumnsNeedUpdate(TDbConnection &connection, const QString &schema, const QString &table,
                           const TFieldDefs &fields, const TIndexDefs &indexes);
// For each field, its folded column when the file has one that the trigger keeps honest, else
// an empty name.
QStringList FoldColumnsInFile(TDbConnection &connection, const QString &schema, const QString &table,
                              const TFieldDefs &fields);

// CREATE INDEX for a secondary index of `table` in `schema`.
QString CreateIndexSql(const QString &schema, const QString &table, const TIndexDef &index);

// The declared default of the column "TableVersion" as text; "0" when the table has no such
// column.
QString ReadTableVersion(TDbConnection &connection, const QString &schema, const QString &table,
                         const QString &context);
