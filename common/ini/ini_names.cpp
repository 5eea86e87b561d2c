/*
 * Makes a name fit for an ini line; different names can collide: "a;b" and "a=b" both give "a_b".
 */
#include "common/ini/ini_names.h"

QString SafeIniName(const QString &Name)
{
    QString safe = Name;
    for (QChar &c : safe)
        if (c == QLatin1Char(';') || c == QLatin1Char('=') || c == QLatin1Char('[') || c == QLatin1Char(']') ||
            c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    return safe;
}
