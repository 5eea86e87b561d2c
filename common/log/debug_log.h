#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <functional>

// One entry of the level table: the bit, its name (shown translated in the level dialog) and
// the three-character tag of the log lines.
struct TLogLevel
{
    int Bit;
    const char *Name;
    const char *Tag;
};

constexpr int LogLevelCount = 24;
// Bits 0x1 and 0x2 are switches for the save, 0x10 suppresses the window, 0x4 carries
// LogErrorAndSave.
const std::array<TLogLevel, LogLevelCount> &LogLevels();

// The one log routine of every subsystem: a line is kept only when its level bit is in the
// active log mask.
void WriteDebugLine(int Level, const QString &Text);
void WriteDebugLines(int Level, const QStringList &Lines);
// Sets bit 0x4 in the mask for the rest of the run, logs Text on it and saves the log at once.
void LogErrorAndSave(const QString &Text);
// Writes the in-memory log to a new file in "logs" and clears it. Raises Exception naming the
// folder or file and the errno when the folder cannot be created or the file written.
void SaveLogFile();
// Clears the window's memo and the in-memory log; the next save dumps and includes again.
void ClearLog();

// Text builders of the log file.
void AppendLogHeader(QStringList &Lines);
void AppendLogLevelText(QStringList &Lines);
void AppendSysConfigDump(QStringList &Lines);
void AddLogSeparator(QStringList &Lines);
// 1-based index of the table entry whose bit equals Level; 1 when none does.
int LogLevelIndex(int Level);

// Steps of the log, also used by the log window.
void IncludeFileInLog(const QString &FileName);
void IncludeConfigFilesInLog();
void IncludeSysInfoInLog();
bool IsLogWindowUsable();
void AddLogLine(const QString &Line);

// The in-memory log: finished lines not yet saved.
const QStringList &DebugLog();

// What the log asks of the part above it, its window. Without it no window opens and the
// lines stay in memory; the main block sets it at start.
struct TDebugLogHooks
{
    // Makes the log window (which registers itself and clears the log) and shows it.
    std::function<void()> OpenWindow;
};
void SetDebugLogHooks(TDebugLogHooks Hooks);

// Until the start window exists, lines stay in memory and no log window opens. The main block
// sets this once its start window is shown.
void SetLogMainFormReady(bool ready);
bool LogMainFormReady();

// InitSystemConfig brackets its reading with this: the header and the configuration dump of
// the log show the configuration once read, so lines logged meanwhile wait for them.
void SetLogConfigReading(bool reading);

// The folder that holds "logs" and "_trace.log": WritableProgramDir() unless set (tests).
// An empty folder restores the default.
void SetLogBaseFolder(const QString &folder);
QString LogBaseFolder();

// The end of the log unit: saves what is left in memory. Registered to run when the
// application object goes away; a failure is dropped because no one is left to report it.
void FinalizeDebugLog();
// Back to the state at program start: no window (closed without saving), empty log, once-flags
// and file names cleared, no main form. For tests.
void ResetDebugLog();
