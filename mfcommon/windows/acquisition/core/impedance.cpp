/*
 * Turns sample blocks taken with the test current into impedance readings and steps the test
 * through electrodes and channels. ImpedanceOfBlock averages the AC RMS of short windows,
 * ImpedanceOfPeaks takes the distance between the mean upper and mean lower values; both end in
 * ReadingOf, which sets text, colour and stored value. The two step functions keep no state of
 * their own: the caller passes the last step in and keeps the one returned.
 */
#include "mfcommon/windows/acquisition/core/impedance.h"

#include "common/convert/si_text.h"
#include "common/ini/ext_inifile.h"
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
constexpr int kPeakSamples = 500;

// Text, colour and stored value of an impedance.
TImpedanceReading ReadingOf(double Impedance, const TImpedanceLimits &Limits)
{
    TImpedanceReading reading;
    reading.Impedance = Impedance;
    // Good and bad are split at MinOKImp, independently of the display limits that choose the
    // text.
    reading.Colour = Impedance <= Limits.MinOKImp ? TColor(0x00FF00) : clRed;
    reading.Stored = Impedance;
    if (Impedance < Limits.MniImpTS) {
        reading.Text = QStringLiteral("< ") + FloatToSIText(1, Limits.MniImpTS) + kUnit;
    } else if (Impedance > Limits.MaxImpTS) {
        reading.Text = QStringLiteral("> ") + FloatToSIText(1, Limits.MaxImpTS) + kUnit;
        // Everything beyond the display maximum is stored as one value, 60 with the default
        // maximum of 50, so stored values above the maximum mean out of range.
        reading.Stored = Limits.MaxImpTS + 10;
    } else {
        reading.Text = FloatToSIText(2, Impedance) + kUnit;
    }
    return reading;
}

// The electrode after the last poll of one: the reference of the same channel with a kind 1
// amplifier, else the next channel.
void SwitchElectrode(TImpedanceStep &Next, int Channels, bool AmplType1)
{
    // With two channels and a kind 1 amplifier the order is channel 0 active, channel 0 reference,
    // channel 1 active, channel 1 reference, then channel 0 again.
    if (AmplType1 && Next.Toggle == 0) {
        Next.Toggle = 1;
    } else {
        Next.Toggle = 0;
        // The test for Channels avoids a modulo by zero. With a single channel the index stays 0,
        // but ChannelChanged is set all the same.
        Next.Index = Channels > 0 ? (Next.Index + 1) % Channels : 0;
        Next.ChannelChanged = true;
    }
    Next.Switched = true;
}
} // namespace

TImpedanceLimits ReadImpedanceLimits(const QString &AmplFile)
{
    TExtInifile ampl(AmplFile);
    const QString section = QStringLiteral("Impedance");
    TImpedanceLimits limits;
    limits.Correction = ampl.ReadOrAddInteger(section, QStringLiteral("Correction"), 1000);
    limits.MaxImpTS = ampl.ReadOrAddInteger(section, QStringLiteral("MaxImpTS"), 50);
    limits.MniImpTS = ampl.ReadOrAddInteger(section, QStringLiteral("MniImpTS"), 2);
    limits.MinOKImp = ampl.ReadOrAddInteger(section, QStringLiteral("MinOKImp"), 10);
    limits.Repeates = ampl.ReadOrAddInteger(section, QStringLiteral("Repeates"), 3);
    return limits;
}

TImpedanceReading ImpedanceOfBlock(std::span<const uint16_t> Samples, const TImpedanceLimits &Limits, bool AmplType1)
{
    const size_t count = std::min(Samples.size(), size_t(kBlockSamples));
    std::array<float, kBlockSamples> volts{};
    for (size_t i = 0; i < count; ++i)
        volts[i] = float((double(Samples[i]) - 2048.0) * kFullScale / 2048.0);

    double sum = 0;
    int counted = 0;
    for (int k = 1; k <= kWindows; ++k) {
        // Window 1 covers samples 22 to 44 and window 8 samples 183 to 205, so the start of the
        // block is left out and 206 samples are enough for all windows.
        const size_t first = size_t(kWindowValues * k - 1);
        if (first + kWindowValues > count) continue;
        std::array<float, kWindowValues> window{};
        std::copy_n(volts.begin() + std::ptrdiff_t(first), kWindowValues, window.begin());
        const auto [low, high] = std::minmax_element(window.begin(), window.end());
        // A window that touches 0.03 V is dropped as clipped; that is about 1845 counts either
        // side of 2048, so counts 203 to 3893 pass.
        if (!(*high<kClipVolts && * low> - kClipVolts)) continue;
        sum += double(AcRms(window.data(), kWindowValues)) * kRmsFactor;
        ++counted;
    }

    // If no window counted, the value just above the maximum makes ReadingOf show the electrode as
    // out of range instead of dividing by zero.
    double impedance = Limits.MaxImpTS + 1;
    if (counted > 0) {
        impedance = sum / counted * Limits.Correction;
        if (AmplType1) impedance *= 2;
    }
    return ReadingOf(impedance, Limits);
}

TImpedanceReading ImpedanceOfPeaks(std::span<const uint16_t> Samples, const TImpedanceLimits &Limits, bool AmplType1)
{
    const size_t count = std::min(Samples.size(), size_t(kPeakSamples));
    std::array<double, kPeakSamples> volts{};
    double mean = 0;
    for (size_t i = 0; i < count; ++i) {
        volts[i] = (double(Samples[i]) - 2048.0) * kFullScale / 2048.0;
        mean += volts[i];
    }
    // Taking off the mean removes the DC offset, so that the split at zero below separates the two
    // halves of the wave.
    if (count > 0) mean /= double(count);
    double upper = 0;
    double lower = 0;
    int uppers = 0;
    int lowers = 0;
    for (size_t i = 0; i < count; ++i) {
        const double v = volts[i] - mean;
        if (v >= 0) {
            upper += v;
            ++uppers;
        } else {
            lower += v;
            ++lowers;
        }
    }
    const double p = uppers > 0 ? upper / uppers : 0.0;
    const double q = lowers > 0 ? lower / lowers : 0.0;
    // The lower mean q is zero or negative, so p - q adds the two amplitudes. Samples alternating
    // between 2148 and 1948 give 2 x 100 x 0.0333 / 2048 = 0.00325 V, or 3.25 kOhm with correction
    // 1000.
    const double peakToPeak = (p - q) * (AmplType1 ? 2.0 : 1.0);
    return ReadingOf(Limits.Correction * peakToPeak, Limits);
}

TImpedanceStep NextImpedanceStep(const TImpedanceStep &Now, int Channels, int Repeats, bool AmplType1)
{
    TImpedanceStep next = Now;
    next.Switched = false;
    next.ChannelChanged = false;
    // The switch comes on the poll that finds the countdown at 0, so Repeats 3 gives four polls
    // per electrode: 3, 2, 1, 0.
    if (Now.Countdown != 0) {
        --next.Countdown;
        return next;
    }
    SwitchElectrode(next, Channels, AmplType1);
    next.Countdown = Repeats;
    return next;
}

int CountedImpedancePolls(int Repeats)
{
    return std::max(Repeats, 1);
}

TImpedanceStep NextCountedImpedanceStep(const TImpedanceStep &Now, int Channels, int Repeats, bool AmplType1)
{
    TImpedanceStep next = Now;
    next.Switched = false;
    next.ChannelChanged = false;
    // Counting before the test makes the poll just done count: from 3 the calls leave 2, then 1,
    // and the third switches. A step still at its default 0 switches at once, so a cycle should
    // start from CountedImpedancePolls.
    if (--next.Countdown > 0) return next;
    SwitchElectrode(next, Channels, AmplType1);
    next.Countdown = CountedImpedancePolls(Repeats);
    return next;
}

} // namespace mfwindows
