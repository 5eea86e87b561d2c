#pragma once

#include "platform/delphi/datetime.h"

#include <QDateTime>
#include <QString>

class QImage;
class QUuid;

namespace mfwindows {

// The page size a DICOM printout is drawn in.
inline constexpr int kDicomPageWidth = 1024;
inline constexpr int kDicomPageHeight = 768;

// What a DICOM printout page says besides its picture.
struct TDicomPrintout
{
    QString Name;      // the patient's family name
    QString FirstName; // the patient's first name
    QString PatientId;
    TDateTime BirthDate = 0; // 1.0 or less: not known
    QString Sex;             // as the patient row keeps it: "M", "F", "C", "S", or not given
    TDateTime StudyTime = 0; // the examination's creation; 0 or less: not known
    QString Laterality;      // "R", "L", or empty
    QString StudyUid;        // one for every printout of an examination
    QString SeriesUid;       // one per output run
    QString SopInstanceUid;  // one per page
    int InstanceNumber = 1;  // the page counter of the run
    QDateTime Captured;      // when the page was made
};

// Writes Bitmap, which must be 1024 x 768, as a Secondary Capture image of 8-bit grey values
// into FileName, replacing a file of that name once the new one is complete. False, writing
// nothing, for a bitmap of another size. A file that cannot be written raises an Exception
// naming it; no part of it is left behind.
bool WriteDicomPrintout(const QImage &Bitmap, const QString &FileName, const TDicomPrintout &Page);

// The DICOM patient sex of a patient row's sex: "M" for male (also castrated), "F" for female
// (also spayed), "O" when the row does not say.
[[nodiscard]] QByteArray DicomPatientSex(const QString &Sex);

// A UID "2.25." followed by the UUID as one decimal number.
QString DicomUidOf(const QUuid &Uuid);
// A new UID from a random UUID.
QString NewDicomUid();
// The study's UID: the same patient identifier, check number and creation time give the same
// UID, so every printout of one examination names one study.
QString DicomStudyUid(const QString &PatientId, int CheckNo, TDateTime Created);

} // namespace mfwindows
