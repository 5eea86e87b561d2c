#pragma once

#include <vector>

class TTestSet;

// The slot curves of one step channel as the offline averager shows and combines them. Slots
// are numbered from 1; Flags[k-1] includes slot k, missing entries count as not included.

// The highest slot whose sweep count is above 0; 0 when none (or for an inactive channel).
int UsedSlotCount(const TTestSet &Step, int Channel);
// Blocks of eight rows: (UsedSlots - 1) div 8 + 1, so 1 when no slot is used.
int OfflineBlockCount(int UsedSlots);
// The rows of block Block (0-based): eight, except in the last block of a count that is no
// multiple of eight.
int OfflineBlockRows(int Block, int BlockCount, int UsedSlots);

// The average of the included used slots, each weighted by its sweep count, with the weight
// taken (Weight) and the sweeps of all used slots (Total).
struct TOfflinePreview
{
    std::vector<float> Average;
    int Weight = 0;
    int Total = 0;
};
TOfflinePreview WeightedSlotAverage(const TTestSet &Step, int Channel, int UsedSlots, const std::vector<bool> &Flags);
