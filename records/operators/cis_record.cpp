#include "records/operators/cis_record.h"

#include "platform/delphi/format.h"
#include "platform/text/cp1252.h"

namespace {
// A text field from its offset, at most Width bytes, ending early at the first blank. A NUL
// ends it too, so padding of the wrong kind never reaches the patient table.
QString Field(const QByteArray &record, int offset, int width)
{
    int length = 0;
    while (length < width && offset + length < record.size()) {
        const char c = record.at(offset + length);
        if (c == ' ' || c == '\0') break;
        ++length;
    }
    return DecodeWindows1252(record.mid(offset, length));
}
} // namespace

bool ParseCisRecord(const QByteArray &Record, TCisPatient &Patient)
{
    if (Record.size() < CisRecordSize || Field(Record, 20, 3) != QStringLiteral("PAL")) return false;

    TCisPatient p;
    p.PatID = Field(Record, 24, 7);
    p.Name = Field(Record, 32, 30);
    const QString secondName = Field(Record, 63, 30);
    if (!secondName.isEmpty()) p.Name = p.Name.isEmpty() ? secondName : p.Name + QLatin1Char('-') + secondName;
    const int day = StrToIntDef(Field(Record, 94, 2), 1);
    const int month = StrToIntDef(Field(Record, 97, 2), 1);
    const int year = StrToIntDef(Field(Record, 100, 4), 1900);
    if (!TryEncodeDate(year, month, day, p.BirthDate)) p.BirthDate = 0;
    p.Sex = Field(Record, 105, 1);
    if (p.Sex == QStringLiteral("V")) p.Sex = QStringLiteral("F");
    p.FirstName = Field(Record, 107, 15);
    Patient = p;
    return true;
}

bool IsSafeCisPatientID(const QString &ID)
{
    if (ID.isEmpty() || ID.size() > CisMaxPatIDLength) return false;
    for (const QChar c : ID) {
        const char16_t u = c.unicode();
        const bool ok =
            (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '_';
        if (!ok) return false;
    }
    return true;
}
