/*
 * Works out which slots of a step channel are used, how they spread over blocks of eight rows, and
 * their weighted average. SlotsOf bounds the slot numbers for both the search and the average, so
 * neither reads past the channel's vectors.
 */
#include "fullfield/recording/core/offline_slots.h"

#include "common/math/averaging.h"
#include "fullfield/model/step/test_set.h"

#include <algorithm>

namespace {
constexpr int kRows = 8;

// The smallest of the three sizes, so that index k - 1 is valid in the counts and in the buffers
// alike.
int SlotsOf(const TStepChannel &Channel, const TTestSet &Step)
{
    return std::min({Step.PSlots(), int(Channel.SlotCounts.size()), int(Channel.SlotBuffers.size())});
}
} // namespace

int UsedSlotCount(const TTestSet &Step, int Channel)
{
    const TStepChannel *channel = Step.Channel(Channel);
    if (!channel) return 0;
    // Searching from the top means that empty slots below a filled one count as used: sweep counts
    // 3, 0, 2, 0 give 3.
    for (int k = SlotsOf(*channel, Step); k >= 1; --k)
        if (channel->SlotCounts[size_t(k - 1)] > 0) return k;
    return 0;
}

// 8 used slots give 7 / 8 + 1 = 1 block, 9 give 8 / 8 + 1 = 2.
int OfflineBlockCount(int UsedSlots)
{
    // Delphi's div cuts towards zero: no used slot still gives one block.
    return (UsedSlots - 1) / kRows + 1;
}

// 19 used slots make three blocks of 8, 8 and 3 rows. With 16 the remainder is 0 although the last
// block is full, hence the separate test; with no used slot the single block has 0 rows.
int OfflineBlockRows(int Block, int BlockCount, int UsedSlots)
{
    if (Block + 1 < BlockCount || (UsedSlots > 0 && UsedSlots % kRows == 0)) return kRows;
    return UsedSlots > 0 ? UsedSlots % kRows : 0;
}

TOfflinePreview WeightedSlotAverage(const TTestSet &Step, int Channel, int UsedSlots, const std::vector<bool> &Flags)
{
    TOfflinePreview preview;
    const int points = std::max(Step.SampleCount(), 0);
    // Sized before the channel is looked up, so an inactive channel still returns a zero curve of
    // full length.
    preview.Average.assign(size_t(points), 0.0f);
    const TStepChannel *channel = Step.Channel(Channel);
    if (!channel) return preview;
    const int slotCount = std::min(UsedSlots, SlotsOf(*channel, Step));
    for (int k = 1; k <= slotCount; ++k) {
        const int count = channel->SlotCounts[size_t(k - 1)];
        // Counted before the inclusion test, because Total also covers the slots left out.
        preview.Total += count;
        if (size_t(k - 1) >= Flags.size() || !Flags[size_t(k - 1)]) continue;
        const std::vector<float> &slot = channel->SlotBuffers[size_t(k - 1)];
        // The averaging below works on the full number of points, so a shorter buffer adds neither
        // samples nor weight.
        if (int(slot.size()) < points) continue;
        // The call takes the weight gathered before this slot, so the slot's own count is added
        // only afterwards: counts 10 and 30 pass weights 0 and 10 and end at 40.
        AccumulateAverage(slot.data(), preview.Average.data(), count, points, preview.Weight);
        preview.Weight += count;
    }
    return preview;
}
