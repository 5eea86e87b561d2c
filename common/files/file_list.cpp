/*
 * Lists folder contents by mask and attributes, and tells whether a folder is empty. ListFiles
 * walks the tree through ListInto, which adds to one list and one byte total across all levels,
 * while ListFilesToStrings reads a single level. Both take their entries in name order from
 * DirEntries and test names with MatchesFileMask.
 */
#include "common/files/file_list.h"

#include "common/files/path_names.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
QFileInfoList DirEntries(const QString &folder)
{
    // An empty path names no folder (QDir would take it for the working folder).
    if (folder.isEmpty()) return {};
    // Without QDir::System: broken links, sockets and pipes are not files to list or copy.
    return QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

bool IsHiddenName(const QString &name)
{
    return name.startsWith(QLatin1Char('.'));
}

void ListInto(const QString &folder, const QString &mask, int attr, bool topOnly, bool fullNames, qint64 &totalSize,
              TFileList &list)
{
    for (const QFileInfo &info : DirEntries(folder)) {
        const QString name = info.fileName();
        // The mask applies to folders too: with "*.txt" a sub-folder "docs" is neither listed nor
        // entered.
        if (!MatchesFileMask(name, mask)) continue;
        if (IsHiddenName(name) && !(attr & faHidden)) continue;
        const QString entryName = fullNames ? folder + name : name;
        if (info.isDir()) {
            if (topOnly || !(attr & faDirectory)) continue;
            list.append({entryName, -1});
            // A link to a folder is not entered, as one pointing to a parent folder would make the
            // walk run in circles.
            if (!info.isSymLink()) ListInto(folder + name + QLatin1Char('/'), mask, attr, false, true, totalSize, list);
        } else {
            // Only the exact value faDirectory leaves files out; combined with other bits it lists
            // both.
            if (attr == faDirectory) continue;
            list.append({entryName, info.size()});
            totalSize += info.size();
        }
    }
}
} // namespace

bool MatchesFileMask(const QString &name, const QString &mask)
{
    if (mask.isEmpty() || mask == QLatin1String("*") || mask == QLatin1String("*.*")) return true;
    // A folder is listed against one mask: its expression is made once, not for every name.
    thread_local QString lastMask;
    // Kept per thread, so no lock is needed. An empty mask has returned above, so the initial
    // empty lastMask cannot pass for a compiled one.
    thread_local QRegularExpression re;
    if (mask != lastMask) {
        QString pattern;
        for (const QChar c : mask) {
            if (c == QLatin1Char('*'))
                pattern += QLatin1String(".*");
            else if (c == QLatin1Char('?'))
                pattern += QLatin1Char('.');
            else
                pattern += QRegularExpression::escape(QString(c));
        }
        // Anchored, so the whole name must match: "rep?.t*" becomes "rep.\.t.*", which takes
        // "rep1.txt" but not "myrep1.txt".
        re =
            QRegularExpression(QRegularExpression::anchoredPattern(pattern), QRegularExpression::CaseInsensitiveOption);
        lastMask = mask;
    }
    return re.match(name).hasMatch();
}

TFileList ListFiles(const QString &folder, const QString &mask, int attr, bool topOnly, bool fullNames,
                    qint64 &totalSize)
{
    TFileList list;
    // Reset here and not in ListInto, whose nested calls add to the same total.
    totalSize = 0;
    if (folder.isEmpty()) return list;
    ListInto(IncludeBackslash(NormalizeSlashes(folder)), mask, attr, topOnly, fullNames, totalSize, list);
    return list;
}

int ListFilesToStrings(const QString &folder, const QString &mask, QStringList &strings, bool append)
{
    QStringList names;
    for (const QFileInfo &info : DirEntries(NormalizeSlashes(folder)))
        if (!info.isDir() && !IsHiddenName(info.fileName()) && MatchesFileMask(info.fileName(), mask))
            names << info.fileName();
    if (append)
        strings << names;
    else
        strings = names;
    return int(strings.size());
}

bool IsDirEmpty(const QString &folder)
{
    // A missing folder yields no entries and so counts as empty; a hidden file counts as a file.
    for (const QFileInfo &info : DirEntries(NormalizeSlashes(folder)))
        if (!info.isDir()) return false;
    return true;
}

bool IsEmptyFolder(const QString &folder)
{
    return QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}
