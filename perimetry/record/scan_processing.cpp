// The processing steps on the segment curves and the text that names those applied.

#include "mfcommon/core/record/busy_hook.h"
#include "perimetry/record/scan_data.h"

#include "common/math/array_ops.h"
#include "common/math/smoothing.h"
#include "mfcommon/core/signals/curve_signals.h"
#include "mfcommon/core/signals/mains_filter.h"
#include "mfcommon/core/signals/vep_template.h"

namespace perimetry {

namespace {

// Top of the uint8_t counters. Counting on would wrap to 0, and GetProcessingText would then leave
// out a step that was applied.
constexpr int kMaxCount = 255;
constexpr int kSmoothWidth = 3;

} // namespace

// Runs one step over every segment of the selected channels, changing the curves in place, and
// counts it per channel for GetProcessingText. A step outside 0..9 is ignored.
void TScanData::DoApplyProcessing(int Step)
{
    if (Step < 0 || Step >= kProcessingSteps) return;
    const TBusyScope busy(BusyCursor);
    const int segments = m_raw->GetSegmentCount();
    for (int c = 1; c <= kChannels; ++c) {
        if (!m_raw->IsChannelSelected(c)) continue;
        for (int s = 1; s <= segments; ++s)
            ApplyProcessingToComb(Step, c, s);
        MarkChannelDirty(c);
        uint8_t &count = ProcessingCounts[size_t(c - 1)][size_t(Step)];
        // Negating twice restores the curve, so inversion toggles between 0 and 1 where the other
        // steps add up.
        if (Step == kStepInvert)
            count = count ? 0 : 1;
        else if (count < kMaxCount)
            ++count;
    }
}

// Changes a single curve and marks its channel dirty, but leaves ProcessingCounts alone; the
// counting is done in DoApplyProcessing.
void TScanData::ApplyProcessingToComb(int Step, int Channel, int Segment)
{
    CheckChannel(Channel);
    CheckComb(Segment);
    std::vector<float> &curve = m_results.Segments[size_t(Channel - 1)][size_t(Segment - 1)].Curve;
    if (curve.empty()) return;
    float *x = curve.data();
    const int n = int(curve.size());
    const double period = m_raw->GetSamplePeriod();
    // The sampling rate in Hz for the fits below; a missing period gives 0 instead of a division
    // by zero.
    const double rate = period > 0 ? 1 / period : 0;
    switch (Step) {
    case kStepSmooth: SmoothInPlace(x, n, kSmoothWidth); break;
    case kStepMains:
        // Tables 1 and 0 belong to the mains frequency, 3 and 2 in the next case to its double.
        RemoveMainsComponent(x, n, m_raw->GetMainsTable(1), m_raw->GetMainsTable(0), m_raw->NotchFactor);
        break;
    case kStepMainsHarmonic:
        RemoveMainsComponent(x, n, m_raw->GetMainsTable(3), m_raw->GetMainsTable(2), m_raw->NotchFactor);
        break;
    case kStepDsp: ApplyFirFilter(n, x, (m_raw->GetModeCode() & MfCode::Flicker) != 0); break;
    case kStepInvert: NegateArray(x, n); break;
    case kStepBaseWave: SineFit(x, n, rate, GetKindFrequency(7)); break;
    case kStepBaseWave1H: SineFit(x, n, rate, GetKindFrequency(10)); break;
    case kStepVepFinder: VepTemplateCurve(x, n, rate); break;
    default: break; // the two marking steps act when the values are shown
    }
    MarkChannelDirty(Channel);
}

// Lists the steps in index order, not in the order they were applied. Only smoothing shows its
// count: two smoothings and one low marking give "2*Smooth Mark<20%".
QString TScanData::GetProcessingText(int Channel) const
{
    CheckChannel(Channel);
    const auto &counts = ProcessingCounts[size_t(Channel - 1)];
    QString text;
    for (int step = 0; step < kProcessingSteps; ++step) {
        const int p = counts[size_t(step)];
        if (p == 0) continue;
        if (step == kStepSmooth)
            text += p == 1 ? QStringLiteral("Smooth ") : QStringLiteral("%1*Smooth ").arg(p);
        else if (step == kStepMarkLow)
            text += QStringLiteral("Mark<20% ");
        else if (step == kStepCheckPeaks)
            text += QStringLiteral("CheckPT ");
        else
            text += ProcessingStepName(step) + QLatin1Char(' ');
    }
    // Each entry ends in a space, so the last one is cut off; an empty text stays empty.
    text.chop(1);
    return text;
}

} // namespace perimetry
