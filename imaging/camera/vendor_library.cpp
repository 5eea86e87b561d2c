/*
 * Loads the library under its Linux name, passing along the path configured for Key.
 */
#include "imaging/camera/vendor_library.h"

#include "common/config/vendor_libraries.h"
#include "platform/dynlib/dynamic_library.h"

bool LoadVendorLibrary(TDynamicLibrary &Library, const QString &LinuxName, const QString &Key)
{
    return Library.Load(LinuxName, ConfiguredLibraryPath(Key));
}
