/*
 * Computes the analysis values of a channel when they are asked for. EnsureComputed is the gate: a
 * dirty channel first gets its search windows, groups, segment markers and curve range anew, then
 * the requested kind is computed for its segments and groups if it is not done. ComputeResult
 * derives a value from a record's curve, markers and area and stores it in that record, while
 * KindState notes per channel which kinds are done. Whoever changes a curve must mark its channel
 * dirty, or the old values stay.
 */
#include "mfcommon/core/record/scan_data.h"

#include "common/math/array_ops.h"
#include "mfcommon/core/record/busy_hook.h"
#include "mfcommon/core/signals/curve_signals.h"
#include "mfcommon/core/signals/vep_template.h"
#include "platform/clock/clock.h"

#include <cmath>
#include <numbers>
#include <optional>

namespace {

constexpr uint32_t kLedNonLinearity = 0x4811;
constexpr int kFirstHarmonicKind = 7;
constexpr int kLastHarmonicKind = 15;
constexpr int kQuotientKind = 16;

bool IsHarmonicKind(int Kind)
{
    return Kind >= kFirstHarmonicKind && Kind <= kLastHarmonicKind;
}

// Amplitude, phase and phase time of one harmonic come from one pair of sums.
int FirstKindOfHarmonic(int Kind)
{
    // The triples are 7 to 9, 10 to 12 and 13 to 15; kind 11 gives 7 + 3 * (4 / 3) = 10.
    return kFirstHarmonicKind + 3 * ((Kind - kFirstHarmonicKind) / 3);
}

} // namespace

void TScanData::SetAnalyseKind(uint8_t Kind)
{
    if (Kind == m_analyseKind || Kind >= kScanKinds) return;
    m_analyseKind = Kind;
    // The kind is already stored here, so choosing one without a valid current channel still takes
    // effect and only the computation is left out.
    if (CurrentChannel < 1 || CurrentChannel > kScanChannels) return;
    uint8_t &state = KindState[size_t(CurrentChannel - 1)][Kind];
    if (state == kKindDone) return;
    state = kKindPending;
    EnsureComputed(CurrentChannel, Kind);
}

void TScanData::RecalculateAll()
{
    // EnsureComputed passes over kinds that are done on a channel that is not dirty, so the
    // marking has to come first.
    MarkRecordedDirty();
    ComputeDefaultKinds();
}

void TScanData::ComputeDefaultKinds()
{
    for (int c = 1; c <= kScanChannels; ++c) {
        if (!m_raw->IsChannelSelected(c)) continue;
        for (int kind : kDefaultKinds)
            EnsureComputed(c, kind);
    }
}

void TScanData::EnsureComputed(int Channel, int Kind)
{
    if (Channel < 1 || Channel > kScanChannels) return;
    const size_t c = size_t(Channel - 1);
    if (!m_raw->IsChannelSelected(Channel)) {
        m_dirty[c] = false;
        return;
    }
    // Filled only when there is work, so a call that finds everything done shows no busy cursor.
    // Once made, it lasts until the method returns.
    std::optional<TBusyScope> cursor;
    auto busy = [&] {
        if (!cursor) cursor.emplace(BusyCursor);
    };
    if (m_dirty[c]) {
        busy();
        StartChannelComputation(c);
        LastCalcTime = Clock().Now();
        // New curves put every kind out of date, but only the requested one is computed below; the
        // others wait until they are asked for.
        KindState[c].fill(kKindPending);
        // The windows come first because group and segment markers are searched within them, and
        // the groups come before the segments because each segment takes its marker 0 from group
        // All.
        ConvertSearchWindows(CurrentLength);
        for (int g = 1; g <= kScanGroups; ++g)
            ComputeGroup(Channel, g);
        const int segments = m_raw->GetSegmentCount();
        for (int s = 1; s <= segments; ++s) {
            PlaceSegmentMarkers(Channel, s);
            for (float v : m_results.Segments[c][size_t(s - 1)].Curve) {
                if (v < m_curveMin[c]) m_curveMin[c] = v;
                if (v > m_curveMax[c]) m_curveMax[c] = v;
            }
        }
    }
    // A kind never computed counts as pending.
    if (Kind >= 0 && Kind < kScanKinds && KindState[c][size_t(Kind)] != kKindDone) {
        busy();
        LastCalcTime = Clock().Now();
        ComputeKind(Channel, Kind);
    }
}

void TScanData::ComputeKind(int Channel, int Kind)
{
    const size_t c = size_t(Channel - 1);
    // One call of ComputeResult fills all three values of a harmonic, so their ranges and states
    // are updated together. Any other kind stands alone, with first equal to last.
    const int first = IsHarmonicKind(Kind) ? FirstKindOfHarmonic(Kind) : Kind;
    const int last = IsHarmonicKind(Kind) ? first + 2 : Kind;
    const int segments = m_raw->GetSegmentCount();
    for (int s = 1; s <= segments; ++s) {
        TScanResult &record = m_results.Segments[c][size_t(s - 1)];
        ComputeResult(record, Channel, Kind, -s);
        for (int k = first; k <= last; ++k) {
            const float v = record.Results[size_t(k)];
            if (v < m_resultMin[c][size_t(k)]) m_resultMin[c][size_t(k)] = v;
            if (v > m_resultMax[c][size_t(k)]) m_resultMax[c][size_t(k)] = v;
        }
    }
    // Groups follow the segments because kind 18 of a group averages the values just stored in
    // them. They do not enter the minimum and maximum, which cover segments only.
    for (int g = 1; g <= kScanGroups; ++g)
        ComputeResult(m_results.Groups[c][size_t(g - 1)], Channel, Kind, g);
    for (int k = first; k <= last; ++k)
        KindState[c][size_t(k)] = kKindDone;
}

// The sign of Index selects the sort of record: 3 is group 3, -5 is segment 5. The value is stored
// in Record as well as returned, but KindState is left to ComputeKind.
float TScanData::ComputeResult(TScanResult &Record, int Channel, int Kind, int Index)
{
    CheckChannel(Channel);
    if (Kind < 0 || Kind >= kScanKinds) return 0;
    const size_t c = size_t(Channel - 1);
    const bool isGroup = Index > 0;
    if (isGroup)
        CheckGroup(Index);
    else
        CheckComb(-Index);
    double factor = m_normalized && Record.Area > 0 ? Record.Area : 1.0;
    if (isGroup && m_groupTotals) {
        const int members = m_memberCounts[c][size_t(Index - 1)];
        // A smaller divisor turns the group's mean into a total: with area 2 and 4 members the
        // factor is 0.5, so a mean of 3 becomes 6.
        if (members > 0) factor /= members;
    }
    const double period = m_raw->GetSamplePeriod();
    const auto &m = Record.Markers;
    const float *x = Record.Curve.data();
    const int n = int(Record.Curve.size());
    // Positions count from 1 and the first sample is time 0: position 51 at a period of 0.002 s
    // gives 0.1 s.
    auto peakTime = [&](int marker) { return float(double(m[size_t(marker)].Position - 1) * period); };
    float value = 0;

    switch (Kind) {
    case 0: value = float(std::fabs(double(m[2].Value) - m[1].Value) / factor); break;
    case 1: value = float(std::fabs(double(m[0].Value) - m[1].Value) / factor); break;
    case 2: value = float(std::fabs(double(m[3].Value) - m[2].Value) / factor); break;
    case 3: value = peakTime(1); break;
    case 4: value = peakTime(2); break;
    case 5: value = peakTime(3); break;
    case 6: {
        const TScanResult &all = m_results.Groups[c][size_t(ScanGroup::All - 1)];
        if (all.Rms == 0 || n < 1) break;
        // On a copy: the curve is what is shown, stored and grouped, and must stay as it is.
        m_meanFree.assign(x, x + n);
        RemoveMean(m_meanFree.data(), n);
        double sum = 0;
        const int samples = std::min(n, int(all.Curve.size()));
        for (int i = 0; i < samples; ++i)
            sum += double(m_meanFree[size_t(i)]) * all.Curve[size_t(i)];
        // Dividing by the Rms of group All takes out the size of the reference but keeps that of
        // the curve: a mean-free curve equal to the reference yields its own Rms when the factor
        // is 1.
        value = float(sum / n / all.Rms / factor);
        break;
    }
    case kQuotientKind: {
        // Kinds 7 and 10 may not have been computed yet. These calls fill their values in this
        // record only and leave their states pending. The factor is in both amplitudes and cancels
        // in the quotient.
        if (KindState[c][7] != kKindDone) ComputeResult(Record, Channel, 7, Index);
        if (KindState[c][10] != kKindDone) ComputeResult(Record, Channel, 10, Index);
        const float first = Record.Results[7];
        value = first != 0 ? Record.Results[10] / first : 0.0f;
        break;
    }
    case 17: value = float(std::fabs(VepTemplateScore(x, n, period > 0 ? 1 / period : 0, m_vepWork))); break;
    case 18: {
        if (!isGroup) {
            value = GetNonLinearity(Channel, -Index);
            break;
        }
        int count = 0;
        double sum = 0;
        const TCombSet &members = m_members[c][size_t(Index - 1)];
        const int segments = m_raw->GetSegmentCount();
        for (int s = 1; s <= segments; ++s) {
            if (Index != ScanGroup::All && !members.Contains(s)) continue;
            sum += m_results.Segments[c][size_t(s - 1)].Results[18];
            ++count;
        }
        value = count > 0 ? float(sum / count) : 0.0f;
        break;
    }
    default:
        if (IsHarmonicKind(Kind)) {
            const int first = FirstKindOfHarmonic(Kind);
            // Triples starting at 7, 10 and 13 take 1, 2 and 3 times the base frequency.
            const double f = BaseFrequency() * (1 + (first - kFirstHarmonicKind) / 3);
            double amplitude = 0, phase = 0;
            SineComponent(x, n, amplitude, phase, period > 0 ? 1 / period : 0, f);
            Record.Results[size_t(first)] = float(2 * amplitude / factor);
            Record.Results[size_t(first + 1)] = float(180 * phase / std::numbers::pi);
            // The same phase as a time in seconds: a quarter turn at 10 Hz is 90 degrees and 0.025
            // s.
            Record.Results[size_t(first + 2)] = f > 0 ? float(phase / (2 * std::numbers::pi) / f) : 0.0f;
            // Returns here because value is still 0 and the common store below would overwrite the
            // result.
            return Record.Results[size_t(Kind)];
        }
        break; // kind 19: always 0
    }
    Record.Results[size_t(Kind)] = value;
    return value;
}

// Compares the second and third harmonics of two stretches of the raw take, one at its start and
// one right after the plotted length, each one repeat long. It returns 0 when the mode or the data
// do not allow the comparison and -1 when the ratio has no usable value.
float TScanData::GetNonLinearity(int Channel, int Segment)
{
    CheckChannel(Channel);
    CheckComb(Segment);
    if (m_raw->GetModeCode() != kLedNonLinearity) return 0;
    const std::vector<float> &raw = m_raw->GetSelectedTakeData()[size_t(Channel - 1)][size_t(Segment - 1)];
    const int length = m_raw->GetPlotLen();
    const int repeats = m_raw->GetModeRecord().RepCount;
    const int k = repeats > 0 ? length / repeats : 0;
    // The second stretch starts at length and needs k samples: a length of 512 with 4 repeats
    // makes k 128, so the take must hold at least 640.
    if (raw.empty() || k < 1 || int(raw.size()) < length + k) return 0;
    double a[4] = {}, b[4] = {};
    for (int h = 1; h <= 3; ++h) {
        double phase = 0;
        a[h] = SineAmplitudeAndPhase(raw.data(), k, phase, h);
        b[h] = SineAmplitudeAndPhase(raw.data() + length, k, phase, h);
    }
    // Without a third harmonic in B or a second in A the ratio has no value.
    const double denominator = b[3] * a[2];
    if (denominator == 0) return -1;
    const double q = (b[2] * a[3]) / denominator * 0.4 + 1.88;
    // Written as a negation so that NaN, which fails every comparison, is rejected before the
    // square root.
    if (!(q >= 0) || !std::isfinite(q)) return -1;
    const double root = 1.09 + std::sqrt(q);
    // A harmonic ratio of 1 gives q = 2.28 and a root of about 2.6, hence a result of about 76.9.
    return root != 0 ? float(200 / root) : -1.0f;
}
