/*
 * Synthesizes a test signal one sample at a time: noise, spikes and hum plus waves from the
 * segments. NextSample walks nested counters of samples, frames, repeats and steps, starts
 * responses at frame boundaries from the state buffer, and sums those still active.
 * NextFlickerSample instead runs one cycler per segment and builds them from the current position
 * when there are none. Both share the settings, the random stream and the wave shape. Restart and
 * SetFromMode drop the cyclers, so new cycle counts take effect.
 */
#include "mfcommon/core/hardware/art_eye.h"

#include "mfcommon/core/modes/mf_mode.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
constexpr double kPhaseTolerance = 1e-6;
// An inverted cycle-coded segment starts its cycles this many samples early: half a cycle of
// the 67 samples per frame, as the fold reads it back.
constexpr int kInvertedLead = 33;

// The % operator keeps the dividend's sign, so a negative remainder is lifted by one modulus: -1
// with 31 gives 30. Modulus must be positive.
int PositiveMod(long long Value, int Modulus)
{
    const long long r = Value % Modulus;
    return int(r < 0 ? r + Modulus : r);
}
} // namespace

TArtEye::TArtEye(uint32_t Seed) : m_random(Seed) {}

bool TArtEye::SetSeqLen(int Length)
{
    if (Length < 1 || Length > kArtEyeBufferLen) return false;
    m_seqLen = Length;
    m_index = PositiveMod(m_position, m_seqLen);
    return true;
}

bool TArtEye::SetSegCount(int Count)
{
    if (Count < 1 || Count > kArtEyeSegments) return false;
    m_segCount = Count;
    return true;
}

int TArtEye::SetStimState(int Position, uint8_t State)
{
    // With length 31, position 33 lands on index 2 and returns cycle 1, while -1 lands on index 30
    // and returns 0, as the division truncates toward zero.
    int index = Position % m_seqLen;
    if (index < 0) index += m_seqLen;
    m_buffer[size_t(index)] = State != 0;
    return Position / m_seqLen;
}

uint8_t TArtEye::StimState(int Position) const
{
    return m_buffer[size_t(PositiveMod(Position, m_seqLen))];
}

void TArtEye::SetAllSegmentLevels(double Value)
{
    Amplitudes.fill(Value);
}

void TArtEye::SetAllSegmentLevels2(double Value)
{
    StartPhases.fill(Value);
}

void TArtEye::Restart(int Position)
{
    m_position = Position;
    m_index = PositiveMod(Position, m_seqLen);
    m_repeat = m_frame = m_sample = 0;
    m_responses.clear();
    m_cyclers.clear();
}

double TArtEye::WaveShape(int Form, double X, double Length, double Waves)
{
    if (!(Length > 0) || X < -kPhaseTolerance || X > Waves * Length + kPhaseTolerance) return 0;
    double x = X - std::floor(X / Length) * Length;
    if (X < 0 || x < 0) x = 0;
    if (x >= Length) x = 0;
    switch (Form) {
    case ArtWave::Sine: return -std::sin(2 * std::numbers::pi * x / Length);
    case ArtWave::Pulse: return x < kPhaseTolerance ? 1 : 0;
    case ArtWave::Triangle: {
        // With Length 0.08 the triangle runs from 0 to -1 at 0.02, to 1 at 0.06 and back to 0 at
        // 0.08; like the sine it goes negative first.
        const double c = Length / 4;
        if (x <= c) return -x / c;
        if (x <= 3 * Length / 4) return x / c - 2;
        return -x / c + 4;
    }
    case ArtWave::Square: return x > Length / 2 ? 1 : -1;
    default: return 0;
    }
}

double TArtEye::CommonPart(double Time)
{
    // Both numbers are drawn even when noise and spikes are off, so for a given seed a change of
    // NoiseAmplitude does not move the spikes.
    const double u1 = m_uniform(m_random);
    const double u2 = m_uniform(m_random);
    double value = (2 * u1 - 1) * NoiseAmplitude;
    if (u2 < SpikeProbability) value += (m_random() & 1) ? SpikeAmplitude : -SpikeAmplitude;
    if (HumAmplitude != 0) value += std::sin(2 * std::numbers::pi * HumFrequency * Time) * HumAmplitude;
    return value;
}

bool TArtEye::StateOn(int Segment, int Offset) const
{
    return AlwaysOn ||
           m_buffer[size_t(PositiveMod((long long)Shifts[size_t(Segment)] + m_index + Offset, m_seqLen))] == 1;
}

uint32_t TArtEye::FrameMask(int Segment) const
{
    // The special step ignores the buffer and AlwaysOn: both halves of State0Mask start responses.
    if (m_position == SpecialPos) return State0Mask | (State0Mask >> 16);
    uint32_t mask = StateOn(Segment, 0) ? State1Mask : State0Mask;
    // The second-order slice: frames of this step marked by the state LookAhead steps on.
    if (LookAhead != 0) mask |= (StateOn(Segment, LookAhead) ? State1Mask : State0Mask) >> 16;
    return mask;
}

void TArtEye::StartResponses()
{
    // The mask has 32 bits, and a shift by 32 or more would be undefined.
    if (m_frame < 0 || m_frame >= 32) return;
    for (int i = 0; i < m_segCount; ++i) {
        double amplitude = Amplitudes[size_t(i)];
        // A silent segment adds nothing, scaled or not.
        if (amplitude == 0) continue;
        if (!((FrameMask(i) >> m_frame) & 1)) continue;
        const double start = StartPhases[size_t(i)];
        double nearest = -1;
        // An earlier response's phase less the start phase is the time since it began, so this
        // finds the segment's most recent one. With a window of 0.05 s, a response 0.03 s old
        // scales the new one by InteractScale.
        for (const TResponse &r : m_responses) {
            if (r.Segment != i) continue;
            const double distance = std::abs(r.Phase - start);
            if (nearest < 0 || distance < nearest) nearest = distance;
        }
        if (nearest >= 0 && nearest < InteractWindow) amplitude *= InteractScale;
        m_responses.push_back({i, start, start, amplitude});
    }
}

double TArtEye::NextSample()
{
    const bool running = SampleRate > 0;
    // Responses start only on the first sample of a frame. From RunEnd on only the special step
    // still starts any, while active ones play out.
    if (running && m_sample == 0 && (RunEnd == -1 || m_position < RunEnd || m_position == SpecialPos)) StartResponses();
    const double time =
        running
            ? ((((double(m_position) * RepCount + m_repeat) * FramesPerStep + m_frame) * SamplesPerFrame + m_sample) /
               SampleRate)
            : 0;
    double value = CommonPart(time);
    for (const TResponse &r : m_responses)
        value += WaveShape(WaveForm, r.Phase, WaveLength, Waves) * r.Amplitude;
    if (running) {
        const double dt = 1 / SampleRate;
        const double end = Waves * WaveLength;
        for (TResponse &r : m_responses)
            r.Phase += dt;
        // A finished wave stays listed until the interaction window has passed as well, since
        // StartResponses still measures against it.
        std::erase_if(m_responses, [&](const TResponse &r) {
            return r.Phase + kPhaseTolerance > end && r.Phase - r.StartPhase >= InteractWindow;
        });
    }
    // Each counter carries into the next when full. The index wraps with the sequence but the
    // position keeps growing, so it can be compared with RunEnd and SpecialPos.
    if (++m_sample >= SamplesPerFrame) {
        m_sample = 0;
        if (++m_frame >= FramesPerStep) {
            m_frame = 0;
            if (++m_repeat >= RepCount) {
                m_repeat = 0;
                m_index = (m_index + 1) % m_seqLen;
                ++m_position;
            }
        }
    }
    return value;
}

long long TArtEye::SamplesPerStep() const
{
    return (long long)std::max(RepCount, 1) * std::max(FramesPerStep, 1) * std::max(SamplesPerFrame, 1);
}

// Spreads the remainder so that Count cycles fill a sequence cycle exactly. With 248 samples and
// 10 cycles, Len is 24 and Rest 8: the accumulator runs 8, 6, 4, 2, 0, giving lengths 24, 25, 25,
// 25, 25, twice over.
void TArtEye::NextCycle(TCycler &Cycler) const
{
    Cycler.Acc += Cycler.Rest;
    long long len = Cycler.Len;
    if (Cycler.Acc >= Cycler.Count) {
        Cycler.Acc -= Cycler.Count;
        ++len;
    }
    Cycler.Left = len;
    Cycler.Phase = 0;
}

void TArtEye::BuildCyclers()
{
    m_flickerSample = (long long)m_position * SamplesPerStep();
    const long long perSeq = (long long)m_seqLen * SamplesPerFrame;
    if (perSeq <= 0 || !(SampleRate > 0)) return;
    const long long origin = (long long)CycleOffset * SamplesPerStep();
    for (int i = 0; i < m_segCount; ++i) {
        const int shift = Shifts[size_t(i)];
        // The count's sign marks an inverted segment, not a direction of time.
        const int g = std::abs(shift);
        if (g == 0) continue;
        TCycler c{i, g, perSeq / g, perSeq % g, 0, 0, 0};
        // Where the current sample falls in the segment's cycles, which repeat every sequence cycle.
        const long long at = PositiveMod(m_flickerSample - origin + (shift < 0 ? kInvertedLead : 0), int(perSeq));
        long long begin = 0;
        // Walks whole cycles until one covers the sample. For 10 cycles in 248 samples and sample
        // 30, the second cycle spans 24 to 48, so the phase is 6 samples and 19 remain. The walk
        // ends because the cycles add up to perSeq, which exceeds at.
        for (;;) {
            NextCycle(c);
            if (begin + c.Left > at) {
                c.Phase = double(at - begin) / SampleRate;
                c.Left = begin + c.Left - at;
                break;
            }
            begin += c.Left;
        }
        m_cyclers.push_back(c);
    }
}

double TArtEye::NextFlickerSample()
{
    if (m_cyclers.empty()) BuildCyclers();
    const double time = SampleRate > 0 ? double(m_flickerSample) / SampleRate : 0;
    double value = CommonPart(time);
    const double dt = SampleRate > 0 ? 1 / SampleRate : 0;
    for (TCycler &c : m_cyclers) {
        const double amplitude = Amplitudes[size_t(c.Segment)];
        if (amplitude != 0) value += WaveShape(WaveForm, c.Phase, WaveLength, Waves) * amplitude;
        c.Phase += dt;
        // With more cycles than samples some cycles have length zero, so the loop moves on to the
        // next one that has samples.
        while (--c.Left <= 0) {
            NextCycle(c);
            if (c.Left > 0) break;
        }
    }
    ++m_flickerSample;
    return value;
}

bool TArtEye::SetFromMode(const TMfMode &Mode)
{
    const int count = int(Mode.Shifts.size());
    // Checked before the first assignment, so a refused mode leaves no half-applied settings.
    if (Mode.SeqLen < 1 || Mode.SeqLen > kArtEyeBufferLen || count < 1 || count > kArtEyeSegments) return false;
    SampleRate = double(Mode.FrameRate) * Mode.SamplesPerFrame;
    m_segCount = count;
    m_seqLen = Mode.SeqLen;
    for (int k = 0; k < m_seqLen; ++k)
        SetStimState(k, Mode.SeqBit(k));
    Shifts.fill(0);
    for (int i = 0; i < count; ++i)
        Shifts[size_t(i)] = Mode.Shifts[size_t(i)];
    SamplesPerFrame = Mode.SamplesPerFrame;
    FramesPerStep = Mode.StimBlockLen;
    RepCount = Mode.RepCount;
    RunEnd = Mode.LeadInSteps + Mode.SeqLen + Mode.TailSteps;
    CycleOffset = Mode.LeadInSteps;
    SpecialPos = RunEnd + Mode.HalfSecSteps;
    State1Mask = Mode.StimS1;
    State0Mask = Mode.StimS0;
    LookAhead = Mode.SokShift;
    m_index = PositiveMod(m_position, m_seqLen);
    m_cyclers.clear();
    return true;
}
