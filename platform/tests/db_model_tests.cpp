/*
 * Checks the item model that presents a dataset to Qt views. The model reads rows and columns
 * through a data source, and the tests change one side and look at the other: labels, visibility,
 * posts and moves in the table have to show in the model, while setData and SetCurrentRow have to
 * act on the table. SetUp leaves two patients with the cursor on the first, Adler.
 */
#include "platform/testkit/db_test.h"

#include "platform/db/data_source.h"
#include "platform/db/dataset_model.h"
#include "platform/delphi/datetime.h"

#include <QSignalSpy>

class DbModel : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        CreatePatients();
        patients = NewTable("PATIENTS.DB");
        patients->Open();
        AddPatient(*patients, "Adler", "Max", EncodeDate(1970, 5, 1));
        AddPatient(*patients, "Berg", "Eva");
        patients->First();
        source.SetDataSet(patients.get());
    }
    // The model goes first, then the table it reads through the source.
    void TearDown() override
    {
        model.reset();
        patients.reset();
    }

    QStringList Headers() const
    {
        QStringList headers;
        for (int c = 0; c < model->columnCount(); ++c)
            headers << model->headerData(c, Qt::Horizontal).toString();
        return headers;
    }
    QString Cell(int row, int column) const { return model->data(model->index(row, column)).toString(); }

    std::unique_ptr<TTable> patients;
    TDataSource source;
    // Built from the address of source, so it has to be declared after it. At that point the
    // source has no dataset; SetUp connects the table later and the model has to take it up.
    std::unique_ptr<TDataSetModel> model = std::make_unique<TDataSetModel>(&source);
};

TEST_F(DbModel, ShowsTheVisibleFieldsOfEveryRow)
{
    // PatNo is a field of the table but not among the headers, so the columns counted in these
    // tests are those of the visible fields only.
    EXPECT_EQ(Headers(), (QStringList{"Name", "First Name", "Date of Birth", "Sex", "ID - Number"}));
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(Cell(0, 0), "Adler");
    EXPECT_EQ(Cell(0, 2), DateToStr(EncodeDate(1970, 5, 1)));
    EXPECT_EQ(Cell(1, 1), "Eva");
    EXPECT_EQ(Cell(1, 2), "");

    // A label or visibility changed at run time (the translation, the veterinary mode).
    patients->FieldByName("CName")->SetDisplayLabel("Owner");
    EXPECT_EQ(Headers()[1], "Owner");
    // Hiding a field removes its column and the later ones move up, so column 2 is now Sex.
    patients->FieldByName("BDate")->SetVisible(false);
    EXPECT_EQ(Headers(), (QStringList{"Name", "Owner", "Sex", "ID - Number"}));

    patients->Close();
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(model->columnCount(), 0);
}

TEST_F(DbModel, FollowsPostsDeletesAndTheCurrentRow)
{
    QSignalSpy current(model.get(), &TDataSetModel::CurrentRowChanged);
    EXPECT_EQ(model->CurrentRow(), 0);
    patients->Next();
    ASSERT_FALSE(current.isEmpty());
    // Moving may signal more than once, so only the last signal is checked. Its argument is the
    // new row, counted from 0.
    EXPECT_EQ(current.takeLast().at(0).toInt(), 1);

    patients->Append(); // the new row shows last while it is inserted
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->CurrentRow(), 2);
    patients->FieldByName("Name")->SetAsString("Cohn");
    EXPECT_EQ(Cell(2, 0), "Cohn");
    patients->Post();
    EXPECT_EQ(model->rowCount(), 3);
    // By name the order is Adler, Berg, Cohn, so Cohn stays in row 2.
    patients->SetIndexName("ByName");
    EXPECT_EQ(Cell(2, 0), "Cohn");
    patients->First();
    patients->Delete();
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_EQ(Cell(0, 0), "Berg");

    // The opposite direction: choosing a row in the model moves the cursor of the table.
    model->SetCurrentRow(1);
    EXPECT_EQ(patients->FieldByName("Name")->AsString(), "Cohn");
}

TEST_F(DbModel, EditsPostAtOnceOrReportWhyNot)
{
    EXPECT_TRUE(model->flags(model->index(0, 0)).testFlag(Qt::ItemIsEditable));
    // The edit goes to row 1 while the cursor stands on row 0. Afterwards the table shows Bergmann
    // as its current row and is back in browse state, so the change was posted without a separate
    // call.
    ASSERT_TRUE(model->setData(model->index(1, 0), "Bergmann"));
    EXPECT_EQ(patients->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(patients->FieldByName("Name")->AsString(), "Bergmann");
    // A second table on the same file finds the new name, which shows that the post was written
    // and not just held in the first table.
    auto reader = NewTable("PATIENTS.DB");
    reader->Open();
    EXPECT_TRUE(reader->Locate("Name", {"Bergmann"}));

    // A date that does not convert leaves the row as it was.
    EXPECT_FALSE(model->setData(model->index(0, 2), "31.02.x"));
    // The message names the field, BDate, and not its label. The failed edit must also be
    // cancelled, or the table would stay in edit state.
    EXPECT_TRUE(model->LastError().contains("BDate")) << model->LastError().toStdString();
    EXPECT_EQ(patients->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Cell(0, 2), DateToStr(EncodeDate(1970, 5, 1)));

    model->SetReadOnly(true);
    EXPECT_FALSE(model->flags(model->index(0, 0)).testFlag(Qt::ItemIsEditable));
    EXPECT_FALSE(model->setData(model->index(0, 0), "x"));
}
