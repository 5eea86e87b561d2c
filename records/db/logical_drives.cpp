#include "records/db/logical_drives.h"

#include <QDir>
#include <QFile>

namespace {

// A mount table escapes blanks and the like as three octal digits ("\040").
QString UnescapeMountPath(const QString &text)
{
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\\') && i + 3 < text.size()) {
            bool ok = false;
            const int code = text.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out += QChar(code);
                i += 3;
                continue;
            }
        }
        out += text.at(i);
    }
    return out;
}

bool IsDriveMount(const QString &mountPoint)
{
    if (mountPoint == QLatin1String("/")) return true;
    for (const char *root : {"/media/", "/mnt/", "/run/media/"})
        if (mountPoint.startsWith(QLatin1String(root)) && mountPoint.size() > int(qstrlen(root))) return true;
    return false;
}

} // namespace

void ListLogicalDrivesFrom(const QString &MountTable, QStringList &List)
{
    QStringList found;
    for (const QString &line : MountTable.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList parts = line.simplified().split(QLatin1Char(' '));
        if (parts.size() < 3) continue;
        const QString mountPoint = QDir::cleanPath(UnescapeMountPath(parts.at(1)));
        if (IsDriveMount(mountPoint) && !found.contains(mountPoint)) found << mountPoint;
    }
    List << found;
}

bool ListLogicalDrives(QStringList &List)
{
    QFile mounts(QStringLiteral("/proc/mounts"));
    if (!mounts.open(QIODevice::ReadOnly)) return false;
    ListLogicalDrivesFrom(QString::fromLocal8Bit(mounts.readAll()), List);
    return true;
}

QString DrivePrefix(const QString &Drive)
{
    QString prefix = Drive.trimmed();
    while (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    return prefix;
}
