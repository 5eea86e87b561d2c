// The multifocal record's own accessors: the group computation's member counts, rings and
// quadrants of a segment, and the search windows as seven values.

#include "mfcommon/core/record/scan_data.h"

void TScanData::SetGroupCombCount(int Channel, int Group, int Count)
{
    // Called only for its range check; the result is dropped. The indexing below does no checking
    // of its own.
    MembersOf(Channel, Group);
    m_memberCounts[size_t(Channel - 1)][size_t(Group - 1)] = Count;
}

int TScanData::FindRingOfComb(int Segment) const
{
    // The segment is checked before the channel, so a bad segment is reported even while no
    // channel is current.
    CheckComb(Segment);
    if (CurrentChannel < 1 || CurrentChannel > kScanChannels) return 0;
    return RingOfComb(CurrentChannel, Segment);
}

int TScanData::FindQuadrantOfComb(int Segment) const
{
    CheckComb(Segment);
    if (CurrentChannel < 1 || CurrentChannel > kScanChannels) return 0;
    // Quadrant 3 is group 8 + 3 - 1 = 10. If several quadrants hold the segment, the lowest number
    // wins.
    for (int quadrant = 1; quadrant <= ScanGroup::Quadrants; ++quadrant)
        if (MembersOf(CurrentChannel, ScanGroup::FirstQuadrant + quadrant - 1).Contains(Segment)) return quadrant;
    return 0;
}

int TScanData::GetGroupCountOfKind(int Kind) const
{
    if (CurrentChannel < 1 || CurrentChannel > kScanChannels) return 0;
    int first = 0, count = 0;
    switch (Kind) {
    case ScanGroup::FirstRing: first = ScanGroup::FirstRing, count = ScanGroup::Rings; break;
    case ScanGroup::FirstQuadrant: first = ScanGroup::FirstQuadrant, count = ScanGroup::Quadrants; break;
    case ScanGroup::FirstUser: first = ScanGroup::FirstUser, count = ScanGroup::Users; break;
    default: return 0;
    }
    // Searching downwards returns the highest filled number, not how many are filled: with only
    // rings 1 and 3 in use the result is 3.
    for (int n = count; n >= 1; --n)
        if (!MembersOf(CurrentChannel, first + n - 1).IsEmpty()) return n;
    return 0;
}

void TScanData::SetSearchRanges(float StartA, float EndA, float StartB, float EndB, float StartC, float EndC,
                                float Delta)
{
    const TScanSearchRanges ranges{StartA, EndA, StartB, EndB, StartC, EndC, Delta};
    // Equal ranges return early, so finished results are not thrown away. A real change marks the
    // channels dirty and leaves the computing to the next reader.
    if (ranges == m_ranges) return;
    m_ranges = ranges;
    for (int c = 1; c <= kScanChannels; ++c)
        MarkChannelDirty(c);
}
