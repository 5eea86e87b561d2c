// The analysis engine: markers, groups and the results of every analysis kind, recomputed
// per channel when something it depends on changed.

#include "mfcommon/core/record/busy_hook.h"
#include "perimetry/record/scan_data.h"

#include "common/math/statistics.h"
#include "mfcommon/core/signals/curve_signals.h"
#include "mfcommon/core/signals/vep_template.h"
#include "platform/clock/clock.h"
#include "platform/delphi/delphi_math.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace perimetry {

namespace {

constexpr uint32_t kRatioMode = 0x4811;

// Start is a 1-based sample number, and Start + Count is no longer included. Samples outside the
// curve add 0 but still count in the divisor; a count of 0 or less gives 0.
double Mean(const std::vector<float> &X, int Start, int Count)
{
    if (Count <= 0) return 0;
    double sum = 0;
    for (int i = Start; i < Start + Count; ++i)
        sum += i >= 1 && i <= int(X.size()) ? X[size_t(i - 1)] : 0.0f;
    return sum / Count;
}

} // namespace

void TScanData::ComputeStandardKinds()
{
    for (int c = 1; c <= kChannels; ++c)
        if (m_raw->IsChannelSelected(c))
            for (int kind : kStandardKinds)
                EnsureComputed(c, kind);
}

void TScanData::RecalculateAll()
{
    // EnsureComputed returns at once for a channel that is not dirty, so without the marks nothing
    // would be recalculated.
    MarkRecordedDirty();
    ComputeStandardKinds();
}

// Recomputes a dirty channel as a whole: windows, groups, segment markers, then the results of all
// kinds, whichever Kind was asked for. A channel that is not recorded only loses its dirty mark.
void TScanData::EnsureComputed(int Channel, int Kind)
{
    CheckChannel(Channel);
    const size_t c = size_t(Channel - 1);
    if (!m_raw->IsChannelSelected(Channel)) {
        m_dirty[c] = false;
        return;
    }
    if (!m_dirty[c]) return;
    TBusyScope busy(BusyCursor);
    StartChannelComputation(c);
    ChangeDate = Clock().Now();
    // ComputeResult looks at these states to tell whether a harmonic it depends on is there
    // already, so they are reset before the first result.
    KindState[c].fill(kKindWanted);
    KindState[c][kKindNone] = kKindComputed;
    const int L = m_raw->GetAnalysisLength();
    m_curveLength = L;
    ComputeWindows(L);
    // Groups come before the segment markers because each segment takes its baseline from group 1.
    // They need only the curves and areas of the segments, which exist by now.
    for (int g = 1; g <= kGroups; ++g)
        ComputeGroup(Channel, g);
    const int segments = m_raw->GetSegmentCount();
    const TScanResult &all = m_results.Groups[c][0];
    for (int s = 1; s <= segments; ++s) {
        TScanResult &record = m_results.Segments[c][size_t(s - 1)];
        record.Markers[0] = all.Markers[0];
        // The median is remembered by record address alone. The same address may hold a new curve
        // since the last computation, so the memory is dropped before each record.
        m_medianOf = nullptr;
        // Marker 2 goes first: its search may set the kinds of markers 1 to 3, and its position
        // limits the windows of the other two.
        SearchMarker(record, 2);
        SearchMarker(record, 1);
        SearchMarker(record, 3);
        for (float v : record.Curve) {
            m_curveMin[c] = std::min(m_curveMin[c], v);
            m_curveMax[c] = std::max(m_curveMax[c], v);
        }
    }
    // The ascending order matters, since kinds 8 and 9 reuse the sums of kind 7, and kind 16
    // divides the result of kind 10 by that of kind 7. Within a kind the segments precede the
    // groups, because a group's kind 18 is the mean of its segments' results.
    for (int kind = 0; kind < kKindNone; ++kind) {
        for (int s = 1; s <= segments; ++s) {
            TScanResult &record = m_results.Segments[c][size_t(s - 1)];
            ComputeResult(record, Channel, kind, 0);
            const float v = record.Results[size_t(kind)];
            m_resultMin[c][size_t(kind)] = std::min(m_resultMin[c][size_t(kind)], v);
            m_resultMax[c][size_t(kind)] = std::max(m_resultMax[c][size_t(kind)], v);
        }
        for (int g = 1; g <= kGroups; ++g)
            ComputeResult(m_results.Groups[c][size_t(g - 1)], Channel, kind, g);
        KindState[c][size_t(kind)] = kKindComputed;
    }
    if (Kind >= 0 && Kind < kKindCount) KindState[c][size_t(Kind)] = kKindComputed;
    ChangeDate = Clock().Now();
}

// Turns the six window times into 1-based sample numbers, held between 1 and Length. With a sample
// period of 0.001, a time of 0.05 becomes Round(50) + 1 = 51. A time or period of 0 or less gives
// sample 1.
void TScanData::ComputeWindows(int Length)
{
    const double period = m_raw->GetSamplePeriod();
    const float times[6] = {m_ranges.StartA, m_ranges.EndA,   m_ranges.StartB,
                            m_ranges.EndB,   m_ranges.StartC, m_ranges.EndC};
    for (int i = 0; i < 6; ++i) {
        double sample = 1;
        if (times[i] > 0 && period > 0) sample = std::min<double>(double(Round(times[i] / period)) + 1, Length);
        m_window[size_t(i)] = std::max(int(sample), 1);
    }
}

bool TScanData::GroupHasMember(int Channel, int Group, int Segment) const
{
    const TCombSet &members = m_members[size_t(Channel - 1)][size_t(Group - 1)];
    // Group 1 without members of its own stands for every segment.
    if (Group == 1 && members.IsEmpty()) return true;
    return Segment < TCombSet::Size && members.Contains(Segment);
}

// Builds the group's curve as the mean of its members weighted by area. Values 2 and 4 with areas
// 1 and 3 sum to 14; divided by n = 2 and the mean area 2 this gives 3.5. A group without members
// gets a zero curve and area 0.
void TScanData::ComputeGroup(int Channel, int Group)
{
    const size_t c = size_t(Channel - 1);
    TScanResult &group = m_results.Groups[c][size_t(Group - 1)];
    const int L = m_raw->GetAnalysisLength();
    group.Curve.assign(size_t(std::max(L, 0)), 0.0f);
    group.Length = int32_t(group.Curve.size());
    std::vector<double> sum(group.Curve.size(), 0.0);
    int n = 0;
    double areas = 0;
    const int segments = m_raw->GetSegmentCount();
    for (int s = 1; s <= segments; ++s) {
        if (!GroupHasMember(Channel, Group, s)) continue;
        const TScanResult &segment = m_results.Segments[c][size_t(s - 1)];
        // A member curve shorter than the group's adds nothing beyond its end, though its area
        // still counts in full.
        const size_t count = std::min(sum.size(), segment.Curve.size());
        for (size_t i = 0; i < count; ++i)
            sum[i] += double(segment.Curve[i]) * segment.Area;
        areas += segment.Area;
        ++n;
    }
    m_memberCounts[c][size_t(Group - 1)] = n;
    const double meanArea = n > 0 ? areas / n : 0;
    group.Area = float(meanArea);
    double squares = 0;
    for (size_t i = 0; i < sum.size(); ++i) {
        group.Curve[i] = meanArea != 0 ? float(sum[i] / n / meanArea) : 0.0f;
        squares += double(group.Curve[i]) * group.Curve[i];
    }
    group.Rms = L > 0 ? float(std::sqrt(squares / L)) : 0.0f;
    m_medianOf = nullptr;
    // A group searches its own baseline, unlike a segment; marker 2 again precedes 1 and 3.
    SearchMarker(group, 0);
    SearchMarker(group, 2);
    SearchMarker(group, 1);
    SearchMarker(group, 3);
}

// Places one marker on the record's curve, with 1-based positions. Markers 1 to 3 search windows
// a, b and c, for which ComputeWindows must have run; marker 0 is not tied to a window.
void TScanData::SearchMarker(TScanResult &Record, int Marker)
{
    const std::vector<float> &x = Record.Curve;
    const int L = int(x.size());
    TCombMarker &m = Record.Markers[size_t(Marker)];
    auto value = [&](int Sample) { return Sample >= 1 && Sample <= L ? x[size_t(Sample - 1)] : 0.0f; };
    // In modes with this bit the direction follows the curve: when window a lies higher on average
    // than window b, markers 1 and 3 become maxima and marker 2 a minimum, otherwise the reverse.
    // This stands before the manual test, so a marker 2 set by hand still decides the kinds of its
    // neighbours.
    if (Marker == 2 && (m_raw->GetModeCode() & 0x2)) {
        const bool aAbove =
            Mean(x, m_window[0], m_window[1] - m_window[0]) > Mean(x, m_window[2], m_window[3] - m_window[2]);
        Record.MarkerKinds[1] = aAbove ? kMarkerMaximum : kMarkerMinimum;
        Record.MarkerKinds[2] = aAbove ? kMarkerMinimum : kMarkerMaximum;
        Record.MarkerKinds[3] = aAbove ? kMarkerMaximum : kMarkerMinimum;
    }
    // A marker set by hand keeps its position; only its value is read again from the new curve.
    if (Record.Manual[size_t(Marker)]) {
        m.Value = value(m.Position);
        return;
    }
    int start = 1;
    int end = L;
    if (Marker >= 1 && Marker <= 3) {
        start = m_window[size_t(2 * (Marker - 1))];
        end = m_window[size_t(2 * (Marker - 1) + 1)];
        const int p2 = Record.Markers[2].Position;
        // Keeps the markers in order. With window a from 20 to 60 and marker 2 at 45, marker 1 is
        // searched from 20 to 45, and marker 3 starts no earlier than 45.
        if (Marker == 1 && p2 < end) end = p2;
        if (Marker == 3 && p2 > start) start = p2;
    }
    start = std::clamp(start, 1, std::max(L, 1));
    end = std::min(end, L);
    // The start sample is the first candidate and also the answer when the window is empty or has
    // been cut to nothing. The comparisons below are strict, so the earliest of equal samples
    // wins.
    m.Position = start;
    m.Value = value(start);
    if (L < 1) return;
    switch (Record.MarkerKinds[size_t(Marker)]) {
    case kMarkerMinimum:
        for (int i = start + 1; i <= end; ++i)
            if (x[size_t(i - 1)] < m.Value) m = {x[size_t(i - 1)], i};
        break;
    case kMarkerMaximum:
        for (int i = start + 1; i <= end; ++i)
            if (x[size_t(i - 1)] > m.Value) m = {x[size_t(i - 1)], i};
        break;
    case kMarkerBaseline: {
        const double period = m_raw->GetSamplePeriod();
        // The baseline is the median of the opening 0.01 time units: with a period of 0.001 that
        // is 11 samples, or the whole curve if it is shorter. Without a valid period the whole
        // curve is used.
        const int count = period > 0 ? int(std::min<int64_t>(L, Round(0.01 / period) + 1)) : L;
        int index = 1;
        m.Value = FindMedian(x.data(), 1, std::max(count, 1), index);
        m.Position = index;
        break;
    }
    case kMarkerLargestDeviation: {
        if (m_medianOf != &Record) {
            // nth_element reorders its input, so it works on a copy and the curve keeps its sample
            // order.
            m_work.assign(x.begin(), x.end());
            const auto middle = m_work.begin() + ptrdiff_t(m_work.size() / 2);
            std::nth_element(m_work.begin(), middle, m_work.end());
            m_median = *middle;
            if (m_work.size() % 2 == 0) {
                // For an even count the lower middle value is the largest one before the upper
                // middle. Samples 1, 2, 3 and 9 give 3 and 2, so the median is 2.5.
                const float lower = *std::max_element(m_work.begin(), middle);
                m_median = (double(lower) + *middle) / 2;
            }
            m_medianOf = &Record;
        }
        const double median = m_median;
        double best = std::fabs(m.Value - median);
        for (int i = start + 1; i <= end; ++i) {
            const double d = std::fabs(x[size_t(i - 1)] - median);
            if (d > best) {
                best = d;
                m = {x[size_t(i - 1)], i};
            }
        }
        break;
    }
    default: break;
    }
}

double TScanData::GetKindFrequency(int Kind) const
{
    const uint32_t code = m_raw->GetModeCode();
    double base;
    // The flicker base frequency is one over the duration of a stimulus block. A block of 4 frames
    // with 10 samples each and a period of 0.001 lasts 0.04, which gives 25, then 50 for kinds 10
    // to 12 and 75 for kinds 13 to 15.
    if (code & MfCode::Flicker) {
        const double denominator =
            double(m_raw->GetModeRecord().StimBlockLen) * m_raw->GetSamplesPerFrame() * m_raw->GetSamplePeriod();
        base = denominator > 0 ? 1 / denominator : 0;
    } else {
        base = (code & 0x2) ? 6 : 30;
    }
    if (Kind >= 10 && Kind <= 12) return 2 * base;
    if (Kind >= 13 && Kind <= 15) return 3 * base;
    return base;
}

// Computes one kind for a segment (Group 0) or a group and stores it in Record.Results. For Group
// 0, Record must be an element of the channel's segment array, because kinds 6 and 18 derive the
// segment number from its address.
void TScanData::ComputeResult(TScanResult &Record, int Channel, int Kind, int Group)
{
    const size_t c = size_t(Channel - 1);
    // Amplitudes are divided by v. With group totals on, v is itself divided by the member count,
    // which multiplies the result: area 2 and 5 members give v = 0.4, so an amplitude of 4 becomes
    // 10 instead of 2.
    double v = m_normalized && Record.Area > 0 ? Record.Area : 1.0;
    if (Group > 0 && m_groupTotals) {
        const int n = m_memberCounts[c][size_t(Group - 1)];
        if (n > 0) v /= n;
    }
    const auto &m = Record.Markers;
    const double period = m_raw->GetSamplePeriod();
    const int n = int(Record.Curve.size());
    const float *x = Record.Curve.data();
    float result = 0;
    auto memberMean = [&](auto Value) {
        int count = 0;
        double sum = 0;
        for (int s = 1; s <= m_raw->GetSegmentCount(); ++s) {
            if (!GroupHasMember(Channel, Group, s)) continue;
            sum += Value(s);
            ++count;
        }
        return count > 0 ? float(sum / count) : 0.0f;
    };
    switch (Kind) {
    case 0: result = float(std::fabs(double(m[2].Value) - m[1].Value) / v); break;
    case 1: result = float(std::fabs(double(m[0].Value) - m[1].Value) / v); break;
    case 2: result = float(std::fabs(double(m[3].Value) - m[2].Value) / v); break;
    case 3:
    case 4:
    // Sample 1 is time 0, so position 51 with a period of 0.001 gives 0.05. Times are not divided
    // by the area.
    case 5: result = float(double(m[size_t(Kind - 2)].Position - 1) * period); break;
    case 6:
        if (!BestOfDone) break;
        if (Group == 0) {
            const auto segment = &Record - m_results.Segments[c].data();
            if (segment >= 0 && segment < kSegments) result = Snr[c][size_t(segment)];
        } else {
            result = memberMean([&](int s) { return double(Snr[c][size_t(s - 1)]); });
        }
        break;
    case 7:
    case 10:
    case 13: {
        // Amplitude, phase and phase time of a harmonic come from one pair of sums.
        const double f = GetKindFrequency(Kind);
        double amplitude = 0, phase = 0;
        const double rate = period > 0 ? 1 / period : 0;
        // Kinds 7, 10 and 13 use tables 0, 1 and 2. A table is rebuilt only when length, rate or
        // frequency no longer fit, so the records of a channel share it.
        TSineTable &table = m_sineTables[size_t((Kind - 7) / 3)];
        if (!table.Fits(n, rate, f)) table.Build(n, rate, f);
        SineComponent(x, table, amplitude, phase);
        // Only the amplitude is normalised. A phase of a quarter turn at frequency 30 is stored as
        // 90 degrees and as a time of 0.25 / 30, about 0.0083.
        result = float(2 * amplitude / v);
        Record.Results[size_t(Kind + 1)] = float(phase * 180 / std::numbers::pi);
        Record.Results[size_t(Kind + 2)] = f > 0 ? float(phase / (2 * std::numbers::pi) / f) : 0.0f;
        break;
    }
    case 8:
    case 9:
    case 11:
    case 12:
    case 14:
    // The expression steps back to the amplitude kind of the same harmonic: for kind 12, (12 - 7)
    // % 3 is 2, which leads to kind 10.
    case 15:
        // Set with the amplitude of their harmonic.
        if (KindState[c][size_t(Kind - (Kind - 7) % 3)] != kKindComputed)
            ComputeResult(Record, Channel, Kind - (Kind - 7) % 3, Group);
        result = Record.Results[size_t(Kind)];
        break;
    case 16: {
        // Both amplitudes carry the same divisor, so it cancels in the ratio. A first amplitude of
        // 0 gives 0 instead of a division by zero.
        if (KindState[c][7] != kKindComputed) ComputeResult(Record, Channel, 7, Group);
        if (KindState[c][10] != kKindComputed) ComputeResult(Record, Channel, 10, Group);
        result = Record.Results[7] != 0 ? Record.Results[10] / Record.Results[7] : 0.0f;
        break;
    }
    case 17: result = float(std::fabs(VepTemplateScore(x, n, period > 0 ? 1 / period : 0, m_vepWork))); break;
    case 18:
        if (Group == 0) {
            const auto segment = &Record - m_results.Segments[c].data();
            result = ComputeNonLinearity(Channel, int(segment) + 1);
        } else {
            result = memberMean([&](int s) { return double(m_results.Segments[c][size_t(s - 1)].Results[18]); });
        }
        break;
    default: break;
    }
    Record.Results[size_t(Kind)] = result;
}

bool TScanData::RatioHarmonics(int Channel, int Segment, std::array<double, 4> &U, std::array<double, 4> &W) const
{
    U.fill(0);
    W.fill(0);
    const std::vector<float> *raw =
        m_raw->DataTake != 0 ? m_raw->TakeCurve(Channel, Segment) : m_raw->ResultCurve(Channel, Segment);
    const int L = m_raw->GetAnalysisLength();
    const int repeats = m_raw->GetModeRecord().RepCount;
    // With an analysis length of 800 and 4 repetitions g is 200, so the raw curve needs at least
    // 1000 samples. When it has fewer, U and W stay zero.
    const int g = repeats > 0 ? L / repeats : 0;
    if (!raw || g < 1 || int(raw->size()) < L + g) return false;
    for (int k = 1; k <= 3; ++k) {
        double phase = 0;
        U[size_t(k)] = SineAmplitudeAndPhase(raw->data(), g, phase, k);
        W[size_t(k)] = SineAmplitudeAndPhase(raw->data() + L, g, phase, k);
    }
    return true;
}

double TScanData::NonLinearityRatio(const std::array<double, 4> &U, const std::array<double, 4> &W)
{
    // A zero amplitude in the divisor makes rho infinite or not a number, which the next line
    // turns into 0, the mark for undefined. For rho = 1, x is 2.28, y is about -2.6 and the ratio
    // about -0.385.
    const double rho = (W[2] * U[3]) / (W[3] * U[2]);
    if (rho == 0 || !std::isfinite(rho)) return 0;
    const double x = 0.4 * rho + 1.88;
    if (x < 0) return 0;
    const double y = -std::sqrt(x) - 1.09;
    if (y == 0) return 0;
    return 1 / y;
}

float TScanData::ComputeNonLinearity(int Channel, int Segment)
{
    CheckChannel(Channel);
    CheckComb(Segment);
    if (m_raw->GetModeCode() != kRatioMode) return 0;
    std::array<double, 4> u{}, w{};
    if (!RatioHarmonics(Channel, Segment, u, w)) return 0;
    const double r = NonLinearityRatio(u, w);
    // The ratio is negative wherever it is defined, so valid results are positive: -0.385 becomes
    // about 77. That leaves -1 free for an undefined ratio, while 0 stands for another mode or too
    // few samples.
    return r == 0 ? -1.0f : float(-200 * r);
}

} // namespace perimetry
