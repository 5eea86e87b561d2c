// The accessors of the perimetry record, each checking its indices first.

#include "perimetry/record/scan_data.h"

#include "mfcommon/core/record/scan_index_checks.h"

namespace perimetry {

float TScanData::WaveValue(const TScanResult &Record, int ValueType) const
{
    const auto &m = Record.Markers;
    const double period = m_raw->GetSamplePeriod();
    switch (ValueType) {
    case 1: return m[1].Value - m[0].Value;
    case 2: return m[2].Value - m[1].Value;
    case 3: return m[3].Value - m[2].Value;
    case 10:
    case 11:
    case 12: return float(double(m[size_t(ValueType - 9)].Position - 1) * period);
    default: return 0;
    }
}

const std::vector<float> &TScanData::GetCombCurve(int Channel, int Segment)
{
    TScanResult &record = CombRecord(Channel, Segment);
    EnsureComputed(Channel, m_analyseKind);
    return record.Curve;
}

float TScanData::GetCombResult(int Channel, int Segment)
{
    return GetCombResultOfKind(Channel, Segment, m_analyseKind);
}

float TScanData::GetCombResultOfKind(int Channel, int Segment, int Kind)
{
    TScanResult &record = CombRecord(Channel, Segment);
    EnsureComputed(Channel, Kind);
    return record.ResultOfKind(Kind);
}

float TScanData::GetCombWaveValue(int Channel, int Segment, int ValueType)
{
    TScanResult &record = CombRecord(Channel, Segment);
    EnsureComputed(Channel, m_analyseKind);
    return WaveValue(record, ValueType);
}

TCombMarker TScanData::GetCombMarker(int Channel, int Segment, int Marker)
{
    TScanResult &record = CombRecord(Channel, Segment);
    CheckMarker(Marker);
    EnsureComputed(Channel, m_analyseKind);
    return record.Markers[size_t(Marker)];
}

uint8_t TScanData::GetCombMarkerMode(int Channel, int Segment, int Marker)
{
    TScanResult &record = CombRecord(Channel, Segment);
    CheckMarker(Marker);
    EnsureComputed(Channel, m_analyseKind);
    return record.MarkerKinds[size_t(Marker)];
}

void TScanData::SetCombMarker(int Channel, int Segment, TCombMarker Value, int Marker)
{
    TScanResult &record = CombRecord(Channel, Segment);
    CheckMarker(Marker);
    record.SetMarkerByHand(Marker, Value);
    MarkDirty(Channel);
}

void TScanData::SetCombMarkersManual(int Channel, int Segment, bool Manual)
{
    if (CombRecord(Channel, Segment).SetMarkersManual(Manual)) MarkDirty(Channel);
}

bool TScanData::CombHasManualMarkers(int Channel, int Segment)
{
    return CombRecord(Channel, Segment).HasManualMarkers();
}

void TScanData::SetCombArea(int Channel, int Segment, float Area)
{
    if (CombRecord(Channel, Segment).SetArea(Area)) MarkDirty(Channel);
}

float TScanData::GetCombArea(int Channel, int Segment)
{
    return CombRecord(Channel, Segment).Area;
}

const std::vector<float> &TScanData::GetGroupCurve(int Channel, int Group)
{
    TScanResult &record = GroupRecord(Channel, Group);
    EnsureComputed(Channel, m_analyseKind);
    return record.Curve;
}

float TScanData::GetGroupResult(int Channel, int Group)
{
    return GetGroupResultOfKind(Channel, Group, m_analyseKind);
}

float TScanData::GetGroupResultOfKind(int Channel, int Group, int Kind)
{
    TScanResult &record = GroupRecord(Channel, Group);
    EnsureComputed(Channel, Kind);
    return record.ResultOfKind(Kind);
}

float TScanData::GetGroupWaveValue(int Channel, int Group, int ValueType)
{
    TScanResult &record = GroupRecord(Channel, Group);
    EnsureComputed(Channel, m_analyseKind);
    return WaveValue(record, ValueType);
}

TCombMarker TScanData::GetGroupMarker(int Channel, int Group, int Marker)
{
    TScanResult &record = GroupRecord(Channel, Group);
    CheckMarker(Marker);
    EnsureComputed(Channel, m_analyseKind);
    return record.Markers[size_t(Marker)];
}

void TScanData::SetGroupMarker(int Channel, int Group, TCombMarker Value, int Marker)
{
    TScanResult &record = GroupRecord(Channel, Group);
    CheckMarker(Marker);
    record.SetMarkerByHand(Marker, Value);
    MarkDirty(Channel);
}

void TScanData::SetGroupMarkersManual(int Channel, int Group, bool Manual)
{
    if (GroupRecord(Channel, Group).SetMarkersManual(Manual)) MarkDirty(Channel);
}

bool TScanData::GroupHasManualMarkers(int Channel, int Group)
{
    return GroupRecord(Channel, Group).HasManualMarkers();
}

void TScanData::SetGroupCombs(int Channel, int Group, const TCombSet &Members)
{
    CheckChannel(Channel);
    CheckGroup(Group);
    TCombSet &members = m_members[size_t(Channel - 1)][size_t(Group - 1)];
    if (members == Members) return;
    members = Members;
    MarkDirty(Channel);
}

TCombSet TScanData::GetGroupCombs(int Channel, int Group)
{
    CheckChannel(Channel);
    CheckGroup(Group);
    return m_members[size_t(Channel - 1)][size_t(Group - 1)];
}

int TScanData::GetGroupCombCount(int Channel, int Group)
{
    CheckChannel(Channel);
    CheckGroup(Group);
    EnsureComputed(Channel, m_analyseKind);
    return m_memberCounts[size_t(Channel - 1)][size_t(Group - 1)];
}

float TScanData::GetGroupNormFactor(int Channel, int Group)
{
    TScanResult &record = GroupRecord(Channel, Group);
    EnsureComputed(Channel, m_analyseKind);
    const int n = m_memberCounts[size_t(Channel - 1)][size_t(Group - 1)];
    return m_groupTotals ? record.Area * float(n) : record.Area;
}

float TScanData::GetChannelCurveMin(int Channel)
{
    CheckChannel(Channel);
    EnsureComputed(Channel, m_analyseKind);
    return m_curveMin[size_t(Channel - 1)];
}

float TScanData::GetChannelCurveMax(int Channel)
{
    CheckChannel(Channel);
    EnsureComputed(Channel, m_analyseKind);
    return GuardFlatMaximum(m_curveMin[size_t(Channel - 1)], m_curveMax[size_t(Channel - 1)]);
}

float TScanData::GetChannelResultMin(int Channel)
{
    CheckChannel(Channel);
    EnsureComputed(Channel, m_analyseKind);
    return m_resultMin[size_t(Channel - 1)][size_t(m_analyseKind)];
}

float TScanData::GetChannelResultMax(int Channel)
{
    CheckChannel(Channel);
    EnsureComputed(Channel, m_analyseKind);
    const size_t c = size_t(Channel - 1);
    return GuardFlatMaximum(m_resultMin[c][size_t(m_analyseKind)], m_resultMax[c][size_t(m_analyseKind)]);
}

std::unique_ptr<TScanDialogRecord> TScanData::CopyRecording() const
{
    auto copy = std::make_unique<TScanData>();
    copy->AssignRawData(RawData());
    return copy;
}

void TScanData::SetSearchRanges(const TSearchRanges &Ranges)
{
    if (Ranges == m_ranges) return;
    m_ranges = Ranges;
    for (int c = 1; c <= kChannels; ++c)
        MarkDirty(c);
}

void TScanData::SetAnalyseKind(int Kind)
{
    if (Kind < 0 || Kind >= kKindCount) return;
    if (Kind != m_analyseKind) m_analyseKind = Kind;
    if (CurrentChannel < 1 || CurrentChannel > kChannels) return;
    uint8_t &state = KindState[size_t(CurrentChannel - 1)][size_t(Kind)];
    if (state == kKindComputed) return;
    state = kKindWanted;
    EnsureComputed(CurrentChannel, Kind);
}

void TScanData::SetNormalized(bool On)
{
    if (On == m_normalized) return;
    m_normalized = On;
    MarkRecordedDirty();
}

void TScanData::SetGroupTotals(bool On)
{
    if (On == m_groupTotals) return;
    m_groupTotals = On;
    MarkRecordedDirty();
}

} // namespace perimetry
