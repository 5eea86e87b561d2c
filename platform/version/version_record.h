#pragma once

#include <QString>

// The program's own version data, in place of the executable's version resource.
// Filled by the build (see cmake/version_record.cpp.in).
struct TVersionRecord
{
    int Major;
    int Minor;
    int Release;
    int Build;
    // Bits of the fixed version record: 0x01 debug, 0x02 pre-release, 0x08 private, 0x20 special build.
    unsigned FileFlags;
    QString BuildDate; // ISO date of the build, "yyyy-MM-dd"
    QString ProductName;
    QString LegalCopyright;
    QString Comments;
};

const TVersionRecord &ProgramVersionRecord();
