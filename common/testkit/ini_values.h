#pragma once

// The contents of ini files, read back for comparisons.

#include <QString>
#include <QStringList>

// Every "Section/Key=Value" of an ini file, sorted.
QStringList IniEntries(const QString &path);
// The value, or fallback when the key is missing.
QString IniValue(const QString &path, const QString &section, const QString &key,
                 const QString &fallback = QStringLiteral("<missing>"));
