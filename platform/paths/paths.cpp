#include "platform/paths/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <unistd.h>

// Provisional; completed with the paths service.

QString ProgramDir()
{
    return QCoreApplication::applicationDirPath();
}

QString ProgramFileName()
{
    return QCoreApplication::applicationFilePath();
}

QString WritableProgramDir()
{
    return ProgramDir();
}

QString SystemProfileDir()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Ostrel");
    QDir().mkpath(dir);
    return dir;
}

QString LoginName()
{
    return qEnvironmentVariable("USER");
}

bool IsAdministrator()
{
    return geteuid() == 0;
}

void SetAdministratorGroup(const QString &)
{
}
