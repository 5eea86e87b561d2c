#pragma once

// The segment and group results of a scan record, for the multifocal and the perimetry record
// alike: one accessor family keyed by channel and item, whose indices are checked once here
// with the texts of ScanIndex.

#include "mfcommon/core/record/scan_index_checks.h"

#include <array>
#include <cstddef>

template <class TResult, int ChannelCount, int SegmentCount, int GroupCount, int MarkerCount> struct TScanResults
{
    std::array<std::array<TResult, SegmentCount>, ChannelCount> Segments;
    std::array<std::array<TResult, GroupCount>, ChannelCount> Groups;

    static void CheckChannel(int Channel) { ScanIndex::CheckChannel(Channel, ChannelCount); }
    // Recorded is the record's segment count, which its resolution gives.
    static void CheckComb(int Segment, int Recorded) { ScanIndex::CheckComb(Segment, Recorded); }
    static void CheckGroup(int Group) { ScanIndex::CheckGroup(Group, GroupCount); }
    static void CheckMarker(int Marker) { ScanIndex::CheckMarker(Marker, MarkerCount); }

    TResult &Comb(int Channel, int Segment, int Recorded)
    {
        CheckChannel(Channel);
        CheckComb(Segment, Recorded);
        return Segments[size_t(Channel - 1)][size_t(Segment - 1)];
    }
    TResult &Group(int Channel, int Group)
    {
        CheckChannel(Channel);
        CheckGroup(Group);
        return Groups[size_t(Channel - 1)][size_t(Group - 1)];
    }
};
