// The primitives of the database module's reading and writing on one process record: locating
// patients, examinations and steps, appending their rows and deleting examinations with what
// belongs to them. Each catches the table layer's errors, logs its own name and returns false.

#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/ui/message_dialogs.h"
#include "records/db/db_files.h"
#include "records/db/db_messages.h"
#include "records/db/dm1.h"
#include "records/db/dm1_store_support.h"
#include "records/exam/siro_data.h"

#include <cmath>

namespace {

// Moves the cursors of a process's tables and keeps the numbers in its TDBProcess in step with the
// rows found. Patient calls set PatNo, examination calls read PatNo and set CheckNo, and step
// calls read CheckNo and CheckIdx, so work runs in that order: patient, examination, step. The
// cursors are shared state, and some locates accept the current row without a search. Deletes
// bypass the cursors with SQL on the alias and refresh the open tables afterwards. PositionCurrent
// chains the locates according to the State of DBProcess.
const QString kCR = QStringLiteral("\r");
const QString kNON = QStringLiteral("NON");

// The name must be a column of the data set, since the field is used directly without a test for a
// missing one.
int IntegerField(const TDataSet &DataSet, const char *Name)
{
    return DataSet.FieldByName(QLatin1String(Name))->AsInteger();
}

// A sex as the name search compares it: not given is " ", however it was written.
QString SearchSex(const QString &Sex)
{
    const QString sex = Sex.trimmed();
    // A record with "?" therefore matches a row with "-" or an empty field. Other values are
    // compared as trimmed, with their case kept.
    if (sex.isEmpty() || sex == QLatin1String("-") || sex == QLatin1String("?")) return QStringLiteral(" ");
    return sex;
}

// Rows of a query on the alias, one value list per row.
QList<QVariantList> QueryRows(const QString &Alias, const QString &Sql, const QVariantList &Params)
{
    TQuery query;
    query.SetDatabaseName(Alias);
    query.SetSQL(Sql);
    // Values are bound by position, in the order of the parameters in the statement. The loop ends
    // with the shorter list: a surplus value is dropped and a surplus parameter stays unset.
    for (int i = 0; i < Params.size() && i < query.ParamCount(); ++i)
        query.Params(i).SetValue(Params.at(i));
    query.Open();
    // The values are collected in full, so a caller can walk the list while it runs deletes on the
    // same tables, as DeleteExamin does.
    QList<QVariantList> rows;
    for (query.First(); !query.Eof(); query.Next()) {
        QVariantList row;
        for (int i = 0; i < query.FieldCount(); ++i)
            row << query.Fields(i)->Value();
        rows << row;
    }
    query.Close();
    return rows;
}

// For statements without a result set. Nothing is caught here: an error must reach the calling
// primitive, whose handler turns it into a false return.
void ExecOnAlias(const QString &Alias, const QString &Sql, const QVariantList &Params)
{
    TQuery query;
    query.SetDatabaseName(Alias);
    query.SetSQL(Sql);
    for (int i = 0; i < Params.size() && i < query.ParamCount(); ++i)
        query.Params(i).SetValue(Params.at(i));
    query.ExecSQL();
}

// The SQL deletes do not go through the table components, so an open one has to be told to read
// again. A null or closed table is skipped. A failed refresh is just logged, because the rows are
// already deleted and the caller's result must not turn into a failure.
void RefreshQuietly(TTable *Table)
{
    try {
        if (Table && Table->Active()) Table->Refresh();
    } catch (const Exception &e) {
        WriteDebugLine(kLogDatabase, QStringLiteral("Refresh after delete: ") + e.Message());
    }
}

} // namespace

// Table may be null, as when the process has no table assigned; the alias then shows as an empty
// pair of quotes. Role follows the alias directly, so it has to bring its own leading space.
void LogPrimitiveError(const QString &Routine, const TTable *Table, const QString &Role, const QString &Message)
{
    const QString alias = Table ? Table->DatabaseName() : QString();
    DBLogException(Routine + QStringLiteral(": \"") + alias + QStringLiteral("\"") + Role + kCR + Message);
}

// Finds the check table by the type's position in the module's lists and deletes all steps of the
// examination there. Errors are left to the caller's handler.
void DeleteExamCheckRows(TDM1 &Module, const QString &Alias, const QString &CheckType, int CheckNo)
{
    const int type = Module.CheckTypeIndex(CheckType);
    const QString checkTable = type >= 0 ? Module.CheckTableList.value(type) : QString();
    // An unknown type, a type without a table name and a table whose file is not in the alias's
    // folder all count as nothing to delete. DeleteExamin can then go on with the next examination
    // instead of failing on a table that is not there.
    if (checkTable.isEmpty() || TDatabase::FindTableFileIn(Module.GetAliasPath(Alias), checkTable).isEmpty()) return;
    // The table name comes from the module's list, never from a row.
    ExecOnAlias(Alias, QStringLiteral("delete from %1 where CheckNo = :c").arg(TDatabase::SchemaName(checkTable)),
                {CheckNo});
}

// Drops the half-filled row after a failed append, so that the table does not stay in insert
// state. It runs inside the catch blocks of the append methods: an error escaping from here would
// skip their log line and their false return.
void CancelQuietly(TDataSet *DataSet)
{
    if (!DataSet || !DataSet->Active()) return;
    try {
        if (DataSet->State() == TDataSetState::dsEdit || DataSet->State() == TDataSetState::dsInsert) DataSet->Cancel();
    } catch (const std::exception &) {
    }
}

// Moves the patient cursor to Process.PatNo. The number itself stays as it is on a miss; callers
// that need it reset do so themselves, as LocatePat does.
bool TDM1::LocatePatNo(TDBProcess &Process)
{
    try {
        TTable &t = Require(Process.Patients);
        if (t.Locate(QStringLiteral("PatNo"), {Process.PatNo})) return true;
        WriteDebugLine(kLogDatabase, QStringLiteral("Locate Patno failed: %1").arg(Process.PatNo));
        return false;
    } catch (const Exception &e) {
        LogPrimitiveError(QStringLiteral("LocatePatNo"), Process.Patients, OfPatients(), e.Message());
        return false;
    }
}

// CheckNo alone is the key, so this does not check that the examination belongs to Process.PatNo.
bool TDM1::LocateCheckNo(TDBProcess &Process)
{
    try {
        TTable &t = Require(Process.Examins);
        if (t.Locate(QStringLiteral("CheckNo"), {Process.CheckNo})) return true;
        WriteDebugLine(kLogDatabase, QStringLiteral("Locate Checkno failed: %1").arg(Process.CheckNo));
        return false;
    } catch (const Exception &e) {
        LogPrimitiveError(QStringLiteral("LocateCheckNo"), Process.Examins, OfExamins(), e.Message());
        return false;
    }
}

// Lets the query select by name, then compares second name, sex and birth date row by row. The
// first row that agrees in all of them wins. It yields just a number and leaves the patient
// table's cursor alone, so LocatePat follows it with LocatePatNo.
int TDM1::FindPatientByName(TSIROdata &Record)
{
    try {
        // The query is a member used again for each search, so it is closed before its database
        // name and parameter change.
        quPat.Close();
        quPat.SetDatabaseName(tbPatients.DatabaseName());
        // The row holds the names cut to their fields; so must the search.
        quPat.ParamByName(QStringLiteral("n")).SetAsString(PatientNameAsStored(Record.Patient.Name));
        quPat.Open();
        const QString cname = PatientCNameAsStored(Record.Patient.CName);
        const QString sex = SearchSex(Record.Patient.Sex);
        const TDateTime bdate = Record.Patient.BDate;
        int found = kPatientNotFound;
        for (quPat.First(); !quPat.Eof() && found == kPatientNotFound; quPat.Next()) {
            if (quPat.FieldByName(QStringLiteral("CName"))->AsString() != cname) continue;
            if (SearchSex(quPat.FieldByName(QStringLiteral("Sex"))->AsString()) != sex) continue;
            // Dates are stored to the day; a record without birth date matches rows without.
            const TDateTime rowDate = quPat.FieldByName(QStringLiteral("BDate"))->AsDateTime();
            // A value above 1 counts as a date. For example, 29221.6 is cut to 29221 and the row
            // must hold exactly that; with a value of 0 the row's own date must be 1 or less.
            if (bdate > 1 ? rowDate != std::trunc(bdate) : rowDate > 1) continue;
            found = IntegerField(quPat, "PatNo");
        }
        quPat.Close();
        return found;
    } catch (const Exception &e) {
        // Without this, an error in the middle of the rows would leave the shared query open.
        quPat.Close();
        LogPrimitiveError(QStringLiteral("FindPatientByName"), &tbPatients, OfPatients(), e.Message());
        return kPatientNotFound;
    }
}

// Ends with the cursor on the patient and Process.PatNo set, or with PatNo at -1, so that a later
// call cannot go on with the number of the patient before.
bool TDM1::LocatePat(TDBProcess &Process, TSIROdata &Record)
{
    try {
        TTable &t = Require(Process.Patients);
        const int patNo = Record.Patient.PatNo;
        // The record's number counts only if the cursor already stands on it. With number 12 in
        // the record and the cursor on patient 7, the search goes by name, and the patient found
        // may have a number other than 12.
        if (patNo >= 1 && t.HasCurrentRow() && IntegerField(t, "PatNo") == patNo) {
            Process.PatNo = patNo;
            return true;
        }
    } catch (const Exception &e) {
        LogPrimitiveError(QStringLiteral("LocatePat"), Process.Patients, OfPatients(), e.Message());
        Process.PatNo = -1;
        return false;
    }
    const int found = FindPatientByName(Record);
    Process.PatNo = found;
    if (found != kPatientNotFound && LocatePatNo(Process)) return true;
    Process.PatNo = -1;
    return false;
}

// Needs Process.PatNo from LocatePat, since CheckNo is not searched for: it is only compared with
// the current row. On a miss Process.CheckNo keeps its earlier value, so the result must be tested
// before the number is used.
bool TDM1::LocateExamin(TDBProcess &Process, TSIROdata &Record)
{
    try {
        TTable &t = Require(Process.Examins);
        if (Record.CheckNo >= 1 && t.HasCurrentRow() && IntegerField(t, "CheckNo") == Record.CheckNo) {
            Process.CheckNo = Record.CheckNo;
            return true;
        }
        // Patient and creation time together identify an examination; AppendDBExamins stores
        // Process.Now as that time.
        if (!t.Locate(QStringLiteral("PatNo;CreationDate"), {Process.PatNo, Record.CreationDate})) return false;
        Process.CheckNo = IntegerField(t, "CheckNo");
        return true;
    } catch (const Exception &e) {
        LogPrimitiveError(QStringLiteral("LocateExamin"), Process.Examins, OfExamins(), e.Message());
        return false;
    }
}

bool TDM1::LocateCheck(TDBProcess &Process)
{
    // A negative index means that no step is chosen; PrepareCheckRecord starts with -1.
    if (Process.CheckIdx < 0) return false;
    try {
        if (!Process.Checks || !Process.Checks->Active()) {
            WriteDebugLine(kLogDatabase, QStringLiteral("Locate check: tb inactive"));
            return false;
        }
        TTable &t = *Process.Checks;
        // Check tables come in two forms. With a CheckIdx column the step is found by both
        // numbers, for example examination 40, step 2; without it the row is found by CheckNo
        // alone and the index plays no further part.
        if (t.FindField(QStringLiteral("CheckIdx")))
            return t.Locate(QStringLiteral("CheckNo;CheckIdx"), {Process.CheckNo, Process.CheckIdx});
        if (t.Locate(QStringLiteral("CheckNo"), {Process.CheckNo})) return true;
        WriteDebugLine(kLogDatabase, QStringLiteral("Locate chkno %1 failed").arg(Process.CheckNo));
        return false;
    } catch (const Exception &e) {
        LogPrimitiveError(QStringLiteral("LocateCheck"), Process.Checks, OfChecks(), e.Message());
        return false;
    }
}

// Uses Process.Now as the time to look for and, on success, replaces both Now and PatNo with those
// of the row found.
bool TDM1::LocateLastPat(TDBProcess &Process)
{
    TTable *table = Process.Patients;
    if (!table) return false;
    TTable &t = *table;
    // The guard is set up before the order changes, and gets a callback that logs under this
    // routine's name.
    TIndexOrderGuard order(t, [table](const QString &Message) {
        LogPrimitiveError(QStringLiteral("LocateLastPat"), table, OfPatients(), Message);
    });
    try {
        if (t.GetIndexNames().contains(QStringLiteral("ByLastCheck"), Qt::CaseInsensitive))
            t.SetIndexName(QStringLiteral("ByLastCheck"));
        else
            t.SetIndexFieldNames(QStringLiteral("LastCheck"));
        // The patient used last: without a row of exactly this time, the most recent one (the
        // order's last row), never the oldest.
        if (!t.FindKey({Process.Now}) && t.HasCurrentRow()) t.Last();
        // No current row at this point means there is no patient to offer, as in an empty table.
        if (!t.HasCurrentRow()) return false;
        // LocateLastExamin searches for this time exactly. If Now was 10:30 and the latest patient
        // was used at 09:15, Now must become 09:15 or the examination would not be found.
        Process.Now = t.FieldByName(QStringLiteral("LastCheck"))->AsDateTime();
        Process.PatNo = IntegerField(t, "PatNo");
    } catch (const Exception &e) {
        LogPrimitiveError(QStringLiteral("LocateLastPat"), table, OfPatients(), e.Message());
        return false;
    }
    // The patient is found again in the order the table had.
    order.Restore();
    return LocatePatNo(Process);
}

// Call it after LocateLastPat, which puts the patient's own LastCheck into Now. The match works
// because patient and examination carry the same time when both were stamped from one Process.Now.
bool TDM1::LocateLastExamin(TDBProcess &Process)
{
    try {
        TTable &t = Require(Process.Examins);
        if (!t.Locate(QStringLiteral("PatNo;LastCheck"), {Process.PatNo, Process.Now})) return false;
        Process.CheckNo = IntegerField(t, "CheckNo");
        return true;
    } catch (const Exception &e) {
        LogPrimitiveError(QStringLiteral("LocateLastExamin"), Process.Examins, OfExamins(), e.Message());
        return false;
    }
}

// Moves no cursor: it tells whether CheckIdx is at most one past the number of stored steps. With
// 3 rows stored, an index up to 4 gives true and 5 gives false.
bool TDM1::LocateLastCheck(TDBProcess &Process)
{
    try {
        TTable &t = Require(Process.Checks);
        // The whole table, not the rows the cursor shows. The table name is the check table's
        // own, from the module's list.
        const QString table = TDatabase::SchemaName(t.TableName());
        const QList<QVariantList> rows =
            QueryRows(t.DatabaseName(), QStringLiteral("select count(*) as cnt from %1 where CheckNo = :c").arg(table),
                      {Process.CheckNo});
        const int count = rows.isEmpty() ? 0 : rows.first().value(0).toInt();
        return count + 1 >= Process.CheckIdx;
    } catch (const Exception &e) {
        LogPrimitiveError(QStringLiteral("LocateLastCheck"), Process.Checks, OfChecks(), e.Message());
        return false;
    }
}

// Works in two stages: a short row is posted to obtain the patient number, then WritePatient fills
// in the record's data on that row.
bool TDM1::AppendDBPat(TDBProcess &Process, TSIROdata &Record)
{
    try {
        TTable &t = Require(Process.Patients);
        t.Append();
        t.FieldByName(QStringLiteral("FirstCheck"))->SetAsDateTime(Process.Now);
        t.FieldByName(QStringLiteral("LastCheck"))->SetAsDateTime(Process.Now);
        t.FieldByName(QStringLiteral("Name"))->SetAsString(Record.Patient.Name);
        t.FieldByName(QStringLiteral("CName"))->SetAsString(Record.Patient.CName);
        t.Post();
        // The number is not set above, so it can only be read once Post has stored the row.
        // Process and record both take it, so later calls agree on the patient.
        Process.PatNo = IntegerField(t, "PatNo");
        Record.Patient.PatNo = Process.PatNo;
    } catch (const Exception &e) {
        CancelQuietly(Process.Patients);
        LogPrimitiveError(QStringLiteral("AppendDBPat"), Process.Patients, OfPatients(), e.Message());
        return false;
    }
    // A false from here does not undo the append: the row is already posted and its number is in
    // Process and Record.
    return Record.WritePatient(*Process.Patients);
}

// Needs Process.PatNo, and reads the new CheckNo back after Post for the step calls that follow.
// On an error CheckNo keeps its earlier value.
bool TDM1::AppendDBExamins(TDBProcess &Process)
{
    try {
        TTable &t = Require(Process.Examins);
        t.Append();
        t.FieldByName(QStringLiteral("PatNo"))->SetAsInteger(Process.PatNo);
        t.FieldByName(QStringLiteral("LastCheck"))->SetAsDateTime(Process.Now);
        t.FieldByName(QStringLiteral("CreationDate"))->SetAsDateTime(Process.Now);
        t.FieldByName(QStringLiteral("ChangeDate"))->SetAsDateTime(Process.Now);
        t.FieldByName(QStringLiteral("CheckType"))->SetAsString(Process.CheckType);
        t.Post();
        Process.CheckNo = IntegerField(t, "CheckNo");
        return true;
    } catch (const Exception &e) {
        CancelQuietly(Process.Examins);
        LogPrimitiveError(QStringLiteral("AppendDBExamins"), Process.Examins, OfExamins(), e.Message());
        return false;
    }
}

// Stores just the key of a step. CheckNo has to come from LocateExamin or AppendDBExamins before
// this call.
bool TDM1::AppendDBChecks(TDBProcess &Process)
{
    try {
        TTable &t = Require(Process.Checks);
        t.Append();
        // The index is written only where the table has the column, the same distinction
        // LocateCheck makes.
        if (TField *index = t.FindField(QStringLiteral("CheckIdx"))) index->SetAsInteger(Process.CheckIdx);
        t.FieldByName(QStringLiteral("CheckNo"))->SetAsInteger(Process.CheckNo);
        t.Post();
        return true;
    } catch (const Exception &e) {
        CancelQuietly(Process.Checks);
        LogPrimitiveError(QStringLiteral("AppendDBChecks"), Process.Checks, OfChecks(), e.Message());
        return false;
    }
}

// Removes all steps of the examination, whatever CheckIdx says. Finding none to delete is still a
// success.
bool TDM1::DeleteChecks(TDBProcess &Process)
{
    try {
        TTable &t = Require(Process.Checks);
        // The process's own table name comes first; the table component's name is used when the
        // process has none.
        const QString table =
            TDatabase::SchemaName(Process.CheckTableName.isEmpty() ? t.TableName() : Process.CheckTableName);
        ExecOnAlias(Process.Alias, QStringLiteral("delete from %1 where CheckNo = :c").arg(table), {Process.CheckNo});
        RefreshQuietly(&t);
        return true;
    } catch (const Exception &e) {
        LogPrimitiveError(QStringLiteral("DeleteChecks"), Process.Checks, OfChecks(), e.Message());
        return false;
    }
}

bool TDM1::DeleteExamin(TDBProcess &Process)
{
    try {
        TTable &t = Require(Process.Examins);
        // Every examination of the patient, of whatever type: each with the rows of its own
        // check table and its picture rows (the files stay).
        const QList<QVariantList> exams = QueryRows(
            Process.Alias, QStringLiteral("select CheckNo, CheckType from examins where PatNo = :p"), {Process.PatNo});
        for (const QVariantList &exam : exams) {
            const int checkNo = exam.value(0).toInt();
            DeleteExamCheckRows(*this, Process.Alias, exam.value(1).toString(), checkNo);
            // Throwing leaves the loop before the examins rows are deleted. They hold the numbers
            // and types needed to find the dependent rows, so the call can be repeated.
            if (DeleteImages(Process.PatNo, checkNo, true, QString()) == kDeleteImagesFailed)
                throw Exception(QStringLiteral("the picture rows of examination %1 cannot be deleted").arg(checkNo));
        }
        // Comes last for the same reason: without these rows, the check and picture rows could no
        // longer be traced to the patient.
        ExecOnAlias(Process.Alias, QStringLiteral("delete from examins where PatNo = :p"), {Process.PatNo});
        RefreshQuietly(&t);
        RefreshQuietly(Process.Checks);
        return true;
    } catch (const Exception &e) {
        LogPrimitiveError(QStringLiteral("DeleteExamin"), Process.Examins, OfExamins(), e.Message());
        return false;
    }
}

// Puts the cursors back on the current patient and examination. A positioned process is found
// again by its numbers, an open one by the time of last use, and a closed one gives false. On
// failure State stays as it was.
bool TDM1::PositionCurrent()
{
    TDBProcess &p = DBProcess;
    // With this check type just the patient table is open, so no examination is looked for.
    const bool patientsOnly = p.CheckType == kNON;
    bool positioned = false;
    if (p.State == psPositioned)
        positioned = LocatePatNo(p) && (patientsOnly || LocateCheckNo(p));
    else if (p.State == psOpen)
        positioned = LocateLastPat(p) && (patientsOnly || LocateLastExamin(p));
    if (positioned) p.State = psPositioned;
    return positioned;
}

bool TDM1::ExecuteDBService(std::unique_ptr<TSIROdata> Record)
{
    (void)PositionCurrent();
    // The position found above is a convenience, so its result is dropped and the dialog also
    // opens on a database without patients. Ownership of the record passes to the dialog.
    if (!Hooks.ShowServiceDialog) return false;
    const bool ok = Hooks.ShowServiceDialog(std::move(Record)) == mrOk;
    // From here on PositionCurrent goes by the PatNo and CheckNo in DBProcess instead of searching
    // for the patient used last.
    if (ok) DBProcess.State = psPositioned;
    return ok;
}
