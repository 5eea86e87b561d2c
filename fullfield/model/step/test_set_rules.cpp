// The limits and derived quantities of a step's settings.

#include "fullfield/model/step/test_set.h"

#include "common/config/general_data.h"
#include "common/config/hardware_config.h"
#include "common/convert/unit_convert.h"
#include "common/ini/ext_inifile.h"
#include "common/stimdevs/stim_devs.h"
#include "common/stimdevs/stim_patterns.h"
#include "devices/stimulus/stim_sep.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/step_limits.h"
#include "platform/delphi/delphi_math.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Clamps, quantises and derives a step's settings. The plot time leads: changing it picks a new
// sample count, drops a pretrigger that no longer fits and resets the correction window. The
// stimulus code, set by SetStimDevice or SetPatternIndex, decides how a pretrigger is stored and
// encoded, while the device decides whether the rate is locked to frames. Both quantisations use
// FrameTime, so they follow the monitor frequency known when the setter runs. The time and sample
// conversions share one 1-based numbering in which the first and last samples lie on the ends of
// the sweep.
constexpr float kPreTriggerMargin = 0.005f; // s kept free at the end of the sweep
constexpr int kMaxPreTriggerFrames = 20;
// In milliseconds this is 230, one below kPreTriggerFrameBase, so a Ganzfeld time cannot be taken
// for a frame count.
constexpr float kMaxGanzfeldPreTrigger = 0.23f; // s
// The stimulation computer reads pattern pretriggers of this value and above as frame counts.
constexpr int kPreTriggerFrameBase = 231;
constexpr double kSteadyStatePeriods = 2.001;
constexpr int kMaxFlashFrames = 50;
constexpr int kMaxAEPDistance = 1000; // mm
constexpr uint8_t kHandPatternCode = 46;
constexpr uint8_t kSEP5Code = 60;
// Sample-rate limits: channel 1 may be a fast channel; the others are not.
constexpr double kFastChannelRate = 100000;
constexpr double kSlowChannelRate = 12500;
constexpr int kDefaultConvCount = 256;
constexpr int kDefaultHalfHeight = 120; // mm
constexpr int kNoScreenHeight = -1;

bool IsGanzfeldCode(int Code)
{
    return Code >= 20 && Code <= 29;
}

bool IsExternalTriggerCode(int Code)
{
    return Code >= 40 && Code <= 42;
}

// Codes whose pretrigger the stimulation computer counts in frames.
bool IsFramePreTriggerCode(int Code)
{
    return Code >= 1 && Code <= 9;
}

} // namespace

// Seconds per frame. The fallback keeps the result above zero, because callers divide by it.
double TTestSet::FrameTime() const
{
    const double frequency = m_owner ? m_owner->FrameFrequency() : 0;
    // Before the monitor's frequency is known the rates are quantised against 1 Hz.
    return frequency > 0 ? 1.0 / frequency : 1.0;
}

// Lowers N to the logger's limit and returns true if it had to: with a limit of 256, 1024 becomes
// 256. Steps whose owner is marked Stored keep their count.
bool TTestSet::UsbSampleCap(int &N) const
{
    const TGeneralData &config = GeneralData();
    if (config.AduKind != TAduKind::UsbLogger || (m_owner && m_owner->Stored)) return false;
    const int cap = config.SysIni ? config.SysIni->ReadInteger(QStringLiteral("USB-LX"), QStringLiteral("ConvCount"),
                                                               kDefaultConvCount)
                                  : kDefaultConvCount;
    if (N <= cap) return false;
    N = cap;
    return true;
}

void TTestSet::SetPlotTime(float T)
{
    if (T == m_plotTime) return;
    m_plotTime = std::clamp(T, StepLimits::MinPlotTime, StepLimits::MaxPlotTime);
    // A count of -1 asks for the default, which is worked out from m_plotTime, so the new time
    // must already be set.
    SetSampleCount(-1);
    // A pretrigger longer than the new sweep is dropped, not shortened.
    if (m_preTrigger > m_plotTime) m_preTrigger = 0;
    m_modified = true;
    CorrWinFr = 0;
    CorrWinTo = m_plotTime;
}

// The upper limit is half the current sweep, so set the plot time first.
void TTestSet::SetClearTime(float T)
{
    m_clearTime = std::clamp(T, 0.0f, m_plotTime / 2);
}

void TTestSet::SetPreTrigger(float T)
{
    // The overlong case goes first: in a sweep shorter than the margin it gives a negative time,
    // which the next test turns into 0.
    if (T > m_plotTime) T = m_plotTime - kPreTriggerMargin;
    if (T < 0) T = 0;
    if (IsMonitorStimType(m_stimCode)) {
        const double frame = FrameTime();
        // At 50 Hz a 0.255 s sweep holds 12 whole frames. T = 0.045 becomes 2 frames, or 0.04 s; T
        // = 0.255 takes the 12 frames, since rounding 12.75 up to 13 would overrun the sweep.
        const int64_t sweepFrames = Trunc(m_plotTime / frame);
        int64_t frames = sweepFrames * frame >= T ? Round(T / frame) : sweepFrames;
        frames = std::min<int64_t>(frames, kMaxPreTriggerFrames);
        m_preTrigger = float(frames * frame);
    } else if (IsGanzfeldCode(m_stimCode)) {
        m_preTrigger = std::min(T, kMaxGanzfeldPreTrigger);
    } else if (IsExternalTriggerCode(m_stimCode)) {
        m_preTrigger = T;
    } else {
        m_preTrigger = 0;
    }
}

// Not const, because it clears a pretrigger the present code does not support. SetPatternIndex
// changes the code without going through SetPreTrigger, so an old value can still be there.
float TTestSet::GetPreTrigger()
{
    if (!IsMonitorStimType(m_stimCode) && !IsGanzfeldCode(m_stimCode) && !IsExternalTriggerCode(m_stimCode))
        m_preTrigger = 0;
    return m_preTrigger;
}

// At 50 Hz a frame-counted pretrigger of 0.04 s gives 231 + 2 = 233; a Ganzfeld one of 0.1 s gives
// 100. Other codes give 0.
int TTestSet::GetPreTriggerParam() const
{
    if (IsFramePreTriggerCode(m_stimCode)) {
        const double frame = FrameTime();
        // The frame is narrowed to float to match the stored value, so a pretrigger of exactly one
        // frame does not seem shorter through rounding.
        if (m_preTrigger < float(frame)) return 0;
        return int(Round(m_preTrigger / frame) + kPreTriggerFrameBase);
    }
    if (IsGanzfeldCode(m_stimCode)) return int(Round(double(m_preTrigger) * 1000));
    return 0;
}

void TTestSet::SetStimRate(float R)
{
    double rate = std::clamp(R, StepLimits::MinStimRate, StepLimits::MaxStimRate);
    if (IsFrameLocked()) {
        // A monitor stimulus runs at a whole number of frames per period.
        const double frame = FrameTime();
        // At 50 Hz a request for 7 per second is 7.14 frames, so 7 frames and a rate of about
        // 7.143. The minimum of 1 covers rates above the frame rate, which could round to 0
        // frames.
        const int64_t frames = std::max<int64_t>(Round(1.0 / rate / frame), 1);
        rate = 1.0 / (double(frames) * frame);
    } else if (rate > 1) {
        // Halving before rounding and doubling after gives an even number of milliseconds: 7 Hz
        // becomes 142 ms, about 7.042 Hz.
        const int64_t periodMs = 2 * Round(1000.0 / rate / 2);
        rate = 1000.0 / double(periodMs);
    }
    // Compared after quantising, so a request that lands on the present rate does not mark the
    // step as modified.
    if (float(rate) != m_stimRate) {
        m_stimRate = float(rate);
        m_modified = true;
    }
}

// The limit sits just above 2, so exactly two periods do not count: 0.5 s at 4 Hz gives 2.0 and is
// false, at 5 Hz 2.5 and true.
bool TTestSet::IsSteadyState() const
{
    return double(m_plotTime) * m_stimRate > kSteadyStatePeriods;
}

void TTestSet::SetFlashFrames(int N)
{
    m_flashFrames = std::clamp(N, 1, kMaxFlashFrames);
}

// N samples span N - 1 intervals: 512 samples in 0.5 s give 1022 per second.
float TTestSet::GetSampleRate() const
{
    return float((m_sampleCount - 1) / double(m_plotTime));
}

float TTestSet::GetSampleInterval() const
{
    return float(double(m_plotTime) / (m_sampleCount - 1));
}

float TTestSet::SampleToTime(int N) const
{
    return float(double(GetSampleInterval()) * (N - 1));
}

// The inverse of SampleToTime: 0.1 s in a 0.5 s sweep of 512 samples is 0.2 * 511 + 1 = 103.2, so
// sample 103. The result is not limited to the sweep.
int TTestSet::TimeToSample(float T) const
{
    if (m_plotTime <= 0) return 1;
    return int(Round(double(T) / m_plotTime * (m_sampleCount - 1) + 1));
}

int TTestSet::DefaultSampleCount(float T) const
{
    // The thresholds lie slightly off 0.02, 0.5 and 1 s, so float rounding cannot move those round
    // times into the wrong class.
    int n = T < 0.0201f ? 256 : T < 0.501f ? 512 : T < 0.9999f ? 1024 : 2048;
    const double limit = IsChannelActive(1) ? kFastChannelRate : kSlowChannelRate;
    // With channel 1 inactive, 0.02 s starts at 256 samples, or 12800 per second; that exceeds
    // 12500, so the count drops to 128.
    while (n > 1 && n / double(T) > limit)
        n /= 2;
    return n;
}

void TTestSet::SetSampleCount(int N)
{
    if (N <= 0) N = DefaultSampleCount(m_plotTime);
    // Capped before the comparison, so a larger request does not reallocate buffers that are
    // already at the cap.
    UsbSampleCap(N);
    if (N != m_sampleCount) AllocateBuffers(N);
}

void TTestSet::SetSlotCount(int N)
{
    if (N == m_slots) return;
    m_slots = std::clamp(N, 0, MaxSlots);
    AllocateBuffers(m_sampleCount);
}

void TTestSet::SetStimDevice(int N)
{
    const uint8_t oldCode = m_stimCode;
    if (const TStimDevs *devices = GeneralData().StimDevs) {
        int pattern = m_patternIndex;
        // GetStimCode also writes the new code into m_stimCode and the pattern into its last
        // argument.
        m_stimDevice = devices->GetStimCode(N, m_stimCode, pattern);
        m_patternIndex = pattern;
    }
    // The new code may allow another pretrigger or none, so the old one is put through the rules
    // again.
    SetPreTrigger(m_preTrigger);
    // With an unchanged code the geometry below is not reloaded, so values set in the meantime
    // survive.
    if (m_stimCode == oldCode) return;

    const TExtInifile *sys = GeneralData().SysIni;
    const auto read = [sys](const char *Section, const char *Key, int Default) {
        return sys ? sys->ReadInteger(QLatin1String(Section), QLatin1String(Key), Default) : Default;
    };
    if (m_stimCode == kHandPatternCode) {
        HPFInt = read("HPF", "Int", 80);
        Distance = read("HPF", "Dist", 100);
        HalfHeight = read("HPF", "DevH", 22);
        PatH = read("HPF", "PatH", 9);
        // The defaults of 9 high at a distance of 100 give about 5.14 degrees, stored as 18514 arc
        // seconds.
        const double degrees = std::atan2(double(PatH), double(Distance)) * 180 / std::numbers::pi;
        PatternSecs = int(Round(degrees * 3600));
    } else {
        HPFInt = 0;
        Distance = read("Monitor", "Distance", 1000);
        const int screenHeight = read("Monitor", "ScreenHeight", kNoScreenHeight);
        HalfHeight = screenHeight > 0 ? screenHeight / 2 : kDefaultHalfHeight;
        PatternSecs = 18000;
    }
}

// Changes the code alone; the device, pretrigger and viewing geometry stay as they were.
void TTestSet::SetPatternIndex(int I)
{
    m_patternIndex = std::clamp(I, 0, StimPatternCount - 1);
    m_stimCode = StimPatternTable[size_t(m_patternIndex)].Code;
}

bool TTestSet::IsFrameLocked() const
{
    return IsMonitorStimulator(m_stimDevice);
}

bool TTestSet::IsGreyStimulus() const
{
    const auto grey = [](TColor c) {
        const TColor r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
        return r == g && g == b;
    };
    return grey(OnColor) && grey(OffColor) && grey(BKColor);
}

float TTestSet::GetSpatialFrequency() const
{
    // A check size of 0 has no frequency.
    if (PatternSecs <= 0) return 0;
    // The period is 2 check sizes, or about the square root of 2 when CBMod is 0 or less. A check
    // of 3600 arc seconds gives 0.5 or about 0.707 cycles per degree.
    return float(3600.0 / (PatternSecs * (CBMod <= 0 ? 1.414 : 2.0)));
}

int TTestSet::VisualAngleToPixels(float AngleSecs, int HalfHeightPixels) const
{
    // No screen size is known before a device sets one.
    if (HalfHeight <= 0) return 0;
    // Distance and HalfHeight must share a unit, as only their ratio counts. One degree at 1000
    // with a half height of 120 and 540 pixels gives 79 pixels.
    const double radians = double(AngleSecs) / 3600 * std::numbers::pi / 180;
    return int(Round(std::tan(radians) * HalfHeightPixels * Distance / HalfHeight));
}

// Maps positions from -1..1 to 0..1, so the centre 0 becomes 0.5; SetFixation reverses this.
void TTestSet::GetFixation(TFixationPos &Fixation) const
{
    Fixation.Comb = FixComb;
    Fixation.X = (FixPosX + 1) / 2;
    Fixation.Y = (FixPosY + 1) / 2;
}

void TTestSet::SetFixation(const TFixationPos &Fixation)
{
    FixComb = Fixation.Comb;
    FixPosX = 2 * Fixation.X - 1;
    FixPosY = 2 * Fixation.Y - 1;
}

// The upper limit is written back to the settings, which is why this is not const.
float TTestSet::GetAEPCorrectionTime()
{
    AEPSettings.CorrLen = std::min(AEPSettings.CorrLen, kMaxAEPDistance);
    return SoundTravelTime(AEPSettings.CorrLen);
}

// Sample numbers start at 1, so a delay of 0 comes out as 1, not 0.
int TTestSet::GetAEPCorrectionSamples()
{
    return TimeToSample(GetAEPCorrectionTime());
}

TZQStimSEP &TTestSet::SEPOfStep() const
{
    if (m_stimCode == kSEP5Code) return *m_sep5;
    return *m_sep100;
}

void TTestSet::ChangeSEPCurrent(int N)
{
    TZQStimSEP &sep = SEPOfStep();
    if (!sep.Enbl1 && !sep.Enbl2) return;
    // Moves by N steps of CurrDelta: from 8 with a delta of 2, N = -5 gives -2, stored as 0. The
    // inner max keeps the upper bound from falling below the lower, which std::clamp requires.
    sep.Current = std::clamp(sep.Current + N * sep.CurrDelta, 0, std::max(sep.MaxCurr, 0));
}

// Accepts -1 even without an owner and leaves the owner's assignments alone, unlike SetGroup.
void TTestSet::SetGroupIndex(int G)
{
    if (G == -1 || (m_owner && G >= 1 && G <= m_owner->GetGroupCount())) m_groupNo = G;
}

void TTestSet::SetGroup(int G)
{
    if (!m_owner || G < 1 || G > m_owner->GetGroupCount() || G == m_groupNo) return;
    m_groupNo = G;
    m_owner->ClearGroupAssignments();
}

void TTestSet::SetNumPoints(int N)
{
    m_numPoints = std::clamp(N, 0, int(MaxPoints));
    // Point numbers start at 1 and 0 means no major point, the state to return to when the chosen
    // one is cut off.
    if (m_majorPoint > m_numPoints) m_majorPoint = 0;
}

void TTestSet::SetMajorPoint(int P)
{
    // The range test must precede the lookup below, which indexes Point by P - 1.
    if (P < 0 || P > m_numPoints || P == m_majorPoint) return;
    if (P == 0 || Point[size_t(P - 1)].Active) m_majorPoint = P;
}

void TTestSet::SetNumValues(int N)
{
    m_numValues = std::clamp(N, 0, int(MaxValues));
}
