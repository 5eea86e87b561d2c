#pragma once

#include <QString>
#include <QStringList>

// Where the installation lies: the program folder, the base folder with the system
// configuration, and the operator's folders from the registry.

// The program file whose folder holds the program ini and the demonstration recordings: the
// running executable unless another is set (tests lay out a program folder of their own).
// An empty name restores the running executable.
void SetConfigProgramFile(const QString &fileName);
QString ConfigProgramFile();
QString ConfigProgramDir();

// The two folders tried when the registry names no base folder: "/srv/siro", then "~/siro".
// Empty names restore these.
void SetBasePathCandidates(const QString &first, const QString &second);

// The folder's system configuration file "diroduro.ini", found whatever the case of its name;
// empty when there is none.
QString SysIniFileIn(const QString &folder);

// The base folder, without a trailing separator: the registry's RootPath, else the first
// candidate when it holds the system configuration (then stored as RootPath), else the
// second. With CreateFolder a missing folder is created, falling back to the second candidate.
QString GetBasePath(bool CreateFolder);

// Fill UserRootPath and UserDBPath of the system configuration from the operator whose
// "UN<n>" value equals the login name (case ignored), the lowest n first.
void FindUserRootPath();
void FindUserDatabasePath();
// Every root and database folder named in the operators' list.
QStringList OperatorFolders();

// The program folder, "Demos/", Name and ".zqd"; the folder Demos is created.
QString GetDemoFilePath(const QString &Name);
