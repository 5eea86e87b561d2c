// Storing an examination step by step and loading it again through the database module, on a
// real database in a temporary operator folder, with the pictures of its image folder.

#include "fullfield/recording/core/exam_storage.h"

#include "fullfield/model/testkit/storage_fixture.h"
#include "platform/testkit/db_tables.h"
#include "platform/testkit/files.h"

#include <QDir>

namespace {

// A record whose writes of one step fail, as a full disk or a locked table would make them.
class TFailingRecord : public TPortData
{
public:
    int FailingStep = 0;
    bool WriteCheck(TDataSet &Checks) override
    {
        if (CurrentStep == FailingStep) {
            SetLastError(&Checks, QStringLiteral("injected fault"));
            return false;
        }
        return TPortData::WriteCheck(Checks);
    }
};

class ExamStorageTest : public StorageFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StorageFixture::SetUp());
        dm->ImageDir = m_dir.filePath("images");
        QDir().mkpath(dm->ImageDir);
    }

    static void Patient(TPortData &Record)
    {
        Record.Patient.Name = QStringLiteral("Smith");
        Record.Patient.CName = QStringLiteral("Anna");
        Record.Patient.BDate = EncodeDate(1980, 5, 2);
        Record.Patient.Sex = QStringLiteral("F");
    }

    int Rows(int CheckNo)
    {
        TFolderTable table(Work(), QStringLiteral("Ruri.db"));
        int rows = 0;
        for (table->First(); !table->Eof(); table->Next())
            if (table->FieldByName(QStringLiteral("CheckNo"))->AsInteger() == CheckNo) ++rows;
        return rows;
    }

    void Pictures(const QString &Folder, const QStringList &Names)
    {
        for (const QString &name : Names)
            WriteBytes(Folder + QLatin1Char('/') + name, QByteArray("\xFF\xD8\xFF\xD9", 4));
    }

    std::unique_ptr<TPortData> LoadExam(int PatNo, int CheckNo)
    {
        TScriptedLoadChooser chooser;
        chooser.Script = [&](TDM1 &Module) { return ChooseExam(Module, PatNo, CheckNo); };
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
    record->GetStep(3)->IsCalculated = true;
    Patient(*record);
    record->SetCurrentStep(2);

    EXPECT_TRUE(StoreExamination(*dm, *record, false));

    EXPECT_EQ(Rows(record->CheckNo), 2);
    EXPECT_EQ(boxes.Texts().last(), QStringLiteral("Examination saved."));
    EXPECT_TRUE(record->Stored);
    EXPECT_EQ(record->CurrentStep, 2) << "the step shown before stays current";
}

TEST_F(ExamStorageTest, AFailingStepStopsTheStoreAndLeavesTheRecordUnsaved)
{
    TFailingRecord record;
    record.DBProgsDir = DBProgs();
    FillExam(record, 3);
    Patient(record);
    record.FailingStep = 2;

    EXPECT_FALSE(StoreExamination(*dm, record, false));

    const QString last = boxes.Texts().last();
    EXPECT_TRUE(last.startsWith(QStringLiteral("Error during store in step 2: "))) << last.toStdString();
    EXPECT_TRUE(last.contains(QStringLiteral("injected fault"))) << last.toStdString();
    EXPECT_FALSE(record.Stored) << "a partial examination must not pass for saved";
    EXPECT_EQ(Rows(record.CheckNo), 1) << "the row written before stays";

    // The first step failing names the abort.
    TFailingRecord first;
    first.DBProgsDir = DBProgs();
    FillExam(first, 1);
    Patient(first);
    first.FailingStep = 1;
    EXPECT_FALSE(StoreExamination(*dm, first, false));
    EXPECT_TRUE(boxes.Texts().last().startsWith(QStringLiteral("DB store operation aborted: ")))
        << boxes.Texts().last().toStdString();
    EXPECT_FALSE(first.Stored);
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
    boxes.Clear();

    EXPECT_TRUE(StoreExamination(*dm, *record, false));

    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Examination saved.")});
    QStringList listed;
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
    Pictures(folder, {QStringLiteral("one.jpg"), QStringLiteral("two.jpg")});
    boxes.Clear();

    auto loaded = LoadExam(stored->GetPatNo(), stored->CheckNo);

    ASSERT_NE(loaded, nullptr) << boxes.Texts().join('|').toStdString();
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
        ASSERT_TRUE(table->Locate(QStringLiteral("CheckIdx"), {2}));
        table->Delete();
    }

    auto loaded = LoadExam(stored->GetPatNo(), stored->CheckNo);

    ASSERT_NE(loaded, nullptr);
    EXPECT_FALSE(loaded->LoadingProgram) << "the program's second phase ran";
    EXPECT_EQ(loaded->CurrentStep, 1);
    EXPECT_EQ(loaded->GetStep(1)->Channel(1)->RawAverage[0], Sample(1, 1, 0, 0));
    EXPECT_EQ(loaded->GetStep(2)->Channel(1)->SweepCount, 0);
    EXPECT_EQ(loaded->FrameFrequency(), 75.f) << "a record stored without frame frequency takes the present one";
}

TEST_F(ExamStorageTest, ACancelledLoadGivesNoRecord)
{
    TScriptedLoadChooser chooser;
    chooser.Script = [](TDM1 &) { return int(mrCancel); };
    TScopedLoadChooser scope(chooser);
    EXPECT_EQ(LoadExamination(*dm, TExamLoadContext{}), nullptr);
}

} // namespace
