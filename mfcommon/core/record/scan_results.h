#pragma once

// The segment and group results of a scan record, for the multifocal and the perimetry record
// alike: the result records with their member sets, the dirty flags, the channel ranges and
// the settings every computation reads, with one accessor family keyed by item (segment or
// group) whose indices are checked once here with the texts of ScanIndex.
//
// TRecord is the record deriving from it; it computes (EnsureComputed (channel, kind)) and
// takes over a recording (AssignRawData). TRaw is its raw data.

#include "mfcommon/core/modes/mf_mode.h"
#include "mfcommon/core/record/formula_channel_eval.h"
#include "mfcommon/core/record/result_record_copy.h"
#include "mfcommon/core/record/scan_dialog_record.h"
#include "mfcommon/core/record/scan_index_checks.h"
#include "mfcommon/core/record/scan_search_ranges.h"
#include "mfcommon/display/fieldmap/comb_types.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// A segment 1..segment count or a group of a channel.
struct TScanItem
{
    bool IsGroup = false;
    int Index = 0;
    static TScanItem Comb(int Segment) { return {false, Segment}; }
    static TScanItem Group(int Group) { return {true, Group}; }
};

// The records themselves, by channel and item from 0.
template <class TResult, int ChannelCount, int SegmentCount, int GroupCount> struct TScanResultTable
{
    std::array<std::array<TResult, SegmentCount>, ChannelCount> Segments;
    std::array<std::array<TResult, GroupCount>, ChannelCount> Groups;
};

template <class TRecord, class TResult, class TRaw, int GroupCount> class TScanResults : public TScanDialogRecord
{
public:
    static constexpr int kChannelCount = 6;
    static constexpr int kSegmentCount = 241;
    static constexpr int kGroupCount = GroupCount;
    static constexpr int kMarkerCount = TResult::kMarkerCount;
    static constexpr int kResultKinds = TResult::kKindCount;
    // The last kind is none: a channel brought up to date for it has its curves, groups and
    // markers.
    static constexpr int kNoKind = kResultKinds - 1;

    explicit TScanResults(std::unique_ptr<TRaw> Raw) : m_raw(std::move(Raw)) {}

    TRaw &RawData() { return *m_raw; }
    const TRaw &RawData() const { return *m_raw; }

    static void CheckChannel(int Channel)
    {
        if (Channel < 1 || Channel > kChannelCount) ScanIndex::RaiseChannel(Channel, kChannelCount);
    }
    void CheckComb(int Segment) const
    {
        const int count = m_raw->GetSegmentCount();
        if (Segment < 1 || Segment > count) ScanIndex::RaiseComb(Segment, count);
    }
    static void CheckGroup(int Group)
    {
        if (Group < 1 || Group > kGroupCount) ScanIndex::RaiseGroup(Group, kGroupCount);
    }
    static void CheckMarker(int Marker)
    {
        if (Marker < 0 || Marker >= kMarkerCount) ScanIndex::RaiseMarker(Marker, kMarkerCount);
    }

    // The record of an item, for storing and computing; the indices are checked.
    TResult &Record(int Channel, TScanItem Item)
    {
        CheckChannel(Channel);
        if (Item.IsGroup) {
            CheckGroup(Item.Index);
            return m_results.Groups[size_t(Channel - 1)][size_t(Item.Index - 1)];
        }
        CheckComb(Item.Index);
        return m_results.Segments[size_t(Channel - 1)][size_t(Item.Index - 1)];
    }
    TResult &CombRecord(int Channel, int Segment) { return Record(Channel, TScanItem::Comb(Segment)); }
    TResult &GroupRecord(int Channel, int Group) { return Record(Channel, TScanItem::Group(Group)); }

    // The item's record with its channel brought up to date for Kind.
    TResult &Computed(int Channel, TScanItem Item, int Kind = kNoKind)
    {
        TResult &record = Record(Channel, Item);
        Self().EnsureComputed(Channel, Kind);
        return record;
    }
    TCombMarker Marker(int Channel, TScanItem Item, int Marker)
    {
        TResult &record = Record(Channel, Item);
        CheckMarker(Marker);
        Self().EnsureComputed(Channel, kNoKind);
        return record.Markers[size_t(Marker)];
    }
    uint8_t MarkerKind(int Channel, TScanItem Item, int Marker)
    {
        TResult &record = Record(Channel, Item);
        CheckMarker(Marker);
        Self().EnsureComputed(Channel, kNoKind);
        return record.MarkerKinds[size_t(Marker)];
    }
    // The marker as set by hand; the channel needs computing again.
    void SetMarker(int Channel, TScanItem Item, int Marker, TCombMarker Value)
    {
        TResult &record = Record(Channel, Item);
        CheckMarker(Marker);
        record.SetMarkerByHand(Marker, Value);
        MarkChannelDirty(Channel);
    }
    void SetMarkersManual(int Channel, TScanItem Item, bool Manual)
    {
        if (Record(Channel, Item).SetMarkersManual(Manual)) MarkChannelDirty(Channel);
    }
    bool HasManualMarkers(int Channel, TScanItem Item) { return Record(Channel, Item).HasManualMarkers(); }
    float ResultOfKind(int Channel, TScanItem Item, int Kind)
    {
        return Computed(Channel, Item, Kind).ResultOfKind(Kind);
    }
    float WaveValue(int Channel, TScanItem Item, int Type) { return WaveValueOf(Computed(Channel, Item), Type); }

    // Value types 1..3 (marker differences, absolute where the program shows them so) and
    // 10..12 (peak times); 0 for any other. Never normalised.
    float WaveValueOf(const TResult &Record, int Type) const
    {
        const auto &m = Record.Markers;
        const auto difference = [](float Value) { return TRecord::kAbsoluteWaveValues ? std::fabs(Value) : Value; };
        switch (Type) {
        case 1: return difference(m[1].Value - m[0].Value);
        case 2: return difference(m[2].Value - m[1].Value);
        case 3: return difference(m[3].Value - m[2].Value);
        case 10:
        case 11:
        case 12: return float(double(m[size_t(Type - 9)].Position - 1) * double(m_raw->GetSamplePeriod()));
        default: return 0;
        }
    }

    // The names the windows read them by.
    std::vector<float> &GetCombCurve(int Channel, int Segment)
    {
        return Computed(Channel, TScanItem::Comb(Segment)).Curve;
    }
    std::vector<float> &GetGroupCurve(int Channel, int Group)
    {
        return Computed(Channel, TScanItem::Group(Group)).Curve;
    }
    TCombMarker GetCombMarker(int Channel, int Segment, int M) { return Marker(Channel, TScanItem::Comb(Segment), M); }
    TCombMarker GetGroupMarker(int Channel, int Group, int M) { return Marker(Channel, TScanItem::Group(Group), M); }
    uint8_t GetCombMarkerKind(int Channel, int Segment, int M)
    {
        return MarkerKind(Channel, TScanItem::Comb(Segment), M);
    }
    void SetCombMarker(int Channel, int Segment, int M, TCombMarker Value)
    {
        SetMarker(Channel, TScanItem::Comb(Segment), M, Value);
    }
    void SetGroupMarker(int Channel, int Group, int M, TCombMarker Value)
    {
        SetMarker(Channel, TScanItem::Group(Group), M, Value);
    }
    void SetCombMarkersManual(int Channel, int Segment, bool On)
    {
        SetMarkersManual(Channel, TScanItem::Comb(Segment), On);
    }
    void SetGroupMarkersManual(int Channel, int Group, bool On)
    {
        SetMarkersManual(Channel, TScanItem::Group(Group), On);
    }
    bool CombHasManualMarkers(int Channel, int Segment) { return HasManualMarkers(Channel, TScanItem::Comb(Segment)); }
    bool GroupHasManualMarkers(int Channel, int Group) { return HasManualMarkers(Channel, TScanItem::Group(Group)); }
    float GetCombResult(int Channel, int Segment) { return GetCombResultOfKind(Channel, Segment, m_analyseKind); }
    float GetGroupResult(int Channel, int Group) { return GetGroupResultOfKind(Channel, Group, m_analyseKind); }
    float GetCombResultOfKind(int Channel, int Segment, int Kind)
    {
        return ResultOfKind(Channel, TScanItem::Comb(Segment), Kind);
    }
    float GetGroupResultOfKind(int Channel, int Group, int Kind)
    {
        return ResultOfKind(Channel, TScanItem::Group(Group), Kind);
    }
    float GetCombWaveValue(int Channel, int Segment, int Type)
    {
        return WaveValue(Channel, TScanItem::Comb(Segment), Type);
    }
    float GetGroupWaveValue(int Channel, int Group, int Type)
    {
        return WaveValue(Channel, TScanItem::Group(Group), Type);
    }

    // A segment's area, and a group's mean member area (times the member count when group
    // totals are on).
    float GetCombValue(int Channel, int Segment) { return CombRecord(Channel, Segment).Area; }
    void SetCombValue(int Channel, int Segment, float Value)
    {
        if (CombRecord(Channel, Segment).SetArea(Value)) MarkChannelDirty(Channel);
    }
    float GetGroupValue(int Channel, int Group)
    {
        const TResult &record = Computed(Channel, TScanItem::Group(Group));
        if (!m_groupTotals) return record.Area;
        return record.Area * float(m_memberCounts[size_t(Channel - 1)][size_t(Group - 1)]);
    }

    // Over all segment curves, and over all segments for the current kind.
    float GetChannelCurveMin(int Channel) { return m_curveMin[ComputedChannel(Channel, kNoKind)]; }
    float GetChannelCurveMax(int Channel)
    {
        const size_t c = ComputedChannel(Channel, kNoKind);
        return GuardFlatMaximum(m_curveMin[c], m_curveMax[c]);
    }
    float GetChannelResultMin(int Channel)
    {
        return m_resultMin[ComputedChannel(Channel, m_analyseKind)][size_t(m_analyseKind)];
    }
    float GetChannelResultMax(int Channel)
    {
        const size_t c = ComputedChannel(Channel, m_analyseKind);
        return GuardFlatMaximum(m_resultMin[c][size_t(m_analyseKind)], m_resultMax[c][size_t(m_analyseKind)]);
    }

    // Member sets; a change marks the channel dirty. The count is the group computation's.
    const TCombSet &MembersOf(int Channel, int Group) const
    {
        CheckChannel(Channel);
        CheckGroup(Group);
        return m_members[size_t(Channel - 1)][size_t(Group - 1)];
    }
    void SetGroupCombs(int Channel, int Group, const TCombSet &Combs)
    {
        if (MembersOf(Channel, Group) == Combs) return;
        m_members[size_t(Channel - 1)][size_t(Group - 1)] = Combs;
        MarkChannelDirty(Channel);
    }
    TCombSet GetGroupCombs(int Channel, int Group) const { return MembersOf(Channel, Group); }
    int MemberCount(int Channel, int Group) const
    {
        MembersOf(Channel, Group);
        return m_memberCounts[size_t(Channel - 1)][size_t(Group - 1)];
    }

    // Each (channel, segment) for every segment of every recorded channel in order, and
    // ChannelDone (channel) after a channel's segments.
    template <class TEach, class TChannelDone> void ForRecordedSegments(TEach &&Each, TChannelDone &&ChannelDone)
    {
        const int segments = m_raw->GetSegmentCount();
        for (int c = 1; c <= kChannelCount; ++c) {
            if (!m_raw->IsChannelSelected(c)) continue;
            for (int s = 1; s <= segments; ++s)
                Each(c, s);
            ChannelDone(c);
        }
    }

    // Every curve again from the raw data (Build). A flicker mode without the cycle bit on a
    // source above 0 first builds source 0's curves and computes the default kinds (Compute):
    // its cycle average needs group 1's markers.
    template <class TBuild, class TCompute> void RebuildCurvesOfSource(TBuild &&Build, TCompute &&Compute)
    {
        if ((m_raw->GetModeCode() & (MfCode::Flicker | MfCode::Cycle)) == MfCode::Flicker && m_dataSource > 0) {
            const int source = m_dataSource;
            m_dataSource = 0;
            Build();
            Compute();
            m_dataSource = source;
        }
        Build();
    }

    // Dirty channels are computed again by the next reader; channels outside 1..6 are ignored.
    void MarkChannelDirty(int Channel)
    {
        if (Channel >= 1 && Channel <= kChannelCount) m_dirty[size_t(Channel - 1)] = true;
    }
    bool IsChannelDirty(int Channel) const
    {
        return Channel >= 1 && Channel <= kChannelCount && m_dirty[size_t(Channel - 1)];
    }
    void MarkRecordedDirty()
    {
        for (int c = 1; c <= kChannelCount; ++c)
            if (m_raw->IsChannelSelected(c)) MarkChannelDirty(c);
    }

    // A change marks every recorded channel dirty.
    void SetNormalized(bool On)
    {
        if (On == m_normalized) return;
        m_normalized = On;
        MarkRecordedDirty();
    }
    bool GetNormalized() const { return m_normalized; }
    void SetGroupTotals(bool On)
    {
        if (On == m_groupTotals) return;
        m_groupTotals = On;
        MarkRecordedDirty();
    }
    bool GetGroupTotals() const { return m_groupTotals; }

    const QStringList &GetDataSources() const { return m_dataSources; }
    int GetDataSource() const { return m_dataSource; }

    // The shared dialogs' view of the recording.
    TScanSearchRanges GetSearchRanges() const override { return m_ranges; }
    void SetSearchRanges(const TScanSearchRanges &Ranges) override
    {
        if (Ranges == m_ranges) return;
        m_ranges = Ranges;
        for (int c = 1; c <= kChannelCount; ++c)
            MarkChannelDirty(c);
    }
    uint32_t RecordingModeCode() const override { return m_raw->GetModeCode(); }
    float RecordingCTime() const override { return m_raw->GetCTime(); }
    float RecordingSamplePeriod() const override { return m_raw->GetSamplePeriod(); }
    int RecordingResolution() const override { return m_raw->GetResolution(); }
    int RecordingSegmentCount() const override { return m_raw->GetSegmentCount(); }
    [[nodiscard]] std::unique_ptr<TScanDialogRecord> CopyRecording() const override
    {
        auto copy = std::make_unique<TRecord>();
        copy->AssignRawData(RawData());
        return copy;
    }
    std::span<const float> SegmentCurve(int Channel, int Segment) override { return GetCombCurve(Channel, Segment); }

protected:
    // Computes channel Target from a formula over recorded channels, Length samples a curve:
    // the raw curves (TRaw::SourceCurve) and the segment curves from the named channels'
    // ones, the records, groups and amplifier settings (TRaw::TakeChannelSettings) from the
    // lowest named channel's. False when the formula does not parse, names no channel or an
    // unrecorded one, or the calculator refuses it; then every channel is as it was, and a
    // target that was not recorded is not recorded afterwards.
    bool ComputeFormulaChannel(int Target, const QString &Formula, int Length)
    {
        using namespace ScanFormula;
        TRaw &raw = *m_raw;
        const uint32_t recorded = raw.GetChannelMask();
        const bool wasRecorded = raw.IsChannelSelected(Target);
        // Selecting a recorded channel again could clear its curves before the formula is known.
        if (!wasRecorded) raw.SelectChannel(Target);
        if (!raw.IsChannelSelected(Target)) return false;
        const auto fail = [&] {
            if (!wasRecorded) raw.DeselectChannel(Target);
            return false;
        };

        TCalculator calc;
        calc.Parse(Formula);
        const int segments = raw.GetSegmentCount();
        calc.SetSampleInterval(raw.GetSamplePeriod());
        calc.SetChannelCount(segments);
        const uint16_t named = calc.ChannelMask();
        if (named == 0 || calc.ErrorFlags() != 0) return fail();
        std::vector<int> channels;
        for (int c = 1; c <= kChannelCount; ++c) {
            if (!(named & (1u << (c - 1)))) continue;
            // A channel counts as recorded only when it was before this call made the target.
            if (!(recorded & (1u << (c - 1)))) return fail();
            channels.push_back(c);
        }
        if (channels.empty()) return fail();
        for (int c : channels)
            Self().EnsureComputed(c, kNoKind);

        const int rawLength = raw.GetRawLength();
        const auto curvesOf = [&](int Segment) {
            std::vector<const float *> curves;
            for (int c : channels) {
                const std::vector<float> &curve = m_results.Segments[size_t(c - 1)][size_t(Segment - 1)].Curve;
                curves.push_back(int(curve.size()) >= Length ? curve.data() : nullptr);
            }
            return curves;
        };
        const auto rawOf = [&](int Segment) {
            std::vector<const float *> curves;
            for (int c : channels)
                curves.push_back(raw.SourceCurve(c, Segment));
            return curves;
        };

        // The functions over whole curves see the segment curves at their own length.
        for (int s = 1; s <= segments; ++s) {
            SetInputs(calc, channels, curvesOf(s), Length, s);
            calc.ComputeBestVep();
        }
        calc.ResolveBestVep();
        SetInputs(calc, channels, rawOf(1), rawLength, 1);
        if (!EvaluatesAtFirstSample(calc)) return fail();

        const int model = channels.front();
        for (int s = 1; s <= segments; ++s) {
            if (float *target = raw.SourceCurve(Target, s)) {
                SetInputs(calc, channels, rawOf(s), rawLength, s);
                EvaluateInto(calc, target, rawLength);
            }
            TResult &record = m_results.Segments[size_t(Target - 1)][size_t(s - 1)];
            AssignKeepingCurve(record, m_results.Segments[size_t(model - 1)][size_t(s - 1)]);
            if (int(record.Curve.size()) != Length) record.ResizeCurve(Length);
            record.Length = Length;
            SetInputs(calc, channels, curvesOf(s), Length, s);
            EvaluateInto(calc, record.Curve.data(), Length);
        }
        raw.TakeChannelSettings(Target, model);
        for (int g = 0; g < kGroupCount; ++g) {
            TResult &group = m_results.Groups[size_t(Target - 1)][size_t(g)];
            AssignKeepingCurve(group, m_results.Groups[size_t(model - 1)][size_t(g)]);
            if (int(group.Curve.size()) != Length) group.ResizeCurve(Length);
        }
        MarkChannelDirty(Target);
        Self().EnsureComputed(Target, kNoKind);
        return true;
    }

    // A dirty channel's computation begins: clean, with every range open.
    void StartChannelComputation(size_t Channel)
    {
        m_dirty[Channel] = false;
        m_curveMin[Channel] = kNoMinimum;
        m_curveMax[Channel] = kNoMaximum;
        m_resultMin[Channel].fill(kNoMinimum);
        m_resultMax[Channel].fill(kNoMaximum);
    }
    // The extremes before the first value; any value replaces them.
    static constexpr float kNoMinimum = 9.999e13f;
    static constexpr float kNoMaximum = -9.999e13f;

    std::unique_ptr<TRaw> m_raw;
    TScanResultTable<TResult, kChannelCount, kSegmentCount, kGroupCount> m_results;
    std::array<std::array<TCombSet, kGroupCount>, kChannelCount> m_members;
    std::array<std::array<int32_t, kGroupCount>, kChannelCount> m_memberCounts{};
    std::array<bool, kChannelCount> m_dirty{};
    TScanSearchRanges m_ranges;
    int m_analyseKind = kNoKind;
    bool m_normalized = true;
    bool m_groupTotals = false;
    QStringList m_dataSources;
    int m_dataSource = 0;
    std::array<float, kChannelCount> m_curveMin{};
    std::array<float, kChannelCount> m_curveMax{};
    std::array<std::array<float, kResultKinds>, kChannelCount> m_resultMin{};
    std::array<std::array<float, kResultKinds>, kChannelCount> m_resultMax{};

private:
    TRecord &Self() { return static_cast<TRecord &>(*this); }
    // The channel's index from 0 after bringing it up to date.
    size_t ComputedChannel(int Channel, int Kind)
    {
        CheckChannel(Channel);
        Self().EnsureComputed(Channel, Kind);
        return size_t(Channel - 1);
    }
};
