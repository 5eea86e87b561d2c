/*
 * Takes a dotted version text apart into four numbers, puts such a text together and compares two.
 * ParseVersionPart is called once per part, sharing the working text and position.
 */
#include "common/version/version_string.h"

#include "platform/delphi/format.h"

#include <array>

bool ParseVersionPart(QString &text, int &position, int &value)
{
    const qsizetype dot = text.indexOf(QLatin1Char('.')) + 1;
    if (dot < 2) {
        value = 0;
        return true;
    }
    int number = 0;
    if (!TryStrToInt(text.mid(position - 1, dot - position), number)) return false; // the part keeps its value
    value = number;
    // Overwriting the dot lets the next call find the following one; position is 1-based.
    text[dot - 1] = QLatin1Char('_');
    position = int(dot) + 1;
    return true;
}

bool ParseVersion(const QString &text, int &major, int &minor, int &release, int &build)
{
    // The added dot ends the last part: "3.2" becomes "3.2." and parses as 3, 2, 0, 0.
    QString s = text.left(20) + QLatin1Char('.');
    major = minor = release = build = -1;
    int position = 1;
    return ParseVersionPart(s, position, major) && ParseVersionPart(s, position, minor) &&
           ParseVersionPart(s, position, release) && ParseVersionPart(s, position, build);
}

QString BuildVersionString(int major, int minor, int release, int build)
{
    QString s = QString::number(major);
    for (const int part : {minor, release, build}) {
        if (part < 0) break;
        s += QLatin1Char('.') + QString::number(part);
    }
    return s;
}

int CompareVersions(const QString &a, const QString &b)
{
    std::array<int, 4> va{}, vb{};
    if (!ParseVersion(a, va[0], va[1], va[2], va[3]) || !ParseVersion(b, vb[0], vb[1], vb[2], vb[3]))
        return kVersionUnparsable;
    // Arrays compare from the major part down, so 1.10 is above 1.9.
    if (va > vb) return 1;
    if (va < vb) return -1;
    return 0;
}
