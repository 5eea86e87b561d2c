#pragma once

#include "apps/Lorvex/scan_stimulator.h"

#include <QSize>
#include <QtGlobal>
#include <optional>

class QPainter;

// Where a run stands: the m-step (counted as the sequence counts, so the run's first step is
// its start step) and the frame within the step (0 .. repeat x n - 1).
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

// Whether segment Segment (1..241) is lit at that position: its bit b at step + its shift
// lights it in frame k when mark k mod n is 1 and b is 1, or the mark is 2 and b is 0. With a
// second list of marks (the SOK modes) the marks are the state masks S1 and S0 of the four
// lists: bit k of (b ? S1 : S0) OR ((b' ? S1 : S0) >> 16), b' the bit a SOK shift further on.
// The dark set stays off.
bool ScanSegmentLit(const TScanState &State, int Segment, const TScanPosition &Position);

// Paints the block's hexagon field (resolution of block byte 1) in its colours on the
// background colour, every segment lit or dark as the rule says at NowMs.
void RenderScanStimulus(QPainter &Painter, const QSize &Size, const TScanState &State, qint64 NowMs, double FrameHz);
