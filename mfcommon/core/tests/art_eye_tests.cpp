/*
 * Pulls samples from TArtEye and compares them with waves worked out by hand. The static WaveShape
 * is checked first, since the later tests take their expected values from it or from its forms.
 * Then eyes with one segment show when a response starts, ends, is scaled or is held back, for
 * NextSample and for the cycle-coded NextFlickerSample. The last two tests load a real mode,
 * record a whole run and send it back through TModeGen, so generator and extraction must agree.
 * Where a stimulus is involved, sequence, shifts and wave settings come before Restart.
 */
#include "mfcommon/core/hardware/art_eye.h"
#include "mfcommon/core/tests/extraction_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {
// X is in seconds and Waves counts wave lengths, so with 0.08 s and Waves 2 the response spans 0
// to 0.16 s: Square still gives 1 at 0.15 and 0 at 0.161. Form is a plain int so that a row can
// pass 7, a form that does not exist and gives 0.
struct TShapeCase
{
    int Form;
    double X;
    double Waves;
    double Expected;
};

// Wave length 0.08 s throughout.
TEST(ArtEyeWave, ShapesOverOneAndMoreWaves)
{
    // clang-format off
    const std::vector<TShapeCase> cases{
        {ArtWave::Sine, 0.02, 1, -1}, {ArtWave::Sine, 0.06, 1, 1}, {ArtWave::Sine, 0.1, 2, -1},
        {ArtWave::Pulse, 0, 1, 1}, {ArtWave::Pulse, 0.5e-6, 1, 1}, {ArtWave::Pulse, 0.001, 1, 0},
        {ArtWave::Pulse, 0.08, 2, 1},
        {ArtWave::Triangle, 0.02, 1, -1}, {ArtWave::Triangle, 0.04, 1, 0}, {ArtWave::Triangle, 0.06, 1, 1},
        {ArtWave::Triangle, 0.07, 1, 0.5},
        {ArtWave::Square, 0.01, 1, -1}, {ArtWave::Square, 0.04, 1, -1}, {ArtWave::Square, 0.05, 1, 1},
        // Outside the response.
        {ArtWave::Sine, -0.001, 1, 0}, {ArtWave::Square, -0.001, 1, 0}, {ArtWave::Square, 0.0801, 1, 0},
        {ArtWave::Square, 0.15, 2, 1}, {ArtWave::Square, 0.161, 2, 0}, {7, 0.01, 1, 0},
    };
    // clang-format on
    for (const TShapeCase &c : cases)
        EXPECT_NEAR(TArtEye::WaveShape(c.Form, c.X, 0.08, c.Waves), c.Expected, 1e-12)
            << "form " << c.Form << " at " << c.X;
}

// One segment always stimulated in frame 0 of long steps: one response per step. No special
// position (by default step 0, which would start nothing with the state-0 mask 0).
TArtEye SingleSegmentEye(int Form)
{
    TArtEye eye;
    eye.SpecialPos = -1;
    EXPECT_TRUE(eye.SetSeqLen(1));
    EXPECT_TRUE(eye.SetSegCount(1));
    // With a sequence of one position, position 0 is shown in every step.
    eye.SetStimState(0, 1);
    eye.SampleRate = 1000;
    // At 1000 samples per second and 8 samples per frame a step lasts 1600 samples, so a test that
    // draws 120 samples sees one response only.
    eye.FramesPerStep = 200;
    eye.WaveForm = uint16_t(Form);
    // Amplitude 1 makes the samples equal to the bare shape values.
    eye.Amplitudes[0] = 1;
    eye.Restart(0);
    return eye;
}

// Draws from the eye itself, not from a copy, so a second call goes on where the first one
// stopped.
std::vector<double> Samples(TArtEye &Eye, int Count, bool Flicker = false)
{
    std::vector<double> out;
    for (int i = 0; i < Count; ++i)
        out.push_back(Flicker ? Eye.NextFlickerSample() : Eye.NextSample());
    return out;
}

TEST(ArtEye, SquareResponseThenNothing)
{
    TArtEye eye = SingleSegmentEye(ArtWave::Square);
    const std::vector<double> s = Samples(eye, 120);
    // The wave of 0.08 s covers 80 samples: the first half is -1, the second 1. Sample 40 lies on
    // the sign change at 0.04 s and is left out of both loops.
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(s[size_t(i)], -1) << i;
    for (int i = 41; i < 80; ++i)
        ASSERT_EQ(s[size_t(i)], 1) << i;
    for (int i = 80; i < 120; ++i)
        ASSERT_EQ(s[size_t(i)], 0) << i;
    // A response that has run out must leave the list of active ones, not just add 0.
    EXPECT_EQ(eye.ActiveResponses(), 0);
}

TEST(ArtEye, NegativeStartPhaseDelaysTheResponse)
{
    TArtEye eye = SingleSegmentEye(ArtWave::Square);
    // -0.01 s is 10 samples at 1000 per second, so the half waves move to samples 10 to 50 and 50
    // to 90. The samples on the edges are not checked.
    eye.SetAllSegmentLevels2(-0.01);
    const std::vector<double> s = Samples(eye, 60);
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(s[size_t(i)], 0) << i;
    for (int i = 11; i < 50; ++i)
        ASSERT_EQ(s[size_t(i)], -1) << i;
    EXPECT_EQ(s[52], 1);
}

// Cycle is the return value of SetStimState and Index the buffer place that is set. The cycle is
// cut towards zero while the index wraps upwards: 45 gives cycle 1 and index 14, -1 gives cycle 0
// and index 30, -32 gives cycle -1 and index 30.
struct TStateCase
{
    int Position;
    int Cycle;
    int Index;
};

TEST(ArtEye, StimStateWrapsIntoTheBuffer)
{
    const std::vector<TStateCase> cases{{-1, 0, 30}, {0, 0, 0}, {31, 1, 0}, {45, 1, 14}, {-32, -1, 30}};
    for (const TStateCase &c : cases) {
        TArtEye eye;
        ASSERT_TRUE(eye.SetSeqLen(31));
        EXPECT_EQ(eye.SetStimState(c.Position, 1), c.Cycle) << c.Position;
        // Looks at the whole buffer, so a state written to a second place would show too.
        for (int i = 0; i < 31; ++i)
            ASSERT_EQ(eye.StimState(i), i == c.Index ? 1 : 0) << c.Position << " " << i;
    }
}

TEST(ArtEye, LengthsOutsideTheBufferAreRefused)
{
    TArtEye eye;
    EXPECT_FALSE(eye.SetSeqLen(0));
    EXPECT_FALSE(eye.SetSeqLen(8192));
    // 31 and 61 are the values of a new eye; a refused call must leave them as they are.
    EXPECT_EQ(eye.SeqLen(), 31);
    EXPECT_TRUE(eye.SetSeqLen(8191));
    EXPECT_FALSE(eye.SetSegCount(0));
    EXPECT_FALSE(eye.SetSegCount(242));
    EXPECT_EQ(eye.SegCount(), 61);
    EXPECT_TRUE(eye.SetSegCount(241));
    // A mode never set has no segments: the eye keeps its settings.
    EXPECT_FALSE(eye.SetFromMode(TMfMode{}));
    EXPECT_EQ(eye.SeqLen(), 8191);
}

TEST(ArtEye, SilentWithoutStimulusNoiseSpikesOrHum)
{
    TArtEye eye;
    // The levels are not 0, but no stimulus position is set, so no response starts and the output
    // has to be exactly 0.
    eye.SetAllSegmentLevels(1e-6);
    eye.Restart(0);
    for (double x : Samples(eye, 2000))
        ASSERT_EQ(x, 0);
    for (double x : Samples(eye, 200, true))
        ASSERT_EQ(x, 0);
}

TEST(ArtEye, NoiseSpikesAndHum)
{
    // The constructor argument fixes the random sequence: two eyes made with 5 give identical
    // noise, one made with 6 does not.
    TArtEye a(5), b(5), c(6);
    for (TArtEye *eye : {&a, &b, &c})
        eye->NoiseAmplitude = 1e-6;
    const std::vector<double> sa = Samples(a, 500), sb = Samples(b, 500), sc = Samples(c, 500);
    EXPECT_EQ(sa, sb);
    EXPECT_NE(sa, sc);
    for (double x : sa)
        ASSERT_LE(std::abs(x), 1e-6);

    TArtEye spikes;
    spikes.SpikeAmplitude = 5;
    // With probability 1 every sample holds a spike, so only its sign is left to chance. The wide
    // limits of 50 and 150 in 200 catch a one-sided sign without depending on the exact sequence.
    spikes.SpikeProbability = 1;
    int up = 0;
    for (double x : Samples(spikes, 200)) {
        ASSERT_EQ(std::abs(x), 5);
        up += x > 0;
    }
    EXPECT_GT(up, 50);
    EXPECT_LT(up, 150);

    TArtEye hum;
    hum.HumAmplitude = 2;
    hum.HumFrequency = 50;
    // 50 Hz at 1000 samples per second is 20 samples per period, starting at phase 0: sample 5 is
    // 2 and sample 15 is -2.
    const std::vector<double> h = Samples(hum, 40);
    for (int k = 0; k < 40; ++k)
        ASSERT_NEAR(h[size_t(k)], 2 * std::sin(2 * std::numbers::pi * 50 * k / 1000.0), 1e-12) << k;
}

// A response starting within the interaction window after another of its segment is scaled.
TEST(ArtEye, InteractionScalesCloseResponses)
{
    // Window 0 switches the scaling off. With 0.02 s the response at sample 16 has two earlier
    // ones in its window, yet it is 0.5 and not 0.25: the scale is applied once and does not build
    // up.
    for (double window : {0.0, 0.02}) {
        TArtEye eye = SingleSegmentEye(ArtWave::Pulse);
        eye.FramesPerStep = 1; // a new response every 8 ms
        // Each wave of 4 ms ends before the next starts at 8 ms, so no sample is a sum of two
        // responses.
        eye.WaveLength = 0.004;
        eye.InteractWindow = window;
        eye.InteractScale = 0.5;
        const std::vector<double> s = Samples(eye, 40);
        const double later = window > 0 ? 0.5 : 1;
        EXPECT_EQ(s[0], 1);
        EXPECT_EQ(s[8], later);
        EXPECT_EQ(s[16], later);
        EXPECT_EQ(s[2], 0);
    }
}

// No new response from the run end on, except at the special position with the state-0 mask
// and its upper half.
TEST(ArtEye, RunEndAndSpecialPosition)
{
    TArtEye eye = SingleSegmentEye(ArtWave::Pulse);
    eye.FramesPerStep = 1;
    eye.SamplesPerFrame = 10;
    eye.WaveLength = 0.002;
    // The low 16 bits are 0, so step 5 can respond only if the upper half of the mask is used as
    // well.
    eye.State0Mask = 0x10000;
    // Steps 0 and 1 respond through the sequence; step 2, the run end itself, already does not.
    // One frame of 10 samples per step puts step n at sample 10 n.
    eye.RunEnd = 2;
    eye.SpecialPos = 5;
    const std::vector<double> s = Samples(eye, 70);
    for (int step = 0; step < 7; ++step)
        EXPECT_EQ(s[size_t(step * 10)], step < 2 || step == 5 ? 1 : 0) << step;
}

// The cycle-coded generator: S = L x samples per frame samples hold g cycles of S div g
// samples, S mod g of them one longer by a Bresenham accumulator (here 30 = 7 + 8 + 7 + 8).
TEST(ArtEye, CycleCodedSegmentFlickersWithItsCount)
{
    struct TCycleCase
    {
        int Shift;
        int CycleOffset;
        std::vector<int> Pulses; // samples 0..59
    };
    // S is 10 x 3 = 30 and g is 4, so two of the four cycles are one sample longer. Offset 2 moves
    // every pulse 6 samples later with the same gaps. In the inverted row the cycle start at 37
    // appears at 37 - 33 = 4.
    const std::vector<TCycleCase> cases{
        {4, 0, {0, 7, 15, 22, 30, 37, 45, 52}},
        {4, 2, {6, 13, 21, 28, 36, 43, 51, 58}},
        // Inverted: the cycles begin 33 samples early.
        {-4, 0, {4, 12, 19, 27, 34, 42, 49, 57}},
    };
    for (const TCycleCase &c : cases) {
        SCOPED_TRACE(c.Shift);
        TArtEye eye;
        ASSERT_TRUE(eye.SetSeqLen(10));
        ASSERT_TRUE(eye.SetSegCount(1));
        eye.SamplesPerFrame = 3;
        eye.SampleRate = 1000;
        eye.WaveForm = ArtWave::Pulse;
        // Half a sample long, so each cycle leaves a single non-zero sample, its first.
        eye.WaveLength = 0.0005;
        eye.Amplitudes[0] = 1;
        eye.Shifts[0] = c.Shift;
        eye.CycleOffset = c.CycleOffset;
        eye.Restart(0);
        const std::vector<double> s = Samples(eye, 60, true);
        std::vector<int> pulses;
        for (int i = 0; i < 60; ++i)
            if (s[size_t(i)] != 0) pulses.push_back(i);
        EXPECT_EQ(pulses, c.Pulses);

        // Started at step 5 (sample 15) it goes on as if it had run from 0.
        eye.Restart(5);
        // 60 - 15 = 45 samples are left to compare. With offset 2, sample 15 lies 2 samples into
        // the cycle begun at 13, so Restart must also find its place inside a cycle.
        const std::vector<double> later = Samples(eye, 45, true);
        EXPECT_EQ(later, std::vector<double>(s.begin() + 15, s.end()));
    }
}

class ArtEyeExtraction : public ExtractionFixture
{
};

// The eye's recording of a first-order mode extracts to each segment's programmed wave.
TEST_F(ArtEyeExtraction, FirstOrderModeGivesEachSegmentsWave)
{
    const TMfMode mode = ModeOf("FOK", 19, 75);
    TArtEye eye;
    ASSERT_TRUE(eye.SetFromMode(mode));
    // 75 frames per second x 8 samples per frame, the default of ModeOf.
    EXPECT_EQ(eye.SampleRate, 600);
    EXPECT_EQ(eye.RunEnd, mode.LeadInSteps + mode.SeqLen + mode.TailSteps);
    eye.WaveForm = ArtWave::Sine;
    eye.WaveLength = 0.025;
    eye.Waves = 2;
    // Amplitudes of 1, 2 and 3 millionths in turn, so a response taken from a neighbouring segment
    // number would not match.
    for (int s = 0; s < 19; ++s)
        eye.Amplitudes[size_t(s)] = 1e-6 * (1 + s % 3);
    eye.Restart(0);
    std::vector<float> data(size_t(RunLength(mode)));
    for (float &x : data)
        x = float(eye.NextSample());

    const int len = mode.KernelSteps * mode.SamplesPerStep;
    // ExtractResponse counts segments from 1, Amplitudes from 0.
    for (int s = 1; s <= 19; ++s) {
        std::vector<float> curve(static_cast<size_t>(len));
        ASSERT_EQ(Gen().ExtractResponse(s, 0, len, len, curve.data(), data), len);
        for (int i = 0; i < len; ++i) {
            const double wave = TArtEye::WaveShape(ArtWave::Sine, i / 600.0, 0.025, 2) * eye.Amplitudes[size_t(s - 1)];
            ASSERT_NEAR(curve[size_t(i)], wave, 1e-12) << "segment " << s << " sample " << i;
        }
    }
}

// A cycle-coded segment with |count| 1050 folds back to its wave exactly, inverted or not.
TEST_F(ArtEyeExtraction, CycleCodedModeFoldsToTheWave)
{
    struct TCase
    {
        int Segments;
        int Segment;
        int Shift;
    };
    for (const TCase &c : {TCase{7, 4, 1050}, TCase{19, 10, -1050}}) {
        SCOPED_TRACE(c.Segments);
        const TMfMode mode = ModeOf("LED-Flicker", c.Segments, 60);
        // The exact fold rests on this count: 1050 cycles in a sequence of 1050 frames of 67
        // samples are 67 samples each, with no remainder to spread.
        ASSERT_EQ(mode.Shifts[size_t(c.Segment - 1)], c.Shift);
        TArtEye eye;
        ASSERT_TRUE(eye.SetFromMode(mode));
        eye.WaveForm = ArtWave::Sine;
        eye.WaveLength = 0.01;
        eye.Amplitudes[size_t(c.Segment - 1)] = 1e-5;
        eye.Restart(0);
        std::vector<float> data(size_t(RunLength(mode)));
        for (float &x : data)
            x = float(eye.NextFlickerSample());

        std::vector<double> wave;
        // The fold returns its curve without the mean, so the mean over one cycle of 67 samples is
        // taken off the expected wave too.
        double mean = 0;
        for (int i = 0; i < 67; ++i) {
            wave.push_back(TArtEye::WaveShape(ArtWave::Sine, i / eye.SampleRate, 0.01, 1) * 1e-5);
            mean += wave.back() / 67;
        }
        // 201 points are three repeats of the 67-sample cycle, hence k % 67 below.
        std::vector<float> curve(201);
        ASSERT_EQ(Gen().FoldCycles(c.Segment, data, 0, 201, 201, curve.data()), 201);
        for (int k = 0; k < 201; ++k)
            ASSERT_NEAR(curve[size_t(k)], wave[size_t(k % 67)] - mean, 1e-11) << k;
    }
}
} // namespace
