#pragma once

#include "common/xml/ampl_channel_record.h"
#include "devices/nidlux/nidlux_settings.h"
#include "platform/delphi/tcolor.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TExtMemInifile;
class TPortData;
class TSpecAnalyze;
class TXProtocol;
class TZQStimSEP;
class TZQStimSEP5;
class TZQStimSEP100;

// The link of a point's latency or a value to the normal values: one entry for all curves, or
// one per curve 1..24 (ChanN[n-1]).
struct TExNormal
{
    static constexpr int MaxCurves = 24;
    bool Common = false;
    QString Normal;
    std::array<QString, MaxCurves> ChanN;
};

// An analysis point: a search window relative to the stimulus and what to look for in it.
struct TTestPoint
{
    bool Active = false;
    QString ID;
    float TMin = 0; // ms
    float TMax = 0; // ms
    uint8_t Op = 0; // 0 minimum, 1 maximum, 2 baseline, 3 onset
    TExNormal Normal;
    bool ShowInTable = false;
    uint8_t Sym = 0;
    int VRef = 0; // value 1..8 whose normals apply to the point's amplitude; 0 none
};

// A value calculated from points or other values.
struct TTestValue
{
    bool Active = false;
    QString ID;
    QString P1Ref; // "P" or "V" and a number
    QString P2Ref;
    uint8_t VOp = 0; // 0..19; 19 evaluates Formula
    TExNormal Normal;
    QString Formula;
    QString Unit; // empty means volts
};

// The acoustic stimulus.
struct TAEPSettings
{
    // Bits 0..11 noise amplitude, 12..23 pulse amplitude, 24 and 26 left side, 25 right side.
    int Program = 0;
    int CorrLen = 0; // speaker-ear distance in mm
    int Spare = 0;
};

// One step of the Ganzfeld's multistep mode.
struct TMultiStep
{
    QString Colour; // colour letter
    int Luminance = 0;
    bool Log = false;
    int Duration = 0;
};

// The fixation of a spot stimulus in the editor's 0..1 coordinates.
struct TFixationPos
{
    int Comb = 0;
    float X = 0;
    float Y = 0;
};

// One entry of the curve list: an active channel's name and number.
struct TCurveEntry
{
    QString Name;
    int Channel = 0;
};

// The sweep storage of one recorded channel. The vectors are empty for an inactive channel and
// hold SampleCount samples otherwise.
struct TStepChannel
{
    std::vector<float> RawAverage;               // running average of the accepted sweeps
    std::vector<float> Curve;                    // displayed curve, derived from RawAverage
    std::vector<std::vector<float>> SlotBuffers; // per-slot averages
    std::vector<int> SlotCounts;                 // sweeps in each slot
    int SweepCount = 0;
    int SavedSweepCount = 0; // put aside while the displayed curve is cleared
    int RejectCount = 0;
    bool Inverted = false;
};

// The settings and analysis tables of a step without a rule of their own, at their reset values.
struct TTestSetFields
{
    static constexpr int MaxChannels = 6; // recorded channels; amplifier channels 7 and 8 are only kept
    static constexpr int MaxAmplChannels = 8;
    static constexpr int MaxPoints = 12;
    static constexpr int MaxValues = 8;
    // Offline averaging keeps one slot per sweep, as many as the editor and the offline
    // averaging window handle.
    static constexpr int MaxSlots = 200;

    // Identity and state.
    QString FileName = QStringLiteral("TEMP.rpt");
    QString ShortName = QStringLiteral("clear");
    QString DescModifier;
    bool ValuesOutOfDate = false;
    bool AllowImpedanceTest = true;
    int RunAfterImp = 1;

    // Stimulus.
    float Delay = 0;
    int FlashProgram = 0;
    int FlipBackFrames = 0;
    int FlashOnTime = 100;
    int Flash2 = 0;
    int Flash3 = 0;
    uint16_t Seq_Mask = 0;
    uint16_t Seq_GrayFrames = 0;
    uint16_t Seq_PattFrames = 0;
    uint8_t ExtSrc = 0;
    uint8_t ExtOut = 0;
    int Distance = -1;   // mm
    int HalfHeight = -1; // mm
    int PatternSecs = 18000;
    bool CBFixDimEnbl = false;
    int CBFixDim = 1;
    int CBMod = 0;
    int CBAperture = 100;
    int PatternLocation = 0;
    int CRTZoom = 0;
    int HPFInt = 0;
    int PatH = 0;
    uint8_t SpotRes = 0;
    int Spot = 1;
    int SpotDist = 1;
    bool SpotEnum = false;
    bool SpotSDist = false;
    float FreeSpotX = 0;
    float FreeSpotY = 0;
    float FreeSpotRad = 50;
    int PattScaleL = 0;
    int PattScaleT = 0;
    int PattScaleS = 0;
    uint8_t FixType = 0;
    bool FixBlink = false;
    bool FixBold = false;
    int FixSize = 3;
    int FixComb = 0;
    float FixPosX = 0;
    float FixPosY = 0;
    TColor FXColor = clRed;
    TColor OnColor = clWhite;
    TColor OffColor = clBlack;
    TColor BKColor = 0x02808080; // grey: red, green and blue 128, with 2 in the top byte
    int Contrast = -1;
    QString Intensity;
    uint8_t G380Mode = 0;
    int FlickerFreq = 0;
    bool FlickerBG = false;
    std::array<int, 6> FlickerT{};
    std::array<QString, 6> FlickerC;
    int FullColFlash = 0;
    int FullColPulse = 0;
    std::array<int, 7> FullColBG{};
    std::array<int, 7> FullColFL{};
    std::array<int, 7> FullColBG2{};
    std::array<int, 7> FullColFL2{};
    std::array<bool, 10> MultiFlashUsed{};
    std::array<int, 10> MultiFlashProg{};
    std::array<int, 10> MultiFlashDist{};
    int LILSColor = 0;
    int LILSLuminance = 0;
    int LILSDuration = 0;
    bool LILSFix = false;
    int MStepCount = 0;
    std::array<TMultiStep, 10> MStep;
    int DarkIllumination = 0;
    bool GF_CameraIR = false;
    int BackLight = 0;
    QStringList BackLightNames{QStringLiteral("BackLight Off"), QStringLiteral("BackLight On")};
    TAEPSettings AEPSettings;
    bool CurrentTakeover = false;
    TNidluxSettings NidluxSettings;
    int ZPerc = 0;
    int ZFact = 0;
    int ZFrames = 0;
    int MDartSpeed = 0;

    // Recording, averaging and automation.
    int Averages = 1;
    int AvgMode = 1; // 1 AUTO, 2 OFFL, 3 REPT, 4 ALTE
    int Shadow = 0;
    float CorrWinFr = 0;
    float CorrWinTo = 0;
    int CorrThreshold = 80;
    bool ArtAbs = false;
    // 90 % of the channel's range, as the delivered programs have it.
    float ArtLvl = 0.9f;
    int ArtMinT = 0;
    int ArtMaxT = 0;
    int BlindsBefore = 0;
    int AutoSmooths = 0;
    QString AutoDSP;
    bool BaselineFlt = false;
    bool AllowBioWin = true;
    int AutoBioMode = 1;
    int AlarmMinutes = 0;
    bool AutoRange = false;
    bool Redlight = false;
    int IRCam = 0;
    QString ElecImg;
    int AudioChan = 0;
    int RecSplit = 0;
    int RecBoth = 0;
    bool RecVert = false;
    bool ClearBeforeStart = false;
    bool NextStepOnStop = false;
    bool SingleShots = false;
    int Pause = 0;
    int Reps = 0;
    float FFTFreqHigh = 100;
    std::array<TAmplChannel, MaxAmplChannels> AmplChannel;
    std::array<QString, MaxChannels> Impedance;
    std::array<QString, MaxChannels> RefImp;
    std::array<QString, MaxChannels> ChanComment;
    std::vector<TCurveEntry> CurveList;

    // Analysis.
    std::array<TTestPoint, MaxPoints> Point;
    std::array<TTestValue, MaxValues> Value;
    std::array<std::array<float, MaxValues>, MaxChannels> Values{};
    std::array<std::array<int, MaxPoints>, MaxChannels> Markers{};
    std::array<std::array<bool, MaxPoints>, MaxChannels> ManualMarker{};
    bool SpectrumValid = false;
    int SmoothPasses = 0;
};

// One step of a full-field examination program: the stimulus with its stimulator settings, the
// recording, averaging and rejection settings, the amplifier channels, the automation flags,
// the analysis points and values, and while an examination runs or is reviewed, the channels'
// averages, slots, markers and values. The record owns its steps; every setting with a rule
// changes through its setter.
//
// Channels, points and values are numbered from 1 in every call, as the operator sees them;
// the arrays hold number n at index n-1.
//
// Reading a step file of a live record may create contrast.ini and contrast.xml in the base
// folder (the intensity list made from the default contrasts), and adds ZQSEP/TriggerEdge01 and,
// for spot stimuli, the CRT zoom key to diroduro.ini when they are missing: those are
// read-or-add settings of the system configuration.
class TTestSet : public TTestSetFields
{
public:
    static constexpr int MaxChannelNameLength = 10;
    static constexpr int DefaultSampleCountAtReset = 512;

    // Raises Exception "step: no container assigned" without an owner: the reset needs the
    // owner's channel count.
    explicit TTestSet(TPortData *Owner);
    ~TTestSet();
    TTestSet(const TTestSet &) = delete;
    TTestSet &operator=(const TTestSet &) = delete;

    void Reset();

    TPortData *Owner() const { return m_owner; }

    // Accessors.
    int GetChannelCount() const;
    int GetCurveCount() const { return int(CurveList.size()); }
    // ERangeError outside 1 .. GetCurveCount().
    int GetCurveChannel(int N) const;
    bool IsChannelActive(int C) const;
    int GetChannelMask() const;
    int GetAverageCount(int C) const;
    bool HasAverages() const;
    void SetChannelName(int C, const QString &Name);
    void BuildCurveList();
    void UpdateChannels();

    // Timing.
    float PlotTime() const { return m_plotTime; }
    float ClearTime() const { return m_clearTime; }
    float PreTrigger() const { return m_preTrigger; }
    float StimRate() const { return m_stimRate; }
    int FlashFrames() const { return m_flashFrames; }
    void SetPlotTime(float T);
    void SetClearTime(float T);
    void SetPreTrigger(float T);
    float GetPreTrigger();
    int GetPreTriggerParam() const;
    float GetTimeOffset() const { return m_preTrigger + Delay; }
    void SetStimRate(float R);
    float GetStimPeriod() const { return 1.0f / m_stimRate; }
    bool IsSteadyState() const;
    void SetFlipBackFrames(int N) { FlipBackFrames = N; }
    void SetFlashFrames(int N);

    // Samples.
    int SampleCount() const { return m_sampleCount; }
    int PSlots() const { return m_slots; }
    int AllocatedSlots() const { return m_allocatedSlots; }
    float GetSampleRate() const;
    float GetSampleInterval() const;
    float SampleToTime(int N) const;
    int TimeToSample(float T) const;
    int DefaultSampleCount(float T) const;
    void SetSampleCount(int N);
    void SetSlotCount(int N);

    // Stimulus.
    int StimDevice() const { return m_stimDevice; }
    int PatternIndex() const { return m_patternIndex; }
    uint8_t StimCode() const { return m_stimCode; }
    void SetStimDevice(int N);
    void SetPatternIndex(int I);
    void SetStimCode(uint8_t C) { m_stimCode = C; }
    bool IsFrameLocked() const;
    bool IsGreyStimulus() const;
    float GetSpatialFrequency() const;
    int VisualAngleToPixels(float AngleSecs, int HalfHeightPixels) const;
    void GetFixation(TFixationPos &Fixation) const;
    void SetFixation(const TFixationPos &Fixation);
    float GetAEPCorrectionTime();
    int GetAEPCorrectionSamples();
    void ChangeSEPCurrent(int N);
    TZQStimSEP5 &SEP5() const { return *m_sep5; }
    TZQStimSEP100 &SEP100() const { return *m_sep100; }

    // Groups, points and values.
    int GroupNo() const { return m_groupNo; }
    void SetGroupIndex(int G);
    void SetGroup(int G);
    int NumPoints() const { return m_numPoints; }
    int MajorPoint() const { return m_majorPoint; }
    int NumValues() const { return m_numValues; }
    void SetNumPoints(int N);
    void SetMajorPoint(int P);
    void SetNumValues(int N);

    // Markers and values; C is a channel, P a point, V a value.
    void AutoSetMarkers();
    void FindMarker(int P, int C);
    // The median of the first samples after the stimulus, and in Sample the sample holding it.
    float GetOnsetBaseline(int C, int &Sample) const;
    float GetPointAmplitude(int C, int P) const;
    // Seconds after the stimulus.
    float GetPointLatency(int C, int P) const;
    int CountTablePoints(int N) const;
    // Recomputes all values first when they are out of date.
    float GetValue(int C, int V);
    void RecalcValues();
    float ComputeValue(int C, int V, bool FirstPass);
    // Value operations 5..13 from the spectrum of channel C, the phases in Mode (0 radians,
    // 1 degrees, 2 seconds); 0 without a spectrum.
    float GetSpectrumValue(int C, int Operation, int Mode) const;

    // Averages. Channels outside 1..6 are ignored.
    void AllocateBuffers(int N);
    // Sweep holds SampleCount() samples.
    void AddSweep(int C, const float *Sweep);
    void ClearChannelAverage(int C, int DropSlot, bool Full);
    void ClearAverages(int DropSlot);
    void ClearChannelCurve(int C);
    // Selection[k-1] chooses slot k; missing entries count as not chosen.
    void SetChannelAverage(int C, const std::vector<bool> &Selection);
    // C = 0: every channel.
    void ApplyAutoFilters(int C);
    // What ApplyAutoFilters(0) gives, rebuilding only the displayed averages that may differ
    // from it: those whose running average changed (bit c - 1 of ChangedMask), inverted ones,
    // ones cleared for display, and all after a smoothing of their own.
    void RefreshAutoFilters(uint32_t ChangedMask);
    void SmoothAverages(int Width);
    void InvertChannel(int C);
    bool IsChannelInverted(int C) const;
    void ClearManualMarkers(int C);
    // nullptr outside 1..6.
    TStepChannel *Channel(int C);
    const TStepChannel *Channel(int C) const;
    // nullptr for an inactive channel or outside 1..6.
    float *RawAverage(int C);
    float *Curve(int C);
    const float *Curve(int C) const;
    TSpecAnalyze *Spectrum(int C) const;
    void SetSpectrum(int C, std::unique_ptr<TSpecAnalyze> Spectrum);

    // The step file (see the class comment for the files a read may touch). False when the file
    // does not exist; the step is then unchanged.
    [[nodiscard]] bool LoadFromFile(const QString &Path);
    // False, with the step unchanged, for a file without a section Common. Only a file that was
    // read is written back for WriteBackAfterRead.
    [[nodiscard]] bool ReadFromIni(TExtMemInifile &Ini);
    // Replaces the file as a whole, so a failed write leaves the old one in place.
    [[nodiscard]] bool SaveToFile(const QString &Path);
    // The step as an ini text for Path, not yet written; nullptr after the error message when
    // it could not be built.
    std::unique_ptr<TExtMemInifile> WriteToIni(const QString &Path);
    // Saves a modified step to its file when Write is set, then frees it.
    static void SaveAndFree(std::unique_ptr<TTestSet> Step, bool Write);

    // The step's node of the examination protocol; every child is found or added by name.
    void WriteXml(TXProtocol &Protocol, TXmlElement StepNode);
    static void WriteNormalLinkXml(TXmlElement Node, const TExNormal &Link);

    // The one-line stimulus text of lists, printouts and exports.
    QString GetStimulusDescription() const;
    // PatternSecs as degrees and minutes, such as 0°48'.
    QString GetCheckSizeText() const;
    // ", ", "Fix On, " with a fixation mark, and the name of the backlight setting.
    QString GetBackLightSuffix() const;

    bool Modified() const { return m_modified; }

    // The viewing distance and screen height of the system configuration, as a step file
    // without them gets: a step that no file set up still draws its checks in their size.
    void UseConfiguredGeometry();

    int StepNo = 0; // position in the program, kept by the record
    bool IsCalculated = false;
    bool WriteBackAfterRead = false;

private:
    // One monitor frame in seconds at the owner's frame frequency.
    double FrameTime() const;
    bool UsbSampleCap(int &N) const;
    TZQStimSEP &SEPOfStep() const;
    void ClearStepResults(int DropSlot);
    void FilterChannel(TStepChannel &Channel, int DspIndex);
    // The displayed averages of the channels in Mask (bit c - 1) from their running averages.
    void RebuildCurves(uint32_t Mask);
    int SampleAfterStimulus(float T) const;
    int PhaseMode() const;

    // The step file's reader in the order its setters need, and its writer.
    void ReadCommonSection(const TExtMemInifile &Ini);
    void ReadChannelSections(const TExtMemInifile &Ini);
    void ReadAveraging(const TExtMemInifile &Ini);
    void ReadRecording(const TExtMemInifile &Ini);
    void ReadStimulusDevice(const TExtMemInifile &Ini);
    void ReadStimulusModules(TExtMemInifile &Ini);
    void ReadMonitorSettings(const TExtMemInifile &Ini);
    void ReadGeometry(const TExtMemInifile &Ini);
    void ReadSpot(const TExtMemInifile &Ini);
    void ReadColours(const TExtMemInifile &Ini);
    void ReadGanzfeld(const TExtMemInifile &Ini);
    void ReadBackLight(const TExtMemInifile &Ini);
    void ReadPointsAndValues(const TExtMemInifile &Ini);
    void ReadPatientDefaults(const TExtMemInifile &Ini);
    // Value held to the editor's range Min..Max; a value outside it keeps the editor's message
    // for the operator.
    int InEditorRange(int Value, int Min, int Max, const char *Title);
    void WriteSections(TExtMemInifile &Ini);
    void WriteStimulusSections(TExtMemInifile &Ini);
    void WriteGanzfeldSections(TExtMemInifile &Ini) const;
    void WritePointsAndValues(TExtMemInifile &Ini) const;
    void WriteStimulatorXml(TXmlElement Stimulator);
    void WriteGanzfeldXml(TXmlElement Stimulator) const;
    void WritePointsXml(TXmlElement Stimulator) const;
    QString PatternStimulusText() const;
    QString GanzfeldText() const;

    TPortData *m_owner = nullptr;
    std::unique_ptr<TZQStimSEP5> m_sep5;
    std::unique_ptr<TZQStimSEP100> m_sep100;
    std::array<TStepChannel, MaxChannels> m_channels;
    std::array<std::unique_ptr<TSpecAnalyze>, MaxChannels> m_spectra;
    int m_groupNo = 0;
    bool m_modified = false;
    int m_stimDevice = 0;
    int m_patternIndex = 0;
    uint8_t m_stimCode = 0;
    float m_stimRate = 1;
    float m_preTrigger = 0;
    int m_flashFrames = 0;
    float m_plotTime = 0.5f;
    float m_clearTime = 0;
    int m_sampleCount = 0;
    int m_slots = 1;
    int m_allocatedSlots = 0;
    int m_numPoints = MaxPoints;
    int m_majorPoint = 0;
    int m_numValues = MaxValues;
    QStringList m_rangeMessages; // of the file being read
};
