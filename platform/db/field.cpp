/*
 * Gives typed access to one column of a data set's current row. The value itself stays with the
 * data set: reads go through Value, writes through SetValue, which converts to the field's type
 * before handing the result over. The typed readers choose a conversion by type group, give null a
 * zero or empty default and raise EDatabaseError for what they cannot convert. Changes of label,
 * width and visibility are kept in the field's own definition and announced to the data set.
 */
#include "platform/db/field.h"

#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "platform/db/field_value.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"

#include <limits>

namespace {
// Being noreturn, it can stand as the last statement of a function that returns a value, as in
// AsFloat. A message reads like: Table "PATIENTS.DB", field "Name": '12x' is not a valid integer
// value.
[[noreturn]] void Fail(const TField &field, const QString &cause)
{
    throw EDatabaseError(field.Context() + QLatin1String(": ") + cause);
}

int DefaultWidth(const TFieldDef &def)
{
    switch (def.DataType) {
    case TFieldType::ftString: return def.Size;
    case TFieldType::ftDate: return 10;
    case TFieldType::ftDateTime: return 18;
    case TFieldType::ftBoolean: return 5;
    case TFieldType::ftByte:
    case TFieldType::ftSmallint: return 6;
    default: return 10;
    }
}
} // namespace

// Copies the definition, so later changes of label, width and visibility do not reach the one
// passed in.
TField::TField(TDataSet *dataSet, int index, const TFieldDef &def, TFieldKind kind)
    : m_dataSet(dataSet), m_index(index), m_def(def), m_kind(kind), m_readOnly(def.DataType == TFieldType::ftAutoInc)
{
}

QString TField::Context() const
{
    // One arg call fills in both parts, so a %2 inside the first name is not taken for a
    // placeholder.
    return QStringLiteral("%1, field \"%2\"").arg(m_dataSet->Context(), m_def.Name);
}

QString TField::DisplayLabel() const
{
    return m_def.DisplayLabel.isEmpty() ? m_def.Name : m_def.DisplayLabel;
}

void TField::SetDisplayLabel(const QString &label)
{
    m_def.DisplayLabel = label;
    m_dataSet->FieldLayoutChanged();
}

int TField::DisplayWidth() const
{
    // A width of zero or less counts as unset: a String of size 30 then gets 30, a Smallint 6.
    return m_def.DisplayWidth > 0 ? m_def.DisplayWidth : DefaultWidth(m_def);
}

void TField::SetDisplayWidth(int width)
{
    m_def.DisplayWidth = width;
    m_dataSet->FieldLayoutChanged();
}

void TField::SetVisible(bool visible)
{
    m_def.Hidden = !visible;
    m_dataSet->FieldLayoutChanged();
}

bool TField::IsNull() const
{
    return Value().isNull();
}

// Passes the null on without ToFieldValue, as there is nothing to convert.
void TField::Clear()
{
    m_dataSet->SetFieldValue(*this, QVariant());
}

QVariant TField::Value() const
{
    return m_dataSet->FieldValue(m_index);
}

// The conversion runs before SetFieldValue is entered, so a value it rejects leaves the edit
// buffer as it was.
void TField::SetValue(const QVariant &value)
{
    m_dataSet->SetFieldValue(*this, ToFieldValue(m_def.DataType, m_def.Size, value, Context()));
}

QString TField::AsString() const
{
    const QVariant value = Value();
    if (value.isNull()) return QString();
    switch (m_def.DataType) {
    case TFieldType::ftBoolean: return value.toLongLong() != 0 ? QStringLiteral("True") : QStringLiteral("False");
    case TFieldType::ftFloat: return FloatToStr(value.toDouble());
    case TFieldType::ftDate: return DateToStr(value.toDouble());
    case TFieldType::ftDateTime: return DateTimeToStr(value.toDouble());
    case TFieldType::ftBlob:
    case TFieldType::ftBytes: return QString::fromLatin1(value.toByteArray());
    default: return value.toString();
    }
}

// Binary fields take the text as Latin-1, one byte per character, to match how AsString reads
// them.
void TField::SetAsString(const QString &value)
{
    if (IsBinaryType(m_def.DataType))
        SetValue(value.toLatin1());
    else
        SetValue(value);
}

int TField::AsInteger() const
{
    const QVariant value = Value();
    if (value.isNull()) return 0;
    // Held in 64 bits so that the range check at the end sees the true value: 3000000000 raises
    // there and does not wrap.
    qlonglong result = 0;
    if (IsIntegerType(m_def.DataType)) {
        result = value.toLongLong();
    } else if (IsRealType(m_def.DataType)) {
        // Turns a rounding error into one that names the field.
        try {
            result = Round(value.toDouble());
        } catch (const Exception &) {
            Fail(*this, QStringLiteral("%1 is not a valid integer value").arg(FloatToStr(value.toDouble())));
        }
    } else if (IsTextType(m_def.DataType)) {
        int64_t number = 0;
        if (!TryStrToInt64(value.toString(), number))
            Fail(*this, QStringLiteral("'%1' is not a valid integer value").arg(value.toString()));
        result = number;
    } else {
        Fail(*this, QStringLiteral("a BLOB cannot be read as an integer"));
    }
    if (result < std::numeric_limits<int>::min() || result > std::numeric_limits<int>::max())
        Fail(*this, QStringLiteral("%1 does not fit an integer").arg(result));
    return int(result);
}

void TField::SetAsInteger(int value)
{
    SetValue(qlonglong(value));
}

double TField::AsFloat() const
{
    const QVariant value = Value();
    if (value.isNull()) return 0;
    if (IsIntegerType(m_def.DataType) || IsRealType(m_def.DataType)) return value.toDouble();
    if (IsTextType(m_def.DataType)) {
        double number = 0;
        if (!TryStrToFloat(value.toString(), number))
            Fail(*this, QStringLiteral("'%1' is not a valid floating point value").arg(value.toString()));
        return number;
    }
    Fail(*this, QStringLiteral("a BLOB cannot be read as a number"));
}

void TField::SetAsFloat(double value)
{
    SetValue(value);
}

// A TDateTime is a floating-point number, so numeric values are returned as they are; text has to
// be parsed.
TDateTime TField::AsDateTime() const
{
    const QVariant value = Value();
    if (value.isNull()) return 0;
    if (IsIntegerType(m_def.DataType) || IsRealType(m_def.DataType)) return value.toDouble();
    if (IsTextType(m_def.DataType)) {
        TDateTime result = 0;
        if (!TryStrToDateTime(value.toString(), result))
            Fail(*this, QStringLiteral("'%1' is not a valid date and time").arg(value.toString()));
        return result;
    }
    Fail(*this, QStringLiteral("a BLOB cannot be read as a date"));
}

void TField::SetAsDateTime(TDateTime value)
{
    SetValue(value);
}

// Numbers are true when not 0. Text must be one of the two words, after trimming and in either
// case: " TRUE " gives true, "1" raises.
bool TField::AsBoolean() const
{
    const QVariant value = Value();
    if (value.isNull()) return false;
    if (IsIntegerType(m_def.DataType) || IsRealType(m_def.DataType)) return value.toDouble() != 0;
    if (IsTextType(m_def.DataType)) {
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
        if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
        Fail(*this, QStringLiteral("'%1' is not a valid boolean value").arg(text));
    }
    Fail(*this, QStringLiteral("a BLOB cannot be read as a boolean"));
}

// Text fields get the words that AsBoolean accepts, other types 1 or 0.
void TField::SetAsBoolean(bool value)
{
    if (IsTextType(m_def.DataType))
        SetValue(value ? QStringLiteral("True") : QStringLiteral("False"));
    else
        SetValue(qlonglong(value ? 1 : 0));
}

// Types other than binary go through AsString, so the integer 12 gives the two bytes of "12".
QByteArray TField::AsBlob() const
{
    const QVariant value = Value();
    if (value.isNull()) return QByteArray();
    if (IsBinaryType(m_def.DataType)) return value.toByteArray();
    return AsString().toUtf8();
}

void TField::SetAsBlob(const QByteArray &value)
{
    SetValue(value);
}

QString TField::DisplayText() const
{
    return DisplayTextOf(Value());
}

// The placeholder types come before the null test, because a null memo still shows "(Memo)" where
// other nulls show nothing. The value is a parameter and the current row is not read, so the grid
// model can use this for its other rows.
QString TField::DisplayTextOf(const QVariant &value) const
{
    const bool empty = value.isNull();
    switch (m_def.DataType) {
    case TFieldType::ftMemo: return empty ? QStringLiteral("(Memo)") : QStringLiteral("(MEMO)");
    case TFieldType::ftBlob: return empty ? QStringLiteral("(Blob)") : QStringLiteral("(BLOB)");
    case TFieldType::ftBytes: return empty ? QStringLiteral("(Bytes)") : QStringLiteral("(BYTES)");
    default: break;
    }
    if (empty) return QString();
    switch (m_def.DataType) {
    case TFieldType::ftBoolean: return value.toLongLong() != 0 ? QStringLiteral("True") : QStringLiteral("False");
    case TFieldType::ftFloat: return FloatToStr(value.toDouble());
    case TFieldType::ftDate: return DateToStr(value.toDouble());
    case TFieldType::ftDateTime: return DateTimeToStr(value.toDouble());
    default: return value.toString();
    }
}
