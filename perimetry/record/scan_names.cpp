/*
 * Builds the display name lists for the segment groupings and for the analysis kinds.
 */
#include "perimetry/record/kind_table.h"
#include "perimetry/record/scan_data.h"

namespace perimetry {

QStringList TScanData::GetGroupNames()
{
    // The order fixes each name's index: 0 is the sum, 1..6 the rings, 7..10 the quadrants and
    // 11..18 the groups, 19 in all like kGroups.
    QStringList names{QStringLiteral("Sum")};
    for (int r = 1; r <= 6; ++r)
        names << QStringLiteral("Ring %1").arg(r);
    for (int q = 1; q <= 4; ++q)
        names << QStringLiteral("Quadrant %1").arg(q);
    for (int g = 1; g <= 8; ++g)
        names << QStringLiteral("Group %1").arg(g);
    return names;
}

QStringList TScanData::GetKindNames()
{
    QStringList names;
    for (const TKindInfo &kind : kKinds)
        names << QString::fromUtf8(kind.Name);
    return names;
}

} // namespace perimetry
