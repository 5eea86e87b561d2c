#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <vector>

struct TMfMode;

constexpr int kArtEyeSegments = 241;
constexpr int kArtEyeBufferLen = 8191;

// Wave shapes of the artificial responses.
namespace ArtWave {
constexpr int Sine = 0;
constexpr int Pulse = 1;
constexpr int Triangle = 2;
constexpr int Square = 3;
} // namespace ArtWave

// An artificial bio signal, sample by sample, for demonstrations and tests: every stimulated
// segment answers with a wave of its own amplitude and delay, and noise, spikes and mains hum
// are added. The m-sequence generator follows the stimulus buffer step by step; the
// cycle-coded one lets each segment flicker with its own cycle count.
class TArtEye
{
public:
    explicit TArtEye(uint32_t Seed = 1);

    // Settings, set by the acquisition window at any time.
    int RepCount = 1;
    int FramesPerStep = 1;
    int SamplesPerFrame = 8;
    double SampleRate = 1000; // Hz
    uint32_t State1Mask = 1;  // bit k: a response starts in frame k; upper half for the look-ahead
    uint32_t State0Mask = 0;
    int RunEnd = -1; // no new responses from this step on; -1: never
    int SpecialPos = 0;
    int CycleOffset = 0;                               // steps before the cycles of the cycle-coded generator begin
    std::array<int, kArtEyeSegments> Shifts{};         // sequence offsets; cycle counts when cycle-coded
    std::array<double, kArtEyeSegments> Amplitudes{};  // volts
    std::array<double, kArtEyeSegments> StartPhases{}; // seconds; negative = delayed start
    bool AlwaysOn = false;
    uint16_t WaveForm = ArtWave::Sine;
    double WaveLength = 0.08; // seconds
    double Waves = 1;
    double InteractWindow = 0; // seconds
    double InteractScale = 0;
    int LookAhead = 0; // steps
    double HumAmplitude = 0;
    double HumFrequency = 0;
    double NoiseAmplitude = 0;
    double SpikeAmplitude = 0;
    double SpikeProbability = 0;

    // False (nothing changed) outside 1..8191, the room of the stimulus buffer.
    [[nodiscard]] bool SetSeqLen(int Length);
    int SeqLen() const { return m_seqLen; }
    // False (nothing changed) outside 1..241.
    [[nodiscard]] bool SetSegCount(int Count);
    int SegCount() const { return m_segCount; }

    void Seed(uint32_t Value) { m_random.seed(Value); }
    // Stores a step's state at Position mod L (negative positions from the end); returns the
    // cycle, Position div L.
    int SetStimState(int Position, uint8_t State);
    uint8_t StimState(int Position) const;
    void SetAllSegmentLevels(double Value);
    void SetAllSegmentLevels2(double Value);
    // Starts again at step Position with no response active.
    void Restart(int Position);
    // The next sample of the m-sequence generator, volts.
    double NextSample();
    // The next sample of the cycle-coded generator.
    double NextFlickerSample();
    // The settings of a mode, its sequence in the stimulus buffer; false (nothing changed) for
    // a mode whose length or segment count does not fit.
    [[nodiscard]] bool SetFromMode(const TMfMode &Mode);

    // A wave of Waves periods of Length seconds at phase X seconds; 0 outside it.
    static double WaveShape(int Form, double X, double Length, double Waves);

    int Position() const { return m_position; }
    int ActiveResponses() const { return int(m_responses.size()); }

private:
    struct TResponse
    {
        int Segment;
        double Phase;
        double StartPhase;
        double Amplitude;
    };
    struct TCycler
    {
        int Segment;
        int Count;     // cycles per sequence cycle
        long long Len; // samples per cycle, one more for some
        long long Rest;
        long long Acc;  // Bresenham accumulator
        long long Left; // samples left in the current cycle
        double Phase;
    };
    double CommonPart(double Time);
    uint32_t FrameMask(int Segment) const;
    bool StateOn(int Segment, int Offset) const;
    void StartResponses();
    void BuildCyclers();
    void NextCycle(TCycler &Cycler) const;
    long long SamplesPerStep() const;

    std::array<uint8_t, kArtEyeBufferLen> m_buffer{};
    int m_seqLen = 31;
    int m_segCount = 61;
    int m_position = 0;
    int m_index = 0;
    int m_repeat = 0;
    int m_frame = 0;
    int m_sample = 0;
    long long m_flickerSample = 0;
    std::vector<TResponse> m_responses;
    std::vector<TCycler> m_cyclers;
    std::mt19937 m_random;
    std::uniform_real_distribution<double> m_uniform{0.0, 1.0};
};
