/*
 * Holds the arithmetic of an acquisition: steps and sample positions, rewinding, sweep counts,
 * progress values and the online average. The functions keep no state; callers pass in the current
 * values and store the results. Sample positions count from 1, and most divisors are checked
 * first, with a fixed answer when they are not positive.
 */
#include "mfcommon/windows/acquisition/core/acq_rules.h"

#include "common/convert/scale_steps.h"
#include "platform/delphi/delphi_math.h"

#include <algorithm>
#include <cmath>

namespace mfwindows {

int LeadInStepCount(float StepDuration)
{
    // Written as a negation so that NaN also gives 0. A duration of 0.2 gives 2.5, rounded up to 3
    // steps.
    if (!(StepDuration > 0)) return 0;
    return int(std::ceil(0.5 / double(StepDuration)));
}

int StepOfPosition(int P, int SamplesPerStep)
{
    // With 10 samples per step, positions 1 to 10 are step 1 and 11 begins step 2.
    return SamplesPerStep > 0 ? (P - 1) / SamplesPerStep + 1 : 1;
}

int NextSamplePosition(int P, int BioLength)
{
    return P >= BioLength ? 1 : P + 1;
}

int SamplesPerPoll(int SamplesPerFrame, double FrameHz, int IntervalMs)
{
    return int(Round(double(SamplesPerFrame) * FrameHz / 1000.0 * double(IntervalMs)));
}

TRewind RewindAfterArtifact(int Step, int HighWater, int SamplesPerStep, int StoreFrom)
{
    TRewind rewind;
    rewind.StartStep = std::max(HighWater - 1, 0);
    rewind.Position = rewind.StartStep * SamplesPerStep + 1;
    // With HighWater 5, Step 7 and 10 samples per step, the position returns to 41 but storing
    // begins at 61, or later if StoreFrom was already beyond that.
    rewind.StoreFrom = std::max(StoreFrom, (Step - 1) * SamplesPerStep + 1);
    return rewind;
}

int NextHighWater(int HighWater, int Step, int LeadIn)
{
    return std::max(HighWater, Step - LeadIn);
}

int TestErgFramesPerSweep(float CurveTime, float FramePeriod, bool CycleCoded)
{
    if (!(FramePeriod > 0)) return 1;
    const int frames = std::max(int(Round(double(CurveTime) / double(FramePeriod))), 1);
    return CycleCoded ? 3 * frames : frames;
}

int TestErgSweepCount(int Wanted, int FramesPerSweep, int SamplesPerFrame, int BioLength)
{
    const long long sweep = (long long)SamplesPerFrame * FramesPerSweep;
    if (sweep <= 0) return std::max(Wanted, 1);
    const long long room = BioLength - 6000;
    // With 10000 samples, 6000 are kept back; sweeps of 1000 then fit 4 times. Negative room
    // counts as 0, and the result is still at least 1.
    if ((long long)Wanted * sweep > room) Wanted = int(std::max(room, 0LL) / sweep);
    return std::max(Wanted, 1);
}

int ProgressGaugeValue(int Value, int Max, bool Halves, int HalfState)
{
    const int max = std::max(Max, 1);
    if (Halves) {
        Value /= 2;
        // The second half starts at the middle: 80 of 100 becomes 40 + 50 = 90.
        if (HalfState == 2) Value += max / 2;
    }
    return std::clamp(Value, 0, max);
}

int ProgressPercent(int Value, int Max)
{
    return int(100LL * std::clamp(Value, 0, std::max(Max, 1)) / std::max(Max, 1));
}

int TestErgSweepsDone(int Done, int P, int SamplesPerFrame, int FramesPerSweep)
{
    const long long sweep = (long long)SamplesPerFrame * FramesPerSweep;
    if (sweep <= 0) return Done;
    // A sweep counts once P has passed its end: with sweeps of 100, P = 200 gives 1 and 201 gives
    // 2.
    while (sweep * (Done + 1) < P)
        ++Done;
    return Done;
}

void UpdateOnlineAverageRows(std::span<float> Average, std::span<const float> Samples, double Gain, int Count)
{
    const size_t n = std::min(Average.size(), Samples.size());
    if (n == 0 || Gain == 0) return;
    // Kept before the loop, whose first pass overwrites Average[0].
    const double first = Average[0];
    for (size_t j = 0; j < n; ++j)
        Average[j] =
            float((double(Count) * Average[j] + double(Samples[j]) * 2.0 / Gain) / double(Count + 1) - first / 2.0);
}

int OnlineWindowSteps(float SamplePeriod, int SamplesPerStep)
{
    if (SamplesPerStep <= 0 || !(SamplePeriod > 0)) return 0;
    const int points = PointCount(SamplePeriod, 0.08f);
    // The points span one interval fewer than their number: 81 points at 10 samples per step give
    // 8 steps, 82 give 9.
    return int(std::ceil(double(points - 1) / double(SamplesPerStep)));
}

QString StopReasonText(const QString &Reason)
{
    QString text = Reason;
    return text.replace(QStringLiteral("&&"), QStringLiteral("&"));
}

} // namespace mfwindows
