/*
 * Searches the monitor's pattern table, where code and index differ: code 9 sits at index 6.
 */
#include "common/stimdevs/stim_patterns.h"

int StimPatternIndex(int Code)
{
    for (int i = 0; i < StimPatternCount; ++i)
        if (StimPatternTable[size_t(i)].Code == Code) return i;
    return -1;
}

QString StimPatternName(int Index)
{
    if (Index < 0 || Index >= StimPatternCount) return QString();
    return QString::fromLatin1(StimPatternTable[size_t(Index)].Name);
}
