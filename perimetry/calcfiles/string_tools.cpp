/*
 * Cuts text into fields, joins fields, and finds the first entry of a list that holds a set of
 * words. SplitStringTrimmed builds on SplitString, and both searches rest on ContainsAllTexts, so
 * a change to the matching reaches both. Nothing is kept between calls.
 */
#include "perimetry/calcfiles/string_tools.h"

#include "mfcommon/display/calc/calc_exception.h"
#include "mfcommon/display/calc/signals.h"

TStringArray SplitString(const QString &Text, const QString &Separator, int MaxParts)
{
    if (Separator.isEmpty()) throw EBaseException(TErrorID::erInvalidParameter, QStringLiteral("Separator"));
    TStringArray Parts;
    if (Text.isEmpty()) return Parts;
    qsizetype From = 0;
    // The loop stops one part early to leave room for the rest: "a;b;c" with MaxParts 2 gives "a"
    // and "b;c". A separator at the end leaves an empty last part.
    while (MaxParts <= 0 || int(Parts.size()) < MaxParts - 1) {
        const qsizetype At = Text.indexOf(Separator, From);
        if (At < 0) break;
        Parts.push_back(Text.mid(From, At - From));
        From = At + Separator.size();
    }
    Parts.push_back(Text.mid(From));
    return Parts;
}

TStringArray SplitStringTrimmed(const QString &Text, const QString &Separator)
{
    TStringArray Parts = SplitString(Text, Separator);
    // Empty fields at the front or middle stay, so column positions hold: ";;A;;" gives two empty
    // fields and "A".
    while (!Parts.empty() && Parts.back().isEmpty())
        Parts.pop_back();
    return Parts;
}

QString JoinStrings(const QString &Separator, const TStringArray &Parts)
{
    QString Result;
    JoinStrings(Separator, Parts, int(Parts.size()) - 1, Result);
    return Result;
}

bool ContainsAllTexts(const QString &Text, const TStringArray &Words, bool IgnoreCase)
{
    const Qt::CaseSensitivity Cs = IgnoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // An empty word list matches every text.
    for (const QString &Word : Words)
        if (!Text.contains(Word, Cs)) return false;
    return true;
}

int IndexOfLineContainingAll(const QStringList &Lines, const TStringArray &Words, bool IgnoreCase)
{
    for (qsizetype i = 0; i < Lines.size(); ++i)
        if (ContainsAllTexts(Lines.at(i), Words, IgnoreCase)) return int(i);
    return -1;
}

int IndexOfItemContainingAll(const TStringArray &Items, const TStringArray &Words, bool IgnoreCase)
{
    for (size_t i = 0; i < Items.size(); ++i)
        if (ContainsAllTexts(Items[i], Words, IgnoreCase)) return int(i);
    return -1;
}

void AppendString(TStringArray &Items, const QString &Text)
{
    Items.push_back(Text);
}

void AddStringsToList(QStringList &List, const TStringArray &Items)
{
    for (const QString &Item : Items)
        List << Item;
}
