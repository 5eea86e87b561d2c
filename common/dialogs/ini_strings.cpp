/*
 * Reads and writes single ini values, resolving the file name to a path first.
 */
#include "common/dialogs/ini_strings.h"

#include "platform/profile/private_profile.h"

#include <QDir>
#include <QFileInfo>

bool ReadIniFileString(const QString &FileName, const QString &Section, const QString &Key, QString &Value)
{
    const QString path = ProfileFilePath(FileName);
    Value = ProfileReadString(path, Section, Key, QString());
    // A missing key and an empty value look the same here, as both give an empty string.
    return QFileInfo(path).isFile() && !Value.isEmpty();
}

bool WriteIniFileString(const QString &FileName, const QString &Section, const QString &Key, bool OnlyExisting,
                        const QString &Value)
{
    const QString path = ProfileFilePath(FileName);
    const QFileInfo info(path);
    // Tested before the folder is made, so a refused write leaves no new folder behind.
    if (!info.exists() && OnlyExisting) return false;
    if (!QDir().mkpath(info.absolutePath())) return false;
    return ProfileWriteString(path, Section, Key, Value) == 0;
}
