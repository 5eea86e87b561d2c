#pragma once

#include <QString>
#include <QStringList>

// The "drives" of this system are mount points: the root file system ("/") and the file
// systems mounted below /media, /mnt and /run/media (removable media, network shares). A drive
// stands in front of a database folder's path as the Windows drive letter did, so the root
// file system, whose paths carry no drive, is "/" in the list and an empty prefix in paths.

// Appends the drives in the order of the mount table; true when /proc/mounts could be read,
// false otherwise (List unchanged).
[[nodiscard]] bool ListLogicalDrives(QStringList &List);
// The same from the text of a mount table in the form of /proc/mounts.
void ListLogicalDrivesFrom(const QString &MountTable, QStringList &List);

// The drive as a path prefix: "/" (and an empty drive) give "", others lose a trailing "/".
QString DrivePrefix(const QString &Drive);
