/*
 * Checks that writes to several files of one alias take effect together or not at all, that
 * transactions nest, and how connections attach files and aliases lead to folders. Tables of the
 * main session share one connection per alias, so one transaction can cover two files. A second
 * session with its own connection shows what is really committed. A TDbTransaction that goes out
 * of scope without Commit undoes its writes, which is why the tests set its lifetime with blocks.
 */
#include "platform/testkit/db_test.h"

#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"

class DbTransaction : public DbTest
{
protected:
    void SetUp() override
    {
        // Must come first: it makes the folder and the alias that the two tables are created in.
        DbTest::SetUp();
        CreatePatients();
        CreateExamins();
        other.SetAliasPath("REDIVEDI", Folder());
    }

    // Rows of a table as another program sees them: another session, another connection.
    int RowsSeenElsewhere(const QString &table)
    {
        // The reader is local and gone on return. Left open, its read lock could keep the commit
        // that follows from writing to the file.
        TTable reader(&other);
        reader.SetDatabaseName("REDIVEDI");
        reader.SetTableName(table);
        reader.Open();
        return reader.RecordCount();
    }

    // A separate session is needed, since tables of the main one share a connection and would see
    // its uncommitted rows.
    TSession other;
};

TEST_F(DbTransaction, AWriteAcrossTwoFilesIsSeenWholeOrNotAtAll)
{
    auto patients = NewTable("PATIENTS.DB");
    auto examins = NewTable("EXAMINS.DB");
    patients->Open();
    examins->Open();
    ASSERT_EQ(patients->Database(), examins->Database()); // one connection per alias
    {
        TDbTransaction transaction(*patients->Database());
        const int patNo = AddPatient(*patients, "Adler", "Max");
        examins->Append();
        examins->FieldByName("PatNo")->SetAsInteger(patNo);
        examins->Post();
        EXPECT_EQ(RowsSeenElsewhere("PATIENTS.DB"), 0);
        EXPECT_EQ(RowsSeenElsewhere("EXAMINS.DB"), 0);
        transaction.Commit();
    }
    EXPECT_EQ(RowsSeenElsewhere("PATIENTS.DB"), 1);
    EXPECT_EQ(RowsSeenElsewhere("EXAMINS.DB"), 1);

    // The step rows fail after the examination row was written: neither stays.
    try {
        TDbTransaction transaction(*patients->Database());
        examins->Append();
        examins->FieldByName("PatNo")->SetAsInteger(1);
        examins->Post();
        // The writing connection sees its own uncommitted row, hence 2, while the other session
        // must still find 1 after the rollback.
        EXPECT_EQ(examins->RecordCount(), 2);
        patients->First();
        patients->Edit();
        patients->FieldByName("Name")->SetAsString("Berg");
        patients->Post();
        // Leaving the block by the exception destroys the transaction before Commit, which undoes
        // both the new examination and the changed name.
        throw EDatabaseError("the check row could not be written");
    } catch (const EDatabaseError &) {
    }
    EXPECT_EQ(RowsSeenElsewhere("EXAMINS.DB"), 1);
    // The cursors read the rows again after the rollback.
    EXPECT_EQ(examins->RecordCount(), 1);
    EXPECT_EQ(patients->FieldByName("Name")->AsString(), "Adler");
}

TEST_F(DbTransaction, NestedTransactionsAreSavepoints)
{
    auto patients = NewTable("PATIENTS.DB");
    patients->Open();
    TDbTransaction outer(*patients->Database());
    // Written before the inner transactions, so it would be missing if the rollback of the first
    // one reached too far.
    AddPatient(*patients, "Kept", "Row");
    {
        TDbTransaction inner(*patients->Database());
        AddPatient(*patients, "Dropped", "Row");
    }
    {
        TDbTransaction inner(*patients->Database());
        AddPatient(*patients, "Also", "Kept");
        // This commit only hands the row to the outer transaction; the outer Commit makes it
        // permanent.
        inner.Commit();
    }
    outer.Commit();
    // The transaction has ended with Commit, although the object outer still exists.
    EXPECT_FALSE(patients->Database()->InTransaction());
    EXPECT_EQ(Column(*patients, "Name"), (QStringList{"Kept", "Also"}));
}

TEST_F(DbTransaction, ConnectionsAttachFilesOnDemandWithTheirPragmas)
{
    auto patients = NewTable("PATIENTS.DB");
    patients->Open();
    // Holding the connection here keeps it alive after the table is closed, so its attached files
    // can still be checked.
    std::shared_ptr<TDatabase> database = patients->Database();
    EXPECT_TRUE(database->IsAttached("patients"));
    // The examination file exists, as SetUp created it, but no table has it open now, so it is not
    // attached.
    EXPECT_FALSE(database->IsAttached("examins"));

    TQuery query(&session);
    query.SetDatabaseName("REDIVEDI");
    const struct
    {
        const char *Sql, *Value;
    } pragmas[] = {
        {"PRAGMA patients.journal_mode", "delete"}, {"PRAGMA patients.synchronous", "2"}, // FULL
    };
    for (const auto &pragma : pragmas) {
        query.SetSQL(pragma.Sql);
        query.Open();
        EXPECT_EQ(query.Fields(0)->AsString(), pragma.Value) << pragma.Sql;
        query.Close();
    }
    // The layer's own busy handler waits, a minute at most.
    EXPECT_EQ(database->Connection().BusyTimeout(), 60000);

    // A closed table lets go of its file, so a folder can be replaced under a known alias.
    query.SetSQL("PRAGMA database_list");
    query.Open();
    // "main" is the connection's own scratch database; table files are attached beside it under
    // their lower-case names without extension.
    EXPECT_EQ(Column(query, "name"), (QStringList{"main", "patients"}));
    patients->Close();
    EXPECT_FALSE(database->IsAttached("patients"));
    query.Close();
    // The query has to run again, as its first result was read before the file was detached.
    query.Open();
    EXPECT_EQ(Column(query, "name"), QStringList{"main"});
    query.Close();
    // The connection and the table are released before the folder is checked, since scratch files
    // last as long as their connection.
    database.reset();
    patients.reset();
    EXPECT_TRUE(QDir(m_dir.filePath("cache/Ostrel/db")).entryList(QDir::Files).isEmpty()); // scratch files gone
}

TEST_F(DbTransaction, AliasesAreCaseInsensitiveAndANewFolderHoldsForTablesOpenedLater)
{
    session.SetAliasPath("REDIVEDI_CPY", m_dir.filePath("Redivedi.cpy"));
    EXPECT_EQ(session.GetAliasNames(), (QStringList{"REDIVEDI", "REDIVEDI_CPY"}));
    EXPECT_TRUE(session.IsAlias("redivedi_cpy"));
    EXPECT_EQ(session.GetAliasPath("Redivedi"), Folder());
    EXPECT_THROW(session.GetAliasPath("REDIVEDI_BAK"), EDatabaseError);

    auto patients = NewTable("PATIENTS.DB");
    patients->Open();
    AddPatient(*patients, "Old", "Folder");
    // The same alias in lower case gets a new folder. The open table keeps its old connection,
    // while a table opened afterwards looks in the new folder, which does not exist, and fails
    // instead of falling back to the old file.
    session.SetAliasPath("redivedi", m_dir.filePath("Redivedi.cpy"));
    EXPECT_EQ(patients->RecordCount(), 1); // still the old folder
    EXPECT_THROW(NewTable("PATIENTS.DB")->Open(), EDatabaseError);
    session.DeleteAlias("REDIVEDI_CPY");
    EXPECT_FALSE(session.IsAlias("REDIVEDI_CPY"));
}
