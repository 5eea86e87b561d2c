#pragma once

#include <QString>
#include <QStringList>

// "databaselist.xml" in the base folder: the patient databases of this workstation under short
// names (nicks), Nicks and Paths in parallel.

QString DatabaseListFileName();
// Only entries whose folder holds a database ini are taken; without any, the one entry is the
// translated "Main Database" with the folder in use.
void ReadDatabaseList(QStringList &Nicks, QStringList &Paths, QString &Current);
// Written sorted by nick (case-insensitive); false when the file could not be written.
[[nodiscard]] bool WriteDatabaseList(const QStringList &Nicks, const QStringList &Paths, const QString &Current);
// The nick of the database in use; empty for the main database or without a list file.
void GetCurrentDBNick(QString &Nick);
// Whether Folder holds "redivedi.ini" (any case).
bool IsDatabaseFolder(const QString &Folder);
