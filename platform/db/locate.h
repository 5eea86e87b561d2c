#pragma once

#include "platform/db/field_defs.h"

#include <QFlags>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

enum class TLocateOption { loCaseInsensitive = 0x1, loPartialKey = 0x2 };
Q_DECLARE_FLAGS(TLocateOptions, TLocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TLocateOptions)

// One term of a filter: the field equals the value. Terms are joined by "and"; the value
// is bound, never written into SQL.
struct TFilterTerm
{
    QString Field;
    QVariant Value;
};
using TFilterTerms = QList<TFilterTerm>;

// The matching rules of Locate and filters. Case-insensitive matching compares texts folded
// with Qt (so "müller" matches "MÜLLER"); a partial key matches texts that start with it.
// Both apply to text fields only. An empty value matches an empty field; as a partial key it
// matches every row. `wanted` is already in the field's stored form (field_value.h).

// The SQL condition for one field of `table` (quoted and qualified): `column` is the quoted
// column name; the values to bind are appended to `binds` in order of their "?". The
// case-insensitive conditions use the field's folded column (meta_table.h, quoted) and its
// index where the file has one; without, the expression index of an older file that cannot
// be converted (read-only) serves them.
QString MatchSql(const QString &table, const QString &column, TFieldType type, const QVariant &wanted,
                 TLocateOptions options, QVariantList &binds, const QString &foldColumn = QString());
// The same rule on a value in memory.
bool ValueMatches(TFieldType type, const QVariant &stored, const QVariant &wanted, TLocateOptions options);
