#pragma once

#include "platform/delphi/datetime.h"

#include <QString>

#include <cstdint>

// The patient part of a database XML export; the fields are named after the elements they are
// written to. The initial values are those of a cleared record.
struct TPatientData
{
    int32_t Patno = 0;
    QString Title;
    QString Name;
    TDateTime BDate = 0;
    QString ID;                        // the patient key
    QString Sex = QStringLiteral("?"); // at most 1 character
    QString Owner;
    QString Breed;
    QString Color;
    QString Race;
    QString FName;
    QString Insur;
    QString LPhone;
    QString CPhone;
    QString EMail;
    QString PCode;
    QString City;
    QString Addr1;
    QString Addr2;
    QString Memo;
    int32_t Reserved1 = 0; // not filled by the export
    int32_t Reserved2 = 0;
};
