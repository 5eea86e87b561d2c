/*
 * Turns one block of samples into an impedance figure and then into text with a colour. The value
 * returned by ImpedanceOfBlock, including its marker for no usable segment, can go straight into
 * ImpedanceText.
 */
#include "devices/amplifier/impedance_value.h"

#include "common/convert/si_text.h"
#include "common/math/array_ops.h"
#include "platform/delphi/delphi_math.h"

#include <array>

namespace {

constexpr int kSegments = 8;
constexpr int kSegmentSamples = 23;
constexpr double kRmsFactor = 2.6;
constexpr double kAboveRange = 10;
const QString kUnit = QStringLiteral("kOhm");

} // namespace

double ImpedanceOfBlock(const float *Samples, float Limit, double Correction, bool Doubled, double MaxShown)
{
    double sum = 0;
    int counted = 0;
    for (int s = 1; s <= kSegments; ++s) {
        // Samples 23 s .. 23 s + 22 counted from 1.
        std::array<float, kSegmentSamples> segment;
        // Segment 1 covers indexes 22 to 44 and segment 8 covers 183 to 205, so the copy stays
        // inside the 256 samples.
        std::copy_n(Samples + kSegmentSamples * s - 1, kSegmentSamples, segment.begin());
        float min = 0, max = 0;
        int minIndex = 0, maxIndex = 0;
        FindMinMax(segment.data(), kSegmentSamples, min, max, minIndex, maxIndex);
        // One sample at or beyond the limit drops its whole segment, not just that sample.
        if (!(max < Limit && min > -Limit)) continue;
        ++counted;
        sum += AcRms(segment.data(), kSegmentSamples) * kRmsFactor;
    }
    // Avoids dividing by zero; with MaxShown 50 the result 51 lands in the "> " branch of
    // ImpedanceText.
    if (counted == 0) return MaxShown + 1;
    const double value = sum / counted * Correction;
    return Doubled ? 2 * value : value;
}

TImpedanceText ImpedanceText(double Value, const TImpedanceThresholds &Thresholds)
{
    TImpedanceText shown{QString(), Value > Thresholds.OkLimit ? clRed : clGreen, Value};
    if (Value < Thresholds.MinShown) {
        shown.Text = QStringLiteral("< ") + FloatToSIText(1, Thresholds.MinShown) + kUnit;
    } else if (Value > Thresholds.MaxShown) {
        shown.Text = QStringLiteral("> ") + QString::number(Round(Thresholds.MaxShown)) + kUnit;
        // With the default maximum of 50, a Value of 51 or 500 is stored as 60.
        shown.Stored = Thresholds.MaxShown + kAboveRange;
    } else {
        shown.Text = FloatToSIText(1, Value) + kUnit;
    }
    return shown;
}
