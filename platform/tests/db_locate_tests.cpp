/*
 * Checks how Locate matches values and where it leaves the cursor. One list of cases runs against
 * an open table and against a query result, so both have to follow the same rules. SetUp writes
 * five rows whose PatKey, k1 to k5, tells which one was found. Before each case the cursor goes to
 * the last row, k5, where a miss must leave it. The last test adds index order, a filter and
 * arguments that have to throw.
 */
#include "platform/testkit/db_test.h"

#include "platform/db/query.h"
#include "platform/delphi/datetime.h"

namespace {
// Fields holds one or more names separated by semicolons, and Values one value for each in the
// same order. A null QVariant among them asks for an empty field.
struct TLocateCase
{
    const char *Fields;
    QVariantList Values;
    TLocateOptions Options;
    const char *Found; // PatKey of the row found, nullptr for none
};
} // namespace

class DbLocate : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        CreatePatients();
        auto patients = NewTable("PATIENTS.DB");
        patients->Open();
        // The names differ in case, in ü against ue and in ß, so that each rule of comparison
        // selects another row. Rows two and four share a birth date, which makes the order of the
        // search visible.
        const struct
        {
            const char *Name, *CName, *Key;
            double Birth;
        } rows[] = {
            {"MÜLLER", "Jürgen", "k1", EncodeDate(1950, 1, 2)},
            {"Müller", "Anna", "k2", EncodeDate(1961, 3, 7)},
            {"Mueller", "Anna", "k3", 0},
            {"Straße", "Eva", "k4", EncodeDate(1961, 3, 7)},
            {"Smith", "", "k5", 0},
        };
        for (const auto &row : rows) {
            patients->Append();
            patients->FieldByName("Name")->SetAsString(QString::fromUtf8(row.Name));
            patients->FieldByName("CName")->SetAsString(QString::fromUtf8(row.CName));
            patients->FieldByName("PatKey")->SetAsString(row.Key);
            // A Birth of 0 leaves BDate null instead of storing a date, which the cases with
            // QVariant() rely on.
            if (row.Birth != 0) patients->FieldByName("BDate")->SetAsDateTime(row.Birth);
            patients->Post();
        }
    }

    // Where several rows match, the first in PatNo order is expected. Ignoring case, "müller"
    // gives k1, because MÜLLER was added before Müller; with "ANNA" for CName the search passes
    // over k1, which holds Jürgen, and ends at k2.
    static const std::vector<TLocateCase> &Cases()
    {
        using O = TLocateOption;
        static const std::vector<TLocateCase> cases = {
            {"Name", {"Müller"}, {}, "k2"},
            {"Name", {"müller"}, {}, nullptr},
            {"Name", {"müller"}, O::loCaseInsensitive, "k1"},
            {"Name;CName", {"müller", "ANNA"}, O::loCaseInsensitive, "k2"},
            {"Name", {"mü"}, O::loPartialKey, nullptr},
            {"Name", {"Mü"}, O::loPartialKey, "k2"},
            {"Name", {"mü"}, O::loCaseInsensitive | O::loPartialKey, "k1"},
            {"Name", {"STRASSE"}, O::loCaseInsensitive, nullptr}, // folding keeps ß
            {"Name", {"STRAßE"}, O::loCaseInsensitive, "k4"},
            {"Name", {"Müllers"}, O::loPartialKey, nullptr},
            {"Name", {""}, O::loPartialKey, "k1"}, // an empty partial key matches every row
            {"CName", {""}, {}, "k5"},             // an empty value matches an empty field
            {"BDate", {EncodeDate(1961, 3, 7)}, {}, "k2"},
            {"BDate", {QVariant()}, {}, "k3"},
            {"Name;BDate", {"Straße", EncodeDate(1961, 3, 7)}, {}, "k4"},
            {"Name;CName;BDate", {"mueller", "anna", QVariant()}, O::loCaseInsensitive, "k3"},
            {"PatNo", {"4"}, {}, "k4"}, // a text for a number converts
        };
        return cases;
    }
};

TEST_F(DbLocate, ExactCaseInsensitiveAndPartialOnATable)
{
    auto patients = NewTable("PATIENTS.DB");
    patients->Open();
    for (const TLocateCase &c : Cases()) {
        patients->Last();
        const bool found = patients->Locate(c.Fields, c.Values, c.Options);
        EXPECT_EQ(found, c.Found != nullptr) << c.Fields << " " << c.Values[0].toString().toStdString();
        // A miss leaves the cursor where it was.
        EXPECT_EQ(patients->FieldByName("PatKey")->AsString(), c.Found ? c.Found : "k5")
            << c.Fields << " " << c.Values[0].toString().toStdString();
    }
}

TEST_F(DbLocate, TheSameRulesOnAQueryResult)
{
    TQuery query(&session);
    query.SetDatabaseName("REDIVEDI");
    query.SetSQL("select * from patients order by PatNo");
    query.Open();
    // The query result has to know BDate as a date, since the cases compare it with EncodeDate
    // values.
    EXPECT_EQ(query.FieldByName("BDate")->DataType(), TFieldType::ftDate);
    for (const TLocateCase &c : Cases()) {
        query.Last();
        const bool found = query.Locate(c.Fields, c.Values, c.Options);
        EXPECT_EQ(found, c.Found != nullptr) << c.Fields << " " << c.Values[0].toString().toStdString();
        EXPECT_EQ(query.FieldByName("PatKey")->AsString(), c.Found ? c.Found : "k5");
    }
}

TEST_F(DbLocate, FindsTheFirstMatchInTheCurrentOrderInsideTheFilter)
{
    auto patients = NewTable("PATIENTS.DB");
    patients->Open();
    // Both k2 and k4 have this birth date. Without an index name the order is that of PatNo, so k2
    // comes first.
    EXPECT_TRUE(patients->Locate("BDate", {EncodeDate(1961, 3, 7)}));
    EXPECT_EQ(patients->FieldByName("PatKey")->AsString(), "k2");
    patients->SetIndexName("ByName");
    patients->SetIndexFieldNames("CName;Name");
    EXPECT_TRUE(patients->Locate("BDate", {EncodeDate(1961, 3, 7)}));
    EXPECT_EQ(patients->FieldByName("PatKey")->AsString(), "k2"); // Anna before Eva
    // With only Eva's row left in the filter, the same search passes over k2 and finds k4, and a
    // search for k2 itself fails although the row is in the table.
    patients->SetFilter({{"CName", "Eva"}});
    patients->SetFiltered(true);
    EXPECT_TRUE(patients->Locate("BDate", {EncodeDate(1961, 3, 7)}));
    EXPECT_EQ(patients->FieldByName("PatKey")->AsString(), "k4");
    EXPECT_FALSE(patients->Locate("PatKey", {"k2"}));
    // Two fields with one value are an error and not a miss. So is a text that can't become a
    // number, unlike "4" in the cases.
    EXPECT_THROW(patients->Locate("Name;CName", {"x"}), EDatabaseError);
    EXPECT_THROW(patients->Locate("PatNo", {"four"}), EDatabaseError);
}
