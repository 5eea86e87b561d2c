#include "common/files/file_utils.h"

#include <QFile>
#include <QFileInfo>

bool IsReadOnlyFile(const QString &name)
{
    const QFileInfo info(name);
    return info.exists() && !(info.permissions() & QFileDevice::WriteOwner);
}

bool MakeWritable(const QString &name)
{
    const QFileInfo info(name);
    if (!info.exists())
        return false;
    if (!(info.permissions() & QFileDevice::WriteOwner))
        QFile::setPermissions(name, info.permissions() | QFileDevice::WriteOwner);
    return QFileInfo(name).isWritable();
}
