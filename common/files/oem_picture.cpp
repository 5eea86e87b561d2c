/*
 * Turns a configured name into the full path of an existing file inside a given folder, or an
 * empty string; the picture variants add their checks and end in FileInsideFolder.
 */
#include "common/files/oem_picture.h"

#include <QDir>
#include <QFileInfo>

QString OEMPicturePath(const QString &ProgramFolder, const QString &Value)
{
    return FileInsideFolder(ProgramFolder, Value);
}

QString FileInsideFolder(const QString &ProgramFolder, const QString &Value)
{
    const QString value = QString(Value).replace(QLatin1Char('\\'), QLatin1Char('/')).trimmed();
    if (value.isEmpty() || QDir::isAbsolutePath(value)) return QString();
    const QString folder = QFileInfo(ProgramFolder).canonicalFilePath();
    if (folder.isEmpty()) return QString();
    // Links resolved, so that no name inside the folder points out of it.
    const QString file = QFileInfo(folder + QLatin1Char('/') + value).canonicalFilePath();
    // The slash after the folder matters: for /opt/app, a link to /opt/app2/x.png is refused.
    if (file.isEmpty() || !file.startsWith(folder + QLatin1Char('/')) || !QFileInfo(file).isFile()) return QString();
    return file;
}

QString OEMBarePicturePath(const QString &ProgramFolder, const QString &Value)
{
    const QString value = Value.trimmed();
    // Any ".." is refused, even within a name such as "a..b.png".
    if (value.contains(QLatin1Char('/')) || value.contains(QLatin1Char('\\')) || value.contains(QLatin1String("..")))
        return QString();
    return OEMPicturePath(ProgramFolder, value);
}
