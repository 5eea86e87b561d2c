// The tables of the working database that the open makes or brings up to date itself: pictures,
// typical curves and normal values.

#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "platform/db/query.h"
#include "records/catalogue/table_catalogue.h"
#include "records/db/db_files.h"
#include "records/db/db_messages.h"
#include "records/db/dm1.h"

namespace {

const QString kCR = QStringLiteral("\r");

// Points the table at the working alias; false (logged) when the table layer refuses.
bool PointAtWorkingAlias(TTable &table, const QString &alias, const QString &tableName, const QString &routine)
{
    // The table is closed first, because database and table name are not to be changed on an open
    // one.
    try {
        table.Close();
        table.SetDatabaseName(alias);
        table.SetTableName(tableName);
        return true;
    } catch (const Exception &e) {
        DBLogException(routine + QStringLiteral(": \"") + alias + QStringLiteral("\"") + kCR + e.Message());
        return false;
    }
}

// An alias the layer does not know counts as a missing table; making it then reports why.
bool TableExists(const TTable &table)
{
    try {
        return table.Exists();
    } catch (const Exception &) {
        return false;
    }
}

// A failure is logged and goes no further, so callers can tell it only from the table not being
// active.
void OpenPrepared(TTable &table, const QString &routine)
{
    try {
        table.Open();
    } catch (const Exception &e) {
        DBLogException(routine + QStringLiteral(": \"") + table.DatabaseName() + QStringLiteral("\" ") +
                       table.TableName() + kCR + e.Message());
    }
}

} // namespace

// Handles three states of the table: present and current, present without the Checkno column, and
// missing. Each ends in OpenPrepared, even after a failed step, so that whatever table is there
// can still be used.
void TDM1::PreparePictureTable()
{
    const QString alias = DBProcess.Alias;
    if (!PointAtWorkingAlias(tbPicts, alias, QStringLiteral("picts.db"), QStringLiteral("PreparePictureTable"))) return;
    if (TableExists(tbPicts)) {
        // Starts as true so that a table which cannot be opened is not altered: when Open raises,
        // the value stays and the ALTER below is skipped.
        bool hasCheckNo = true;
        try {
            tbPicts.Open();
            hasCheckNo = tbPicts.FindField(QStringLiteral("Checkno")) != nullptr;
            // Left open for use unless its columns are about to change.
            if (!hasCheckNo) tbPicts.Close();
        } catch (const Exception &e) {
            tbPicts.Close();
            DBLogException(QStringLiteral("Cannot update image table: ") + e.Message());
        }
        // Pictures of examinations came after pictures of patients.
        if (!hasCheckNo) {
            try {
                // The ALTER goes through a query of its own on the same alias, with tbPicts closed
                // beforehand.
                TQuery alter;
                alter.SetDatabaseName(alias);
                alter.SetSQL(QStringLiteral("ALTER TABLE picts ADD Checkno INTEGER"));
                alter.ExecSQL();
                // The index starts with the two fields DeleteImages filters on, and that method
                // selects it when present. It can be built only after the column exists. The
                // success message follows both steps, so it does not appear when either one
                // raises.
                tbPicts.AddIndex(QStringLiteral("ByCheck"), QStringLiteral("PatNo;Checkno;PNum"));
                DBInfo(TranslateText(QStringLiteral("Image table updated successfully")));
            } catch (const Exception &e) {
                DBLogException(QStringLiteral("Cannot update image table: ") + e.Message());
            }
        }
    } else {
        try {
            CreateCatalogueTable(GetAliasPath(alias), QStringLiteral("picts.db"));
            DBInfo(TranslateText(QStringLiteral("Image DB table created o.k.")));
        } catch (const Exception &e) {
            DBLogException(QStringLiteral("Cannot create picture table: ") + e.Message());
        }
    }
    OpenPrepared(tbPicts, QStringLiteral("PreparePictureTable"));
}

void TDM1::PrepareTypicalCurveTable()
{
    const QString alias = DBProcess.Alias;
    if (!PointAtWorkingAlias(tbRPlots, alias, QStringLiteral("rplots.db"), QStringLiteral("PrepareTypicalCurveTable")))
        return;
    // An existing table is taken as it is, without a look at its columns. When making a missing
    // one fails, the open is still tried and logs its own error.
    if (!TableExists(tbRPlots)) {
        try {
            CreateCatalogueTable(GetAliasPath(alias), QStringLiteral("rplots.db"));
        } catch (const Exception &e) {
            DBLogException(QStringLiteral("Cannot create ref. curves table: ") + e.Message());
        }
    }
    OpenPrepared(tbRPlots, QStringLiteral("PrepareTypicalCurveTable"));
}

// Makes the table when it is missing, but does not open it. The local TTable serves just for the
// existence test and is gone at the end, so later users must open the table themselves. The
// success goes to the debug log, without a message to the user.
void TDM1::PrepareNormalsTable()
{
    const QString alias = DBProcess.Alias;
    TTable normals;
    if (!PointAtWorkingAlias(normals, alias, QStringLiteral("normals.db"), QStringLiteral("PrepareNormalsTable")))
        return;
    if (TableExists(normals)) return;
    try {
        CreateCatalogueTable(GetAliasPath(alias), QStringLiteral("normals.db"));
        WriteDebugLine(kLogDatabase, QStringLiteral("Normal values table created in \"%1\"").arg(GetAliasPath(alias)));
    } catch (const Exception &e) {
        DBLogException(QStringLiteral("Cannot create normal values table: ") + e.Message());
    }
}
