/*
 * Fills a print header with fixed values, so that output made from it can be compared between
 * runs; fields not assigned here keep what the caller's header held.
 */
#pragma once

#include "platform/delphi/datetime.h"
#include "records/print/print_header.h"

// A fully filled print header of a sample patient, for the print tests and the benchmark.
inline void FillSampleHeader(TPrintHeader &h)
{
    h.PatientName = QStringLiteral("Smith, Anna");
    h.LastName = QStringLiteral("Smith");
    h.FirstName = QStringLiteral("Anna");
    h.BirthDate = EncodeDate(1950, 6, 15);
    h.Sex = QLatin1Char('F');
    h.PatientId = QStringLiteral("12345");
    // EncodeTime gives a fraction of a day, so the sum is 9:30 on 5 March 2024.
    h.ExamDate = EncodeDate(2024, 3, 5) + EncodeTime(9, 30, 0, 0);
    h.OperatorName = QStringLiteral("Dr. Who");
    h.Electrode = QStringLiteral("DTL");
    h.PupilSize = QStringLiteral("7 mm");
    h.Breed = QStringLiteral("Beagle");
    h.SoftwareVersion = QStringLiteral("6.2.0.1");
    h.CsvVersion = QStringLiteral("2.1");
    h.ExamClass = QStringLiteral("DAVIdidi");
    h.ProtocolType = QStringLiteral("ISCEV");
    h.Clinic = QStringLiteral("Eye Clinic");
    h.Address = QStringLiteral("Main St 1, Town");
}
