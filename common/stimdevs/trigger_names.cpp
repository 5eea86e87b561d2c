/*
 * Turns trigger numbers into names from fixed tables, with one shared range check.
 */
#include "common/stimdevs/trigger_names.h"

namespace {
// N comes from the table's type, so a longer table needs no change here.
template <size_t N> QString NameAt(const std::array<const char *, N> &table, int index)
{
    if (index < 0 || size_t(index) >= N) return QString();
    return QString::fromLatin1(table[size_t(index)]);
}
} // namespace

QString TriggerInputName(int Kind)
{
    return NameAt(TriggerInputNames, Kind);
}

QString TriggerSourceName(int Source)
{
    return NameAt(TriggerSourceNames, Source);
}

QString TriggerOutputName(int Output)
{
    return NameAt(TriggerOutputNames, Output);
}
