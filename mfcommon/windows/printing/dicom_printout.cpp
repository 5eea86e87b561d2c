/*
 * Turns a drawn page picture into a DICOM file and makes the identifiers such a file carries.
 * WriteDicomPrintout checks the picture's size, reduces it to grey bytes, cleans and cuts the
 * patient's texts, fills the dataset through Put and PutNumber, and saves it under a temporary
 * name before it replaces the target. It takes its UIDs ready made from the page description. The
 * UID functions all end in DicomUidOf, which spells a UUID as a decimal number. A DICOM element
 * that is refused raises an Exception, so no file is saved with an element missing.
 */
#include "mfcommon/windows/printing/dicom_printout.h"

#include "common/images/graph_ops.h"
#include "mfcommon/windows/printing/replace_file.h"
#include "platform/delphi/exceptions.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryFile>
#include <QUuid>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <vector>

namespace mfwindows {

namespace {

// The namespace of our study UIDs (a fixed random UUID).
const QUuid kStudyNamespace(QStringLiteral("{6f3c2a8e-5d41-4b7a-9e0c-2b8f1d93a6c4}"));

constexpr int kPersonNameLimit = 64; // PN: one component group
constexpr int kLongStringLimit = 64; // LO

// The texts in the character set of the file: Latin-1 when they all fit, else UTF-8.
class TDicomText
{
public:
    explicit TDicomText(const QStringList &Texts)
    {
        // The dataset names a single character set, so one character above U+00FF in any of the
        // texts moves all of them to UTF-8. "Müller" alone stays Latin-1; with a first name
        // holding "ł" (U+0142) both are written as UTF-8.
        for (const QString &text : Texts)
            for (const QChar c : text)
                if (c.unicode() > 0xFF) m_utf8 = true;
    }
    const char *CharacterSet() const { return m_utf8 ? "ISO_IR 192" : "ISO_IR 100"; }
    QByteArray Encode(const QString &Text) const { return m_utf8 ? Text.toUtf8() : Text.toLatin1(); }
    // Text cut to Limit bytes, never inside a character.
    QByteArray Cut(QString Text, int Limit) const
    {
        // Limit counts encoded bytes, so the text is encoded again after each character taken off.
        // In UTF-8, 40 letters "ü" take 80 bytes and are cut to 32 letters, which are 64 bytes. An
        // empty text ends the loop for any Limit of 0 or more.
        while (Encode(Text).size() > Limit) {
            Text.chop(1);
            // A character beyond U+FFFF is two QChars. When its second half has gone, the first
            // must go too, or it would be encoded as a broken character.
            if (!Text.isEmpty() && Text.back().isHighSurrogate()) Text.chop(1);
        }
        return Encode(Text);
    }

private:
    bool m_utf8 = false;
};

// A text value may hold neither control characters nor the value separator "\"; a name part
// neither the component separators "^" and "=".
QString ValueText(QString Text, bool NamePart)
{
    // Characters are replaced, not removed, so the length stays: the name part "Smith^Jr" becomes
    // "Smith_Jr". Left in, the "^" would start a new name component.
    for (QChar &c : Text)
        if (c.category() == QChar::Other_Control || c == QLatin1Char('\\') ||
            (NamePart && (c == QLatin1Char('^') || c == QLatin1Char('='))))
            c = QLatin1Char('_');
    return Text;
}

QByteArray DateText(TDateTime Value)
{
    return FormatDateTime(QStringLiteral("yyyymmdd"), Value).toLatin1();
}

QByteArray TimeText(TDateTime Value)
{
    // Minutes are "nn" in Delphi format strings, since "mm" stands for the month.
    return FormatDateTime(QStringLiteral("hhnnss"), Value).toLatin1();
}

void Put(DcmDataset &Data, const DcmTagKey &Tag, const QByteArray &Value)
{
    // An empty Value still inserts the element, with length zero. The callers use this for
    // elements that must be present although nothing is known.
    const OFCondition status = Data.putAndInsertString(Tag, Value.constData());
    if (status.bad()) throw Exception(QStringLiteral("DICOM element: ") + QString::fromLatin1(status.text()));
}

void PutNumber(DcmDataset &Data, const DcmTagKey &Tag, Uint16 Value)
{
    const OFCondition status = Data.putAndInsertUint16(Tag, Value);
    if (status.bad()) throw Exception(QStringLiteral("DICOM element: ") + QString::fromLatin1(status.text()));
}

} // namespace

QString DicomUidOf(const QUuid &Uuid)
{
    // The 16 bytes as one big-endian number, divided by ten digit by digit.
    const QByteArray bytes = Uuid.toRfc4122();
    std::vector<unsigned> number(bytes.begin(), bytes.end());
    // char may be signed, so a byte such as 0xFF can arrive here as a huge unsigned value. The
    // mask brings each entry back to 0..255, which the division relies on.
    for (unsigned &b : number)
        b &= 0xFF;
    QString digits;
    bool zero = false;
    // Each pass divides the whole number by ten in place and yields the next digit from the right.
    // For 256 (bytes 1, 0) the remainders are 6, 5 and 2, put together as "256". The end is tested
    // after a pass, so a UUID of all zeros still gives "0". With at most 39 digits the UID stays
    // within DICOM's 64 characters.
    while (!zero) {
        unsigned rest = 0;
        zero = true;
        for (unsigned &b : number) {
            // rest is at most 9, so value is at most 9 * 256 + 255 = 2559 and its tenth, 255,
            // still fits the byte.
            const unsigned value = (rest << 8) | b;
            b = value / 10;
            rest = value % 10;
            zero = zero && b == 0;
        }
        digits.prepend(QChar(u'0' + rest));
    }
    return QStringLiteral("2.25.") + digits;
}

QString NewDicomUid()
{
    return DicomUidOf(QUuid::createUuid());
}

QString DicomStudyUid(const QString &PatientId, int CheckNo, TDateTime Created)
{
    // The separators keep identifier "1" with check 23 apart from identifier "12" with check 3.
    // The form of this key and the namespace must not change: the same examination would then get
    // another study UID and its later printouts would fall into a separate study.
    const QString key = PatientId + QLatin1Char('|') + QString::number(CheckNo) + QLatin1Char('|') +
                        FormatDateTime(QStringLiteral("yyyymmddhhnnsszzz"), Created);
    return DicomUidOf(QUuid::createUuidV5(kStudyNamespace, key.toUtf8()));
}

QByteArray DicomPatientSex(const QString &Sex)
{
    // Blanks and letter case do not count: " c" is read as "C" and gives "M".
    const QString sex = Sex.trimmed().toUpper();
    if (sex == QLatin1String("M") || sex == QLatin1String("C")) return "M";
    if (sex == QLatin1String("F") || sex == QLatin1String("S")) return "F";
    return "O";
}

bool WriteDicomPrintout(const QImage &Bitmap, const QString &FileName, const TDicomPrintout &Page)
{
    if (Bitmap.width() != kDicomPageWidth || Bitmap.height() != kDicomPageHeight) return false;
    QImage picture = Bitmap.convertToFormat(QImage::Format_RGB888);
    // One byte per pixel, 1024 x 768 = 786432 in all. The size check above makes this buffer fit
    // the picture, and Rows and Columns below state the same constants.
    std::vector<uint8_t> grey(size_t(kDicomPageWidth) * kDicomPageHeight);
    if (!BitmapToGray(picture, grey.data(), false))
        throw Exception(QStringLiteral("The page could not be converted to grey values: ") + FileName);

    // The name parts are cleaned before they are joined, so the "^" added below is the only one in
    // the person name. Without a first name there is none.
    const QString name = ValueText(Page.Name, true);
    const QString firstName = ValueText(Page.FirstName, true);
    const QString id = ValueText(Page.PatientId, false);
    const TDicomText text({name, firstName, id});
    const QString personName = firstName.isEmpty() ? name : name + QLatin1Char('^') + firstName;

    DcmFileFormat file;
    DcmDataset &data = *file.getDataset();
    const QDateTime now = Page.Captured.isValid() ? Page.Captured : QDateTime::currentDateTime();
    const TDateTime captured = QDateTimeToDateTime(now);
    Put(data, DCM_SpecificCharacterSet, text.CharacterSet());
    Put(data, DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
    Put(data, DCM_SOPInstanceUID, Page.SopInstanceUid.toLatin1());
    // An unknown time is written as an empty element. Formatting the value 0 would give a real
    // date, 30 December 1899.
    Put(data, DCM_StudyDate, Page.StudyTime > 0 ? DateText(Page.StudyTime) : QByteArray());
    Put(data, DCM_StudyTime, Page.StudyTime > 0 ? TimeText(Page.StudyTime) : QByteArray());
    Put(data, DCM_AccessionNumber, QByteArray());
    Put(data, DCM_Modality, "OT");
    Put(data, DCM_ConversionType, "WSD");
    Put(data, DCM_ReferringPhysicianName, QByteArray());
    // The cut comes after joining, so the family name has precedence: 60 Latin-1 letters of it
    // leave room for "^" and three letters of the first name.
    Put(data, DCM_PatientName, text.Cut(personName, kPersonNameLimit));
    Put(data, DCM_PatientID, text.Cut(id, kLongStringLimit));
    Put(data, DCM_PatientBirthDate, Page.BirthDate > 1.0 ? DateText(Page.BirthDate) : QByteArray());
    Put(data, DCM_PatientSex, DicomPatientSex(Page.Sex));
    Put(data, DCM_DateOfSecondaryCapture, DateText(captured));
    Put(data, DCM_TimeOfSecondaryCapture, TimeText(captured));
    Put(data, DCM_StudyInstanceUID, Page.StudyUid.toLatin1());
    Put(data, DCM_SeriesInstanceUID, Page.SeriesUid.toLatin1());
    Put(data, DCM_StudyID, "1.2.96932");
    Put(data, DCM_SeriesNumber, "1");
    Put(data, DCM_InstanceNumber, QByteArray::number(Page.InstanceNumber));
    Put(data, DCM_PatientOrientation, QByteArray());
    Put(data, DCM_Laterality,
        Page.Laterality == QLatin1String("R") || Page.Laterality == QLatin1String("L") ? Page.Laterality.toLatin1()
                                                                                       : QByteArray());
    // These elements describe the bytes in grey and must change together with them: one unsigned
    // 8-bit sample per pixel, with bit 7 as the highest.
    PutNumber(data, DCM_SamplesPerPixel, 1);
    Put(data, DCM_PhotometricInterpretation, "MONOCHROME2");
    PutNumber(data, DCM_Rows, kDicomPageHeight);
    PutNumber(data, DCM_Columns, kDicomPageWidth);
    PutNumber(data, DCM_BitsAllocated, 8);
    PutNumber(data, DCM_BitsStored, 8);
    PutNumber(data, DCM_HighBit, 7);
    PutNumber(data, DCM_PixelRepresentation, 0);
    const OFCondition pixels = data.putAndInsertUint8Array(DCM_PixelData, grey.data(), Uint32(grey.size()));
    if (pixels.bad()) throw Exception(QStringLiteral("DICOM pixel data: ") + QString::fromLatin1(pixels.text()));

    // The file is written under a hidden name beside the target and takes its name when complete.
    const QFileInfo target(FileName);
    // Qt replaces the X's with characters that make the name unique. The object deletes its file
    // when it goes out of scope, which clears up after each throw below.
    QTemporaryFile temporary(target.absoluteDir().filePath(QStringLiteral(".~XXXXXX.dcm")));
    if (!temporary.open())
        throw Exception(QStringLiteral("The file could not be created: ") + FileName + QStringLiteral(" (") +
                        temporary.errorString() + QLatin1Char(')'));
    // Closing does not delete the file: the name stays reserved while DCMTK writes to it.
    temporary.close();
    const OFCondition saved = file.saveFile(QFile::encodeName(temporary.fileName()).constData(),
                                            EXS_LittleEndianImplicit, EET_ExplicitLength, EGL_withoutGL);
    if (saved.bad())
        throw Exception(QStringLiteral("The file could not be written: ") + FileName + QStringLiteral(" (") +
                        QString::fromLatin1(saved.text()) + QLatin1Char(')'));
    QString error;
    if (!ReplaceFileWith(temporary.fileName(), FileName, error))
        throw Exception(QStringLiteral("The file could not be written: ") + FileName + QStringLiteral(" (") + error +
                        QLatin1Char(')'));
    // Automatic removal is switched off only after the replacement has succeeded; any earlier, a
    // failure would leave the temporary file behind.
    temporary.setAutoRemove(false);
    return true;
}

} // namespace mfwindows
