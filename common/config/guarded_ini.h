#pragma once

#include "common/ini/ext_inifile.h"

#include <utility>

// Access to the configuration files that goes on when a protected file refuses a write (the
// write-back of a default, or a value fixed up at start): the refusal is logged, the file is
// treated as read-only from then on, and the access is repeated, so a read still gives its
// value and later writes are skipped instead of ending the start-up.

// LogErrorAndSave for errors the start-up survives: a log that cannot be saved either keeps
// the line in memory and is no reason to stop.
void LogStartupError(const QString &text);

void TreatRefusedIniAsReadOnly(TExtInifile &ini, const EIniFileException &error);

template <typename F> auto GuardedIniAccess(TExtInifile &ini, F &&access) -> decltype(access())
{
    try {
        return access();
    } catch (const EIniFileException &error) {
        TreatRefusedIniAsReadOnly(ini, error);
        return access();
    }
}

bool GuardedReadOrAddBool(TExtInifile &ini, const QString &section, const QString &ident, bool defaultValue);
int GuardedReadOrAddInteger(TExtInifile &ini, const QString &section, const QString &ident, int defaultValue);
QString GuardedReadOrAddString(TExtInifile &ini, const QString &section, const QString &ident,
                               const QString &defaultValue);
void GuardedWriteString(TExtInifile &ini, const QString &section, const QString &ident, const QString &value);
void GuardedWriteInteger(TExtInifile &ini, const QString &section, const QString &ident, int value);
void GuardedWriteFloat(TExtInifile &ini, const QString &section, const QString &ident, double value);
void GuardedDeleteKey(TExtInifile &ini, const QString &section, const QString &ident);
void GuardedEraseSection(TExtInifile &ini, const QString &section);
