/*
 * Computes a target channel from a formula over recorded channels. The formula is parsed and its
 * channels are checked first, then those channels are brought up to date, and the calculator goes
 * over the segments twice: once to gather the best VEP, once to write results. Raw buffers and
 * response curves are evaluated separately because their lengths differ.
 */
#include "mfcommon/core/record/scan_data.h"

#include "mfcommon/core/record/formula_channel_eval.h"

#include <vector>

using namespace ScanFormula;

bool TScanData::AddFormulaChannel(int Target, const QString &Formula)
{
    TScanRawData &raw = *m_raw;
    const uint32_t recorded = raw.GetChannelMask();
    raw.SelectChannel(Target);
    if (!raw.IsChannelSelected(Target)) return false;

    TCalculator calc;
    calc.Parse(Formula);
    const int segments = raw.GetSegmentCount();
    calc.SetSampleInterval(raw.GetSamplePeriod());
    calc.SetChannelCount(segments);
    const uint16_t named = calc.ChannelMask();
    // Bit c - 1 stands for channel c, so a formula naming channels 1 and 3 gives mask 5.
    if (named == 0 || calc.ErrorFlags() != 0) return false;
    std::vector<int> channels;
    for (int c = 1; c <= kScanChannels; ++c) {
        if (!(named & (1u << (c - 1)))) continue;
        // A channel counts as recorded only when it was before this call made the target.
        if (!(recorded & (1u << (c - 1)))) return false;
        channels.push_back(c);
    }
    if (channels.empty()) return false;
    for (int c : channels)
        EnsureComputed(c, kKindOff);

    const int curveLength = CurrentLength;
    const int rawLength = raw.GetRawLength();
    auto curvesOf = [&](int Segment) {
        std::vector<const float *> curves;
        for (int c : channels) {
            const std::vector<float> &curve = m_results.Segments[size_t(c - 1)][size_t(Segment - 1)].Curve;
            // A curve shorter than the evaluated length is passed as null, so that it is not read
            // past its end.
            curves.push_back(int(curve.size()) >= curveLength ? curve.data() : nullptr);
        }
        return curves;
    };
    auto rawOf = [&](int Segment) {
        std::vector<const float *> buffers;
        for (int c : channels)
            buffers.push_back(SegmentBuffer(std::as_const(raw.GetAverage()), c, Segment));
        return buffers;
    };

    // This pass must cover the segments before ResolveBestVep, and both must come before the
    // evaluation, which uses the same calculator.
    for (int s = 1; s <= segments; ++s) {
        SetInputs(calc, channels, curvesOf(s), curveLength, s);
        calc.ComputeBestVep();
    }
    calc.ResolveBestVep();
    SetInputs(calc, channels, rawOf(1), rawLength, 1);
    // Tried on segment 1 before anything is written, so a refused formula leaves the target's
    // samples and results untouched.
    if (!EvaluatesAtFirstSample(calc)) return false;

    const int first = channels.front();
    for (int s = 1; s <= segments; ++s) {
        if (float *target = SegmentBuffer(raw.GetAverage(), Target, s)) {
            SetInputs(calc, channels, rawOf(s), rawLength, s);
            EvaluateInto(calc, target, rawLength);
        }
        TScanResult &record = m_results.Segments[size_t(Target - 1)][size_t(s - 1)];
        record.AssignKeepingCurve(m_results.Segments[size_t(first - 1)][size_t(s - 1)]);
        // EvaluateInto writes curveLength samples through a bare pointer, so the curve must have
        // that size first.
        if (int(record.Curve.size()) != curveLength) record.ResizeCurve(curveLength);
        record.Length = curveLength;
        SetInputs(calc, channels, curvesOf(s), curveLength, s);
        EvaluateInto(calc, record.Curve.data(), curveLength);
    }
    const TAmplChanRec &from = raw.GetChannelRecord(first);
    raw.SetChannelSettings(Target, from.VMax, from.FLow, from.FHigh);
    for (int g = 0; g < kScanGroups; ++g)
        m_results.Groups[size_t(Target - 1)][size_t(g)].AssignKeepingCurve(
            m_results.Groups[size_t(first - 1)][size_t(g)]);
    // The markers and groups just copied belong to the first named channel. Marking the target
    // dirty makes EnsureComputed work them out from its own curves.
    MarkChannelDirty(Target);
    EnsureComputed(Target, kKindOff);
    return true;
}
