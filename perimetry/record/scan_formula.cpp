// Channels computed from a formula over recorded channels, and the DFT result text.

#include "perimetry/record/scan_data.h"

#include "mfcommon/core/record/formula_channel_eval.h"
#include "mfcommon/core/record/result_record_copy.h"
#include "mfcommon/core/signals/curve_signals.h"
#include "platform/clock/clock.h"
#include "platform/delphi/datetime.h"
#include "platform/delphi/format.h"

namespace perimetry {

namespace {

constexpr uint32_t kRatioMode = 0x4811;
const QString kCRLF = QStringLiteral("\r\n");

using namespace ScanFormula;

} // namespace

bool TScanData::AddFormulaChannel(int Target, const QString &Formula)
{
    TScanRawData &raw = *m_raw;
    const uint32_t recorded = raw.GetChannelMask();
    const bool wasRecorded = raw.IsChannelSelected(Target);
    // Selecting a recorded channel again would clear its curves before the formula is known.
    if (!wasRecorded) raw.SelectChannel(Target);
    if (!raw.IsChannelSelected(Target)) return false;
    // A formula that cannot be computed leaves the channels as they were.
    auto fail = [&] {
        if (!wasRecorded) raw.DeselectChannel(Target);
        return false;
    };

    TCalculator calc;
    calc.Parse(Formula);
    const int segments = raw.GetSegmentCount();
    calc.SetSampleInterval(raw.GetSamplePeriod());
    calc.SetChannelCount(segments);
    const uint16_t named = calc.ChannelMask();
    if (named == 0 || calc.ErrorFlags() != 0) return fail();
    std::vector<int> channels;
    for (int c = 1; c <= kChannels; ++c) {
        if (!(named & (1u << (c - 1)))) continue;
        if (!(recorded & (1u << (c - 1)))) return fail();
        channels.push_back(c);
    }
    for (int c : channels)
        EnsureComputed(c, kKindNone);

    const int L = raw.GetAnalysisLength();
    const int rawLength = raw.GetRawLength();
    auto sourceOf = [&](int Channel, int Segment) {
        return raw.DataTake != 0 ? raw.TakeCurve(Channel, Segment) : raw.ResultCurve(Channel, Segment);
    };
    auto curvesOf = [&](int Segment) {
        std::vector<const float *> curves;
        for (int c : channels) {
            const std::vector<float> &curve = m_results.Segments[size_t(c - 1)][size_t(Segment - 1)].Curve;
            curves.push_back(int(curve.size()) >= L ? curve.data() : nullptr);
        }
        return curves;
    };
    auto rawOf = [&](int Segment) {
        std::vector<const float *> curves;
        for (int c : channels) {
            const std::vector<float> *curve = sourceOf(c, Segment);
            curves.push_back(curve && int(curve->size()) >= rawLength ? curve->data() : nullptr);
        }
        return curves;
    };

    // The functions over whole curves see the analysis curves at their own length.
    for (int s = 1; s <= segments; ++s) {
        SetInputs(calc, channels, curvesOf(s), L, s);
        calc.ComputeBestVep();
    }
    calc.ResolveBestVep();
    SetInputs(calc, channels, rawOf(1), rawLength, 1);
    if (!EvaluatesAtFirstSample(calc)) return fail();

    const int model = channels.front();
    for (int s = 1; s <= segments; ++s) {
        if (std::vector<float> *target = sourceOf(Target, s)) {
            target->resize(size_t(rawLength), 0.0f);
            SetInputs(calc, channels, rawOf(s), rawLength, s);
            EvaluateInto(calc, target->data(), rawLength);
        }
        TScanResult &record = m_results.Segments[size_t(Target - 1)][size_t(s - 1)];
        AssignKeepingCurve(record, m_results.Segments[size_t(model - 1)][size_t(s - 1)]);
        record.ResizeCurve(L);
        SetInputs(calc, channels, curvesOf(s), L, s);
        EvaluateInto(calc, record.Curve.data(), L);
    }
    const TAmplChanRec from = raw.GetChannelRecord(model);
    TAmplChanRec &to = raw.ChannelRecord(Target);
    to.Selected = from.Selected;
    to.VMax = from.VMax;
    to.FLow = from.FLow;
    to.FHigh = from.FHigh;
    for (int g = 0; g < kGroups; ++g) {
        TScanResult &group = m_results.Groups[size_t(Target - 1)][size_t(g)];
        AssignKeepingCurve(group, m_results.Groups[size_t(model - 1)][size_t(g)]);
        group.ResizeCurve(L);
    }
    MarkDirty(Target);
    EnsureComputed(Target, kKindNone);
    return true;
}

void TScanData::GetResultText(QString &Text)
{
    TScanRawData &raw = *m_raw;
    const int segments = raw.GetSegmentCount();
    QString text = FormatDateTime(QStringLiteral("ddddd tt"), Clock().Now()) + kCRLF;
    if (raw.GetModeCode() == kRatioMode) {
        for (int c = 1; c <= kChannels; ++c) {
            if (!raw.IsChannelSelected(c)) continue;
            text += QStringLiteral("Channel %1 Combs %2").arg(c).arg(segments) + kCRLF;
            for (int s = 1; s <= segments; ++s) {
                std::array<double, 4> u{}, w{};
                if (!RatioHarmonics(c, s, u, w)) return;
                const double r = NonLinearityRatio(u, w);
                text += Format(QStringLiteral("## Wabe %d NL %0.4f %0.0f%% ##"), {s, r, -200 * r}) + kCRLF;
                text +=
                    Format(QStringLiteral("u1 %0.4f u2 %0.4f u3 %0.4f"), {u[1] * 1e8, u[2] * 1e8, u[3] * 1e8}) + kCRLF;
                text +=
                    Format(QString::fromUtf8("u1´ %0.4f u2´ %0.4f u3´ %0.4f"), {w[1] * 1e8, w[2] * 1e8, w[3] * 1e8}) +
                    kCRLF;
            }
        }
        Text = text;
        return;
    }
    text += ((raw.StimBlock.DisplayFlags() & 1) ? QStringLiteral("Ratio 1:2") : QStringLiteral("Ratio 1:1")) + kCRLF;
    for (int c = 1; c <= kChannels; ++c) {
        if (!raw.IsChannelSelected(c)) continue;
        text += QStringLiteral("Channel %1 Combs %2").arg(c).arg(segments) + kCRLF;
        for (int s = 1; s <= segments; ++s) {
            const std::vector<float> &curve = GetCombCurve(c, s);
            text += QStringLiteral("u%1: ").arg(s);
            for (int k = 1; k <= 3; ++k) {
                double phase = 0;
                const double magnitude = SineAmplitudeAndPhase(curve.data(), int(curve.size()), phase, k);
                text += FloatToStrF(magnitude, TFloatFormat::ffExponent, 8, 4) + QLatin1Char(';');
            }
            text += kCRLF;
        }
    }
    Text = text;
}

} // namespace perimetry
