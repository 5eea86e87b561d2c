/*
 * Translates between the text of a cell and a bit mask over a list of entries. CellCurveEntries
 * does the parsing, and the other cell functions build on it. A mask only has meaning with the
 * same Entries in the same order.
 */
#include "fullfield/recording/core/curve_entries.h"

#include <QRegularExpression>

QString CurveEntryText(int N, const QString &ChannelName)
{
    return QString::number(N) + QLatin1Char(':') + ChannelName;
}

QStringList CellCurveEntries(const QString &Cell)
{
    // An entry starts with its curve number and ":"; a channel name may hold blanks, so the
    // separators are only those in front of the next number.
    static const QRegularExpression start(QStringLiteral("(?:^|[,\\s])(\\d+:)"));
    // Holds the positions of the numbers, not of the separators before them. "1:ERG, 12:Left eye"
    // gives 0 and 7, so the comma stays at the end of the first piece and is chopped below, while
    // the blank inside the name survives.
    QList<qsizetype> starts;
    for (auto it = start.globalMatch(Cell); it.hasNext();)
        starts << it.next().capturedStart(1);
    QStringList entries;
    for (int i = 0; i < starts.size(); ++i) {
        const qsizetype end = i + 1 < starts.size() ? starts[i + 1] : Cell.size();
        QString entry = Cell.mid(starts[i], end - starts[i]).trimmed();
        while (entry.endsWith(QLatin1Char(',')))
            entry.chop(1);
        entry = entry.trimmed();
        if (!entry.isEmpty()) entries << entry;
    }
    return entries;
}

bool CellHoldsEntry(const QString &Cell, const QString &Entry)
{
    const QString wanted = Entry.trimmed();
    return !wanted.isEmpty() && CellCurveEntries(Cell).contains(wanted);
}

int CellCurveMask(const QString &Cell, const QStringList &Entries)
{
    int mask = 0;
    // Ends at 31 entries so that the shift never reaches the sign bit of a 32-bit int.
    for (int i = 0; i < Entries.size() && i < 31; ++i)
        if (CellHoldsEntry(Cell, Entries[i])) mask |= 1 << i;
    return mask;
}

QStringList MaskCurveEntries(int Mask, const QStringList &Entries)
{
    QStringList chosen;
    for (int i = 0; i < Entries.size() && i < 31; ++i)
        if (Mask & (1 << i)) chosen << Entries[i];
    return chosen;
}
