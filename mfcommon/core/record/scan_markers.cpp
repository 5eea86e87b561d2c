/*
 * Places the four markers of a curve. ConvertSearchWindows turns the windows from seconds into
 * sample numbers counted from 1, and SearchMarker looks there for a minimum, maximum, baseline or
 * largest deviation, depending on the marker's kind. Marker 2 has to be searched before 1 and 3,
 * since its position bounds their windows. Segments take marker 0 from group All instead of
 * searching it, so that group must be finished first.
 */
#include "mfcommon/core/record/scan_data.h"

#include "common/math/statistics.h"
#include "platform/delphi/delphi_math.h"

#include <algorithm>
#include <cmath>

namespace {

// The baseline is the median of the first 10 ms.
constexpr double kBaselineSeconds = 0.01;

// The mean of x over first..last - 1 (1-based), 0 for an empty window.
double WindowMean(const std::vector<float> &x, int first, int last)
{
    first = std::max(first, 1);
    last = std::min(last - 1, int(x.size()));
    if (last < first) return 0;
    double sum = 0;
    for (int i = first; i <= last; ++i)
        sum += x[size_t(i - 1)];
    return sum / (last - first + 1);
}

} // namespace

void TScanData::ConvertSearchWindows(int Length)
{
    const double period = m_raw->GetSamplePeriod();
    // Starts fill entries 0 to 2 and ends 3 to 5, so marker m finds its window at m - 1 and m + 2.
    const float seconds[6] = {m_ranges.StartA, m_ranges.StartB, m_ranges.StartC,
                              m_ranges.EndA,   m_ranges.EndB,   m_ranges.EndC};
    for (size_t k = 0; k < m_searchSamples.size(); ++k) {
        const double samples = period > 0 ? double(seconds[k]) / period : 0;
        // Clamped before rounding as well, so that a window far beyond the curve stays an int.
        const int64_t index = Round(std::clamp(samples, -1.0, double(Length))) + 1;
        // Time 0 is sample 1: 0.1 s at a period of 0.002 s gives 50 + 1 = 51. The lower bound of 1
        // holds even for an empty curve.
        m_searchSamples[k] = int32_t(std::clamp<int64_t>(index, 1, std::max(Length, 1)));
    }
}

void TScanData::SearchMarker(TScanResult &Record, int Marker)
{
    CheckMarker(Marker);
    const std::vector<float> &x = Record.Curve;
    const int n = int(x.size());
    if (n < 1) return;
    TCombMarker &marker = Record.Markers[size_t(Marker)];
    auto at = [&x](int i) { return x[size_t(i - 1)]; };

    // The operator's marker keeps its sample; beyond the curve it keeps its amplitude too.
    if (Record.Manual[size_t(Marker)]) {
        if (marker.Position >= 1 && marker.Position <= n) marker.Value = at(marker.Position);
        return;
    }

    // In this mode the curve decides the polarity: a higher mean in the first window than in the
    // second makes markers 1 and 3 maxima and marker 2 a minimum, otherwise the reverse. Settling
    // it at marker 2 gives 1 and 3 their kinds before their own search.
    if (Marker == 2 && (m_raw->GetModeCode() & MfCode::VEP)) {
        const double meanA = WindowMean(x, m_searchSamples[0], m_searchSamples[3]);
        const double meanB = WindowMean(x, m_searchSamples[1], m_searchSamples[4]);
        if (meanA > meanB)
            Record.MarkerKinds = {Record.MarkerKinds[0], kMarkerMaximum, kMarkerMinimum, kMarkerMaximum};
        else
            Record.MarkerKinds = {Record.MarkerKinds[0], kMarkerMinimum, kMarkerMaximum, kMarkerMinimum};
    }

    // Marker 0 has no window of its own: its search runs over the whole curve.
    int start = 1, end = n;
    if (Marker >= 1) {
        start = m_searchSamples[size_t(Marker - 1)];
        end = m_searchSamples[size_t(Marker + 2)];
        const int p1 = Record.Markers[2].Position;
        // Marker 1 may not lie after marker 2, nor marker 3 before it.
        if (Marker == 1) end = std::min(end, p1);
        if (Marker == 3) start = std::max(start, p1);
        start = std::clamp(start, 1, n);
        end = std::clamp(end, 1, n);
    }
    // The first sample is the opening candidate and only a strictly better one replaces it, so the
    // earliest of equal extremes wins and a window ending before its start yields the start
    // sample.
    marker = {at(start), start};

    switch (Record.MarkerKinds[size_t(Marker)]) {
    case kMarkerMinimum:
        for (int i = start + 1; i <= end; ++i)
            if (at(i) < marker.Value) marker = {at(i), i};
        break;
    case kMarkerMaximum:
        for (int i = start + 1; i <= end; ++i)
            if (at(i) > marker.Value) marker = {at(i), i};
        break;
    case kMarkerBaseline: {
        const double period = m_raw->GetSamplePeriod();
        // A period of 0.001 s gives 10 + 1 = 11 samples; without a period only the first sample is
        // used.
        const int64_t count = period > 0 ? Round(std::min(kBaselineSeconds / period, double(n))) + 1 : 1;
        int position = 1;
        const float median = FindMedian(x.data(), 1, int(std::clamp<int64_t>(count, 1, n)), position);
        marker = {median, position};
        break;
    }
    case kMarkerLargestDeviation: {
        int unused = 1;
        // The reference is the median of the whole curve, although the search stays within the
        // window.
        const double reference = FindMedian(x.data(), 1, n, unused);
        double largest = 0;
        int position = start;
        for (int i = start + 1; i <= end; ++i) {
            const double deviation = std::fabs(at(i) - reference);
            if (deviation > largest) largest = deviation, position = i;
        }
        marker = {at(position), position};
        break;
    }
    default: break;
    }
}

void TScanData::PlaceSegmentMarkers(int Channel, int Segment)
{
    TScanResult &record = m_results.Segments[size_t(Channel - 1)][size_t(Segment - 1)];
    // Position and amplitude are both the group's, so the value is not this segment's own sample
    // there.
    record.Markers[0] = m_results.Groups[size_t(Channel - 1)][size_t(ScanGroup::All - 1)].Markers[0];
    for (int m : {2, 1, 3})
        SearchMarker(record, m);
}
