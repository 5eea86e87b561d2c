#pragma once

#include <QString>

// The absolute path configured for a vendor library: section [Libraries] of diroduro.ini, key =
// the original library's file name ("FTD2XX.DLL"). Empty without a system configuration or a
// key, and the library is then looked for under its Linux name in the system folders.
QString ConfiguredLibraryPath(const QString &Key);
