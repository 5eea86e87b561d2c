#include "devices/adc/sim/sim_responses.h"

#include "devices/adc/sim/sim_signals.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

const TSimResponseTable &SimResponseTable()
{
    static const TSimResponseTable table;
    return table;
}

namespace {

constexpr double kMicro = 1e-6;

// Peaks with 1 at PeakMs; 0 before the stimulus.
double Pulse(double Ms, double PeakMs, double Order)
{
    if (Ms <= 0 || PeakMs <= 0) return 0;
    const double x = Ms / PeakMs;
    return std::pow(x, Order) * std::exp(Order * (1 - x));
}

double Wave(const TSimComponent &c, double Ms, double Gain = 1, double DelayMs = 0)
{
    return Gain * c.AmplitudeUV * Pulse(Ms, c.PeakMs + DelayMs, c.Order);
}

// One stimulus's response in microvolts, Ms after it.
class TSingleResponse
{
public:
    explicit TSingleResponse(const TSimStimulus &s) : m_s(s)
    {
        const TSimResponseTable &t = SimResponseTable();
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
            m_bUV = t.DarkBMaxUV * i / (i + t.DarkBSigma);
            // The dim-flash b-wave is the slow rod response; its peak time is counted from 0.01.
            m_bMs = t.DarkBPeakMs + t.DarkBPeakPerDecade * (decades + 2);
        }
        m_aMs = std::max(m_aMs, 8.0);
        m_bMs = std::max(m_bMs, m_aMs + 10);
        m_bOnsetMs = t.BOnsetFraction * m_aMs;
        m_opUV = i >= t.OpMinStrength ? t.OpFraction * m_bUV : 0;
        const bool small = s.CheckMinutes > 0 && s.CheckMinutes < t.SmallCheckMinutes;
        m_checkDelayMs = small ? t.SmallCheckDelayMs : 0;
        m_checkGain = small ? t.SmallCheckGain : 1;
    }

    double operator()(double Ms) const
    {
        const TSimResponseTable &t = SimResponseTable();
        switch (m_s.Kind) {
        case TSimResponseKind::FlashErg: {
            double v =
                m_aUV * Pulse(Ms, m_aMs, t.AOrder) + m_bUV * Pulse(Ms - m_bOnsetMs, m_bMs - m_bOnsetMs, t.BOrder);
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

std::vector<double> SimResponse(const TSimStimulus &Stimulus, double Rate, uint32_t SampleCount, double SampleDist,
                                uint32_t PretriggerSamples)
{
    std::vector<double> volts(SampleCount, 0.0);
    if (Stimulus.Kind == TSimResponseKind::None || !(SampleDist > 0) || !std::isfinite(SampleDist)) return volts;
    const TSingleResponse response(Stimulus);
    const double sweepS = SampleCount * SampleDist;
    const double preS = PretriggerSamples * SampleDist;
    // The stimuli before the trigger still answer within the sweep (a response lasts < 0.5 s).
    const double periodS = Rate > 0 && std::isfinite(Rate) ? 1.0 / Rate : 0;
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
                      uint32_t PretriggerSamples, TSimRandom &Random, float *Volts)
{
    const std::vector<double> clean = SimResponse(Stimulus, Rate, SampleCount, SampleDist, PretriggerSamples);
    const TSimResponseTable &t = SimResponseTable();
    const bool pattern = Stimulus.Kind == TSimResponseKind::PatternErg ||
                         Stimulus.Kind == TSimResponseKind::PatternVep || Stimulus.Kind == TSimResponseKind::OnsetVep;
    const double rmsUV = pattern ? t.PatternNoiseUV : t.ErgNoiseUV;
    // A first-order low-pass of white noise; its input is scaled so that the output has rmsUV.
    const double alpha = SampleDist > 0 ? 1 - std::exp(-2 * std::numbers::pi * t.NoiseCornerHz * SampleDist) : 1;
    const double inputUV = rmsUV * std::sqrt((2 - alpha) / alpha);
    // The runtime's generator drawn at a fixed stride has little randomness left in its high
    // bits, so each sweep draws from a generator of its own seeded by it.
    std::mt19937 generator(Random.Random(0xFFFFFFFFu));
    std::normal_distribution<double> normal;
    std::uniform_real_distribution<double> uniform;
    double state = rmsUV * normal(generator);
    const bool blink = uniform(generator) < t.BlinkPerSweep;
    const double blinkStart = uniform(generator) * SampleCount * SampleDist;
    const double blinkS = t.BlinkMs / 1000;
    for (uint32_t n = 0; n < SampleCount; ++n) {
        state += alpha * (inputUV * normal(generator) - state);
        double uV = state;
        if (blink) {
            const double b = (n * SampleDist - blinkStart) / blinkS;
            if (b >= 0 && b <= 1) uV += t.BlinkUV * std::sin(std::numbers::pi * b);
        }
        Volts[n] = float(clean[n] + uV * kMicro);
    }
}
