/*
 * Applies one processing step to the segment curves of the selected channels and counts it for the
 * processing text. DoApplyProcessing walks channels and segments, and ProcessSegment works on a
 * single curve, in place except for the two neighbour steps, whose averages go to scratch copies
 * until the channel is finished. Channels with curves are marked dirty, so that EnsureComputed
 * renews their groups, markers and values. The curves themselves are changed, so repeated steps
 * build on one another.
 */
#include "mfcommon/core/record/scan_data.h"

#include "common/config/general_data.h"
#include "common/config/guarded_ini.h"
#include "common/geometry/comb_layout.h"
#include "common/geometry/siro_comb.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/math/array_ops.h"
#include "common/math/averaging.h"
#include "common/math/smoothing.h"
#include "mfcommon/core/record/analysis_kinds.h"
#include "mfcommon/core/record/busy_hook.h"
#include "mfcommon/core/signals/curve_signals.h"
#include "mfcommon/core/signals/mains_filter.h"
#include "mfcommon/core/signals/vep_template.h"

#include <optional>

namespace {

// The values index ProcessingCounters, so their number must match kProcessingSteps.
// GetProcessingText also relies on the first three standing at the start in this order.
enum TStep {
    Smooth = 0,
    NeighborAverage,
    RingAverage,
    Mains,
    MainsHarmonic,
    Dsp,
    Invert,
    MarkLow,
    CheckPeaks,
    BaseWave,
    BaseWave1H,
    VepFinder
};

constexpr int kDefaultNeighborWeight = 2;
// The counters are single bytes; stopping at 255 keeps one more step from wrapping to 0, which
// would drop the step from the processing text.
constexpr int kMaxCounter = 255;

int NeighborWeight(const char *Key)
{
    TExtInifile *ini = GeneralData().ProgIni;
    if (!ini) return kDefaultNeighborWeight;
    return GuardedReadOrAddInteger(*ini, QStringLiteral("Controls"), QString::fromLatin1(Key), kDefaultNeighborWeight);
}

// The segment's own curve counts Weight times per neighbour against 1 for each neighbour.
void FoldNeighbors(std::vector<float> &Target, const std::vector<const float *> &Neighbors, int Weight)
{
    const int n = int(Neighbors.size());
    const int count = int(Target.size());
    for (int k = 1; k <= n; ++k)
        AccumulateAverage(Neighbors[size_t(k - 1)], Target.data(), 1, count, Weight * n + k - 1);
}

} // namespace

void TScanData::ApplyProcessing(int Step)
{
    DoApplyProcessing(Step);
}

void TScanData::DoApplyProcessing(int Step)
{
    if (Step < 0 || Step >= kProcessingSteps) return;
    const TBusyScope busy(BusyCursor);
    const bool neighbors = Step == NeighborAverage || Step == RingAverage;
    std::optional<TSiroComb> geometry;
    int centerWeight = kDefaultNeighborWeight, ringWeight = kDefaultNeighborWeight;
    if (neighbors) {
        // Only the neighbour steps need the layout, so it is built once here and shared by all
        // channels. The resolution must be a valid index into CombLayouts.
        geometry.emplace(CombLayouts[size_t(m_raw->GetResolution())]);
        centerWeight = NeighborWeight("NeighborCenterWeight");
        ringWeight = NeighborWeight("NeighborRingWeight");
    }
    // The neighbour steps read the unchanged curves and write into these copies.
    std::vector<std::vector<float>> scratch;
    const int segments = m_raw->GetSegmentCount();
    for (int c = 1; c <= kScanChannels; ++c) {
        if (!m_raw->IsChannelSelected(c)) continue;
        auto &curves = m_results.Segments[size_t(c - 1)];
        if (neighbors) {
            // Each copy starts as the segment's own curve, so a segment that is skipped or finds
            // no neighbours comes back unchanged.
            scratch.resize(size_t(segments));
            for (int s = 1; s <= segments; ++s)
                scratch[size_t(s - 1)] = curves[size_t(s - 1)].Curve;
        }
        for (int s = 1; s <= segments; ++s) {
            if (curves[size_t(s - 1)].Curve.empty()) continue;
            ProcessSegment(Step, c, s, geometry ? &*geometry : nullptr, centerWeight, ringWeight, scratch);
            MarkChannelDirty(c);
        }
        // Copied back only after the last segment: writing earlier would feed averaged curves into
        // the averages of the segments still to come.
        if (neighbors)
            for (int s = 1; s <= segments; ++s)
                curves[size_t(s - 1)].Curve = scratch[size_t(s - 1)];
        uint8_t &counter = ProcessingCounters[size_t(c - 1)][size_t(Step)];
        // Inverting twice restores the curve, so this counter is a switch and not a tally.
        if (Step == Invert)
            counter = counter ? 0 : 1;
        else if (counter < kMaxCounter)
            ++counter;
    }
}

void TScanData::ProcessSegment(int Step, int Channel, int Segment, const TSiroComb *Geometry, int CenterWeight,
                               int RingWeight, std::vector<std::vector<float>> &Scratch)
{
    auto &curves = m_results.Segments[size_t(Channel - 1)];
    std::vector<float> &curve = curves[size_t(Segment - 1)].Curve;
    float *x = curve.data();
    const int n = int(curve.size());
    const double period = m_raw->GetSamplePeriod();
    const double rate = period > 0 ? 1 / period : 0;

    // Neighbours in directions 1..6 that exist and carry a curve as long as this one.
    auto neighborsOf = [&](int Ring, QString &Numbers) {
        std::vector<const float *> found;
        for (int dir = 1; dir <= 6; ++dir) {
            const int other = Geometry->GetNeighbor(Segment, dir);
            // At the edge of the field a direction may lead to no segment; such numbers fall
            // outside 1..segment count and are passed over.
            if (other < 1 || other > m_raw->GetSegmentCount()) continue;
            // A Ring of 0 admits neighbours from anywhere; otherwise they must lie in the same
            // ring as the segment.
            if (Ring > 0 && RingOfComb(Channel, other) != Ring) continue;
            const std::vector<float> &theirs = curves[size_t(other - 1)].Curve;
            if (int(theirs.size()) < n) continue;
            // The pointers reach into the channel's curves and stay valid because the neighbour
            // steps write only to Scratch.
            found.push_back(theirs.data());
            Numbers += QString::number(other) + QLatin1Char(' ');
        }
        return found;
    };

    switch (Step) {
    case Smooth: SmoothInPlace(x, n, 3); break;
    case NeighborAverage: {
        if (!Geometry || Segment > Geometry->Count()) break;
        QString numbers;
        const std::vector<const float *> found = neighborsOf(0, numbers);
        FoldNeighbors(Scratch[size_t(Segment - 1)], found, CenterWeight);
        WriteDebugLine(kLogWorkflow, QStringLiteral("Neighb avg seg %1with %2").arg(Segment).arg(numbers));
        break;
    }
    case RingAverage: {
        if (!Geometry || Segment > Geometry->Count()) break;
        const int ring = RingOfComb(Channel, Segment);
        // Segments of ring 1 and those in no ring, for which RingOfComb gives 0, keep their
        // curves.
        if (ring < 2) break;
        QString numbers;
        const std::vector<const float *> found = neighborsOf(ring, numbers);
        FoldNeighbors(Scratch[size_t(Segment - 1)], found, RingWeight);
        WriteDebugLine(kLogWorkflow, QStringLiteral("Ring Neighb avg seg %1with %2").arg(Segment).arg(numbers));
        break;
    }
    case Mains: RemoveMainsComponent(x, n, m_raw->GetMainsTable(1), m_raw->GetMainsTable(2), m_raw->MainsGain); break;
    case MainsHarmonic:
        RemoveMainsComponent(x, n, m_raw->GetMainsTable(3), m_raw->GetMainsTable(4), m_raw->MainsGain);
        break;
    case Dsp: ApplyFirFilter(n, x, m_raw->GetModeCode() & MfCode::Flicker); break;
    case Invert: NegateArray(x, n); break;
    case BaseWave: SineFit(x, n, rate, BaseFrequency()); break;
    case BaseWave1H: SineFit(x, n, rate, 2 * BaseFrequency()); break;
    case VepFinder: VepTemplateCurve(x, n, rate); break;
    default: break; // the two marking rules are only counted; the window applies them
    }
}

// Rings are the groups from FirstRing on, looked up per channel, so a segment's ring can differ
// between channels. If several contain the segment the lowest one counts; 0 means none does.
int TScanData::RingOfComb(int Channel, int Segment) const
{
    for (int ring = 1; ring <= ScanGroup::Rings; ++ring)
        if (MembersOf(Channel, ScanGroup::FirstRing + ring - 1).Contains(Segment)) return ring;
    return 0;
}

// Lists the steps in the order of TStep, not in the order they were applied. Only the first three
// show how often: one smoothing reads "Smooth", three read "3* Smooth". The others appear once
// whenever their counter is not 0.
QString TScanData::GetProcessingText(int Channel) const
{
    CheckChannel(Channel);
    const auto &counters = ProcessingCounters[size_t(Channel - 1)];
    // The processing text spells the neighbour steps in its own way.
    const char *const counted[] = {"Smooth", "Neighb. avg", "Ring neighb. avg"};
    QString text;
    for (int step = 0; step < kProcessingSteps; ++step) {
        const int count = counters[size_t(step)];
        if (count == 0) continue;
        // The array of names has just these three entries, so a later step must not index it.
        if (step <= RingAverage) {
            const QString name = QString::fromLatin1(counted[step]);
            text += count == 1 ? name + QLatin1Char(' ') : QStringLiteral("%1* %2 ").arg(count).arg(name);
        } else if (step == MarkLow) {
            text += QStringLiteral("Mark<20% ");
        } else if (step == CheckPeaks) {
            text += QStringLiteral("CheckPT ");
        } else {
            text += ProcessingShortName(step) + QLatin1Char(' ');
        }
    }
    // Each piece ends in a space, and this takes off the last one; an empty text stays empty.
    text.chop(1);
    return text;
}
