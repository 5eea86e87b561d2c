/*
 * Settles the working, database and standard program folders, creating those that are missing. The
 * order matters: the standard folder's path is needed to reject it as the working folder, and the
 * working folder must be settled before it can be copied into a missing standard folder. The
 * database folder is decided on its own. Problems with the copy are logged and do not stop the
 * rest.
 */
#include "fullfield/recording/core/program_folders.h"

#include "common/files/dir_copy.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

QString Clean(const QString &Path)
{
    return Path.trimmed().isEmpty() ? QString() : QDir::cleanPath(QDir::fromNativeSeparators(Path.trimmed()));
}

// Canonical paths resolve links but are empty for missing files, so they serve only when both
// folders exist. Otherwise the cleaned absolute paths are compared, ignoring case.
bool SameFolder(const QString &A, const QString &B)
{
    const QFileInfo a(A), b(B);
    if (a.exists() && b.exists()) return a.canonicalFilePath() == b.canonicalFilePath();
    return QDir::cleanPath(a.absoluteFilePath()).compare(QDir::cleanPath(b.absoluteFilePath()), Qt::CaseInsensitive) ==
           0;
}

// The added slashes compare whole folder names, so "/app/progs2" is not inside "/app/progs", while
// a folder counts as inside itself. A missing folder has no canonical path and gives false.
bool IsInside(const QString &Folder, const QString &Parent)
{
    const QString folder = QFileInfo(Folder).canonicalFilePath();
    const QString parent = QFileInfo(Parent).canonicalFilePath();
    return !folder.isEmpty() && !parent.isEmpty() && (folder + QLatin1Char('/')).startsWith(parent + QLatin1Char('/'));
}

// The kept copies are not to be changed by accident.
void RemoveWriteBits(const QString &Folder)
{
    // Walks all sub-folders but lists only files, hidden ones too; the folders keep their own
    // write bits.
    QDirIterator it(Folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QFile::setPermissions(file, QFile::permissions(file) & ~(QFileDevice::WriteOwner | QFileDevice::WriteUser |
                                                                 QFileDevice::WriteGroup | QFileDevice::WriteOther));
    }
}
} // namespace

// Finds "stdprogs" for "STDPROGS" where the file system tells case apart. The path returned may
// not exist, so callers test it or create it.
QString FindSubFolder(const QString &Folder, const QString &Name)
{
    const QDir dir(Folder);
    if (dir.exists())
        for (const QString &entry : dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
            if (entry.compare(Name, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
    return dir.filePath(Name);
}

TProgramFolders PrepareProgramFolders(const QString &AppFolder, const QString &ConfiguredProgramDir,
                                      const QString &ConfiguredDBProgramDir)
{
    TProgramFolders folders;
    folders.StdProgsDir = FindSubFolder(AppFolder, QStringLiteral("STDPROGS"));
    folders.ProgramDir = Clean(ConfiguredProgramDir);
    // Working in the standard folder would let edits change the kept copies, so this choice is
    // dropped and the default below applies.
    if (!folders.ProgramDir.isEmpty() && SameFolder(folders.ProgramDir, folders.StdProgsDir))
        folders.ProgramDir.clear();
    // A path that names a file instead of a folder also falls back to the default.
    if (folders.ProgramDir.isEmpty() || !QFileInfo(folders.ProgramDir).isDir()) {
        folders.ProgramDir = FindSubFolder(AppFolder, QStringLiteral("PROGRAMS"));
        QDir().mkpath(folders.ProgramDir);
    }
    // Copied only while the folder is missing; otherwise a later start would replace the kept
    // programs with edited ones.
    if (!QFileInfo(folders.StdProgsDir).isDir()) {
        if (!IsInside(folders.ProgramDir, AppFolder)) {
            WriteDebugLine(kLogWorkflow,
                           QStringLiteral("Program folder outside the program folder not kept in STDPROGS: ") +
                               folders.ProgramDir);
        } else if (QDir().mkpath(folders.StdProgsDir)) {
            bool failed = false;
            (void)CopyDirTreeEx(folders.ProgramDir, folders.StdProgsDir, QStringLiteral("*.*"), 0, 0, {}, false, true,
                                false, failed);
            if (failed)
                WriteDebugLine(kLogWorkflow, QStringLiteral("Not every program copied into ") + folders.StdProgsDir);
            RemoveWriteBits(folders.StdProgsDir);
            // Set once the copy was attempted, also when some files failed; those are told only in
            // the log.
            folders.StdProgsCopied = true;
        }
    }
    folders.DBProgramDir = Clean(ConfiguredDBProgramDir);
    if (folders.DBProgramDir.isEmpty() || !QFileInfo(folders.DBProgramDir).isDir()) {
        folders.DBProgramDir = FindSubFolder(AppFolder, QStringLiteral("DBPROGS"));
        QDir().mkpath(folders.DBProgramDir);
    }
    return folders;
}
