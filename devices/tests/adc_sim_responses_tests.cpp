#include "devices/adc/sim/sim_responses.h"
#include "devices/adc/sim/sim_signals.h"
#include "devices/tests/adc_sim_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace {

constexpr double kDist = 0.0005; // 2 kHz
constexpr uint32_t kPre = 40;    // 20 ms before the trigger

struct TExtreme
{
    double Ms;
    double UV;
};

// The largest (Sign +1) or deepest (-1) point of the curve between FromMs and ToMs after the
// stimulus.
TExtreme Extreme(const std::vector<double> &v, double FromMs, double ToMs, int Sign)
{
    TExtreme best{0, -1e9 * Sign};
    for (size_t n = 0; n < v.size(); ++n) {
        const double ms = (double(n) - kPre) * kDist * 1000;
        if (ms < FromMs || ms > ToMs) continue;
        const double uV = v[n] * 1e6;
        if (Sign * uV > Sign * best.UV) best = {ms, uV};
    }
    return best;
}

std::vector<double> Clean(TSimStimulus s, double rate = 0.5, uint32_t samples = 600)
{
    return SimResponse(s, rate, samples, kDist, kPre);
}

TSimStimulus Flash(double strength, bool light = false)
{
    return {TSimResponseKind::FlashErg, strength, light, 0};
}

} // namespace

// The waves land where the clinical standards expect them, with the amplitudes ordered by
// flash strength and adaptation as in a normal eye.
TEST(AdcSimResponses, FlashErgWavesAtTheirUsualLatencies)
{
    struct TCase
    {
        const char *Name;
        TSimStimulus Stimulus;
        double AFrom, ATo, BFrom, BTo;
    } cases[] = {
        {"DA 3", Flash(3), 10, 25, 35, 65},
        {"DA 10", Flash(10), 8, 22, 35, 65},
        {"LA 3", Flash(3, true), 10, 18, 25, 36},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const auto v = Clean(c.Stimulus);
        const auto a = Extreme(v, 0, 30, -1);
        const auto b = Extreme(v, a.Ms, 100, +1);
        EXPECT_GE(a.Ms, c.AFrom);
        EXPECT_LE(a.Ms, c.ATo);
        EXPECT_GE(b.Ms, c.BFrom);
        EXPECT_LE(b.Ms, c.BTo);
        EXPECT_LT(a.UV, -10);
        EXPECT_GT(b.UV - a.UV, 2 * -a.UV) << "the b-wave is larger than the a-wave";
    }
    const auto dim = Clean(Flash(0.01));
    EXPECT_GT(Extreme(dim, 0, 30, -1).UV, -5) << "no a-wave at 0.01";
    const auto dimB = Extreme(dim, 50, 150, +1);
    EXPECT_GE(dimB.Ms, 70);
    EXPECT_GT(dimB.UV, 100);
    EXPECT_LT(Extreme(Clean(Flash(10)), 0, 30, -1).UV, Extreme(Clean(Flash(3)), 0, 30, -1).UV);
    EXPECT_GT(Extreme(Clean(Flash(3)), 30, 80, 1).UV, 2 * Extreme(Clean(Flash(3, true)), 20, 60, 1).UV);
    // Nothing before the flash (the flash two seconds before has long faded).
    const auto da3 = Clean(Flash(3));
    for (uint32_t n = 0; n < kPre; ++n)
        EXPECT_NEAR(da3[n], 0, 1e-9);
}

TEST(AdcSimResponses, OscillatoryPotentialsOnlyOnBrightFlashes)
{
    // The high-frequency part between 15 and 40 ms: second differences of the curve.
    auto wiggle = [](const std::vector<double> &v) {
        double sum = 0;
        for (size_t n = kPre + 30; n < kPre + 80; ++n)
            sum += std::abs(v[n + 1] - 2 * v[n] + v[n - 1]);
        return sum * 1e6;
    };
    EXPECT_GT(wiggle(Clean(Flash(3))), 5 * wiggle(Clean(Flash(0.3))));
}

TEST(AdcSimResponses, PatternAndCorticalWaves)
{
    struct TCase
    {
        const char *Name;
        TSimStimulus Stimulus;
        int Sign;
        double From, To, MinUV, MaxUV;
    } cases[] = {
        {"PERG N35", {TSimResponseKind::PatternErg, 0, false, 48}, -1, 25, 45, -4, -0.5},
        {"PERG P50", {TSimResponseKind::PatternErg, 0, false, 48}, +1, 40, 60, 1, 8},
        {"PERG N95", {TSimResponseKind::PatternErg, 0, false, 48}, -1, 80, 110, -10, -2},
        {"VEP N75 60'", {TSimResponseKind::PatternVep, 0, false, 60}, -1, 60, 90, -10, -1},
        {"VEP P100 60'", {TSimResponseKind::PatternVep, 0, false, 60}, +1, 90, 110, 4, 25},
        {"VEP P100 15'", {TSimResponseKind::PatternVep, 0, false, 15}, +1, 100, 120, 4, 25},
        {"VEP N135 60'", {TSimResponseKind::PatternVep, 0, false, 60}, -1, 115, 160, -15, -1},
        {"Onset C2", {TSimResponseKind::OnsetVep, 0, false, 60}, -1, 100, 150, -20, -3},
        {"Flash VEP P2", {TSimResponseKind::FlashVep, 0, false, 0}, +1, 100, 140, 4, 30},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // One stimulus in the sweep (a rate slow enough that the next comes after it).
        const auto e = Extreme(Clean(c.Stimulus, 2, 540), c.From, c.To, c.Sign);
        EXPECT_GT(e.Ms, c.From);
        EXPECT_LT(e.Ms, c.To);
        EXPECT_GE(e.UV, c.MinUV);
        EXPECT_LE(e.UV, c.MaxUV);
    }
}

TEST(AdcSimResponses, FlickerRepeatsWithTheStimulusPeriod)
{
    const double rate = 30;
    const auto v = Clean({TSimResponseKind::Flicker, 3, true, 0}, rate, 1000);
    // 1/30 s is 66.67 samples: the curve one period on differs only by the rounding.
    const size_t period = size_t(1 / rate / kDist + 0.5);
    double maxDiff = 0, range = 0;
    for (size_t n = 400; n + period < v.size(); ++n) {
        maxDiff = std::max(maxDiff, std::abs(v[n] - v[n + period]));
        range = std::max(range, std::abs(v[n]));
    }
    EXPECT_GT(range * 1e6, 30);
    EXPECT_LT(maxDiff, 0.1 * range);
}

// Averaging the recorded sweeps takes the noise away and leaves the response; blinks are rare
// but large, so that artifact rejection has something to reject.
TEST(AdcSimResponses, RecordedSweepsAverageToTheResponse)
{
    const TSimStimulus s{TSimResponseKind::PatternErg, 0, false, 48};
    const uint32_t n = 540;
    const auto clean = Clean(s, 2, n);
    TSimRandom random(7);
    std::vector<double> sum(n, 0);
    std::vector<float> sweep(n);
    int blinks = 0;
    const int sweeps = 400;
    double firstRms = 0;
    for (int k = 0; k < sweeps; ++k) {
        SimRecordedSweep(s, 2, n, kDist, kPre, random, sweep.data());
        const auto peak = *std::max_element(sweep.begin(), sweep.end());
        if (peak > 100e-6) ++blinks;
        if (k == 0)
            for (uint32_t i = 0; i < n; ++i)
                firstRms += std::pow(sweep[i] - clean[i], 2) / n;
        for (uint32_t i = 0; i < n; ++i)
            sum[i] += sweep[i];
    }
    EXPECT_GT(std::sqrt(firstRms) * 1e6, 1.0) << "a single sweep is noisy";
    EXPECT_GE(blinks, 2);
    EXPECT_LE(blinks, 30);
    // Without the blinks' share the mean matches the response within a microvolt.
    std::vector<double> mean(n);
    for (uint32_t i = 0; i < n; ++i)
        mean[i] = sum[i] / sweeps;
    const auto p50 = Extreme(mean, 40, 60, +1);
    EXPECT_NEAR(p50.Ms, Extreme(clean, 40, 60, +1).Ms, 4);
}

// The simulated A/D divides the response by the channel's gain and keeps the test waves.
TEST_F(AdcSimFixture, SignalsRecordTheStimulusOnRandomChannelsOnly)
{
    TSimSignals sig;
    sig.Reset(3);
    sig.Records[1].Wave = swSinus;
    std::array<float, 8> gains{};
    gains.fill(0.5f);
    sig.SetGains(gains.data());
    sig.Stimulus = Flash(3);
    sig.SetTiming(0.5, kPre);
    std::vector<float> ch1(400), ch2(400), sinus(400);
    sig.GenerateChannel(1, ch1.data(), 400, float(kDist));
    sig.GenerateChannel(2, ch2.data(), 400, float(kDist));
    TSimSignals ref;
    ref.Reset(3);
    ref.Records[1].Wave = swSinus;
    ref.GenerateChannel(2, sinus.data(), 400, float(kDist));
    EXPECT_EQ(ch2, sinus);
    // The b-wave: about 0.4 mV at the electrodes, 0.8 mV in A/D volts at a factor of 0.5.
    const float peak = *std::max_element(ch1.begin(), ch1.end());
    EXPECT_GT(peak, 0.6e-3f);
    EXPECT_LT(peak, 1.2e-3f);
    sig.Reset(4);
    EXPECT_EQ(sig.Stimulus.Kind, TSimResponseKind::FlashErg);
    sig.Stimulus = {};
    std::vector<float> walk(50), refWalk(50);
    sig.Reset(9);
    ref.Reset(9);
    sig.GenerateChannel(1, walk.data(), 50, float(kDist));
    ref.GenerateChannel(1, refWalk.data(), 50, float(kDist));
    EXPECT_EQ(walk, refWalk) << "without a stimulus the random wave stays as it was";
}

// The amplifier's filters are second-order Butterworth sections: a steady sine comes through
// with |H| = 1/sqrt(1 + (fc/f)^4) at a high-pass and 1/sqrt(1 + (f/fc)^4) at a low-pass, so
// half the power (1/sqrt 2) at either corner and a hundredth a decade beyond it.
TEST(AdcSimResponses, TheBandPassesASineAsASecondOrderButterworth)
{
    const double dist = 1.0 / 20000;
    const auto gain = [dist](double Hz, const TSimBand &Band) {
        const size_t count = 400000; // 20 s: the filters forget their start within the first half
        std::vector<double> v(count);
        for (size_t n = 0; n < count; ++n)
            v[n] = std::sin(2 * std::numbers::pi * Hz * double(n) * dist);
        SimPassBand(v.data(), count, dist, Band);
        double peak = 0;
        for (size_t n = count / 2; n < count; ++n)
            peak = std::max(peak, std::abs(v[n]));
        return peak;
    };
    const struct
    {
        double Hz;
        TSimBand Band;
        double Gain;
    } cases[] = {
        {75, {75, 0}, 1 / std::sqrt(2.0)},
        {300, {0, 300}, 1 / std::sqrt(2.0)},
        {7.5, {75, 0}, 1 / std::sqrt(1e4 + 1)},
        {1000, {0, 100}, 1 / std::sqrt(1e4 + 1)},
        {150, {75, 300}, 1 / (1 + std::pow(0.5, 4))},
        {1, {0.2, 300}, 1 / std::sqrt(1 + std::pow(0.2, 4))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Hz);
        // The bilinear transform bends frequencies away from the corner a little: 3 %.
        EXPECT_NEAR(gain(c.Hz, c.Band), c.Gain, 0.03 * c.Gain + 1e-4);
    }
    // Corners that are off, or a low-pass at or beyond half the sampling rate, pass all.
    for (const TSimBand band : {TSimBand{}, TSimBand{0, 10000}, TSimBand{-1, 1e9}})
        EXPECT_DOUBLE_EQ(gain(100, band), gain(100, TSimBand{}));
}

// An oscillatory-potential step records through 75-300 Hz: the b-wave of several hundred
// microvolts is gone, the OPs of a few tens remain in the window where they ride on it.
TEST(AdcSimResponses, AnOpBandLeavesTheOscillatoryPotentials)
{
    const TSimBand ops{75, 300};
    const auto wide = Clean(Flash(3));
    const auto v = SimResponse(Flash(3), 0.5, 600, kDist, kPre, ops);
    EXPECT_GT(Extreme(wide, 30, 80, +1).UV, 300) << "the b-wave without the band";
    double largest = 0;
    for (size_t n = 0; n < v.size(); ++n)
        largest = std::max(largest, std::abs(v[n]) * 1e6);
    EXPECT_LT(largest, 80) << "no b-wave through the OP band";
    for (const auto &[from, to] : {std::pair{15.0, 24.0}, {23.0, 31.0}, {30.0, 40.0}}) {
        SCOPED_TRACE(from);
        const double peak = Extreme(v, from, to, +1).UV;
        EXPECT_GT(peak, 10);
        EXPECT_LT(peak, 80);
    }
    // Long after the flash the filtered curve is back at its baseline.
    EXPECT_LT(std::abs(Extreme(v, 150, 270, +1).UV), 3);
}

// A step without a band records exactly as before; one with a band passes its noise through
// it too, sweep by sweep from the same generator.
TEST(AdcSimResponses, NoBandLeavesTheRecordedSweepAsItWas)
{
    const uint32_t n = 400;
    for (const TSimStimulus &s : {Flash(3), TSimStimulus{TSimResponseKind::PatternVep, 0, false, 60}}) {
        std::vector<float> plain(n), none(n), beyond(n), banded(n);
        TSimRandom a(11), b(11), c(11), d(11);
        SimRecordedSweep(s, 2, n, kDist, kPre, a, plain.data());
        SimRecordedSweep(s, 2, n, kDist, kPre, b, none.data(), TSimBand{});
        SimRecordedSweep(s, 2, n, kDist, kPre, c, beyond.data(), TSimBand{0, 1000});
        SimRecordedSweep(s, 2, n, kDist, kPre, d, banded.data(), TSimBand{75, 300});
        EXPECT_EQ(none, plain);
        EXPECT_EQ(beyond, plain) << "a low-pass at half the sampling rate is no filter";
        EXPECT_NE(banded, plain);
        EXPECT_EQ(SimResponse(s, 2, n, kDist, kPre, TSimBand{}), Clean(s, 2, n));
    }
    // Through the simulated A/D: a channel's band is its own.
    TSimSignals sig, ref;
    sig.Reset(5);
    ref.Reset(5);
    sig.Stimulus = ref.Stimulus = Flash(3);
    sig.SetTiming(0.5, kPre);
    ref.SetTiming(0.5, kPre);
    sig.Bands[1] = {75, 300};
    std::vector<float> ch1(n), refCh1(n), ch2(n);
    sig.GenerateChannel(1, ch1.data(), n, float(kDist));
    ref.GenerateChannel(1, refCh1.data(), n, float(kDist));
    EXPECT_EQ(ch1, refCh1);
    sig.GenerateChannel(2, ch2.data(), n, float(kDist));
    EXPECT_LT(*std::max_element(ch2.begin(), ch2.end()), 100e-6f) << "channel 2 records through 75-300 Hz";
    sig.Reset(6);
    EXPECT_DOUBLE_EQ(sig.Bands[1].HighPassHz, 75) << "a reset keeps the bands";
}
