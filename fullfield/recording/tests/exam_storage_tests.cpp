// Storing an examination step by step and loading it again through the database module, on a
// real database in a temporary operator folder, with the pictures of its image folder.

#include "fullfield/recording/core/exam_storage.h"

#include "fullfield/model/testkit/storage_fixture.h"
#include "platform/testkit/db_tables.h"
#include "platform/testkit/files.h"

#include <QDir>
#include <QSet>

#include <chrono>
#include <map>
#include <random>
#include <thread>

#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A record whose writes of one step fail, as a full disk or a locked table would make them.
class TFailingRecord : public TPortData
{
public:
    // Steps count from 1, so 0 matches no step and the record stores normally until a test names
    // one.
    int FailingStep = 0;
    bool WriteCheck(TDataSet &Checks) override
    {
        // CurrentStep tells which step the row belongs to, as the save makes each step current
        // before it writes it.
        if (CurrentStep == FailingStep) {
            // The text is put on the data set before the false return, because the save's message
            // is expected to carry it on to the user.
            SetLastError(&Checks, QStringLiteral("injected fault"));
            return false;
        }
        return TPortData::WriteCheck(Checks);
    }
};

// Adds an image folder to the storage fixture, and helpers that build a patient, count rows and
// copy whole tables. The helpers open the tables themselves instead of asking dm, so a check sees
// what is stored and not what the module under test still holds.
class ExamStorageTest : public StorageFixture
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base only leaves the base's own function. Without the macro this
        // method would go on and use a dm that may not be set.
        ASSERT_NO_FATAL_FAILURE(StorageFixture::SetUp());
        dm->ImageDir = m_dir.filePath("images");
        QDir().mkpath(dm->ImageDir);
    }

    // The same identity on each call, so several records stored in one test belong to one patient.
    static void Patient(TPortData &Record)
    {
        Record.Patient.Name = QStringLiteral("Smith");
        Record.Patient.CName = QStringLiteral("Anna");
        Record.Patient.BDate = EncodeDate(1980, 5, 2);
        Record.Patient.Sex = QStringLiteral("F");
    }

    // Counts the step rows of one examination by a full scan; each stored step has one row, so an
    // examination saved with steps 1 and 2 gives 2.
    int Rows(int CheckNo)
    {
        TFolderTable table(Work(), QStringLiteral("Ruri.db"));
        int rows = 0;
        for (table->First(); !table->Eof(); table->Next())
            if (table->FieldByName(QStringLiteral("CheckNo"))->AsInteger() == CheckNo) ++rows;
        return rows;
    }

    // Every row of the tables a save writes as "field=value" lines, read through a connection
    // of their own.
    using TTables = std::map<QString, QStringList>;
    TTables Tables() const
    {
        TTables tables;
        for (const char *name : {"PATIENTS.DB", "EXAMINS.DB", "Ruri.db"}) {
            TFolderTable table(Work(), QString::fromLatin1(name));
            // The lookup creates the entry even when the table has no rows, so an empty table
            // still takes part in a comparison of two snapshots.
            QStringList &rows = tables[QString::fromLatin1(name)];
            for (table->First(); !table->Eof(); table->Next()) {
                QStringList row;
                for (int i = 0; i < table->FieldCount(); ++i) {
                    // Binary fields go to hex, since a plain conversion to text reads the bytes as
                    // UTF-8 and could make two different blobs look alike.
                    const QVariant value = table->Fields(i)->Value();
                    row << table->Fields(i)->FieldName() + QLatin1Char('=') +
                               (value.typeId() == QMetaType::QByteArray
                                    ? QString::fromLatin1(value.toByteArray().toHex())
                                    : value.toString());
                }
                rows << row.join(QLatin1Char(' '));
            }
        }
        return tables;
    }

    void Pictures(const QString &Folder, const QStringList &Names)
    {
        for (const QString &name : Names)
            WriteBytes(Folder + QLatin1Char('/') + name, QByteArray("\xFF\xD8\xFF\xD9", 4));
    }

    // Loads one examination without a user: the script answers the choice the load would ask for.
    // The frame frequency and the averaging flag are set to values the tests find again in the
    // loaded record.
    std::unique_ptr<TPortData> LoadExam(int PatNo, int CheckNo)
    {
        TScriptedLoadChooser chooser;
        chooser.Script = [&](TDM1 &Module) { return ChooseExam(Module, PatNo, CheckNo); };
        // Declared after the chooser so that it ends first; the chooser must outlive its
        // installation.
        TScopedLoadChooser scope(chooser);
        TExamLoadContext context;
        context.DBProgramDir = DBProgs();
        context.FrameFrequency = 75.f;
        context.ForceOfflineAveraging = true;
        return LoadExamination(*dm, context);
    }
};

TEST_F(ExamStorageTest, StoresTheStepsBeforeTheCalculatedOne)
{
    auto record = NewRecord();
    FillExam(*record, 3);
    // The save ends before this step, so of three steps only 1 and 2 get rows.
    record->GetStep(3)->IsCalculated = true;
    Patient(*record);
    record->SetCurrentStep(2);

    EXPECT_TRUE(StoreExamination(*dm, *record, false));

    EXPECT_EQ(Rows(record->CheckNo), 2);
    // Only the last box is compared; the save may show others before it.
    EXPECT_EQ(boxes.Texts().last(), QStringLiteral("Examination saved."));
    EXPECT_TRUE(record->Stored);
    EXPECT_EQ(record->CurrentStep, 2) << "the step shown before stays current";
}

// Makes the save fail at a chosen step and compares whole tables before and after. A save must be
// all or nothing, for a new examination as well as for one written over its own rows.
TEST_F(ExamStorageTest, AFailingStepLeavesNothingOfTheSave)
{
    // A stored examination of three steps, saved again after a minute.
    TFailingRecord stored;
    stored.DBProgsDir = DBProgs();
    FillExam(stored, 3);
    Patient(stored);
    ASSERT_TRUE(StoreExamination(*dm, stored, false));
    // Kept apart, as a failed save must not change the number of an examination that is already
    // stored.
    const int storedCheckNo = stored.CheckNo;

    // A fault in step 1 has its own message, while later steps are named by number. The last case
    // is the hardest: steps 1 and 2 of the stored examination have already been written over when
    // step 3 fails, and their old rows must come back.
    const struct
    {
        bool Again; // the stored examination, else a new one of the same patient
        int FailingStep;
        QString Message;
    } cases[] = {
        {false, 1, QStringLiteral("DB store operation aborted: ")},
        {false, 2, QStringLiteral("Error during store in step 2: ")},
        {false, 3, QStringLiteral("Error during store in step 3: ")},
        {true, 3, QStringLiteral("Error during store in step 3: ")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.FailingStep);
        // One minute in milliseconds, so that a new examination does not share its time with the
        // one before.
        m_clock.Advance(60000);
        // Taken anew in each round, right before the save that has to leave no trace.
        const TTables before = Tables();
        TFailingRecord fresh;
        fresh.DBProgsDir = DBProgs();
        FillExam(fresh, 3);
        Patient(fresh);
        TFailingRecord &record = c.Again ? stored : fresh;
        record.FailingStep = c.FailingStep;
        // Data that differs from the stored rows, so a step written over them shows.
        FillStep(*record.GetStep(1), 7);
        record.Comment = QStringLiteral("second thoughts");
        // Set by hand so that the check below shows the failed save did not clear it.
        record.Modified = true;
        boxes.Clear();

        EXPECT_FALSE(StoreExamination(*dm, record, false));

        // last() must not be called on an empty list, so a save without a message gives an empty
        // text and a readable failure.
        const QString last = boxes.Texts().isEmpty() ? QString() : boxes.Texts().last();
        EXPECT_TRUE(last.startsWith(c.Message)) << last.toStdString();
        EXPECT_TRUE(last.contains(QStringLiteral("injected fault"))) << last.toStdString();
        EXPECT_FALSE(record.Stored) << "the record's data is not what the database holds";
        EXPECT_TRUE(record.Modified);
        // A new record must go back to number 0, or the next save would take it for an examination
        // that exists.
        EXPECT_EQ(record.CheckNo, c.Again ? storedCheckNo : 0);
        EXPECT_EQ(Tables(), before);
    }
    // The stored examination can still be saved whole.
    stored.FailingStep = 0;
    // The same record after its failed save: the three rows are written over, so the count stays 3
    // and does not become 6.
    EXPECT_TRUE(StoreExamination(*dm, stored, false));
    EXPECT_EQ(Rows(storedCheckNo), 3);
}

// A record that tells on a pipe each time one of its steps is about to be written.
class TTellingRecord : public TPortData
{
public:
    int Pipe = -1;
    bool WriteCheck(TDataSet &Checks) override
    {
        // The digit of the step, such as '2' for step 2; the reader only counts the bytes.
        const char byte = char('0' + CurrentStep);
        // Sent before the row is written, so a kill can fall between the two. _exit ends the
        // forked child at once, without running the test program's own clean-up a second time.
        if (::write(Pipe, &byte, 1) != 1) _exit(12);
        return TPortData::WriteCheck(Checks);
    }
};

// Sixteen times a child process stores examinations without end until it is killed at a random
// point. Afterwards the tables are read to see that no examination is there in part.
TEST_F(ExamStorageTest, AKilledSaveLeavesEveryExaminationWholeOrAbsent)
{
    constexpr int kSteps = 3;
    constexpr int kKills = 16;
    // No connection crosses a fork.
    dm.reset();
    // A fixed seed repeats the same draws on every run, though the exact point of each kill still
    // depends on the machine's timing.
    std::mt19937 dice(6712);
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE(kill);
        // Each writer's examinations are a day after the last one's.
        m_clock.Advance(24 * 3600 * 1000);
        int pipe[2];
        ASSERT_EQ(::pipe(pipe), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipe[0]);
            // The child opens a module and connection of its own after the fork. Exit codes 10, 11
            // and 12 stand for a failed open, a failed save and a failed pipe write, and appear in
            // the parent's failure text.
            work = std::make_unique<TInfoRecord>(QStringLiteral("RURI"));
            dm = std::make_unique<TDM1>();
            if (!dm->OpenDatabase(*work, QStringLiteral("RURI"))) _exit(10);
            // Nobody is there to answer a question in the child.
            dm->SaveNewWithoutAsking = true;
            for (;;) {
                // Moves only the child's copy of the clock; the parent's does not see it, which is
                // why the parent moves a whole day per round.
                m_clock.Advance(60000);
                TTellingRecord record;
                record.Pipe = pipe[1];
                record.DBProgsDir = DBProgs();
                FillExam(record, kSteps);
                Patient(record);
                if (!StoreExamination(*dm, record, false)) _exit(11);
            }
        }
        ::close(pipe[1]);
        // Killed after a random number of step writes and a random moment more: before, inside
        // or after the commit of a save.
        const int writes = 1 + int(dice() % (2 * kSteps));
        // Between 0 and 19999 microseconds, so the kill comes less than 20 ms after the last
        // counted write.
        const auto pause = std::chrono::microseconds(dice() % 20000);
        int seen = 0;
        pollfd wait{pipe[0], POLLIN, 0};
        char byte = 0;
        // Ends early if a minute passes without a byte or the pipe closes. The parent has closed
        // its own writing end, so a child that exits is noticed at once instead of after the
        // minute.
        while (seen < writes && ::poll(&wait, 1, 60000) == 1 && ::read(pipe[0], &byte, 1) == 1)
            ++seen;
        std::this_thread::sleep_for(pause);
        ::kill(child, SIGKILL);
        ::close(pipe[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Fewer bytes than asked for mean that the child gave up by itself, so the round would
        // have tested nothing.
        ASSERT_EQ(seen, writes) << "the writer ended with " << WEXITSTATUS(status);
        ASSERT_TRUE(WIFSIGNALED(status));
    }

    // Another program opens the database: each examination has all its steps, or is absent.
    ASSERT_NO_FATAL_FAILURE(Open());
    TFolderTable examins(Work(), QStringLiteral("EXAMINS.DB"));
    QSet<int> checkNos;
    for (examins->First(); !examins->Eof(); examins->Next())
        checkNos << examins->FieldByName(QStringLiteral("CheckNo"))->AsInteger();
    std::map<int, QList<int>> steps;
    // Read in the order of CheckNo and CheckIdx, since the lists are compared with 1, 2, 3 in that
    // order.
    TFolderTable checks(Work(), QStringLiteral("Ruri.db"), QStringLiteral("CheckNo;CheckIdx"));
    for (checks->First(); !checks->Eof(); checks->Next())
        steps[checks->FieldByName(QStringLiteral("CheckNo"))->AsInteger()]
            << checks->FieldByName(QStringLiteral("CheckIdx"))->AsInteger();
    const QList<int> whole{1, 2, 3};
    // An examination without step rows gets an empty list from the lookup here and fails the
    // comparison too.
    for (const int checkNo : checkNos)
        EXPECT_EQ(steps[checkNo], whole) << "examination " << checkNo;
    // The other direction: step rows left behind by a save whose examination row never arrived.
    for (const auto &[checkNo, indexes] : steps)
        EXPECT_TRUE(checkNos.contains(checkNo)) << "steps without examination " << checkNo;
    // With no examination at all the two loops above would pass without checking anything.
    EXPECT_FALSE(checkNos.isEmpty()) << "no save got through between the kills";
}

TEST_F(ExamStorageTest, TheImageFolderIsAttachedOnTheFirstStoreOnly)
{
    auto record = NewRecord();
    FillExam(*record, 1);
    Patient(*record);
    record->ImageFolder = m_dir.filePath("slo");
    Pictures(record->ImageFolder, {QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});

    ASSERT_TRUE(StoreExamination(*dm, *record, false));
    ASSERT_EQ(record->Pictures.size(), 2);
    // Leaves only the boxes of the second save, which must not speak of pictures again.
    boxes.Clear();

    EXPECT_TRUE(StoreExamination(*dm, *record, false));

    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Examination saved.")});
    QStringList listed;
    // Asked from the database and not from the record; attaching the folder twice would show here
    // as more than two.
    dm->ListExamPictures(record->GetPatNo(), record->CheckNo, listed);
    EXPECT_EQ(listed.size(), 2);
}

TEST_F(ExamStorageTest, LoadingOffersThePicturesOfTheImageFolder)
{
    auto stored = NewRecord();
    FillExam(*stored, 2);
    Patient(*stored);
    ASSERT_TRUE(StoreExamination(*dm, *stored, false));
    const QString folder = dm->ImageDir + QLatin1Char('/') + dm->GetImageSubDir(stored->GetPatNo(), stored->CheckNo);
    // The files are put there after the save, so the database has no entries for them and the load
    // finds the difference.
    Pictures(folder, {QStringLiteral("one.jpg"), QStringLiteral("two.jpg")});
    boxes.Clear();

    auto loaded = LoadExam(stored->GetPatNo(), stored->CheckNo);

    ASSERT_NE(loaded, nullptr) << boxes.Texts().join('|').toStdString();
    // Exactly one box, the offer; the two pictures below show that it was accepted.
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Found images of examination not stored in DB in \"\n\r") +
                                         folder + QStringLiteral("\", try to correct?")});
    EXPECT_EQ(loaded->Pictures.size(), 2);
    EXPECT_EQ(loaded->GetStepCount(), 2);
    EXPECT_EQ(loaded->DBProgsDir, DBProgs());
    EXPECT_TRUE(loaded->ForceOfflineAveraging);
}

TEST_F(ExamStorageTest, ALoadThatFailsAtRowTwoKeepsStepOneFinished)
{
    auto stored = NewRecord();
    FillExam(*stored, 2);
    Patient(*stored);
    ASSERT_TRUE(StoreExamination(*dm, *stored, false));
    {
        TFolderTable table(Work(), QStringLiteral("Ruri.db"));
        // Matches the step index alone, which is enough because the examination just stored is the
        // only one here with a second step.
        ASSERT_TRUE(table->Locate(QStringLiteral("CheckIdx"), {2}));
        table->Delete();
    }

    auto loaded = LoadExam(stored->GetPatNo(), stored->CheckNo);

    ASSERT_NE(loaded, nullptr);
    EXPECT_FALSE(loaded->LoadingProgram) << "the program's second phase ran";
    EXPECT_EQ(loaded->CurrentStep, 1);
    EXPECT_EQ(loaded->GetStep(1)->Channel(1)->RawAverage[0], Sample(1, 1, 0, 0));
    // Step 2 still exists in the record, but without sweeps, as its row could not be read.
    EXPECT_EQ(loaded->GetStep(2)->Channel(1)->SweepCount, 0);
    // The 75 comes from the context that LoadExam fills in.
    EXPECT_EQ(loaded->FrameFrequency(), 75.f) << "a record stored without frame frequency takes the present one";
}

TEST_F(ExamStorageTest, ACancelledLoadGivesNoRecord)
{
    TScriptedLoadChooser chooser;
    chooser.Script = [](TDM1 &) { return int(mrCancel); };
    TScopedLoadChooser scope(chooser);
    // An empty context will do, as the load ends with the cancelled choice.
    EXPECT_EQ(LoadExamination(*dm, TExamLoadContext{}), nullptr);
}

} // namespace
