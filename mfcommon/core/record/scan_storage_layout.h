#pragma once

// The layouts of the Scan.db row that storing and loading share.

#include "mfcommon/core/record/scan_blob_parts.h"
#include "mfcommon/core/record/scan_limits.h"

#include <array>
#include <cstdint>

namespace ScanStore {
inline constexpr int kSumCount = kScanGroups;
// The row's processing counters: Filter50Cnt, Filter100Cnt, SmoothCnt, Inverted.
inline constexpr std::array<int, 4> kCounterSteps{3, 4, 0, 6};
inline constexpr const char *kUnknownVersion = "unknown check data version!";
// A data source stored with the record is counted from this value on.
inline constexpr int kSourceBase = 64;
} // namespace ScanStore

#include "mfcommon/core/record/scan_raw_data.h"
#include "mfcommon/core/record/scan_row_parts.h"

#include <vector>

namespace ScanStore {
// Channels 1..6 whose bit is set, ascending.
inline std::vector<int> RecordedChannels(const TScanRawData &Raw)
{
    std::vector<int> channels;
    for (int c = 1; c <= kScanChannels; ++c)
        if (Raw.IsChannelSelected(c)) channels.push_back(c);
    return channels;
}
} // namespace ScanStore
