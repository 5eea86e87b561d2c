/*
 * Runs ini accesses so that one refused write does not stop the program. Each Guarded function
 * passes its access as a lambda to GuardedIniAccess, which on EIniFileException calls
 * TreatRefusedIniAsReadOnly and runs the same lambda again. An exception from that second run
 * reaches the caller.
 */
#include "common/config/guarded_ini.h"

#include "common/log/debug_log.h"

void LogStartupError(const QString &text)
{
    try {
        // This runs inside the handler of GuardedIniAccess, where an escaping exception would skip
        // both the read-only mark and the repeated access.
        LogErrorAndSave(text);
    } catch (const std::exception &) {
    }
}

void TreatRefusedIniAsReadOnly(TExtInifile &ini, const EIniFileException &error)
{
    LogStartupError(error.Message() + QStringLiteral(" - the file is left as it is for the rest of the run"));
    // Has to be set before the access is repeated, or the second run would attempt the refused
    // write again. The mark covers the whole ini object, not just the refused key.
    ini.SetReadOnly(true);
}

bool GuardedReadOrAddBool(TExtInifile &ini, const QString &section, const QString &ident, bool defaultValue)
{
    return GuardedIniAccess(ini, [&] { return ini.ReadOrAddBool(section, ident, defaultValue); });
}

int GuardedReadOrAddInteger(TExtInifile &ini, const QString &section, const QString &ident, int defaultValue)
{
    return GuardedIniAccess(ini, [&] { return ini.ReadOrAddInteger(section, ident, defaultValue); });
}

QString GuardedReadOrAddString(TExtInifile &ini, const QString &section, const QString &ident,
                               const QString &defaultValue)
{
    return GuardedIniAccess(ini, [&] { return ini.ReadOrAddString(section, ident, defaultValue); });
}

void GuardedWriteString(TExtInifile &ini, const QString &section, const QString &ident, const QString &value)
{
    GuardedIniAccess(ini, [&] { ini.WriteString(section, ident, value); });
}

void GuardedWriteInteger(TExtInifile &ini, const QString &section, const QString &ident, int value)
{
    GuardedIniAccess(ini, [&] { ini.WriteInteger(section, ident, value); });
}

void GuardedWriteFloat(TExtInifile &ini, const QString &section, const QString &ident, double value)
{
    GuardedIniAccess(ini, [&] { ini.WriteFloat(section, ident, value); });
}

void GuardedDeleteKey(TExtInifile &ini, const QString &section, const QString &ident)
{
    GuardedIniAccess(ini, [&] { ini.DeleteKey(section, ident); });
}

void GuardedEraseSection(TExtInifile &ini, const QString &section)
{
    GuardedIniAccess(ini, [&] { ini.EraseSection(section); });
}
