// The statistics of the examination table and the database check, which loads every patient,
// examination and step of the program's type and lists what fails in "dbcheck.log".

#include "common/config/general_data.h"
#include "common/files/path_names.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "platform/db/query.h"
#include "platform/delphi/format.h"
#include "records/db/db_files.h"
#include "records/db/db_messages.h"
#include "records/db/dm1.h"
#include "records/db/dm1_store_support.h"
#include "records/exam/siro_data.h"

#include <QCoreApplication>
#include <QFile>

namespace {

// Counts the stored examinations per type with one grouped query, and tests the database by
// loading patient, examination and step rows one after another into a record. The walk moves the
// module's own tables, so the place held in DBProcess is saved before it and restored after it.
// Rows that fail to load become lines of text, which are written out once the walk has ended,
// whether it ran through, was stopped or broke off with an exception. StopFlag is cleared at the
// start and looked at once per patient, after waiting events have been handled.
void WriteCheckLog(const QStringList &Lines)
{
    // An empty list writes nothing, so a dbcheck.log from an earlier run stays as it was.
    if (Lines.isEmpty()) return;
    const QString base = GeneralData().BasePath.trimmed();
    if (base.isEmpty()) {
        WriteDebugLine(kLogDatabase, QStringLiteral("CheckDatabase: no base folder for dbcheck.log"));
        return;
    }
    const QString name = ExistingNameIn(base, QStringLiteral("dbcheck.log"));
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write((Lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8()) < 0)
        DBLogException(QStringLiteral("CheckDatabase: cannot write \"%1\": %2").arg(name, file.errorString()));
}

} // namespace

// The heading comes first, then one line per type; a type "A" with 12 rows gives "A: 12". A failed
// query is logged, and the caller still gets the heading with the lines read until then.
QStringList TDM1::CountExamsByType()
{
    QStringList lines{TranslateText(QStringLiteral("Number ob exam. records by class"))};
    try {
        TQuery query;
        query.SetDatabaseName(tbPatients.DatabaseName());
        query.SetSQL(QStringLiteral("select count(*) as cnt, CheckType from examins group by CheckType"));
        query.Open();
        for (query.First(); !query.Eof(); query.Next())
            lines << query.FieldByName(QStringLiteral("CheckType"))->AsString() + QStringLiteral(": ") +
                         query.FieldByName(QStringLiteral("cnt"))->AsString();
    } catch (const Exception &e) {
        DBLogException(QStringLiteral("CountExamsByType: \"") + tbPatients.DatabaseName() + QStringLiteral("\"\r") +
                       e.Message());
    }
    return lines;
}

// True only when the walk reached the last patient and nothing failed to load; a refusal, a stop
// or an exception gives false even without error lines. Record is the target of the loads, so the
// caller cannot count on its earlier contents.
bool TDM1::CheckDatabase(TSIROdata &Record)
{
    // A stop left over from an earlier run would otherwise end this one at its first patient.
    StopFlag = false;
    QStringList errors;
    const QString type = DBProcess.CheckType;
    // Both early refusals come before the progress message and the snapshot, so these returns have
    // nothing to undo.
    if (type == QLatin1String("NON") || type == QLatin1String("ALL")) {
        DBError(TranslateFormat(QStringLiteral("Check Database: No method to check checktype \"%s\"!"), {type}));
        return false;
    }
    if (DBProcess.State == psClosed) {
        WriteDebugLine(kLogDatabase, QStringLiteral("CheckDatabase: the database is closed"));
        return false;
    }

    ShowDBMessage(TranslateText(QStringLiteral("Checking of database in process!")));
    // Must be taken before the first call of First(), as the loops move the tables away from the
    // current rows.
    const TProcessSnapshot position(DBProcess);
    // Only for the names in the error lines, which the record loses when its load fails.
    TSIROdata names;
    int patients = 0;
    // Counts the steps tried, not the examinations; steps below a patient or examination that
    // failed to load are not included.
    int checks = 0;
    bool completed = true;
    try {
        for (tbPatients.First(); !tbPatients.Eof(); tbPatients.Next()) {
            // Gives a handler the chance to set StopFlag while this loop holds the thread. The
            // flag is read only here, so a patient already begun is finished first.
            QCoreApplication::processEvents();
            if (StopFlag) {
                completed = false; // not every row was loaded
                break;
            }
            ++patients;
            names.Patient.Name = tbPatients.FieldByName(QStringLiteral("Name"))->AsString();
            names.Patient.CName = tbPatients.FieldByName(QStringLiteral("CName"))->AsString();
            // The common start of this patient's error lines. No examination number is added, so
            // two unreadable examinations of one patient give two equal lines ending in "Load
            // exam".
            const QString head = Format(
                QStringLiteral("Patient %d (%s): Load "),
                {tbPatients.FieldByName(QStringLiteral("PatNo"))->AsInteger(), names.GetPatientName(Veterinary)});
            // A patient that fails counts as one error, and its examinations and steps are not
            // tried.
            if (!Record.LoadPatient(tbPatients)) {
                errors << head + QStringLiteral("patient");
                Record.TakeLastError();
                continue;
            }
            for (tbExamins.First(); !tbExamins.Eof(); tbExamins.Next()) {
                if (!Record.LoadExam(tbExamins)) {
                    errors << head + QStringLiteral("exam");
                    Record.TakeLastError();
                    continue;
                }
                for (tbChecks.First(); !tbChecks.Eof(); tbChecks.Next()) {
                    ++checks;
                    if (!ReadCheckRow(Record, tbChecks)) {
                        errors << head + QStringLiteral("check");
                        Record.TakeLastError();
                    }
                }
            }
        }
        // Also reached after a stop, when the counts cover only the patients begun before it; an
        // exception skips it. One failed patient and two failed steps make three errors.
        DBInfo(TranslateFormat(QStringLiteral("Check Database \rChecked patients: %d\rChecked records: %d\rErrors: %d"),
                               {patients, checks, int(errors.size())}));
    } catch (const Exception &e) {
        completed = false;
        DBLogException(QStringLiteral("CheckDatabase: ") + e.Message());
    }
    HideDBMessage();
    // Lies behind the catch, so the errors collected before an exception still reach the log.
    WriteCheckLog(errors);

    // The module stands on its patient and examination again.
    if (position.State == psPositioned) {
        position.Restore(DBProcess);
        // Goes from the outside in: the examination is looked up only when the patient was found,
        // and the step only when both were.
        if (LocatePatNo(DBProcess) && LocateCheckNo(DBProcess)) LocateCheck(DBProcess);
    }
    return completed && errors.isEmpty();
}
