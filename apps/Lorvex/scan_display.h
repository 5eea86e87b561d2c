#pragma once

#include "apps/Lorvex/scan_stimulator.h"

#include <QtGlobal>
#include <optional>

// Where a run stands: the m-step (counted as the sequence counts, so the run's first step is
// its start step) and the frame within the step (0 .. repeat x (n + extra frames) - 1).
struct TScanPosition
{
    qint64 Step = 0;
    int Frame = 0;
    bool operator==(const TScanPosition &) const = default;
};

// The position NowMs of the clock falls on at FrameHz refreshes a second; none while no run
// goes or without a sequence header.
std::optional<TScanPosition> ScanPositionAt(const TScanState &State, qint64 NowMs, double FrameHz);

// Bit K of the sequence taken cyclically over its length L: bit K mod 8 of byte K div 8.
bool ScanSequenceBit(const TScanState &State, qint64 K);

// Whether the dark set (bit s: segment s) keeps segment Segment unstimulated.
bool ScanInDarkSet(const TScanState &State, int Segment);

// Whether segment Segment (1..241) is lit at that position. Its element q at step + its shift
// decides with the mark of frame k (the frame within one repeat of the step): mark 1 lights it
// when q is 1, mark 2 (a "G" frame) always, mark 0 never; the extra frames after the n marked
// ones light nothing. With the second to fourth lists in use (the SOK modes) the lists are the
// state masks S1 and S0: bit k of (q ? S1 : S0) OR ((q' ? S1 : S0) >> 16), q' the element a SOK
// shift further on. The dark set stays off.
bool ScanSegmentLit(const TScanState &State, int Segment, const TScanPosition &Position);

// The pattern codes of the stimulus block that change what the field does.
constexpr uint8_t ScanDartboardPattern = 100;
constexpr uint8_t ScanCycleCodedPattern = 101;

// What the screen shows: the still field (every segment dark), the field stepping through the
// sequence, the background with the fixation mark alone, or the calibration screen.
enum class TScanShow { Still, Sequence, Background, Calibration };

// The run flags 0x80 (bio signal) keep the field still and 0xC0 take it away; a cycle-coded
// mode's flicker is not shown, so its field stays still too.
TScanShow ScanShowOf(const TScanState &State);
