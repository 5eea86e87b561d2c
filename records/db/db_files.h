#pragma once

#include <QString>

// The database level of the log ("DBS").
constexpr int kDBLogLevel = 0x800;

// Folder + "/" + the existing entry whose name equals Name case-insensitively (the exact
// spelling first), else Folder + "/" + Name as given: names the system defines are found
// whatever their case and made in the system's spelling.
QString FindNameNoCase(const QString &Folder, const QString &Name);
