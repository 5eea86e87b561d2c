// The patient's name and line, the printout header and the print file name of a record.
#include "records/exam/siro_data.h"

#include "records/print/print_header.h"

#include "common/config/general_data.h"
#include "common/config/settings_access.h"
#include "common/convert/time_texts.h"
#include "common/ini/ext_inifile.h"
#include "common/stimdevs/animal_birth_year.h"
#include "common/translate/translate.h"
#include "platform/clock/clock.h"

// Without a first name or owner the name stands alone, with no trailing comma or owner label.
QString TSIROdata::GetPatientName(bool Veterinary) const
{
    if (Patient.CName.isEmpty()) return Patient.Name;
    if (Veterinary)
        return Patient.Name + QStringLiteral(", ") + TranslateText(QStringLiteral("Owner")) + QStringLiteral(": ") +
               Patient.CName;
    return Patient.Name + QStringLiteral(", ") + Patient.CName;
}

QString TSIROdata::GetPatientLine(bool WithBirthDate, bool WithAge, bool Veterinary) const
{
    QString line = GetPatientName(Veterinary);
    // An age needs a birth date as much as the date itself does.
    const bool birthDateSet = Patient.BDate >= EncodeDate(1900, 1, 1);
    // An unset date, such as 0, lies before 1900, so the line ends after the name whatever the two
    // flags ask for.
    if (!birthDateSet) return line;
    if (WithBirthDate) line += QStringLiteral(", ") + DateToStr(Patient.BDate);
    // The age is reckoned up to the current clock time, not to the examination date, so the same
    // examination can show a higher age when printed later.
    if (WithAge)
        line += QStringLiteral(" (") + TranslateText(QStringLiteral("Age")) + QStringLiteral(": ") +
                AgeText(true, TranslateText(QStringLiteral("days")), Patient.BDate, Clock().Now()) +
                QStringLiteral(")");
    return line;
}

// Copies the record's texts into the header; the electrode and pupil entries come from the patient
// parameters, which read as empty when the record has no such parameter.
void TSIROdata::FillPrintHeader(TPrintHeader &Header, bool Veterinary) const
{
    Header.PatientName = GetPatientName(Veterinary);
    Header.LastName = Patient.Name;
    Header.FirstName = Patient.CName;
    Header.BirthDate = Patient.BDate;
    // An empty text has no first character to take, so it becomes the blank that stands for "not
    // given".
    Header.Sex = Patient.Sex.isEmpty() ? QLatin1Char(' ') : Patient.Sex.at(0);
    Header.PatientId = Patient.PatKey;
    Header.Notice = Patient.Notice;
    Header.Breed = Veterinary ? Patient.Breed : QString();
    Header.ExamDate = CreationDate;
    Header.OperatorName = Operator;
    Header.Electrode = GetPatParamValue(QStringLiteral("Electrodes"));

    // Size and dilation share one field: size "8" with "Yes" gives "8 dil.", and no size with "No"
    // gives "nondil." alone. Any other dilation text adds nothing.
    QString pupil = GetPatParamValue(QStringLiteral("Pupilsize"));
    if (!pupil.isEmpty()) pupil += QLatin1Char(' ');
    // The parameter grid offers the translated words, older records hold the English ones.
    const QString dilated = GetPatParamValue(QStringLiteral("Dilated"));
    const auto is = [&dilated](const char *word) {
        const QString text = QString::fromLatin1(word);
        return dilated == text || dilated == TranslateText(text);
    };
    if (is("Yes"))
        pupil += QStringLiteral("dil.");
    else if (is("No"))
        pupil += QStringLiteral("nondil.");
    Header.PupilSize = pupil;

    Header.Diagnosis = Diagnosis;
    Header.Clinic = Clinic;
    Header.Address = Address;
}

// Expands the mask one character at a time: "$" plus a letter inserts a value, anything else is
// copied. With "$N_$D", the name Rex and a creation date of 5 March 2024, the result is
// "Rex_20240305".
QString TSIROdata::BuildPrintFileName(bool Anonymous) const
{
    QString separator = QStringLiteral("_");
    if (const TExtInifile *ini = GeneralData().SysIni)
        separator = ini->ReadString(QStringLiteral("PrintToCS"), QStringLiteral("Sep"), separator);
    // Upper-casing lets "$n" work like "$N", but it also turns the literal letters of the mask
    // into capitals. Inserted values keep their case.
    const QString mask = AccessPrintFileMask(QString(), true).toUpper();
    // The patient's texts become part of a file name: neither the separator nor a folder
    // separator may come from them.
    const auto guarded = [&separator](QString text) {
        // An empty separator is left out because replacing an empty string would insert "~"
        // between the characters. With "_" as separator, "A_B/C" becomes "A~B~C".
        if (!separator.isEmpty()) text.replace(separator, QStringLiteral("~"));
        text.replace(QLatin1Char('/'), QLatin1Char('~'));
        text.replace(QLatin1Char('\\'), QLatin1Char('~'));
        return text;
    };

    QString name;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        // A "$" at the very end has no letter after it and is kept as it is; this also keeps the
        // read of the next character below inside the mask.
        if (c != QLatin1Char('$') || i + 1 == mask.size()) {
            name += c;
            continue;
        }
        switch (mask.at(++i).unicode()) {
        case '$': name += QLatin1Char('$'); break;
        case 'B':
            // Dates of 1.0 or less count as not set and add nothing to the name.
            if (Patient.BDate > 1)
                name += FormatDateTime(Anonymous || UseAnimalBirthYear() ? QStringLiteral("yyyy")
                                                                         : QStringLiteral("yyyymmdd"),
                                       Patient.BDate);
            break;
        case 'C': name += CheckClass; break;
        case 'D': name += FormatDateTime(QStringLiteral("yyyymmdd"), CreationDate); break;
        case 'F': name += guarded(Anonymous ? AnonymousNamePart() : Patient.CName); break;
        case 'I': name += guarded(Anonymous ? AnonymousIdentifier() : Patient.PatKey); break;
        case 'N': name += guarded(Anonymous ? AnonymousNamePart() : Patient.Name); break;
        // The patient's number in the database identifies the patient as much as the ID does.
        case 'P': name += Anonymous ? guarded(AnonymousIdentifier()) : QString::number(Patient.PatNo); break;
        // In Delphi format strings "nn" means minutes, since "mm" is the month.
        case 'T': name += FormatDateTime(QStringLiteral("hhnn"), CreationDate); break;
        // An unknown letter disappears together with its "$".
        default: break;
        }
    }
    return name;
}
