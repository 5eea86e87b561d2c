#pragma once

#include "mfcommon/core/record/channel_formula_record.h"
#include "mfcommon/core/record/scan_dialog_record.h"
#include "mfcommon/core/record/scan_results.h"
#include "mfcommon/core/record/scan_search_ranges.h"
#include "mfcommon/core/signals/curve_signals.h"
#include "mfcommon/display/fieldmap/comb_types.h"
#include "perimetry/record/scan_raw_data.h"
#include "perimetry/record/scan_result.h"
#include "platform/delphi/tcolor.h"
#include "records/exam/siro_data.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace perimetry {

inline constexpr const char *kRecordVersion = "3.15";

using TSearchRanges = TScanSearchRanges;

// The perimetry examination: one recording of up to six channels, its analysis curves per
// segment and group with markers and results, computed lazily per channel. Every accessor
// checks its indices first and raises ERangeError with the index's own text. The shared
// dialogs of the multifocal windows reach it through their record interface.
class TScanData : public TSIROdata,
                  public TScanResults<TScanData, TScanResult, TScanRawData, kGroups>,
                  public TChannelFormulaRecord
{
public:
    static_assert(kChannelCount == kChannels && kSegmentCount == kSegments && kNoKind == kKindNone);
    // Wave values 1..3 keep the sign of the marker differences.
    static constexpr bool kAbsoluteWaveValues = false;
    static constexpr uint8_t kKindWanted = 1;
    static constexpr uint8_t kKindComputed = 2;

    explicit TScanData(QObject *AOwner = nullptr);
    ~TScanData() override;

    // Kept for the analysis window and the processing steps.
    bool BusyCursor = true;
    std::array<uint8_t, kKindCount> AnalysisTypeChoice{};
    std::array<std::array<uint8_t, kProcessingSteps>, kChannels> ProcessingCounts{};
    std::array<std::array<uint8_t, kKindCount>, kChannels> KindState{};
    std::array<QString, kChannels> Formula;
    std::array<uint16_t, kChannels> ElectrodeMask{};
    bool IsNormal = false;
    std::array<std::array<float, kSegments>, kChannels> Snr{};
    std::array<int32_t, kSegments> BestChannel{};
    bool BestOfDone = false;
    int32_t BestOfChannel = 0;
    // The channels drawn behind each channel (bit k-1 = channel k), kept while the record lives.
    std::array<uint16_t, kChannels> ChanBack{};
    int CurrentChannel = 0;
    bool Halved = false;

    void Clear() override;
    [[nodiscard]] bool ReadCheck(TDataSet &Checks) override;
    [[nodiscard]] bool WriteCheck(TDataSet &Checks) override;
    bool ShowCheckInfo(TDataSet &Patients, TDataSet &Checks, QStringList &MemoLines) override;
    bool HasCheckInfo(TDataSet &Patients, TDataSet &Checks, QStringList &MemoLines) override;
    void ResetAnalysis();
    void AssignRawData(const TScanRawData &Source);

    // Curves.
    void BuildCombCurve(int Channel, int Segment);
    void RebuildCurves();
    void RestoreCurves();
    // What an export names the groups and analysis kinds by: "Sum", "Ring 1".."Ring 6",
    // "Quadrant 1".."Quadrant 4", "Group 1".."Group 8"; the kind names of the kind table.
    static QStringList GetGroupNames();
    static QStringList GetKindNames();
    void SelectDataSource(int Index) override;

    // Computation.
    void EnsureComputed(int Channel, int Kind);
    void ComputeStandardKinds();
    void RecalculateAll();
    float ComputeNonLinearity(int Channel, int Segment);
    double GetKindFrequency(int Kind) const;
    bool IsNonVepMode() const;
    static TColor GetGroupColor(int N);

    // Processing steps 0..9 on every segment curve of every recorded channel; the channels'
    // counts of the step follow (step 4 toggles, the others stop at 255).
    void DoApplyProcessing(int Step);
    void ApplyProcessing(int Step) { DoApplyProcessing(Step); }
    void SmoothCurves() { DoApplyProcessing(kStepSmooth); }
    void FilterMains() { DoApplyProcessing(kStepMains); }
    void FilterMainsHarmonic() { DoApplyProcessing(kStepMainsHarmonic); }
    // The FIR filter in effect (FirInit); "NSP-Error: ..." from the library.
    void ApplyDspResult() { DoApplyProcessing(kStepDsp); }
    void InvertCurves() { DoApplyProcessing(kStepInvert); }
    void ApplyProcessingToComb(int Step, int Channel, int Segment);
    // The steps applied to the channel, such as "2*Smooth 50Hz Mark<20%".
    QString GetProcessingText(int Channel) const;
    // Creates or refreshes (Make) or removes the best-of channel, the recorded channel that
    // holds per segment the curve of the channel with the best signal-to-noise value; true
    // when one exists afterwards.
    bool ComputeBestOf(bool Make);
    // Computes channel Target from a formula over recorded channels; false changes no curve of
    // another channel.
    bool AddFormulaChannel(int Target, const QString &Formula) override
    {
        return ComputeFormulaChannel(Target, Formula, m_raw->GetAnalysisLength());
    }
    // The channel editor's view of the recording.
    QString FormulaChannelName(int Channel) const override { return RawData().GetChannelRecord(Channel).Name; }
    void SetFormulaChannelName(int Channel, const QString &Name) override { RawData().SetChannelName(Channel, Name); }
    bool FormulaChannelRecorded(int Channel) const override { return RawData().IsChannelSelected(Channel); }
    void RemoveFormulaChannel(int Channel) override { RawData().DeselectChannel(Channel); }
    QString &ChannelFormulaText(int Channel) override { return Formula[size_t(std::clamp(Channel, 1, kChannels) - 1)]; }
    uint16_t &ChannelBackground(int Channel) override
    {
        return ChanBack[size_t(std::clamp(Channel, 1, kChannels) - 1)];
    }
    // The DFT and non-linearity results as text; Text stays as it was when a segment lacks
    // the samples of the ratio mode.
    void GetResultText(QString &Text);

    // The accessors under the names of this program.
    uint8_t GetCombMarkerMode(int Channel, int Segment, int M) { return GetCombMarkerKind(Channel, Segment, M); }
    // The value before the marker number.
    void SetCombMarker(int Channel, int Segment, TCombMarker Value, int M)
    {
        TScanResults::SetCombMarker(Channel, Segment, M, Value);
    }
    void SetGroupMarker(int Channel, int Group, TCombMarker Value, int M)
    {
        TScanResults::SetGroupMarker(Channel, Group, M, Value);
    }
    void SetCombArea(int Channel, int Segment, float Area) { SetCombValue(Channel, Segment, Area); }
    float GetCombArea(int Channel, int Segment) { return GetCombValue(Channel, Segment); }
    // Mean member area, times the member count when group totals are on.
    float GetGroupNormFactor(int Channel, int Group) { return GetGroupValue(Channel, Group); }
    int GetGroupCombCount(int Channel, int Group);

    // Settings.
    void SetAnalyseKind(int Kind);
    int GetAnalyseKind() const { return m_analyseKind; }
    float GetPowerLineFrequency() const { return m_raw->GetPowerLineFrequency(); }
    void SetPowerLineFrequency(float Hz) { m_raw->SetPowerLineFrequency(Hz); }
    int GetCurveLength() const { return m_curveLength; }

    // The shared dialogs' view of the recording; a curve is the recording's analysis length.
    int RecordingPlotLen() const override { return m_raw->GetAnalysisLength(); }

private:
    void RebuildDataSources();
    void BuildFlickerAverage(int Channel, const std::vector<float> &Raw, std::vector<float> &Out);
    void ComputeWindows(int Length);
    void ComputeGroup(int Channel, int Group);
    void SearchMarker(TScanResult &Record, int Marker);
    void ComputeResult(TScanResult &Record, int Channel, int Kind, int Group);
    bool GroupHasMember(int Channel, int Group, int Segment) const;

    void ReadChecked(TDataSet &Checks, QString &Position);
    // Harmonics 1..3 of both parts of a ratio-mode raw curve (g = analysis length div RepCount
    // samples each, from sample 1 and from the analysis length on); false without the samples.
    bool RatioHarmonics(int Channel, int Segment, std::array<double, 4> &U, std::array<double, 4> &W) const;
    // The non-linearity ratio R of those harmonics; 0 when it is not defined.
    static double NonLinearityRatio(const std::array<double, 4> &U, const std::array<double, 4> &W);

    // The channels the best-of computation works on: the best-of channel (0 for none), the
    // lowest unrecorded channel (0 for none) and the other recorded channels in order.
    struct TBestOfChannels
    {
        int Best = 0;
        int Free = 0;
        std::vector<int> Sources;
    };
    TBestOfChannels ClassifyBestOf() const;
    // The SNR table and the best channel per segment from the averaged raw curves of the
    // sources; with CopyCurves the winners' raw curves go into the best-of channel.
    void ComputeBestOfSnr(const TBestOfChannels &Channels, bool CopyCurves);
    // A loaded best-of record has its SNR values and source channels again.
    void RestoreBestOfState();

    std::array<int, 6> m_window{}; // start and end sample of a, b, c
    int m_curveLength = 0;
    std::vector<double> m_vepWork;
    // Kinds 7, 10 and 13 weigh every curve of the record's length alike.
    std::array<TSineTable, 3> m_sineTables;
    // The median of the curve whose markers are being searched; the curve does not change
    // between its searches.
    const TScanResult *m_medianOf = nullptr;
    double m_median = 0;
    std::vector<float> m_work;
};

} // namespace perimetry
