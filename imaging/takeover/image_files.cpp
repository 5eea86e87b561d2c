/*
 * Lists the pictures of an examination in sorted order, computes where each thumbnail stands, and
 * checks that a file really lies in the image folder before it may be deleted.
 */
#include "imaging/takeover/image_files.h"

#include "common/files/file_list.h"
#include "common/files/path_names.h"

#include <QDir>
#include <QFileInfo>

QStringList RecordImageFiles(bool Stored, const QStringList &Pictures, const QString &ImageFolder)
{
    QStringList files;
    if (Stored) {
        // A stored examination does not look at the folder at all.
        files = Pictures;
    } else if (!ImageFolder.isEmpty() && QDir(ImageFolder).exists()) {
        qint64 size = 0;
        for (const TFileListEntry &entry :
             ListFiles(ImageFolder, QStringLiteral("*.jpg"), faArchive | faReadOnly, true, true, size))
            files << entry.Name;
    }
    files.sort();
    return files;
}

QPoint ThumbnailPlace(int Index)
{
    // Index 5 is column 1, row 1: 1 * 130 + 2 gives the point (132, 132).
    return QPoint((Index % kThumbnailsPerRow) * kThumbnailPitch + 2, (Index / kThumbnailsPerRow) * kThumbnailPitch + 2);
}

bool DeletableImageFile(const QString &File, const QString &ImageFolder)
{
    const QFileInfo file(File);
    if (ImageFolder.isEmpty() || !file.isFile()) return false;
    // The name resolved inside the folder must be this very file, not one a link leads to.
    const QString inside = ResolveInsideFolder(ImageFolder, file.fileName());
    if (inside.isEmpty()) return false;
    const QString canonical = QFileInfo(inside).canonicalFilePath();
    // Canonical paths have their links resolved and are empty for a missing file, so two missing
    // files do not count as equal.
    return !canonical.isEmpty() && canonical == file.canonicalFilePath();
}
