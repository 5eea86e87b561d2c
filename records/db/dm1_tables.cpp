// The table primitives of the database module on one process record. Each catches the table
// layer's errors, logs its own name, the alias and the table's role, and returns false.

#include "records/db/db_messages.h"
#include "records/db/dm1.h"
#include "records/db/dm1_store_support.h"

namespace {

// Each of the two values makes OpenDBExamins show the table unfiltered instead of limited to one
// CheckType.
const QString kNON = QStringLiteral("NON");
const QString kALL = QStringLiteral("ALL");

// Controls stay off while the row is written, and come back whatever happens.
class TControlsOff
{
public:
    // Holds a reference only, so the dataset must outlive this object. When an exception leaves
    // the scope, the destructor runs before the catch block does, so the controls are already on
    // again there.
    explicit TControlsOff(TDataSet &dataSet) : m_dataSet(dataSet) { m_dataSet.DisableControls(); }
    ~TControlsOff() { m_dataSet.EnableControls(); }
    TControlsOff(const TControlsOff &) = delete;
    TControlsOff &operator=(const TControlsOff &) = delete;

private:
    TDataSet &m_dataSet;
};

// Stamps LastCheck of the current row. A closed table or one without a current row gives false
// without a log entry; only an exception is logged.
bool NoteLastCheck(TTable *table, TDateTime now, const QString &routine, const QString &role)
{
    try {
        TTable &t = Require(table);
        if (!t.Active() || !t.HasCurrentRow()) return false;
        TControlsOff off(t);
        t.Edit();
        t.FieldByName(QStringLiteral("LastCheck"))->SetAsDateTime(now);
        t.Post();
        return true;
    } catch (const Exception &e) {
        // Edit or Post may have raised with the row still being edited. Cancel drops that
        // half-made change and brings the table back to browsing.
        if (table && table->Active() && table->State() != TDataSetState::dsBrowse) table->Cancel();
        LogPrimitiveError(routine, table, role, e.Message());
        return false;
    }
}

} // namespace

bool TDM1::OpenDBPat(TDBProcess &Process)
{
    // Reset before anything can fail, so that an error or an empty table leaves -1 and not the
    // number of an earlier patient.
    Process.PatNo = -1;
    try {
        TTable &t = Require(Process.Patients);
        // The alias is set only on a closed table: one already open stays on the database it was
        // opened with, even if Process.Alias has changed since.
        if (!t.Active()) {
            t.SetDatabaseName(Process.Alias);
            t.Open();
        }
        if (t.HasCurrentRow()) Process.PatNo = t.FieldByName(QStringLiteral("PatNo"))->AsInteger();
        return true;
    } catch (const Exception &e) {
        LogPrimitiveError(QStringLiteral("OpenDBPat"), Process.Patients, OfPatients(), e.Message());
        return false;
    }
}

bool TDM1::OpenDBExamins(TDBProcess &Process)
{
    Process.CheckNo = -1;
    try {
        TTable &t = Require(Process.Examins);
        if (!t.Active()) t.SetDatabaseName(Process.Alias);
        // Only the program's own examinations take part.
        const bool filtered = Process.CheckType != kALL && Process.CheckType != kNON;
        if (filtered) t.SetFilter({TFilterTerm{QStringLiteral("CheckType"), Process.CheckType}});
        // Set on each call, as the table may still be filtered from an earlier open with another
        // CheckType.
        t.SetFiltered(filtered);
        t.Open();
        // PatNo comes from the process, so OpenDBPat has to run first. Finding no row is no error:
        // CheckNo stays -1 and the result is true.
        if (t.Locate(QStringLiteral("PatNo;CheckType"), {Process.PatNo, Process.CheckType}))
            Process.CheckNo = t.FieldByName(QStringLiteral("CheckNo"))->AsInteger();
        return true;
    } catch (const Exception &e) {
        LogPrimitiveError(QStringLiteral("OpenDBExamins"), Process.Examins, OfExamins(), e.Message());
        return false;
    }
}

bool TDM1::OpenDBCheck(TDBProcess &Process)
{
    Process.CheckIdx = -1;
    try {
        TTable &t = Require(Process.Checks);
        // Closed even when open, unlike the other two tables, because CheckTableName can differ
        // from call to call.
        t.Close();
        t.SetDatabaseName(Process.Alias);
        t.SetTableName(Process.CheckTableName);
        t.Open();
        // A check table without this column leaves CheckIdx at -1 and still counts as opened.
        if (t.FindField(QStringLiteral("CheckIdx"))) {
            t.Locate(QStringLiteral("CheckNo;CheckIdx"), {Process.CheckNo, 1});
            Process.CheckIdx = 1;
        }
        return true;
    } catch (const Exception &e) {
        LogPrimitiveError(QStringLiteral("OpenDBCheck"), Process.Checks, OfChecks(), e.Message());
        return false;
    }
}

bool TDM1::CloseDBPat(TDBProcess &Process)
{
    Process.PatNo = -1;
    try {
        Require(Process.Patients).Close();
        return true;
    } catch (const Exception &e) {
        LogPrimitiveError(QStringLiteral("CloseDBPat"), Process.Patients, OfPatients(), e.Message());
        return false;
    }
}

bool TDM1::CloseDBExamins(TDBProcess &Process)
{
    Process.CheckNo = -1;
    try {
        TTable &t = Require(Process.Examins);
        // Switched off before closing, so that the filter does not outlast this use of the table.
        t.SetFiltered(false);
        t.Close();
        return true;
    } catch (const Exception &e) {
        LogPrimitiveError(QStringLiteral("CloseDBExamins"), Process.Examins, OfExamins(), e.Message());
        return false;
    }
}

bool TDM1::CloseDBCheck(TDBProcess &Process)
{
    // Only the step is forgotten. PatNo and CheckNo stay, so another check table can be opened for
    // the same examination.
    Process.CheckIdx = -1;
    try {
        Require(Process.Checks).Close();
        return true;
    } catch (const Exception &e) {
        LogPrimitiveError(QStringLiteral("CloseDBCheck"), Process.Checks, OfChecks(), e.Message());
        return false;
    }
}

bool TDM1::NoteLastPat(TDBProcess &Process)
{
    return NoteLastCheck(Process.Patients, Process.Now, QStringLiteral("NoteLastPat"), OfPatients());
}

// The time is Process.Now, not the clock. WriteFirstStep renews it after the patient is written,
// so the examination's stamp can be slightly later than the patient's.
bool TDM1::NoteLastExamin(TDBProcess &Process)
{
    return NoteLastCheck(Process.Examins, Process.Now, QStringLiteral("NoteLastExamin"), OfExamins());
}
