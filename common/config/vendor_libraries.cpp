/*
 * Looks up a library's path in the system ini on each call, keeping no copy.
 */
#include "common/config/vendor_libraries.h"

#include "common/config/general_data.h"
#include "common/ini/ext_inifile.h"

QString ConfiguredLibraryPath(const QString &Key)
{
    const TExtInifile *ini = GeneralData().SysIni;
    return ini ? ini->ReadString(QStringLiteral("Libraries"), Key, QString()) : QString();
}
