#include "common/files/file_utils.h"

#include "common/files/path_names.h"
#include "common/translate/translate.h"
#include "platform/ui/message_dialogs.h"

#include <QDir>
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
