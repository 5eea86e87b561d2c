/*
 * Picks the mount points that count as drives out of a mount table and turns a drive into a path
 * prefix. ListLogicalDrives reads the table and leaves the filtering to ListLogicalDrivesFrom.
 */
#include "records/db/logical_drives.h"

#include "common/files/path_names.h"

#include <QDir>

namespace {

bool IsDriveMount(const QString &mountPoint)
{
    if (mountPoint == QLatin1String("/")) return true;
    // Something must follow the root: "/mnt/data" is a drive, "/mnt" is not.
    for (const char *root : {"/media/", "/mnt/", "/run/media/"})
        if (mountPoint.startsWith(QLatin1String(root)) && mountPoint.size() > int(qstrlen(root))) return true;
    return false;
}

} // namespace

void ListLogicalDrivesFrom(const QString &MountTable, QStringList &List)
{
    // Duplicates are dropped within this table only; entries already in List are not compared.
    QStringList found;
    for (const TMountEntry &entry : ParseMountTable(MountTable)) {
        const QString mountPoint = QDir::cleanPath(entry.MountPoint);
        if (IsDriveMount(mountPoint) && !found.contains(mountPoint)) found << mountPoint;
    }
    List << found;
}

bool ListLogicalDrives(QStringList &List)
{
    QString mounts;
    if (!ReadMountTable(mounts)) return false;
    ListLogicalDrivesFrom(mounts, List);
    return true;
}

QString DrivePrefix(const QString &Drive)
{
    QString prefix = Drive.trimmed();
    // "/mnt/data//" becomes "/mnt/data", and "/" becomes empty.
    while (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    return prefix;
}
