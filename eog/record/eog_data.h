#pragma once

#include "common/math/statistics.h"
#include "eog/record/uni_data.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TExtInifile;
class TXProtocol;

// Date-coded layout versions of the data BLOB (hexadecimal digits read as yyyymmdd).
namespace EOGVersion {
inline constexpr int32_t Current = 0x20180310;  // FO curves stored
inline constexpr int32_t Levels = 0x20090128;   // amplitudes from the raw levels
inline constexpr int32_t Analysed = 0x20090927; // stored analysis trusted on loading
} // namespace EOGVersion

// The program settings a record can be sized and run with (RecalcSizes refuses others).
namespace EOGLimits {
inline constexpr double MinSaccadeTime = 0.5; // seconds
inline constexpr double MaxSaccadeTime = 10;
inline constexpr int MaxSOPause = 59; // seconds
inline constexpr int MaxMinutes = 60; // of each phase and each adaptation
inline constexpr int MaxCycles = 100;
inline constexpr int MinCycleTime = 1; // seconds
inline constexpr int MaxCycleTime = 600;
} // namespace EOGLimits

// The per-eye results; 44 bytes in the BLOB, in this order.
struct TEOGResult
{
    float FOMin = 0;
    float FOMax = 0;
    float Reserved1 = 0;
    float ArdenRatio = 0;
    float Reserved2 = 0;
    float Reserved3 = 0;
    float PeakTime = 0;      // seconds from the light onset to the end of the peak block
    float Peak = 0;          // volts
    float Trough = 0;        // volts
    int32_t PeakIndex = 0;   // block
    int32_t TroughIndex = 0; // block

    bool operator==(const TEOGResult &) const = default;
};

enum class TEOGEye { Right, Left };

// Light D (for dilated pupils) and light N (non-dilated).
inline constexpr int kLightD = 0;
inline constexpr int kLightN = 1;

// The examination program: what the BLOB header, a program file and the controls carry.
struct TEOGProgram
{
    int32_t ProtocolVersion = EOGVersion::Current;
    float SaccadeTime = 1.5f; // seconds per tick
    int32_t SOPause = 20;     // seconds of every SO minute without saccades
    int32_t DarkTime = 15;    // recorded minutes
    int32_t LightTime = 15;
    int32_t DAdapt = 5;
    int32_t AdaptTimes = 5; // low half LAdapt, high half LPAdapt (minutes)
    bool SOEnabled = true;
    bool FOEnabled = true;
    int32_t Cycles = 12;
    int32_t CycleTime = 75; // seconds
    float Viewangle = 30;   // degrees
    bool ShowVoltagePerDegree = true;
    uint8_t Stim = 0;
    bool FixOnBreak = false;
    int32_t BKLight = kLightD;
    QString ProtocolFile;
    QString Short;
    bool NRFilter = true;
    bool SpikeFilter = true;
    int32_t AutoSmooth = 3;
    int32_t SmoothCount = 0;
    bool G380Present = false;
    int32_t IRState = 0;
    int32_t ARMin = 0;
    int32_t ARMax = 90;
    std::array<uint8_t, 2> LightCode{};
    std::array<uint8_t, 2> Halo{};
    std::array<QString, 2> LightName;
    int32_t RightChannel = 0;
    int32_t LeftChannel = 0;
    int32_t SamplesPerTick = 50;
    int32_t TicksPerBlock = 5;
    int32_t BlocksPerMinute = 0;
};

// The sizes RecalcSizes derives from a program (with its TicksPerBlock or BlocksPerMinute).
struct TEOGSizes
{
    int32_t TickMs = 0;
    int32_t TicksPerMinute = 0;
    int32_t DarkTicks = 0;
    int32_t LightTicks = 0;
    int32_t DarkBlocks = 0;
    int32_t LightBlocks = 0;
    int32_t BlockCount = 0;
    int32_t FOTicksPerCycle = 0;
    int32_t FOTickCount = 0;
    int32_t RawSampleCount = 0;
};

// The electro-oculogram examination: the program of the slow-oscillation run (SO, dark and
// light phase) and of the fast-oscillation run (FO), the values recorded tick by tick, the
// values derived per block, the raw signals of both eyes and the results per eye, stored in
// one BLOB. Arrays are indexed from 0 here; block, tick and sample numbers count from 1.
class TEOGData : public TUniData, public TEOGProgram, public TEOGSizes
{
public:
    explicit TEOGData(QObject *AOwner = nullptr);
    ~TEOGData() override;

    // Recorded by the run.
    std::vector<TIndexedValue> TickAmpRight, TickAmpLeft;         // DarkTicks + LightTicks
    std::vector<float> FOTickRight, FOTickLeft;                   // FOTickCount
    std::vector<TIndexedValue> BlockMedianRight, BlockMedianLeft; // BlockCount
    std::vector<float> RawRight, RawLeft;                         // RawSampleCount, volts
    // Derived (eog_analysis.cpp).
    std::vector<float> FOCurveRight, FOCurveLeft;                                          // FOTickCount
    std::vector<TIndexedValue> LowLevelRight, LowLevelLeft, HighLevelRight, HighLevelLeft; // BlockCount
    std::vector<float> BlockAmpRight, BlockAmpLeft;                                        // BlockCount: the SO curves
    int32_t DarkValidBlocks = 0;
    int32_t LightValidBlocks = 0;
    uint16_t ReservedA = 0;
    uint16_t ReservedB = 0;
    TEOGResult ResultRight, ResultLeft;

    void Clear() override;
    void ClearExamData() override;

    // Why the program cannot be sized, or empty. Load: also the checks of a stored header (an
    // SO run needs a block a minute).
    [[nodiscard]] QString SettingsError(bool Load = false) const;
    // The sizes RecalcSizes would set; only for a program without SettingsError.
    [[nodiscard]] TEOGSizes DerivedSizes() const;
    // Derived sizes and zeroed arrays for the current program; the record is not stored and
    // at the current layout version. Raises ERangeError with SettingsError's text (and changes
    // no size) for a program outside the limits.
    void RecalcSizes();

    int GetLAdapt() const { return AdaptTimes & 0xFFFF; }
    int GetLPAdapt() const { return (AdaptTimes >> 16) & 0xFFFF; }
    void SetLAdapt(int N);
    void SetLPAdapt(int N);
    // The first raw sample (1-based) of a block.
    int32_t BlockStartSample(int Block) const;
    // Range > 0: channel 1 takes the three values. The eyes' channels become the enabled ones
    // ("Right", "Left"), every other channel "(Off)", all with channel 1's settings.
    void ApplyChannelMapping(float Range, float HPass, float LPass);
    bool IsDilated() const { return BKLight == kLightD; }
    void SetDilated(bool Dilated);
    int GetLightCode() const;
    void SetG380Light(uint8_t Code, uint8_t HaloCode);
    bool IsStandardProgram() const;
    static float GetFORatio(const TEOGResult &Result);

    // The BLOB (eog_blob.cpp). Load raises Exception with the item, value and limit of what
    // does not fit; the program is then as before the load.
    bool LoadDataStream(QIODevice &Stream, int StepIndex) override;
    bool SaveDataStream(QIODevice &Stream, int StepIndex) override;
    // The examination data of the database XML export.
    void WriteDataStream(QIODevice &Stream) override;
    // Levels of data without raw levels: high = median / 2, low = -high.
    void LevelsFromMedians();

    // Program files (eog/program). A program name is a file name without a folder; the file
    // is looked up ignoring case, and a new one gets the name as given.
    // The profiles folder beside the program with a trailing "/", made when missing.
    static QString GetProfileDir();
    // The program file of a name, ".epf" appended unless the name ends in it (in any case);
    // empty for a name that is no plain file name.
    static QString GetProfileFileName(const QString &Name);
    // Raises Exception for a name that GetProfileFileName refuses.
    static std::unique_ptr<TExtInifile> OpenProfileIni(const QString &Name);
    // A missing file gives the defaults and a new file with the lights' keys (no file when
    // the folder cannot be written). Raises Exception for a refused name, EIniFileException
    // when a write that the file should take fails.
    void LoadProgram(const QString &Name);
    // A read-only file keeps its content. Raises as LoadProgram does.
    void SaveProgram(const QString &Name);
    // The program from the file, values outside the limits replaced by the defaults; the
    // recorded data are discarded. The caller keeps the ini.
    void ReadProtocolFile(TExtInifile &Ini);
    void WriteProtocolFile(TExtInifile &Ini);
    // The standard program for dilated or non-dilated pupils; the other settings stay.
    void SetDefaultProgram(bool Dilated);
    // Without parameters in the source the EOG parameters are defined.
    void ReadPatParams(const TCustomIniFile &Ini) override;
    void WritePatParams(TCustomIniFile &Ini) const;
    // The program as a protocol document, owned by the caller.
    std::unique_ptr<TXProtocol> WriteXmlProtocol() const;
    void WriteProtocolStream(QIODevice &Stream) override;
    // One line naming the runs and their times.
    QString GetProgramSummary() const;

    // The analysis (eog_analysis.cpp).
    // Scratch holds SamplesPerTick x TicksPerBlock pairs; the caller keeps it between blocks.
    void FindBlockLevels(const std::vector<float> &Raw, int Block, std::vector<TIndexedValue> &High,
                         std::vector<TIndexedValue> &Low, std::vector<TIndexedValue> &Scratch);
    void ReAnalyse();
    void ComputeSOCurves();
    void SmoothOnce();
    void CalcResults();
    // Block numbers outside 1..BlockCount give the value 0.
    void SetSOResult(TEOGEye Eye, int TroughBlock, int PeakBlock);

    std::vector<float> &BlockAmp(TEOGEye Eye) { return Eye == TEOGEye::Left ? BlockAmpLeft : BlockAmpRight; }
    TEOGResult &Result(TEOGEye Eye) { return Eye == TEOGEye::Left ? ResultLeft : ResultRight; }

private:
    void LoadBlob(const QByteArray &Bytes);
    // Levels from the raw signal: counts the blocks with data, fills the level arrays.
    void FindAllLevels();
    void AnalyseFO(TEOGResult &Res, const std::vector<float> &Ticks, std::vector<float> &Curve);
    // One smoothing pass over the dark and over the light part of both curves.
    void SmoothParts(float Tolerance, bool KeepRange);
    // After a re-analysis on loading: the SO results at the stored blocks.
    void ReevaluateStoredResults();
    int LightIndex() const { return BKLight == kLightD ? kLightD : kLightN; }
    // Both lights of the G380 Ganzfeld: one code and halo, named after the pupils.
    void SetG380Lights(uint8_t Code, uint8_t HaloCode);
    // Program values that would stop a run or divide by zero become the file defaults.
    void ReplaceUnusableSettings();
};
