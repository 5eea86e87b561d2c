/*
 * Checks that a detail table shows just the rows belonging to its master's current row, over two
 * levels: examinations follow the patient by PatNo, and check rows follow the examination by
 * CheckNo. SetUp configures the links and opens the tables but leaves both data sources without a
 * dataset, so each test connects them before it adds rows. From then on a move in patients changes
 * examins, and the current row of examins in turn decides what checks shows. Closed masters,
 * deleting and disabled controls are covered too.
 */
#include "platform/testkit/db_test.h"

#include "platform/db/data_source.h"
#include "platform/delphi/datetime.h"

// Patients, their examinations and the examinations' steps, linked as the database module
// and the batch module link them.
class DbMasterDetail : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        CreatePatients();
        CreateExamins();
        CreateChecks();
        patients = NewTable("PATIENTS.DB");
        examins = NewTable("EXAMINS.DB");
        checks = NewTable("Ruri.db");
        // The index fields of the detail are paired with the master fields by position. Here both
        // sides happen to have the same name.
        examins->SetIndexFieldNames("PatNo");
        examins->SetMasterFields("PatNo");
        examins->SetMasterSource(&scPatients);
        checks->SetIndexFieldNames("CheckNo");
        checks->SetMasterFields("CheckNo");
        checks->SetMasterSource(&scExamins);
        patients->Open();
        examins->Open();
        checks->Open();
    }

    // Adds an examination to the current patient with `steps` check rows.
    int AddExam(const char *type, int steps)
    {
        examins->Append();
        examins->FieldByName("CheckType")->SetAsString(type);
        examins->Post();
        // CheckNo isn't set here but read back after Post. The new examination is still the
        // current row, so the check rows appended next belong to it and take its number through
        // the link.
        const int checkNo = examins->FieldByName("CheckNo")->AsInteger();
        for (int step = 1; step <= steps; ++step) {
            checks->Append();
            checks->FieldByName("CheckIdx")->SetAsInteger(step);
            checks->Post();
        }
        return checkNo;
    }

    // The tables keep pointers to the data sources, which are declared after them and would be
    // destroyed first. Releasing the tables here, details before masters, ends them while the
    // sources still exist.
    void TearDown() override
    {
        checks.reset();
        examins.reset();
        patients.reset();
    }

    std::unique_ptr<TTable> patients, examins, checks;
    TDataSource scPatients, scExamins;
};

TEST_F(DbMasterDetail, DetailRowsFollowTheMastersCurrentRow)
{
    scPatients.SetDataSet(patients.get());
    scExamins.SetDataSet(examins.get());
    EXPECT_EQ(examins->RecordCount(), 0); // no patient: no examinations

    AddPatient(*patients, "Adler", "Max");
    const int e1 = AddExam("RURI", 2);
    const int e2 = AddExam("SCAN", 3);
    AddPatient(*patients, "Berg", "Eva");
    EXPECT_EQ(examins->RecordCount(), 0);
    const int e3 = AddExam("RURI", 1);
    // A new detail row takes the master's key.
    EXPECT_EQ(examins->FieldByName("PatNo")->AsInteger(), 2);
    EXPECT_EQ(checks->FieldByName("CheckNo")->AsInteger(), e3);

    patients->First();
    EXPECT_EQ(Column(*examins, "CheckNo"), (QStringList{QString::number(e1), QString::number(e2)}));
    // Back on e1, which has two steps; the Next below reaches e2 with its three.
    examins->First();
    EXPECT_EQ(Column(*checks, "CheckIdx"), (QStringList{"1", "2"}));
    examins->Next();
    EXPECT_EQ(Column(*checks, "CheckIdx"), (QStringList{"1", "2", "3"}));
    patients->Next();
    EXPECT_EQ(Column(*examins, "CheckNo"), QStringList{QString::number(e3)});
    // One Next in patients moved both levels: examins to e3, and checks to the single step of e3.
    EXPECT_EQ(checks->RecordCount(), 1);

    // A locate in the detail stays inside the master's rows.
    EXPECT_FALSE(examins->Locate("CheckType", {"SCAN"}));

    // The check type filter of the examination table works beside the link.
    patients->First();
    // e3 is of type RURI as well, but belongs to the second patient. Only e1 meets both the filter
    // and the link.
    examins->SetFilter({{"CheckType", "RURI"}});
    examins->SetFiltered(true);
    EXPECT_EQ(Column(*examins, "CheckNo"), QStringList{QString::number(e1)});
}

TEST_F(DbMasterDetail, WithoutAnOpenMasterEveryRowShows)
{
    scPatients.SetDataSet(patients.get());
    scExamins.SetDataSet(examins.get());
    AddPatient(*patients, "Adler", "Max");
    AddExam("RURI", 1);
    AddPatient(*patients, "Berg", "Eva");
    AddExam("RURI", 1);
    // Closing the master lifts the restriction, so the examinations of both patients count.
    patients->Close();
    EXPECT_EQ(examins->RecordCount(), 2);
    // A data source without a dataset restricts nothing either, even when patients is open again.
    // Connecting it takes effect at once: the reopened table stands on Adler, who has one
    // examination.
    scPatients.SetDataSet(nullptr);
    patients->Open();
    EXPECT_EQ(examins->RecordCount(), 2);
    scPatients.SetDataSet(patients.get());
    EXPECT_EQ(examins->RecordCount(), 1);
    examins->SetMasterSource(nullptr);
    EXPECT_EQ(examins->RecordCount(), 2);
}

TEST_F(DbMasterDetail, DeletingAPatientRemovesItsExaminationsThroughTheEvent)
{
    scPatients.SetDataSet(patients.get());
    scExamins.SetDataSet(examins.get());
    AddPatient(*patients, "Adler", "Max");
    for (int i = 0; i < 5; ++i)
        AddExam("RURI", 2);
    AddPatient(*patients, "Berg", "Eva");
    AddExam("RURI", 1);

    // As the database module does it: the handler deletes the detail rows first.
    patients->BeforeDelete = [this](TDataSet &) {
        // BeforeDelete runs while the patient is still the current row, so examins shows exactly
        // the rows to remove. The loops have no Next, because Delete moves on to the following row
        // by itself and a Next would skip one. The check rows go before their examination, since
        // the link no longer leads to them once it is deleted.
        examins->First();
        while (!examins->Eof()) {
            checks->First();
            while (!checks->Eof())
                checks->Delete();
            examins->Delete();
        }
    };
    patients->First();
    patients->Delete();
    EXPECT_EQ(patients->FieldByName("Name")->AsString(), "Berg");
    // Without the links the checks below see the whole tables: of six examinations and eleven
    // check rows only Berg's one of each remains.
    examins->SetMasterSource(nullptr);
    checks->SetMasterSource(nullptr);
    EXPECT_EQ(Column(*examins, "PatNo"), QStringList{"2"});
    EXPECT_EQ(checks->RecordCount(), 1);
}

TEST_F(DbMasterDetail, DisabledControlsStopTheDetailUntilEnabled)
{
    scPatients.SetDataSet(patients.get());
    scExamins.SetDataSet(examins.get());
    AddPatient(*patients, "Adler", "Max");
    AddExam("RURI", 1);
    AddPatient(*patients, "Berg", "Eva");
    patients->First();
    ASSERT_EQ(examins->RecordCount(), 1);
    // While controls are disabled the move to Berg doesn't reach examins. EnableControls makes up
    // for it, and Berg has no examinations.
    patients->DisableControls();
    patients->Next();
    EXPECT_EQ(examins->RecordCount(), 1); // still the first patient's
    patients->EnableControls();
    EXPECT_EQ(examins->RecordCount(), 0);
}
