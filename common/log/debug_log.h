#pragma once

#include <QString>
#include <QStringList>

// The one log routine of every subsystem: a line is kept only when its level bit is in the
// active log mask.
void WriteDebugLine(int Level, const QString &Text);
void WriteDebugLines(int Level, const QStringList &Lines);
// Sets bit 0x4 in the mask for the rest of the run, logs Text on it and saves the log at once.
void LogErrorAndSave(const QString &Text);
// Writes the in-memory log to a new file in "logs" and clears it.
void SaveLogFile();
void ClearLog();
