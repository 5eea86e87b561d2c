#pragma once

#include <QString>

// The file a configured name means inside Folder: empty for an empty value, a missing file, or a
// value that leads out of the folder (absolute, "..", a link pointing out).
[[nodiscard]] QString FileInsideFolder(const QString &Folder, const QString &Value);

// The picture file an OEMAbout value names: inside the program folder only. Empty for an
// empty value, a missing file, or a value that leads out of the folder (absolute, "..").
[[nodiscard]] QString OEMPicturePath(const QString &ProgramFolder, const QString &Value);
// The same for a value that must be a bare file name of the program folder: empty as well for a
// value with a path separator or "..".
[[nodiscard]] QString OEMBarePicturePath(const QString &ProgramFolder, const QString &Value);
