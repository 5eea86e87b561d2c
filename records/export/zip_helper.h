#pragma once

#include <QString>
#include <QStringList>

class QProgressBar;

// Packs files of a folder into a plain ZIP archive (deflate). The archive is written under a
// temporary name beside its final one and renamed over an older archive only when complete, so
// a failure never leaves a broken or half-replaced archive.
class TZipHelper
{
public:
    // Entries: the file names of Folder to pack, stored at the archive's top level under those
    // names. Password is not supported and must be empty. A failure shows "Unable to compress: "
    // and the cause, and returns false.
    [[nodiscard]] bool ZipFolder(const QString &Folder, const QString &ArchiveFile, const QString &Password,
                                 const QStringList &Entries, QProgressBar *ArchiveMeter = nullptr,
                                 QProgressBar *ItemMeter = nullptr);
    // The cause of the last failure.
    const QString &LastError() const { return m_lastError; }

private:
    QString m_lastError;
};

// Renames Temporary to ArchiveFile, over an older archive of that name; false with the cause
// when it cannot, leaving both files as they were.
[[nodiscard]] bool MoveArchiveIntoPlace(const QString &Temporary, const QString &ArchiveFile, QString &Cause);
