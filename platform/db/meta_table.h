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

// A text field that leads an index is also found case-insensitively through an index of its
// own: the expression index ostrel_fold("Field") named "ostrel_fold_<field>", on the folding
// function of TDbConnection. It is not one of the table's indexes (ReadIndexDefs leaves it
// out). Makes those of `schema` that are missing; a file made before them works without.
void CreateFoldedIndexes(TDbConnection &connection, const QString &schema, const QString &table,
                         const TFieldDefs &fields, const TIndexDefs &indexes, const QString &context);
// True when `schema` lacks one of them.
bool FoldedIndexesMissing(TDbConnection &connection, const QString &schema, const TFieldDefs &fields,
                          const TIndexDefs &indexes);

// CREATE INDEX for a secondary index of `table` in `schema`.
QString CreateIndexSql(const QString &schema, const QString &table, const TIndexDef &index);

// The declared default of the column "TableVersion" as text; "0" when the table has no such
// column.
QString ReadTableVersion(TDbConnection &connection, const QString &schema, const QString &table,
                         const QString &context);
