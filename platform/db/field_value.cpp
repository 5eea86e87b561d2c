/*
 * Converts values between the forms callers and SQLite use and the one form a field's kind has in
 * memory. ToFieldValue is the strict way in: by the field's kind it goes through ToInteger or
 * ToReal or handles text and bytes itself, and a value that does not fit ends in Fail.
 * FromStoredValue is the lenient way out: a stored text that is no number gives a null value
 * instead of an error. Both pass null through as null.
 */
#include "platform/db/field_value.h"

#include "platform/db/db_error.h"
#include "platform/delphi/datetime.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"

#include <QDate>
#include <QDateTime>
#include <QMetaType>

#include <cmath>
#include <limits>

namespace {
[[noreturn]] void Fail(const QString &context, const QString &cause)
{
    throw EDatabaseError(context + QLatin1String(": ") + cause);
}

// Bool counts as a number, so a true value reaches a float or integer field as 1 without passing
// through its text.
bool IsNumberVariant(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Float:
    case QMetaType::Double: return true;
    default: return false;
    }
}

bool IsRealVariant(const QVariant &value)
{
    return value.metaType().id() == QMetaType::Double || value.metaType().id() == QMetaType::Float;
}

// The size counts UTF-16 units, and 0 or less means no limit. With size 3, "ab" followed by a
// character of two units is cut to three units, then loses the lone high surrogate and ends as
// "ab".
QString CutToSize(const QString &text, int size)
{
    if (size <= 0 || text.size() <= size) return text;
    QString cut = text.left(size);
    if (cut.back().isHighSurrogate()) cut.chop(1); // never keep half a character
    return cut;
}

// A number passes as it is, so for a date field it must already be a day count. Other values go
// through their text, read by the rule of the field's kind.
double ToReal(TFieldType type, const QVariant &value, const QString &context)
{
    const int id = value.metaType().id();
    if (id == QMetaType::QDate) return QDateTimeToDateTime(value.toDate().startOfDay());
    if (id == QMetaType::QDateTime) return QDateTimeToDateTime(value.toDateTime());
    if (IsNumberVariant(value)) return value.toDouble();
    const QString text = value.toString();
    TDateTime result = 0;
    if (type == TFieldType::ftDate) {
        if (!TryStrToDate(text, result)) Fail(context, QStringLiteral("'%1' is not a valid date").arg(text));
    } else if (type == TFieldType::ftDateTime) {
        if (!TryStrToDateTime(text, result))
            Fail(context, QStringLiteral("'%1' is not a valid date and time").arg(text));
    } else if (!TryStrToFloat(text, result)) {
        Fail(context, QStringLiteral("'%1' is not a valid floating point value").arg(text));
    }
    return result;
}

qlonglong ToInteger(TFieldType type, const QVariant &value, const QString &context)
{
    if (type == TFieldType::ftBoolean) {
        // Compared as a double, so 0.5 counts as true; turned into an integer first it could
        // become 0.
        if (IsNumberVariant(value)) return value.toDouble() != 0 ? 1 : 0;
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return 1;
        if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return 0;
        int64_t number = 0;
        if (TryStrToInt64(text, number)) return number != 0 ? 1 : 0;
        Fail(context, QStringLiteral("'%1' is not a valid boolean value").arg(value.toString()));
    }
    qlonglong result = 0;
    if (IsRealVariant(value)) {
        const double real = value.toDouble();
        // Tested before rounding, because NaN, the infinities and values beyond about 9.22e18 have
        // no 64-bit integer.
        if (!std::isfinite(real) || std::fabs(real) >= 9.2e18)
            Fail(context, QStringLiteral("%1 is not a valid integer value").arg(FloatToStr(real)));
        result = Round(real);
    } else if (IsNumberVariant(value)) {
        result = value.toLongLong();
    } else {
        int64_t number = 0;
        if (!TryStrToInt64(value.toString(), number))
            Fail(context, QStringLiteral("'%1' is not a valid integer value").arg(value.toString()));
        result = number;
    }
    // The 32-bit range applies unless the kind replaces it: a byte field refuses 256, an
    // auto-increment field refuses 0. Booleans have returned above.
    qlonglong low = std::numeric_limits<int32_t>::min(), high = std::numeric_limits<int32_t>::max();
    if (type == TFieldType::ftSmallint) low = -32768, high = 32767;
    if (type == TFieldType::ftByte) low = 0, high = 255;
    if (type == TFieldType::ftAutoInc) low = 1, high = std::numeric_limits<qlonglong>::max();
    if (result < low || result > high)
        Fail(context,
             QStringLiteral("%1 is not a valid value. The allowed range is %2 to %3").arg(result).arg(low).arg(high));
    return result;
}
} // namespace

QVariant ToFieldValue(TFieldType type, int size, const QVariant &value, const QString &context)
{
    if (!value.isValid() || value.isNull()) return QVariant();
    if (IsIntegerType(type)) return ToInteger(type, value, context);
    if (IsRealType(type)) {
        double real = ToReal(type, value, context);
        // 45000.75 becomes 45000, and -1.25 becomes -1, as truncation goes toward zero.
        if (type == TFieldType::ftDate) real = std::trunc(real); // the day; the fraction is the time
        return real;
    }
    // Booleans are spelled out because QVariant would give "true" in lower case.
    if (IsTextType(type)) {
        QString text;
        if (IsRealVariant(value))
            text = FloatToStr(value.toDouble());
        else if (value.metaType().id() == QMetaType::Bool)
            text = value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        else if (value.metaType().id() == QMetaType::QByteArray)
            text = QString::fromUtf8(value.toByteArray());
        else
            text = value.toString();
        if (type == TFieldType::ftString) text = CutToSize(text, size);
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    if (IsBinaryType(type)) {
        QByteArray bytes =
            value.metaType().id() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
        // The size limits ftBytes alone; a BLOB keeps its whole length whatever size its
        // definition gives.
        if (type == TFieldType::ftBytes && size > 0 && bytes.size() > size) bytes.truncate(size);
        return bytes.isEmpty() ? QVariant() : QVariant(bytes);
    }
    // Reached for ftUnknown with a value; a null value has returned at the top for every kind.
    Fail(context, QStringLiteral("the field has no known kind"));
}

QVariant FromStoredValue(TFieldType type, const QVariant &stored)
{
    if (!stored.isValid() || stored.isNull()) return QVariant();
    const int id = stored.metaType().id();
    if (IsIntegerType(type)) {
        if (id == QMetaType::LongLong) return stored;
        // In the default rounding mode halves go to the even neighbour, so 2.5 gives 2 and 3.5
        // gives 4. The range of the kind is not checked on this way.
        if (id == QMetaType::Double) return qlonglong(std::nearbyint(stored.toDouble()));
        bool ok = false;
        const qlonglong number = stored.toString().trimmed().toLongLong(&ok);
        return ok ? QVariant(number) : QVariant();
    }
    if (IsRealType(type)) {
        if (id == QMetaType::Double) return stored;
        if (id == QMetaType::LongLong) return double(stored.toLongLong());
        bool ok = false;
        const double number = stored.toString().trimmed().toDouble(&ok);
        return ok ? QVariant(number) : QVariant();
    }
    if (IsTextType(type)) {
        if (id == QMetaType::QString) return stored.toString().isEmpty() ? QVariant() : stored;
        if (id == QMetaType::QByteArray) return QString::fromUtf8(stored.toByteArray());
        if (id == QMetaType::Double) return FloatToStr(stored.toDouble());
        return stored.toString();
    }
    if (IsBinaryType(type)) {
        const QByteArray bytes = id == QMetaType::QByteArray ? stored.toByteArray() : stored.toString().toUtf8();
        return bytes.isEmpty() ? QVariant() : QVariant(bytes);
    }
    // A field of unknown kind keeps the value just as it was read.
    return stored;
}
