/*
 * Checks which rows a table shows and in what order, depending on the index, equality filters,
 * ranges and key searches. SetUp adds five patients whose PatNo, 1 to 5, follows the order of
 * adding, so most expectations are simply lists of PatNo. The names include "Berg" and "berg" to
 * show where case counts, and two patients share a birth date to show how ties are ordered.
 */
#include "platform/testkit/db_test.h"

#include "platform/delphi/datetime.h"

class DbOrder : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        CreatePatients();
        auto patients = NewTable("PATIENTS.DB");
        patients->Open();
        // Input order differs from every index order.
        AddPatient(*patients, "Berg", "Carl", EncodeDate(1970, 5, 1));
        AddPatient(*patients, "Adler", "Zoe", EncodeDate(1980, 1, 1));
        AddPatient(*patients, "berg", "Anna", EncodeDate(1960, 1, 1));
        AddPatient(*patients, "Adler", "Max", EncodeDate(1970, 5, 1));
        AddPatient(*patients, "Cohn", "Ida");
    }
};

TEST_F(DbOrder, RowsFollowEachIndexAndFieldList)
{
    // ByBDate gives 5 without a date, 3 from 1960, then 4 and 1 with the same day, Adler before
    // Berg, and 2 from 1980. The field list BDate;PatNo breaks that tie by number instead, so 1
    // comes before 4.
    const struct
    {
        const char *IndexName, *IndexFieldNames;
        QStringList PatNos;
    } cases[] = {
        {"", "", {"1", "2", "3", "4", "5"}},        // primary index: input order
        {"ByName", "", {"4", "2", "1", "5", "3"}},  // Name;CName, "berg" after "Cohn"
        {"byname", "", {"4", "2", "1", "5", "3"}},  // index names ignore case
        {"ByBDate", "", {"5", "3", "4", "1", "2"}}, // no birth date first
        {"", "CName", {"3", "1", "5", "4", "2"}},   {"", "BDate;PatNo", {"5", "3", "1", "4", "2"}},
    };
    auto patients = NewTable("PATIENTS.DB");
    patients->Open();
    for (const auto &c : cases) {
        // An empty field list means the case is about the index name, where "" selects the primary
        // index.
        if (*c.IndexFieldNames)
            patients->SetIndexFieldNames(c.IndexFieldNames);
        else
            patients->SetIndexName(c.IndexName);
        EXPECT_EQ(Column(*patients, "PatNo"), c.PatNos) << c.IndexName << "/" << c.IndexFieldNames;
    }

    // The order can be set before opening, and a change keeps the current row.
    auto byName = NewTable("PATIENTS.DB");
    byName->SetIndexName("ByName");
    byName->Open();
    EXPECT_EQ(byName->FieldByName("PatNo")->AsInteger(), 4);
    // Patient 1 is third by name and first by number. After the change of order the cursor is
    // still on that patient, and RecNo, which counts from 1, gives the new position.
    byName->Locate("PatNo", {1});
    byName->SetIndexName("");
    EXPECT_EQ(byName->FieldByName("PatNo")->AsInteger(), 1);
    EXPECT_EQ(byName->RecNo(), 1);
}

TEST_F(DbOrder, EqualityFiltersNarrowTheRows)
{
    auto patients = NewTable("PATIENTS.DB");
    patients->Open();
    patients->SetFilter({{"Name", "Adler"}});
    EXPECT_EQ(patients->RecordCount(), 5); // not yet filtered
    patients->SetFiltered(true);
    EXPECT_EQ(Column(*patients, "PatNo"), (QStringList{"2", "4"}));
    // Several entries must all hold: two patients are named Adler, but only number 4 has this
    // birth date.
    patients->SetFilter({{"Name", "Adler"}, {"BDate", EncodeDate(1970, 5, 1)}});
    EXPECT_EQ(Column(*patients, "PatNo"), (QStringList{"4"}));
    // Without the option case counts, so BERG matches neither Berg nor berg. An empty result is at
    // its beginning and end at once.
    patients->SetFilter({{"Name", "BERG"}});
    EXPECT_EQ(patients->RecordCount(), 0);
    EXPECT_TRUE(patients->Bof() && patients->Eof());
    patients->SetFilterOptions(TLocateOption::loCaseInsensitive);
    EXPECT_EQ(Column(*patients, "PatNo"), (QStringList{"1", "3"}));
    // A null value selects rows whose field is empty, here only Cohn, who has no birth date.
    patients->SetFilter({{"BDate", QVariant()}});
    EXPECT_EQ(Column(*patients, "Name"), (QStringList{"Cohn"}));
    // An unknown field throws as soon as the filter is set, not when rows are next read.
    EXPECT_THROW(patients->SetFilter({{"Nope", 1}}), EDatabaseError);

    // A row posted outside the filter leaves it.
    patients->SetFilter({{"Name", "Adler"}});
    // The first row in the filter is number 2. Renamed to Zander it no longer counts, yet the
    // fields go on showing it until the cursor moves.
    patients->First();
    patients->Edit();
    patients->FieldByName("Name")->SetAsString("Zander");
    patients->Post();
    EXPECT_EQ(patients->FieldByName("Name")->AsString(), "Zander");
    EXPECT_EQ(patients->RecordCount(), 1);
    // Deleting now removes the row the fields show, not the one left in the filter.
    patients->Delete();
    EXPECT_EQ(Column(*patients, "PatNo"), (QStringList{"4"}));
    patients->SetFiltered(false);
    EXPECT_EQ(patients->RecordCount(), 4);
    EXPECT_FALSE(patients->Locate("Name", {"Zander"}));
}

TEST_F(DbOrder, RangesAndKeysOnTheIndexFields)
{
    auto patients = NewTable("PATIENTS.DB");
    patients->Open();
    patients->SetIndexName("ByBDate");
    // One value for an index of several fields limits just the first of them. Dates from 1965 to
    // 1975 leave 4 and 1, in index order.
    patients->SetRange({EncodeDate(1965, 1, 1)}, {EncodeDate(1975, 12, 31)});
    EXPECT_EQ(Column(*patients, "PatNo"), (QStringList{"4", "1"}));
    // Both ends belong to the range: the same day as start and end still gives the two patients
    // born on it.
    patients->SetRange({EncodeDate(1970, 5, 1)}, {EncodeDate(1970, 5, 1)});
    EXPECT_EQ(Column(*patients, "PatNo"), (QStringList{"4", "1"}));
    // Two fields: between (1970-05-01, "Adler") and (1980-01-01, "Adler") in index order.
    patients->SetRange({EncodeDate(1970, 5, 1), "Adler"}, {EncodeDate(1980, 1, 1), "Adler"});
    // Number 1 is inside, although Berg sorts after Adler, because its earlier date decides before
    // the name is compared. Number 2 equals the upper end and is included.
    EXPECT_EQ(Column(*patients, "PatNo"), (QStringList{"4", "1", "2"}));
    patients->CancelRange();
    EXPECT_EQ(patients->RecordCount(), 5);
    EXPECT_THROW(patients->SetRange({1, 2, 3, 4}, {1, 2, 3, 4}), EDatabaseError);

    patients->SetIndexName("ByName");
    EXPECT_TRUE(patients->FindKey({"Berg", "Carl"}));
    EXPECT_EQ(patients->FieldByName("PatNo")->AsInteger(), 1);
    // A key that isn't there returns false and leaves the cursor on the row found before.
    EXPECT_FALSE(patients->FindKey({"Berg", "Zoe"}));
    EXPECT_EQ(patients->FieldByName("PatNo")->AsInteger(), 1);
    // FindNearest goes to the first row at or after the key: "Bz" lies between Berg and Cohn.
    patients->FindNearest({"Bz"});
    EXPECT_EQ(patients->FieldByName("PatNo")->AsInteger(), 5); // Cohn
    patients->FindNearest({"zz"});
    EXPECT_EQ(patients->FieldByName("PatNo")->AsInteger(), 3); // none after: the last row
    patients->SetIndexName("ByBDate");
    // The next birth date after the start of 1971 is that of number 2, in 1980.
    patients->FindNearest({EncodeDate(1971, 1, 1)});
    EXPECT_EQ(patients->FieldByName("PatNo")->AsInteger(), 2);
}
