#pragma once

#include "mfcommon/core/hardware/ampl_chan_rec.h"
#include "mfcommon/core/modes/mf_mode.h"
#include "mfcommon/core/record/scan_limits.h"
#include "mfcommon/core/record/scan_stim_block.h"
#include "mfcommon/core/signals/elec_config.h"

#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// Per channel (index 0..5) the buffers of segments 1..241 (index 0..240); an unselected
// channel holds empty ones.
using TSegmentBuffers = std::array<std::vector<float>, kScanSegments>;
using TChannelSegments = std::array<TSegmentBuffers, kScanChannels>;

// The buffer of channel 1..6 and segment 1..241; nullptr outside or when it holds none.
const float *SegmentBuffer(const TChannelSegments &Buffers, int Channel, int Segment);
float *SegmentBuffer(TChannelSegments &Buffers, int Channel, int Segment);

// One take of a recording: the extracted segment responses of every selected channel and the
// continuous bio signal as recorded (raw) and as the responses are extracted from (working).
struct TScanTake
{
    bool Valid = false;
    std::array<int32_t, kScanChannels> SegBufSize{}; // bytes of each segment buffer
    std::array<int32_t, kScanChannels> BioBufSize{}; // bytes of each bio buffer
    TChannelSegments Segments;
    std::array<std::vector<float>, kScanChannels> RawBio;
    std::array<std::vector<float>, kScanChannels> WorkBio;
};

// A selected channel in the channel list.
struct TScanChannelEntry
{
    QString Name;
    int Channel = 0; // 1..6
};

// What one multifocal recording produced before analysis: its settings, its takes with one
// response buffer per channel and segment, the average of the valid takes and per take the
// continuous bio signal. Buffers are sized by the lengths that the mode, the frame rate and the
// response window give; a size change reallocates them zero-filled and loses their contents,
// an unchanged size keeps them. Pointers into the buffers stay valid until the next resize.
class TScanRawData
{
public:
    static constexpr int kMaxCurveLength = 32768;
    static constexpr int kMaxBioLength = 1 << 24;
    static constexpr int kNameLength = 10;

    TScanRawData();
    ~TScanRawData();
    TScanRawData(const TScanRawData &) = delete;
    TScanRawData &operator=(const TScanRawData &) = delete;

    // Settings carried with the recording as they are.
    TScanFixation Fixation;
    TScanStimBlock StimBlock;
    int32_t SloScale = 0; // SCL_sc
    int32_t SloDx = 0;    // SCL_dx
    int32_t SloDy = 0;    // SCL_dy
    QString SloImageFolder;
    int32_t StimVersion = 0;
    int32_t ArtLvlMax = 0;
    int32_t ArtLvlMin = 0;
    bool AutoStart = false;
    int32_t RateSelect = 0;
    // Per segment the delay the stimulator reports, in hundredths of a frame.
    std::array<uint8_t, kScanSegments> TimeShifts{};
    bool ElecDataStored = false;
    TElecConfig ElecConfig;
    int32_t ArtifactLvl = 0;
    int32_t ArtifactCount = 0; // -1: unknown (a check loaded from the database)
    int32_t Electrode = 0;
    float MainsGain = 1.0f;
    // The time an imported recording was made (day count); 0 for a recording made now. Not
    // stored: the examination takes it as its creation time.
    double RecordedAt = 0;

    // Resolution index 0..6; raises ERangeError outside.
    void SetResolution(int Index);
    int GetResolution() const { return m_resolution; }
    int GetSegmentCount() const { return m_segmentCount; }
    int GetProposedCycles() const { return m_proposedCycles; }

    // A copy of the mode; the lengths follow it and every buffer is resized.
    void SetModeRecord(const TMfMode &Mode);
    const TMfMode &GetModeRecord() const { return m_mode; }
    uint32_t GetModeCode() const { return m_mode.Code; }
    // A cycle-coded mode recorded once per step runs three repetitions: step duration and
    // response window are tripled. The copy of the mode changes, not the mode table.
    void AdjustCyclicMode();

    // Ignored when equal, not above 0 or above 250 Hz.
    void SetSyncFreq(float Hz);
    float GetSyncFreq() const { return m_syncFreq; }
    void SetCTime(float Seconds);
    float GetCTime() const { return m_cTime; }
    // Ignored when equal or not above 0; renames the mains processing steps.
    void SetPowerFreq(float Hz);
    float GetPowerFreq() const { return m_powerFreq; }

    int GetPlotLen() const { return m_plotLen; }
    int GetRawLength() const { return m_rawLength; }
    int GetBioLength() const { return m_bioLength; }
    float GetSamplePeriod() const { return m_samplePeriod; }
    int GetSamplesPerFrame() const { return m_mode.SamplesPerFrame; }
    // Lengths that a stored check brings; the buffers follow.
    void SetStoredLengths(int RawLength, int BioLength);

    // Tables 1..4: cosine and sine of the mains frequency and of its double over the curve
    // length; empty when the mains frequency or the sample period is not above 0.
    const std::vector<float> &GetMainsTable(int Table) const;

    // Channels 1..6 are recorded when selected; records 7 and 8 are only carried.
    void SetChannelMask(uint32_t Mask);
    uint32_t GetChannelMask() const;
    bool IsChannelSelected(int Channel) const;
    void SelectChannel(int Channel);
    void DeselectChannel(int Channel);
    void SetChannelName(int Channel, const QString &Name);
    // Record 1..8; the selection of 1..6 follows their flags through SetChannelMask.
    const TAmplChanRec &GetChannelRecord(int Channel) const;
    void SetChannelRecords(const TAmplChanRecs &Records);
    // The range and corners of channel 1..8; nothing outside.
    void SetChannelSettings(int Channel, float VMax, float FLow, float FHigh);
    // Channel From's range and corners for channel Target.
    void TakeChannelSettings(int Target, int From)
    {
        const TAmplChanRec &from = GetChannelRecord(From);
        SetChannelSettings(Target, from.VMax, from.FLow, from.FHigh);
    }
    const TAmplChanRecs &GetChannelRecords() const { return m_channels; }
    void UpdateChannelList();
    const QList<TScanChannelEntry> &GetChannelList() const { return m_channelList; }
    int GetChannelCount() const { return int(m_channelList.size()); }
    QString GetChannelNamesText() const;
    float GetMaxChannelVoltage() const;

    // The first invalid take, else a new one; it becomes the current take.
    int AddTake();
    int GetCurrentTake();
    void SetCurrentTake(int Index);
    TChannelSegments &GetCurrentTakeData();
    void MarkCurrentTakeValid();
    void InvalidateTakes();
    int CountValidTakes() const;
    // Frees every take.
    void ClearTakes() { m_takes.clear(); }
    int GetTakeCount() const { return int(m_takes.size()); }
    // Take 0..count-1; EListError outside.
    TScanTake &GetTake(int Index);
    const TScanTake &GetTake(int Index) const;
    // The number of takes in the average, as a stored check brings it without takes.
    void SetAveragedTakes(int Count) { m_averagedTakes = Count; }
    int GetAveragedTakes() const { return m_averagedTakes; }

    // 0 = the average of the valid takes; n = take n alone. Stored only when the list holds
    // take n, else 0.
    void SetSelectedTake(int Take);
    int GetSelectedTake();
    // The selection as GetSelectedTake would store it.
    int ValidSelectedTake() const;
    // The buffers the analysis reads: the average, or the selected take's.
    const TChannelSegments &GetSelectedTakeData();
    const TChannelSegments &GetAverage() const { return m_average; }
    TChannelSegments &GetAverage() { return m_average; }
    // The average a formula channel reads and writes: raw length samples, null for an
    // unselected channel.
    float *SourceCurve(int Channel, int Segment) { return SegmentBuffer(m_average, Channel, Segment); }
    void RebuildAverage();

    // The raw or working bio signal of the current take for channel 1..6 (channel 1 outside);
    // nullptr for a channel that is not recorded.
    float *GetRawBio(int Channel);
    float *GetWorkBio(int Channel);

    // "On/Off/BG: " and the three colours; an on and off colour of 0 make the on colour white.
    QString GetStimColorsText();

    // The working bio of every valid take filtered by the named batch of filters.ini, or a copy
    // of the raw bio when there is no such batch.
    void GenerateFilteredBio(const QString &BatchName);
    void RestoreRawBio();

private:
    void RecomputeLengths();
    void RecomputeBioLength();
    void BuildMainsTables();
    void ReallocateBuffers();
    void SizeTake(TScanTake &Take) const;
    int SegBytes(int ChannelIndex) const;
    int BioBytes(int ChannelIndex) const;
    bool ValidChannel(int Channel) const { return Channel >= 1 && Channel <= kScanChannels; }
    // Raw bio into working bio for every valid take and selected channel.
    void CopyRawToWorkBio();

    int m_resolution = 4;
    int m_segmentCount = 61;
    int m_proposedCycles = 8;
    TMfMode m_mode;
    int m_rawLength = 0;
    int m_plotLen = 0;
    float m_powerFreq = 0;
    float m_syncFreq = 60;
    int m_currentTake = 0;
    int m_selectedTake = 0;
    int m_averagedTakes = 0;
    float m_cTime = 0.08f;
    float m_samplePeriod = 0;
    int m_bioLength = 0;
    std::array<int32_t, kScanChannels> m_avgSize{};
    TAmplChanRecs m_channels;
    std::vector<std::unique_ptr<TScanTake>> m_takes;
    TChannelSegments m_average;
    std::array<std::vector<float>, kMainsTables> m_mainsTables;
    QList<TScanChannelEntry> m_channelList;
};
