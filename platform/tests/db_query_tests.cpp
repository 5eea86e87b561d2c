/*
 * Checks SQL queries on the table files: named parameters, the field kinds of a result, grouping
 * and joins, and statements that change data. SetUp writes three patients and three examinations,
 * all of the first patient, and gives the query its database name. Each test then sets a text,
 * binds values by name and calls Open for rows or ExecSQL for a change. Results are closed before
 * a parameter gets its next value.
 */
#include "platform/testkit/db_test.h"

#include "platform/db/query.h"
#include "platform/delphi/datetime.h"

class DbQuery : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        CreatePatients();
        CreateExamins();
        auto patients = NewTable("PATIENTS.DB");
        patients->Open();
        AddPatient(*patients, "Adler", "Max", EncodeDate(1970, 5, 1));
        AddPatient(*patients, "Adler", "Zoe");
        AddPatient(*patients, "O'Neil", "Ida");
        auto examins = NewTable("EXAMINS.DB");
        examins->Open();
        // Two RURI and one SCAN, which the grouped counts below return as 2 and 1.
        for (const char *type : {"RURI", "RURI", "SCAN"}) {
            examins->Append();
            examins->FieldByName("PatNo")->SetAsInteger(1);
            examins->FieldByName("CheckType")->SetAsString(type);
            examins->Post();
        }
        query.SetDatabaseName("REDIVEDI");
    }

    TQuery query{&session};
};

TEST_F(DbQuery, ParametersAreBoundAndFieldsKeepTheirKinds)
{
    query.SetSQL("select * from patients where name = :n");
    EXPECT_EQ(query.ParamCount(), 1);
    EXPECT_THROW(query.Open(), EDatabaseError); // no value for :n yet
    // Parameter names ignore case: "N" fills :n.
    query.ParamByName("N").SetAsString("Adler");
    query.Open();
    EXPECT_EQ(Column(query, "CName"), (QStringList{"Max", "Zoe"}));
    query.First();
    // Type and label come through the query as they do from a table, so BDate is a date and CName
    // carries its label "First Name".
    const TField *birth = query.FieldByName("BDate");
    EXPECT_EQ(birth->DataType(), TFieldType::ftDate);
    EXPECT_EQ(birth->AsDateTime(), EncodeDate(1970, 5, 1));
    EXPECT_EQ(query.FieldByName("CName")->DisplayLabel(), "First Name");
    EXPECT_FALSE(query.CanModify());
    // A query result is read only, and an attempt to edit it throws.
    EXPECT_THROW(query.Edit(), EDatabaseError);
    query.Close();

    query.ParamByName("n").SetAsString("O'Neil");
    query.Open();
    EXPECT_EQ(query.RecordCount(), 1);
    query.Close();
    // The value is bound and never becomes part of the SQL text. The whole string is compared as a
    // name, and no patient has it, where pasted into the text it would have matched every row.
    query.ParamByName("n").SetAsString("x' or '1'='1");
    query.Open();
    EXPECT_EQ(query.RecordCount(), 0);
}

TEST_F(DbQuery, CountsAndGroupsAcrossTables)
{
    query.SetSQL("select count(*) as cnt from patients");
    query.Open();
    EXPECT_EQ(query.FieldByName("cnt")->AsInteger(), 3);
    query.Close();

    query.SetSQL("select count(*) as cnt, CheckType from examins group by CheckType order by CheckType");
    query.Open();
    EXPECT_EQ(Column(query, "CheckType"), (QStringList{"RURI", "SCAN"}));
    EXPECT_EQ(Column(query, "cnt"), (QStringList{"2", "1"}));
    query.Close();

    // The join gives a row per examination; :t and :p leave only the SCAN one of patient 1.
    query.SetSQL("select p.Name, e.CheckType from patients p join examins e on e.PatNo = p.PatNo "
                 "where e.CheckType = :t and p.PatNo = :p");
    query.ParamByName("t").SetAsString("SCAN");
    query.ParamByName("p").SetAsInteger(1);
    query.Open();
    EXPECT_EQ(Column(query, "Name"), QStringList{"Adler"});
}

TEST_F(DbQuery, StatementsChangeTablesAndOnlyOneRunsPerText)
{
    query.SetSQL("update patients set PatKey = :k where Name = :n");
    query.ParamByName("k").SetAsString("ID-7");
    query.ParamByName("n").SetAsString("Adler");
    query.ExecSQL();
    // Both patients named Adler are changed, which RowsAffected reports.
    EXPECT_EQ(query.RowsAffected(), 2);

    // A second statement makes Open throw, and the count of 3 further down shows that the delete
    // didn't run. A comment after the semicolon is no statement and is accepted.
    query.SetSQL("select * from patients; delete from patients");
    EXPECT_THROW(query.Open(), EDatabaseError);
    query.SetSQL("select * from patients; -- all of them");
    query.Open();
    EXPECT_EQ(query.RecordCount(), 3);
    query.SetSQL("select * from patients where PatNo = ?");
    EXPECT_THROW(query.Open(), EDatabaseError); // parameters are named
    query.SetSQL("select * from nothere");
    EXPECT_THROW(query.Open(), EDatabaseError);

    // A column added by plain SQL is read from its declared type.
    query.SetSQL("ALTER TABLE patients ADD Checkno INTEGER");
    query.ExecSQL();
    auto patients = NewTable("PATIENTS.DB");
    patients->Open();
    EXPECT_EQ(patients->FieldByName("Checkno")->DataType(), TFieldType::ftInteger);
    // The earlier update reached the file: both Adlers have the new key, and O'Neil, who was never
    // given one, reads as empty text.
    EXPECT_EQ(Column(*patients, "PatKey"), (QStringList{"ID-7", "ID-7", ""}));
}
