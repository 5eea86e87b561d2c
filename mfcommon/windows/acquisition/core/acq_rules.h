#pragma once

#include <QString>

#include <span>

namespace mfwindows {

// The position rules of the acquisition poll: 1-based sample positions in the take's bio
// buffers of length B, steps of a given number of samples, numbered from 1.

// Steps before the recorded part starts: ceil(0.5 s / step duration); 0 without a duration.
int LeadInStepCount(float StepDuration);
// The step that holds position P.
int StepOfPosition(int P, int SamplesPerStep);
// The position after P; after B it wraps to 1.
int NextSamplePosition(int P, int BioLength);
// Samples a simulated or paced board gives per poll: samples per frame x frames per poll.
int SamplesPerPoll(int SamplesPerFrame, double FrameHz, int IntervalMs);

// Where a recording goes on after an artifact or a pause: the stimulator restarts at step
// StartStep (it counts from 0), the position at the start of step h, and samples are stored
// again only from the start of the step the last clean block ended in.
struct TRewind
{
    int StartStep;
    int Position;
    int StoreFrom;
};
TRewind RewindAfterArtifact(int Step, int HighWater, int SamplesPerStep, int StoreFrom);
// The high-water mark after a clean block that ended in Step.
int NextHighWater(int HighWater, int Step, int LeadIn);

// Frames of one test-ERG sweep: the curve time in frames, tripled for cycle-coded modes.
int TestErgFramesPerSweep(float CurveTime, float FramePeriod, bool CycleCoded);
// The sweep count that fits the bio buffer, keeping 6000 samples spare; at least 1.
int TestErgSweepCount(int Wanted, int FramesPerSweep, int SamplesPerFrame, int BioLength);
// Sweeps complete once position P is reached.
int TestErgSweepsDone(int Done, int P, int SamplesPerFrame, int FramesPerSweep);

// One update of the online average: avg[j] := (k avg[j] + x[j] 2 / gain) / (k + 1) - avg[0] / 2
// with k = Count, the updates so far, and avg[0] as it was before this one.
void UpdateOnlineAverageRows(std::span<float> Average, std::span<const float> Samples, double Gain, int Count);
// The online window in steps: the whole steps that cover 80 ms.
int OnlineWindowSteps(float SamplePeriod, int SamplesPerStep);

// The gauge position of progress Value out of Max (at least 1): the mode recorded in two
// halves shows each half on its half of the gauge, the second (HalfState 2) from the middle;
// always within 0..Max.
[[nodiscard]] int ProgressGaugeValue(int Value, int Max, bool Halves, int HalfState);
// The whole percentage the gauge shows at Value out of Max.
[[nodiscard]] int ProgressPercent(int Value, int Max);

// A reason to stop a run written as a caption ("Clear Data && Start Scan") as a box shows it:
// each doubled ampersand once.
[[nodiscard]] QString StopReasonText(const QString &Reason);

} // namespace mfwindows
