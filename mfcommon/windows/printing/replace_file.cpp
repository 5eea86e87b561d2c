#include "mfcommon/windows/printing/replace_file.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

namespace mfwindows {

bool ReplaceFileWith(const QString &Temporary, const QString &Target, QString &Error)
{
    const QByteArray temporary = QFile::encodeName(Temporary);
    // A private temporary file keeps its owner-only mode through the rename; the result gets
    // the mode of any new file under the user's umask, so other accounts can read the folder.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::chmod(temporary.constData(), 0666 & ~mask) != 0 ||
        std::rename(temporary.constData(), QFile::encodeName(Target).constData()) != 0) {
        Error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

} // namespace mfwindows
