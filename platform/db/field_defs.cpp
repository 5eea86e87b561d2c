/*
 * Maps field types to names and storage classes and sorts them into text, binary, integer and real
 * groups, which TField uses to choose conversions. A new type needs a row in the name table and a
 * place in one of the groups, or it is reported as "Unknown" and stored as TEXT.
 */
#include "platform/db/field_defs.h"

namespace {
struct TTypeName
{
    TFieldType Type;
    const char *Name;
};

// ftUnknown has no row, so FieldTypeName gives "Unknown" for it and FieldTypeFromName returns it
// for a name not listed.
constexpr TTypeName kTypeNames[] = {
    {TFieldType::ftAutoInc, "AutoInc"}, {TFieldType::ftInteger, "Integer"},   {TFieldType::ftSmallint, "SmallInt"},
    {TFieldType::ftByte, "Byte"},       {TFieldType::ftBoolean, "Boolean"},   {TFieldType::ftFloat, "Float"},
    {TFieldType::ftDate, "Date"},       {TFieldType::ftDateTime, "DateTime"}, {TFieldType::ftString, "String"},
    {TFieldType::ftMemo, "Memo"},       {TFieldType::ftBlob, "Blob"},         {TFieldType::ftBytes, "Bytes"},
};
} // namespace

QString FieldTypeName(TFieldType type)
{
    for (const TTypeName &entry : kTypeNames)
        if (entry.Type == type) return QString::fromLatin1(entry.Name);
    return QStringLiteral("Unknown");
}

TFieldType FieldTypeFromName(const QString &name)
{
    for (const TTypeName &entry : kTypeNames)
        if (name.compare(QLatin1String(entry.Name), Qt::CaseInsensitive) == 0) return entry.Type;
    return TFieldType::ftUnknown;
}

// Dates are REAL and booleans INTEGER, following the groups below; what is left, ftUnknown
// included, is TEXT.
QString FieldTypeAffinity(TFieldType type)
{
    if (IsIntegerType(type)) return QStringLiteral("INTEGER");
    if (IsRealType(type)) return QStringLiteral("REAL");
    if (IsBinaryType(type)) return QStringLiteral("BLOB");
    return QStringLiteral("TEXT");
}

bool IsTextType(TFieldType type)
{
    return type == TFieldType::ftString || type == TFieldType::ftMemo;
}

bool IsBinaryType(TFieldType type)
{
    return type == TFieldType::ftBlob || type == TFieldType::ftBytes;
}

bool IsIntegerType(TFieldType type)
{
    switch (type) {
    case TFieldType::ftAutoInc:
    case TFieldType::ftInteger:
    case TFieldType::ftSmallint:
    case TFieldType::ftByte:
    case TFieldType::ftBoolean: return true;
    default: return false;
    }
}

bool IsRealType(TFieldType type)
{
    return type == TFieldType::ftFloat || type == TFieldType::ftDate || type == TFieldType::ftDateTime;
}

// Keeps order and repeats but drops empty parts: "Name; CName;;" gives Name and CName.
QStringList SplitFieldNames(const QString &fields)
{
    QStringList names;
    for (const QString &part : fields.split(QLatin1Char(';'))) {
        const QString name = part.trimmed();
        if (!name.isEmpty()) names << name;
    }
    return names;
}
