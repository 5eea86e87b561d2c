#pragma once

#include "platform/delphi/datetime.h"

#include <QByteArray>
#include <QString>

// The answer record of the clinic information system: 256 single-byte (Windows-1252)
// characters at fixed offsets, each text field blank-padded.
constexpr int CisRecordSize = 256;

struct TCisPatient
{
    QString PatID;
    QString Name; // family name, or both family names joined with "-"
    QString FirstName;
    QString Sex;             // "M" or "F"; a received "V" is "F"
    TDateTime BirthDate = 0; // 0 for an impossible date
};

// False when the record is shorter than CisRecordSize or does not carry the tag "PAL".
[[nodiscard]] bool ParseCisRecord(const QByteArray &Record, TCisPatient &Patient);

// The identifier becomes part of the exchange file names, so only 1 to 7 ASCII letters,
// digits, "-" and "_" (the width of the record's field) are accepted.
constexpr int CisMaxPatIDLength = 7;
bool IsSafeCisPatientID(const QString &ID);
