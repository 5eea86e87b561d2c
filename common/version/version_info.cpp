/*
 * Answers version questions about the running program from its version record. The version texts
 * go through GetVersionValue; the number functions copy the record into TFixedFileInfo, whose
 * flags IsReleaseBuild and GetBuildFlagText interpret. Functions that take a file name and ask for
 * version data answer for the running program's own file only, as decided by IsRunningProgram.
 * GetFileLinkTime alone looks at an arbitrary file on disk.
 */
#include "common/version/version_info.h"
#include "platform/ui/app_title.h"

#include "common/files/path_names.h"
#include "common/version/version_string.h"
#include "platform/delphi/exceptions.h"
#include "platform/paths/paths.h"
#include "platform/version/version_record.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {
constexpr unsigned kFlagDebug = 0x01;
constexpr unsigned kFlagPreRelease = 0x02;
constexpr unsigned kFlagPrivate = 0x08;
// 0x01 + 0x02 + 0x08 + 0x20: the three flags above and the special-build flag.
constexpr unsigned kNotReleaseMask = 0x2B;

bool IsRunningProgram(const QString &fileName)
{
    const QString canonical = QFileInfo(NormalizeSlashes(fileName)).canonicalFilePath();
    // canonicalFilePath resolves links and is empty for a missing file; the empty test keeps two
    // missing files from counting as the same one.
    return !canonical.isEmpty() && canonical == QFileInfo(ProgramFileName()).canonicalFilePath();
}

QString Pad2(int n)
{
    // At least two digits: 7 gives "07", while 123 stays "123".
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}
} // namespace

TDateTime GetFileLinkTime(const QString &fileName)
{
    struct stat st;
    if (::stat(QFile::encodeName(NormalizeSlashes(fileName)).constData(), &st) != 0) {
        // Saved at once, as the calls building the message may change errno.
        const int error = errno;
        throw Exception(QStringLiteral("Cannot read the time of \"%1\": %2 (error %3)")
                            .arg(fileName, QString::fromLocal8Bit(std::strerror(error)))
                            .arg(error));
    }
    // Seconds since 1970 as a day count, as the executable header's link time was read.
    return double(st.st_mtim.tv_sec) / 86400.0 + 25569.0;
}

TDateTime GetExeLinkTime()
{
    const QDate date = QDate::fromString(ProgramVersionRecord().BuildDate, Qt::ISODate);
    // A build date that is not in ISO form (yyyy-MM-dd) gives 0.
    return date.isValid() ? EncodeDate(date.year(), date.month(), date.day()) : 0.0;
}

QString GetExeLinkDateText()
{
    return DateToStr(GetExeLinkTime());
}

QString GetVersionValue(const QString &name)
{
    const TVersionRecord &r = ProgramVersionRecord();
    if (name == QLatin1String("FileVersion"))
        return QStringLiteral("%1.%2.%3.%4").arg(r.Major).arg(r.Minor).arg(r.Release).arg(r.Build);
    if (name == QLatin1String("Comments")) return r.Comments;
    if (name == QLatin1String("LegalCopyright")) return r.LegalCopyright;
    if (name == QLatin1String("ProductName")) return r.ProductName;
    return QString();
}

QString GetFileVersionValue(const QString &fileName, const QString &name)
{
    return IsRunningProgram(fileName) ? GetVersionValue(name) : QString();
}

QString GetShortVersion()
{
    int major, minor, release, build;
    if (!ParseVersion(GetVersionValue(QStringLiteral("FileVersion")), major, minor, release, build)) return QString();
    return QStringLiteral("%1.%2").arg(major).arg(minor);
}

QString GetFullVersion()
{
    int major, minor, release, build;
    if (!ParseVersion(GetVersionValue(QStringLiteral("FileVersion")), major, minor, release, build)) return QString();
    return QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(release).arg(build);
}

QString GetVersionComment()
{
    return GetVersionValue(QStringLiteral("Comments"));
}

QString GetVersionLegalText()
{
    return GetVersionValue(QStringLiteral("LegalCopyright"));
}

QString GetAppTitle()
{
    return ApplicationTitle();
}

QString GetVersionDigits()
{
    const QString text = GetVersionValue(QStringLiteral("FileVersion"));
    int major, minor, release, build;
    if (!ParseVersion(text, major, minor, release, build)) return text;
    return Pad2(major) + Pad2(minor) + Pad2(release) + Pad2(build);
}

bool GetFixedFileInfo(TFixedFileInfo &info)
{
    const TVersionRecord &r = ProgramVersionRecord();
    // Filled by position, so the order must match the fields of TFixedFileInfo.
    info = TFixedFileInfo{r.Major, r.Minor, r.Release, r.Build, r.FileFlags};
    return true;
}

bool GetFileFixedInfo(const QString &fileName, TFixedFileInfo &info)
{
    // info stays untouched for another file.
    if (!IsRunningProgram(fileName)) return false;
    return GetFixedFileInfo(info);
}

bool IsReleaseBuild(const TFixedFileInfo &info)
{
    return (info.FileFlags & kNotReleaseMask) == 0;
}

QString GetBuildFlagText(const TFixedFileInfo &info)
{
    if (IsReleaseBuild(info)) return QString();
    QString text = QStringLiteral("NO RELEASE - ");
    // The first flag that matches names the build: 0x03 is reported as debug.
    if (info.FileFlags & kFlagDebug)
        text += QStringLiteral("DEBUG BUILD");
    else if (info.FileFlags & kFlagPreRelease)
        text += QStringLiteral("TEST BUILD");
    else if (info.FileFlags & kFlagPrivate)
        text += QStringLiteral("INTERNAL BUILD");
    return text;
}
