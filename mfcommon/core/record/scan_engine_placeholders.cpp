// Stand-ins for the analysis engine's entry points that storing calls.

#include "mfcommon/core/record/scan_data.h"

#include <array>

void TScanData::ComputeDefaultKinds()
{
    static constexpr std::array<int, 10> kDefaultKinds{0, 1, 2, 3, 4, 5, 6, 7, 10, 13};
    for (int c = 1; c <= kScanChannels; ++c) {
        if (!m_raw->IsChannelSelected(c)) continue;
        for (int kind : kDefaultKinds)
            EnsureComputed(c, kind);
    }
}
