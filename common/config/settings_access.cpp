/*
 * Reads and writes single settings directly in the open ini files and keeps no copy of them. The
 * functions differ when the system ini is closed: the stimulator port and baud rate throw through
 * OpenSysIni, while the others return a fallback or hand the value back.
 */
#include "common/config/settings_access.h"

#include "common/config/com_ports.h"
#include "common/config/general_data.h"
#include "common/config/guarded_ini.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"

namespace {
const QString kControls = QStringLiteral("Controls");
const QString kBasics = QStringLiteral("Basics");

// Turns a closed configuration into an exception, so callers can use the reference without a null
// test.
TExtInifile &OpenSysIni()
{
    TExtInifile *ini = GeneralData().SysIni;
    if (!ini) throw Exception(QStringLiteral("Config inifile closed"));
    return *ini;
}

bool AccessControlsBool(const QString &ident, bool value, bool read)
{
    TExtInifile *ini = GeneralData().SysIni;
    // Without an ini a write stores nothing and just echoes its value.
    if (!ini) return read ? false : value;
    if (read) return ini->ReadBool(kControls, ident, false);
    ini->WriteBool(kControls, ident, value);
    return value;
}
} // namespace

int AccessLogLevel(int Value, bool Read)
{
    TGeneralData &g = GeneralData();
    if (g.ProgIni) GuardedDeleteKey(*g.ProgIni, kControls, QStringLiteral("DebugLevel"));
    if (!Read) {
        if (g.SysIni) g.SysIni->WriteHex(kControls, QStringLiteral("LogLevel"), Value, 8);
        return Value;
    }
    if (g.ProgIni) {
        // A nonzero FixLogLevel hides LogLevel from readers. A write still changes LogLevel, which
        // shows again once the fixed level is 0.
        if (const int fixed = GuardedReadOrAddInteger(*g.ProgIni, kControls, QStringLiteral("FixLogLevel"), 0))
            return fixed;
    }
    return g.SysIni ? GuardedReadOrAddInteger(*g.SysIni, kControls, QStringLiteral("LogLevel"), 0) : 0;
}

int AccessMonitorDelay(int Value, bool Read, bool SLO)
{
    TExtInifile *ini = GeneralData().SysIni;
    // Without an ini a write is dropped too and answers 0, not Value.
    if (!ini) return 0;
    const QString section = QStringLiteral("Monitor");
    const QString ident = SLO ? QStringLiteral("SLODelay") : QStringLiteral("Delay");
    if (Read) return GuardedReadOrAddInteger(*ini, section, ident, 0);
    ini->WriteInteger(section, ident, Value);
    return Value;
}

QString AccessPrintFileMask(const QString &Value, bool Read)
{
    const QString fallback = QStringLiteral("$N_$F_$D_$T");
    TExtInifile *ini = GeneralData().SysIni;
    // A write without an ini is dropped and answers the default mask.
    if (!ini) return fallback;
    const QString section = QStringLiteral("PrintToCS");
    const QString ident = QStringLiteral("Mask");
    if (Read) return GuardedReadOrAddString(*ini, section, ident, fallback);
    ini->WriteString(section, ident, Value);
    return Value;
}

bool AccessAutodetectUSB(bool Value, bool Read)
{
    return AccessControlsBool(QStringLiteral("AutodetectUSB"), Value, Read);
}

bool AccessAutodetectSBC(bool Value, bool Read)
{
    return AccessControlsBool(QStringLiteral("AutodetectSBC"), Value, Read);
}

QString GetStimulatorComPort()
{
    TExtInifile &ini = OpenSysIni();
    QString port = ini.ReadString(kBasics, QStringLiteral("DefComToStim"), QString());
    // DefComToStim is filled from ComToStim when empty; while it holds a port, later changes to
    // ComToStim do not reach the caller.
    if (port.isEmpty()) {
        port = GuardedReadOrAddString(ini, kBasics, QStringLiteral("ComToStim"), QStringLiteral("COM1"));
        GuardedWriteString(ini, kBasics, QStringLiteral("DefComToStim"), port);
    }
    if (ini.ReadBool(kControls, QStringLiteral("AutodetectSBC"), false)) {
        bool found = false;
        QString detected;
        FindFtdiComPort(QStringLiteral("DD32"), found, detected);
        // The detected port is returned but not stored, so the configured one applies again when
        // detection finds nothing. A "?" counts as no result.
        if (found && detected != QLatin1String("?") && detected != port) {
            WriteDebugLine(kLogStimPC, QStringLiteral("Switch from ") + port +
                                           QStringLiteral(" to auto-detected SBC FTDI COM: ") + detected);
            return detected;
        }
    }
    WriteDebugLine(kLogStimPC, QStringLiteral("Com to SBC read from config: ") + port);
    return port;
}

int GetStimulatorBaudRate()
{
    return OpenSysIni().ReadInteger(kBasics, QStringLiteral("BaudToStim"), 57600);
}

bool GetSyncVersion()
{
    const TExtInifile *ini = GeneralData().SysIni;
    return ini && ini->ReadBool(kBasics, QStringLiteral("SyncVersion"), false);
}
