#pragma once

#include <QFlags>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// The kinds of field a table holds, and how each is stored:
//   ftAutoInc                         INTEGER PRIMARY KEY AUTOINCREMENT (numbers never reused)
//   ftInteger, ftSmallint, ftByte,
//   ftBoolean                         INTEGER
//   ftFloat, ftDate, ftDateTime       REAL (dates as TDateTime day counts, a date without time)
//   ftString (Size characters), ftMemo TEXT
//   ftBlob, ftBytes (Size bytes)      BLOB
enum class TFieldType {
    ftUnknown,
    ftAutoInc,
    ftInteger,
    ftSmallint,
    ftByte,
    ftBoolean,
    ftFloat,
    ftDate,
    ftDateTime,
    ftString,
    ftMemo,
    ftBlob,
    ftBytes
};

// One field of a table as its file defines it (the meta table "fielddefs"), or a calculated
// field of a data set.
struct TFieldDef
{
    QString Name;
    TFieldType DataType = TFieldType::ftUnknown;
    int Size = 0;
    bool Required = false;
    QString DisplayLabel; // empty: the name
    int DisplayWidth = 0; // 0: from the kind and size
    bool Hidden = false;
    QVariant Default; // what Append puts into a new row
};
using TFieldDefs = QList<TFieldDef>;

enum class TIndexOption { ixPrimary = 0x1, ixUnique = 0x2, ixDescending = 0x4, ixCaseInsensitive = 0x8 };
Q_DECLARE_FLAGS(TIndexOptions, TIndexOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TIndexOptions)

// An index: its name (empty for the primary index), its fields as "A;B;C" and options.
struct TIndexDef
{
    QString Name;
    QString Fields;
    TIndexOptions Options;
};
using TIndexDefs = QList<TIndexDef>;

// "AutoInc", "Integer", ... as the meta table stores them; ftUnknown for any other text.
QString FieldTypeName(TFieldType type);
TFieldType FieldTypeFromName(const QString &name);
// INTEGER, REAL, TEXT or BLOB.
QString FieldTypeAffinity(TFieldType type);
bool IsTextType(TFieldType type);    // ftString, ftMemo
bool IsBinaryType(TFieldType type);  // ftBlob, ftBytes
bool IsIntegerType(TFieldType type); // ftAutoInc, ftInteger, ftSmallint, ftByte, ftBoolean
bool IsRealType(TFieldType type);    // ftFloat, ftDate, ftDateTime

// "A;B; C" into its trimmed names; empty parts are dropped.
QStringList SplitFieldNames(const QString &fields);
