#pragma once

#include <QString>
#include <QStringList>

class TPortData;

// The file work behind the program selector's popup menus: favourite numbers, deleting a
// program with its steps, restoring delivered programs, and the names of new program and step
// files. Folders are given with or without a trailing "/".

// Gives the program RelNames[Selected] the favourite Number (0 none): every other listed program
// whose line shows Number gets 0. Lines and RelNames are the lists of the folder's scan. False
// when the number is the one the line shows already, or when a file could not be written (the
// files named in Failed).
[[nodiscard]] bool SetProgramFavorite(const QString &Folder, const QStringList &Lines, const QStringList &RelNames,
                                      int Selected, int Number, QStringList &Failed);

// Whether a step file name taken from a program file may be deleted with the program: a bare
// name ending ".rpt" (any case) that names no folder.
bool IsDeletableStepFile(const QString &Name);
// Deletes the step files the program names (Step1/File, Step2/File, ... up to the first missing
// or empty one) in the program's folder, then the program file. Names that IsDeletableStepFile
// refuses are logged and left. The number of step files deleted.
int DeleteProgramFiles(const QString &ProgramPath);

// Copies every file directly in StdDir into ProgramDir, replacing what is there; each copy gets
// its owner's write bit. False when a file could not be copied.
[[nodiscard]] bool RestoreAllPrograms(const QString &StdDir, const QString &ProgramDir);
// Loads RelName from StdDir into Preview and writes its program file (not the step files) as
// RelName into ProgramDir. False when either failed.
[[nodiscard]] bool RestoreDeliveryVersion(TPortData &Preview, const QString &StdDir, const QString &ProgramDir,
                                          const QString &RelName);

// "Invalid file name: <name>. Do not use \ / | * ? : < > or double quotes." for a name
// IsValidFileName refuses or that is empty after trimming; empty for a usable one.
QString InvalidFileNameText(const QString &Name);
// The name of the copy of a step: Base + "_" + Number + ".rpt".
QString StepCopyFileName(const QString &Base, int Number);
