// The result text for copying out: the first three harmonics of every segment, or the
// nonlinearity report of the LED-NonLinarity mode.

#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/core/record/scan_ratio_text.h"
#include "mfcommon/core/record/scan_storage_layout.h"
#include "platform/clock/clock.h"
#include "platform/delphi/datetime.h"
#include "platform/delphi/format.h"

#include <cmath>
#include <numbers>

namespace {

constexpr uint32_t kLedNonLinearity = 0x4811;
const QString kCRLF = QStringLiteral("\r\n");

// The magnitude of harmonic H over Count samples, counted from 1 as the phase runs.
double Harmonic(const float *X, int Count, int H)
{
    // An empty curve gives 0 here instead of a division by zero below.
    if (Count < 1) return 0;
    double c = 0, s = 0;
    for (int i = 1; i <= Count; ++i) {
        const double a = 2 * std::numbers::pi * i * H / Count;
        c += double(X[i - 1]) * std::cos(a);
        s += double(X[i - 1]) * std::sin(a);
    }
    // Scales the sums to an amplitude: a sine of amplitude 3 at harmonic H over 100 samples sums
    // to 150, and 150 * 2 / 100 is 3 again, for H above 0 and below Count / 2.
    c *= 2.0 / Count;
    s *= 2.0 / Count;
    return std::sqrt(c * c + s * s);
}

} // namespace

// Builds the text in a local and assigns it to Text only when complete, so a nonlinearity report
// that stops early leaves the caller's string as it was.
void TScanData::GetResultText(QString &Text)
{
    TScanRawData &raw = *m_raw;
    const int segments = raw.GetSegmentCount();
    const std::vector<int> channels = ScanStore::RecordedChannels(raw);
    QString text = FormatDateTime(QStringLiteral("ddddd tt"), Clock().Now()) + kCRLF;
    if (raw.GetModeCode() == kLedNonLinearity) {
        const int length = CurrentLength;
        // Samples per repetition, rounded down: 1000 samples in 8 repetitions give 125. A RepCount
        // of 0 gives 0, which the check in the segment loop turns away.
        const int k = raw.GetModeRecord().RepCount > 0 ? length / raw.GetModeRecord().RepCount : 0;
        const TChannelSegments &buffers = raw.GetSelectedTakeData();
        for (int c : channels) {
            text += QStringLiteral("Channel %1 Combs %2").arg(c).arg(segments) + kCRLF;
            for (int s = 1; s <= segments; ++s) {
                const std::vector<float> &buffer = buffers[size_t(c - 1)][size_t(s - 1)];
                // Two windows of k samples are read, at 0 and at length, so the buffer must reach
                // length + k; the sum is taken in qsizetype so that it cannot overflow int.
                if (k < 1 || buffer.empty() || qsizetype(buffer.size()) < qsizetype(length) + k) return;
                double u[4] = {}, w[4] = {};
                // Index is the harmonic number, so element 0 stays unused; u is the window at the
                // start, w the one at length.
                for (int h = 1; h <= 3; ++h) {
                    u[h] = Harmonic(buffer.data(), k, h);
                    w[h] = Harmonic(buffer.data() + length, k, h);
                }
                const double denominator = w[3] * u[2];
                // Without a second or third harmonic there is no ratio to report.
                double v = 0;
                if (denominator != 0) {
                    // With w[2] * u[3] equal to the denominator, q is 0.4 + 1.88 = 2.28, its root
                    // about 1.51, and v about 1 / -2.60 = -0.385. A negative q has no real root
                    // and leaves v at 0.
                    const double q = (w[2] * u[3]) / denominator * 0.4 + 1.88;
                    if (q >= 0 && 1.09 + std::sqrt(q) != 0) v = 1 / (-1.09 - std::sqrt(q));
                }
                text += ScanText::RatioSegmentLines(s, v, u, w);
            }
        }
        Text = text;
        return;
    }
    text += ((raw.StimBlock.DisplayFlags() & 1) ? QStringLiteral("Ratio 1:2") : QStringLiteral("Ratio 1:1")) + kCRLF;
    for (int c : channels) {
        text += QStringLiteral("Channel %1 Combs %2").arg(c).arg(segments) + kCRLF;
        for (int s = 1; s <= segments; ++s) {
            const std::span<float> curve = GetCombCurve(c, s);
            text += QStringLiteral("u%1: ").arg(s);
            for (int h = 1; h <= 3; ++h)
                text += FloatToStrF(Harmonic(curve.data(), int(curve.size()), h), TFloatFormat::ffExponent, 8, 4) +
                        QLatin1Char(';');
            text += kCRLF;
        }
    }
    Text = text;
}
