/*
 * Reads the program files of a folder and its included sub-folders into a list, gives out the
 * favourite buttons, and builds and takes apart the text lines that show them. ReadProgramFolder
 * passes each file to AddProgram, which appends an entry or skips the file. List position, button
 * table and line text are made together there, so the entries must keep their order afterwards.
 * ProgramLine and FavoriteOfLine share one fixed column layout and must change together.
 */
#include "fullfield/recording/core/program_list.h"

#include "common/files/file_list.h"
#include "common/files/path_names.h"
#include "common/help/incl_subdirs_form.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "fullfield/model/step/test_set.h"
#include "platform/delphi/format.h"

#include <QDir>

#include <algorithm>

namespace {

const QString kProgramMask = QStringLiteral("*.rpp");
const QString kRpp = QStringLiteral(".rpp");

// The program files directly in Folder, sorted by name ignoring case.
QStringList ProgramFilesIn(const QString &Folder)
{
    QStringList names;
    const QDir dir(Folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase))
        if (MatchesFileMask(name, kProgramMask)) names << name;
    return names;
}

void AddProgram(TProgramFolder &List, const QString &Path, const QString &RelName)
{
    const TExtMemInifile ini(Path);
    const QString common = QStringLiteral("Common");
    TProgramEntry entry;
    entry.ShortName = ini.ReadString(common, QStringLiteral("ShortName"), QString());
    if (entry.ShortName.isEmpty()) return;
    // A cut name would name another file, or none.
    if (RelName.size() > kMaxProgramNameLength) {
        WriteDebugLine(kLogWorkflow, QStringLiteral("program name too long, not listed: ") + RelName);
        return;
    }
    entry.RelName = RelName;
    bool ok = false;
    entry.Favorite = ini.ReadString(common, QStringLiteral("Favorite"), QStringLiteral("0")).trimmed().toInt(&ok);
    if (!ok) entry.Favorite = 0;
    // The place this entry takes when appended below. The early returns come before it, so a
    // button never points at a program that was not listed.
    const int position = int(List.Programs.size()) + 1;
    // The first program to claim a number gets its button. A second one with favourite 5 finds
    // Buttons[4] taken: it keeps its Favorite value, but HasButton stays false and its line shows
    // no number. The range test must come before the index.
    if (entry.Favorite >= 1 && entry.Favorite <= kFavoriteButtons && List.Buttons[size_t(entry.Favorite - 1)] == 0) {
        List.Buttons[size_t(entry.Favorite - 1)] = position;
        entry.HasButton = true;
        List.HighestFavorite = std::max(List.HighestFavorite, entry.Favorite);
    }
    entry.Line = ProgramLine(entry.ShortName, entry.HasButton ? entry.Favorite : 0);
    List.Programs << entry;
}

} // namespace

QStringList TProgramFolder::Lines() const
{
    QStringList lines;
    for (const TProgramEntry &entry : Programs)
        lines << entry.Line;
    return lines;
}

QStringList TProgramFolder::RelNames() const
{
    QStringList names;
    for (const TProgramEntry &entry : Programs)
        names << entry.RelName;
    return names;
}

TProgramFolder ReadProgramFolder(const QString &Folder)
{
    TProgramFolder list;
    list.Folder = IncludeBackslash(NormalizeSlashes(Folder));
    if (list.Folder.isEmpty()) return list;
    const QStringList subdirs = ReadIncludedSubdirs(list.Folder, list.UseSubdirs);
    // The folder's own programs come first, so they win a button over those of the sub-folders.
    for (const QString &name : ProgramFilesIn(list.Folder))
        AddProgram(list, list.Folder + name, name);
    for (const QString &subdir : subdirs) {
        // Takes for granted that each sub-folder path starts with the list's folder and ends in
        // "/": "/p/eye/" below "/p/" gives "eye/", and its files become "eye/a.rpp".
        const QString relDir = subdir.mid(list.Folder.size());
        // include.ini is a text file anyone may edit: only folders below the program folder.
        if (ResolveInsideFolder(list.Folder, relDir).isEmpty()) {
            WriteDebugLine(kLogWorkflow, QStringLiteral("included folder outside the program folder: ") + relDir);
            continue;
        }
        for (const QString &name : ProgramFilesIn(subdir))
            AddProgram(list, subdir + name, relDir + name);
    }
    return list;
}

QString ProgramLine(const QString &ShortName, int Button)
{
    // Two digits with a leading zero put the number at indexes 1 and 2, where FavoriteOfLine reads
    // it. Both line forms start the name at index 4.
    if (Button >= 1 && Button <= kFavoriteButtons) return Format(QStringLiteral(" %.2d %s"), {Button, ShortName});
    return QStringLiteral("    ") + ShortName;
}

int FavoriteOfLine(const QString &Line)
{
    bool ok = false;
    // In a line without a button these two characters are blanks, so digits in the name itself are
    // not taken for a number.
    const int number = Line.mid(1, 2).trimmed().toInt(&ok);
    return ok ? number : 0;
}

QString NameOfLine(const QString &Line)
{
    // Starts at the blank before the name: " 05 Ring" gives " Ring", and at most 19 characters of
    // the name fit.
    return Line.mid(3, 20);
}

int FindCommandLineProgram(const QStringList &RelNames, const QString &Argument)
{
    QString name = NormalizeSlashes(Argument.trimmed());
    if (name.isEmpty()) return -1;
    // The ending may stand anywhere in the argument: "eye/a" becomes "eye/a.rpp", while "a.RPP"
    // stays as it is.
    if (!name.contains(kRpp, Qt::CaseInsensitive)) name += kRpp;
    for (int i = 0; i < RelNames.size(); ++i)
        if (RelNames[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QString StepListLine(int Number, const TTestSet &Step)
{
    // The widths are minimums: shorter names are filled with blanks to 10 characters, longer ones
    // push the rest to the right.
    return Format(QStringLiteral("%2d: %-10s %-10s"), {Number, Step.ShortName, Step.DescModifier});
}

QString ProgramBaseName(const QString &FileName)
{
    // Searches a lower-case copy but cuts the original, so the case of the name is kept:
    // "Ring.RPP.bak" gives "Ring".
    const qsizetype at = FileName.toLower().indexOf(kRpp);
    return at < 0 ? FileName : FileName.left(at);
}
