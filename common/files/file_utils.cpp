#include "common/files/file_utils.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

bool IsReadOnlyFile(const QString &name)
{
    const QFileInfo info(name);
    return info.exists() && !(info.permissions() & QFileDevice::WriteOwner);
}

bool MakeWritable(const QString &name)
{
    const QFileInfo info(name);
    if (!info.exists()) return false;
    // Only the owner's own read-only mark is cleared: a file that belongs to someone else, or
    // that the superuser finds protected, was protected by an administrator and stays so.
    if (!(info.permissions() & QFileDevice::WriteOwner) && geteuid() != 0 && info.ownerId() == geteuid())
        QFile::setPermissions(name, info.permissions() | QFileDevice::WriteOwner);
    const QFileInfo after(name);
    return (after.permissions() & QFileDevice::WriteOwner) && after.isWritable();
}
