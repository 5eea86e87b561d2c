/*
 * Extracts the response curves of all channels of a take. A cycle-coded mode is folded channel by
 * channel on the calling thread; otherwise each channel after the first gets its own task, while
 * the calling thread does the first. Tasks share the mode and the take for reading and write only
 * to their channel's curves and refusal list, so they need no lock. Logging and progress wait
 * until a channel's task has ended.
 */
#include "mfcommon/core/modes/take_extraction.h"

#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "mfcommon/core/modes/mode_gen.h"
#include "mfcommon/core/modes/response_extraction.h"
#include "platform/delphi/exceptions.h"

#include <QStringList>

#include <algorithm>
#include <exception>
#include <future>
#include <numeric>

namespace {

void Centre(const std::vector<float *> &Curves, int CurveLen)
{
    if (CurveLen <= 0) return;
    for (float *curve : Curves) {
        if (!curve) continue;
        // Starting from 0.0 sums in double, which keeps rounding errors of long float curves
        // small.
        const double mean = std::accumulate(curve, curve + CurveLen, 0.0) / CurveLen;
        for (int j = 0; j < CurveLen; ++j)
            curve[j] = float(curve[j] - mean);
    }
}

// One channel by the kernel sums; what it refuses goes to Refusals.
void ExtractChannel(const TMfMode &Mode, const TTakeExtraction &Take, const TTakeChannel &Channel,
                    QStringList &Refusals)
{
    TResponseBatch batch;
    batch.Data = Channel.Data;
    batch.RespLen = Take.RespLen;
    batch.CurveLen = Take.CurveLen;
    batch.Offsets = Take.Offsets;
    batch.Curves = Channel.Curves;
    batch.Refusals = &Refusals;
    (void)TModeGen::ExtractResponses(Mode, batch);
    // A refused curve is all zeros and stays so when centred.
    Centre(Channel.Curves, Take.CurveLen);
}

// A cycle-coded channel, folded segment by segment; cheap, so on the calling thread.
void FoldChannel(const TMfMode &Mode, const TTakeExtraction &Take, const TTakeChannel &Channel)
{
    for (size_t s = 0; s < Channel.Curves.size(); ++s) {
        float *curve = Channel.Curves[s];
        if (!curve) continue;
        // Caught per segment, so one bad segment is logged and zeroed while the rest are still
        // folded.
        try {
            TModeGen::FoldCycles(Mode, int(s) + 1, Channel.Data, Take.HalfFlags, 3 * Mode.SamplesPerFrame,
                                 Take.CurveLen, curve);
        } catch (const Exception &Error) {
            WriteDebugLine(kLogADU, QStringLiteral("FoldCycles: ") + Error.Message());
            std::fill_n(curve, std::max(Take.CurveLen, 0), 0.0f);
        }
    }
    if (Take.CentreFolded) Centre(Channel.Curves, Take.CurveLen);
}

} // namespace

std::vector<int> SegmentOffsets(std::span<const uint8_t> Reported, int Segments, int SamplesPerFrame, int ShiftMode,
                                int FixedSamples)
{
    std::vector<int> offsets(size_t(std::max(Segments, 0)), 0);
    for (int s = 0; s < Segments; ++s) {
        // Integer division drops the fraction: a reported 50 at 13 samples per frame gives 650 /
        // 100 = 6, and a fixed shift of 4 makes 10 in mode 2.
        const int reported = size_t(s) < Reported.size() ? Reported[size_t(s)] * SamplesPerFrame / 100 : 0;
        offsets[size_t(s)] = ShiftMode == 0 ? reported : ShiftMode == 1 ? FixedSamples : reported + FixedSamples;
    }
    return offsets;
}

void ExtractTakeChannels(const TMfMode &Mode, const TTakeExtraction &Take)
{
    const size_t count = Take.Channels.size();
    if (Mode.IsCycleCoded()) {
        for (size_t c = 0; c < count; ++c) {
            FoldChannel(Mode, Take, Take.Channels[c]);
            if (Take.Progress) Take.Progress(int(c) + 1);
        }
        return;
    }
    // Sized before any task starts and never resized, because the tasks hold references to its
    // elements.
    std::vector<QStringList> refusals(count);
    // Declared after refusals, so on an early exit the futures are destroyed first, and waiting in
    // their destructors keeps the lists alive for running tasks.
    std::vector<std::future<void>> others;
    for (size_t c = 1; c < count; ++c)
        others.push_back(
            std::async(std::launch::async, [&, c] { ExtractChannel(Mode, Take, Take.Channels[c], refusals[c]); }));
    std::exception_ptr failure;
    if (count > 0) {
        try {
            ExtractChannel(Mode, Take, Take.Channels[0], refusals[0]);
        } catch (...) {
            // Held back so that the loop below still waits for the other channels and logs their
            // refusals; the first failure in channel order wins.
            failure = std::current_exception();
        }
    }
    for (size_t c = 0; c < count; ++c) {
        if (c > 0) {
            try {
                // get waits for the task, so refusals[c] is read only once nothing writes to it.
                others[c - 1].get();
            } catch (...) {
                if (!failure) failure = std::current_exception();
            }
        }
        for (const QString &line : refusals[c])
            WriteDebugLine(kLogADU, line);
        if (Take.Progress) Take.Progress(int(c) + 1);
    }
    if (failure) std::rethrow_exception(failure);
}
