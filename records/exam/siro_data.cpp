/*
 * Holds one patient and one examination in memory and moves them to and from table rows.
 * SavedPatient is the state last loaded, written or assigned, and PatientChanged compares against
 * it to decide whether a write is needed. The transfer methods copy rows between databases and
 * must run in the order patient, examination, check, because the examination needs the new patient
 * key and the check the new examination key. Row operations turn an exception into false and leave
 * its text in LastError until TakeLastError fetches it. The writing methods work on the row their
 * dataset stands on.
 */
#include "records/exam/siro_data.h"

#include "records/catalogue/table_catalogue.h"
#include "records/operators/current_user.h"

#include "common/config/general_data.h"
#include "common/config/guarded_ini.h"
#include "common/convert/text_convert.h"
#include "common/dialogs/message_routines.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "platform/clock/clock.h"
#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "platform/ui/message_dialogs.h"

#include <QIODevice>

namespace {

constexpr int VersionLength = 20;
// Marks the line of the Notice text that carries the breed: WritePatient appends that line and
// LoadPatient takes it out again.
const QString BreedTag = QStringLiteral("F=BREED:");

// Runs a row operation; false with the message of what it raised.
template <typename F> bool Attempt(F &&body, QString &error)
{
    // Steps that ran before the throw are not undone, so callers clean up after false. Exception
    // comes first because its text is taken from Message().
    try {
        body();
        return true;
    } catch (const Exception &e) {
        error = e.Message();
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    return false;
}

// A table without a Version field reads as version "0".
QString VersionOf(const TDataSet &DataSet)
{
    const TField *field = DataSet.FindField(QStringLiteral("Version"));
    return field ? field->AsString().left(VersionLength) : QStringLiteral("0");
}

// A table without the field is left as it is, which fits the "0" that VersionOf gives for it.
void SetVersionField(TDataSet &DataSet, const char *Version)
{
    if (TField *field = DataSet.FindField(QStringLiteral("Version"))) field->SetAsString(QString::fromLatin1(Version));
}

} // namespace

QString PatientNameAsStored(const QString &Name)
{
    // The size is looked up on the first call and then kept for the rest of the run.
    static const int size = CatalogueFieldSize(QStringLiteral("PATIENTS.DB"), QStringLiteral("Name"));
    return CutToFieldSize(Name, size);
}

QString PatientCNameAsStored(const QString &CName)
{
    static const int size = CatalogueFieldSize(QStringLiteral("PATIENTS.DB"), QStringLiteral("CName"));
    return CutToFieldSize(CName, size);
}

TSIROdata::TSIROdata(QObject *AOwner)
    : QObject(AOwner), DataVersion(QString::fromLatin1(DefDataVersion)),
      CheckTableVersion(QString::fromLatin1(DefCheckTableVersion))
{
    // Named with its class because derived parts do not exist yet while this constructor runs.
    TSIROdata::Clear();
}

TSIROdata::~TSIROdata() = default;

void TSIROdata::Clear()
{
    Stored = false;
    Modified = false;
    ClearPatient();
    ClearExamData();
    LastError.clear();
    Empty = true;
    Loaded = false;
    LoadTime = 0;
}

// Prepares a new examination rather than a blank one: dates are now, the operator is the current
// user, and clinic and address come from the settings. It leaves LastError, Empty and Loaded
// alone, so LoadExam can call it after recording an error.
void TSIROdata::ClearExamData()
{
    CreationDate = Clock().Now();
    // Copied instead of reading the clock again, so that both dates of a new examination are
    // equal.
    ChangeDate = CreationDate;
    const QString information = QStringLiteral("Information");
    const QString addressDefault = TranslateText(QStringLiteral("Enter your address!"));
    const QString clinicDefault = TranslateText(QStringLiteral("Enter Clinic ID"));
    // Without a settings file the translated prompts become the values, so both texts are still
    // set.
    if (TExtInifile *ini = GeneralData().SysIni) {
        Address = GuardedReadOrAddString(*ini, information, QStringLiteral("Address"), addressDefault);
        Clinic = GuardedReadOrAddString(*ini, information, QStringLiteral("Clinic"), clinicDefault);
    } else {
        Address = addressDefault;
        Clinic = clinicDefault;
    }
    Operator = GetCurrentUserDesc();
    OperatorShort = GetCurrentUserShort();
    Comment.clear();
    Diagnosis.clear();
    ImageFolder.clear();
    ExamVersion = QString::fromLatin1(ExamRowVersion);
    CheckNo = 0;
    Stored = false;
    Modified = false;
}

// Writes no content; it only moves the device back to its start.
void TSIROdata::WriteProtocolStream(QIODevice &Stream)
{
    Stream.seek(0);
}

void TSIROdata::WriteDataStream(QIODevice &Stream)
{
    Stream.seek(0);
}

QString TSIROdata::GetExamCode()
{
    return QString();
}

// Reads no field: it only marks the record as stored, loaded and not empty, and notes the time.
bool TSIROdata::ReadCheck(TDataSet &)
{
    Stored = true;
    Loaded = true;
    Empty = false;
    LoadTime = Clock().Now();
    return true;
}

// Writes no field either and, unlike ReadCheck, leaves Empty and LoadTime as they were.
bool TSIROdata::WriteCheck(TDataSet &)
{
    Stored = true;
    Loaded = true;
    return true;
}

// Empties the caller's list and reports success, while HasCheckInfo answers false and does not
// touch its list.
bool TSIROdata::ShowCheckInfo(TDataSet &, TDataSet &, QStringList &MemoLines)
{
    MemoLines.clear();
    return true;
}

bool TSIROdata::HasCheckInfo(TDataSet &, TDataSet &, QStringList &)
{
    return false;
}

// Cancelling drops the half-made edit, so the dataset is not left in edit state after a failed
// write. Callers that only read pass null, since they have no edit to drop. A later error replaces
// an earlier one that was not fetched.
void TSIROdata::SetLastError(TDataSet *DataSet, const QString &Text)
{
    if (DataSet && DataSet->Active()) {
        try {
            DataSet->Cancel();
        } catch (const std::exception &) {
            // The error being reported is the one that counts.
        }
    }
    LastError = Text;
    WriteDebugLine(kLogDatabase, QStringLiteral("DB error occured: ") + Text);
}

// Hands the text over once; a second call gives an empty string until another error occurs.
QString TSIROdata::TakeLastError()
{
    QString text = LastError;
    LastError.clear();
    return text;
}

// SavedPatient is not touched here, so a caller that wants the cleared patient to count as saved
// must copy it, as LoadPatient does for an empty table.
void TSIROdata::ClearPatient()
{
    Patient = TPatient();
    Patient.Sex = QStringLiteral("M");
    PatientVersion = QString::fromLatin1(PatientRowVersion);
}

bool TSIROdata::IsPatientEmpty() const
{
    // A date of 1 or less counts as not set, as in PatientChanged. The other fields do not matter:
    // a patient with only a PatKey is still empty.
    return Patient.Name.isEmpty() && Patient.CName.isEmpty() && !(Patient.BDate > 1);
}

void TSIROdata::AssignPatient(const TSIROdata &Other)
{
    Patient = Other.Patient;
    // The copy counts as saved, so with a positive PatNo PatientChanged is false until something
    // is edited.
    SavedPatient = Patient;
}

bool TSIROdata::LoadPatient(TDataSet &Table)
{
    QString error;
    const bool ok = Attempt(
        [&] {
            // A closed table would read as empty and pass for a successful load.
            if (!Table.Active()) throw EDatabaseError(Table.Context() + QStringLiteral(": the table is not open"));
            // Bof and Eof together mean that the table has no row. This is a success with a
            // cleared patient, not an error.
            if (Table.Bof() && Table.Eof()) {
                WriteDebugLine(kLogDatabase, QStringLiteral("Pat table eof/bof, pat record cleared"));
                ClearPatient();
            } else {
                // Filled aside and assigned as a whole, so a field that throws halfway does not
                // leave Patient half new.
                TPatient p;
                p.PatNo = Table.FieldByName(QStringLiteral("PatNo"))->AsInteger();
                p.Name = Table.FieldByName(QStringLiteral("Name"))->AsString();
                p.CName = Table.FieldByName(QStringLiteral("CName"))->AsString();
                p.BDate = Table.FieldByName(QStringLiteral("BDate"))->AsDateTime();
                p.FirstCheck = Table.FieldByName(QStringLiteral("FirstCheck"))->AsString();
                const QString notice = Table.FieldByName(QStringLiteral("Notice"))->AsString();
                p.PatKey = Table.FieldByName(QStringLiteral("PatKey"))->AsString();
                p.Assurance = Table.FieldByName(QStringLiteral("Assurance"))->AsString();
                p.Sex = Table.FieldByName(QStringLiteral("Sex"))->AsString();
                // An unknown sex is a single blank in memory and "?" in the table; WritePatient
                // turns it back.
                if (p.Sex.trimmed().isEmpty() || p.Sex == QStringLiteral("?")) p.Sex = QStringLiteral(" ");

                QStringList lines;
                TextToStrings(notice, lines);
                for (int i = 0; i < lines.size(); ++i) {
                    // With the lines "calm" and "F=BREED:Collie", Breed takes the text after the 8
                    // characters of the tag, up to BreedLength, and Notice keeps "calm". The loop
                    // stops at the first match because removing a line shifts the indexes.
                    if (lines[i].contains(BreedTag)) {
                        p.Breed = lines[i].mid(BreedTag.size(), BreedLength);
                        lines.removeAt(i);
                        break;
                    }
                }
                p.Notice = lines.join(QLatin1Char('\n'));
                Patient = p;
                PatientVersion = VersionOf(Table);
                WriteDebugLine(kLogDatabase,
                               QStringLiteral("Pat loaded ok: %1, %2, %3").arg(p.PatNo).arg(p.Name, p.CName));
            }
            // Taken after the clean-up of sex and notice, so a patient just loaded does not look
            // changed.
            SavedPatient = Patient;
        },
        error);
    if (ok) return true;
    ClearPatient();
    SetLastError(nullptr, QStringLiteral("Load Patient: ") + error);
    return false;
}

// Saves Patient into the current row. Memory is marked as saved only after Post has succeeded; on
// failure the edit is cancelled and SavedPatient still describes the earlier state.
bool TSIROdata::WritePatient(TDataSet &DataSet)
{
    QString error;
    const bool ok = Attempt(
        [&] {
            DataSet.Edit();
            DataSet.FieldByName(QStringLiteral("Name"))->SetAsString(Patient.Name);
            DataSet.FieldByName(QStringLiteral("CName"))->SetAsString(Patient.CName);
            DataSet.FieldByName(QStringLiteral("BDate"))->SetAsDateTime(Patient.BDate);
            DataSet.FieldByName(QStringLiteral("PatKey"))->SetAsString(Patient.PatKey);
            DataSet.FieldByName(QStringLiteral("Assurance"))->SetAsString(Patient.Assurance);
            // Changed in Patient as well, so the copy in SavedPatient matches it.
            if (Patient.Sex.trimmed().isEmpty()) Patient.Sex = QStringLiteral("?");
            DataSet.FieldByName(QStringLiteral("Sex"))->SetAsString(Patient.Sex);
            QStringList lines;
            TextToStrings(Patient.Notice, lines);
            // Only the local list gets the breed line; Patient.Notice stays free of it, so
            // repeated writes do not pile up such lines.
            if (!Patient.Breed.isEmpty()) lines.append(BreedTag + Patient.Breed);
            DataSet.FieldByName(QStringLiteral("Notice"))->SetAsString(lines.join(QStringLiteral("\r\n")));
            SetVersionField(DataSet, PatientRowVersion);
            DataSet.Post();
            // Read back after Post, so a key assigned while posting reaches the record.
            Patient.PatNo = DataSet.FieldByName(QStringLiteral("PatNo"))->AsInteger();
            PatientVersion = QString::fromLatin1(PatientRowVersion);
            SavedPatient = Patient;
            // Saved in the cut form the table holds, so going back to SavedPatient gives the
            // stored names, not the longer typed ones.
            SavedPatient.Name = PatientNameAsStored(Patient.Name);
            SavedPatient.CName = PatientCNameAsStored(Patient.CName);
        },
        error);
    if (ok) return true;
    SetLastError(&DataSet, QStringLiteral("Write Patient to db: ") + error);
    return false;
}

bool TSIROdata::PatientChanged() const
{
    const TPatient &p = Patient;
    const TPatient &s = SavedPatient;
    // Without a positive number the patient has no row yet and has to be written whatever the
    // fields say.
    if (p.PatNo <= 0) return true;
    // A name longer than its field is stored cut and is the same name as the stored one.
    if (PatientNameAsStored(p.Name) != PatientNameAsStored(s.Name) ||
        PatientCNameAsStored(p.CName) != PatientCNameAsStored(s.CName) || p.Notice != s.Notice || p.Sex != s.Sex ||
        p.PatKey != s.PatKey || p.Assurance != s.Assurance || p.Breed != s.Breed)
        return true;
    // Dates are compared only when one is set. Going from 0 to 1 is no change, since both mean no
    // date, but clearing a real date is one.
    if (p.BDate > 1) return p.BDate != s.BDate;
    return s.BDate > 1;
}

// Asks and writes only when something differs. After any answer but yes, the saved state replaces
// Patient before the row is written.
bool TSIROdata::UpdatePatient(TDataSet &Table)
{
    if (!PatientChanged()) return true;
    if (ConfirmYesNo(QStringLiteral("Patient data changed - update?")) != mrYes) {
        Patient = SavedPatient;
        ShowTranslatedMessage(QStringLiteral("Patient data restored"));
    }
    return WritePatient(Table);
}

// Reads straight into the members, so a failure halfway leaves a mix of old and new values;
// ClearExamData then replaces it with the defaults of a new examination.
bool TSIROdata::LoadExam(TDataSet &DataSet)
{
    QString error;
    const bool ok = Attempt(
        [&] {
            CheckNo = DataSet.FieldByName(QStringLiteral("CheckNo"))->AsInteger();
            CreationDate = DataSet.FieldByName(QStringLiteral("CreationDate"))->AsDateTime();
            ChangeDate = DataSet.FieldByName(QStringLiteral("ChangeDate"))->AsDateTime();

            const QString clinic = DataSet.FieldByName(QStringLiteral("Clinic"))->AsString();
            // One field holds both texts, split at the first line break: "C7\r\nHall 2\r\nTown"
            // gives the clinic "C7" and the address "Hall 2\r\nTown". Without a break the address
            // is empty.
            const qsizetype lineEnd = clinic.indexOf(QStringLiteral("\r\n"));
            Clinic = lineEnd < 0 ? clinic : clinic.left(lineEnd);
            Address = lineEnd < 0 ? QString() : clinic.mid(lineEnd + 2);

            const QString op = DataSet.FieldByName(QStringLiteral("Operator"))->AsString();
            // "AB: Desk" gives the short sign "AB" and the operator "Desk". Text without the
            // separator is kept whole as the operator, and its first two characters serve as the
            // sign.
            const qsizetype colon = op.indexOf(QStringLiteral(": "));
            if (colon < 0) {
                OperatorShort = op.left(2);
                Operator = op;
            } else {
                OperatorShort = op.left(colon);
                Operator = op.mid(colon + 2, 100);
            }

            Comment = DataSet.FieldByName(QStringLiteral("Comment"))->AsString();
            Diagnosis = DataSet.FieldByName(QStringLiteral("Diagnosis"))->AsString();
            ExamVersion = VersionOf(DataSet);
        },
        error);
    if (ok) return true;
    SetLastError(nullptr, QStringLiteral("Load Exam: ") + error);
    ClearExamData();
    return false;
}

bool TSIROdata::StoreExam(TDataSet &Table)
{
    QString error;
    const bool ok = Attempt(
        [&] {
            // Read once, so the row and the ChangeDate in memory hold the same time.
            const TDateTime now = Clock().Now();
            Table.Edit();
            Table.FieldByName(QStringLiteral("CreationDate"))->SetAsDateTime(CreationDate);
            Table.FieldByName(QStringLiteral("ChangeDate"))->SetAsDateTime(now);
            // The joined form that LoadExam splits again; without an address no line break is
            // added.
            Table.FieldByName(QStringLiteral("Clinic"))
                ->SetAsString(Address.isEmpty() ? Clinic : Clinic + QStringLiteral("\r\n") + Address);
            Table.FieldByName(QStringLiteral("Operator"))->SetAsString(Operator);
            Table.FieldByName(QStringLiteral("Comment"))->SetAsString(Comment);
            Table.FieldByName(QStringLiteral("Diagnosis"))->SetAsString(Diagnosis);
            SetVersionField(Table, ExamRowVersion);
            Table.Post();
            // The members change only after Post, so a failed store leaves CheckNo, ChangeDate and
            // ExamVersion as they were.
            CheckNo = Table.FieldByName(QStringLiteral("CheckNo"))->AsInteger();
            ChangeDate = now;
            ExamVersion = QString::fromLatin1(ExamRowVersion);
        },
        error);
    if (ok) return true;
    SetLastError(&Table, QStringLiteral("Store Exam: ") + error);
    return false;
}

// Copies a row field by field, with Reference deciding which fields are handled. A field the
// source lacks takes its value from the reference row. Success leaves Dest in edit state without
// posting, so the caller can still set keys before its own Post.
bool TSIROdata::CopyRowFields(TDataSet &Source, TDataSet &Dest, TDataSet &Reference)
{
    // Declared outside the lambda so that the error text can name the field at which the copy
    // stopped.
    int index = 0;
    QString name;
    QString error;
    const bool ok = Attempt(
        [&] {
            Dest.Edit();
            for (index = 0; index < Reference.FieldCount(); ++index) {
                const TField *ref = Reference.Fields(index);
                name = ref->FieldName();
                // Keys are the destination's own; calculated values follow from the row.
                if (ref->Calculated() || ref->DataType() == TFieldType::ftAutoInc) continue;
                // By name: a reference of another version than the destination must not
                // write a value into the wrong field.
                TField *dst = Dest.FieldByName(name);
                if (dst->Calculated() || dst->DataType() == TFieldType::ftAutoInc) continue;
                if (const TField *src = Source.FindField(name)) {
                    // Checked before the value is set, so a field whose type has changed stops the
                    // copy instead of storing a value of another type.
                    if (src->DataType() != ref->DataType())
                        throw EDatabaseError(QStringLiteral("data type of field of source and reference differs"));
                    if (src->IsNull())
                        dst->Clear();
                    else
                        dst->SetValue(src->Value());
                } else if (ref->IsNull()) {
                    dst->Clear();
                } else {
                    dst->SetValue(ref->Value());
                }
            }
        },
        error);
    if (ok) return true;
    SetLastError(&Dest, QStringLiteral("Xfer Rec(D) Fld %1/%2: %3").arg(index).arg(name, error));
    return false;
}

bool TSIROdata::TransferPatient(TDataSet &Source, TDataSet &Dest, int &NewPatNo, TDataSet &Reference)
{
    if (!CopyRowFields(Source, Dest, Reference)) return false;
    QString error;
    const bool ok = Attempt(
        [&] {
            Dest.Post();
            // The key under which the destination knows the patient; pass it to TransferExam as
            // PatNo.
            NewPatNo = Dest.FieldByName(QStringLiteral("PatNo"))->AsInteger();
        },
        error);
    if (ok) return true;
    SetLastError(&Dest, QStringLiteral("Xfer Pat. / Adjust PatNo: ") + error);
    return false;
}

bool TSIROdata::TransferExam(TDataSet &Source, TDataSet &Dest, int &NewCheckNo, int PatNo, TDataSet &Reference)
{
    if (!CopyRowFields(Source, Dest, Reference)) return false;
    QString error;
    const bool ok = Attempt(
        [&] {
            // Must follow the copy, which brought in the source database's patient number, and
            // come before Post, so the row is stored under the right patient.
            Dest.FieldByName(QStringLiteral("PatNo"))->SetAsInteger(PatNo);
            Dest.Post();
            // TransferCheck needs this number to attach the check row to the new examination.
            NewCheckNo = Dest.FieldByName(QStringLiteral("CheckNo"))->AsInteger();
        },
        error);
    if (ok) return true;
    SetLastError(&Dest, QStringLiteral("Transfer Examin / Adjust Refs: ") + error);
    return false;
}

bool TSIROdata::TransferCheck(TDataSet &Source, TDataSet &Dest, int NewCheckNo, TDataSet &Reference)
{
    if (!CopyRowFields(Source, Dest, Reference)) return false;
    QString error;
    const bool ok = Attempt(
        [&] {
            // Replaces the copied number of the source's examination with the one TransferExam
            // returned; without it the check would point to the wrong examination.
            Dest.FieldByName(QStringLiteral("CheckNo"))->SetAsInteger(NewCheckNo);
            Dest.Post();
        },
        error);
    if (ok) return true;
    SetLastError(&Dest, QStringLiteral("Xfer Check / Adj. CheckNo: ") + error);
    return false;
}
