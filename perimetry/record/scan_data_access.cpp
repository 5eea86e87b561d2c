// The perimetry record's own accessors.

#include "perimetry/record/scan_data.h"

namespace perimetry {

int TScanData::GetGroupCombCount(int Channel, int Group)
{
    // The count is filled in by ComputeGroup, so the channel has to be brought up to date before
    // it is read.
    MembersOf(Channel, Group);
    EnsureComputed(Channel, m_analyseKind);
    return m_memberCounts[size_t(Channel - 1)][size_t(Group - 1)];
}

void TScanData::SetAnalyseKind(int Kind)
{
    if (Kind < 0 || Kind >= kKindCount) return;
    if (Kind != m_analyseKind) m_analyseKind = Kind;
    // Without a current channel, as after ResetAnalysis, the choice is only remembered and nothing
    // is computed.
    if (CurrentChannel < 1 || CurrentChannel > kChannels) return;
    uint8_t &state = KindState[size_t(CurrentChannel - 1)][size_t(Kind)];
    if (state == kKindComputed) return;
    state = kKindWanted;
    EnsureComputed(CurrentChannel, Kind);
}

} // namespace perimetry
