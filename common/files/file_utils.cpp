#include "common/files/file_utils.h"

#include "common/files/path_names.h"
#include "common/translate/translate.h"
#include "platform/ui/message_dialogs.h"

#include <QDir>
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
    if (!info.exists()) return false;
    if (!(info.permissions() & QFileDevice::WriteOwner))
        QFile::setPermissions(name, info.permissions() | QFileDevice::WriteOwner);
    return QFileInfo(name).isWritable();
}

int EnsureDirExists(const QString &folder)
{
    const QString path = NormalizeSlashes(folder);
    if (!path.isEmpty() && QFileInfo(path).isDir()) return 0;
    const QString question = TranslateText(QStringLiteral("Directory not found - try to create")) +
                             QStringLiteral(" \"") + folder + QStringLiteral(" ?");
    if (MessageDlg(question, TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes) return 1;
    if (!path.isEmpty() && QDir().mkpath(path) && QFileInfo(path).isDir()) return 0;
    MessageDlg(TranslateText(QStringLiteral("Creation of directory failed")) + QStringLiteral(": ") + folder,
               TMsgDlgType::mtError, mbOK);
    return 1;
}
