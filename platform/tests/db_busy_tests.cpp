/*
 * Checks what a store through the table layer does while a second process holds a lock on the same
 * SQLite file. A forked holder opens a transaction, reports over a pipe that it has it, and
 * commits after a set time. Meanwhile the test stores a row and looks at the time waited, the
 * notices shown and the error raised. The file is then read back with plain SQLite, so the result
 * does not rest on the layer under test.
 */
#include "platform/testkit/db_test.h"

#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/transaction.h"
#include "platform/ui/wait_notice.h"

#include <QElapsedTimer>

#include <sqlite3.h>

#include <ctime>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Records the wait notices; cancels at the first question when told to.
class TNoticeRecorder : public TWaitNoticeResponder
{
public:
    explicit TNoticeRecorder(bool cancel = false) : m_cancel(cancel) {}
    void Shown(const QString &Text) override { Texts << Text; }
    bool Cancelled() override { return m_cancel; }
    void Hidden() override { ++HiddenCount; }

    QStringList Texts;
    int HiddenCount = 0;

private:
    bool m_cancel;
    // Declared last, so it is constructed after the members the callbacks use and destroyed before
    // them.
    TScopedWaitNoticeResponder m_scope{*this};
};

// Another program on the table file, through the SQLite library alone: it runs `sql` (which
// opens a transaction), holds the transaction for holdMs and commits.
class THolder
{
public:
    // Returns once the child has its transaction open or has failed, so a test that finds Ready()
    // true knows that the holder got there first.
    THolder(const QString &file, const char *sql, int holdMs)
    {
        int ready[2];
        if (::pipe(ready) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            sqlite3 *db = nullptr;
            if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
                ::_exit(10);
            if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) ::_exit(11);
            const char byte = 1;
            if (::write(ready[1], &byte, 1) != 1) ::_exit(12);
            // Split into seconds and nanoseconds: 2500 ms gives 2 s and 500000000 ns.
            const timespec hold{holdMs / 1000, long(holdMs % 1000) * 1000000L};
            ::nanosleep(&hold, nullptr);
            // A failed commit shows as exit code 13; codes 10 to 12 stand for the steps before it.
            const int rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            ::_exit(rc == SQLITE_OK ? 0 : 13);
        }
        ::close(ready[1]);
        char byte = 0;
        // The parent has closed its write end by now. Otherwise a child that exits early would not
        // give end of file here, and the read would block for good.
        m_ready = m_pid > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ~THolder() { Finish(); }

    bool Ready() const { return m_ready; }
    // The holder's exit code, -1 when it did not end normally.
    int Finish()
    {
        // The child is reaped once: m_pid is 0 afterwards, so a second call, such as the
        // destructor's, returns the stored code.
        if (m_pid <= 0) return m_code;
        int status = 0;
        m_code = ::waitpid(m_pid, &status, 0) == m_pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        m_pid = 0;
        return m_code;
    }

private:
    pid_t m_pid = 0;
    bool m_ready = false;
    int m_code = -1;
};

// The names in the file, read with the SQLite library alone.
QStringList NamesIn(const QString &file)
{
    QStringList names;
    sqlite3 *db = nullptr;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT Name FROM patients ORDER BY Name", -1, &stmt, nullptr) == SQLITE_OK)
        while (sqlite3_step(stmt) == SQLITE_ROW)
            names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    // A failed open or prepare ends here too: finalizing a null statement does nothing, and the
    // handle of a failed open still has to be closed. The list is then empty.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return names;
}

class DbBusy : public DbTest
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in the base only leaves the base's SetUp; the macro makes this one stop
        // as well.
        ASSERT_NO_FATAL_FAILURE(DbTest::SetUp());
        CreatePatients();
        patients = NewTable("PATIENTS.DB");
        patients->Open();
    }

    void Store(const QString &name)
    {
        patients->Append();
        patients->FieldByName("Name")->SetAsString(name);
        patients->Post();
    }

    // The store of a save: one transaction.
    void StoreInTransaction(const QString &name)
    {
        TDbTransaction transaction(*patients->Database());
        Store(name);
        transaction.Commit();
    }

    std::unique_ptr<TTable> patients;
};

// BEGIN IMMEDIATE takes the write lock at once. The row Holder reaches the file only if the
// holder's own commit succeeds.
const char *const kHoldWrite = "BEGIN IMMEDIATE; INSERT INTO patients(Name) VALUES('Holder')";
} // namespace

TEST_F(DbBusy, AStoreWaitsForAnotherProgramThatHoldsTheBaseForTenSeconds)
{
    TNoticeRecorder notices;
    THolder holder(FilePath("PATIENTS.DB"), kHoldWrite, 10000);
    ASSERT_TRUE(holder.Ready());
    QElapsedTimer waited;
    waited.start();
    EXPECT_NO_THROW(StoreInTransaction("Waiter"));
    // The holder's 10000 ms began before this clock did, so the measured wait can be shorter; half
    // of it is proof enough.
    EXPECT_GE(waited.elapsed(), 5000); // it did wait for the other
    EXPECT_EQ(holder.Finish(), 0);
    EXPECT_EQ(NamesIn(FilePath("PATIENTS.DB")), (QStringList{"Holder", "Waiter"}));
    // The wait was shown once, naming the folder, and taken down again.
    ASSERT_EQ(notices.Texts.size(), 1);
    EXPECT_TRUE(notices.Texts[0].contains(Folder())) << notices.Texts[0].toStdString();
    EXPECT_EQ(notices.HiddenCount, 1);
}

TEST_F(DbBusy, StoresOutsideATransactionAndCommitsBehindAReaderWaitToo)
{
    struct Case
    {
        const char *Trace;
        // A plain BEGIN locks nothing yet; it is the SELECT after it that takes the read lock and
        // keeps it until COMMIT.
        const char *HolderSql;
        bool InTransaction;
        QStringList Expected;
    } cases[] = {
        {"a single store while another writes", kHoldWrite, false, {"Holder", "Waiter"}},
        // The commit needs the file to itself: it waits until the reader is done.
        {"a store while another reads", "BEGIN; SELECT count(*) FROM patients", true, {"Waiter"}},
    };
    for (const Case &c : cases) {
        // The file is made anew for each case, so the rows of the first do not show up in the
        // second. It must be closed before it is removed.
        patients->Close();
        QFile::remove(FilePath("PATIENTS.DB"));
        CreatePatients();
        patients->Open();
        TNoticeRecorder notices;
        THolder holder(FilePath("PATIENTS.DB"), c.HolderSql, 2500);
        ASSERT_TRUE(holder.Ready()) << c.Trace;
        if (c.InTransaction)
            EXPECT_NO_THROW(StoreInTransaction("Waiter")) << c.Trace;
        else
            EXPECT_NO_THROW(Store("Waiter")) << c.Trace;
        EXPECT_EQ(holder.Finish(), 0) << c.Trace;
        EXPECT_EQ(NamesIn(FilePath("PATIENTS.DB")), c.Expected) << c.Trace;
        EXPECT_EQ(notices.Texts.size(), 1) << c.Trace;
    }
}

TEST_F(DbBusy, ACancelledOrTooLongWaitFailsWithItsReasonAndStoresNothing)
{
    struct Case
    {
        bool Cancel;
        int TimeoutMs;
        const char *Reason;
    } cases[] = {
        {true, kDbBusyTimeoutMs, "database is locked (the wait for another program was cancelled)"},
        {false, 2000, "database is locked (another program held the database for more than 2 s)"},
    };
    for (const Case &c : cases) {
        TNoticeRecorder notices(c.Cancel);
        // With the usual timeout only the cancel can end the wait early; in the other case nobody
        // cancels and the 2000 ms run out.
        patients->Database()->Connection().SetBusyTimeout(c.TimeoutMs);
        // Takes the write lock but inserts nothing, so a row found at the end could only come from
        // a store that should have failed.
        THolder holder(FilePath("PATIENTS.DB"), "BEGIN IMMEDIATE", 6000);
        ASSERT_TRUE(holder.Ready());
        QElapsedTimer waited;
        waited.start();
        QString error;
        try {
            StoreInTransaction("Waiter");
        } catch (const EDatabaseError &e) {
            error = QString::fromUtf8(e.what());
        }
        // The bound lies between the 2000 ms timeout and the 6000 ms hold.
        EXPECT_LT(waited.elapsed(), 4500); // not until the other let go
        EXPECT_TRUE(error.contains(c.Reason)) << error.toStdString();
        EXPECT_TRUE(error.contains(Folder())) << error.toStdString();
        EXPECT_EQ(notices.Texts.size(), 1);
        // Also waits until the lock is gone, so the next round starts with a free file.
        EXPECT_EQ(holder.Finish(), 0);
        // Drops the insert that may still be pending after the failed store.
        patients->Cancel();
    }
    patients->Database()->Connection().SetBusyTimeout(kDbBusyTimeoutMs);
    EXPECT_EQ(NamesIn(FilePath("PATIENTS.DB")), QStringList());
}
