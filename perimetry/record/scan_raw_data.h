#pragma once

#include "mfcommon/core/hardware/ampl_chan_rec.h"
#include "mfcommon/core/modes/mf_mode.h"
#include "mfcommon/core/record/scan_stim_block.h"
#include "mfcommon/core/signals/elec_config.h"

#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace perimetry {

inline constexpr int kChannels = 6;
inline constexpr int kSegments = 241;
inline constexpr int kGroups = 19;
inline constexpr int kProcessingSteps = 10;
// The processing steps by index.
enum : int {
    kStepSmooth,
    kStepMains,
    kStepMainsHarmonic,
    kStepDsp,
    kStepInvert,
    kStepMarkLow,
    kStepCheckPeaks,
    kStepBaseWave,
    kStepBaseWave1H,
    kStepVepFinder
};
static_assert(kStepVepFinder == 9);
inline constexpr float kMaxSyncFreq = 250;

using TCurves = std::array<std::array<std::vector<float>, kSegments>, kChannels>;

// A recorded channel of the channel list.
struct TChannelEntry
{
    QString Name;
    int Channel = 0; // 1..6
};

// The raw data of one perimetry recording: its settings, one take of segment curves per
// recorded channel and the averaged result curves, the bio buffers and the mains tables. The
// acquisition window fills it; the record takes it over.
class TScanRawData
{
public:
    static constexpr int kNameBytes = 10;

    TScanRawData();

    TScanFixation Fixation;
    TScanStimBlock StimBlock;
    bool ElecDataStored = false;
    TElecConfig ElecConfig;
    int32_t ArtifactLvl = 0;
    int32_t CycleCount = 0; // -1 after a load
    int32_t Electrode = 0;
    int16_t AverageCnt = 0;
    int32_t DataTake = 0; // 0: the analysis reads the averaged result curves
    float NotchFactor = 1.0f;

    void SetCurrentTake(int) {}
    int GetTakeCount() const { return 1; }
    void ResetAverages();
    // Adds the take curves of channel 1..6 with weight W into its result curves.
    void AddTakeToAverage(int Channel, int Weight, int Cycles);
    int16_t GetChannelAverages(int Channel) const;

    // ERangeError outside 1..6.
    std::vector<float> &GetBioBuffer(int Channel);
    int GetBioLength() const { return m_bioLength; }

    bool IsChannelSelected(int Channel) const;
    void SetChannelMask(uint32_t Mask);
    uint32_t GetChannelMask() const { return m_mask; }
    void SelectChannel(int Channel);
    void DeselectChannel(int Channel);
    void SetChannelName(int Channel, const QString &Name);
    const TAmplChanRec &GetChannelRecord(int Channel) const;
    TAmplChanRec &ChannelRecord(int Channel);
    // Channel From's enabled flag, range and band-pass for channel Target.
    void TakeChannelSettings(int Target, int From);
    const TAmplChanRecs &GetChannelRecords() const { return m_channels; }
    void SetChannelRecords(const TAmplChanRecs &Records);
    void UpdateChannelList();
    const QList<TChannelEntry> &GetChannelList() const { return m_channelList; }
    static QString EyePrefixedName(bool Right, const QString &Name);
    void SetEye(bool Right);

    // ERangeError outside 0..6.
    void SetResolution(int Index);
    int GetResolution() const { return m_resolution; }
    int GetSegmentCount() const { return m_segmentCount; }
    int GetProposedCycles() const { return m_proposedCycles; }

    void SetSyncFreq(float Hz);
    float GetSyncFreq() const { return m_syncFreq; }
    void SetCTime(float Seconds);
    float GetCTime() const { return m_cTime; }
    void SetModeRecord(const TMfMode &Mode);
    const TMfMode &GetModeRecord() const { return m_mode; }
    TMfMode &ModeRecord() { return m_mode; }
    uint32_t GetModeCode() const { return m_mode.Code; }
    void SetPowerLineFrequency(float Hz);
    float GetPowerLineFrequency() const { return m_powerFreq; }
    // A cyclic mode recorded once per step runs three repetitions.
    void Update();

    int GetAnalysisLength() const { return m_analysisLength; }
    int GetRawLength() const { return m_rawLength; }
    float GetSamplePeriod() const { return m_samplePeriod; }
    int GetSamplesPerFrame() const { return m_mode.SamplesPerFrame; }
    // Lengths that a stored check brings; the curves of recorded channels follow.
    void SetStoredLengths(int AnalysisLength, int RawLength);
    void SetSamplePeriod(float Seconds) { m_samplePeriod = Seconds; }
    // The timing a stored check brings, taken as it stands; the lengths follow from its blobs.
    void SetStoredTiming(float SyncFreq, float CTime)
    {
        m_syncFreq = SyncFreq;
        m_cTime = CTime;
    }

    // Tables 0..3: sine and cosine of the mains frequency, sine and cosine of its double.
    const std::vector<float> &GetMainsTable(int Table) const { return m_mainsTables[size_t(Table & 3)]; }
    void BuildMainsTables();

    // Channel 1..6, segment 1..241; nullptr outside or when there is no curve.
    std::vector<float> *TakeCurve(int Channel, int Segment);
    std::vector<float> *ResultCurve(int Channel, int Segment);
    // The curve the analysis reads (the data take's or the averaged one) with its raw length
    // samples, which a formula channel reads and writes; null without them.
    float *SourceCurve(int Channel, int Segment);
    const TCurves &TakeCurves() const { return m_take; }
    const TCurves &ResultCurves() const { return m_result; }

    // Copies everything a finished measurement carries.
    void CopyCurvesFrom(const TScanRawData &Source, int Channel);

private:
    void ApplySyncFreq(float Hz);
    void ResizeChannel(int Index);
    void ResizeBioBuffers();
    void UpdateProposedCycles();

    uint32_t m_mask = 0;
    int m_resolution = 2;
    int m_segmentCount = 19;
    TMfMode m_mode;
    int m_rawLength = 0;
    int m_analysisLength = 0;
    float m_powerFreq = 0;
    float m_syncFreq = 60;
    float m_cTime = 0.08f;
    float m_samplePeriod = 0;
    std::array<int16_t, kChannels> m_averages{};
    int m_proposedCycles = 2;
    std::array<std::vector<float>, kChannels> m_bio;
    int m_bioLength = 0;
    TAmplChanRecs m_channels;
    TCurves m_take;
    TCurves m_result;
    std::array<std::vector<float>, 4> m_mainsTables;
    QList<TChannelEntry> m_channelList;
};

// The names of the mains processing steps 1 and 2 ("50Hz", "100Hz" at 50 Hz).
QString MainsStepName(int Step);
// The name of processing step 0..9 as the filter tree, the "&Filters" menu and the processing
// text show it (steps 1 and 2 follow the mains frequency), and its description; empty outside.
QString ProcessingStepName(int Step);
QString ProcessingStepHint(int Step);

} // namespace perimetry
