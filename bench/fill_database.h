/*
 * Creates every catalogue table in the folder, then appends rows through one session, from patient
 * to examination to check rows. Each posted parent row yields the number that its child rows store
 * as their link. Names and dates follow from the loop counters alone.
 */
#pragma once

// A working database folder of catalogue tables filled with patients, their examinations of
// check type RURI and the check rows of each, for the benches of the database module.

#include "platform/db/session.h"
#include "platform/db/table.h"
#include "platform/db/transaction.h"
#include "platform/delphi/datetime.h"
#include "records/catalogue/table_catalogue.h"

#include <QDir>
#include <QString>

// Arguments of 10, 5 and 20 append 10 patients, 50 examinations and 1000 check rows; a
// patientCount of zero leaves the tables without added rows.
inline void FillDatabase(const QString &folder, int patientCount, int examsPerPatient, int stepsPerExam)
{
    QDir().mkpath(folder);
    for (const TCatalogueTable &t : CatalogueTables())
        CreateCatalogueTable(folder, t.FileName);
    TSession session;
    // The alias must be set before the tables open, since they name their database by it.
    session.SetAliasPath(QStringLiteral("FILL"), folder);
    auto open = [&](TTable &table, const char *name) {
        table.SetDatabaseName(QStringLiteral("FILL"));
        table.SetTableName(QString::fromLatin1(name));
        table.Open();
    };
    // Declared after the session, so the tables are destroyed before it.
    TTable patients(&session), examins(&session), checks(&session);
    open(patients, "PATIENTS.DB");
    open(examins, "EXAMINS.DB");
    open(checks, "Ruri.db");
    for (int p = 0; p < patientCount; ++p) {
        patients.Append();
        patients.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Name%1").arg(p));
        patients.FieldByName(QStringLiteral("CName"))->SetAsString(QStringLiteral("First%1").arg(p));
        // Adding p moves the date by whole days: patient 31 gets 1 February 1950.
        patients.FieldByName(QStringLiteral("BDate"))->SetAsDateTime(EncodeDate(1950, 1, 1) + p);
        patients.Post();
        // PatNo is not assigned here, so it is read back from the row once posted.
        const int patNo = patients.FieldByName(QStringLiteral("PatNo"))->AsInteger();
        for (int e = 0; e < examsPerPatient; ++e) {
            // One transaction spans an examination and its check rows, so 20 steps make 21 rows
            // per commit; the patient row is posted outside it.
            TDbTransaction transaction(*examins.Database());
            examins.Append();
            examins.FieldByName(QStringLiteral("PatNo"))->SetAsInteger(patNo);
            examins.FieldByName(QStringLiteral("CheckType"))->SetAsString(QStringLiteral("RURI"));
            examins.FieldByName(QStringLiteral("CreationDate"))->SetAsDateTime(EncodeDate(2020, 1, 1) + e);
            examins.FieldByName(QStringLiteral("ChangeDate"))->SetAsDateTime(EncodeDate(2020, 1, 1) + e);
            examins.Post();
            const int checkNo = examins.FieldByName(QStringLiteral("CheckNo"))->AsInteger();
            for (int s = 1; s <= stepsPerExam; ++s) {
                checks.Append();
                checks.FieldByName(QStringLiteral("CheckNo"))->SetAsInteger(checkNo);
                checks.FieldByName(QStringLiteral("CheckIdx"))->SetAsInteger(s);
                checks.FieldByName(QStringLiteral("ExtractInfo"))->SetAsString(QStringLiteral("step"));
                checks.Post();
            }
            transaction.Commit();
        }
    }
}
