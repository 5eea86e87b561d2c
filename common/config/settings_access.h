#pragma once

#include <QString>

// Single settings of the system configuration that other parts of the system read or write.
// Read selects reading (read-or-add where the key has a default) or writing Value.

// Read: the program ini's Controls/FixLogLevel when not 0, else Controls/LogLevel. Write:
// LogLevel as "$" and 8 hexadecimal digits. The obsolete Controls/DebugLevel of the program
// ini is deleted first.
int AccessLogLevel(int Value, bool Read);
// Monitor/Delay, or Monitor/SLODelay with the scanning-laser option; 0 without a configuration.
int AccessMonitorDelay(int Value, bool Read, bool SLO);
// PrintToCS/Mask, "$N_$F_$D_$T" by default and without a configuration.
QString AccessPrintFileMask(const QString &Value, bool Read);
bool AccessAutodetectUSB(bool Value, bool Read);
bool AccessAutodetectSBC(bool Value, bool Read);

// The stimulation computer's port: Basics/DefComToStim (taken from Basics/ComToStim when
// empty), or the auto-detected FTDI port when Controls/AutodetectSBC is set and finds another.
// Both raise Exception "Config inifile closed" without a system configuration.
QString GetStimulatorComPort();
int GetStimulatorBaudRate();
// Basics/SyncVersion; false without a configuration.
bool GetSyncVersion();
