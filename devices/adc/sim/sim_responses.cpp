/*
 * Computes synthetic electrode signals in volts for a given stimulus, stimulus rate and amplifier
 * band. A response object turns the stimulus into amplitudes and peak times once, then gives
 * microvolts at any time after one stimulus; sweeps add up such responses over a periodic train.
 * With a usable filter corner, the signal is computed from some time before the sweep, filtered in
 * place, and the lead-in is dropped so the filter transient stays out of the result. The recorded
 * variant adds noise and an occasional blink before that filtering, so they pass the same band.
 */
#include "devices/adc/sim/sim_responses.h"

#include "devices/adc/sim/sim_signals.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

const TSimResponseTable &SimResponseTable()
{
    // Built on the first call and constant afterwards, so references to it stay valid until the
    // program ends.
    static const TSimResponseTable table;
    return table;
}

namespace {

constexpr double kMicro = 1e-6;

// Peaks with 1 at PeakMs; 0 before the stimulus.
double Pulse(double Ms, double PeakMs, double Order)
{
    // Keeps negative times out of pow, and a zero peak time out of the division.
    if (Ms <= 0 || PeakMs <= 0) return 0;
    const double x = Ms / PeakMs;
    // Equals 1 at x = 1 for any order. At twice the peak time, order 3 still leaves 8 * exp(-3) =
    // 0.40, while order 30 leaves about 0.0001.
    return std::pow(x, Order) * std::exp(Order * (1 - x));
}

double Wave(const TSimComponent &c, double Ms, double Gain = 1, double DelayMs = 0)
{
    // DelayMs moves the peak but not the onset: the pulse is stretched from time 0, so a 100 ms
    // wave with 8 ms delay peaks at 108 ms.
    return Gain * c.AmplitudeUV * Pulse(Ms, c.PeakMs + DelayMs, c.Order);
}

// One stimulus's response in microvolts, Ms after it.
class TSingleResponse
{
public:
    explicit TSingleResponse(const TSimStimulus &s) : m_s(s)
    {
        const TSimResponseTable &t = SimResponseTable();
        // The floor keeps log10 finite for a strength of zero or less.
        const double i = std::max(s.FlashStrength, 1e-6);
        const double decades = std::log10(i);
        if (s.LightAdapted) {
            m_aUV = t.LightAMaxUV * (1 - std::exp(-t.LightAK * i));
            m_aMs = t.LightATroughMs + t.LightATroughPerDecade * decades;
            m_bUV = t.LightBMaxUV * i / (i + t.LightBSigma);
            m_bMs = t.LightBPeakMs + t.LightBPeakPerDecade * decades;
        } else {
            m_aUV = t.DarkAMaxUV * (1 - std::exp(-t.DarkAK * i));
            m_aMs = t.DarkATroughMs + t.DarkATroughPerDecade * decades;
            // Half of the maximum is reached at i = DarkBSigma: strength 0.008 gives 240 of 480
            // microvolts.
            m_bUV = t.DarkBMaxUV * i / (i + t.DarkBSigma);
            // The dim-flash b-wave is the slow rod response; its peak time is counted from 0.01.
            m_bMs = t.DarkBPeakMs + t.DarkBPeakPerDecade * (decades + 2);
        }
        // Peak times shrink with strength without limit, so they are bounded here. Keeping the
        // b-wave at least 10 ms behind the a-wave also keeps m_bMs - m_bOnsetMs positive, as the
        // onset lies at 0.8 of the a-wave's time.
        m_aMs = std::max(m_aMs, 8.0);
        m_bMs = std::max(m_bMs, m_aMs + 10);
        m_bOnsetMs = t.BOnsetFraction * m_aMs;
        m_opUV = i >= t.OpMinStrength ? t.OpFraction * m_bUV : 0;
        // A check size of 0 counts as not given and leaves full gain and no delay.
        const bool small = s.CheckMinutes > 0 && s.CheckMinutes < t.SmallCheckMinutes;
        m_checkDelayMs = small ? t.SmallCheckDelayMs : 0;
        m_checkGain = small ? t.SmallCheckGain : 1;
        // The fade multiplies the small-check gain. Checks of 7.5 minutes give log(1.5) / log(3) =
        // 0.37, times 1.2 = 0.44; at 5 minutes and below the clamp gives 0.
        if (s.CheckMinutes > 0 && s.CheckMinutes < t.FullCheckMinutes)
            m_checkGain *= std::clamp(std::log(s.CheckMinutes / t.AcuityCheckMinutes) /
                                          std::log(t.FullCheckMinutes / t.AcuityCheckMinutes),
                                      0.0, 1.0);
    }

    // Returns 0 at and before the stimulus for every kind, so callers may include stimuli that are
    // still to come.
    double operator()(double Ms) const
    {
        const TSimResponseTable &t = SimResponseTable();
        switch (m_s.Kind) {
        case TSimResponseKind::FlashErg: {
            // The b-wave's clock starts at its onset, and its peak time is shortened by the same
            // amount, so it still peaks at m_bMs after the flash.
            double v =
                m_aUV * Pulse(Ms, m_aMs, t.AOrder) + m_bUV * Pulse(Ms - m_bOnsetMs, m_bMs - m_bOnsetMs, t.BOrder);
            // The oscillation is a sine under a bell-shaped envelope. The bell has a small value
            // even before the flash, hence the test on Ms.
            if (m_opUV != 0 && Ms > 0) {
                const double d = (Ms - t.OpCentreMs) / t.OpWidthMs;
                v += m_opUV * std::exp(-0.5 * d * d) * std::sin(2 * std::numbers::pi * t.OpHz * Ms / 1000);
            }
            return v;
        }
        case TSimResponseKind::Flicker: return Wave(t.FlickerA, Ms) + Wave(t.FlickerB, Ms);
        case TSimResponseKind::PatternErg: return Wave(t.PergN35, Ms) + Wave(t.PergP50, Ms) + Wave(t.PergN95, Ms);
        case TSimResponseKind::PatternVep:
            return Wave(t.VepN75, Ms, m_checkGain, m_checkDelayMs) + Wave(t.VepP100, Ms, m_checkGain, m_checkDelayMs) +
                   Wave(t.VepN135, Ms, m_checkGain, m_checkDelayMs);
        case TSimResponseKind::OnsetVep: return Wave(t.OnsetC1, Ms) + Wave(t.OnsetC2, Ms) + Wave(t.OnsetC3, Ms);
        case TSimResponseKind::FlashVep: return Wave(t.FlashN2, Ms) + Wave(t.FlashP2, Ms) + Wave(t.FlashN3, Ms);
        case TSimResponseKind::None: break;
        }
        return 0;
    }

private:
    TSimStimulus m_s;
    double m_aUV = 0, m_aMs = 0, m_bUV = 0, m_bMs = 0, m_bOnsetMs = 0, m_opUV = 0;
    double m_checkDelayMs = 0, m_checkGain = 1;
};

} // namespace

namespace {

// A response is over within this time after its stimulus.
constexpr double kResponseS = 0.5;
// The filters of the band start from rest this long before the sweep: five time constants of
// the lowest corner, at most the settling of a 0.2 Hz high-pass.
constexpr double kSettleTimeConstants = 5;
constexpr double kMaxSettleS = 4;
// Limits the work per sample at extreme rates; it takes effect above 2000 stimuli per second,
// where more than 1000 fall within kResponseS.
constexpr int kMaxStimuliPerSample = 1000;

bool UsableCorner(double Hz, double SampleDist)
{
    // The corner must lie strictly below half the sampling rate, as the tangent in
    // ButterworthSection has its pole there. SimPassBand tests both filters with this, and so do
    // the settling computations, so they agree on which filters run.
    return std::isfinite(Hz) && Hz > 0 && SampleDist > 0 && std::isfinite(SampleDist) && Hz < 0.5 / SampleDist;
}

bool HasBand(const TSimBand &Band, double SampleDist)
{
    return UsableCorner(Band.HighPassHz, SampleDist) || UsableCorner(Band.LowPassHz, SampleDist);
}

uint32_t SettleSamples(const TSimBand &Band, double SampleDist)
{
    double lowest = 0;
    // The lowest usable corner settles slowest and decides. At 0.3 Hz it takes 5 / (2 * pi * 0.3)
    // = 2.65 s, or 2653 samples at 1 ms.
    for (const double hz : {Band.HighPassHz, Band.LowPassHz})
        if (UsableCorner(hz, SampleDist) && (lowest == 0 || hz < lowest)) lowest = hz;
    if (lowest == 0) return 0;
    const double seconds = std::min(kSettleTimeConstants / (2 * std::numbers::pi * lowest), kMaxSettleS);
    return uint32_t(std::ceil(seconds / SampleDist));
}

// One second-order Butterworth section by the bilinear transform, its corner prewarped, from rest.
void ButterworthSection(double *x, size_t Count, double Hz, double SampleDist, bool HighPass)
{
    // The tangent cancels the frequency warping of the bilinear transform, so the -3 dB point
    // falls on Hz itself.
    const double k = std::tan(std::numbers::pi * Hz * SampleDist);
    const double q = std::numbers::sqrt2;
    const double norm = 1 / (1 + q * k + k * k);
    const double b0 = HighPass ? norm : k * k * norm;
    // With these weights the high-pass coefficients sum to 0 and block a constant input, while the
    // low-pass passes it with gain 1.
    const double b1 = HighPass ? -2 * norm : 2 * b0;
    const double b2 = b0;
    const double a1 = 2 * (k * k - 1) * norm;
    const double a2 = (1 - q * k + k * k) * norm;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (size_t n = 0; n < Count; ++n) {
        const double y = b0 * x[n] + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        // The raw input must be saved before x[n] is overwritten below, because the filter works
        // in place.
        x1 = x[n];
        y2 = y1;
        y1 = y;
        x[n] = y;
    }
}

// The noise-free response in microvolts at the Count sample times from StartS (seconds from the
// trigger), each summing the stimuli of the last kResponseS.
std::vector<double> ResponseFrom(const TSimStimulus &Stimulus, double Rate, size_t Count, double SampleDist,
                                 double StartS)
{
    std::vector<double> uV(Count, 0.0);
    const TSingleResponse response(Stimulus);
    // A rate that is zero, negative or not finite means a single stimulus at the trigger.
    const double periodS = Rate > 0 && std::isfinite(Rate) ? 1.0 / Rate : 0;
    for (size_t n = 0; n < Count; ++n) {
        const double t = StartS + double(n) * SampleDist;
        if (periodS <= 0) {
            uV[n] = response(t * 1000);
            continue;
        }
        // Picks the stimuli from kResponseS ago up to now; negative k lie before the trigger. At
        // 30 Hz and t = 0.11 s, last is 3 and first is ceil(-11.7) = -11, so 15 responses overlap.
        const auto last = int64_t(std::floor(t / periodS));
        const int64_t first = std::max(int64_t(std::ceil((t - kResponseS) / periodS)), last - kMaxStimuliPerSample);
        for (int64_t k = first; k <= last; ++k)
            uV[n] += response((t - double(k) * periodS) * 1000);
    }
    return uV;
}

} // namespace

void SimPassBand(double *Samples, size_t Count, double SampleDist, const TSimBand &Band)
{
    if (UsableCorner(Band.HighPassHz, SampleDist))
        ButterworthSection(Samples, Count, Band.HighPassHz, SampleDist, true);
    if (UsableCorner(Band.LowPassHz, SampleDist)) ButterworthSection(Samples, Count, Band.LowPassHz, SampleDist, false);
}

std::vector<double> SimResponse(const TSimStimulus &Stimulus, double Rate, uint32_t SampleCount, double SampleDist,
                                uint32_t PretriggerSamples, const TSimBand &Band)
{
    std::vector<double> volts(SampleCount, 0.0);
    // Written as !(SampleDist > 0) so that NaN is refused too.
    if (Stimulus.Kind == TSimResponseKind::None || !(SampleDist > 0) || !std::isfinite(SampleDist)) return volts;
    if (HasBand(Band, SampleDist)) {
        const uint32_t settle = SettleSamples(Band, SampleDist);
        // Starts settle samples ahead of the pretrigger part, so index settle is the first sample
        // of the sweep.
        std::vector<double> uV = ResponseFrom(Stimulus, Rate, size_t(settle) + SampleCount, SampleDist,
                                              -(double(settle) + double(PretriggerSamples)) * SampleDist);
        SimPassBand(uV.data(), uV.size(), SampleDist, Band);
        for (uint32_t n = 0; n < SampleCount; ++n)
            volts[n] = uV[settle + n] * kMicro;
        return volts;
    }
    const TSingleResponse response(Stimulus);
    const double sweepS = SampleCount * SampleDist;
    const double preS = PretriggerSamples * SampleDist;
    // The stimuli before the trigger still answer within the sweep (a response lasts < 0.5 s).
    const double periodS = Rate > 0 && std::isfinite(Rate) ? 1.0 / Rate : 0;
    // Reaches back 0.5 s from the first sample, which itself lies preS before the trigger: at 2 Hz
    // with 0.05 s of pretrigger, 0.55 / 0.5 rounds up to 2. The inner minimum caps the count at
    // 1000.
    const int before = periodS > 0 ? int(std::ceil(std::min(0.5 + preS, 1000 * periodS) / periodS)) : 0;
    const int after = periodS > 0 ? int(std::min(std::ceil(sweepS / periodS), 1000.0)) : 0;
    for (uint32_t n = 0; n < SampleCount; ++n) {
        const double t = n * SampleDist - preS;
        double uV = 0;
        for (int k = -before; k <= after; ++k)
            uV += response((t - k * periodS) * 1000);
        volts[n] = uV * kMicro;
    }
    return volts;
}

void SimRecordedSweep(const TSimStimulus &Stimulus, double Rate, uint32_t SampleCount, double SampleDist,
                      uint32_t PretriggerSamples, TSimRandom &Random, float *Volts, const TSimBand &Band)
{
    // With a band, the electrodes' signal starts that much earlier, so that the filters have
    // settled when the sweep begins; without one, the sweep is the signal as it stands.
    const bool banded = Stimulus.Kind != TSimResponseKind::None && HasBand(Band, SampleDist);
    const uint32_t settle = banded ? SettleSamples(Band, SampleDist) : 0;
    const size_t total = size_t(settle) + SampleCount;
    // In microvolts with a band, in volts without.
    const std::vector<double> clean =
        banded ? ResponseFrom(Stimulus, Rate, total, SampleDist, -(double(settle) + PretriggerSamples) * SampleDist)
               : SimResponse(Stimulus, Rate, SampleCount, SampleDist, PretriggerSamples);
    const TSimResponseTable &t = SimResponseTable();
    const bool pattern = Stimulus.Kind == TSimResponseKind::PatternErg ||
                         Stimulus.Kind == TSimResponseKind::PatternVep || Stimulus.Kind == TSimResponseKind::OnsetVep;
    const double rmsUV = pattern ? t.PatternNoiseUV : t.ErgNoiseUV;
    // A first-order low-pass of white noise; its input is scaled so that the output has rmsUV.
    const double alpha = SampleDist > 0 ? 1 - std::exp(-2 * std::numbers::pi * t.NoiseCornerHz * SampleDist) : 1;
    // The low-pass reduces the noise variance to alpha / (2 - alpha) of its input, which this
    // undoes. At 1 ms sampling and a 150 Hz corner alpha is 0.61, so 8 microvolts at the output
    // need about 12.1 at the input.
    const double inputUV = rmsUV * std::sqrt((2 - alpha) / alpha);
    // The runtime's generator drawn at a fixed stride has little randomness left in its high
    // bits, so each sweep draws from a generator of its own seeded by it.
    std::mt19937 generator(Random.Random(0xFFFFFFFFu));
    std::normal_distribution<double> normal;
    std::uniform_real_distribution<double> uniform;
    // Starting at the final spread, not at 0, gives the first samples the same noise level as the
    // rest.
    double state = rmsUV * normal(generator);
    const bool blink = uniform(generator) < t.BlinkPerSweep;
    // Drawn whether or not there is a blink, so the noise draws that follow do not depend on the
    // outcome. A blink starting late is cut off by the end of the sweep.
    const double blinkStart = uniform(generator) * SampleCount * SampleDist;
    const double blinkS = t.BlinkMs / 1000;
    if (!banded) {
        for (uint32_t n = 0; n < SampleCount; ++n) {
            state += alpha * (inputUV * normal(generator) - state);
            double uV = state;
            if (blink) {
                // b runs from 0 to 1 over the blink, shaping half a sine: 90 ms into a blink of
                // 180 ms it is 0.5 and the deflection is at its full 400 microvolts.
                const double b = (n * SampleDist - blinkStart) / blinkS;
                if (b >= 0 && b <= 1) uV += t.BlinkUV * std::sin(std::numbers::pi * b);
            }
            Volts[n] = float(clean[n] + uV * kMicro);
        }
        return;
    }
    std::vector<double> uV(total);
    for (size_t n = 0; n < total; ++n) {
        state += alpha * (inputUV * normal(generator) - state);
        uV[n] = clean[n] + state;
        if (blink) {
            // Time is counted from the start of the sweep, so the lead-in is negative and a blink
            // cannot begin in it. The conversion to double comes before the subtraction, which
            // would wrap in unsigned arithmetic.
            const double b = ((double(n) - settle) * SampleDist - blinkStart) / blinkS;
            if (b >= 0 && b <= 1) uV[n] += t.BlinkUV * std::sin(std::numbers::pi * b);
        }
    }
    // Filtering comes after response, noise and blink are summed, so that all three are shaped by
    // the band.
    SimPassBand(uV.data(), total, SampleDist, Band);
    for (uint32_t n = 0; n < SampleCount; ++n)
        Volts[n] = float(uV[settle + n] * kMicro);
}
