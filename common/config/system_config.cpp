#include "common/config/system_config.h"

#include "common/config/base_paths.h"
#include "common/config/dictionary_hook.h"
#include "common/config/general_data.h"
#include "common/config/guarded_ini.h"
#include "common/config/hardware_config.h"
#include "common/config/reg_strings.h"
#include "common/config/settings_access.h"
#include "common/convert/micro_sign.h"
#include "common/files/dir_delete.h"
#include "common/files/file_utils.h"
#include "common/files/path_names.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/stimdevs/stim_devs.h"
#include "common/translate/translate.h"
#include "common/version/version_info.h"
#include "platform/paths/paths.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>

#include <algorithm>

namespace {
const QString kMeasureHW = QStringLiteral("MeasureHW");
const QString kBasics = QStringLiteral("Basics");
const QString kControls = QStringLiteral("Controls");

void FreeIniFiles(TGeneralData &g)
{
    delete g.ProgIni;
    g.ProgIni = nullptr;
    delete g.SysIni;
    g.SysIni = nullptr;
}

// The program ini beside the program; in a folder that cannot be written a new one takes the
// bare name, which lives in the per-user folder.
void OpenProgramIni(TGeneralData &g, const QString &IniName)
{
    QString name = IniName.isEmpty() ? QStringLiteral("controls.ini") : IniName;
    if (!name.contains(QLatin1String(".ini"))) name += QStringLiteral(".ini");
    QString path = ConfigProgramDir() + QLatin1Char('/') + name;
    bool readOnly = false;
    if (QFileInfo::exists(path))
        readOnly = !MakeWritable(path);
    else if (g.ProgDirReadOnly)
        path = name;
    g.ProgIni = OpenExtIniFile(path, 0).release();
    g.ProgIni->SetReadOnly(readOnly);
}

// Without a diroduro.ini in the base folder the configuration lives under the bare name.
void OpenSystemIni(TGeneralData &g, int MaxChannels)
{
    const QString file = SysIniFileIn(g.BasePath);
    if (file.isEmpty()) {
        g.SysIni = OpenExtIniFile(QStringLiteral("diroduro.ini"), ofMustWrite).release();
        g.ChannelCount = MaxChannels;
        return;
    }
    g.SysIni = OpenExtIniFile(file, 0).release();
    const int count = GuardedReadOrAddInteger(*g.SysIni, kMeasureHW, QStringLiteral("ChannelCount"), 2);
    g.ChannelCount = count > MaxChannels || count < 1 ? MaxChannels : count;
}

void RegisterDeleteRoots(const TGeneralData &g)
{
    QStringList roots{g.BasePath};
    roots += OperatorFolders();
    if (!g.UserDBPath.isEmpty()) roots.append(g.UserDBPath);
    roots.removeDuplicates();
    SetDeleteRoots(roots);
}

void ReadVersionInfo(TGeneralData &g)
{
    TFixedFileInfo info;
    if (!GetFixedFileInfo(info)) {
        info = TFixedFileInfo();
        info.FileFlags = 1;
    }
    g.VersionInfo = info;
}

// The stored database password moves from the older key; only an administrator may write it.
// It goes to the machine store's private file: the hive itself is read by every login.
void TakeOverPassword()
{
    const QString key = QStringLiteral("Software\\Ostrel\\DUREdeduro\\Redivedi");
    const QString name = QStringLiteral("Design");
    if (!ReadRegStringHKLM(key, name, QString(), false).isEmpty()) return;
    const QString old = ReadRegStringHKLM(QStringLiteral("Software\\Tarvenic\\Redivedi"), name, QString(), false);
    if (!IsUserAdmin()) return;
    TRegistry machine(TRegistryRoot::HKEY_LOCAL_MACHINE);
    // A refused write leaves the new key empty, so the next start takes the password over again.
    if (machine.OpenKey(key, true)) (void)machine.WritePrivateString(name, old);
}

// The application icon is transparent by itself here. An OEM icon that cannot be loaded is
// ignored.
void ReadOemBranding(TGeneralData &g)
{
    const QString section = QStringLiteral("OEM");
    g.OEMEnabled = GuardedReadOrAddBool(*g.SysIni, section, QStringLiteral("Enabled"), false);
    if (!g.OEMEnabled) return;
    const QString icon =
        NormalizeSlashes(GuardedReadOrAddString(*g.SysIni, section, QStringLiteral("Icon"), QString()));
    if (icon.isEmpty() || !QFileInfo(icon).isFile() || !QImageReader(icon).canRead()) return;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) QGuiApplication::setWindowIcon(QIcon(icon));
}

// The log's header and configuration dump wait until the configuration is read.
class TLogConfigReading
{
public:
    TLogConfigReading() { SetLogConfigReading(true); }
    ~TLogConfigReading() { SetLogConfigReading(false); }
    TLogConfigReading(const TLogConfigReading &) = delete;
    TLogConfigReading &operator=(const TLogConfigReading &) = delete;
};
} // namespace

void InitSystemConfig(int MaxChannels, const QString &IniName, const QString &Module, TMultiLang *Translator,
                      uint32_t DevMask)
{
    const TLogConfigReading reading;
    TGeneralData &g = GeneralData();
    g.BasePath = GetBasePath(true);
    FindUserRootPath();
    // The log mask is not loaded yet, so a first start filters this line out.
    WriteDebugLine(kLogWorkflow, QStringLiteral("INIT: Found base path: ") + g.BasePath);

    StimDevFilterMask() = DevMask;
    g.ErrorFlag = false;
    g.ModuleName = Module;
    FreeIniFiles(g);

    g.ProgDirReadOnly = !MakeWritable(ConfigProgramDir());
    OpenProgramIni(g, IniName);
    OpenSystemIni(g, MaxChannels);
    TExtInifile &sys = *g.SysIni;

    // An error already logged while opening the files keeps its level on for the rest of the run.
    g.LogMask = AccessLogLevel(0, true) | (g.LogMask & kLogInternal);
    const QString micro = GuardedReadOrAddString(sys, kBasics, QStringLiteral("Micro"), QString());
    SetMicroSign(micro.isEmpty() ? QChar(0x00B5) : micro[0]);

    FindUserDatabasePath();
    RegisterDeleteRoots(g);

    g.ChannelMask = g.ChannelCount > 0 ? int((uint64_t(1) << std::min(g.ChannelCount, 32)) - 1) : 0;
    for (TBncInput &input : g.BncInputs)
        input = TBncInput{4, QString(), false};
    g.AduKind = g.ChannelCount == 0 ? TAduKind::NoChannels : ReadMeasureHardwareKind();
    ReadAduScaling(g);
    // Pinning the process to one CPU for the PCI board is a Windows NT measure; here it is
    // skipped and Information/MaskP_S stays unwritten.
    if (g.AduKind == TAduKind::UsbLogger) g.ChannelCount = std::min(g.ChannelCount, 2);
    ReadConnectorBoard(g);
    ReadAmplifierType(g);

    g.StimulatorPC = GuardedReadOrAddBool(sys, kBasics, QStringLiteral("StimulatorPC"), true);
    g.ComToStim = GuardedReadOrAddString(sys, kBasics, QStringLiteral("ComToStim"), QStringLiteral("Com1"));
    ReadVersionInfo(g);
    g.LineFrequency = float(GuardedReadOrAddInteger(sys, kMeasureHW, QStringLiteral("PowerLineFrequency"), 50));
    g.Language = GuardedReadOrAddBool(*g.ProgIni, kControls, QStringLiteral("Translate"), true)
                     ? GuardedReadOrAddString(sys, kControls, QStringLiteral("Language"), QStringLiteral("English"))
                     : QStringLiteral("English");

    SetTranslator(Translator);
    OpenSystemDictionary(Translator, sys, g.Language);

    delete g.StimDevs;
    g.StimDevs = new TStimDevs;
    g.StimDevs->LoadFromConfig();

    TakeOverPassword();
    ReadOemBranding(g);
}

void FreeSystemConfig()
{
    TGeneralData &g = GeneralData();
    if (!g.ProgIni) return;
    FreeIniFiles(g);
    delete g.StimDevs;
    g.StimDevs = nullptr;
}
