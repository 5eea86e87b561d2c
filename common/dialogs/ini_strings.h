#pragma once

#include <QString>

// Single strings of a named ini file, read and written directly on the file (no cache and
// no read-or-add). A bare file name lives in the system profile folder.

// True when the file exists and the value is not empty; Value is the value either way.
[[nodiscard]] bool ReadIniFileString(const QString &FileName, const QString &Section, const QString &Key,
                                     QString &Value);
// False when the file is missing and OnlyExisting is set, when its folder cannot be created or
// when the write fails; true once the value stands in the file.
[[nodiscard]] bool WriteIniFileString(const QString &FileName, const QString &Section, const QString &Key,
                                      bool OnlyExisting, const QString &Value);
