#pragma once

#include <QString>

class TSession;

// Copies a table file with SQLite's backup API: a consistent copy of the last committed state,
// also while other connections read or write the source. The destination file is created or
// replaced; when its base name differs from the source's, its table is renamed to match.
// Raises EDatabaseError naming both files and the cause.
void CopyTableFile(const QString &sourceFile, const QString &destinationFile);

// The same between tables of two aliases ("PATIENTS.DB" of "REDIVEDI_PRO" to "PATIENTS.DB" of
// "REDIVEDI"). The source is found case-insensitively; an existing destination, found the same
// way, is replaced under its own spelling.
void CopyTable(TSession &session, const QString &sourceAlias, const QString &sourceTable,
               const QString &destinationAlias, const QString &destinationTable);
