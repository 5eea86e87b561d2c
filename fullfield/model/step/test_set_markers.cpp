// The automatic placing of a step's point markers and the amplitudes and latencies they give.

#include "fullfield/model/step/test_set.h"

#include "common/math/array_ops.h"
#include "common/math/statistics.h"
#include "platform/delphi/delphi_math.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int kMaxBaselineSamples = 10;
// The onset is the last sample within 5 % of the curve's range from the baseline before the
// curve moves more than 10 % away from it.
constexpr double kOnsetNear = 0.05;
constexpr double kOnsetLeft = 0.1;

enum TPointOp { kMinimum = 0, kMaximum = 1, kBaseline = 2, kOnset = 3 };
} // namespace

int TTestSet::SampleAfterStimulus(float T) const
{
    // A time from a file or the point dialog may lie far beyond the sweep, or be no number:
    // kept within a sample of either end, where the callers' clamp takes it.
    double position = (double(GetTimeOffset()) + T) / GetSampleInterval();
    if (std::isnan(position)) position = 0;
    position = std::clamp(position, -1.0, double(std::max(m_sampleCount, 0)));
    return int(Round(position)) + 1;
}

float TTestSet::GetOnsetBaseline(int C, int &Sample) const
{
    Sample = 1;
    const float *curve = Curve(C);
    if (!curve) return 0;
    const int first = SampleAfterStimulus(0);
    const int count = std::min(m_sampleCount - first, kMaxBaselineSamples);
    if (count < 2 || first < 1) return curve[0];
    return FindMedian(curve, first, count, Sample);
}

void TTestSet::AutoSetMarkers()
{
    if (!HasAverages()) return;
    const int major = m_majorPoint > 0 && Point[size_t(m_majorPoint - 1)].Active ? m_majorPoint : 0;
    for (int c = 1; c <= MaxChannels; ++c) {
        if (!IsChannelActive(c)) continue;
        if (major > 0) FindMarker(major, c);
        for (int p = 1; p <= m_numPoints; ++p)
            if (p != major && Point[size_t(p - 1)].Active) FindMarker(p, c);
    }
}

void TTestSet::FindMarker(int P, int C)
{
    const float *curve = Curve(C);
    if (!curve || P < 1 || P > MaxPoints || m_sampleCount < 1) return;
    const TTestPoint &point = Point[size_t(P - 1)];
    int &marker = Markers[size_t(C - 1)][size_t(P - 1)];
    const bool manual = ManualMarker[size_t(C - 1)][size_t(P - 1)];
    ValuesOutOfDate = true;
    // A stored marker, set by hand, may lie beyond the sweep.
    marker = std::clamp(marker, 0, m_sampleCount);

    if (point.Op == kBaseline) {
        GetOnsetBaseline(C, marker);
        return;
    }
    if (point.Op == kOnset) {
        if (manual) return;
        int baseSample = 1;
        const double base = GetOnsetBaseline(C, baseSample);
        float low = 0, high = 0;
        int lowSample = 1, highSample = 1;
        FindMinMax(curve, m_sampleCount, low, high, lowSample, highSample);
        const double range = double(high) - low;
        const int end = std::min(lowSample, highSample);
        int onset = 1;
        for (int i = baseSample + 1; i <= end; ++i) {
            const double d = std::fabs(curve[i - 1] - base);
            if (d < kOnsetNear * range) onset = i;
            if (d > kOnsetLeft * range) break;
        }
        marker = onset;
        return;
    }

    int s1 = std::clamp(SampleAfterStimulus(point.TMin / 1000), 1, m_sampleCount);
    int s2 = std::clamp(SampleAfterStimulus(point.TMax / 1000), 1, m_sampleCount);
    // Points before the major point lie before its marker, points after it after.
    const int major = m_majorPoint > 0 && Point[size_t(m_majorPoint - 1)].Active ? m_majorPoint : 0;
    const int majorMarker = major > 0 ? std::clamp(Markers[size_t(C - 1)][size_t(major - 1)], 0, m_sampleCount) : 0;
    if (major > 0 && majorMarker > 0 && P != major) {
        if (P < major) {
            s1 = std::min(s1, majorMarker - 1);
            s2 = std::min(s2, majorMarker - 1);
        } else {
            s1 = std::max(s1, majorMarker + 1);
            s2 = std::max(s2, majorMarker + 1);
        }
        s1 = std::clamp(s1, 1, m_sampleCount);
        s2 = std::clamp(s2, 1, m_sampleCount);
    }
    if (manual) return;
    if (point.Op != kMinimum && point.Op != kMaximum) return;
    if (s2 < s1) {
        marker = s1;
        return;
    }
    int index = 1;
    if (point.Op == kMinimum)
        FindMin(curve + (s1 - 1), s2 - s1 + 1, index);
    else
        FindMax(curve + (s1 - 1), s2 - s1 + 1, index);
    marker = s1 + index - 1;
}

float TTestSet::GetPointAmplitude(int C, int P) const
{
    if (P < 1 || P > m_numPoints || !IsChannelActive(C)) return 0;
    const int marker = Markers[size_t(C - 1)][size_t(P - 1)];
    const float *curve = Curve(C);
    if (!curve || marker < 1 || marker > m_sampleCount) return 0;
    return curve[marker - 1];
}

float TTestSet::GetPointLatency(int C, int P) const
{
    if (P < 1 || P > m_numPoints || C < 1 || C > MaxChannels) return 0;
    const int marker = Markers[size_t(C - 1)][size_t(P - 1)];
    if (marker == 0) return 0;
    return float(double(GetSampleInterval()) * (marker - 1) - GetTimeOffset());
}

int TTestSet::CountTablePoints(int N) const
{
    const int last = std::min(N, m_numPoints);
    int count = 0;
    for (int p = 1; p <= last; ++p)
        if (Point[size_t(p - 1)].Active && Point[size_t(p - 1)].ShowInTable) ++count;
    return count;
}
