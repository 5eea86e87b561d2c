#pragma once

#include "common/log/debug_log.h"

#include <QString>
#include <QStringList>

// The globals of the log unit, shared with the log window.
struct TDebugLogState
{
    QStringList Log;
    TfmDebug *Window = nullptr;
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
