#pragma once

#include <QString>

class TDynamicLibrary;

// Loads a vendor library of the cameras: the absolute path under [Libraries] Key (the original
// library's file name) of the system configuration, else LinuxName from the system folders.
[[nodiscard]] bool LoadVendorLibrary(TDynamicLibrary &Library, const QString &LinuxName, const QString &Key);
