#pragma once

#include "common/log/log_levels.h"
#include "mfcommon/core/modes/kernel_sums.h"

#include <QStringList>

#include <functional>
#include <span>
#include <vector>

// Log level of refused extractions, as of the other acquisition steps.

// Which kernel sums a batch extraction uses; both give the same curves.
enum class TKernelPath { Fast, Direct };

// Every segment of one channel of a recording.
struct TResponseBatch
{
    std::span<const float> Data;
    // Per segment (index 0 = segment 1), the time shift in samples; missing entries are 0.
    std::vector<int> Offsets;
    int RespLen = 0;
    int CurveLen = 0;
    // Per segment, CurveLen floats each.
    std::vector<float *> Curves;
    // Called after each segment's curve with its number, so the caller can keep its window alive.
    std::function<void(int Segment)> Progress;
    TKernelPath Path = TKernelPath::Fast;
    // Where the refusals go when the batch runs off the window's thread (the log is not made for
    // other threads); logged at once when null.
    QStringList *Refusals = nullptr;
};

// The curve of one segment from its kernel sums, for every kernel kind of the mode, normalised
// by (L + 1) div 2. Curve holds CurveLen values; the lengths have been checked.
void AssembleResponse(const TMfMode &Mode, TKernelSums &Sums, int RespLen, int CurveLen, float *Curve);
