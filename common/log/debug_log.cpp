#include "common/log/debug_log.h"

// Provisional: lines are dropped until the log is built.

void WriteDebugLine(int, const QString &)
{
}

void WriteDebugLines(int Level, const QStringList &Lines)
{
    for (const QString &line : Lines)
        WriteDebugLine(Level, line);
}

void LogErrorAndSave(const QString &Text)
{
    WriteDebugLine(0x4, Text);
}

void SaveLogFile()
{
}

void ClearLog()
{
}
