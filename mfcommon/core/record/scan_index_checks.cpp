/*
 * Tests channel, segment and group indexes counted from 1 and marker indexes counted from 0, and
 * raises ERangeError naming the allowed range and the value given. Raising is kept apart from
 * testing, so that code with its own inline test gives the same message. A separate helper keeps a
 * display range from collapsing.
 */
#include "mfcommon/core/record/scan_index_checks.h"

#include "platform/delphi/exceptions.h"

#include <cmath>

namespace ScanIndex {

void RaiseChannel(int Channel, int Count)
{
    throw ERangeError(QStringLiteral("Channel Index out of range (1..%1) : %2").arg(Count).arg(Channel));
}

void RaiseComb(int Segment, int Count)
{
    throw ERangeError(QStringLiteral("Comb Index out of range (1..%1) : %2").arg(Count).arg(Segment));
}

void RaiseGroup(int Group, int Count)
{
    throw ERangeError(QStringLiteral("Sum array index out of range (1..%1) : %2").arg(Count).arg(Group));
}

void RaiseMarker(int Marker, int Count)
{
    throw ERangeError(QStringLiteral("Marker Index out of range (0..%1) : %2").arg(Count - 1).arg(Marker));
}

void CheckChannel(int Channel, int Count)
{
    if (Channel < 1 || Channel > Count) RaiseChannel(Channel, Count);
}

void CheckComb(int Segment, int Count)
{
    if (Segment < 1 || Segment > Count) RaiseComb(Segment, Count);
}

void CheckGroup(int Group, int Count)
{
    if (Group < 1 || Group > Count) RaiseGroup(Group, Count);
}

void CheckMarker(int Marker, int Count)
{
    if (Marker < 0 || Marker >= Count) RaiseMarker(Marker, Count);
}

} // namespace ScanIndex

float GuardFlatMaximum(float Min, float Max)
{
    // The zero test keeps the division defined, and a Max of 0 comes back unchanged. With Min 100
    // and Max 100.05 the ratio is about 0.0005 off 1, so the result is about 100.15.
    if (Max != 0 && std::fabs(Min / Max - 1) < 0.001f) return Max * 1.001f;
    return Max;
}
