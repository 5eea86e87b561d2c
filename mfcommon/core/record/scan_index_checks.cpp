#include "mfcommon/core/record/scan_index_checks.h"

#include "platform/delphi/exceptions.h"

#include <cmath>

namespace ScanIndex {

void CheckChannel(int Channel, int Count)
{
    if (Channel < 1 || Channel > Count)
        throw ERangeError(QStringLiteral("Channel Index out of range (1..%1) : %2").arg(Count).arg(Channel));
}

void CheckComb(int Segment, int Count)
{
    if (Segment < 1 || Segment > Count)
        throw ERangeError(QStringLiteral("Comb Index out of range (1..%1) : %2").arg(Count).arg(Segment));
}

void CheckGroup(int Group, int Count)
{
    if (Group < 1 || Group > Count)
        throw ERangeError(QStringLiteral("Sum array index out of range (1..%1) : %2").arg(Count).arg(Group));
}

void CheckMarker(int Marker, int Count)
{
    if (Marker < 0 || Marker >= Count)
        throw ERangeError(QStringLiteral("Marker Index out of range (0..%1) : %2").arg(Count - 1).arg(Marker));
}

} // namespace ScanIndex

float GuardFlatMaximum(float Min, float Max)
{
    if (Max != 0 && std::fabs(Min / Max - 1) < 0.001f) return Max * 1.001f;
    return Max;
}
