#include "common/files/stimulator_program.h"

#include "common/files/file_utils.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

bool WriteStimulatorProgramFile(const QString &Folder, const QString &FileName, const QByteArray &Program)
{
    if (Folder.isEmpty() || FileName.isEmpty() || Program.isEmpty()) return false;
    if (!QDir().mkpath(Folder)) return false;
    const QString path = QDir(Folder).filePath(FileName);
    // A file without write bits is protected and stays as it is.
    if (IsReadOnlyFile(path)) return false;
    // Written beside and renamed over the old file, so a failed write leaves it whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(Program) != Program.size()) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) return false;
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                           QFileDevice::ReadOther);
}

QByteArray StimulatorProgramResource()
{
    QFile file(QStringLiteral(":/stimulator/Lorvex"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
