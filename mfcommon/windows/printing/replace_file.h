#pragma once

#include <QString>

namespace mfwindows {

// Gives the complete file Temporary, which lies in Target's folder, the name Target in one
// step, replacing a file of that name, with the mode a new file gets under the umask. False
// with the system's reason otherwise; Temporary then stays for its owner to remove.
bool ReplaceFileWith(const QString &Temporary, const QString &Target, QString &Error);

} // namespace mfwindows
