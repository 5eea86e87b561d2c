#include "common/files/dir_copy.h"

#include "common/files/file_chooser.h"
#include "common/files/file_list.h"
#include "common/files/file_utils.h"
#include "common/files/path_names.h"
#include "platform/delphi/datetime.h"
#include "platform/delphi/delphi_math.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>

bool IsIniLockFile(const QString &path)
{
    const QString name = QFileInfo(NormalizeSlashes(path)).fileName();
    const QString suffix = QStringLiteral(".lock");
    return name.startsWith(QLatin1Char('.')) && name.size() > suffix.size() + 1 && name.endsWith(suffix);
}

bool CopyOneFile(const QString &src, const QString &dst, bool keepExisting)
{
    const QString from = NormalizeSlashes(src);
    const QString to = NormalizeSlashes(dst);
    const QFileInfo source(from);
    if (!source.isFile()) return false;
    const QFileInfo target(to);
    if (target.exists() || target.isSymLink()) {
        if (keepExisting) return true;
        // Replacing a file by itself would delete it; a read-only file is protected.
        if (target.canonicalFilePath() == source.canonicalFilePath() || target.isDir() || IsReadOnlyFile(to))
            return false;
        if (!QFile::remove(to)) return false;
    }
    if (!QFile::copy(from, to)) return false;
    // The source's mode and modification time, as the original copy kept its attributes and
    // time. Set through the mode bits: QFile's permissions of a file that root reads carry the
    // caller's own write access, which would make every copy writable. utimensat also works on
    // a copy without write permission.
    struct stat st;
    if (::stat(QFile::encodeName(from).constData(), &st) != 0) return false;
    const QByteArray target8 = QFile::encodeName(to);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, target8.constData(), times, 0);
    if (::chmod(target8.constData(), st.st_mode & 07777) != 0) return false;
    return true;
}

int CopyDirTreeEx(const QString &src, const QString &dst, const QString &mask, int attr, int userData,
                  const TCopyProgress &progress, bool keepExisting, bool recursive, bool select, bool &failed)
{
    Q_UNUSED(attr);
    const QString from = IncludeBackslash(NormalizeSlashes(src));
    const QString to = IncludeBackslash(NormalizeSlashes(dst));
    failed = false;
    if (from.isEmpty() || to.isEmpty()) {
        failed = true;
        return 0;
    }
    QDir().mkpath(to);

    qint64 listedSize = 0;
    TFileList entries = ListFiles(from, mask, faAnyFile, !recursive, true, listedSize);
    entries.removeIf([](const TFileListEntry &e) { return !e.IsFolder() && IsIniLockFile(e.Name); });
    QList<bool> chosen(entries.size(), true);

    if (select) {
        QStringList lines;
        for (const TFileListEntry &e : entries) {
            const QString relative = e.Name.mid(from.size());
            const QString stamp = DateTimeToStr(QDateTimeToDateTime(QFileInfo(e.Name).lastModified()));
            lines << QStringLiteral("%1 (%2)").arg(relative, -20).arg(stamp);
        }
        const QList<bool> checked = FileChooser().SelectFiles(lines);
        for (int i = 0; i < entries.size(); ++i)
            if (!entries[i].IsFolder()) chosen[i] = i < checked.size() && checked[i];
    }

    // The percentage counts the bytes of the files to be copied, so a full copy ends at 100.
    qint64 totalSize = 0;
    for (int i = 0; i < entries.size(); ++i)
        if (chosen[i] && !entries[i].IsFolder()) totalSize += entries[i].Size;

    int processed = 0;
    qint64 copiedBytes = 0;
    for (int i = 0; i < entries.size(); ++i) {
        if (!chosen[i]) continue;
        const TFileListEntry &e = entries[i];
        const QString target = to + e.Name.mid(from.size());
        ++processed;
        if (e.IsFolder()) {
            if (!QDir().mkpath(target)) failed = true;
            continue;
        }
        if (CopyOneFile(e.Name, target, keepExisting)) {
            copiedBytes += e.Size;
            if (progress) {
                const int percent = totalSize > 0 ? int(Round(double(copiedBytes) * 100.0 / double(totalSize))) : 100;
                progress(userData, percent, QFileInfo(e.Name).fileName());
            }
        } else {
            failed = true;
        }
        // Keeps the windows responsive during a long copy.
        QCoreApplication::processEvents();
    }
    return processed;
}

int CopyDirTree(const QString &src, const QString &dst, int attr)
{
    bool failed = false;
    return CopyDirTreeEx(src, dst, QStringLiteral("*.*"), attr, 0, TCopyProgress(), false, false, false, failed);
}
