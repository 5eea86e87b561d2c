// The reader of a step file. Its order matters: the setters of the later keys depend on the
// values read before them.

#include "fullfield/model/step/test_set.h"

#include "common/config/general_data.h"
#include "common/config/hardware_config.h"
#include "common/config/settings_access.h"
#include "common/dialogs/message_routines.h"
#include "common/files/path_names.h"
#include "common/geometry/comb_layout.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/stimdevs/stim_devs.h"
#include "common/stimdevs/stim_programs.h"
#include "common/translate/translate.h"
#include "devices/amplifier/ampl_channels.h"
#include "devices/ganzfeld/g380_ctrl.h"
#include "devices/pattern/intensity_list.h"
#include "devices/stimulus/stim_sep.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/step_codes.h"
#include "fullfield/model/step/step_limits.h"
#include "platform/delphi/delphi_math.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr float kMsPerSecond = 1000;
constexpr double kUsPerSecond = 1e6;
constexpr int kMaxDelayUs = 5000000;
// Slot count for a file that has no averaging mode and has AutoAverage switched off.
constexpr int kOfflineSlotsWithoutMode = 8;
constexpr int kFlashOnTimeStep = 50; // ms
constexpr int kMinFlashOnTime = 100; // ms
constexpr int kMaxFlashOnTime = 500; // ms
// The frame bit 0x80 together with the two low bits 0x03; other bits of the stored value are
// dropped.
constexpr int kCBModKeptBits = 0x83;
constexpr int kCBModLowBits = 0x03;
constexpr int kCBModFrameBit = 0x80;
constexpr double kThousandths = 1000;
constexpr int kMaxMultiFlash = 10;
constexpr int kMaxMultiSteps = 10;
constexpr int kMaxBackLightNames = 4;
// SpotRes is used directly as an index into CombLayouts after being limited to this value, so it
// must not exceed the last entry of that table.
constexpr int kLastCombLayout = 6;
constexpr int kFirstLedSide = 0, kLastLedSide = 3;
constexpr TColor kDefaultBackground = 0x808080; // grey 128, 128, 128
constexpr uint32_t kProgramSignBit = 0x80000000u;
const QString kNoPatientParams = QStringLiteral("_$_");
constexpr uint8_t kEditableParam = 2;

const QString kCommon = QStringLiteral("Common");
const QString kStimulus = QStringLiteral("Stimulus");

// Builds numbered section and key names: Key("Point", 3) gives "Point3" and Key("ChanN_", 2) gives
// "ChanN_2".
QString Key(const char *Name, int N)
{
    return QLatin1String(Name) + QString::number(N);
}

// The default serves both a missing key and a system without a loaded configuration.
int SysInteger(const char *Section, const char *Key, int Default)
{
    const TExtInifile *sys = GeneralData().SysIni;
    return sys ? sys->ReadInteger(QLatin1String(Section), QLatin1String(Key), Default) : Default;
}

int ConfiguredDistance()
{
    return SysInteger("Monitor", "Distance", 1000);
}

// As a device change sets it: 120 mm when the system knows no screen height.
int ConfiguredHalfHeight()
{
    // Integer division, so a height of 301 gives 150. Zero and negative heights take the fallback
    // as well as a missing key.
    const int screenHeight = SysInteger("Monitor", "ScreenHeight", -1);
    return screenHeight > 0 ? screenHeight / 2 : 120;
}

// The monitor zoom of the spot stimuli, added to the configuration when missing.
int ReadCRTZoom()
{
    TExtInifile *sys = GeneralData().SysIni;
    const QString key = GeneralData().SLOEnabled ? QStringLiteral("SLOZoom") : QStringLiteral("Zoom");
    const int zoom = sys ? sys->ReadOrAddInteger(QStringLiteral("CRT"), key, 100) : 100;
    // The limits apply to the returned zoom: a configured 150 is used as 100, and 5 as 20.
    return std::clamp(zoom, 20, 100);
}

// "P" and a number, or "V" and a number, upper case and at most three characters.
QString ReadReference(const TExtMemInifile &Ini, const QString &Section, const char *Key)
{
    // The number alone is accepted too: "3" becomes "P3", "v2" becomes "V2", and "P1234" is cut to
    // "P12". The test for empty text catches a key that is present without a value, which the
    // default does not cover.
    QString text = Ini.ReadString(Section, QLatin1String(Key), QStringLiteral("P1")).toUpper();
    if (text.isEmpty()) text = QStringLiteral("P1");
    if (!text.startsWith(QLatin1Char('P')) && !text.startsWith(QLatin1Char('V'))) text.prepend(QLatin1Char('P'));
    return text.left(3);
}

// A link holds either one common name or one name per curve. The form not in use is cleared, so
// nothing from an earlier read remains beside the new one.
void ReadNormalLink(const TExtMemInifile &Ini, const QString &Section, TExNormal &Link)
{
    Link.Common = Ini.ReadBool(Section, QStringLiteral("Common"), true);
    Link.Normal = Ini.ReadString(Section, QStringLiteral("Normal"), QString());
    if (Link.Common) {
        Link.ChanN.fill(QString());
        return;
    }
    Link.Normal.clear();
    for (int n = 1; n <= TExNormal::MaxCurves; ++n)
        Link.ChanN[size_t(n - 1)] = Ini.ReadString(Section, Key("ChanN_", n), QString());
}

} // namespace

// A path that is no existing file is turned down before the ini object is made, and the step keeps
// its values.
bool TTestSet::LoadFromFile(const QString &Path)
{
    const QString path = NormalizeSlashes(Path);
    if (!QFileInfo(path).isFile()) return false;
    TExtMemInifile ini(path);
    return ReadFromIni(ini);
}

// A file without a "Common" section is refused before any member changes. After that the order
// counts: the device must be set before the sections that ask StimCode(), the monitor settings
// come before the geometry because a focal spot replaces FixComb, and the geometry comes before
// the Ganzfeld part because that needs FlashProgram. The result tells only whether the file was
// read, not whether writing it back worked.
bool TTestSet::ReadFromIni(TExtMemInifile &Ini)
{
    QStringList sections;
    Ini.ReadSections(sections);
    if (!sections.contains(kCommon, Qt::CaseInsensitive)) return false;
    FileName = Ini.FileName();
    // InEditorRange appends to this list during the read, so messages of an earlier file must be
    // gone first.
    m_rangeMessages.clear();

    ReadCommonSection(Ini);
    ReadChannelSections(Ini);
    ReadAveraging(Ini);
    ReadRecording(Ini);
    ReadStimulusDevice(Ini);
    ReadStimulusModules(Ini);
    ReadMonitorSettings(Ini);
    ReadGeometry(Ini);
    ReadColours(Ini);
    ReadGanzfeld(Ini);
    ReadBackLight(Ini);
    ReadPointsAndValues(Ini);
    ReadPatientDefaults(Ini);
    FFTFreqHigh = float(Ini.ReadInteger(QStringLiteral("FFT"), QStringLiteral("FreqHigh"), 100));
    // Filled by InEditorRange alone; values limited by a plain clamp or by ReadIntegerInRange add
    // nothing to this box.
    if (!m_rangeMessages.isEmpty()) {
        // One box for the file: the step is usable, the operator learns what was changed.
        const QString text = FileName + QLatin1Char('\n') + m_rangeMessages.join(QLatin1Char('\n'));
        WriteDebugLine(kLogWorkflow, QStringLiteral("Step file values out of range: ") + text);
        ShowMessageText(text);
        m_rangeMessages.clear();
    }

    // A file that could not be read is never replaced by the defaults.
    if (WriteBackAfterRead) (void)SaveToFile(FileName);
    return true;
}

// Returns a valid value unchanged. Otherwise it queues a message with the stored value and the
// range, and returns the nearer limit: 12 with a range of 0 to 10 gives 10. Min must not be
// greater than Max, as std::clamp requires.
int TTestSet::InEditorRange(int Value, int Min, int Max, const char *Title)
{
    if (Value >= Min && Value <= Max) return Value;
    // The wording of the editor's box for an invalid entry.
    m_rangeMessages << TranslateText(QLatin1String(Title)) + QStringLiteral(": \"") + QString::number(Value) +
                           QStringLiteral("\" ") +
                           TranslateText(QStringLiteral("is illegal or invalid input - Enter new value!")) +
                           QLatin1Char('\n') + TranslateText(QStringLiteral("Valid Range:")) + QStringLiteral(": ") +
                           QString::number(Min) + QStringLiteral(" - ") + QString::number(Max);
    return std::clamp(Value, Min, Max);
}

void TTestSet::ReadCommonSection(const TExtMemInifile &Ini)
{
    ShortName = Ini.ReadString(kCommon, QStringLiteral("ShortName"), QString());
    const QString modifier = Ini.ReadString(kCommon, QStringLiteral("DescModifier"), QString());
    // An empty or missing modifier leaves the present one in place, unlike ShortName, which
    // becomes empty.
    if (!modifier.isEmpty()) DescModifier = modifier;
    // Read before the level, because it decides the level's unit, range and default: 1e-12 to 1
    // with 1e-9 when absolute, 0.2 to 1 with 0.95 when relative.
    ArtAbs = Ini.ReadBool(kCommon, QStringLiteral("ArtAbs"), false);
    // Volts, or a fraction of the channel's range.
    ArtLvl = ArtAbs ? float(Ini.ReadFloatInRange(kCommon, QStringLiteral("ArtLvl"), 1e-12, 1, 1e-9))
                    : float(Ini.ReadFloatInRange(kCommon, QStringLiteral("ArtLvl"), 0.2, 1, 0.95));
    ArtMaxT = Ini.ReadInteger(kCommon, QStringLiteral("ArtMaxT"), 0);
    ArtMinT = Ini.ReadInteger(kCommon, QStringLiteral("ArtMinT"), 0);
    AllowImpedanceTest = Ini.ReadBool(kCommon, QStringLiteral("AllowImpedanceTest"), false);
    // Without the impedance test there is nothing to run after, so the stored value is ignored and
    // 0 is used.
    RunAfterImp = AllowImpedanceTest ? Ini.ReadIntegerInRange(kCommon, QStringLiteral("RunAfterImp"), 0, 1, 1) : 0;
    RecSplit = Ini.ReadIntegerInRange(kCommon, QStringLiteral("RecSplit"), 0, 2, 0);
    RecBoth = Ini.ReadIntegerInRange(kCommon, QStringLiteral("RecBoth"), 0, 4, 0);
    RecVert = Ini.ReadBool(kCommon, QStringLiteral("RecVert"), false);
}

// Reads the channels from one of two layouts; comments and impedances follow in the same way for
// both. The count is limited by the channel count as well as by MaxChannels, since the arrays are
// indexed with it.
void TTestSet::ReadChannelSections(const TExtMemInifile &Ini)
{
    CurveList.clear();
    const int channels = std::min(GetChannelCount(), int(MaxChannels));
    const QString old = QStringLiteral("Channels");
    // A positive "LowCut1" in the "Channels" section is the mark of the old layout; a missing key
    // reads as 0 and selects the new one.
    if (Ini.ReadFloat(old, QStringLiteral("LowCut1"), 0) > 0) {
        // Files of older versions.
        for (int n = 1; n <= channels; ++n) {
            TAmplChannel &channel = AmplChannel[size_t(n - 1)];
            // A name the channel already has wins over the one in the file. The file's name, or
            // "C1", "C2" and so on, fills only an empty one.
            if (channel.Name.isEmpty())
                channel.Name = Ini.ReadString(old, Key("Name", n), Key("C", n)).left(MaxChannelNameLength);
            // A status starting with "D", in either case, makes the channel active. The default
            // "S" leaves a channel without the key inactive.
            channel.Active = Ini.ReadString(old, Key("Status", n), QStringLiteral("S"))
                                 .startsWith(QLatin1Char('D'), Qt::CaseInsensitive);
            channel.HPass = float(Ini.ReadFloat(old, Key("LowCut", n), 5));
            channel.LPass = float(Ini.ReadFloat(old, Key("HighCut", n), 100));
            channel.Range = float(Ini.ReadFloat(old, Key("Voltage", n), 1e-5));
        }
    } else {
        // The three numbers are the same as the defaults for "Voltage", "HighCut" and "LowCut" in
        // the branch above.
        ReadAmplChannels(Ini, QStringLiteral("Amplifier"), AmplChannel, 1e-5f, 100, 5);
    }
    for (int n = 1; n <= channels; ++n) {
        const QString key = QString::number(n);
        ChanComment[size_t(n - 1)] = Ini.ReadString(QStringLiteral("Results"), Key("ChanComment", n), QString());
        Impedance[size_t(n - 1)] = Ini.ReadString(QStringLiteral("Impedance"), key, QString()).left(10);
        RefImp[size_t(n - 1)] = Ini.ReadString(QStringLiteral("RefImp"), key, QString()).left(10);
    }
}

// Derives the averaging mode, the number of averages and the number of slots together, since each
// limits the next. Averages is read first because the offline mode uses one slot per average.
// SetSlotCount and UpdateChannels come last, when the mode and the channels are known.
void TTestSet::ReadAveraging(const TExtMemInifile &Ini)
{
    const QString avg = QStringLiteral("AVG");
    Averages = Ini.ReadInteger(kCommon, QStringLiteral("Averages"), 1);
    // Stays 1 for the automatic mode and for a mode name that matches none of those compared
    // below.
    int slotCount = 1;
    if (!Ini.ValueExists(avg, QStringLiteral("Mode"))) {
        const bool automatic = Ini.ReadBool(kCommon, QStringLiteral("AutoAverage"), true);
        AvgMode = automatic ? StepAvgMode::Auto : StepAvgMode::Offline;
        slotCount = automatic ? 1 : kOfflineSlotsWithoutMode;
    } else {
        const QString mode = Ini.ReadString(avg, QStringLiteral("Mode"), QString());
        if (mode == AvgModeName(StepAvgMode::Offline)) {
            AvgMode = StepAvgMode::Offline;
            slotCount = Averages;
        } else if (mode == AvgModeName(StepAvgMode::Alternate)) {
            AvgMode = StepAvgMode::Alternate;
            slotCount = StepLimits::AlternateSlots;
        } else if (mode == AvgModeName(StepAvgMode::Repeat)) {
            AvgMode = StepAvgMode::Repeat;
            // Only the upper limit is applied here; zero or a negative count is raised to 1 in the
            // call of SetSlotCount.
            slotCount = std::min(Ini.ReadInteger(avg, QStringLiteral("PSlots"), StepLimits::MaxRepeatCycles),
                                 StepLimits::MaxRepeatCycles);
        } else {
            AvgMode = StepAvgMode::Auto;
        }
    }
    // The offline mode is held to MaxSlots because each average takes a slot; the other modes may
    // go up to MaxAverages.
    Averages = InEditorRange(Averages, 1, AvgMode == StepAvgMode::Offline ? int(MaxSlots) : StepLimits::MaxAverages,
                             "Averages");
    // Taken again after the range check, so that slots and averages agree: a stored 0 has become 1
    // by now. A file without "Mode" keeps its fixed number of slots instead.
    if (AvgMode == StepAvgMode::Offline && Ini.ValueExists(avg, QStringLiteral("Mode"))) slotCount = Averages;
    Shadow = Ini.ReadInteger(avg, QStringLiteral("Shadow"), 0);
    SetSlotCount(std::max(slotCount, 1));
    UpdateChannels();
}

void TTestSet::ReadRecording(const TExtMemInifile &Ini)
{
    const QString avg = QStringLiteral("AVG");
    // The file holds milliseconds and the members hold seconds, so 250 is passed on as 0.25.
    SetPlotTime(float(Ini.ReadInteger(kCommon, QStringLiteral("PlotTime"), 250)) / kMsPerSecond);
    SetClearTime(float(Ini.ReadFloat(kCommon, QStringLiteral("ClearTime"), 0)) / kMsPerSecond);
    // After the sweep length, which resets the window. The editor keeps the window in whole
    // milliseconds inside the sweep, from before to.
    const int sweepMs = int(Round(double(PlotTime()) * kMsPerSecond));
    // Reads one edge of the correlation window in whole milliseconds. It captures sweepMs, so the
    // sweep length must be set before it is used.
    const auto windowMs = [&](const char *Key, double Default, int Min) {
        const double ms = Ini.ReadFloat(avg, QLatin1String(Key), Default);
        // Infinite, undefined or huge values cannot be converted to int. They are replaced by one
        // more than the sweep length, which InEditorRange then reports and brings back to the end
        // of the sweep.
        const int whole = std::isfinite(ms) && std::abs(ms) < 1e9 ? int(Round(ms)) : sweepMs + 1;
        return InEditorRange(whole, Min, sweepMs, "Correl.Window  [ms]");
    };
    const int fromMs = windowMs("CorrWinFr", 0, 0);
    // The start serves as the lower limit, which keeps the window from being reversed: with a
    // sweep of 250 ms, a start of 100 and an end of 50, the end becomes 100.
    const int toMs = windowMs("CorrWinTo", sweepMs, fromMs);
    CorrWinFr = float(fromMs) / kMsPerSecond;
    CorrWinTo = float(toMs) / kMsPerSecond;
    // Limited without a message, so 10 silently becomes 20.
    CorrThreshold = std::clamp(Ini.ReadInteger(avg, QStringLiteral("CorrThreshold"), 80), 20, 100);
    AutoSmooths = InEditorRange(Ini.ReadInteger(kCommon, QStringLiteral("AutoSmooths"), 0), 0, StepLimits::MaxSmooths,
                                "Auto-Smooth Count");
    // The name is stored unchecked. RebuildCurves looks it up in the filter list and skips the
    // filter when it is not there.
    AutoDSP = Ini.ReadString(kCommon, QStringLiteral("AutoDSP"), QString());
    AllowBioWin = Ini.ReadBool(kCommon, QStringLiteral("AllowBioWin"), true);
    // 4 is the "Start" mode of the program editor and the run control.
    AutoBioMode = Ini.ReadIntegerInRange(kCommon, QStringLiteral("AutoBioMode"), 0, 4, 1);
    AlarmMinutes = InEditorRange(Ini.ReadInteger(kCommon, QStringLiteral("AlarmMinutes"), 5), 0,
                                 StepLimits::MaxAlarmMinutes, "Alarm Timer");
    BlindsBefore = InEditorRange(Ini.ReadInteger(kCommon, QStringLiteral("BlindsBefore"), 0), 0, StepLimits::MaxBlinds,
                                 "Blind cycles before - Count");
    AudioChan = Ini.ReadInteger(kCommon, QStringLiteral("AudioChan"), 0);
    IRCam = Ini.ReadInteger(kCommon, QStringLiteral("IRCam"), 0);
    AutoRange = Ini.ReadBool(kCommon, QStringLiteral("AutoRange"), false);
    Redlight = Ini.ReadBool(kCommon, QStringLiteral("Redlight"), false);
    BaselineFlt = Ini.ReadBool(kCommon, QStringLiteral("BaselineFlt"), false);
    ElecImg = Ini.ReadString(kCommon, QStringLiteral("ElecImg"), QString());

    const QString automation = QStringLiteral("Auto");
    ClearBeforeStart = Ini.ReadBool(automation, QStringLiteral("ClearBeforeStart"), false);
    NextStepOnStop = Ini.ReadBool(automation, QStringLiteral("NextStepOnStop"), false);
    SingleShots = Ini.ReadBool(automation, QStringLiteral("SingleShots"), false);
    Pause = Ini.ReadInteger(automation, QStringLiteral("Pause"), 0);
    Reps = Ini.ReadInteger(automation, QStringLiteral("Reps"), 0);

    // Whole multiples of 10.
    Flash2 = Ini.ReadInteger(QStringLiteral("FSeq"), QStringLiteral("Flash2"), 0) / 10 * 10;
    // Integer division cuts off the last digit: 47 is kept as 40, and 9 as 0.
    Flash3 = Ini.ReadInteger(QStringLiteral("FSeq"), QStringLiteral("Flash3"), 0) / 10 * 10;
}

// Turns the stored stimulus code into a device of this system and then sets the delay. The device
// in use can differ from the one in the file, so the sections read later ask StimCode() and not
// the stored code.
void TTestSet::ReadStimulusDevice(const TExtMemInifile &Ini)
{
    int code = Ini.ReadInteger(kStimulus, QStringLiteral("Type"), -1);
    if (code == StepCode::AcousticOld) code = StepCode::Acoustic;

    // A code of no configured device takes the code of the device the list gives for it.
    const TStimDevs *devices = GeneralData().StimDevs;
    int pattern = -1;
    int index = -1;
    // The range is tested before the cast, because 261 would otherwise turn into the valid byte 5.
    // Such a code falls to the last device of the list; with an empty list that index is -1, and
    // device 0 is set below.
    if (devices) {
        // A code beyond a byte is no device's code.
        index = code >= 0 && code <= 0xFF ? devices->IndexOfStimCode(uint8_t(code), pattern) : devices->Count() - 1;
    }
    if (index < 0) {
        SetStimDevice(0);
    } else {
        if (pattern >= 0) SetPatternIndex(pattern);
        SetStimDevice(index);
    }
    // Compares what is now in effect with what the file asked for. A step moved from another
    // system can change its stimulus here, and the log is the only notice this method gives of it.
    if (StimCode() != code)
        WriteDebugLine(
            kLogWorkflow,
            QStringLiteral("Step file %1: stimulus code %2 replaced by %3").arg(FileName).arg(code).arg(StimCode()));

    // A stored examination keeps the delay it was recorded with. The file holds microseconds, so
    // 25000 becomes 0.025 s, and the upper limit is 5 s.
    if (m_owner && m_owner->Stored) {
        Delay = float(Ini.ReadIntegerInRange(kStimulus, QStringLiteral("Delay"), 0, kMaxDelayUs, 0) / kUsPerSecond);
    } else {
        // A live step takes the monitor's delay as the system has it now.
        Delay = IsMonitorStimType(StimCode())
                    ? float(AccessMonitorDelay(0, true, GeneralData().SLOEnabled)) / kMsPerSecond
                    : 0.0f;
    }
}

void TTestSet::ReadStimulusModules(TExtMemInifile &Ini)
{
    SetPreTrigger(float(Ini.ReadInteger(kCommon, QStringLiteral("PreTrigger"), 0)) / kMsPerSecond);
    Seq_Mask = uint16_t(Ini.ReadInteger(kStimulus, QStringLiteral("Seq_Mask"), 255));
    Seq_GrayFrames = uint16_t(Ini.ReadInteger(kStimulus, QStringLiteral("Seq_GrayFrames"), 1));
    Seq_PattFrames = uint16_t(Ini.ReadInteger(kStimulus, QStringLiteral("Seq_PattFrames"), 1));
    // Read only for the external output; with any other stimulus both members keep the values they
    // had.
    if (StimCode() == StepCode::ExternalOutput) {
        const QString ext = QStringLiteral("EXT");
        const int source = Ini.ReadInteger(ext, QStringLiteral("Src"), -1);
        const int output = Ini.ReadInteger(ext, QStringLiteral("Out"), -1);
        // The limits are tested on the full integer, before it is narrowed to a byte. Anything
        // outside 0 to 5, or 0 to 6 for the output, becomes 0, as does a missing key.
        ExtSrc = uint8_t(source >= 0 && source <= 5 ? source : 0);
        ExtOut = uint8_t(output >= 0 && output <= 6 ? output : 0);
    }
    AEPSettings.Program = Ini.ReadInteger(QStringLiteral("AEP_A"), QStringLiteral("Program"), 0);
    AEPSettings.CorrLen = Ini.ReadInteger(QStringLiteral("AEP_A"), QStringLiteral("CorrLen"), 0);
    m_sep5->ReadFromIni(Ini, QStringLiteral("SEP5"));
    m_sep100->ReadFromIni(Ini, QStringLiteral("SEP100"));
    CurrentTakeover = Ini.ReadBool(QStringLiteral("SEP"), QStringLiteral("CurrentTakeover"), false);
    ReadNidluxSettings(Ini, NidluxSettings);
}

void TTestSet::ReadMonitorSettings(const TExtMemInifile &Ini)
{
    SetStimRate(float(Ini.ReadFloat(kCommon, QStringLiteral("StimRate"), 1.0)));
    SetFlipBackFrames(Ini.ReadInteger(QStringLiteral("OnOffResponse"), QStringLiteral("FlipBackFrames"), 1));
    SetFlashFrames(Ini.ReadInteger(QStringLiteral("CRTFlash"), QStringLiteral("FlashFrames"), 1));
    const QString p300 = QStringLiteral("P300");
    ZPerc = Ini.ReadInteger(p300, QStringLiteral("ZPerc"), 0);
    ZFact = Ini.ReadInteger(p300, QStringLiteral("ZFact"), 0);
    ZFrames = Ini.ReadInteger(p300, QStringLiteral("ZFrames"), 0);

    // Both low bits, or an oddball stimulus, leave only the frame bit.
    CBMod = Ini.ReadInteger(kStimulus, QStringLiteral("CBMod"), 0) & kCBModKeptBits;
    // With ZFact at 0, 0x82 stays as it is while 0x83 becomes 0x80. With ZFact above 0, 0x82
    // becomes 0x80 too. ZFact must therefore be read before this line.
    if (ZFact > 0 || (CBMod & kCBModLowBits) == kCBModLowBits) CBMod &= kCBModFrameBit;
    CBAperture = Ini.ReadInteger(kStimulus, QStringLiteral("CBAperture"), 100);
    // Only 25, 50 and 75 are accepted beside 100. Other values are not rounded to the nearest: 60
    // becomes 100.
    if (CBAperture != 25 && CBAperture != 50 && CBAperture != 75) CBAperture = 100;
    MDartSpeed = Ini.ReadInteger(QStringLiteral("MDart"), QStringLiteral("Speed"), 13);

    const QString fixation = QStringLiteral("Fixation");
    const QString type = Ini.ReadString(fixation, QStringLiteral("Type"), QStringLiteral("-"));
    // 0 remains when the text is empty or its first character matches no entry. The search starts
    // at 1 and is case-sensitive.
    FixType = 0;
    for (int t = 1; t < FixationTypeCount && !type.isEmpty(); ++t)
        if (type.at(0) == QLatin1Char(FixationTypeChars[t])) FixType = uint8_t(t);
    FixSize = Ini.ReadInteger(fixation, QStringLiteral("Size"), 3);
    FixBold = Ini.ReadBool(fixation, QStringLiteral("Bold"), false);
    FixBlink = Ini.ReadBool(fixation, QStringLiteral("Blink"), false);
    FixComb = Ini.ReadInteger(fixation, QStringLiteral("Comb"), 0);
    // Positions are stored as whole thousandths, so 250 is read as 0.25.
    FixPosX = float(Ini.ReadInteger(fixation, QStringLiteral("PosX"), 0) / kThousandths);
    FixPosY = float(Ini.ReadInteger(fixation, QStringLiteral("PosY"), 0) / kThousandths);
}

// Overwrites both values with those of the system configuration, the same ones ReadGeometry falls
// back on when the file gives none.
void TTestSet::UseConfiguredGeometry()
{
    Distance = ConfiguredDistance();
    HalfHeight = ConfiguredHalfHeight();
}

// Sets the pattern size in seconds of arc, the distance and the half height. For the hand pattern
// the size is calculated from its measures; otherwise it is read from the file. StimCode() must be
// settled before.
void TTestSet::ReadGeometry(const TExtMemInifile &Ini)
{
    if (StimCode() == StepCode::HandPattern) {
        const QString hpf = QStringLiteral("HPF");
        HPFInt = Ini.ReadInteger(hpf, QStringLiteral("Int"), SysInteger("HPF", "Int", 80));
        Distance = Ini.ReadInteger(kStimulus, QStringLiteral("Distance"), SysInteger("HPF", "Dist", 100));
        HalfHeight = Ini.ReadInteger(kStimulus, QStringLiteral("HalfHeight"), SysInteger("HPF", "DevH", 22));
        PatH = Ini.ReadInteger(hpf, QStringLiteral("PatH"), SysInteger("HPF", "PatH", 9));
        // The angle under which the pattern height is seen from the distance. A height of 9 at 100
        // gives about 5.143 degrees, or 18514 seconds of arc. Both lengths must be in the same
        // unit.
        const double degrees = std::atan2(double(PatH), double(Distance)) * 180 / std::numbers::pi;
        PatternSecs = int(Round(degrees * 3600));
    } else {
        PatternSecs = Ini.ReadInteger(kStimulus, QStringLiteral("PatternSecs"), 0);
        // Without a size in seconds the older key in minutes of arc is used: its default of 300
        // gives 18000 seconds. The lower limit of 1 keeps the size positive.
        if (PatternSecs < 1)
            PatternSecs = std::max(Ini.ReadInteger(kStimulus, QStringLiteral("PatternDimension"), 300) * 60, 1);
        Distance = Ini.ReadInteger(kStimulus, QStringLiteral("Distance"), -1);
        // Zero and negative distances are replaced as well as a missing one, so a usable viewing
        // distance does not depend on the file.
        if (Distance < 1) Distance = ConfiguredDistance();
        HalfHeight = Ini.ReadInteger(QStringLiteral("Monitor"), QStringLiteral("ScreenHeight"), -1);
        if (HalfHeight == -1) HalfHeight = ConfiguredHalfHeight();
        CBFixDimEnbl = Ini.ReadBool(kStimulus, QStringLiteral("CBFixDimEnbl"), false);
        CBFixDim = Ini.ReadInteger(kStimulus, QStringLiteral("CBFixDim"), 1);
    }
    ReadSpot(Ini);
    // ReadGanzfeld tests the sign of this value when the file names no mode, so it has to be read
    // by then.
    FlashProgram = Ini.ReadInteger(kStimulus, QStringLiteral("FlashProgram"), 0);
}

// Resets all spot members first, since each branch sets only those of its own stimulus. LED and
// ordinary patterns return early with a PatternLocation; only the focal and the free spot go on to
// the pattern scale at the end.
void TTestSet::ReadSpot(const TExtMemInifile &Ini)
{
    SpotRes = 0;
    Spot = 1;
    SpotDist = 1;
    SpotEnum = false;
    SpotSDist = false;
    FreeSpotX = 0;
    FreeSpotY = 0;
    FreeSpotRad = 50;

    const int code = StimCode();
    // For this stimulus PatternLocation is a side from 0 to 3 taken straight from the file, not a
    // row of PatternLocationTable as in the last branch.
    if (code == StepCode::Led) {
        PatternLocation = Ini.ReadIntegerInRange(kStimulus, QStringLiteral("PatternLocation"), kFirstLedSide,
                                                 kLastLedSide, kFirstLedSide);
        return;
    }
    if (code == StepCode::FocalSpot) {
        const QString fs = QStringLiteral("Stim_FS");
        CRTZoom = ReadCRTZoom();
        // Limited to the existing layouts before it is used as an index in the next line.
        SpotRes = uint8_t(Ini.ReadIntegerInRange(fs, QStringLiteral("Res"), 0, kLastCombLayout, 2));
        const int segments = CombLayouts[SpotRes].Count;
        // The middle segment of an odd count, numbered from 1: 19 segments give 10. It is the
        // default for the spot.
        const int middle = segments / 2 + 1;
        Spot = std::clamp(Ini.ReadInteger(fs, QStringLiteral("Spot"), middle), 1, segments);
        // Replaces the value ReadMonitorSettings took from the "Fixation" section, so the fixation
        // mark sits on the middle segment whatever the file says.
        FixComb = middle;
        SpotDist = Ini.ReadIntegerInRange(fs, QStringLiteral("Dist"), 1, 30, 1);
        SpotEnum = Ini.ReadBool(fs, QStringLiteral("Enum"), false);
        SpotSDist = Ini.ReadBool(fs, QStringLiteral("SDist"), false);
    } else if (code == StepCode::FreeSpot) {
        const QString fs = QStringLiteral("Stim_FreeFS");
        CRTZoom = ReadCRTZoom();
        FreeSpotX = float(Ini.ReadInteger(fs, QStringLiteral("X"), 0) / kThousandths);
        FreeSpotY = float(Ini.ReadInteger(fs, QStringLiteral("Y"), 0) / kThousandths);
        FreeSpotRad = float(Ini.ReadInteger(fs, QStringLiteral("Rad"), 50) / kThousandths);
    } else {
        const int location = Ini.ReadInteger(kStimulus, QStringLiteral("PatternLocation"), -1);
        // The file holds a code but the member holds the row of the table with that code. Row 0
        // remains when no row matches.
        PatternLocation = 0;
        for (int row = 0; row < int(PatternLocationTable.size()); ++row)
            if (PatternLocationTable[size_t(row)].Code == location) {
                PatternLocation = row;
                break;
            }
        return;
    }
    const QString scale = QStringLiteral("PattScale");
    // The file comes first, then the system's "ZQSLO" section, then the fixed default. The limits
    // apply to the result, whichever of the three it came from.
    PattScaleL = std::clamp(Ini.ReadInteger(scale, QStringLiteral("L"), SysInteger("ZQSLO", "gl", 0)), 0, 90);
    PattScaleT = std::clamp(Ini.ReadInteger(scale, QStringLiteral("T"), SysInteger("ZQSLO", "gt", 0)), 0, 90);
    PattScaleS = std::clamp(Ini.ReadInteger(scale, QStringLiteral("S"), SysInteger("ZQSLO", "gs", 100)), 10, 100);
}

void TTestSet::ReadColours(const TExtMemInifile &Ini)
{
    const QString colors = QStringLiteral("Colors");
    FXColor = TColor(Ini.ReadInteger(colors, QStringLiteral("FXColor"), 255));
    Intensity = Ini.ReadString(colors, QStringLiteral("Intensity"), QString());
    // -1 stands for a missing key, so that a contrast of 0 can still be told apart from none in a
    // live step.
    Contrast = Ini.ReadInteger(colors, QStringLiteral("Contrast"), -1);
    BKColor = TColor(Ini.ReadInteger(colors, QStringLiteral("BKColor"), int(kDefaultBackground)));
    OnColor = TColor(Ini.ReadInteger(colors, QStringLiteral("OnColor"), int(clWhite)));
    OffColor = TColor(Ini.ReadInteger(colors, QStringLiteral("OffColor"), 0));

    // Only the name of the intensity is filled in here, and only for a contrast above 0; the
    // colours read above stay untouched.
    if (m_owner && m_owner->Stored) {
        // A stored examination keeps the colours it was recorded with.
        if (Intensity.isEmpty() && Contrast > 0) Intensity = ContrastEntryName(Contrast);
        return;
    }
    // A live step takes the colours of its intensity entry as the site defines them now.
    if (Intensity.isEmpty() && Contrast >= 0) Intensity = ContrastEntryName(Contrast);
    // With no entry name there is nothing to look up, and the colours from the file stay in force.
    // The same holds below when the list does not know the name.
    if (Intensity.isEmpty()) return;
    const TIntensityList list =
        LoadIntensityList(ExistingNameIn(GeneralData().BasePath, QStringLiteral("contrast.xml")));
    const int index = list.IndexOf(Intensity);
    if (index < 0) return;
    const TColorEntry &entry = list.At(index);
    OnColor = entry.OnColor;
    OffColor = entry.OffColor;
    BKColor = entry.BgColor;
}

// Reads the settings of all Ganzfeld modes, whichever is in use, and chooses the mode last,
// because without a stored one it is derived from the flicker values and FlashProgram.
void TTestSet::ReadGanzfeld(const TExtMemInifile &Ini)
{
    // May be null, when the step has no owner or the owner has no controller, so each use below
    // tests it first.
    const TG380Ctrl *ganzfeld = m_owner ? m_owner->GanzfeldCtrl : nullptr;
    DarkIllumination = SysInteger("G380", "DarkIllumination", 0);
    // Cut down to a multiple of 50 before the limits apply: 275 becomes 250, 130 becomes 100, and
    // 620 becomes 600 and then 500. Both limits are multiples of 50 themselves, so the result is
    // one too.
    FlashOnTime = std::clamp(Ini.ReadInteger(kStimulus, QStringLiteral("FlashOnTime"), kMinFlashOnTime) /
                                 kFlashOnTimeStep * kFlashOnTimeStep,
                             kMinFlashOnTime, kMaxFlashOnTime);

    const QString flicker = QStringLiteral("Flimmer");
    FlickerFreq = Ini.ReadIntegerInRange(flicker, QStringLiteral("Freq"), 1, 150, 1);
    FlickerBG = Ini.ReadBool(flicker, QStringLiteral("BG"), false);
    // Older files hold one time slot for all six.
    const int slotDefault =
        Ini.ValueExists(flicker, QStringLiteral("T1")) ? 1 : Ini.ReadInteger(flicker, QStringLiteral("Mode"), 1);
    // In a file without "T1", a "Mode" of 4 gives 4 for each missing slot. Once "T1" exists, a
    // missing slot takes 1.
    for (int n = 1; n <= int(FlickerT.size()); ++n) {
        FlickerT[size_t(n - 1)] = Ini.ReadIntegerInRange(flicker, Key("T", n), 1, 6, slotDefault);
        FlickerC[size_t(n - 1)] = Ini.ReadString(flicker, Key("C", n), QStringLiteral("W,S,000,000,1000"));
    }

    const QString fullColour = QStringLiteral("G380FullCol");
    FullColFlash = Ini.ReadIntegerInRange(fullColour, QStringLiteral("Flash"), 0, 2, 0);
    FullColPulse = Ini.ReadInteger(fullColour, QStringLiteral("Pulse"), 2);
    for (int n = 1; n <= int(FullColBG.size()); ++n) {
        FullColBG[size_t(n - 1)] = Ini.ReadInteger(fullColour, Key("BG", n), 0);
        FullColFL[size_t(n - 1)] = Ini.ReadInteger(fullColour, Key("FL", n), 0);
        FullColBG2[size_t(n - 1)] = Ini.ReadInteger(fullColour, Key("BG2", n), 0);
        FullColFL2[size_t(n - 1)] = Ini.ReadInteger(fullColour, Key("FL2", n), 0);
    }

    const QString multiFlash = QStringLiteral("G380MultiFlash");
    // Cleared first so that entries beyond the new count do not survive from an earlier read.
    MultiFlashUsed.fill(false);
    MultiFlashProg.fill(0);
    MultiFlashDist.fill(0);
    const int flashes = std::clamp(Ini.ReadInteger(multiFlash, QStringLiteral("Count"), 0), 0, kMaxMultiFlash);
    for (int k = 1; k <= flashes; ++k) {
        // The program number may be negative, as its highest bit serves as a flag. Clearing that
        // bit turns 0x80000003 into 3. This is done only when a controller is present and reports
        // no xenon flash; without a controller the number is kept.
        int program = Ini.ReadInteger(multiFlash, Key("Prog", k), 0);
        // Without a xenon tube the sign bit selects nothing.
        if (ganzfeld && !ganzfeld->HasXenonFlash() && program < 0) program = int(uint32_t(program) & ~kProgramSignBit);
        MultiFlashUsed[size_t(k - 1)] = true;
        MultiFlashProg[size_t(k - 1)] = program;
        MultiFlashDist[size_t(k - 1)] = Ini.ReadInteger(multiFlash, Key("Dist", k), 100);
    }

    const QString lils = QStringLiteral("G380LILS");
    LILSColor = Ini.ReadInteger(lils, QStringLiteral("Color"), 268435456);
    LILSDuration = Ini.ReadInteger(lils, QStringLiteral("Duration"), 100);
    LILSLuminance = Ini.ReadInteger(lils, QStringLiteral("Luminance"), 10000);
    LILSFix = Ini.ReadBool(lils, QStringLiteral("Fix"), false);

    const QString multiStep = QStringLiteral("G380MStep");
    // At least one step is kept, even for a stored count of 0. The loop fills only the steps up to
    // this count; later entries are left as they were.
    MStepCount = std::clamp(Ini.ReadInteger(multiStep, QStringLiteral("Steps"), 1), 1, kMaxMultiSteps);
    for (int n = 1; n <= MStepCount; ++n) {
        TMultiStep &step = MStep[size_t(n - 1)];
        step.Colour = Ini.ReadString(multiStep, Key("Color_", n), QStringLiteral("W")).left(1);
        // The default covers a missing key only; this line covers a key that is present but empty.
        if (step.Colour.isEmpty()) step.Colour = QStringLiteral("W");
        step.Luminance = Ini.ReadInteger(multiStep, Key("Lum_", n), 1);
        step.Log = Ini.ReadBool(multiStep, Key("Log_", n), false);
        step.Duration = Ini.ReadInteger(multiStep, Key("Dur_", n), 10);
    }

    // A valid stored mode wins. Otherwise flicker is chosen if the device offers it and the file
    // has a positive frequency; the key is read again with default 0, because FlickerFreq is at
    // least 1 and cannot show that it was missing. Failing that, the sign of FlashProgram decides.
    const int mode = Ini.ReadInteger(QStringLiteral("G380"), QStringLiteral("Mode"), -1);
    if (mode >= 0 && mode <= G380StepMode::Last)
        G380Mode = uint8_t(mode);
    else if (ganzfeld && ganzfeld->HasFlickerMode() && Ini.ReadInteger(flicker, QStringLiteral("Freq"), 0) > 0 &&
             FlickerT[0] > 0)
        G380Mode = G380StepMode::Flicker;
    else
        G380Mode = FlashProgram < 0 ? G380StepMode::NegativeProgram : G380StepMode::Program;
}

void TTestSet::ReadBackLight(const TExtMemInifile &Ini)
{
    GF_CameraIR = Ini.ReadBool(kStimulus, QStringLiteral("GF_CameraIR"), false);
    BackLight = Ini.ReadInteger(kStimulus, QStringLiteral("BackLight"), 0);
    // The first two names are present in any case, so that off and on can be shown even for a file
    // without names.
    BackLightNames = {Ini.ReadString(kStimulus, Key("BackLightName_", 0), QStringLiteral("BackLight Off")),
                      Ini.ReadString(kStimulus, Key("BackLightName_", 1), QStringLiteral("BackLight On (White)"))};
    // Names 2 and 3 are added only while their keys follow without a gap: if name 2 is missing,
    // name 3 is not read. This keeps the position in the list equal to the number in the key.
    for (int n = 2; n < kMaxBackLightNames && Ini.ValueExists(kStimulus, Key("BackLightName_", n)); ++n)
        BackLightNames.append(Ini.ReadString(kStimulus, Key("BackLightName_", n), QString()));
}

// Reads all points before the major point is chosen, because that choice looks at their Active
// flags and names.
void TTestSet::ReadPointsAndValues(const TExtMemInifile &Ini)
{
    for (int n = 1; n <= MaxPoints; ++n) {
        const QString section = Key("Point", n);
        TTestPoint &point = Point[size_t(n - 1)];
        point.Active = Ini.ReadBool(section, QStringLiteral("Active"), false);
        point.ID = Ini.ReadString(section, QStringLiteral("ID"), Key("P", n));
        // Both limits are in milliseconds; FindMarker divides them by 1000 before it searches the
        // curve.
        point.TMin = float(Ini.ReadFloat(section, QStringLiteral("TMin"), 0));
        point.TMax = float(Ini.ReadFloat(section, QStringLiteral("TMax"), 100));
        point.VRef = Ini.ReadInteger(section, QStringLiteral("VRef"), 0);
        point.Op = uint8_t(Ini.ReadInteger(section, QStringLiteral("Op"), 0));
        point.ShowInTable = Ini.ReadBool(section, QStringLiteral("ShowInTable"), true);
        point.Sym = uint8_t(Ini.ReadInteger(section, QStringLiteral("Sym"), 0));
        ReadNormalLink(Ini, section, point.Normal);
    }

    // The stored major point when it is active, else the first active point named "B".
    const int major = Ini.ReadInteger(kCommon, QStringLiteral("MajorPoint"), 0);
    // Cleared first, so that no major point of an earlier read remains when neither rule below
    // finds one.
    SetMajorPoint(0);
    if (major >= 1 && major <= MaxPoints && Point[size_t(major - 1)].Active) {
        SetMajorPoint(major);
    } else {
        for (int n = 1; n <= MaxPoints; ++n) {
            const TTestPoint &point = Point[size_t(n - 1)];
            // Only the first match counts, and "b" is taken as well as "B". An inactive point with
            // that name is passed over.
            if (point.Active && point.ID.compare(QLatin1String("B"), Qt::CaseInsensitive) == 0) {
                SetMajorPoint(n);
                break;
            }
        }
    }

    for (int n = 1; n <= MaxValues; ++n) {
        const QString section = Key("Value", n);
        TTestValue &value = Value[size_t(n - 1)];
        value.Active = Ini.ReadBool(section, QStringLiteral("Active"), false);
        value.ID = Ini.ReadString(section, QStringLiteral("ID"), QString());
        // Covers an empty entry as well as a missing key, so each value ends up with a name such
        // as "V3".
        if (value.ID.isEmpty()) value.ID = Key("V", n);
        value.P1Ref = ReadReference(Ini, section, "P1Ref");
        value.P2Ref = ReadReference(Ini, section, "P2Ref");
        value.Formula = Ini.ReadString(section, QStringLiteral("Formula"), QString());
        value.VOp = uint8_t(Ini.ReadInteger(section, QStringLiteral("VOp"), 0));
        value.Unit = Ini.ReadString(section, QStringLiteral("Unit"), QStringLiteral("V"));
        // A missing unit means volts, so a value without a unit needs the explicit sign "-", which
        // is turned into an empty text here.
        if (value.Unit == QLatin1String("-")) value.Unit.clear();
        ReadNormalLink(Ini, section, value.Normal);
    }
}

void TTestSet::ReadPatientDefaults(const TExtMemInifile &Ini)
{
    // The record read no parameter definitions: the step file supplies them.
    if (!m_owner || m_owner->GetPatParamValue(QStringLiteral("Electrodes")) != kNoPatientParams) return;
    // The names are passed on translated, so the record shows them in the language of the program.
    m_owner->SetPatParam(TranslateText(QStringLiteral("Electrodes")),
                         Ini.ReadString(kCommon, QStringLiteral("Electrode"), QString()), kEditableParam);
    m_owner->SetPatParam(TranslateText(QStringLiteral("Pupilsize")),
                         Ini.ReadString(kCommon, QStringLiteral("PupilSize"), QString()), kEditableParam);
    const bool dilated = Ini.ReadBool(kCommon, QStringLiteral("Dilated"), false);
    // Stored as the translated word rather than as a flag, since the record's parameters are
    // texts.
    m_owner->SetPatParam(TranslateText(QStringLiteral("Dilated")),
                         TranslateText(dilated ? QStringLiteral("Yes") : QStringLiteral("No")), kEditableParam);
}
