#pragma once

#include "devices/adc/sim/sim_format.h"
#include "devices/adc/sim/sim_responses.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The simulated test signals that stand in for the A/D hardware. TDevCtrl owns one
// TSimSignals: its simulation driver generates the blocks from it (GenerateBlock below),
// SetSimulate calls Reset with a new seed, and TfmSimSigs edits Records.

enum TSimWave : uint8_t { swRandom = 0, swSinus = 1, swSquare = 2, swNeedle = 3 };

// The ranges of the dialog's values. The frequency runs from 0.1 Hz (every block starts the
// wave again, and a slower square shows its first edge only after 5 s) to 100 kHz (half the
// board's 200 kHz burst sampling). The dialog refuses numbers outside them; the generator
// clamps a record's on-time and noise into them and takes any frequency, a non-positive one
// as no repetition.
constexpr float SimMinFrequency = 0.1f;
constexpr float SimMaxFrequency = 100000.0f;
constexpr float SimMinOnTime = 0.0f;
constexpr float SimMaxOnTime = 1.0f;
constexpr int SimMaxNoise = 200;

// One channel's simulated signal.
struct TSimSignal
{
    uint8_t Wave = swRandom;
    int32_t Amplitude = 1842; // A/D counts; 2047 = 1.0 in the dialog
    float Frequency = 10.0f;  // Hz
    float OnTime = 0.5f;      // fraction of the period at the positive level (Square), 0..1
    int32_t Noise = 0;        // percent of the amplitude, 0..200
    float Phase = 0;          // radians (Sinus)
};

// The runtime's linear congruential generator, seedable so that tests fix the sequence.
class TSimRandom
{
public:
    explicit TSimRandom(uint32_t Seed = 0) : m_seed(Seed) {}
    void SetSeed(uint32_t Seed) { m_seed = Seed; }
    uint32_t Seed() const { return m_seed; }
    // Uniform in 0..Range-1; 0 when Range is 0.
    uint32_t Random(uint32_t Range);

private:
    uint32_t m_seed;
};

class TSimSignals
{
public:
    static constexpr int Channels = 8;

    // Records[n-1] belongs to channel n.
    std::array<TSimSignal, Channels> Records;
    // The step's stimulus: with a kind, every channel on the random wave records the
    // response to it instead (the other test waves stay as they are). Reset keeps it.
    TSimStimulus Stimulus;
    // The amplifier band of channel n at [n-1], which the response passes; Reset keeps them.
    std::array<TSimBand, Channels> Bands{};

    // Reset values for all records, random states 0, and the generator's new seed.
    void Reset(uint32_t Seed);
    TSimRandom &Generator() { return m_random; }
    // The stimulus rate (Hz, 0 for none) and the samples before the trigger of the blocks.
    void SetTiming(double Rate, uint32_t PretriggerSamples);
    // The controller's factors from A/D volts to volts at the electrodes, channel 1 first; the
    // responses are divided by them. Without them the A/D volts are the electrodes' volts.
    void SetGains(const float *Gains) { m_gains = Gains; }
    int16_t RandomState(int Channel) const { return m_state[size_t(Channel - 1)]; }

    // SampleCount samples of channel 1..8 in volts (AdcCountsToSignal of the counts). No
    // record and no sample period makes them fail.
    void GenerateChannel(int Channel, float *Samples, uint32_t SampleCount, float SampleDist);
    // The same in counts, before the conversion.
    void GenerateCounts(int Channel, int32_t *Counts, uint32_t SampleCount, float SampleDist);

private:
    bool Responds(int Channel) const;
    void GenerateResponse(int Channel, float *Samples, uint32_t SampleCount, float SampleDist);

    TSimRandom m_random;
    double m_rate = 0;
    uint32_t m_pretrigger = 0;
    const float *m_gains = nullptr;
    std::array<int16_t, Channels> m_state{};
    std::vector<int32_t> m_counts; // scratch of GenerateChannel, kept between blocks
};

// One simulated block: every channel of the span whose bit is set in the mask is generated,
// the trigger channel first.
void GenerateBlock(const TAcqFormat &Format, const TChannelBuffers &Buffers, TSimSignals &Signals);
