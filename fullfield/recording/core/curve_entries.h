#pragma once

#include <QString>
#include <QStringList>

// The curve entries of a calculated-curve cell: "n:name" texts joined by "," or blanks.

// The entry text of group curve N on a channel of that name.
QString CurveEntryText(int N, const QString &ChannelName);
// The entries a cell holds, split at "," and blanks; empty pieces dropped.
QStringList CellCurveEntries(const QString &Cell);
// True when Entry equals one of the cell's entries. A mere occurrence of the text does not
// count: "1:ERG" must not be found inside "11:ERG".
bool CellHoldsEntry(const QString &Cell, const QString &Entry);
// The mask with bit i set for each entry i of Entries that the cell holds.
int CellCurveMask(const QString &Cell, const QStringList &Entries);
// The entries whose bit the mask sets, in their order.
QStringList MaskCurveEntries(int Mask, const QStringList &Entries);
