/*
 * Builds the system's name once and answers two Windows version questions with fixed values.
 */
#include "common/version/os_version.h"

#include <QSysInfo>

QString GetWindowsVersionText()
{
    static const QString text = QSysInfo::prettyProductName() + QStringLiteral(" Build ") + QSysInfo::kernelVersion();
    return text;
}

bool IsWindows8()
{
    return false;
}

bool IsWinNT()
{
    return true;
}
