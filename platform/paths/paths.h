#pragma once

#include <QString>

// Where the system finds and writes its own files, in place of the Windows folders.

// The folder of the running executable, without a trailing "/"; the environment variable
// OSTREL_PROGRAM_DIR names another one (tests, the demo).
QString ProgramDir();
// Full file name of the running executable.
QString ProgramFileName();
// The program folder when it can be written, else $XDG_DATA_HOME/Ostrel/<program>
// (created on demand). For logs, Demos, Stim, except.log and the like.
QString WritableProgramDir();
// The rule of WritableProgramDir for a given program folder and program base name.
QString WritableDirFor(const QString &programDir, const QString &programName);
// The per-user folder in place of the Windows folder: bare profile names resolve here.
// $XDG_CONFIG_HOME/Ostrel (created on demand), without a trailing "/".
QString SystemProfileDir();
// Login name of the current user.
QString LoginName();
// True for the superuser or a member of the administrators' group (SetAdministratorGroup).
bool IsAdministrator();
// Sets the administrators' group; "sudo" until set.
void SetAdministratorGroup(const QString &group);
// True when the user's group list (getgrouplist, primary group included) holds the group.
bool IsGroupMember(const QString &user, const QString &group);
