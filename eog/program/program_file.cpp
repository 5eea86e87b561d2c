// The examination program as an ini file of the profiles folder (".epf").

#include "common/files/file_utils.h"
#include "common/files/path_names.h"
#include "common/ini/ext_inifile.h"
#include "devices/amplifier/ampl_channels.h"
#include "eog/record/eog_data.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/exceptions.h"
#include "platform/paths/paths.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

// Maps the settings of an examination program to an ini file and back. A name is turned into a
// path in the profiles folder, opened as an ini and handed to ReadProtocolFile or
// WriteProtocolFile, which work on the members of TEOGData. Reading trusts no value: missing
// entries take the defaults below, and numbers that would make the run impossible are replaced
// before the sizes are calculated from them. Both directions must agree on sections, keys and
// units; phase times, for example, are stored as totals but held as recorded minutes plus
// adaptation. SetDefaultProgram sets up a program without a file from the same constants.
const QString sControls = QStringLiteral("Controls");
const QString sSO = QStringLiteral("SO");
const QString sFO = QStringLiteral("FO");
const QString sFilters = QStringLiteral("Filters");
const QString sIG380 = QStringLiteral("IG380");
const QString sAmplifier = QStringLiteral("Amplifier");
const QString sEnabled = QStringLiteral("Enabled");
const QString kExtension = QStringLiteral(".epf");

// The sections of the two lights, light D first.
const QString kLightSections[2] = {QStringLiteral("Light_D"), QStringLiteral("Light_N")};
// Names, codes and sections are all indexed by kLightD and kLightN, so the three arrays must keep
// the same order.
const char *const kLightNames[2] = {"100 cd/m2", "500 cd/m2"};
constexpr int kLightCodes[2] = {1, 2};
constexpr int kG380Code = 2;
constexpr int kG380Halo = 0;

// The file defaults of the values that have one.
constexpr float kSaccadeTime = 1.5f;
constexpr int kPhaseMinutes = 15;
constexpr int kSOPause = 20;
constexpr int kCycles = 12;
constexpr int kCycleTime = 75;
constexpr int kViewangle = 30;
constexpr int kAutoSmooth = 3;
constexpr float kRange = 0.002f;
constexpr float kHPass = 0.05f;
constexpr float kLPass = 30;
// The IRState of a file older than the key.
constexpr int kOldIRState = 9;

// A value outside a byte is replaced by Default, not clamped or cut off: 300 with default 2 gives
// 2, whereas a plain cast would give 44.
uint8_t ByteOr(int Value, int Default)
{
    return uint8_t(Value >= 0 && Value <= 255 ? Value : Default);
}

// A total phase time and its adaptation: the total at least a minute, the adaptation leaving
// at least one recorded minute; a phase or adaptation longer than a run allows takes the
// defaults.
void ReadPhase(const TExtInifile &Ini, const QString &TotalKey, const QString &AdaptKey, int &Recorded, int &Adapt)
{
    int total = Ini.ReadInteger(sSO, TotalKey, kPhaseMinutes);
    if (total <= 0) total = kPhaseMinutes;
    Adapt = Ini.ReadInteger(sSO, AdaptKey, 0);
    // An adaptation as long as the total would leave nothing to record: with a total of 15, 14 is
    // still accepted, while 15 is dropped to 0.
    if (Adapt < 0 || Adapt > total - 1) Adapt = 0;
    // Both parts are checked separately against the limit, so a total above MaxMinutes is fine as
    // long as neither part exceeds it. If one does, both are reset, since changing one alone would
    // shift the other.
    if (Adapt > EOGLimits::MaxMinutes || total - Adapt > EOGLimits::MaxMinutes) {
        total = kPhaseMinutes;
        Adapt = 0;
    }
    Recorded = total - Adapt;
}

} // namespace

QString TEOGData::GetProfileDir()
{
    // Beside the program (made with its parents), or in the program's per-user folder when the
    // program folder (an installation) cannot be written. A folder that cannot be made shows
    // when its files are written.
    QString folder = ProgramDir() + QStringLiteral("/profiles");
    // mkpath also succeeds for a folder that already exists, so being writable has to be tested
    // separately.
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isWritable()) {
        const QString perUser = WritableProgramDir() + QStringLiteral("/profiles");
        if (QDir().mkpath(perUser)) folder = perUser;
    }
    return folder + QLatin1Char('/');
}

// Turns a program name into the full path of its file, or an empty string if the name cannot be a
// plain file name. The extension is added only when missing, in any case: "Test" becomes
// "Test.epf", "Test.EPF" stays.
QString TEOGData::GetProfileFileName(const QString &Name)
{
    // "." and ".." name folders, so they are refused explicitly.
    if (Name.isEmpty() || !IsValidFileName(Name) || Name == QLatin1String(".") || Name == QLatin1String(".."))
        return QString();
    const QString file = Name.endsWith(kExtension, Qt::CaseInsensitive) ? Name : Name + kExtension;
    return ExistingNameIn(GetProfileDir(), file);
}

// Common entry for loading and saving. It throws on an unusable name, so callers always get an ini
// object, which they own.
std::unique_ptr<TExtInifile> TEOGData::OpenProfileIni(const QString &Name)
{
    const QString file = GetProfileFileName(Name);
    if (file.isEmpty())
        throw Exception(
            QStringLiteral("\"%1\" is no program name: a program is named by a file name without a folder").arg(Name));
    auto ini = std::make_unique<TExtInifile>(file);
    // This must be set before the first access, because even loading can write: the ReadOrAdd
    // calls add missing keys.
    ini->SetReadOnly(IsReadOnlyFile(file));
    return ini;
}

void TEOGData::LoadProgram(const QString &Name)
{
    const std::unique_ptr<TExtInifile> ini = OpenProfileIni(Name);
    // Reading a missing file adds the lights' keys, which a folder that cannot be written
    // refuses; the defaults hold all the same.
    const QFileInfo file(ini->FileName());
    const QFileInfo folder(file.absolutePath());
    if (!file.exists() && !(folder.isDir() && folder.isWritable())) ini->SetReadOnly(true);
    ReadProtocolFile(*ini);
}

void TEOGData::SaveProgram(const QString &Name)
{
    const std::unique_ptr<TExtInifile> ini = OpenProfileIni(Name);
    WriteProtocolFile(*ini);
}

// Here both lights are the same stimulus and differ only in the pupil state, so they share one
// code and one halo and get fixed names.
void TEOGData::SetG380Lights(uint8_t Code, uint8_t HaloCode)
{
    LightName[kLightD] = QStringLiteral("Dilated");
    LightName[kLightN] = QStringLiteral("Non dilated");
    LightCode = {Code, Code};
    Halo = {HaloCode, HaloCode};
}

// Fills the program settings from the ini. The order matters in places: values that serve as
// defaults or limits for others are read first, and the timing values must be complete before they
// are checked and the sizes recalculated.
void TEOGData::ReadProtocolFile(TExtInifile &Ini)
{
    if (G380Present) {
        const int code = Ini.ReadOrAddInteger(sIG380, QStringLiteral("Code"), kG380Code);
        const int halo = Ini.ReadOrAddInteger(sIG380, QStringLiteral("Halo"), kG380Halo);
        SetG380Lights(ByteOr(code, kG380Code), ByteOr(halo, kG380Halo));
    } else {
        for (int l : {kLightD, kLightN}) {
            LightName[size_t(l)] =
                Ini.ReadOrAddString(kLightSections[l], QStringLiteral("Name"), QLatin1String(kLightNames[l]));
            LightCode[size_t(l)] =
                ByteOr(Ini.ReadOrAddInteger(kLightSections[l], QStringLiteral("Code"), kLightCodes[l]), kLightCodes[l]);
        }
    }

    // A stored 0 counts as not set. Other unusable times are caught later in
    // ReplaceUnusableSettings.
    SaccadeTime = float(Ini.ReadFloat(sControls, QStringLiteral("SaccadeTime"), kSaccadeTime));
    if (SaccadeTime == 0) SaccadeTime = kSaccadeTime;
    SetDilated(Ini.ReadInteger(sControls, QStringLiteral("BKLight"), kLightD) == kLightD);

    SOEnabled = Ini.ReadBool(sSO, sEnabled, true);
    ReadPhase(Ini, QStringLiteral("DarkTime"), QStringLiteral("DAdapt"), DarkTime, DAdapt);
    // The light adaptation is kept behind a setter, so ReadPhase fills a local variable that is
    // handed on afterwards.
    int adapt = 0;
    ReadPhase(Ini, QStringLiteral("LightTime"), QStringLiteral("LAdapt"), LightTime, adapt);
    SetLPAdapt(std::clamp(Ini.ReadInteger(sSO, QStringLiteral("LPAdapt"), 0), 0, EOGLimits::MaxMinutes));
    SetLAdapt(adapt);
    SOPause = Ini.ReadInteger(sSO, QStringLiteral("SOPause"), kSOPause);

    FOEnabled = Ini.ReadBool(sFO, sEnabled, false);
    Cycles = Ini.ReadInteger(sFO, QStringLiteral("Cycles"), kCycles);
    CycleTime = Ini.ReadInteger(sFO, QStringLiteral("CycleTime"), kCycleTime);
    if (CycleTime == 0) CycleTime = kCycleTime;
    ShowVoltagePerDegree = Ini.ReadBool(sControls, QStringLiteral("ShowVoltagePerDegree"), false);
    // The stored angle counts only when voltage per degree is shown; otherwise the factor is 1,
    // whatever the file says.
    Viewangle =
        ShowVoltagePerDegree ? float(Ini.ReadInteger(sControls, QStringLiteral("Viewangle"), kViewangle)) : 1.0f;

    // The replacement has to come first: RecalcSizes must work on timing values that give at least
    // one block per minute.
    ReplaceUnusableSettings();
    RecalcSizes();

    Short = Ini.ReadString(sControls, QStringLiteral("Short"), QString());
    NRFilter = Ini.ReadBool(sFilters, QStringLiteral("NRFilter"), true);
    // A file without this key follows its NRFilter setting, so NRFilter must be read before it.
    SpikeFilter = Ini.ReadBool(sFilters, QStringLiteral("SpikeFilter"), NRFilter);
    AutoSmooth = Ini.ReadInteger(sFilters, QStringLiteral("AutoSmooth"), kAutoSmooth);
    // The BLOB keeps the passes in a byte; more than that would only hold up the analysis.
    if (AutoSmooth < 0 || AutoSmooth > 255) AutoSmooth = kAutoSmooth;
    // Stim takes precedence. Only a file without it falls back to the Ganzfeld switch, where on
    // means 0 and off means 1; with neither key the result is 0.
    if (Ini.ValueExists(sControls, QStringLiteral("Stim")))
        Stim = ByteOr(Ini.ReadInteger(sControls, QStringLiteral("Stim"), 0), 0);
    else
        Stim = Ini.ReadBool(sControls, QStringLiteral("Ganzfeld"), true) ? 0 : 1;
    FixOnBreak = Ini.ReadBool(sControls, QStringLiteral("FixOnBreak"), false);
    IRState = Ini.ReadInteger(sControls, QStringLiteral("IRState"), kOldIRState);
    // kOldIRState serves as the mark for a missing key. The state is then built from two switches,
    // bit 0 from IRDOn and bit 1 from IRLOn: with neither key in the file the result is 1, with
    // both on it is 3. Any other stored value is clamped, so 7 becomes 3.
    if (IRState == kOldIRState)
        IRState = (Ini.ReadBool(sControls, QStringLiteral("IRDOn"), true) ? 1 : 0) +
                  (Ini.ReadBool(sControls, QStringLiteral("IRLOn"), false) ? 2 : 0);
    else
        IRState = std::clamp(IRState, 0, 3);
    ARMin = Ini.ReadInteger(sControls, QStringLiteral("ARMin"), 0);
    ARMax = Ini.ReadInteger(sControls, QStringLiteral("ARMax"), 90);

    ReadPatParams(Ini);
    // The parameters read (or their defaults for a file without any) would otherwise say "No"
    // for a program of dilated pupils: the program's pupil state decides the value.
    SetDilated(IsDilated());

    const int count = ChannelCount();
    RightChannel = Ini.ReadIntegerInRange(sControls, QStringLiteral("C1Mapping"), 1, count, 1);
    LeftChannel = Ini.ReadIntegerInRange(sControls, QStringLiteral("C2Mapping"), 1, count, 2);
    // Both eyes must not share a channel, so the left one moves to the next and wraps around at
    // the end: of 4 channels, 2 and 2 become right 2 and left 3, while 4 and 4 become right 4 and
    // left 1.
    if (LeftChannel == RightChannel) LeftChannel = RightChannel % count + 1;
    // One channel carries the right eye alone: the left eye's default 2 does not exist.
    if (count == 1) LeftChannel = 0;

    ReadAmplChannel(1, Ini, sAmplifier, kRange, kLPass, kHPass, Channels);
    // This is a reference, so the corrections below land in Channels itself. The range must be
    // above zero, whereas 0 is accepted for both filter limits; NaN and infinity are refused for
    // all three.
    TAmplChannel &first = Channel(1);
    if (!std::isfinite(first.Range) || first.Range <= 0) first.Range = kRange;
    if (!std::isfinite(first.HPass) || first.HPass < 0) first.HPass = kHPass;
    if (!std::isfinite(first.LPass) || first.LPass < 0) first.LPass = kLPass;
    ApplyChannelMapping(-1, 0, 0);

    ProtocolFile = QFileInfo(Ini.FileName()).fileName();
}

// Replaces settings that no run could work with. Single values are checked against their limits
// first, then the combination, as values that are each allowed can still leave no whole block in a
// minute.
void TEOGData::ReplaceUnusableSettings()
{
    using namespace EOGLimits;
    // Written as a negated range test so that NaN is caught too: every comparison with NaN is
    // false, so the negation is true.
    if (!(SaccadeTime >= MinSaccadeTime && SaccadeTime <= MaxSaccadeTime)) SaccadeTime = kSaccadeTime;
    if (SOPause < 0 || SOPause > MaxSOPause) SOPause = kSOPause;
    if (Cycles < 0 || Cycles > MaxCycles) Cycles = kCycles;
    if (CycleTime < MinCycleTime || CycleTime > MaxCycleTime) CycleTime = kCycleTime;
    // The pause, then the tick length, until a minute holds a whole block.
    const auto noBlock = [this] { return !SettingsError().isEmpty() || DerivedSizes().TicksPerMinute < 1; };
    if (noBlock()) SOPause = kSOPause;
    if (noBlock()) SaccadeTime = kSaccadeTime;
    // DerivedSizes is asked for the cycle only once the settings are free of errors; a cycle
    // shorter than one tick takes the default length.
    if (SettingsError().isEmpty() && DerivedSizes().FOTicksPerCycle < 1) CycleTime = kCycleTime;
}

// Writes the counterpart of ReadProtocolFile and makes the written file the current ProtocolFile.
// A setting added to one of the two needs its key in the other as well.
void TEOGData::WriteProtocolFile(TExtInifile &Ini)
{
    // SO, FO and Filters are rewritten in full below, so erasing them first leaves no stale keys.
    // LightNames and LightCodes are not written again; the lights stand in their own sections.
    for (const char *section : {"LightNames", "LightCodes", "SO", "FO", "Filters"})
        Ini.EraseSection(QLatin1String(section));
    // Old keys stand in the section that stays; the file carries Stim and IRState in their place.
    for (const char *key : {"Ganzfeld", "IRDOn", "IRLOn"})
        if (Ini.ValueExists(sControls, QLatin1String(key))) Ini.DeleteKey(sControls, QLatin1String(key));

    if (G380Present) {
        Ini.EraseSection(sIG380);
        // One pair is enough for both lights, because SetG380Lights gives them the same code and
        // halo on reading.
        Ini.WriteInteger(sIG380, QStringLiteral("Code"), LightCode[size_t(LightIndex())]);
        Ini.WriteInteger(sIG380, QStringLiteral("Halo"), Halo[size_t(LightIndex())]);
    } else {
        for (int l : {kLightD, kLightN}) {
            Ini.WriteString(kLightSections[l], QStringLiteral("Name"), LightName[size_t(l)]);
            Ini.WriteInteger(kLightSections[l], QStringLiteral("Code"), LightCode[size_t(l)]);
        }
    }

    Ini.WriteInteger(sControls, QStringLiteral("ID"), ProtocolVersion);
    Ini.WriteFloatF(sControls, QStringLiteral("SaccadeTime"), SaccadeTime, TFloatFormat::ffGeneral, 6, 0);
    Ini.WriteBool(sControls, QStringLiteral("ShowVoltagePerDegree"), ShowVoltagePerDegree);
    // The angle is rounded because ReadProtocolFile reads it back as an integer.
    Ini.WriteInteger(sControls, QStringLiteral("Viewangle"), int(Round(Viewangle)));
    Ini.WriteInteger(sControls, QStringLiteral("BKLight"), BKLight);
    Ini.WriteBool(sSO, sEnabled, SOEnabled);
    Ini.WriteInteger(sSO, QStringLiteral("LPAdapt"), GetLPAdapt());
    // The totals are stored, recorded time plus adaptation, as ReadPhase expects: 10 recorded
    // minutes after 5 of adaptation are written as 15. Writing DarkTime alone would shorten the
    // phase with every load and save.
    Ini.WriteInteger(sSO, QStringLiteral("DarkTime"), DarkTime + DAdapt);
    Ini.WriteInteger(sSO, QStringLiteral("LightTime"), GetLAdapt() + LightTime);
    Ini.WriteInteger(sSO, QStringLiteral("DAdapt"), DAdapt);
    Ini.WriteInteger(sSO, QStringLiteral("LAdapt"), GetLAdapt());
    Ini.WriteInteger(sSO, QStringLiteral("SOPause"), SOPause);
    Ini.WriteBool(sFO, sEnabled, FOEnabled);
    Ini.WriteInteger(sFO, QStringLiteral("Cycles"), Cycles);
    Ini.WriteInteger(sFO, QStringLiteral("CycleTime"), CycleTime);
    Ini.WriteInteger(sControls, QStringLiteral("Stim"), Stim);
    Ini.WriteBool(sControls, QStringLiteral("FixOnBreak"), FixOnBreak);
    Ini.WriteBool(sFilters, QStringLiteral("NRFilter"), NRFilter);
    Ini.WriteBool(sFilters, QStringLiteral("SpikeFilter"), SpikeFilter);
    Ini.WriteInteger(sFilters, QStringLiteral("AutoSmooth"), AutoSmooth);
    Ini.WriteString(sControls, QStringLiteral("Short"), Short);
    Ini.WriteInteger(sControls, QStringLiteral("IRState"), IRState);
    Ini.WriteInteger(sControls, QStringLiteral("ARMin"), ARMin);
    Ini.WriteInteger(sControls, QStringLiteral("ARMax"), ARMax);
    Ini.WriteInteger(sControls, QStringLiteral("C1Mapping"), RightChannel);
    Ini.WriteInteger(sControls, QStringLiteral("C2Mapping"), LeftChannel);

    WriteAmplChannel(1, Ini, sAmplifier, Channels);
    WritePatParams(Ini);
    ProtocolFile = QFileInfo(Ini.FileName()).fileName();
}

// Sets timing, filters, stimulus and lights to the same constants that serve as file defaults.
// Channel mapping, amplifier values, Viewangle and IRState are not assigned here, so a caller that
// needs defaults for them has to set them itself.
void TEOGData::SetDefaultProgram(bool Dilated)
{
    SaccadeTime = kSaccadeTime;
    SOEnabled = true;
    SOPause = kSOPause;
    DAdapt = 0;
    DarkTime = kPhaseMinutes;
    SetLAdapt(0);
    SetLPAdapt(0);
    LightTime = kPhaseMinutes;
    FOEnabled = false;
    Cycles = kCycles;
    CycleTime = kCycleTime;
    AutoSmooth = kAutoSmooth;
    NRFilter = true;
    SpikeFilter = true;
    Stim = 0;
    // The lights as a missing file reads them: left empty, the saved program would switch the
    // background off in the light phase.
    if (G380Present) {
        SetG380Lights(kG380Code, kG380Halo);
    } else {
        for (int l : {kLightD, kLightN}) {
            LightName[size_t(l)] = QLatin1String(kLightNames[l]);
            LightCode[size_t(l)] = uint8_t(kLightCodes[l]);
        }
    }
    SetDilated(Dilated);
}

// The base class reads the parameters first; the marker value in Electrodes then decides whether
// the three EOG parameters are created. With any other value all three stay as read. The "No" for
// Dilated is provisional, as ReadProtocolFile sets the pupil state again right after this call.
void TEOGData::ReadPatParams(const TCustomIniFile &Ini)
{
    TUniData::ReadPatParams(Ini);
    if (GetPatParamValue(QStringLiteral("Electrodes")) != QLatin1String("_$_")) return;
    SetPatParam(QStringLiteral("Electrodes"), QString(), 3);
    SetPatParam(QStringLiteral("Pupilsize"), QString(), 3);
    SetPatParam(QStringLiteral("Dilated"), QStringLiteral("No"), 3);
}

void TEOGData::WritePatParams(TCustomIniFile &Ini) const
{
    WritePatParamsToIni(Ini);
}
