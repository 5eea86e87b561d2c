#include "imaging/camera/vendor_library.h"

#include "common/config/general_data.h"
#include "common/ini/ext_inifile.h"
#include "platform/dynlib/dynamic_library.h"

bool LoadVendorLibrary(TDynamicLibrary &Library, const QString &LinuxName, const QString &Key)
{
    const TExtInifile *ini = GeneralData().SysIni;
    const QString configured = ini ? ini->ReadString(QStringLiteral("Libraries"), Key, QString()) : QString();
    return Library.Load(LinuxName, configured);
}
