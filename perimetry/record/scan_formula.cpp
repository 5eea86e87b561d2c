// The DFT and non-linearity result text.

#include "perimetry/record/scan_data.h"

#include "mfcommon/core/record/scan_ratio_text.h"

#include "mfcommon/core/signals/curve_signals.h"
#include "platform/clock/clock.h"
#include "platform/delphi/datetime.h"
#include "platform/delphi/format.h"

namespace perimetry {

namespace {

constexpr uint32_t kRatioMode = 0x4811;
const QString kCRLF = QStringLiteral("\r\n");

} // namespace

// The text is built in a local string and assigned to Text only at the end of either branch. In
// ratio mode, a segment for which RatioHarmonics fails ends the call at once, so the caller's Text
// keeps its old content and no partial result gets out.
void TScanData::GetResultText(QString &Text)
{
    TScanRawData &raw = *m_raw;
    const int segments = raw.GetSegmentCount();
    // The stamp is the moment the text is made, in the short date and long time formats, not the
    // time of the recording.
    QString text = FormatDateTime(QStringLiteral("ddddd tt"), Clock().Now()) + kCRLF;
    if (raw.GetModeCode() == kRatioMode) {
        for (int c = 1; c <= kChannels; ++c) {
            if (!raw.IsChannelSelected(c)) continue;
            text += QStringLiteral("Channel %1 Combs %2").arg(c).arg(segments) + kCRLF;
            for (int s = 1; s <= segments; ++s) {
                std::array<double, 4> u{}, w{};
                if (!RatioHarmonics(c, s, u, w)) return;
                text += ScanText::RatioSegmentLines(s, NonLinearityRatio(u, w), u, w);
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
            // Takes harmonics 1 to 3 of the segment's curve. Only the magnitude is printed, with 8
            // significant digits and a four-digit exponent, so 1 reads 1.0000000E+0000; the phase
            // is dropped.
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
