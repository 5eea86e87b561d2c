/*
 * Deletes the files lying in one folder, or a whole folder tree when it lies below one of a shared
 * list of registered roots. DeleteDirTree asks IsDeletableTree, which compares the resolved target
 * with the resolved roots, then removes a link itself or hands a real folder to RemoveTree. The
 * list starts empty, so trees are refused until SetDeleteRoots has run; DeleteDirFiles does not
 * consult it.
 */
#include "common/files/dir_delete.h"

#include "common/files/path_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

namespace {
QMutex &RootsMutex()
{
    static QMutex mutex;
    return mutex;
}

QStringList &Roots()
{
    static QStringList roots;
    return roots;
}

// The path with its parent folders resolved but the last name kept, so that a link named
// as the tree is judged (and removed) as the link, not as its target.
QString ResolvedPath(const QString &path)
{
    const QString clean = QDir::cleanPath(QFileInfo(NormalizeSlashes(path)).absoluteFilePath());
    if (clean == QLatin1String("/")) return clean;
    const QFileInfo info(clean);
    const QString parent = QFileInfo(info.path()).canonicalFilePath();
    // A parent that does not exist has no canonical path, so the cleaned absolute path stands in.
    if (parent.isEmpty()) return clean;
    return parent == QLatin1String("/") ? parent + info.fileName() : parent + QLatin1Char('/') + info.fileName();
}

QString ResolvedRoot(const QString &root)
{
    const QFileInfo info(NormalizeSlashes(root));
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

bool RemoveTree(const QString &folder)
{
    bool ok = true;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &info : entries) {
        const QString path = info.absoluteFilePath();
        // The call stands left of && so that it still runs after an earlier failure: one entry
        // that stays does not spare its siblings.
        if (info.isDir() && !info.isSymLink())
            ok = RemoveTree(path) && ok;
        else
            ok = QFile::remove(path) && ok;
    }
    return QDir().rmdir(folder) && ok;
}
} // namespace

void SetDeleteRoots(const QStringList &roots)
{
    QMutexLocker lock(&RootsMutex());
    Roots() = roots;
}

QStringList DeleteRoots()
{
    // The copy is made under the lock, so a caller can loop over it while another thread replaces
    // the list.
    QMutexLocker lock(&RootsMutex());
    return Roots();
}

bool IsDeletableTree(const QString &folder)
{
    if (folder.trimmed().isEmpty()) return false;
    const QString target = ResolvedPath(folder);
    if (target == QLatin1String("/")) return false;
    for (const QString &root : DeleteRoots()) {
        if (root.trimmed().isEmpty()) continue;
        const QString base = ResolvedRoot(root);
        if (base == QLatin1String("/")) continue; // "/" as a root would let every folder through
        // The added slash keeps the root itself and its neighbours out: the root /data/op lets
        // /data/op/x through, but neither /data/op nor /data/op2.
        if (target.startsWith(base + QLatin1Char('/'))) return true;
    }
    return false;
}

int DeleteDirFiles(const QString &folder)
{
    if (folder.isEmpty()) return 0;
    int failed = 0;
    const QFileInfoList entries =
        QDir(NormalizeSlashes(folder)).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &info : entries)
        if (!QFile::remove(info.absoluteFilePath())) ++failed;
    return failed;
}

bool DeleteDirTree(const QString &folder)
{
    if (!IsDeletableTree(folder)) return false;
    const QString target = ResolvedPath(folder);
    const QFileInfo info(target);
    if (info.isSymLink()) return QFile::remove(target);
    if (!info.isDir()) return false;
    return RemoveTree(target);
}
