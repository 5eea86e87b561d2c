#pragma once

#include <QString>

// The program folders of the full-field program, all inside the program folder unless the
// program ini names others.
struct TProgramFolders
{
    QString ProgramDir;   // the program list's folder
    QString DBProgramDir; // programs of stored examinations
    QString StdProgsDir;  // the programs as they were at the first start
    bool StdProgsCopied = false;
};

// A sub-folder of Folder whatever its name's case, else Folder/Name as the system spells it.
QString FindSubFolder(const QString &Folder, const QString &Name);

// Decides the program folders from the configured ones (Controls/ProgramDir and DBProgramDir)
// and the program folder: a program folder that is STDPROGS, empty or missing becomes
// PROGRAMS (created), a missing DB folder DBPROGS (created). When STDPROGS does not exist it
// is made and the whole tree of the program folder copied into it with the write bits of every
// copy removed; a program folder outside the program folder is not copied.
TProgramFolders PrepareProgramFolders(const QString &AppFolder, const QString &ConfiguredProgramDir,
                                      const QString &ConfiguredDBProgramDir);
