// The analysis of an EOG examination: the fixation levels of every SO block in the raw signal,
// the block amplitude curves with spike filter and smoothing, trough, peak and ratios, and the
// filtered FO curves with their extremes.

#include "common/math/array_ops.h"
#include "common/math/smoothing.h"
#include "common/math/statistics.h"
#include "eog/record/eog_data.h"

#include <algorithm>

namespace {

constexpr float kSpikeTolerance = 1.5f;
constexpr float kSmoothTolerance = 0.2f;
constexpr int kSmoothWidth = 5;
constexpr double kFlatBlock = 1e-9; // volts

// The extreme of Count values from 1-based First; (0, 0) for no values.
float MaxOf(const std::vector<float> &A, int First, int Count, int &Index)
{
    // The index counts from 1 within the part, not within A, and 0 means that nothing was found. A
    // caller that needs the place in the whole curve adds First - 1.
    Index = 0;
    if (Count < 1 || First < 1 || First + Count - 1 > int(A.size())) return 0;
    return FindMax(A.data() + (First - 1), Count, Index);
}

float MinOf(const std::vector<float> &A, int First, int Count, int &Index)
{
    Index = 0;
    if (Count < 1 || First < 1 || First + Count - 1 > int(A.size())) return 0;
    return FindMin(A.data() + (First - 1), Count, Index);
}

// The median pair of the samples of Block within [Low, High], collected in block order with
// their positions 1..n; (0, 0) for none.
TIndexedValue BandMedian(const float *Block, int N, double Low, double High, std::vector<TIndexedValue> &Scratch)
{
    int count = 0;
    // Both limits are inclusive, so a sample equal to the mean falls into the upper and the lower
    // band. Scratch needs room for N pairs, as every sample may lie in the band.
    for (int i = 0; i < N; ++i)
        if (Block[i] >= Low && Block[i] <= High) Scratch[size_t(count++)] = {Block[i], i + 1};
    return FindMedianPairs(Scratch.data(), 1, count);
}

// One smoothing pass over Count values from 1-based First; a part too short for the window
// stays as it is.
void SmoothPart(std::vector<float> &Curve, int First, int Count, float Tolerance, bool KeepRange,
                std::vector<float> &Scratch)
{
    // With a width of 5 the limit is 5 - 2 = 3, so four values are the shortest part that is
    // smoothed.
    if (Count <= kSmoothWidth - kSmoothWidth / 2 || First < 1 || First + Count - 1 > int(Curve.size())) return;
    Scratch.resize(size_t(Count));
    float *part = Curve.data() + (First - 1);
    // The result goes to Scratch first and is copied back only when the pass is done, so input and
    // output do not share memory.
    SmoothMovingAverage(part, Count, kSmoothWidth, Scratch.data(), Tolerance, KeepRange);
    std::copy(Scratch.begin(), Scratch.end(), part);
}

} // namespace

// Splits the samples of one block at their mean and takes the median of each side as its level.
// Samples 1, 1, 1, 5, 5, 5 have the mean 3 and give low 1 and high 5. A Block outside the level
// arrays changes nothing.
void TEOGData::FindBlockLevels(const std::vector<float> &Raw, int Block, std::vector<TIndexedValue> &High,
                               std::vector<TIndexedValue> &Low, std::vector<TIndexedValue> &Scratch)
{
    if (Block < 1 || Block > int(High.size()) || Block > int(Low.size())) return;
    TIndexedValue &high = High[size_t(Block - 1)];
    TIndexedValue &low = Low[size_t(Block - 1)];
    const int n = SamplesPerTick * TicksPerBlock;
    const int start = BlockStartSample(Block);
    // The start is 1-based. A block that does not lie wholly within Raw gets zero levels instead
    // of levels from a part of it.
    if (n < 1 || start - 1 + n > int(Raw.size())) {
        high = low = {};
        return;
    }
    const float *block = Raw.data() + (start - 1);
    float min = 0, max = 0;
    int minAt = 0, maxAt = 0;
    FindMinMax(block, n, min, max, minAt, maxAt);
    // The negated form also sends a NaN difference into this branch, which a plain less-than test
    // would let through.
    if (!(double(max) - min >= kFlatBlock)) {
        high = low = {};
        return;
    }
    if (Scratch.size() < size_t(n)) Scratch.resize(size_t(n));
    const double mean = MeanValue(block, n);
    const TIndexedValue upper = BandMedian(block, n, mean, max, Scratch);
    const TIndexedValue lower = BandMedian(block, n, min, mean, Scratch);
    // Keeps low from lying above high, since the block amplitude is later taken as high minus low.
    if (lower.Value > upper.Value) {
        low = upper;
        high = lower;
    } else {
        low = lower;
        high = upper;
    }
}

void TEOGData::FindAllLevels()
{
    DarkValidBlocks = LightValidBlocks = 0;
    // Tests the sum of the first three samples of the block in RawRight, or fewer at the end of
    // the data. The right eye decides for both.
    const auto hasData = [&](int b) {
        if (RawSampleCount <= 0) return false;
        const int start = BlockStartSample(b);
        double sum = 0;
        for (int i = start; i < start + 3 && i <= int(RawRight.size()); ++i)
            sum += RawRight[size_t(i - 1)];
        return sum != 0;
    };
    if (SOEnabled) {
        // Counting stops at the first block without data: if blocks 1, 2 and 4 have data,
        // DarkValidBlocks is 2. The light phase is counted the same way from its own first block.
        for (int b = 1; b <= DarkBlocks && hasData(b); ++b)
            ++DarkValidBlocks;
        for (int b = DarkBlocks + 1; b <= BlockCount && hasData(b); ++b)
            ++LightValidBlocks;
    }
    for (auto *a : {&LowLevelRight, &LowLevelLeft, &HighLevelRight, &HighLevelLeft})
        std::fill(a->begin(), a->end(), TIndexedValue{});
    // Both phases need a valid block, because the filling below copies from the last valid one of
    // each. Otherwise all levels stay zero.
    if (DarkValidBlocks < 1 || LightValidBlocks < 1) return;

    std::vector<TIndexedValue> scratch(size_t(SamplesPerTick * TicksPerBlock));
    // With DarkBlocks 15 and LightValidBlocks 4 this is 19: blocks 16 to 19 are analysed, and
    // later ones repeat block 19.
    const int lastLight = DarkBlocks + LightValidBlocks;
    for (int b = 1; b <= BlockCount; ++b) {
        const size_t i = size_t(b - 1);
        if (b <= DarkValidBlocks || (b > DarkBlocks && b <= lastLight)) {
            FindBlockLevels(RawRight, b, HighLevelRight, LowLevelRight, scratch);
            FindBlockLevels(RawLeft, b, HighLevelLeft, LowLevelLeft, scratch);
            continue;
        }
        // Blocks without data repeat the last block of their phase that has them.
        const size_t from = size_t((b <= DarkBlocks ? DarkValidBlocks : lastLight) - 1);
        // The source has a lower index than the target, so the ascending loop has already filled
        // it.
        for (auto *a : {&LowLevelRight, &LowLevelLeft, &HighLevelRight, &HighLevelLeft})
            (*a)[i] = (*a)[from];
    }
}

// The levels must come first, as the curves are their differences. The results are replaced as
// well, markers included; LoadBlob therefore saves them before the call and puts them back after
// it.
void TEOGData::ReAnalyse()
{
    FindAllLevels();
    ComputeSOCurves();
}

void TEOGData::ComputeSOCurves()
{
    // Below EOGVersion::Levels the stored block medians serve as the amplitudes themselves. A
    // caller that wants the found levels used has to raise ProtocolVersion first, as LoadBlob
    // does.
    const bool fromMedians = ProtocolVersion < EOGVersion::Levels;
    // The curves are rebuilt from their source on each call, so filter and smoothing do not add up
    // over repeated calls.
    for (size_t b = 0; b < size_t(BlockCount); ++b) {
        if (fromMedians) {
            BlockAmpRight[b] = BlockMedianRight[b].Value;
            BlockAmpLeft[b] = BlockMedianLeft[b].Value;
        } else {
            BlockAmpRight[b] = static_cast<float>(double(HighLevelRight[b].Value) - LowLevelRight[b].Value);
            BlockAmpLeft[b] = static_cast<float>(double(HighLevelLeft[b].Value) - LowLevelLeft[b].Value);
        }
    }
    if (SpikeFilter) {
        // Dark and light phase apart; MedianSpikeFilter leaves ten blocks or fewer alone.
        MedianSpikeFilter(BlockAmpLeft.data(), DarkBlocks, kSpikeTolerance);
        MedianSpikeFilter(BlockAmpRight.data(), DarkBlocks, kSpikeTolerance);
        MedianSpikeFilter(BlockAmpLeft.data() + DarkBlocks, LightBlocks, kSpikeTolerance);
        MedianSpikeFilter(BlockAmpRight.data() + DarkBlocks, LightBlocks, kSpikeTolerance);
    }
    for (int pass = 0; pass < AutoSmooth; ++pass)
        SmoothParts(0, true);
    // Set, not added to: passes made by SmoothOnce went with the rebuilt curves.
    SmoothCount = AutoSmooth;
    CalcResults();
}

// Works on the curves as they stand, so each call smooths further, and the results are then taken
// from the smoother curve.
void TEOGData::SmoothOnce()
{
    SmoothParts(kSmoothTolerance, false);
    ++SmoothCount;
    CalcResults();
}

void TEOGData::SmoothParts(float Tolerance, bool KeepRange)
{
    // A pass over the light onset would carry a light value into the dark trough.
    std::vector<float> scratch;
    for (auto *curve : {&BlockAmpLeft, &BlockAmpRight}) {
        SmoothPart(*curve, 1, DarkBlocks, Tolerance, KeepRange, scratch);
        SmoothPart(*curve, DarkBlocks + 1, LightBlocks, Tolerance, KeepRange, scratch);
    }
}

// Finds the trough among the dark blocks and the peak among the light ones, for each eye. An Empty
// record keeps the results it has.
void TEOGData::CalcResults()
{
    if (Empty) return;
    // Clears the reserved fields and the markers too, so anything a caller wants to keep must be
    // saved before.
    ResultRight = ResultLeft = TEOGResult();
    AnalyseFO(ResultLeft, FOTickLeft, FOCurveLeft);
    AnalyseFO(ResultRight, FOTickRight, FOCurveRight);
    for (TEOGEye eye : {TEOGEye::Right, TEOGEye::Left}) {
        const std::vector<float> &curve = BlockAmp(eye);
        int peak = 0, trough = 0;
        MaxOf(curve, DarkBlocks + 1, LightBlocks, peak);
        MinOf(curve, 1, DarkBlocks, trough);
        // MaxOf counts from the light onset, while the markers count from block 1: peak 8 after 15
        // dark blocks is stored as 23. Zero stays zero, for no peak.
        SetSOResult(eye, trough, peak > 0 ? DarkBlocks + peak : 0);
    }
}

void TEOGData::SetSOResult(TEOGEye Eye, int TroughBlock, int PeakBlock)
{
    const std::vector<float> &curve = BlockAmp(Eye);
    TEOGResult &r = Result(Eye);
    // A marker outside the curve reads as amplitude 0, which in turn gives a ratio of 0 instead of
    // a division by zero.
    const auto at = [&](int b) { return b >= 1 && b <= int(curve.size()) ? curve[size_t(b - 1)] : 0.0f; };
    r.Trough = at(TroughBlock);
    r.Peak = at(PeakBlock);
    r.TroughIndex = TroughBlock;
    r.PeakIndex = PeakBlock;
    r.ArdenRatio = r.Peak != 0 && r.Trough != 0 ? static_cast<float>(double(r.Peak) / r.Trough) : 0.0f;
    // Seconds, with the quotient cut to whole ones. For GetLAdapt() 0, DarkTime 15,
    // BlocksPerMinute 1 and peak block 23 it is -900 + 1380 = 480. The product is formed in 64
    // bits so that a large block number cannot overflow it.
    r.PeakTime =
        BlocksPerMinute > 0 ? float((GetLAdapt() - DarkTime) * 60 + (int64_t(PeakBlock) * 60) / BlocksPerMinute) : 0.0f;
}

void TEOGData::ReevaluateStoredResults()
{
    for (TEOGEye eye : {TEOGEye::Right, TEOGEye::Left}) {
        const TEOGResult &stored = Result(eye);
        const std::vector<float> &curve = BlockAmp(eye);
        // Copied before SetSOResult runs, which overwrites the result that stored refers to.
        int trough = stored.TroughIndex;
        int peak = stored.PeakIndex;
        // A marker never set is found as the analysis finds it.
        if (trough < 1 || trough > BlockCount) MinOf(curve, 1, DarkBlocks, trough);
        if (peak < 1 || peak > BlockCount) {
            MaxOf(curve, DarkBlocks + 1, LightBlocks, peak);
            if (peak > 0) peak += DarkBlocks;
        }
        SetSOResult(eye, trough, peak);
    }
}

void TEOGData::AnalyseFO(TEOGResult &Res, const std::vector<float> &Ticks, std::vector<float> &Curve)
{
    Res.FOMin = Res.FOMax = 0;
    if (!FOEnabled) return;
    // Starts again from the raw ticks, so filtering is not repeated on a filtered curve. With FO
    // off the curve is left alone and only the extremes are zeroed.
    Curve = Ticks;
    const int n = int(Curve.size());
    MedianSpikeFilter(Curve.data(), n, kSpikeTolerance);
    if (n > 0) SmoothInPlace(Curve.data(), n, kSmoothWidth);

    const int h = Cycles / 2;
    const int p = FOTicksPerCycle;
    // Fewer than two cycles still give a filtered curve, but the extremes stay 0.
    if (h < 1) return;
    std::vector<float> maxima(static_cast<size_t>(h)), minima(static_cast<size_t>(h));
    for (int k = 0; k < h; ++k) {
        int at = 0;
        // Each window leaves out the first and the last of its p ticks: for p 10 and k 0 the
        // maximum is sought in ticks 2 to 9.
        maxima[size_t(k)] = MaxOf(Curve, p * k + 2, p - 2, at);
        minima[size_t(k)] = MinOf(Curve, p * (k + 1) + 2, p - 2, at);
    }
    int at = 0;
    // The median over the windows keeps one outlying cycle from setting the result.
    Res.FOMax = FindMedian(maxima.data(), 1, h, at);
    Res.FOMin = FindMedian(minima.data(), 1, h, at);
}
