#pragma once

#include "mfcommon/display/calc/calc_types.h"

#include <QStringList>

// The string routines of the file-access units.

// Text cut at every Separator; with MaxParts > 0 at most that many parts, the last taking the
// rest of the text. An empty text gives no parts; an empty separator raises EBaseException
// erInvalidParameter.
TStringArray SplitString(const QString &Text, const QString &Separator, int MaxParts = 0);
// SplitString without the empty fields at the end.
TStringArray SplitStringTrimmed(const QString &Text, const QString &Separator);
QString JoinStrings(const QString &Separator, const TStringArray &Parts);
// True when Text holds every word as a substring.
bool ContainsAllTexts(const QString &Text, const TStringArray &Words, bool IgnoreCase);
// The index of the first line holding every word, -1 when none does.
int IndexOfLineContainingAll(const QStringList &Lines, const TStringArray &Words, bool IgnoreCase);
int IndexOfItemContainingAll(const TStringArray &Items, const TStringArray &Words, bool IgnoreCase);
void AppendString(TStringArray &Items, const QString &Text);
void AddStringsToList(QStringList &List, const TStringArray &Items);
