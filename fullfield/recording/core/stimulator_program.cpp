#include "fullfield/recording/core/stimulator_program.h"

#include "common/files/file_utils.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

bool WriteStimulatorProgramFile(const QString &Folder, const QByteArray &Program)
{
    if (Folder.isEmpty() || Program.isEmpty()) return false;
    if (!QDir().mkpath(Folder)) return false;
    // A file without write bits is protected and stays as it is.
    if (IsReadOnlyFile(QDir(Folder).filePath(StimulatorProgramName()))) return false;
    // Written beside and renamed over the old file, so a failed write leaves it whole.
    QSaveFile file(QDir(Folder).filePath(StimulatorProgramName()));
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(Program) != Program.size()) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) return false;
    return QFile::setPermissions(file.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ReadGroup | QFileDevice::ReadOther);
}
