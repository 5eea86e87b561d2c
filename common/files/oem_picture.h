#pragma once

#include <QString>

// The picture file an OEMAbout value names: inside the program folder only. Empty for an
// empty value, a missing file, or a value that leads out of the folder (absolute, "..").
[[nodiscard]] QString OEMPicturePath(const QString &ProgramFolder, const QString &Value);
