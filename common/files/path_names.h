#pragma once

#include <QList>
#include <QString>

// Paths, file names and small text routines shared by every program. Paths use "/"; a path
// read from an old file may still hold "\", which the folder routines accept as well.

// Full file name of the running executable.
QString GetModulePath();
// True when the path lies on a mounted CD or DVD file system (iso9660 or udf).
bool IsCdRomPath(const QString &path);
// The same against a mount table in the form of /proc/mounts.
bool IsCdRomPathInMounts(const QString &path, const QString &mountTable);

// One line of a mount table: where a file system is mounted (escapes undone) and its type.
struct TMountEntry
{
    QString MountPoint;
    QString Type;
};
// The lines of a mount table in the form of /proc/mounts, in its order; a line of fewer than
// three fields is left out.
QList<TMountEntry> ParseMountTable(const QString &mountTable);
// The text of /proc/mounts; false when it cannot be read.
[[nodiscard]] bool ReadMountTable(QString &mountTable);
bool IsUserAdmin();
// The login name in upper case.
QString GetUserNameUpper();
// The per-user system folder with a trailing "/".
QString GetWindowsDir();

// The trimmed text between the first "(" and the first ")" when the "(" comes first.
QString ExtractBracketText(const QString &text);
// The n-th (1-based) comma-separated field; the last field is cut at 1000 characters.
QString GetCommaField(const QString &text, int n);
// 1-based position of the first blank, comma, hyphen or semicolon at or after start; 0 if none.
int FindDelimiter(const QString &text, int start);
bool IsBlankText(const QString &text);
// s := text when s is empty, else s + separator + text.
void AppendWithSeparator(QString &s, const QString &text, const QString &separator);

// False when the name holds one of \ / | * " ? : < > or a control character (NUL included).
bool IsValidFileName(const QString &name);
// Each of those characters replaced by "_".
QString MakeValidFileName(const QString &name);

// A trailing separator added to a non-empty path; a trailing "/" or "\" counts as one.
void AddBackslash(QString &path);
QString IncludeBackslash(const QString &path);
// "\" separators of a stored Windows-style path turned into "/".
QString NormalizeSlashes(const QString &path);

// Names that came over from a file system that ignores case: Folder, "/" and the name of the
// entry in Folder that equals Name ignoring case (the exact spelling first), or Name itself
// when there is none, so an existing entry is found whatever its case and a new one gets the
// given spelling.
QString ExistingNameIn(const QString &Folder, const QString &Name);

// A file name that a setting or a caller gives relative to Folder, resolved inside it: the
// joined path when it stays inside Folder (links followed, Windows "\" accepted), "" when the
// name is empty, absolute, a drive path or leads out of Folder. The file need not exist.
QString ResolveInsideFolder(const QString &Folder, const QString &Name);
