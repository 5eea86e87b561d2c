/*
 * Reads ini files through TIniFile into plain strings for tests to compare.
 */
#include "common/testkit/ini_values.h"

#include "common/ini/ini_file.h"

QStringList IniEntries(const QString &path)
{
    TIniFile ini(path);
    QStringList sections;
    ini.ReadSections(sections);
    QStringList entries;
    // A section without values adds no entry, so the result does not show that it exists.
    for (const QString &section : sections) {
        QStringList lines;
        ini.ReadSectionValues(section, lines);
        for (const QString &line : lines)
            entries.append(section + QLatin1Char('/') + line);
    }
    entries.sort();
    return entries;
}

QString IniValue(const QString &path, const QString &section, const QString &key, const QString &fallback)
{
    return TIniFile(path).ReadString(section, key, fallback);
}
