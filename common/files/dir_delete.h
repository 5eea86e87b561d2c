#pragma once

#include <QString>
#include <QStringList>

// Deleting files and folder trees. A tree is deleted only inside the registered roots (the
// base folder and the operators' folders), never a root itself, "/" or an empty path.

// Registers the folders below which DeleteDirTree may delete; replaces the previous set.
void SetDeleteRoots(const QStringList &roots);
QStringList DeleteRoots();
// True when DeleteDirTree would accept the folder.
bool IsDeletableTree(const QString &folder);

// Deletes the files directly in the folder; returns how many could not be deleted.
int DeleteDirFiles(const QString &folder);
// Deletes the folder with everything in it; symbolic links inside are removed, never followed.
// False when refused or when anything is left.
[[nodiscard]] bool DeleteDirTree(const QString &folder);
