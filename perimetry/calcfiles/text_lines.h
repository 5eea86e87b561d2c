#pragma once

#include <QStringList>

// The lines of the curve files: read as UTF-8, else Windows-1252, with CR LF or LF endings;
// written as UTF-8 with CR LF. Both raise EBaseException naming the file and the system's
// reason when the file cannot be read or written.
QStringList ReadTextLines(const QString &FileName);
// Writes into FileName only; Append keeps what the file holds.
void WriteTextLines(const QString &FileName, const QStringList &Lines, bool Append);
