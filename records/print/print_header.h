// The examination header of a printout: filled by the examination record, completed by the
// program's own printout, drawn (or written as CSV) by the print base.
#pragma once

#include <QString>

struct TPrintHeader
{
    QString PatientName;
    QString LastName;
    QString FirstName;
    double BirthDate = 0;         // TDateTime day count; 1.0 or less means no birth date
    QChar Sex = QLatin1Char(' '); // M, F, C (male castrated), S (female spayed) or blank
    QString PatientId;
    QString Notice;
    QString Breed;       // empty unless veterinary
    double ExamDate = 0; // TDateTime day count of the examination
    QString OperatorName;
    QString Electrode;
    QString PupilSize;
    QString SoftwareVersion;
    QString CsvVersion;
    QString ExamClass;
    QString ProtocolType;
    QString Diagnosis;
    QString Clinic;
    QString Address;
};

// What an anonymous output (page, CSV file, file name) carries in place of the patient's
// identity: each part of the name masked, the birth date as its year alone, no identifier.
inline QString AnonymousNamePart()
{
    return QStringLiteral("*****");
}
inline QString AnonymousPatientName()
{
    return AnonymousNamePart() + QStringLiteral(", ") + AnonymousNamePart();
}
inline QString AnonymousIdentifier()
{
    return QStringLiteral("-");
}
