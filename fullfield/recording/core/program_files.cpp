/*
 * Changes program files and their step files on disk for the program selector. Names read from a
 * program file or a list are tested before they are joined to a folder for deleting or restoring.
 * Work on several files goes on after a single failure, which is logged, and the result tells of
 * it at the end. The favourite change relies on the list lines and relative names of one scan,
 * matched by index.
 */
#include "fullfield/recording/core/program_files.h"

#include "common/dialogs/ini_strings.h"
#include "common/files/dir_copy.h"
#include "common/files/file_list.h"
#include "common/files/path_names.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/recording/core/program_list.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kCommon = QStringLiteral("Common");
const QString kFavorite = QStringLiteral("Favorite");
// What a missing Step<n>/File reads as; it ends the step list.
const QString kNoStepFile = QStringLiteral("_");

// Adds the path to Failed instead of stopping, so the caller can go on with the other files.
bool WriteFavorite(const QString &Path, int Number, QStringList &Failed)
{
    if (WriteIniFileString(Path, kCommon, kFavorite, true, QString::number(Number))) return true;
    WriteDebugLine(kLogWorkflow, QStringLiteral("favourite not written: ") + Path);
    Failed << Path;
    return false;
}

} // namespace

bool SetProgramFavorite(const QString &Folder, const QStringList &Lines, const QStringList &RelNames, int Selected,
                        int Number, QStringList &Failed)
{
    Failed.clear();
    if (Selected < 0 || Selected >= Lines.size() || Selected >= RelNames.size()) return false;
    // Compared with the number shown in the line, not the one in the file: a program whose line is
    // blank counts as 0.
    if (Number == FavoriteOfLine(Lines[Selected])) return false;
    const QString folder = IncludeBackslash(NormalizeSlashes(Folder));
    bool ok = true;
    // Only a real number is taken from other programs; with 0 each line without a number would
    // match and its file be rewritten. The write stands before "&& ok", so it runs even after an
    // earlier failure.
    if (Number > 0)
        for (int i = 0; i < Lines.size() && i < RelNames.size(); ++i)
            if (i != Selected && FavoriteOfLine(Lines[i]) == Number)
                ok = WriteFavorite(folder + RelNames[i], 0, Failed) && ok;
    return WriteFavorite(folder + RelNames[Selected], Number, Failed) && ok;
}

// The ending test keeps a delete to step files: "a.RPT" may pass, "a.rpp" does not.
bool IsDeletableStepFile(const QString &Name)
{
    return !Name.isEmpty() && IsValidFileName(Name) && Name != QLatin1String(".") && Name != QLatin1String("..") &&
           Name.endsWith(QLatin1String(".rpt"), Qt::CaseInsensitive);
}

// The steps go first because their names stand only in the program file.
int DeleteProgramFiles(const QString &ProgramPath)
{
    const QString folder = QFileInfo(ProgramPath).path();
    int deleted = 0;
    {
        // The inner block destroys the ini object before the program file is removed.
        const TExtMemInifile ini(ProgramPath);
        for (int n = 1;; ++n) {
            const QString name =
                ini.ReadString(QStringLiteral("Step") + QString::number(n), QStringLiteral("File"), kNoStepFile);
            // A gap ends the list: with Step1, Step2 and Step4 present, the file of Step4 stays.
            if (name == kNoStepFile || name.isEmpty()) break;
            // A program file may come from anywhere, also out of a stored examination.
            if (!IsDeletableStepFile(name)) {
                WriteDebugLine(kLogWorkflow, QStringLiteral("step file not deleted, no step file name: ") + name);
                continue;
            }
            // Only real removals count. A file named by two steps is counted once, and the second
            // attempt is logged.
            if (QFile::remove(ExistingNameIn(folder, name)))
                ++deleted;
            else
                WriteDebugLine(kLogWorkflow, QStringLiteral("step file not deleted: ") + name);
        }
    }
    // Tried even when step files were left behind; a failure shows only in the log, not in the
    // returned number.
    if (!QFile::remove(ProgramPath))
        WriteDebugLine(kLogWorkflow, QStringLiteral("program file not deleted: ") + ProgramPath);
    return deleted;
}

bool RestoreAllPrograms(const QString &StdDir, const QString &ProgramDir)
{
    const QString source = IncludeBackslash(NormalizeSlashes(StdDir));
    const QString target = IncludeBackslash(NormalizeSlashes(ProgramDir));
    // mkpath also succeeds when the folder exists already.
    if (source.isEmpty() || target.isEmpty() || !QDir().mkpath(target)) return false;
    bool ok = true;
    qint64 size = 0;
    for (const TFileListEntry &entry : ListFiles(source, QStringLiteral("*.*"), faAnyFile, true, false, size)) {
        if (IsIniLockFile(entry.Name)) continue;
        // Not opened here; the object only carries the target's path and permissions.
        QFile copy(target + entry.Name);
        // The delivered copies are read-only; the working ones must take edits again. A file
        // that was not replaced keeps its permissions.
        if (CopyOneFile(source + entry.Name, copy.fileName(), false) &&
            copy.setPermissions(copy.permissions() | QFileDevice::WriteOwner))
            continue;
        WriteDebugLine(kLogWorkflow, QStringLiteral("program not restored: ") + copy.fileName());
        ok = false;
    }
    return ok;
}

bool RestoreDeliveryVersion(TPortData &Preview, const QString &StdDir, const QString &ProgramDir,
                            const QString &RelName)
{
    // The result is empty for a relative name that leads out of the folder, so neither the read
    // nor the write can leave its folder.
    const QString source = ResolveInsideFolder(NormalizeSlashes(StdDir), RelName);
    const QString target = ResolveInsideFolder(NormalizeSlashes(ProgramDir), RelName);
    if (source.isEmpty() || target.isEmpty() || !QFileInfo::exists(source)) return false;
    // Replaces what Preview held; it keeps the delivered program even when the write after it
    // fails.
    if (!Preview.LoadProgramFile(source)) return false;
    return Preview.WriteProgramFile(target);
}

QString InvalidFileNameText(const QString &Name)
{
    if (IsValidFileName(Name)) return QString();
    return QStringLiteral("Invalid file name: ") + Name +
           QStringLiteral(". Do not use \\ / | * ? : < > or double quotes.");
}

// Base "Ring" and 3 give "Ring_3.rpt". The ending is the one IsDeletableStepFile asks for, so a
// copy can be deleted with its program.
QString StepCopyFileName(const QString &Base, int Number)
{
    return Base + QLatin1Char('_') + QString::number(Number) + QStringLiteral(".rpt");
}
