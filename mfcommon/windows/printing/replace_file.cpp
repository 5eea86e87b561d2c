#include "mfcommon/windows/printing/replace_file.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace mfwindows {

bool ReplaceFileWith(const QString &Temporary, const QString &Target, QString &Error)
{
    if (std::rename(QFile::encodeName(Temporary).constData(), QFile::encodeName(Target).constData()) == 0) return true;
    Error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

} // namespace mfwindows
