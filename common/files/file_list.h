#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Folder listings. The search attributes keep the original bit values: folders are found only
// with faDirectory, and names starting with "." (hidden on this system) only with faHidden.
constexpr int faReadOnly = 0x01;
constexpr int faHidden = 0x02;
constexpr int faSysFile = 0x04;
constexpr int faDirectory = 0x10;
constexpr int faArchive = 0x20;
constexpr int faAnyFile = 0x3F;

// One entry of a file list: a file with its size in bytes, or a folder (Size -1).
struct TFileListEntry
{
    QString Name;
    qint64 Size = 0;
    bool IsFolder() const { return Size < 0; }
};
using TFileList = QList<TFileListEntry>;

// True when the name matches a Windows-style mask ("*.*" and "*" match every name); case is
// ignored, as the masks come from a case-insensitive file system.
bool MatchesFileMask(const QString &name, const QString &mask);

// The entries of Folder that match Mask, a folder followed by its own entries (with full
// names) unless topOnly. Symbolic links to folders are listed but not entered.
TFileList ListFiles(const QString &folder, const QString &mask, int attr, bool topOnly, bool fullNames,
                    qint64 &totalSize);
// The bare names of the plain files (not hidden, not folders) that match Mask directly in
// Folder, assigned to or appended to strings; returns the number of lines afterwards.
int ListFilesToStrings(const QString &folder, const QString &mask, QStringList &strings, bool append);
// True when no file lies directly in the folder (sub-folders do not count).
bool IsDirEmpty(const QString &folder);
// True when the folder holds no entry at all: hidden ones, sub-folders and links count.
bool IsEmptyFolder(const QString &folder);
