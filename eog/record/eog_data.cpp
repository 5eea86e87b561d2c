/*
 * Turns the program settings of an electro-oculogram record into tick, block and sample counts and
 * sizes the record's arrays to match. RecalcSizes is the centre: it checks the settings through
 * SettingsError, lets Derive do the arithmetic, stores the result in the object and zeroes the
 * arrays. Clear and ClearExamData end there as well. Changing a time or tick setting does not
 * touch the arrays until RecalcSizes runs, and that run discards the recorded values. The
 * remaining methods handle the packed adaptation times, the channel set-up and the light codes.
 */
#include "eog/record/eog_data.h"

#include "platform/delphi/delphi_math.h"
#include "platform/delphi/exceptions.h"

#include <algorithm>

namespace {

// The SO pause RecalcSizes keeps at least.
constexpr int32_t kMinSOPause = 10;

// Whole values go through int64_t because QString::number keeps six significant digits of a
// double: 1000000 would come out as 1e+06.
QString NumberText(double Value)
{
    return Value == double(int64_t(Value)) ? QString::number(int64_t(Value)) : QString::number(Value);
}

QString Outside(const char *Name, double Value, double Low, double High)
{
    return QStringLiteral("%1 %2 outside %3..%4")
        .arg(QLatin1String(Name), NumberText(Value), NumberText(Low), NumberText(High));
}

bool Within(double Value, double Low, double High)
{
    return Value >= Low && Value <= High; // false for NaN
}

struct TDerived
{
    int32_t TicksPerBlock = 0;
    int32_t BlocksPerMinute = 0;
    int32_t WholeTicksPerMinute = 0; // before the rounding down to whole blocks
    TEOGSizes Sizes;
};

// The sizes of a program inside the limits of SettingsError (no division by zero, no
// overflow there).
TDerived Derive(const TEOGProgram &P)
{
    TDerived d;
    TEOGSizes &s = d.Sizes;
    // Truncated, not rounded: 1.5 gives 1500 ms, but 0.7, stored slightly low as a float, gives
    // 699.
    s.TickMs = int32_t(Trunc(double(P.SaccadeTime) * 1000.0));
    const int32_t pause = std::max(P.SOPause, kMinSOPause);
    // With the default settings a 20 s pause leaves 40000 ms, and 40000 / 1500 gives 26 whole
    // ticks.
    s.TicksPerMinute = ((60 - pause) * 1000) / s.TickMs;
    d.WholeTicksPerMinute = s.TicksPerMinute;
    d.TicksPerBlock = P.TicksPerBlock;
    d.BlocksPerMinute = P.BlocksPerMinute;
    // TicksPerBlock leads unless it is 0; then BlocksPerMinute decides. 26 ticks at 5 per block
    // give 5 blocks a minute.
    if (d.TicksPerBlock == 0)
        d.TicksPerBlock = s.TicksPerMinute / d.BlocksPerMinute;
    else
        d.BlocksPerMinute = s.TicksPerMinute / d.TicksPerBlock;
    // A minute holds whole blocks only: 5 x 5 makes 25 ticks and the 26th is dropped. This must
    // precede the phase sizes, so that tick and block counts agree.
    s.TicksPerMinute = d.BlocksPerMinute * d.TicksPerBlock;
    s.DarkTicks = P.DarkTime * s.TicksPerMinute;
    s.LightTicks = P.LightTime * s.TicksPerMinute;
    s.FOTicksPerCycle = (P.CycleTime * 1000) / s.TickMs;
    s.FOTickCount = s.FOTicksPerCycle * P.Cycles;
    s.DarkBlocks = P.DarkTime * d.BlocksPerMinute;
    s.LightBlocks = P.LightTime * d.BlocksPerMinute;
    s.BlockCount = s.DarkBlocks + s.LightBlocks;
    // One tick more than both phases is reserved: 15 + 15 minutes at 25 ticks and 50 samples give
    // 751 x 50 = 37550. Without SO the raw arrays are empty, while ticks and blocks keep their
    // sizes.
    s.RawSampleCount = P.SOEnabled ? (s.DarkTicks + s.LightTicks + 1) * P.SamplesPerTick : 0;
    return d;
}

// A group of arrays of one length: reallocated when the length changes, zeroed in place
// otherwise.
template <typename T> void Resize(std::vector<T> &Array, int32_t Length)
{
    if (Array.size() != size_t(Length))
        Array.assign(size_t(Length), T{});
    else
        std::fill(Array.begin(), Array.end(), T{});
}

} // namespace

TEOGData::TEOGData(QObject *AOwner) : TUniData(AOwner)
{
    CheckType = QStringLiteral("EOG");
    ClearPatParams();
    SetPatParam(QStringLiteral("Electrodes"), QString(), 3);
    SetPatParam(QStringLiteral("Pupilsize"), QStringLiteral("not meas."), 3);
    SetPatParam(QStringLiteral("Dilated"), QStringLiteral("Yes"), 1);
    const char *const names[] = {"R", "L"};
    for (int n = 1; n <= 2; ++n) {
        TAmplChannel &c = Channel(n);
        c.Name = QLatin1String(names[n - 1]);
        c.Active = true;
        c.Range = 0.002f;
        c.HPass = 0.05f;
        c.LPass = 30;
    }
    DAdapt = 5;
    SetLAdapt(5);
    // Sizes the arrays too: during construction the virtual ClearExamData call resolves to this
    // class's version.
    TEOGData::Clear();
    AutoSmooth = 3;
    NRFilter = true;
    SpikeFilter = true;
    ProtocolFile.clear();
}

TEOGData::~TEOGData() = default;

void TEOGData::Clear()
{
    // Set before the base call, because that call reaches RecalcSizes, which replaces the 0 in
    // BlocksPerMinute.
    SamplesPerTick = 50;
    BlocksPerMinute = 0;
    TicksPerBlock = 5;
    TUniData::Clear();
}

void TEOGData::ClearExamData()
{
    TUniData::ClearExamData();
    RecalcSizes();
}

// The ranges are tested before Derive is called, since it divides by values taken from these
// settings. The first failure is the one reported.
QString TEOGData::SettingsError(bool Load) const
{
    using namespace EOGLimits;
    if (!Within(SaccadeTime, MinSaccadeTime, MaxSaccadeTime))
        return Outside("SaccadeTime", SaccadeTime, MinSaccadeTime, MaxSaccadeTime);
    if (!Within(SOPause, 0, MaxSOPause)) return Outside("SOPause", SOPause, 0, MaxSOPause);
    const struct
    {
        const char *Name;
        int Value;
    } minutes[] = {{"DarkTime", DarkTime},
                   {"LightTime", LightTime},
                   {"DAdapt", DAdapt},
                   {"LAdapt", GetLAdapt()},
                   {"LPAdapt", GetLPAdapt()}};
    for (const auto &m : minutes)
        if (!Within(m.Value, 0, MaxMinutes)) return Outside(m.Name, m.Value, 0, MaxMinutes);
    if (!Within(SamplesPerTick, 1, 1000)) return Outside("SamplesPerTick", SamplesPerTick, 1, 1000);
    if (!Within(TicksPerBlock, 0, 100)) return Outside("TicksPerBlock", TicksPerBlock, 0, 100);
    if (TicksPerBlock == 0 && !Within(BlocksPerMinute, 1, 120))
        return Outside("BlocksPerMinute", BlocksPerMinute, 1, 120) + QStringLiteral(" with TicksPerBlock 0");
    if (!Within(Cycles, 0, MaxCycles)) return Outside("Cycles", Cycles, 0, MaxCycles);
    if (!Within(CycleTime, MinCycleTime, MaxCycleTime))
        return Outside("CycleTime", CycleTime, MinCycleTime, MaxCycleTime);
    const TDerived d = Derive(*this);
    // Happens with TicksPerBlock 0 and more blocks than ticks: 26 / 30 = 0. The message needs the
    // unrounded count, as TicksPerMinute is 0 by now.
    if (d.TicksPerBlock < 1)
        return QStringLiteral("BlocksPerMinute %1 above %2 ticks a minute")
            .arg(BlocksPerMinute)
            .arg(d.WholeTicksPerMinute);
    // A block longer than a minute, such as 30 ticks where 26 fit, makes the SO sizes 0.
    // RecalcSizes checks without Load and accepts that.
    if (Load && SOEnabled && d.BlocksPerMinute < 1)
        return QStringLiteral("BlocksPerMinute 0 below 1 with SO: TicksPerBlock %1 above %2 ticks a minute")
            .arg(TicksPerBlock)
            .arg(d.WholeTicksPerMinute);
    return QString();
}

TEOGSizes TEOGData::DerivedSizes() const
{
    return Derive(*this).Sizes;
}

void TEOGData::RecalcSizes()
{
    Stored = false;
    ProtocolVersion = EOGVersion::Current;
    // Both corrections come before the check, so a time of 0 or a short pause is repaired rather
    // than refused. They stay in place even if the check throws.
    if (SaccadeTime == 0) SaccadeTime = 1.0f;
    if (SOPause < kMinSOPause) SOPause = kMinSOPause;
    const QString error = SettingsError();
    if (!error.isEmpty()) throw ERangeError(error);

    const TDerived d = Derive(*this);
    // Stored back, so later calls find a nonzero TicksPerBlock and derive BlocksPerMinute from it.
    TicksPerBlock = d.TicksPerBlock;
    BlocksPerMinute = d.BlocksPerMinute;
    static_cast<TEOGSizes &>(*this) = d.Sizes;

    for (auto *a : {&FOTickRight, &FOTickLeft, &FOCurveRight, &FOCurveLeft})
        Resize(*a, FOTickCount);
    for (auto *a : {&TickAmpRight, &TickAmpLeft})
        Resize(*a, DarkTicks + LightTicks);
    for (auto *a :
         {&BlockMedianRight, &BlockMedianLeft, &LowLevelRight, &LowLevelLeft, &HighLevelRight, &HighLevelLeft})
        Resize(*a, BlockCount);
    for (auto *a : {&BlockAmpRight, &BlockAmpLeft})
        Resize(*a, BlockCount);
    for (auto *a : {&RawRight, &RawLeft})
        Resize(*a, RawSampleCount);
    ReservedA = ReservedB = 0;
    ResultRight = ResultLeft = TEOGResult();
    // Found by an analysis of the data discarded here.
    DarkValidBlocks = LightValidBlocks = 0;
}

void TEOGData::SetLAdapt(int N)
{
    // Replaces the low 16 bits and keeps LPAdapt: 5 with LPAdapt 2 is 0x00020005. An N of -1 reads
    // back as 65535, which SettingsError refuses.
    AdaptTimes = int32_t((uint32_t(AdaptTimes) & 0xFFFF0000u) | (uint32_t(N) & 0xFFFFu));
}

void TEOGData::SetLPAdapt(int N)
{
    AdaptTimes = int32_t((uint32_t(AdaptTimes) & 0xFFFFu) | ((uint32_t(N) & 0xFFFFu) << 16));
}

int32_t TEOGData::BlockStartSample(int Block) const
{
    // With 50 samples a tick and 5 ticks a block, block 2 starts at sample 251, array index 250.
    return (Block - 1) * SamplesPerTick * TicksPerBlock + 1;
}

void TEOGData::ApplyChannelMapping(float Range, float HPass, float LPass)
{
    TAmplChannel &first = Channel(1);
    if (Range > 0) {
        first.Range = Range;
        first.HPass = HPass;
        first.LPass = LPass;
    }
    const int count = ChannelCount();
    // The left eye moves to the next channel and wraps round: of 4 channels, right 4 puts left on
    // 1.
    if (RightChannel == LeftChannel) LeftChannel = RightChannel % count + 1;
    for (int n = 1; n <= count; ++n) {
        TAmplChannel &c = Channel(n);
        // This copies the enabled state and name as well, so both are set afterwards.
        if (n > 1) c = first;
        c.Active = n == RightChannel || n == LeftChannel;
        c.Name = n == RightChannel  ? QStringLiteral("Right")
                 : n == LeftChannel ? QStringLiteral("Left")
                                    : QStringLiteral("(Off)");
    }
    RebuildChannelList();
}

void TEOGData::SetDilated(bool Dilated)
{
    BKLight = Dilated ? kLightD : kLightN;
    SetPatParamValue(QStringLiteral("Dilated"), Dilated ? QStringLiteral("Yes") : QStringLiteral("No"));
}

int TEOGData::GetLightCode() const
{
    const int i = LightIndex();
    // The halo counts in sixteens: code 3 with halo 2 gives 35.
    return G380Present ? LightCode[size_t(i)] + 16 * Halo[size_t(i)] : LightCode[size_t(i)];
}

void TEOGData::SetG380Light(uint8_t Code, uint8_t HaloCode)
{
    if (!G380Present) return;
    LightCode[size_t(LightIndex())] = Code;
    Halo[size_t(LightIndex())] = HaloCode;
}

bool TEOGData::IsStandardProgram() const
{
    // Matches anywhere in the name and in any case, as in My_STD_1.epf.
    return ProtocolFile.toLower().contains(QStringLiteral("std_"));
}

float TEOGData::GetFORatio(const TEOGResult &Result)
{
    // A freshly cleared result has a minimum of 0 and gives the ratio 0.
    if (Result.FOMin == 0) return 0;
    return static_cast<float>(double(Result.FOMax) / Result.FOMin);
}
