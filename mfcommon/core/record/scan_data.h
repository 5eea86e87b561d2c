#pragma once

#include "mfcommon/core/record/scan_dialog_record.h"
#include "mfcommon/core/record/scan_index_checks.h"
#include "mfcommon/core/record/scan_limits.h"
#include "mfcommon/core/record/scan_raw_data.h"
#include "mfcommon/core/record/scan_result.h"
#include "mfcommon/core/record/scan_results.h"
#include "mfcommon/core/record/scan_search_ranges.h"
#include "mfcommon/display/fieldmap/comb_types.h"
#include "records/exam/siro_data.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class TBlobReader;
class TBlobWriter;
class TSiroComb;
class TXProtocol;

// Groups of a channel: 1 all segments, 2..7 rings 1..6, 8..11 quadrants 1..4, 12 and 13 the
// neighbourhoods of the plots page, 14..21 user groups 1..8.
namespace ScanGroup {
inline constexpr int All = 1;
inline constexpr int FirstRing = 2;
inline constexpr int Rings = 6;
inline constexpr int FirstQuadrant = 8;
inline constexpr int Quadrants = 4;
inline constexpr int FirstUser = 14;
inline constexpr int Users = 8;
} // namespace ScanGroup

// The examination record of the multifocal program: the recording and the analysis of every
// recorded channel, one result per segment and per group. Results are computed lazily: edits
// mark a channel dirty and the next reader brings it up to date. Accessors raise ERangeError
// for a channel, segment, group or marker outside its range.
class TScanData : public TSIROdata, public TScanResults<TScanData, TScanResult, TScanRawData, kScanGroups>
{
public:
    static_assert(kChannelCount == kScanChannels && kSegmentCount == kScanSegments && kNoKind == kKindOff);
    // Wave values 1..3 are the sizes of the marker differences.
    static constexpr bool kAbsoluteWaveValues = true;
    static constexpr const char *kCheckType = "SCAN";
    static constexpr const char *kDataVersion = "3.15";

    explicit TScanData(QObject *AOwner = nullptr);
    ~TScanData() override;

    void Clear() override;
    // Every result back to the defaults of the current mode and curve length.
    void ResetAnalysis();
    // Takes over a finished recording: its settings and its valid takes (only the selected
    // one when the source has a selection). Its own raw data changes nothing.
    void AssignRawData(const TScanRawData &Source);
    // Computes channel Target from the named recorded channels; false when the formula does
    // not parse, names no channel or an unrecorded one, or the calculator refuses it.
    // A target that was not recorded stays unrecorded when the formula fails.
    bool AddFormulaChannel(int Target, const QString &Formula)
    {
        return ComputeFormulaChannel(Target, Formula, CurrentLength);
    }
    bool HasSameExamCode(TScanData *Other);
    bool IsNonVepMode() const;
    // "R" or "L" after the channel's name for a recorded mfERG channel, else "?".
    static QString GetEyeText(const TScanRawData &RawData, int Channel);
    // Square degrees of a segment from the view angle; 0 beyond the layouts' tables.
    float GetCombArea(int Segment) const;

    // The computing side: a channel brought up to date for a kind (kKindOff: markers and
    // groups only), and every response curve extracted anew.
    void EnsureComputed(int Channel, int Kind);
    // For a flicker mode with the averaged source, group 1 first gets markers from the raw
    // source, which the period estimate of the average needs.
    void RecalculateCurves();
    // Every segment curve of every recorded channel from the raw data; clears the processing
    // counters, since extraction discards earlier processing.
    void RecomputeSegments();
    void ExtractSegmentCurve(int Channel, int Segment);
    // Marks every recorded channel dirty and computes the default kinds.
    void RecalculateAll();
    // The default kinds of every recorded channel, without marking.
    void ComputeDefaultKinds();
    static constexpr std::array<int, 10> kDefaultKinds{0, 1, 2, 3, 4, 5, 6, 7, 10, 13};
    // The group curve as the area-weighted mean of its members, with RMS, mean area, member
    // count and markers.
    void ComputeGroup(int Channel, int Group);
    // Places marker 0..3 of a record in its search window (a manual marker keeps its sample).
    void SearchMarker(TScanResult &Record, int Marker);
    // The value of a kind for a record of the channel (Index -s: segment s, g: group g), also
    // stored in the record; the harmonic kinds store amplitude, phase and phase time together.
    float ComputeResult(TScanResult &Record, int Channel, int Kind, int Index);
    // The kind-18 value of a segment in percent: 0 outside the LED nonlinearity mode, -1 when
    // undefined.
    float GetNonLinearity(int Channel, int Segment);
    // Base frequency of the Fourier kinds in Hz.
    double BaseFrequency() const;
    // The search windows in samples, 1-based: StartA, StartB, StartC, EndA, EndB, EndC.
    const std::array<int32_t, 6> &GetSearchSamples() const { return m_searchSamples; }

    // Applies processing step 0..11 to every recorded channel and counts it.
    void ApplyProcessing(int Step);
    // The steps applied to the channel, for screens and printouts ("3* Smooth Invert").
    QString GetProcessingText(int Channel) const;

    // n < 0 fills the list for the mode; raises ERangeError for n beyond it.
    void SelectDataSource(int Index) override;
    uint8_t GetAnalyseKind() const { return uint8_t(m_analyseKind); }
    void SetAnalyseKind(uint8_t Kind);

    float CombWaveValue(const TScanResult &Result, int Type) const { return WaveValueOf(Result, Type); }
    int GetGroupCombCount(int Channel, int Group) const { return MemberCount(Channel, Group); }
    // Set by the group computation.
    void SetGroupCombCount(int Channel, int Group, int Count);
    // Of the current channel; 0 when no ring or quadrant holds the segment.
    int FindRingOfComb(int Segment) const;
    int FindQuadrantOfComb(int Segment) const;
    // The highest non-empty ring (kind 2), quadrant (8) or user group (14) of the current
    // channel; 0 otherwise.
    int GetGroupCountOfKind(int Kind) const;
    using TScanResults::SetSearchRanges;
    void SetSearchRanges(float StartA, float EndA, float StartB, float EndB, float StartC, float EndC, float Delta);
    float GetPowerFreq() const { return m_raw->GetPowerFreq(); }
    void SetPowerFreq(float Hz) { m_raw->SetPowerFreq(Hz); }

    int RecordingPlotLen() const override { return m_raw->GetPlotLen(); }

    int CurrentChannel = 0;
    bool BusyCursor = true;
    bool OldSokLayout = false;
    int CurrentLength = 0;
    std::array<uint8_t, kScanKinds> ValueTypes{};
    std::array<std::array<uint8_t, kProcessingSteps>, kScanChannels> ProcessingCounters{};
    std::array<std::array<uint8_t, kScanKinds>, kScanChannels> KindState{}; // 1 pending, 2 done
    std::array<QString, kScanChannels> ChannelFormula;
    bool ExtraFlag = false; // the normal-record flag, only stored and loaded
    // Channels the operator marked as normal channels, bit c - 1 for channel c; a new recording,
    // a load and a clear start without marks.
    uint8_t NormalChannelMask = 0;
    bool IsNormalChannel(int Channel) const
    {
        return Channel >= 1 && Channel <= kScanChannels && ((NormalChannelMask >> (Channel - 1)) & 1u) != 0;
    }
    // False when the channel's mark was already as asked (or the channel is out of range).
    bool SetNormalChannel(int Channel, bool On);
    std::array<uint16_t, kScanChannels> ChanBack{};
    TDateTime LastCalcTime = 0;

    // The check row of Scan.db, the summary of the examination grid and the header code.
    [[nodiscard]] bool WriteCheck(TDataSet &Checks) override;
    [[nodiscard]] bool ReadCheck(TDataSet &Checks) override;
    bool ShowCheckInfo(TDataSet &Examins, TDataSet &Checks, QStringList &MemoLines) override;
    bool HasCheckInfo(TDataSet &Examins, TDataSet &Checks, QStringList &MemoLines) override;
    QString GetExamCode() override;
    // One stored analysis record of StoredSize bytes (144, 156, 44, 42, or a tagged shorter
    // one) over Record, whose curve stays; raises Exception on any other layout.
    void LoadAnalyseData(TBlobReader &Stream, TScanResult &Record, int StoredSize);

    // The database export: the protocol document (the caller owns it) and the data stream.
    std::unique_ptr<TXProtocol> BuildProtocol();
    void WriteProtocolStream(QIODevice &Stream) override;
    void WriteDataStream(QIODevice &Stream) override;

    // The current kind's segment values of a channel as the reference of its eye, kind and
    // exam code; loading gives nothing without such a file or when it does not fit.
    void SaveTypicalCurves(int Channel);
    std::optional<std::vector<float>> LoadTypicalCurves(int Channel);
    QString TypicalCurveFileName(int Channel);
    // The harmonic amplitudes of every segment as text; Text stays as it was when a segment
    // has no data to give them.
    void GetResultText(QString &Text);

    static constexpr uint8_t kKindPending = 1;
    static constexpr uint8_t kKindDone = 2;

private:
    // Every analysis record back to its reset values over CurveLength samples, for a load.
    void ResetResultsForLoad(int CurveLength);
    void ReadBioChunks(const QByteArray &Blob, bool &CountersRead);
    void DoApplyProcessing(int Step);
    void ProcessSegment(int Step, int Channel, int Segment, const TSiroComb *Geometry, int CenterWeight, int RingWeight,
                        std::vector<std::vector<float>> &Scratch);
    void ConvertSearchWindows(int Length);
    void PlaceSegmentMarkers(int Channel, int Segment);
    void ComputeKind(int Channel, int Kind);
    bool ExtractFlickerAverage(int Channel, std::span<float> Curve, const std::vector<float> &Raw);
    int RingOfComb(int Channel, int Segment) const;
    std::array<int32_t, 6> m_searchSamples{};
    // Scratch of the computation, kept so that computing results allocates nothing.
    std::vector<double> m_vepWork;
    std::vector<double> m_groupSum;
    std::vector<float> m_meanFree;
};
