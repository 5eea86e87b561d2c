/*
 * Converts user groups of segments to and from stored text, builds and filters the keys they are
 * stored under, and supplies four ready-made dartboard divisions. StoredGroupText and
 * ParseStoredGroupText form a round trip as long as the text fits the limit. The "$" written by
 * StoredGroupKey is what StoredGroupNames uses to tell group entries from set names.
 */
#include "mfcommon/windows/analysis/core/user_groups_rules.h"

#include <initializer_list>

namespace mfwindows {

QString StoredGroupText(const TCombSet &Group, int SegmentCount)
{
    QString text;
    // The second bound keeps s within the range of a set, whatever SegmentCount says.
    for (int s = 1; s <= SegmentCount && s < TCombSet::Size; ++s) {
        if (!Group.Contains(s)) continue;
        const QString entry = QString::number(s) + QLatin1Char(';');
        // A cut number would read back as another segment: the text ends with the last whole entry.
        if (text.size() + entry.size() > kStoredGroupTextLimit) break;
        text += entry;
    }
    return text;
}

TCombSet ParseStoredGroupText(const QString &Text)
{
    TCombSet group;
    // Line breaks separate entries as well as semicolons. The empty entry after the final ";"
    // fails toInt and is dropped below.
    const QStringList entries = QString(Text).replace(QLatin1Char(';'), QLatin1Char('\n')).split(QLatin1Char('\n'));
    for (const QString &entry : entries) {
        bool ok = false;
        const int segment = entry.trimmed().toInt(&ok);
        if (ok && segment > 0 && segment < TCombSet::Size) group.Include(segment);
    }
    return group;
}

QString StoredGroupKey(const QString &Name, int Group)
{
    return Name + QLatin1Char('$') + QString::number(Group);
}

QStringList StoredGroupNames(const QStringList &Keys)
{
    QStringList names;
    for (const QString &key : Keys)
        if (!key.contains(QLatin1Char('$'))) names << key;
    return names;
}

bool CanStoreGroupSet(const QString &Name, const QStringList &Listed)
{
    return !Name.trimmed().isEmpty() && !Listed.contains(Name);
}

QString BlanksToUnderscores(const QString &Text)
{
    return QString(Text).replace(QLatin1Char(' '), QLatin1Char('_'));
}

std::array<TCombSet, kUserGroups> DartboardUserGroups(int Which)
{
    using TSets = std::initializer_list<std::initializer_list<int>>;
    // S1 and S2 share no segment and together cover 1 to 60.
    static const TSets kS1 = {{53, 54, 59},     {51, 52, 58},   {32, 33, 44, 45}, {30, 31, 42, 43},
                              {28, 29, 40, 41}, {8, 9, 20, 21}, {6, 7, 18, 19},   {4, 5, 16, 17}};
    static const TSets kS2 = {{49, 50, 57},     {55, 56, 60},   {26, 27, 38, 39}, {25, 36, 37, 48},
                              {34, 35, 46, 47}, {2, 3, 14, 15}, {1, 12, 13, 24},  {10, 11, 22, 23}};
    // R1 covers segments 1 to 24 and R2 covers 25 to 48, in six groups of four; the last two
    // groups stay empty.
    static const TSets kR1 = {
        {2, 3, 14, 15}, {1, 12, 13, 24}, {10, 11, 22, 23}, {8, 9, 20, 21}, {6, 7, 18, 19}, {4, 5, 16, 17}, {}, {}};
    static const TSets kR2 = {{26, 27, 38, 39},
                              {25, 36, 37, 48},
                              {34, 35, 46, 47},
                              {32, 33, 44, 45},
                              {30, 31, 42, 43},
                              {28, 29, 40, 41},
                              {},
                              {}};
    const TSets *sets[4] = {&kS1, &kS2, &kR1, &kR2};
    std::array<TCombSet, kUserGroups> groups;
    if (Which < 0 || Which > 3) return groups;
    size_t g = 0;
    // The position in the table is the group index. Each table must keep exactly kUserGroups
    // lists, empty ones included, or g runs past the array.
    for (const auto &members : *sets[Which]) {
        for (int s : members)
            groups[g].Include(s);
        ++g;
    }
    return groups;
}

} // namespace mfwindows
