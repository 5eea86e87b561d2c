#pragma once

#include <QString>

#include <cstdint>
#include <variant>

// The value of a named value: unassigned, integer, double, text or Boolean.
using TVariant = std::variant<std::monostate, int32_t, double, QString, bool>;

inline bool VarIsAssigned(const TVariant &v)
{
    return !std::holds_alternative<std::monostate>(v);
}

// -1, 0 or 1 as the runtime compares variants: numbers numerically (a Boolean as -1 or 0),
// texts as texts, a text against a number or a Boolean converted to it (EConvertError when it
// is none); unassigned equals only unassigned and lies below every other value.
int VarCompare(const TVariant &a, const TVariant &b);

// The value as text: numbers with "." (so files read back anywhere), a Boolean as the
// program's Boolean text, unassigned empty.
QString VarToXmlText(const TVariant &v);
// The value as the messages show it: a double in the general format of the current decimal
// separator, a Boolean "-1" or "0", unassigned "?".
QString VarToMessageText(const TVariant &v);

// Conversions the calculations read options with; EConvertError for a text that is none.
double VarToDouble(const TVariant &v);
int32_t VarToInt(const TVariant &v);

// A float text with "," or "."; EConvertError otherwise.
double XmlTextToDouble(const QString &text);
QString DoubleToXmlText(double value);
