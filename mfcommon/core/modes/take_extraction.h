#pragma once

#include "mfcommon/core/modes/mf_mode.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// One recorded channel of a take: its bio signal and, per segment (index 0 = segment 1), the
// curve its response goes to (CurveLen floats; null for a segment not kept).
struct TTakeChannel
{
    std::span<const float> Data;
    std::vector<float *> Curves;
};

// The responses of every channel of a take, as both acquisition windows extract them at the end
// of a take: freed of their mean; a cycle-coded mode folds its segments (HalfFlags as the fold
// takes them) and, with CentreFolded, centres them as well.
struct TTakeExtraction
{
    int RespLen = 0;
    int CurveLen = 0;
    // Per segment, the time shift in samples.
    std::vector<int> Offsets;
    int HalfFlags = 0;
    bool CentreFolded = true;
    std::vector<TTakeChannel> Channels;
    // Called on the calling thread after each channel, in channel order, with the channels done.
    std::function<void(int Done)> Progress;
};

// Per segment 1..Segments (index 0 = segment 1), the samples its response is read later by: the
// delay the stimulator reported (hundredths of a frame), the fixed shift, or both, as the
// time-shift box chooses (ShiftMode 0, 1, 2). Segments the report lacks have no reported delay.
[[nodiscard]] std::vector<int> SegmentOffsets(std::span<const uint8_t> Reported, int Segments, int SamplesPerFrame,
                                              int ShiftMode, int FixedSamples);

// Extracts the channels side by side, each on a thread of its own (a channel of the largest mode
// takes a few milliseconds); the calling thread takes the first channel, logs what was refused
// and reports the progress. An error of a channel's extraction is raised after every thread
// has ended.
void ExtractTakeChannels(const TMfMode &Mode, const TTakeExtraction &Take);
