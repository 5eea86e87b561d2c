/*
 * Makes the folder and the alias, then builds, creates and fills tables on the test's one session.
 * SetUp must run before a table is created under the alias.
 */
#include "platform/testkit/db_test.h"

#include <QDir>

void DbTest::SetUp()
{
    // A fatal failure in the base only returns from the base; the macro ends this function too.
    ASSERT_NO_FATAL_FAILURE(DbSessionTest::SetUp());
    ASSERT_TRUE(QDir().mkpath(Folder()));
    session.SetAliasPath("REDIVEDI", Folder());
}

QString DbTest::FilePath(const QString &name) const
{
    return QDir(Folder()).filePath(name);
}

std::unique_ptr<TTable> DbTest::NewTable(const QString &name, const QString &alias)
{
    auto table = std::make_unique<TTable>(&session);
    table->SetDatabaseName(alias);
    table->SetTableName(name);
    return table;
}

void DbTest::Create(const QString &name, void (*define)(TTable &))
{
    auto table = NewTable(name);
    define(*table);
    table->CreateTable();
}

int DbTest::AddPatient(TTable &patients, const QString &name, const QString &firstName, double birthDate)
{
    patients.Append();
    patients.FieldByName("Name")->SetAsString(name);
    patients.FieldByName("CName")->SetAsString(firstName);
    // 0 stands for no birth date and leaves BDate unassigned.
    if (birthDate != 0) patients.FieldByName("BDate")->SetAsDateTime(birthDate);
    patients.Post();
    return patients.FieldByName("PatNo")->AsInteger();
}
