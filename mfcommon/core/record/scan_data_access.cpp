#include "mfcommon/core/record/scan_data.h"

#include "platform/delphi/exceptions.h"

#include <cmath>

std::span<float> TScanData::GetCombCurve(int Channel, int Segment)
{
    TScanResult &r = CombRecord(Channel, Segment);
    EnsureComputed(Channel, kKindOff);
    return r.Curve;
}

std::span<float> TScanData::GetGroupCurve(int Channel, int Group)
{
    TScanResult &r = GroupRecord(Channel, Group);
    EnsureComputed(Channel, kKindOff);
    return r.Curve;
}

TCombMarker TScanData::GetCombMarker(int Channel, int Segment, int Marker)
{
    TScanResult &r = CombRecord(Channel, Segment);
    CheckMarker(Marker);
    EnsureComputed(Channel, kKindOff);
    return r.Markers[size_t(Marker)];
}

TCombMarker TScanData::GetGroupMarker(int Channel, int Group, int Marker)
{
    TScanResult &r = GroupRecord(Channel, Group);
    CheckMarker(Marker);
    EnsureComputed(Channel, kKindOff);
    return r.Markers[size_t(Marker)];
}

uint8_t TScanData::GetCombMarkerKind(int Channel, int Segment, int Marker)
{
    TScanResult &r = CombRecord(Channel, Segment);
    CheckMarker(Marker);
    EnsureComputed(Channel, kKindOff);
    return r.MarkerKinds[size_t(Marker)];
}

void TScanData::SetCombMarker(int Channel, int Segment, int Marker, TCombMarker Value)
{
    TScanResult &r = CombRecord(Channel, Segment);
    CheckMarker(Marker);
    r.SetMarkerByHand(Marker, Value);
    MarkChannelDirty(Channel);
}

void TScanData::SetGroupMarker(int Channel, int Group, int Marker, TCombMarker Value)
{
    TScanResult &r = GroupRecord(Channel, Group);
    CheckMarker(Marker);
    r.SetMarkerByHand(Marker, Value);
    MarkChannelDirty(Channel);
}

void TScanData::SetCombMarkersManual(int Channel, int Segment, bool Manual)
{
    if (CombRecord(Channel, Segment).SetMarkersManual(Manual)) MarkChannelDirty(Channel);
}

void TScanData::SetGroupMarkersManual(int Channel, int Group, bool Manual)
{
    if (GroupRecord(Channel, Group).SetMarkersManual(Manual)) MarkChannelDirty(Channel);
}

bool TScanData::CombHasManualMarkers(int Channel, int Segment)
{
    return CombRecord(Channel, Segment).HasManualMarkers();
}

bool TScanData::GroupHasManualMarkers(int Channel, int Group)
{
    return GroupRecord(Channel, Group).HasManualMarkers();
}

float TScanData::GetCombResult(int Channel, int Segment)
{
    return GetCombResultOfKind(Channel, Segment, m_analyseKind);
}

float TScanData::GetGroupResult(int Channel, int Group)
{
    return GetGroupResultOfKind(Channel, Group, m_analyseKind);
}

float TScanData::GetCombResultOfKind(int Channel, int Segment, int Kind)
{
    TScanResult &r = CombRecord(Channel, Segment);
    EnsureComputed(Channel, Kind);
    return r.ResultOfKind(Kind);
}

float TScanData::GetGroupResultOfKind(int Channel, int Group, int Kind)
{
    TScanResult &r = GroupRecord(Channel, Group);
    EnsureComputed(Channel, Kind);
    return r.ResultOfKind(Kind);
}

float TScanData::CombWaveValue(const TScanResult &Result, int Type) const
{
    const auto &m = Result.Markers;
    switch (Type) {
    case 1: return std::fabs(m[1].Value - m[0].Value);
    case 2: return std::fabs(m[2].Value - m[1].Value);
    case 3: return std::fabs(m[3].Value - m[2].Value);
    case 10:
    case 11:
    case 12: return float(double(m[size_t(Type - 9)].Position - 1) * double(m_raw->GetSamplePeriod()));
    default: return 0;
    }
}

float TScanData::GetCombWaveValue(int Channel, int Segment, int Type)
{
    TScanResult &r = CombRecord(Channel, Segment);
    EnsureComputed(Channel, kKindOff);
    return CombWaveValue(r, Type);
}

float TScanData::GetGroupWaveValue(int Channel, int Group, int Type)
{
    TScanResult &r = GroupRecord(Channel, Group);
    EnsureComputed(Channel, kKindOff);
    return CombWaveValue(r, Type);
}

float TScanData::GetCombValue(int Channel, int Segment)
{
    return CombRecord(Channel, Segment).Area;
}

void TScanData::SetCombValue(int Channel, int Segment, float Value)
{
    if (CombRecord(Channel, Segment).SetArea(Value)) MarkChannelDirty(Channel);
}

float TScanData::GetGroupValue(int Channel, int Group)
{
    const TScanResult &r = GroupRecord(Channel, Group);
    EnsureComputed(Channel, kKindOff);
    if (!m_groupTotals) return r.Area;
    return r.Area * float(m_memberCounts[size_t(Channel - 1)][size_t(Group - 1)]);
}

float TScanData::GetChannelCurveMin(int Channel)
{
    CheckChannel(Channel);
    EnsureComputed(Channel, kKindOff);
    return m_curveMin[size_t(Channel - 1)];
}

float TScanData::GetChannelCurveMax(int Channel)
{
    CheckChannel(Channel);
    EnsureComputed(Channel, kKindOff);
    return GuardFlatMaximum(m_curveMin[size_t(Channel - 1)], m_curveMax[size_t(Channel - 1)]);
}

float TScanData::GetChannelResultMin(int Channel)
{
    CheckChannel(Channel);
    EnsureComputed(Channel, m_analyseKind);
    return m_resultMin[size_t(Channel - 1)][m_analyseKind];
}

float TScanData::GetChannelResultMax(int Channel)
{
    CheckChannel(Channel);
    EnsureComputed(Channel, m_analyseKind);
    const size_t c = size_t(Channel - 1);
    return GuardFlatMaximum(m_resultMin[c][m_analyseKind], m_resultMax[c][m_analyseKind]);
}

const TCombSet &TScanData::MembersOf(int Channel, int Group) const
{
    CheckChannel(Channel);
    CheckGroup(Group);
    return m_members[size_t(Channel - 1)][size_t(Group - 1)];
}

void TScanData::SetGroupCombs(int Channel, int Group, const TCombSet &Combs)
{
    if (MembersOf(Channel, Group) == Combs) return;
    m_members[size_t(Channel - 1)][size_t(Group - 1)] = Combs;
    MarkChannelDirty(Channel);
}

TCombSet TScanData::GetGroupCombs(int Channel, int Group) const
{
    return MembersOf(Channel, Group);
}

int TScanData::GetGroupCombCount(int Channel, int Group) const
{
    MembersOf(Channel, Group);
    return m_memberCounts[size_t(Channel - 1)][size_t(Group - 1)];
}

void TScanData::SetGroupCombCount(int Channel, int Group, int Count)
{
    MembersOf(Channel, Group);
    m_memberCounts[size_t(Channel - 1)][size_t(Group - 1)] = Count;
}

int TScanData::FindRingOfComb(int Segment) const
{
    CheckComb(Segment);
    if (CurrentChannel < 1 || CurrentChannel > kScanChannels) return 0;
    return RingOfComb(CurrentChannel, Segment);
}

int TScanData::FindQuadrantOfComb(int Segment) const
{
    CheckComb(Segment);
    if (CurrentChannel < 1 || CurrentChannel > kScanChannels) return 0;
    for (int quadrant = 1; quadrant <= ScanGroup::Quadrants; ++quadrant)
        if (MembersOf(CurrentChannel, ScanGroup::FirstQuadrant + quadrant - 1).Contains(Segment)) return quadrant;
    return 0;
}

int TScanData::GetGroupCountOfKind(int Kind) const
{
    if (CurrentChannel < 1 || CurrentChannel > kScanChannels) return 0;
    int first = 0, count = 0;
    switch (Kind) {
    case ScanGroup::FirstRing: first = ScanGroup::FirstRing, count = ScanGroup::Rings; break;
    case ScanGroup::FirstQuadrant: first = ScanGroup::FirstQuadrant, count = ScanGroup::Quadrants; break;
    case ScanGroup::FirstUser: first = ScanGroup::FirstUser, count = ScanGroup::Users; break;
    default: return 0;
    }
    for (int n = count; n >= 1; --n)
        if (!MembersOf(CurrentChannel, first + n - 1).IsEmpty()) return n;
    return 0;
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

void TScanData::SetSearchRanges(const TScanSearchRanges &Ranges)
{
    SetSearchRanges(Ranges.StartA, Ranges.EndA, Ranges.StartB, Ranges.EndB, Ranges.StartC, Ranges.EndC, Ranges.Delta);
}

std::unique_ptr<TScanDialogRecord> TScanData::CopyRecording() const
{
    auto copy = std::make_unique<TScanData>();
    copy->AssignRawData(RawData());
    return copy;
}

void TScanData::SetSearchRanges(float StartA, float EndA, float StartB, float EndB, float StartC, float EndC,
                                float Delta)
{
    const TScanSearchRanges ranges{StartA, EndA, StartB, EndB, StartC, EndC, Delta};
    if (ranges == m_ranges) return;
    m_ranges = ranges;
    for (int c = 1; c <= kScanChannels; ++c)
        MarkChannelDirty(c);
}
