/*
 * Checks the copying of single table files, mostly from the folder behind the alias REDIVEDI to
 * the one behind REDIVEDI_CPY. The cases are a copy taken during another session's uncommitted
 * write, a second copy over the first, a copy under a new name in the same folder, and copies that
 * have to fail.
 */
#include "platform/testkit/db_test.h"

#include "platform/db/table_copy.h"
#include "platform/db/transaction.h"

class DbCopy : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(m_dir.filePath("Redivedi.cpy")));
        session.SetAliasPath("REDIVEDI_CPY", m_dir.filePath("Redivedi.cpy"));
        CreatePatients();
    }
};

TEST_F(DbCopy, ACopyIsTakenWhileAnotherConnectionHoldsTheSource)
{
    auto patients = NewTable("PATIENTS.DB");
    patients->Open();
    AddPatient(*patients, "Adler", "Max");
    AddPatient(*patients, "Berg", "Eva");

    // Another program has the table open and is in the middle of a write.
    TSession other;
    other.SetAliasPath("REDIVEDI", Folder());
    TTable writer(&other);
    writer.SetDatabaseName("REDIVEDI");
    writer.SetTableName("PATIENTS.DB");
    writer.Open();
    // Stays open during the first copy, which therefore has two rows; it is committed before the
    // second, which has three.
    TDbTransaction transaction(*writer.Database());
    AddPatient(writer, "Not", "Committed");

    // The source is in lower case here and the destination in the second call; both have to reach
    // the one file PATIENTS.DB.
    CopyTable(session, "REDIVEDI", "patients.db", "REDIVEDI_CPY", "PATIENTS.DB");
    auto copy = NewTable("PATIENTS.DB", "REDIVEDI_CPY");
    copy->Open();
    EXPECT_EQ(Column(*copy, "Name"), (QStringList{"Adler", "Berg"})); // the committed state
    EXPECT_EQ(copy->GetIndexNames(), (QStringList{"", "ByName", "ByBDate"}));
    EXPECT_EQ(copy->FieldByName("CName")->DisplayLabel(), "First Name");
    EXPECT_EQ(copy->TableVersion(), "1.6");
    // Closed while its file is replaced, and opened again to count the rows of the new one.
    copy->Close();
    transaction.Commit();

    // Copying again replaces the destination.
    CopyTable(session, "REDIVEDI", "PATIENTS.DB", "REDIVEDI_CPY", "patients.db");
    copy->Open();
    EXPECT_EQ(copy->RecordCount(), 3);
    // Beside the table only the open connection's own coordinating file, no side file of the copy.
    QStringList files = QDir(m_dir.filePath("Redivedi.cpy")).entryList(QDir::Files | QDir::Hidden);
    files.removeIf([](const QString &name) { return name.startsWith(".ostrel-connection-"); });
    EXPECT_EQ(files, QStringList{"PATIENTS.DB"});
}

TEST_F(DbCopy, ACopyUnderAnotherNameHoldsTheTableOfThatName)
{
    CopyTableFile(FilePath("PATIENTS.DB"), FilePath("rtcm.db"));
    auto copy = NewTable("rtcm.db");
    copy->Open();
    EXPECT_EQ(copy->FieldCount(), 10);
    AddPatient(*copy, "In", "Copy");
    EXPECT_EQ(NewTable("PATIENTS.DB")->TableVersion(), "1.6");
}

TEST_F(DbCopy, AMissingSourceFailsAndMakesNothing)
{
    EXPECT_THROW(CopyTable(session, "REDIVEDI", "EXAMINS.DB", "REDIVEDI_CPY", "EXAMINS.DB"), EDatabaseError);
    // A failed copy must not leave an empty or partial destination.
    EXPECT_TRUE(QDir(m_dir.filePath("Redivedi.cpy")).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // Source and destination are the same file, which has to be refused.
    EXPECT_THROW(CopyTableFile(FilePath("PATIENTS.DB"), FilePath("PATIENTS.DB")), EDatabaseError);
}
