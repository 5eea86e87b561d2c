/*
 * Kills a writing process at one file operation of its commit after another and checks that the
 * next process finds the tables whole. A wrapper around SQLite's default VFS, installed in a
 * forked child, counts the operations that change files and sends SIGKILL when its countdown ends.
 * The parent reaps the child, reopens the tables, checks rows and integrity, and moves the kill
 * one operation further until a writer gets through. Two more tests cover a folder without write
 * permission and the connection file of a process ended by a signal.
 */
#include "platform/testkit/db_test.h"
#include "platform/testkit/files.h"

#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"

#include <QSet>

#include <sqlite3.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// A VFS over the default one that kills the process just before its n-th write, sync,
// truncation or deletion of any file: a crash at every step of a commit in turn.
namespace crash {
sqlite3_vfs *g_real = nullptr;
sqlite3_vfs g_vfs;
int g_countdown = 0; // 0: disarmed

void Tick()
{
    // With 1 the first counted operation kills, with 3 two get through first. SIGKILL cannot be
    // caught, so no destructor or exit handler tidies up. The test for a positive value keeps a
    // disarmed counter at 0.
    if (g_countdown > 0 && --g_countdown == 0) ::kill(::getpid(), SIGKILL);
}

// SQLite sees only a pointer to Base, which must stay the first member: the casts between the two
// types rely on their sharing one address.
struct TFile
{
    sqlite3_file Base;
    sqlite3_file *Real;
};

sqlite3_file *Real(sqlite3_file *file)
{
    return reinterpret_cast<TFile *>(file)->Real;
}

int Close(sqlite3_file *f)
{
    return Real(f)->pMethods->xClose(Real(f));
}
// Not counted, since a read changes nothing on disk: a kill here would leave the same files as one
// before the next write.
int Read(sqlite3_file *f, void *buffer, int amount, sqlite3_int64 offset)
{
    return Real(f)->pMethods->xRead(Real(f), buffer, amount, offset);
}
// The tick comes before the real call, so the operation that is hit has not happened at all, while
// those before it have.
int Write(sqlite3_file *f, const void *buffer, int amount, sqlite3_int64 offset)
{
    Tick();
    return Real(f)->pMethods->xWrite(Real(f), buffer, amount, offset);
}
int Truncate(sqlite3_file *f, sqlite3_int64 size)
{
    Tick();
    return Real(f)->pMethods->xTruncate(Real(f), size);
}
int Sync(sqlite3_file *f, int flags)
{
    Tick();
    return Real(f)->pMethods->xSync(Real(f), flags);
}
int FileSize(sqlite3_file *f, sqlite3_int64 *size)
{
    return Real(f)->pMethods->xFileSize(Real(f), size);
}
int Lock(sqlite3_file *f, int level)
{
    return Real(f)->pMethods->xLock(Real(f), level);
}
int Unlock(sqlite3_file *f, int level)
{
    return Real(f)->pMethods->xUnlock(Real(f), level);
}
int CheckReservedLock(sqlite3_file *f, int *out)
{
    return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}
int FileControl(sqlite3_file *f, int op, void *arg)
{
    return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int SectorSize(sqlite3_file *f)
{
    return Real(f)->pMethods->xSectorSize(Real(f));
}
int DeviceCharacteristics(sqlite3_file *f)
{
    return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}

// Journal mode DELETE: no shared memory and no memory mapping are asked for.
sqlite3_io_methods Methods()
{
    sqlite3_io_methods methods{};
    // Version 1 tells SQLite that the table ends before the shared memory and mapping methods, so
    // the null pointers left there are not called.
    methods.iVersion = 1;
    methods.xClose = Close;
    methods.xRead = Read;
    methods.xWrite = Write;
    methods.xTruncate = Truncate;
    methods.xSync = Sync;
    methods.xFileSize = FileSize;
    methods.xLock = Lock;
    methods.xUnlock = Unlock;
    methods.xCheckReservedLock = CheckReservedLock;
    methods.xFileControl = FileControl;
    methods.xSectorSize = SectorSize;
    methods.xDeviceCharacteristics = DeviceCharacteristics;
    return methods;
}
// Open files keep a pointer to this table, so it has to outlive them.
const sqlite3_io_methods g_methods = Methods();

int Open(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
{
    auto *wrapper = reinterpret_cast<TFile *>(file);
    // SQLite allocates szOsFile bytes per file, which Install sets to the wrapper's size plus the
    // real file's. The real one therefore fits directly behind the wrapper.
    wrapper->Real = reinterpret_cast<sqlite3_file *>(wrapper + 1);
    wrapper->Base.pMethods = nullptr;
    const int rc = g_real->xOpen(g_real, name, wrapper->Real, flags, outFlags);
    // SQLite calls xClose whenever pMethods is set, even after a failed open. It is set only if
    // the real file has methods to forward to.
    if (wrapper->Real->pMethods) wrapper->Base.pMethods = &g_methods;
    return rc;
}

int Delete(sqlite3_vfs *, const char *name, int syncDir)
{
    Tick();
    return g_real->xDelete(g_real, name, syncDir);
}

// Made the default, so the connections of the layer use it.
void Install()
{
    g_real = sqlite3_vfs_find(nullptr);
    // Starts as a copy, so what is not replaced below still runs the default VFS's functions.
    g_vfs = *g_real;
    g_vfs.zName = "crash";
    g_vfs.szOsFile = int(sizeof(TFile)) + g_real->szOsFile;
    g_vfs.xOpen = Open;
    g_vfs.xDelete = Delete;
    sqlite3_vfs_register(&g_vfs, 1);
}
} // namespace crash

constexpr int kStepsPerExamination = 3;

// One examination with its step rows, written as the database module writes them.
void WriteExamination(TSession &session, int crashAt)
{
    TTable examins(&session), checks(&session);
    examins.SetDatabaseName("REDIVEDI");
    examins.SetTableName("EXAMINS.DB");
    checks.SetDatabaseName("REDIVEDI");
    checks.SetTableName("Ruri.db");
    examins.Open();
    checks.Open();
    // The rows of both tables are posted while this transaction is open, so one commit has to
    // change two files together.
    TDbTransaction transaction(*examins.Database());
    examins.Append();
    examins.FieldByName("PatNo")->SetAsInteger(1);
    examins.FieldByName("CheckType")->SetAsString("RURI");
    examins.Post();
    // The number links the step rows to their examination; CheckWhole compares the tables by it.
    const int checkNo = examins.FieldByName("CheckNo")->AsInteger();
    for (int step = 1; step <= kStepsPerExamination; ++step) {
        checks.Append();
        checks.FieldByName("CheckNo")->SetAsInteger(checkNo);
        checks.FieldByName("CheckIdx")->SetAsInteger(step);
        checks.Post();
    }
    // Armed only here, so that opening and posting do not count and 1 means the first counted
    // operation of the commit. Disarming afterwards keeps the closing of the tables from being
    // hit.
    crash::g_countdown = crashAt;
    transaction.Commit();
    crash::g_countdown = 0;
}
} // namespace

class DbCrash : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        CreateExamins();
        CreateChecks();
    }

    // A writer of its own cache folder, killed before its `crashAt`-th file operation; true
    // when it got through without reaching it.
    bool RunWriter(int crashAt)
    {
        const pid_t child = ::fork();
        if (child < 0) return true;
        if (child == 0) {
            ::setenv("XDG_CACHE_HOME", QFile::encodeName(WriterCache()).constData(), 1);
            // Done in the child alone and before it connects, so its connections get the wrapper
            // while the parent keeps the normal VFS.
            crash::Install();
            try {
                TSession own;
                own.SetAliasPath("REDIVEDI", Folder());
                WriteExamination(own, crashAt);
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(0);
        }
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        // A death by signal means that the crash point was reached; a signal other than the
        // planned SIGKILL also fails the test.
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), SIGKILL);
            return false;
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        return true;
    }

    QString WriterCache() const { return m_dir.filePath("writer-cache"); }

    // Opens the database as the next program does, then checks that every examination has all
    // its steps and every step its examination; the number of examinations.
    int CheckWhole(const std::string &trace)
    {
        SCOPED_TRACE(trace);
        // A new session, because it is the opening after a kill that has to undo a half-done
        // commit.
        TSession next;
        next.SetAliasPath("REDIVEDI", Folder());
        TTable examins(&next), checks(&next);
        examins.SetDatabaseName("REDIVEDI");
        examins.SetTableName("EXAMINS.DB");
        checks.SetDatabaseName("REDIVEDI");
        checks.SetTableName("Ruri.db");
        examins.Open();
        checks.Open();
        QSet<int> examinations;
        for (examins.First(); !examins.Eof(); examins.Next())
            examinations.insert(examins.FieldByName("CheckNo")->AsInteger());
        QHash<int, int> steps;
        for (checks.First(); !checks.Eof(); checks.Next())
            ++steps[checks.FieldByName("CheckNo")->AsInteger()];
        // An examination without step rows gives 0 here and fails against the expected 3.
        for (const int checkNo : examinations) {
            EXPECT_EQ(steps.value(checkNo), kStepsPerExamination) << "examination " << checkNo;
        }
        // The other direction: steps whose examination was lost would not be noticed by the loop
        // above.
        for (auto it = steps.cbegin(); it != steps.cend(); ++it) {
            EXPECT_TRUE(examinations.contains(it.key())) << "steps of the missing examination " << it.key();
        }
        for (const char *file : {"EXAMINS.DB", "Ruri.db"}) {
            TDbConnection connection(FilePath(file), TOpenMode::ReadOnly);
            // The check returns the single row "ok" for a sound file and descriptions of the
            // damage otherwise, so the first row decides.
            TDbStatement check(connection, "PRAGMA integrity_check");
            EXPECT_TRUE(check.Step());
            EXPECT_EQ(check.Column(0).toString(), "ok") << file;
        }
        return int(examinations.size());
    }
};

TEST_F(DbCrash, AKillInMidCommitIsUndoneByTheNextProcessWhateverItsCache)
{
    // The next process is of another login: a cache folder of its own.
    const TEnvGuard otherCache("XDG_CACHE_HOME", QFile::encodeName(m_dir.filePath("other-cache")));
    for (const bool cacheCleaned : {false, true}) {
        // The tables are not emptied between the two passes, so the second starts from the rows
        // the first one left.
        int written = CheckWhole("before");
        bool completed = false;
        int lastCrash = 0;
        // If a commit took 12 counted operations, rounds 1 to 12 would be killed and round 13
        // would complete. The limit of 1000 ends the loop if no writer ever gets through.
        for (int crashAt = 1; !completed && crashAt < 1000; ++crashAt) {
            const std::string trace =
                "crash before operation " + std::to_string(crashAt) + (cacheCleaned ? ", cache cleaned" : "");
            completed = RunWriter(crashAt);
            lastCrash = crashAt;
            if (cacheCleaned) {
                // Without the killed writer's cache folder, the recovery has to work from the
                // database folder alone.
                ASSERT_TRUE(QDir(WriterCache()).removeRecursively());
            }
            const int now = CheckWhole(trace);
            // A kill late in the commit can come after it took effect, so a round may add one
            // examination or none, but not more.
            EXPECT_LE(now - written, 1) << trace;
            written = now;
            // Later rounds would build on the damaged state and only repeat the failure.
            if (HasFailure()) return;
        }
        EXPECT_TRUE(completed);
        fprintf(stderr, "DEBUG iterations %d\n", lastCrash);
        EXPECT_GE(written, 1); // the last writer got through
    }
    // Nothing of the killed writers is left in the folder.
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name).join(' ').toStdString(),
              "EXAMINS.DB Ruri.db");
}

TEST_F(DbCrash, AFolderThatCannotBeWrittenStillOpens)
{
    {
        auto examins = NewTable("EXAMINS.DB");
        examins->Open();
        examins->Append();
        examins->Post();
    }
    const QStringList files = QDir(Folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    // QTemporaryDir makes its folder accessible to the owner alone; 0755 lets another user pass
    // through it to the folder under test, where 0555 then forbids new files.
    SetFileMode(m_dir.path(), 0755);
    SetFileMode(Folder(), 0555);
    // The superuser writes any folder: the program runs as another user then.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is changed first, because after setuid the process no longer has the right to
        // do so. Without superuser rights both calls are skipped.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(10);
        int code = 0;
        // Opened through a read-only alias and through a writable one. The exit code tells what
        // failed: 11 a wrong record count, 12 an exception with the first, 13 with the second.
        for (const bool readOnly : {true, false}) {
            try {
                TSession own;
                own.SetAliasPath("REDIVEDI", Folder());
                own.SetAliasReadOnly("REDIVEDI", readOnly);
                TTable examins(&own);
                examins.SetDatabaseName("REDIVEDI");
                examins.SetTableName("EXAMINS.DB");
                examins.Open();
                if (examins.RecordCount() != 1) code = 11;
            } catch (...) {
                code = readOnly ? 12 : 13;
            }
        }
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Made writable again before the checks, so that the temporary folder can be removed even if
    // they fail.
    SetFileMode(Folder(), 0755);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name), files);
}

TEST_F(DbTest, ATerminationSignalRemovesTheConnectionFileAsAnExitDoes)
{
    const auto connectionFiles = [this] {
        return QDir(Folder()).entryList(QStringList{".ostrel-connection-*"}, QDir::Files | QDir::Hidden);
    };
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            // Opened before the byte is sent, so the parent looks for the connection file only
            // when it must be there.
            TDatabase database("REDIVEDI", Folder(), false);
            const char byte = 1;
            if (::write(ready[1], &byte, 1) != 1) ::_exit(20);
            // The child never leaves this loop by itself, so the destructor of database does not
            // run and the file can only be removed in answer to the signal.
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "signal " << signal;
        ::close(ready[0]);
        // Shows that the file existed, without which the empty list after the signal would prove
        // nothing.
        EXPECT_EQ(connectionFiles().size(), 1) << "signal " << signal;
        ASSERT_EQ(::kill(child, signal), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Ended by the signal, as without the handler, and nothing left behind.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
        EXPECT_EQ(connectionFiles(), QStringList()) << "signal " << signal;
    }
}
