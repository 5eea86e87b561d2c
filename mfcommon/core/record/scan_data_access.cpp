#include "mfcommon/core/record/scan_data.h"

#include "platform/delphi/exceptions.h"

#include <cmath>

namespace {

bool AnyManual(const TScanResult &Result)
{
    return Result.Manual[1] || Result.Manual[2] || Result.Manual[3];
}

// False when nothing changed.
bool SetManualFlags(TScanResult &Result, bool Manual)
{
    bool changed = false;
    for (int k = 1; k < kScanMarkers; ++k) {
        changed = changed || bool(Result.Manual[size_t(k)]) != Manual;
        Result.Manual[size_t(k)] = Manual;
    }
    return changed;
}

float ResultOfKind(const TScanResult &Result, int Kind)
{
    return Kind >= 0 && Kind < kScanKinds ? Result.Results[size_t(Kind)] : 0.0f;
}

} // namespace

float GuardFlatMaximum(float Min, float Max)
{
    if (Max != 0 && std::fabs(Min / Max - 1) < 0.001f) return Max * 1.001f;
    return Max;
}

void TScanData::CheckChannel(int Channel) const
{
    if (Channel < 1 || Channel > kScanChannels)
        throw ERangeError(QStringLiteral("Channel Index out of range (1..6) : %1").arg(Channel));
}

void TScanData::CheckComb(int Segment) const
{
    const int count = m_raw->GetSegmentCount();
    if (Segment < 1 || Segment > count)
        throw ERangeError(QStringLiteral("Comb Index out of range (1..%1) : %2").arg(count).arg(Segment));
}

void TScanData::CheckGroup(int Group)
{
    if (Group < 1 || Group > kScanGroups)
        throw ERangeError(QStringLiteral("Sum array index out of range (1..24) : %1").arg(Group));
}

void TScanData::CheckMarker(int Marker)
{
    if (Marker < 0 || Marker >= kScanMarkers)
        throw ERangeError(QStringLiteral("Marker Index out of range (0..3) : %1").arg(Marker));
}

TScanResult &TScanData::CombRecord(int Channel, int Segment)
{
    CheckChannel(Channel);
    CheckComb(Segment);
    return m_segments[size_t(Channel - 1)][size_t(Segment - 1)];
}

TScanResult &TScanData::GroupRecord(int Channel, int Group)
{
    CheckChannel(Channel);
    CheckGroup(Group);
    return m_groups[size_t(Channel - 1)][size_t(Group - 1)];
}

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
    r.Markers[size_t(Marker)] = Value;
    r.Manual[size_t(Marker)] = 1;
    MarkChannelDirty(Channel);
}

void TScanData::SetGroupMarker(int Channel, int Group, int Marker, TCombMarker Value)
{
    TScanResult &r = GroupRecord(Channel, Group);
    CheckMarker(Marker);
    r.Markers[size_t(Marker)] = Value;
    r.Manual[size_t(Marker)] = 1;
    MarkChannelDirty(Channel);
}

void TScanData::SetCombMarkersManual(int Channel, int Segment, bool Manual)
{
    if (SetManualFlags(CombRecord(Channel, Segment), Manual)) MarkChannelDirty(Channel);
}

void TScanData::SetGroupMarkersManual(int Channel, int Group, bool Manual)
{
    if (SetManualFlags(GroupRecord(Channel, Group), Manual)) MarkChannelDirty(Channel);
}

bool TScanData::CombHasManualMarkers(int Channel, int Segment)
{
    return AnyManual(CombRecord(Channel, Segment));
}

bool TScanData::GroupHasManualMarkers(int Channel, int Group)
{
    return AnyManual(GroupRecord(Channel, Group));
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
    return ResultOfKind(r, Kind);
}

float TScanData::GetGroupResultOfKind(int Channel, int Group, int Kind)
{
    TScanResult &r = GroupRecord(Channel, Group);
    EnsureComputed(Channel, Kind);
    return ResultOfKind(r, Kind);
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
    TScanResult &r = CombRecord(Channel, Segment);
    if (r.Area == Value) return;
    r.Area = Value;
    MarkChannelDirty(Channel);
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

void TScanData::SetSearchRanges(float StartA, float EndA, float StartB, float EndB, float StartC, float EndC,
                                float Delta)
{
    const TScanSearchRanges ranges{StartA, EndA, StartB, EndB, StartC, EndC, Delta};
    if (ranges == m_ranges) return;
    m_ranges = ranges;
    for (int c = 1; c <= kScanChannels; ++c)
        MarkChannelDirty(c);
}
