/*
 * Compares variant values and converts them to text and numbers. Mixed comparisons meet as
 * doubles, with a text converted according to the type on the other side. The XML conversions set
 * "." as the decimal separator for the length of the call, while the message form keeps the
 * current one.
 */
#include "mfcommon/display/calc/calc_variant.h"

#include "platform/delphi/delphi_math.h"
#include "platform/delphi/exceptions.h"
#include "platform/delphi/format.h"
#include "platform/delphi/format_settings.h"

namespace {
bool IsNumber(const TVariant &v)
{
    return std::holds_alternative<int32_t>(v) || std::holds_alternative<double>(v) || std::holds_alternative<bool>(v);
}

double NumberOf(const TVariant &v)
{
    if (const auto *i = std::get_if<int32_t>(&v)) return *i;
    if (const auto *d = std::get_if<double>(&v)) return *d;
    return std::get<bool>(v) ? -1 : 0;
}

// A text compared with a number or Boolean takes that side's type.
double TextAs(const QString &text, const TVariant &other)
{
    // Against a Boolean the text must be one of the Boolean texts and yields -1 or 0, the same
    // scale NumberOf uses, so "true" equals true.
    if (std::holds_alternative<bool>(other)) return StrToBool(text) ? -1 : 0;
    return XmlTextToDouble(text);
}

int Sign(double d)
{
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}
} // namespace

int VarCompare(const TVariant &a, const TVariant &b)
{
    const bool aSet = VarIsAssigned(a), bSet = VarIsAssigned(b);
    // With a value missing, the flags decide: assigned against unassigned gives 1 - 0 = 1, the
    // reverse -1, and two unassigned values 0. The code below can then rely on both being set.
    if (!aSet || !bSet) return int(aSet) - int(bSet);
    const auto *aText = std::get_if<QString>(&a);
    const auto *bText = std::get_if<QString>(&b);
    if (aText && bText) return Sign(aText->compare(*bText));
    const double x = aText ? TextAs(*aText, b) : NumberOf(a);
    const double y = bText ? TextAs(*bText, a) : NumberOf(b);
    // A text "0,5" against the integer 1 becomes 0.5 and gives -1. A NaN on either side fails both
    // tests and so counts as equal.
    return x < y ? -1 : (x > y ? 1 : 0);
}

QString VarToXmlText(const TVariant &v)
{
    if (const auto *i = std::get_if<int32_t>(&v)) return QString::number(*i);
    if (const auto *d = std::get_if<double>(&v)) return DoubleToXmlText(*d);
    if (const auto *s = std::get_if<QString>(&v)) return *s;
    if (const auto *b = std::get_if<bool>(&v)) return BoolToText(*b);
    return QString();
}

QString VarToMessageText(const TVariant &v)
{
    if (const auto *i = std::get_if<int32_t>(&v)) return QString::number(*i);
    if (const auto *d = std::get_if<double>(&v)) return FloatToStr(*d);
    if (const auto *s = std::get_if<QString>(&v)) return *s;
    if (const auto *b = std::get_if<bool>(&v)) return *b ? QStringLiteral("-1") : QStringLiteral("0");
    return QStringLiteral("?");
}

double VarToDouble(const TVariant &v)
{
    if (const auto *s = std::get_if<QString>(&v)) return XmlTextToDouble(*s);
    // Unassigned reads as 0, so a missing option does not raise here.
    return IsNumber(v) ? NumberOf(v) : 0;
}

int32_t VarToInt(const TVariant &v)
{
    if (const auto *i = std::get_if<int32_t>(&v)) return *i;
    // A text must be an integer itself; it is not read as a float and rounded.
    if (const auto *s = std::get_if<QString>(&v)) return StrToInt(*s);
    const double d = VarToDouble(v);
    // The negated test also catches NaN, and it runs before the rounding, so 2147483647.4 is
    // refused although it lies less than a half above the limit. Without it the cast to int32_t
    // could be undefined.
    if (!(d >= -2147483648.0 && d <= 2147483647.0))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(d));
    return int32_t(Round(d));
}

double XmlTextToDouble(const QString &text)
{
    QString t = text.trimmed();
    // Either separator is accepted by turning both into the one the guard sets: "0,9" is parsed as
    // "0.9". The error below still quotes the text as it was passed.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const TDecimalSeparatorGuard point(QLatin1Char('.'));
    double value = 0;
    if (t.isEmpty() || !TryStrToFloat(t, value))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return value;
}

QString DoubleToXmlText(double value)
{
    const TDecimalSeparatorGuard point(QLatin1Char('.'));
    return FloatToStr(value);
}
