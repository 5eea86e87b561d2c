#include "mfcommon/windows/acquisition/core/impedance.h"

#include "common/convert/si_text.h"
#include "common/math/array_ops.h"

#include <algorithm>
#include <array>

namespace mfwindows {

namespace {
constexpr int kBlockSamples = 256;
constexpr int kWindows = 8;
constexpr int kWindowValues = 23;
constexpr double kFullScale = 0.0333;
constexpr double kClipVolts = 0.03;
constexpr double kRmsFactor = 2.6;
const QString kUnit = QStringLiteral("kOhm");
} // namespace

TImpedanceReading ImpedanceOfBlock(std::span<const uint16_t> Samples, const TImpedanceLimits &Limits, bool AmplType1)
{
    const size_t count = std::min(Samples.size(), size_t(kBlockSamples));
    std::array<float, kBlockSamples> volts{};
    for (size_t i = 0; i < count; ++i)
        volts[i] = float((double(Samples[i]) - 2048.0) * kFullScale / 2048.0);

    double sum = 0;
    int counted = 0;
    for (int k = 1; k <= kWindows; ++k) {
        const size_t first = size_t(kWindowValues * k - 1);
        if (first + kWindowValues > count) continue;
        std::array<float, kWindowValues> window{};
        std::copy_n(volts.begin() + std::ptrdiff_t(first), kWindowValues, window.begin());
        const auto [low, high] = std::minmax_element(window.begin(), window.end());
        if (!(*high<kClipVolts && * low> - kClipVolts)) continue;
        sum += double(AcRms(window.data(), kWindowValues)) * kRmsFactor;
        ++counted;
    }

    TImpedanceReading reading;
    if (counted > 0) {
        reading.Impedance = sum / counted * Limits.Correction;
        if (AmplType1) reading.Impedance *= 2;
    } else {
        reading.Impedance = Limits.MaxImpTS + 1;
    }
    reading.Colour = reading.Impedance <= Limits.MinOKImp ? TColor(0x00FF00) : clRed;
    reading.Stored = reading.Impedance;
    if (reading.Impedance < Limits.MniImpTS) {
        reading.Text = QStringLiteral("< ") + FloatToSIText(1, Limits.MniImpTS) + kUnit;
    } else if (reading.Impedance > Limits.MaxImpTS) {
        reading.Text = QStringLiteral("> ") + FloatToSIText(1, Limits.MaxImpTS) + kUnit;
        reading.Stored = Limits.MaxImpTS + 10;
    } else {
        reading.Text = FloatToSIText(2, reading.Impedance) + kUnit;
    }
    return reading;
}

TImpedanceStep NextImpedanceStep(const TImpedanceStep &Now, int Channels, int Repeats, bool AmplType1)
{
    TImpedanceStep next = Now;
    next.Switched = false;
    next.ChannelChanged = false;
    if (Now.Countdown != 0) {
        --next.Countdown;
        return next;
    }
    if (AmplType1 && Now.Toggle == 0) {
        next.Toggle = 1;
    } else {
        next.Toggle = 0;
        next.Index = Channels > 0 ? (Now.Index + 1) % Channels : 0;
        next.ChannelChanged = true;
    }
    next.Countdown = Repeats;
    next.Switched = true;
    return next;
}

} // namespace mfwindows
