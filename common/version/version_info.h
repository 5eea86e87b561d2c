#pragma once

#include "platform/delphi/datetime.h"

#include <QString>

// The program's own version data. The running program's version record stands in for the
// version resource; other files carry none on this system.

// The numbers and flags of the fixed version record.
struct TFixedFileInfo
{
    int Major = 0;
    int Minor = 0;
    int Release = 0;
    int Build = 0;
    // 0x01 debug, 0x02 pre-release, 0x08 private build, 0x20 special build.
    unsigned FileFlags = 0;
};

// The file's modification time; raises Exception naming the file and errno when it cannot be read.
TDateTime GetFileLinkTime(const QString &fileName);
// The build date of the running program.
TDateTime GetExeLinkTime();
// That date in the short date format.
QString GetExeLinkDateText();

// "FileVersion" ("Major.Minor.Release.Build"), "Comments", "LegalCopyright" or "ProductName"
// of the running program; empty for any other name.
QString GetVersionValue(const QString &name);
// The same for the running program's file; empty for any other file.
QString GetFileVersionValue(const QString &fileName, const QString &name);

QString GetShortVersion();
QString GetFullVersion();
QString GetVersionComment();
QString GetVersionLegalText();
QString GetAppTitle();
// The four numbers as the sortable text "%2.2d%2.2d%2.2d%2.2d", or "FileVersion" unparsed.
QString GetVersionDigits();

[[nodiscard]] bool GetFixedFileInfo(TFixedFileInfo &info);
[[nodiscard]] bool GetFileFixedInfo(const QString &fileName, TFixedFileInfo &info);
bool IsReleaseBuild(const TFixedFileInfo &info);
// Empty for a release build, else "NO RELEASE - " and what kind of build it is.
QString GetBuildFlagText(const TFixedFileInfo &info);
