// Storing patients and examinations: the patient alone, the first step of an examination with
// its patient, every later step, and a whole examination at once. Each call that writes runs
// in one transaction across the working database's tables; a failure rolls all of it back,
// puts the record and the process as they were, and only then reports, so no box is open
// while the tables are locked.

#include "common/dialogs/message_routines.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "platform/clock/clock.h"
#include "platform/ui/message_dialogs.h"
#include "records/db/db_files.h"
#include "records/db/db_messages.h"
#include "records/db/dm1.h"
#include "records/db/dm1_store_support.h"
#include "records/exam/siro_data.h"

namespace {

const QString kCR = QStringLiteral("\r");

// A pass that cannot append the examination's rows is tried again, but not for ever.
constexpr int kMaxPositionPasses = 3;

// What went wrong in a write, reported after its rollback.
struct TFailure
{
    enum TKind { fkNone, fkPlain, fkError, fkWarning };
    TKind Kind = fkNone;
    QString LogText;
    QString BoxText;

    void Set(TKind kind, const QString &logText, const QString &boxText)
    {
        Kind = kind;
        LogText = logText;
        BoxText = boxText;
    }
    // What the record keeps of the failure for its caller.
    QString Text() const { return LogText.isEmpty() ? BoxText : LogText; }
    void Report() const
    {
        if (!LogText.isEmpty()) DBLogException(LogText);
        switch (Kind) {
        case fkPlain: ShowTranslatedMessage(BoxText); break;
        case fkError: DBError(BoxText); break;
        case fkWarning: DBWarning(BoxText); break;
        case fkNone: break;
        }
    }
};

QString TableWarning(const char *Format, const QString &Alias)
{
    return TranslateFormat(QString::fromLatin1(Format), {Alias});
}

// The examination header with the operator as "short sign: name", so that the short sign
// comes back on loading instead of being made up from the name's first letters.
bool StoreExamHeader(TSIROdata &Record, TDataSet &Table)
{
    const QString name = Record.Operator;
    const QString sign = Record.OperatorShort.trimmed();
    if (!sign.isEmpty() && sign != QLatin1String(".")) Record.Operator = sign + QStringLiteral(": ") + name;
    const bool stored = Record.StoreExam(Table);
    Record.Operator = name;
    return stored;
}

// The record's own data of the step; a record class that raises counts as failed.
bool WriteCheckRow(TSIROdata &Record, TDataSet &Checks)
{
    try {
        return Record.WriteCheck(Checks);
    } catch (const std::exception &e) {
        Record.SetLastError(&Checks, QString::fromUtf8(e.what()));
        return false;
    }
}

// The part of storing a patient that happens before the write: the checks, the search and
// the questions. Found: the patient has a row; WriteRow: that row (or a new one) is written.
bool PreparePatientWrite(TDM1 &Module, TSIROdata &Record, bool &Found, bool &WriteRow)
{
    const TPatient &p = Record.Patient;
    if (p.Name.isEmpty() || p.CName.isEmpty() || p.BDate == 0) {
        ShowTranslatedMessage(QStringLiteral("Patient data: at least name, first name and date of birth required"));
        return false;
    }
    TDBProcess &process = Module.DBProcess;
    TSIROdata *work = Module.Record();
    if (!work) return false;
    process.CheckIdx = 1;
    if (work != &Record) work->Patient = Record.Patient;
    process.Now = Clock().Now();
    process.State = psOpen;

    if (Record.Patient.PatNo > 0) {
        process.PatNo = Record.Patient.PatNo;
        Found = Module.LocatePatNo(process);
    } else {
        Found = Module.LocatePat(process, *work);
    }

    if (!Found) {
        if (!Module.SaveNewWithoutAsking && ConfirmYesNo(QStringLiteral("Save as new patient?")) != mrYes) return false;
        WriteRow = true;
        return true;
    }

    // The change test runs against the row as stored: a patient found by name has no saved
    // state of its own, and restoring that would write an empty patient over the row. The row
    // is read into a record of its own, as the working record may be Record itself.
    TSIROdata row;
    if (!row.LoadPatient(*process.Patients)) {
        DBLogException(QStringLiteral("WriteInDBPat: ") + process.Patients->DatabaseName() +
                       QStringLiteral(".tbPatients") + kCR + row.TakeLastError());
        DBWarning(TableWarning("Write: \"%s\" table of patients.", process.Patients->DatabaseName()));
        return false;
    }
    Record.SavedPatient = row.SavedPatient;
    Record.Patient.PatNo = process.PatNo;
    WriteRow = Record.PatientChanged();
    if (WriteRow && ConfirmYesNo(QStringLiteral("Patient data changed - update?")) != mrYes) {
        Record.Patient = Record.SavedPatient;
        ShowTranslatedMessage(QStringLiteral("Patient data restored"));
    }
    return true;
}

// Inside the transaction: the patient row, found (its LastCheck noted) or new.
bool WritePreparedPatient(TDM1 &Module, TSIROdata &Record, bool Found, bool WriteRow, TFailure &Failure)
{
    TDBProcess &process = Module.DBProcess;
    const QString alias = process.Patients->DatabaseName();
    bool written = true;
    if (Found) {
        written = Module.NoteLastPat(process);
        process.State = psPositioned;
        if (written && WriteRow) written = Record.WritePatient(*process.Patients);
    } else {
        written = Module.AppendDBPat(process, Record);
        process.State = psPositioned;
    }
    if (!written)
        Failure.Set(TFailure::fkWarning,
                    QStringLiteral("WriteInDBPat: ") + alias + QStringLiteral(".tbPatients") + kCR +
                        Record.TakeLastError(),
                    TableWarning("Write: \"%s\" table of patients.", alias));
    return written;
}

// Inside the transaction: the examination of Record and its first check row, found or new.
bool PositionFirstStep(TDM1 &Module, TSIROdata &Record, TFailure &Failure)
{
    TDBProcess &process = Module.DBProcess;
    for (int pass = 1; pass <= kMaxPositionPasses && process.State != psPositioned; ++pass) {
        if (Module.LocateExamin(process, Record)) {
            Module.NoteLastExamin(process);
            if (Module.LocateCheck(process)) {
                process.State = psPositioned;
                break;
            }
        }
        // The examination row of a pass whose check row cannot be appended goes again.
        TModuleTransaction passTransaction(*process.Examins);
        if (Module.AppendDBExamins(process) && Module.AppendDBChecks(process)) {
            passTransaction.Commit();
            process.State = psPositioned;
        } else {
            passTransaction.Rollback();
        }
    }
    if (process.State == psPositioned) return true;
    const QString alias = process.Examins->DatabaseName();
    Failure.Set(TFailure::fkWarning,
                QStringLiteral("WriteInDB:`") + alias + QStringLiteral(".tbExamins:") +
                    QStringLiteral("the examination cannot be stored after %1 attempts").arg(kMaxPositionPasses),
                TableWarning("Write: \"%s\" table of examinations.", alias));
    return false;
}

// Inside the transaction, after the patient: the examination with its first check row, the
// examination header and the step's own data.
bool WriteFirstStep(TDM1 &Module, TSIROdata &Record, TFailure &Failure)
{
    TDBProcess &process = Module.DBProcess;
    process.Now = Clock().Now();
    process.CheckIdx = 1;
    process.State = psOpen;
    if (!PositionFirstStep(Module, Record, Failure)) return false;
    Record.CheckIndex = -1;
    const QString alias = process.Examins->DatabaseName();
    if (!StoreExamHeader(Record, *process.Examins)) {
        Failure.Set(TFailure::fkWarning,
                    QStringLiteral("WriteInDB:`") + alias + QStringLiteral(".tbExamins:") + Record.TakeLastError(),
                    TableWarning("Write: \"%s\" table of examinations.", alias));
        return false;
    }
    if (!WriteCheckRow(Record, *process.Checks)) {
        Failure.Set(TFailure::fkWarning,
                    QStringLiteral("WriteInDB: ") + process.Checks->DatabaseName() + QStringLiteral(".tbChecks:") +
                        Record.TakeLastError(),
                    TableWarning("Write: \"%s\" table of checks.", process.Checks->DatabaseName()));
        return false;
    }
    return true;
}

void SetFirstStepRaised(TFailure &Failure, const QString &Alias, const QString &Error)
{
    Failure.Set(TFailure::fkWarning, QStringLiteral("WriteInDB: ") + Alias + kCR + Error,
                TableWarning("Write: \"%s\" table of examinations.", Alias));
}

// A later step needs the process on its examination, and a check row of its own or the next
// one after the stored steps. Existing: the step has its row already.
bool PositionLaterStep(TDM1 &Module, TSIROdata &Record, int StepIndex, bool &Existing, TFailure &Failure)
{
    TDBProcess &process = Module.DBProcess;
    const auto refuse = [&Failure](const char *Text) {
        Failure.Set(TFailure::fkPlain, QString(), QString::fromLatin1(Text));
        return false;
    };
    if (process.State != psPositioned) return refuse("WriteInDB: Checktype/State error");
    if (!Module.LocatePat(process, *Module.Record())) return refuse("WriteInDB: Locate Pat. failed");
    if (!Module.LocateExamin(process, Record)) return refuse("WriteInDB: Locate Exam. failed");
    process.CheckIdx = StepIndex;
    Existing = Module.LocateCheck(process);
    if (!Existing && !Module.LocateLastCheck(process)) return refuse("WriteInDB: LocateNextCheck failed");
    return true;
}

// What a failed later step takes back besides the rows.
struct TLaterStepFailure
{
    bool AppendFailed = false;
    bool CheckFailed = false;
};

// Inside the transaction: the check row of a later step (appended unless it exists), the
// examination header and the step's own data.
bool WriteLaterStep(TDM1 &Module, TSIROdata &Record, bool Existing, TFailure &Failure, TLaterStepFailure &Outcome)
{
    TDBProcess &process = Module.DBProcess;
    const QString alias = process.Checks->DatabaseName();
    if (!Existing && !Module.AppendDBChecks(process)) {
        Outcome.AppendFailed = true;
        Failure.Set(TFailure::fkPlain, QString(), QStringLiteral("WriteInDB: AppendDBChecks failed"));
        return false;
    }
    if (!StoreExamHeader(Record, *process.Examins)) {
        const QString text = alias + QStringLiteral(" WriteIdx (exam): ") + Record.TakeLastError();
        Failure.Set(TFailure::fkError, text, text);
        return false;
    }
    if (!WriteCheckRow(Record, *process.Checks)) {
        Outcome.CheckFailed = true;
        const QString text = alias + QStringLiteral(" WriteIdx (chk): ") + Record.TakeLastError();
        Failure.Set(TFailure::fkError, text, text);
        return false;
    }
    return true;
}

void SetLaterStepRaised(TFailure &Failure, const QString &Alias, const QString &Error)
{
    const QString text = Alias + QStringLiteral(" WriteIdx: ") + Error;
    Failure.Set(TFailure::fkError, text, text);
}

// The module's working record as a store of Record finds it: its own patient, nothing else.
void PrepareWorkRecord(TDM1 &Module, TSIROdata &Record)
{
    TSIROdata &work = *Module.Record();
    if (&work == &Record) return;
    work.Clear();
    work.Patient = Record.Patient;
}

} // namespace

bool TDM1::WriteInDBPat(TSIROdata &Record)
{
    if (!StoreAndLoadAllowed(DBProcess)) return false;
    const TRecordSnapshot before(Record);
    bool found = false;
    bool writeRow = false;
    if (!PreparePatientWrite(*this, Record, found, writeRow)) return false;

    TFailure failure;
    const bool written = RunInTransaction(
        tbPatients, [&] { return WritePreparedPatient(*this, Record, found, writeRow, failure); },
        [&](const QString &Error) {
            failure.Set(TFailure::fkWarning,
                        QStringLiteral("WriteInDBPat: ") + tbPatients.DatabaseName() + QStringLiteral(".tbPatients") +
                            kCR + Error,
                        TableWarning("Write: \"%s\" table of patients.", tbPatients.DatabaseName()));
        });
    if (written) return true;
    before.Restore(Record);
    DBProcess.State = psOpen;
    failure.Report();
    return false;
}

bool TDM1::WriteExamInDB(TSIROdata &Record)
{
    if (!StoreAndLoadAllowed(DBProcess) || !this->Record()) return false;
    // A program may give its own record to the open as the working record.
    if (this->Record() != &Record) this->Record()->Clear();
    const TRecordSnapshot before(Record);
    bool found = false;
    bool writeRow = false;
    if (!PreparePatientWrite(*this, Record, found, writeRow)) return false;

    TFailure failure;
    const bool stored = RunInTransaction(
        tbPatients,
        [&] {
            return WritePreparedPatient(*this, Record, found, writeRow, failure) &&
                   WriteFirstStep(*this, Record, failure);
        },
        [&](const QString &Error) { SetFirstStepRaised(failure, tbExamins.DatabaseName(), Error); });
    if (stored) {
        Record.CheckIndex = 1;
        return true;
    }
    before.Restore(Record);
    Record.CheckIndex = -1;
    DBProcess.State = psOpen;
    failure.Report();
    Record.LastError = failure.Text();
    return false;
}

bool TDM1::WriteInDB(TSIROdata &Record, int StepIndex)
{
    if (!StoreAndLoadAllowed(DBProcess) || !this->Record()) return false;
    PrepareWorkRecord(*this, Record);
    if (StepIndex == 1) return WriteExamInDB(Record);
    if (StepIndex < 1) {
        WriteDebugLine(kLogDatabase, QStringLiteral("WriteInDB: no step %1").arg(StepIndex));
        return false;
    }
    TFailure failure;
    bool existing = false;
    if (!PositionLaterStep(*this, Record, StepIndex, existing, failure)) {
        failure.Report();
        return false;
    }

    const TRecordSnapshot before(Record);
    const QString alias = DBProcess.Checks->DatabaseName();
    TLaterStepFailure outcome;
    const bool stored = RunInTransaction(
        *DBProcess.Checks, [&] { return WriteLaterStep(*this, Record, existing, failure, outcome); },
        [&](const QString &Error) { SetLaterStepRaised(failure, alias, Error); });
    if (stored) {
        Record.CheckIndex = StepIndex;
        return true;
    }
    before.Restore(Record);
    if (outcome.CheckFailed) Record.CheckIndex = -1;
    if (outcome.AppendFailed) DBProcess.State = psOpen;
    failure.Report();
    Record.LastError = failure.Text();
    return false;
}

bool TDM1::WriteExamStepsInDB(TSIROdata &Record, int StepCount, const std::function<void(int)> &SelectStep,
                              int &FailedStep)
{
    FailedStep = 0;
    if (StepCount < 1) return true;
    FailedStep = 1;
    if (!StoreAndLoadAllowed(DBProcess) || !this->Record()) return false;
    SelectStep(1);
    if (this->Record() != &Record) this->Record()->Clear();
    const TRecordSnapshot before(Record);
    // Each step's write marks the record unmodified; a rolled-back save leaves it as it was.
    const bool modified = Record.Modified;
    bool found = false;
    bool writeRow = false;
    if (!PreparePatientWrite(*this, Record, found, writeRow)) return false;

    // Every step inside the one transaction: a failure or a crash at any point leaves the
    // database as it was before the save.
    TFailure failure;
    int step = 1;
    const bool stored = RunInTransaction(
        tbPatients,
        [&] {
            if (!WritePreparedPatient(*this, Record, found, writeRow, failure) ||
                !WriteFirstStep(*this, Record, failure))
                return false;
            Record.CheckIndex = 1;
            for (step = 2; step <= StepCount; ++step) {
                SelectStep(step);
                PrepareWorkRecord(*this, Record);
                bool existing = false;
                TLaterStepFailure outcome;
                if (!PositionLaterStep(*this, Record, step, existing, failure) ||
                    !WriteLaterStep(*this, Record, existing, failure, outcome))
                    return false;
                Record.CheckIndex = step;
            }
            // A commit that fails loses every step: reported as an aborted store.
            step = 1;
            return true;
        },
        [&](const QString &Error) {
            if (step == 1)
                SetFirstStepRaised(failure, tbExamins.DatabaseName(), Error);
            else
                SetLaterStepRaised(failure, DBProcess.Checks->DatabaseName(), Error);
        });
    if (stored) {
        FailedStep = 0;
        return true;
    }
    FailedStep = step;
    before.Restore(Record);
    Record.Modified = modified;
    Record.CheckIndex = -1;
    DBProcess.State = psOpen;
    failure.Report();
    Record.LastError = failure.Text();
    return false;
}
