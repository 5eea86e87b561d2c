#include "devices/adc/sim/sim_signals.h"

#include "common/config/hardware_config.h"
#include "platform/delphi/delphi_math.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

uint32_t TSimRandom::Random(uint32_t Range)
{
    m_seed = m_seed * 0x08088405u + 1u;
    return uint32_t((uint64_t(m_seed) * Range) >> 32);
}

void TSimSignals::Reset(uint32_t Seed)
{
    Records.fill(TSimSignal());
    m_state.fill(0);
    m_random.SetSeed(Seed);
}

void TSimSignals::SetTiming(double Rate, uint32_t PretriggerSamples)
{
    m_rate = Rate;
    m_pretrigger = PretriggerSamples;
}

bool TSimSignals::Responds(int Channel) const
{
    return Stimulus.Kind != TSimResponseKind::None && Channel >= 1 && Channel <= Channels &&
           Records[size_t(Channel - 1)].Wave == swRandom;
}

void TSimSignals::GenerateResponse(int Channel, float *Samples, uint32_t SampleCount, float SampleDist)
{
    SimRecordedSweep(Stimulus, m_rate, SampleCount, SampleDist, std::min(m_pretrigger, SampleCount), m_random, Samples,
                     Bands[size_t(Channel - 1)]);
    const float gain = m_gains ? m_gains[Channel - 1] : 1.0f;
    const float factor = gain != 0 && std::isfinite(gain) ? 1 / gain : 1.0f;
    // The A/D saturates at its full scale like the board.
    const float full = AdcCountsToSignal(2047);
    for (uint32_t s = 0; s < SampleCount; ++s)
        Samples[s] = std::clamp(Samples[s] * factor, -full, full);
}

void TSimSignals::GenerateChannel(int Channel, float *Samples, uint32_t SampleCount, float SampleDist)
{
    if (Responds(Channel) && SampleCount > 0) {
        GenerateResponse(Channel, Samples, SampleCount, SampleDist);
        return;
    }
    m_counts.assign(SampleCount, 0);
    GenerateCounts(Channel, m_counts.data(), SampleCount, SampleDist);
    for (uint32_t s = 0; s < SampleCount; ++s)
        Samples[s] = AdcCountsToSignal(m_counts[s]);
}

void TSimSignals::GenerateCounts(int Channel, int32_t *Counts, uint32_t SampleCount, float SampleDist)
{
    if (Channel < 1 || Channel > Channels || SampleCount == 0) return;
    const TSimSignal &r = Records[size_t(Channel - 1)];
    // A negative amplitude leaves the random walk no value to accept: it would draw forever.
    const int64_t a = std::max<int32_t>(r.Amplitude, 0);
    // Period in samples; a non-positive or non-finite one is treated as no repetition.
    double p = 1.0 / double(r.Frequency) / double(SampleDist);
    const bool periodic = std::isfinite(p) && p > 0;
    const double onTime = std::isnan(r.OnTime) ? 0.5 : std::clamp(double(r.OnTime), 0.0, 1.0);
    const int32_t noise = std::clamp(r.Noise, 0, SimMaxNoise);
    const double phase = std::isfinite(r.Phase) ? double(r.Phase) : 0.0;

    if (r.Wave == swRandom) {
        int16_t &state = m_state[size_t(Channel - 1)];
        const int64_t q = a / 4;
        const int64_t h = q / 2;
        // A state left from a larger amplitude would also never be accepted.
        int64_t st = std::clamp<int64_t>(state, -a, a);
        for (uint32_t s = 0; s < SampleCount; ++s) {
            int64_t v;
            do
                v = int64_t(m_random.Random(uint32_t(std::min<int64_t>(q, UINT32_MAX)))) + st - h;
            while (v < -a || v > a);
            st = v;
            Counts[s] = int32_t(v);
        }
        state = int16_t(std::clamp<int64_t>(st, INT16_MIN, INT16_MAX));
        return;
    }

    switch (r.Wave) {
    case swSinus:
        for (uint32_t s = 0; s < SampleCount; ++s) {
            const double x = periodic ? 2 * std::numbers::pi * s / p : 0.0;
            Counts[s] = int32_t(Round(std::sin(x + phase) * double(a)));
        }
        break;
    case swSquare: {
        // An edge beyond the block never comes within it; rounding it could leave int64.
        const auto edgeSample = [SampleCount](double edge) {
            return edge < double(SampleCount) ? Round(edge) : INT64_MAX;
        };
        int64_t level = a;
        double edge = periodic ? p * onTime : 0;
        int64_t e = periodic ? edgeSample(edge) : INT64_MAX;
        for (uint32_t s = 0; s < SampleCount; ++s) {
            if (int64_t(s) > e) {
                level = -level;
                edge += (level < 0 ? 1.0 - onTime : onTime) * p;
                e = edgeSample(edge);
            }
            Counts[s] = int32_t(level);
        }
        break;
    }
    case swNeedle: {
        std::fill(Counts, Counts + SampleCount, 0);
        Counts[0] = int32_t(a);
        // round(10 t) resolves tenths of a sample, so more steps than that cannot add needles;
        // the bound also ends the walk when t + P no longer grows.
        const uint64_t maxSteps = uint64_t(SampleCount) * 10 + 10;
        uint64_t steps = 0;
        for (double t = p; periodic && t < double(SampleCount) && steps < maxSteps; t += p, ++steps) {
            const int64_t k = Round(10 * t);
            if (k % 10 == 0 && k / 10 < int64_t(SampleCount)) Counts[k / 10] = int32_t(a);
        }
        break;
    }
    default: std::fill(Counts, Counts + SampleCount, 0); return;
    }

    if (noise > 0) {
        const int64_t m = Round(double(a) * double(noise) / 100.0);
        if (m > 0)
            for (uint32_t s = 0; s < SampleCount; ++s) {
                const int64_t v =
                    Counts[s] + int64_t(m_random.Random(uint32_t(std::min<int64_t>(2 * m, UINT32_MAX)))) - m;
                // A level near the count limit saturates instead of wrapping to the other sign.
                Counts[s] = int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
            }
    }
}

void GenerateBlock(const TAcqFormat &Format, const TChannelBuffers &Buffers, TSimSignals &Signals)
{
    for (int i = 0; i < Format.Span && i < 8; ++i) {
        const int c = Format.TriggerChannelFirst ? (i + 7) % 8 : i;
        if ((Format.ChannelMask & (1u << c)) && Buffers[size_t(c)])
            Signals.GenerateChannel(c + 1, Buffers[size_t(c)], Format.SampleCount, Format.SampleDist);
    }
}
