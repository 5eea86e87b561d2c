/*
 * Runs an analysis from a dynamically loaded library over the curves, block by block, and writes
 * the result curve to Out. If the library or its entry point cannot be had, the operator is told
 * and the median is used. The return value is the mean number of curves used per block, or the
 * library's negative error status.
 */
#include "mfcommon/display/filters/erg_analyser.h"

#include "common/config/vendor_libraries.h"
#include "common/dialogs/message_routines.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/math/averaging.h"
#include "mfcommon/display/filters/filter_types.h"
#include "platform/dynlib/dynamic_library.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {
using TAnalyseErgSet = int32_t (*)(float *Data, int32_t Count, int32_t Length, float *Result, int32_t *Used);

// Only -200..-1 counts as failure; any other status lets the run go on.
constexpr int32_t kFirstErrorStatus = -200;
constexpr int32_t kLastErrorStatus = -1;

int MedianInstead(const float *const *curves, float *out, int count, int length)
{
    ShowMessageText(QStringLiteral("ERG Analyser not installed, used median instead."));
    return MedianCurves(curves, out, count, length);
}
} // namespace

int RunExternalErgAnalysis(const float *const *Curves, float *Out, int Count, int BlockLength, int TotalLength)
{
    // Also protects the division by BlockLength further down.
    if (BlockLength < 1 || Count < 1) {
        WriteDebugLine(
            kLogWorkflow,
            QStringLiteral("ERG analyser not called: block length %1, %2 curves").arg(BlockLength).arg(Count));
        return 0;
    }
    TDynamicLibrary library;
    if (!library.Load(QLatin1String(kVexloraLibraryName), ConfiguredLibraryPath(QLatin1String(kVexloraLibraryKey)))) {
        WriteDebugLine(kLogWorkflow, QStringLiteral("ERG analyser not loaded: ") + library.ErrorText());
        return MedianInstead(Curves, Out, Count, TotalLength);
    }
    // The cast is unchecked, so TAnalyseErgSet must match the library's function exactly.
    const auto analyse = reinterpret_cast<TAnalyseErgSet>(library.Symbol(kVexloraEntry));
    if (!analyse) {
        // A library of another version must not leave the result silently at zero.
        WriteDebugLine(
            kLogWorkflow,
            QStringLiteral("ERG analyser %1 lacks %2").arg(library.ResolvedPath(), QLatin1String(kVexloraEntry)));
        library.Unload();
        return MedianInstead(Curves, Out, Count, TotalLength);
    }
    WriteDebugLine(kLogWorkflow, QStringLiteral("ERG analyser: ") + library.ResolvedPath());

    // Only whole blocks are analysed: 1000 samples in blocks of 300 give 3 blocks, and the last
    // 100 samples of Out are not written here.
    const int blocks = TotalLength / BlockLength;
    std::vector<float> buffer(size_t(Count) * size_t(BlockLength));
    int64_t total = 0;
    for (int b = 0; b < blocks; ++b) {
        const size_t start = size_t(b) * size_t(BlockLength);
        for (int c = 0; c < Count; ++c) {
            // The library takes one pointer, so the curves lie end to end, curve c starting at c *
            // BlockLength. A missing curve is passed as zeros to keep the others in place.
            float *block = buffer.data() + size_t(c) * size_t(BlockLength);
            if (Curves[c])
                std::copy(Curves[c] + start, Curves[c] + start + size_t(BlockLength), block);
            else
                std::fill(block, block + BlockLength, 0.0f);
        }
        // Set anew for each block, so a library that leaves it alone counts as having used all
        // curves.
        int32_t used = Count;
        const int32_t status = analyse(buffer.data(), Count, BlockLength, Out + start, &used);
        if (status >= kFirstErrorStatus && status <= kLastErrorStatus) {
            ShowMessageText(QStringLiteral("ERG Analyser error: ") + QString::number(status));
            // Blocks finished before the error stay in Out.
            return status;
        }
        // The count feeds the operator's figures; a library's nonsense must not.
        total += std::clamp<int32_t>(used, 0, Count);
    }
    // The mean is cut to a whole number: 8, 7 and 8 curves give 23 / 3 = 7. With no whole block
    // total is 0, which avoids dividing by zero.
    return total == 0 ? 0 : int(total / blocks);
}
