// Loading patients and examinations through the load dialog, the examination filter and the
// orders of the patient list.

#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "platform/ui/message_dialogs.h"
#include "records/db/db_files.h"
#include "records/db/db_messages.h"
#include "records/db/dm1.h"
#include "records/db/dm1_store_support.h"
#include "records/db/load_chooser.h"
#include "records/exam/siro_data.h"

#include <algorithm>

namespace {

const QString kCR = QStringLiteral("\r");

// The log gets the alias, the role of the table and the error; the user sees only the warning,
// with the alias in place of its %s.
void ReportReadFailure(const QString &Routine, const TTable &Table, const char *Role, const char *Warning,
                       const QString &Error)
{
    const QString alias = Table.DatabaseName();
    DBLogException(Routine + QStringLiteral(": ") + alias + QLatin1String(Role) + kCR + Error);
    DBWarning(TranslateFormat(QString::fromLatin1(Warning), {alias}));
}

// The process takes the patient and examination the dialog left the tables on.
void TakeChosenRows(TDBProcess &Process)
{
    try {
        // -1 stands for "no row". ReadFromDB tests CheckNo for it to tell a patient without
        // examinations from a failed load.
        Process.PatNo = Process.Patients->HasCurrentRow()
                            ? Process.Patients->FieldByName(QStringLiteral("PatNo"))->AsInteger()
                            : -1;
        Process.CheckNo = Process.Examins && Process.Examins->Active() && Process.Examins->HasCurrentRow()
                              ? Process.Examins->FieldByName(QStringLiteral("CheckNo"))->AsInteger()
                              : -1;
    } catch (const Exception &e) {
        WriteDebugLine(kLogDatabase, QStringLiteral("Load: chosen rows: ") + e.Message());
    }
}

} // namespace

// True means that the examination was refused and the user has been told. A closed table, a
// missing row or a read error gives false: having no examination is not a foreign type, and
// ReadFromDB deals with it later.
bool TDM1::RejectForeignCheckType()
{
    try {
        if (!tbExamins.Active() || !tbExamins.HasCurrentRow()) return false;
        const QString type = tbExamins.FieldByName(QStringLiteral("CheckType"))->AsString().trimmed();
        if (type.compare(DBProcess.CheckType, Qt::CaseInsensitive) == 0) return false;
    } catch (const Exception &e) {
        WriteDebugLine(kLogDatabase, QStringLiteral("RejectForeignCheckType: ") + e.Message());
        return false;
    }
    DBWarning(TranslateText(QStringLiteral("With this program you can load only examinations of type")) +
              QStringLiteral(": ") + DBProcess.CheckType);
    return true;
}

// Loads step 1 of the examination chosen in the dialog: patient first, then examination, step and
// pictures. Each part needs the cursor the earlier steps left. False can also come after the
// patient has been loaded, so it does not promise an unchanged Record.
bool TDM1::ReadFromDB(TSIROdata &Record)
{
    if (!StoreAndLoadAllowed(DBProcess)) return false;
    TDBProcess &p = DBProcess;
    // Set before LocateCheck below, which looks for the step the process names.
    p.CheckIdx = 1;
    // The dialog starts on the patient and examination used last.
    if (p.State == psOpen && LocateLastPat(p)) {
        // Only the patient decides whether the process counts as positioned; a last examination or
        // step that is not found leaves the dialog usable.
        LocateLastExamin(p);
        LocateCheck(p);
        p.State = psPositioned;
    }
    if (p.State != psPositioned) return false;
    if (RunLoadChooser(*this, TLoadDialogMode::ldExamination) != mrOk) return false;
    // Comes before TakeChosenRows, so a refused choice leaves PatNo and CheckNo of the process as
    // they were.
    if (RejectForeignCheckType()) return false;
    TakeChosenRows(p);

    // An empty table would load as a cleared patient and pass for a load.
    if (!tbPatients.HasCurrentRow() || !Record.LoadPatient(tbPatients)) {
        ReportReadFailure(QStringLiteral("ReadFromDB"), tbPatients, ".tbPatients", "Read: \"%s\" table of patients.",
                          Record.TakeLastError());
        return false;
    }
    if (p.CheckNo < 0) {
        DBInfo(TranslateText(QStringLiteral("Read: No examination of patient exists!")));
        return false;
    }
    if (!Record.LoadExam(tbExamins)) {
        ReportReadFailure(QStringLiteral("ReadFromDB"), tbExamins, ".tbExamins", "Read: \"%s\" table of examinations.",
                          Record.TakeLastError());
        return false;
    }
    // Step 1 itself: a record class reading another row would load the wrong data.
    p.CheckIdx = 1;
    if (!LocateCheck(p)) {
        ReportReadFailure(QStringLiteral("ReadFromDB"), tbChecks, ".tbChecks", "Read: \"%s\" table of checks.",
                          QStringLiteral("Step 1 of examination %1 not found").arg(p.CheckNo));
        return false;
    }
    if (!ReadCheckRow(Record, tbChecks)) {
        ReportReadFailure(QStringLiteral("ReadFromDB"), tbChecks, ".tbChecks", "Read: \"%s\" table of checks.",
                          Record.TakeLastError());
        return false;
    }
    // The list is cleared and filled anew, so no pictures of an earlier examination remain. An
    // error in it is logged and does not fail the load.
    ListExamPictures(p.PatNo, p.CheckNo, Record.Pictures);
    Record.CheckIndex = 1;
    p.State = psPositioned;
    return true;
}

// Loads a further step of the examination already in Record, without a dialog. Step 1 goes to
// ReadFromDB instead, which lets the user choose, so it has to be loaded before the others.
bool TDM1::ReadFromDBIdx(TSIROdata &Record, int StepIndex)
{
    if (!StoreAndLoadAllowed(DBProcess)) {
        WriteDebugLine(kLogDatabase, QStringLiteral("Readfromdbidx: Checktype failure or State = Closed"));
        return false;
    }
    if (StepIndex == 1) {
        WriteDebugLine(kLogDatabase, QStringLiteral("Readfromdbidx: called for step 1"));
        return ReadFromDB(Record);
    }
    if (Record.Patient.PatNo <= 0) {
        LogErrorAndSave(QStringLiteral("Readfromdbidx: No current patient record"));
        return false;
    }
    TDBProcess &p = DBProcess;
    // The patient comes from Record and not from the process, whose tables may since have moved to
    // another row.
    p.PatNo = Record.Patient.PatNo;
    bool located = LocatePatNo(p) && LocateExamin(p, Record);
    p.CheckIdx = StepIndex;
    // A step that is not there is a failure, not the data of whatever row the cursor shows.
    located = located && LocateCheck(p);
    // Record.CheckIndex is changed only once the row has been read, so it does not name a step
    // whose reading failed.
    if (located && ReadCheckRow(Record, *p.Checks)) {
        Record.CheckIndex = StepIndex;
        p.State = psPositioned;
        return true;
    }
    // Record holds an error text only when ReadCheckRow was reached; a step that was not located
    // needs its own.
    const QString error = located ? Record.TakeLastError() : QStringLiteral("Step not found");
    const QString text = tbChecks.DatabaseName() + QStringLiteral(" load check idx %1: ").arg(StepIndex) + error;
    LogErrorAndSave(QStringLiteral("Readfromdbidx: Load failure, step=%1: ").arg(StepIndex) + text);
    DBLogException(text);
    DBError(text);
    return false;
}

// Unlike ReadFromDB, this opens the dialog also when no last patient is found. The check type is
// not tested, because no examination data is loaded.
bool TDM1::ReadFromDBPat(TSIROdata &Record)
{
    if (!StoreAndLoadAllowed(DBProcess)) return false;
    TDBProcess &p = DBProcess;
    if (p.State == psOpen && LocateLastPat(p)) p.State = psPositioned;
    if (RunLoadChooser(*this, TLoadDialogMode::ldPatient) != mrOk) return false;
    if (!tbPatients.HasCurrentRow() || !Record.LoadPatient(tbPatients)) {
        ReportReadFailure(QStringLiteral("ReadFromDBPat"), tbPatients, ".tbPatients", "Read: \"%s\" table of patients.",
                          Record.TakeLastError());
        return false;
    }
    // Taken after the load, so a patient that cannot be loaded does not become the current one of
    // the process. CheckNo may become -1 here.
    TakeChosenRows(p);
    p.State = psPositioned;
    return true;
}

// Switching off keeps the filter terms and only stops applying them; switching on sets them again
// from the current check type. Nothing happens while the table is closed.
void TDM1::SetCheckTypeFilter(bool On)
{
    try {
        if (!tbExamins.Active()) return;
        if (On) tbExamins.SetFilter({TFilterTerm{QStringLiteral("CheckType"), DBProcess.CheckType}});
        tbExamins.SetFiltered(On);
        tbExamins.Refresh();
    } catch (const Exception &e) {
        WriteDebugLine(kLogDatabase, QStringLiteral("SetCheckTypeFilter: ") + e.Message());
    }
}

bool TDM1::IsExamFilterOn() const
{
    return tbExamins.Filtered();
}

void TDM1::EnsurePatientIndexes()
{
    if (m_patientIndexesChecked) return;
    // Set before the work, so a failed attempt is not repeated, with its error message, on each
    // call.
    m_patientIndexesChecked = true;
    // The fields after the first order equal values: patients born on the same day come by Name,
    // then CName.
    static const char *const indexes[][2] = {{"ByBDate", "BDate;Name;CName"},
                                             {"ByLastCheck", "LastCheck"},
                                             {"ByName", "Name;CName"},
                                             {"ByPatKey", "PatKey;Name;CName"}};
    try {
        const QStringList existing = tbPatients.GetIndexNames();
        for (const auto &index : indexes)
            if (!existing.contains(QLatin1String(index[0]), Qt::CaseInsensitive))
                tbPatients.AddIndex(QLatin1String(index[0]), QLatin1String(index[1]));
        PatientIndexNames = tbPatients.GetIndexNames();
    } catch (const Exception &e) {
        DBLogException(QStringLiteral("EnsurePatientIndexes: ") + e.Message());
        DBError(TranslateText(QStringLiteral("Missing index in patients table, unable to reconstruct")));
        try {
            // Some indexes may have been made before the error; the names are read again so that
            // those can still be chosen.
            PatientIndexNames = tbPatients.GetIndexNames();
        } catch (const Exception &) {
        }
    }
}

// Gives one text per entry of PatientIndexNames, in the same order. SetPatientOrder takes a
// position in that list, so entries must not be sorted or left out here.
void TDM1::ListPatientOrders(QStringList &Strings)
{
    Strings.clear();
    if (PatientIndexNames.isEmpty()) {
        try {
            PatientIndexNames = tbPatients.GetIndexNames();
        } catch (const Exception &e) {
            WriteDebugLine(kLogDatabase, QStringLiteral("ListPatientOrders: ") + e.Message());
        }
    }
    static const char *const texts[][2] = {{"", "Input Order"},
                                           {"bylastcheck", "Last Check"},
                                           {"byname", "Name"},
                                           {"bybdate", "Date of Birth"},
                                           {"bypatkey", "ID Number"}};
    for (const QString &name : PatientIndexNames) {
        QString text = name;
        // Index names are compared in lower case, so the keys in texts must be lower case too:
        // "ByName" matches "byname" and shows as "Name". An index without an entry shows its own
        // name.
        for (const auto &entry : texts)
            if (name.toLower() == QLatin1String(entry[0])) text = TranslateText(QLatin1String(entry[1]));
        Strings << text;
    }
}

// N counts from 1 in the list made by ListPatientOrders. Values outside are moved to the nearest
// end: with five orders, 0 selects the first and 9 the fifth.
void TDM1::SetPatientOrder(int N)
{
    // std::clamp needs a lower bound that is not above the upper one, which an empty list would
    // break.
    if (PatientIndexNames.isEmpty()) return;
    const int n = std::clamp(N, 1, int(PatientIndexNames.size()));
    try {
        tbPatients.SetIndexName(PatientIndexNames.at(n - 1));
        if (tbPatients.Active()) tbPatients.Refresh();
    } catch (const Exception &e) {
        DBLogException(QStringLiteral("SetPatientOrder: ") + e.Message());
    }
}
