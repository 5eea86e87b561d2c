// The best-of channel: per segment the curve of the recorded channel whose first half stands
// out most against the noise of its second half, with the signal-to-noise table behind it.

#include "perimetry/record/scan_data.h"

#include "mfcommon/core/record/result_record_copy.h"

#include "common/config/general_data.h"
#include "common/config/guarded_ini.h"
#include "common/math/array_ops.h"

#include <algorithm>

namespace perimetry {

namespace {

// The dartboard's segments; a recording of more has no best-of values beyond them.
constexpr int kBestOfSegments = 58;
// Matched with contains, so a channel named "R BestOf" is recognised whatever stands before this
// text.
const QString kBestOfName = QStringLiteral("BestOf");
const QString kBestOfFormula = QStringLiteral("$AutoBestOf");

// 1 the segment's own noise, 2 the channel's mean noise, 3 the mean noise of all sources.
int BestOfMethod()
{
    // Also the answer when there is no ini file, in which case nothing is stored.
    constexpr int kDefault = 3;
    TExtInifile *ini = GeneralData().ProgIni;
    if (!ini) return kDefault;
    const QString section = QStringLiteral("Controls");
    const QString key = QStringLiteral("BestOfMethod");
    int method = GuardedReadOrAddInteger(*ini, section, key, kDefault);
    // A value outside 1..3 is replaced in the ini file too, so a stored 7 becomes 3 there as well
    // as in the result.
    if (method < 1 || method > 3) {
        method = kDefault;
        GuardedWriteInteger(*ini, section, key, method);
    }
    return method;
}

// AcRms of Count samples of Curve from First (0-based) on a copy; missing samples count 0.
float AcRmsOf(const std::vector<float> *Curve, int First, int Count, std::vector<float> &Scratch)
{
    // Zeroing the whole buffer first is what makes samples past the curve's end, or a null curve,
    // count as 0; the caller's buffer is reused from call to call.
    Scratch.assign(size_t(std::max(Count, 0)), 0.0f);
    if (Curve)
        for (int i = 0; i < Count; ++i)
            if (First + i < int(Curve->size())) Scratch[size_t(i)] = (*Curve)[size_t(First + i)];
    return AcRms(Scratch.data(), Count);
}

} // namespace

// Channel numbers are 1-based and 0 means none. If several selected channels bear the best-of
// name, the highest one becomes Best and the others stay among the Sources.
TScanData::TBestOfChannels TScanData::ClassifyBestOf() const
{
    TBestOfChannels found;
    const int configured =
        std::clamp(GeneralData().ChannelCount > 0 ? GeneralData().ChannelCount : kChannels, 1, kChannels);
    std::vector<int> recorded;
    for (int c = 1; c <= configured; ++c) {
        if (!m_raw->IsChannelSelected(c)) {
            if (found.Free == 0) found.Free = c;
            continue;
        }
        recorded.push_back(c);
        if (m_raw->GetChannelRecord(c).Name.contains(kBestOfName)) found.Best = c;
    }
    // Needs its own pass, because Best is final only after all configured channels have been seen.
    for (int c : recorded)
        if (c != found.Best) found.Sources.push_back(c);
    return found;
}

// Fills Snr and BestChannel and, with CopyCurves, the curves of the best-of channel. Without
// segments or sources it returns before touching the earlier tables.
void TScanData::ComputeBestOfSnr(const TBestOfChannels &Channels, bool CopyCurves)
{
    const int segments = std::min(kBestOfSegments, m_raw->GetSegmentCount());
    const int sources = int(Channels.Sources.size());
    if (segments < 1 || sources < 1) return;
    for (auto &table : Snr)
        table.fill(0.0f);
    BestChannel.fill(0);
    BestOfDone = true;
    BestOfChannel = Channels.Best;
    // With an odd length the last sample is left out: 1023 gives h = 511, signal from samples
    // 0..510 and noise from 511..1021.
    const int h = m_raw->GetRawLength() / 2;
    auto rawOf = [&](int Channel, int Segment) {
        return m_raw->DataTake != 0 ? m_raw->TakeCurve(Channel, Segment) : m_raw->ResultCurve(Channel, Segment);
    };
    std::vector<std::array<double, kSegments>> signal(static_cast<size_t>(sources)),
        noise(static_cast<size_t>(sources));
    std::vector<double> channelNoise(size_t(sources), 0.0);
    double allNoise = 0;
    std::vector<float> scratch;
    for (int k = 0; k < sources; ++k) {
        for (int i = 1; i <= segments; ++i) {
            const std::vector<float> *raw = rawOf(Channels.Sources[size_t(k)], i);
            signal[size_t(k)][size_t(i - 1)] = AcRmsOf(raw, 0, h, scratch);
            noise[size_t(k)][size_t(i - 1)] = AcRmsOf(raw, h, h, scratch);
            channelNoise[size_t(k)] += noise[size_t(k)][size_t(i - 1)];
        }
        // The channel's sum must enter allNoise before the next line turns it into a mean. After
        // the loop allNoise is divided by segments times sources, for example 58 * 2 = 116.
        allNoise += channelNoise[size_t(k)];
        channelNoise[size_t(k)] /= segments;
    }
    allNoise /= double(segments) * sources;
    const int method = BestOfMethod();
    for (int k = 0; k < sources; ++k) {
        const size_t c = size_t(Channels.Sources[size_t(k)] - 1);
        for (int i = 1; i <= segments; ++i) {
            // With signal 6, own noise 2, channel mean 3 and overall mean 4, the methods 1, 2 and
            // 3 give 3, 2 and 1.5. Under method 3 all sources share one reference, so the
            // strongest signal wins the segment. A zero reference gives 0 instead of a division.
            const double reference = method == 1   ? noise[size_t(k)][size_t(i - 1)]
                                     : method == 2 ? channelNoise[size_t(k)]
                                                   : allNoise;
            Snr[c][size_t(i - 1)] = reference != 0 ? float(signal[size_t(k)][size_t(i - 1)] / reference) : 0.0f;
        }
    }
    for (int i = 1; i <= segments; ++i) {
        // The comparison is strict, so on a tie, or when all ratios are 0, the earlier source
        // keeps the segment.
        int winner = Channels.Sources.front();
        for (int c : Channels.Sources)
            if (Snr[size_t(c - 1)][size_t(i - 1)] > Snr[size_t(winner - 1)][size_t(i - 1)]) winner = c;
        BestChannel[size_t(i - 1)] = winner;
        if (Channels.Best < 1) continue;
        Snr[size_t(Channels.Best - 1)][size_t(i - 1)] = Snr[size_t(winner - 1)][size_t(i - 1)];
        if (!CopyCurves) continue;
        // The winner is chosen once and applies to both curve sets; the take curves are copied
        // only if a take exists.
        for (bool take : {false, true}) {
            if (take && m_raw->DataTake == 0) continue;
            std::vector<float> *target =
                take ? m_raw->TakeCurve(Channels.Best, i) : m_raw->ResultCurve(Channels.Best, i);
            const std::vector<float> *from = take ? m_raw->TakeCurve(winner, i) : m_raw->ResultCurve(winner, i);
            if (target && from) std::copy_n(from->begin(), std::min(from->size(), target->size()), target->begin());
        }
    }
}

// Returns true only when the best-of channel has been computed. With Make false an existing one is
// deselected and the result is false.
bool TScanData::ComputeBestOf(bool Make)
{
    if (Empty) return false;
    TBestOfChannels channels = ClassifyBestOf();
    if (channels.Best == 0) {
        if (!Make || channels.Free == 0 || channels.Sources.empty()) return false;
        const int b = channels.Free;
        const int r1 = channels.Sources.front();
        // A copy by value, taken before the new channel's record is changed.
        const TAmplChanRec from = m_raw->GetChannelRecord(r1);
        m_raw->SelectChannel(b);
        m_raw->SetChannelName(b, from.Name.left(1) + QLatin1Char(' ') + kBestOfName);
        TAmplChanRec &record = m_raw->ChannelRecord(b);
        record.Selected = from.Selected;
        record.VMax = from.VMax;
        record.FLow = from.FLow;
        record.FHigh = from.FHigh;
        ProcessingCounts[size_t(b - 1)].fill(0);
        channels.Best = b;
    } else if (!Make) {
        m_raw->DeselectChannel(channels.Best);
        Formula[size_t(channels.Best - 1)].clear();
        BestOfDone = false;
        BestOfChannel = 0;
        return false;
    }
    if (channels.Sources.empty()) return false;
    const int b = channels.Best;
    const int r1 = channels.Sources.front();
    // RestoreBestOfState can find the channel by this formula even after its name has changed.
    Formula[size_t(b - 1)] = kBestOfFormula;
    ComputeBestOfSnr(channels, true);
    const int segments = m_raw->GetSegmentCount();
    const int bestOf = std::min(kBestOfSegments, segments);
    const int L = m_raw->GetAnalysisLength();
    for (int i = 1; i <= segments; ++i) {
        // Segments beyond the best-of range have no winner, so their curves are cleared rather
        // than left with old samples.
        if (i > bestOf)
            for (std::vector<float> *raw : {m_raw->ResultCurve(b, i), m_raw->TakeCurve(b, i)})
                if (raw) std::fill(raw->begin(), raw->end(), 0.0f);
        TScanResult &record = m_results.Segments[size_t(b - 1)][size_t(i - 1)];
        // The first source supplies the result record for each segment, whichever source won the
        // curve.
        AssignKeepingCurve(record, m_results.Segments[size_t(r1 - 1)][size_t(i - 1)]);
        record.ResizeCurve(L);
    }
    for (int g = 0; g < kGroups; ++g) {
        TScanResult &group = m_results.Groups[size_t(b - 1)][size_t(g)];
        AssignKeepingCurve(group, m_results.Groups[size_t(r1 - 1)][size_t(g)]);
        group.ResizeCurve(L);
    }
    // Rebuilding the curves from the raw data clears the processing; what the operator and the
    // automatic processing applied is applied again, so it stays in effect on every channel.
    const auto counts = ProcessingCounts;
    const auto &steps = counts[size_t(r1 - 1)];
    RestoreCurves();
    for (int step :
         {kStepSmooth, kStepMains, kStepMainsHarmonic, kStepInvert, kStepBaseWave, kStepBaseWave1H, kStepVepFinder})
        for (int n = 0; n < steps[size_t(step)]; ++n)
            DoApplyProcessing(step);
    // These two steps are not run again; only their counts are put back, channel by channel.
    for (int c = 1; c <= kChannels; ++c)
        for (int step : {kStepMarkLow, kStepCheckPeaks})
            ProcessingCounts[size_t(c - 1)][size_t(step)] = counts[size_t(c - 1)][size_t(step)];
    RecalculateAll();
    return true;
}

// Rebuilds the tables for a record that already holds a best-of channel and leaves its curves as
// they are.
void TScanData::RestoreBestOfState()
{
    bool marked = false;
    for (int c = 1; c <= kChannels; ++c)
        if (m_raw->IsChannelSelected(c) &&
            (Formula[size_t(c - 1)] == kBestOfFormula || m_raw->GetChannelRecord(c).Name.contains(kBestOfName)))
            marked = true;
    if (!marked) return;
    TBestOfChannels channels = ClassifyBestOf();
    // The name takes precedence; the formula is searched only if no name matched, from the highest
    // channel down.
    if (channels.Best == 0)
        for (int c = kChannels; c >= 1; --c)
            if (m_raw->IsChannelSelected(c) && Formula[size_t(c - 1)] == kBestOfFormula) {
                channels.Best = c;
                break;
            }
    if (channels.Best == 0) return;
    // A channel found by its formula was classified as a source and would otherwise compete with
    // the channels it was made from.
    std::erase(channels.Sources, channels.Best);
    ComputeBestOfSnr(channels, false);
}

} // namespace perimetry
