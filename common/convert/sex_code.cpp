/*
 * Maps the first character of a code to English text, ignoring case and what follows; an unknown
 * letter gives an empty string.
 */
#include "common/convert/sex_code.h"

QString SexCodeToText(const QString &Code)
{
    if (Code.isEmpty()) return QStringLiteral(" ");
    switch (Code.at(0).toUpper().unicode()) {
    case 'C': return QStringLiteral("Male (castrated)");
    case 'F': return QStringLiteral("Female");
    case 'M': return QStringLiteral("Male");
    case 'S': return QStringLiteral("Female (speyed)");
    default: return QString();
    }
}
