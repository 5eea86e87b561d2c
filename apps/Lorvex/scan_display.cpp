/*
 * Works out from the stimulator's state what the screen shows at a given moment. ScanShowOf picks
 * the kind of picture. For a running sequence, ScanPositionAt turns clock time into a step and
 * frame, and ScanSegmentLit combines these with the segment's shift to look up sequence bits and
 * frame marks. The functions only read the state, so the same input gives the same answer.
 */
#include "apps/Lorvex/scan_display.h"

#include <algorithm>
#include <cmath>

namespace {
// A frame mask of the SOK modes: bits 0..n-1 from the first list, bits 16.. from the second.
uint32_t SokMask(const QByteArray &Marks, int n, int First)
{
    uint32_t mask = 0;
    for (int k = 0; k < n && k < 32; ++k)
        if (Marks.at(First * n + k)) mask |= 1u << k;
    for (int k = 0; k < n && k < 16; ++k)
        if (Marks.at((First + 1) * n + k)) mask |= 1u << (16 + k);
    return mask;
}

int FramesPerRepeat(const TScanState &State)
{
    return State.FramesPerStep + State.ExtraFrames;
}
} // namespace

std::optional<TScanPosition> ScanPositionAt(const TScanState &State, qint64 NowMs, double FrameHz)
{
    if (!State.Running || !State.HasHeader || State.FramesPerStep == 0 || FrameHz <= 0) return std::nullopt;
    const qint64 framesPerStep = qint64(std::max<int>(1, State.Repeat)) * FramesPerRepeat(State);
    // A time before the start counts as frame 0. With 4 frames per step, no extra frames, repeat 2
    // and 75 Hz, 200 ms after the start is frame 15; a step has 8 frames, so that is one step past
    // StartStep, frame 7.
    const qint64 frames = qint64(std::floor(double(std::max<qint64>(0, NowMs - State.StartMs)) * FrameHz / 1000.0));
    return TScanPosition{State.StartStep + frames / framesPerStep, int(frames % framesPerStep)};
}

bool ScanSequenceBit(const TScanState &State, qint64 K)
{
    if (State.SeqLength == 0) return false;
    // The second modulo lifts a negative K into range: for length 7, K = -1 becomes 6.
    const qint64 k = ((K % State.SeqLength) + State.SeqLength) % State.SeqLength;
    if (k / 8 >= State.Sequence.size()) return false;
    return (uint8_t(State.Sequence.at(k / 8)) >> (k % 8)) & 1;
}

bool ScanSegmentLit(const TScanState &State, int Segment, const TScanPosition &Position)
{
    const int n = State.FramesPerStep;
    if (Segment < 1 || Segment > ScanSegments || n == 0 || State.Marks.size() < 4 * n) return false;
    if (ScanInDarkSet(State, Segment)) return false;
    const int k = Position.Frame % FramesPerRepeat(State);
    if (k >= n) return false;
    const qint64 at = Position.Step + State.Shifts[size_t(Segment - 1)];
    const bool q = ScanSequenceBit(State, at);
    // A single nonzero mark after the first list switches the whole decision to the SOK masks.
    const bool sok = std::any_of(State.Marks.cbegin() + n, State.Marks.cend(), [](char m) { return m != 0; });
    if (!sok) {
        const uint8_t mark = uint8_t(State.Marks.at(k));
        return (mark == 1 && q) || mark == 2;
    }
    const uint32_t s1 = SokMask(State.Marks, n, 0), s0 = SokMask(State.Marks, n, 2);
    const bool ahead = ScanSequenceBit(State, at + State.SokShift);
    // The shift brings the second list down onto the frame numbers: its mark for frame 2 is bit 18
    // and lands on bit 2.
    const uint32_t mask = (q ? s1 : s0) | ((ahead ? s1 : s0) >> 16);
    return k < 32 && ((mask >> k) & 1);
}

bool ScanInDarkSet(const TScanState &State, int Segment)
{
    return Segment >= 0 && Segment < 8 * ScanDarkSetSize && ((State.DarkSet[size_t(Segment / 8)] >> (Segment % 8)) & 1);
}

TScanShow ScanShowOf(const TScanState &State)
{
    // The order matters: the test screen wins even over a run, and the run flags count only while
    // a run goes.
    if (State.TestScreen) return TScanShow::Calibration;
    if (!State.Running) return TScanShow::Still;
    if (State.RunFlags == 0xC0) return TScanShow::Background;
    if (State.RunFlags != 0 || State.Block[0] == ScanCycleCodedPattern) return TScanShow::Still;
    return TScanShow::Sequence;
}
