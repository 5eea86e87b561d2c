/*
 * Builds the result of one group from the curves of its segments: a mean curve weighted by segment
 * area, then its Rms, mean area, member count and markers. The search windows must already be
 * converted to samples, because the marker search at the end reads them.
 */
#include "mfcommon/core/record/scan_data.h"

#include <algorithm>
#include <cmath>

void TScanData::ComputeGroup(int Channel, int Group)
{
    TScanResult &group = GroupRecord(Channel, Group);
    const size_t c = size_t(Channel - 1);
    const int length = std::max(CurrentLength, 0);
    if (int(group.Curve.size()) != length) group.ResizeCurve(length);
    m_groupSum.assign(size_t(length), 0.0);

    int count = 0;
    double areaSum = 0;
    const TCombSet &members = m_members[c][size_t(Group - 1)];
    const int segments = m_raw->GetSegmentCount();
    for (int s = 1; s <= segments; ++s) {
        if (Group != ScanGroup::All && !members.Contains(s)) continue;
        const TScanResult &segment = m_results.Segments[c][size_t(s - 1)];
        ++count;
        areaSum += segment.Area;
        const size_t samples = std::min(segment.Curve.size(), m_groupSum.size());
        for (size_t i = 0; i < samples; ++i)
            m_groupSum[i] += double(segment.Curve[i]) * segment.Area;
    }
    const double meanArea = count > 0 ? areaSum / count : 0;
    double squares = 0;
    for (size_t i = 0; i < m_groupSum.size(); ++i) {
        // Samples 4 and 2 with areas 1 and 3 sum to 10; divided by 2 members and the mean area 2
        // this gives 2.5, the area-weighted mean.
        const float value = meanArea != 0 ? float(m_groupSum[i] / count / meanArea) : 0.0f;
        group.Curve[i] = value;
        squares += double(value) * value;
    }
    group.Rms = length > 0 ? float(std::sqrt(squares / length)) : 0.0f;
    group.Area = float(meanArea);
    m_memberCounts[c][size_t(Group - 1)] = count;
    // Marker 2 goes before 1 and 3, whose windows its position bounds.
    for (int m : {0, 2, 1, 3})
        SearchMarker(group, m);
}
