#pragma once

#include "common/log/debug_log.h"

#include <QString>
#include <QStringList>

// What the log needs of its window's memo. The window registers itself in the log's state.
class TDebugLogWindow
{
public:
    virtual ~TDebugLogWindow() = default;
    virtual bool Destroying() const = 0;
    // Lines in the memo; an empty memo has none.
    virtual int MemoLineCount() const = 0;
    virtual void SetMemoText(const QString &Text) = 0;
    virtual void AppendMemoLine(const QString &Line) = 0;
    virtual void ClearMemo() = 0;
    virtual void ShowIfHidden() = 0;
};

// The globals of the log unit, shared with the log window.
struct TDebugLogState
{
    QStringList Log;
    TDebugLogWindow *Window = nullptr;
    TDebugLogHooks Hooks;
    // LogMask as it stood at the last added line: decides the includes and the silent check.
    int IncludeMask = 0;
    // Kept at every added line so the includes still find the files after the ini objects
    // were freed.
    QString ProgIniName;
    QString SysIniName;
    bool ConfigDumped = false;
    bool ConfigFilesIncluded = false;
    bool SysInfoIncluded = false;
    bool MainFormReady = false;
    // While the configuration is read, lines wait for the header and dump of the log; this is
    // where the first of them stands in Log, -1 when none waits.
    bool ConfigReading = false;
    qsizetype WaitingFrom = -1;
    QString BaseFolder;
    bool FinalizerRegistered = false;
};

TDebugLogState &DebugLogState();
