/*
 * Opens the database module for tests and stores sample rows through it. SetUp prepares password,
 * clock and date format but opens nothing: a test calls Open first, and the functions that store
 * or read rows need the module it leaves open. The module is built after its record and freed
 * before it.
 */
#include "records/testkit/open_db_fixture.h"

#include "common/config/general_data.h"
#include "common/log/debug_log.h"
#include "platform/db/table.h"
#include "platform/delphi/format_settings.h"
#include "records/passwd/password_scramble.h"

TInfoRecord::TInfoRecord(const QString &Type)
{
    CheckType = Type;
    TInfoRecord::Clear();
}

bool TInfoRecord::ShowCheckInfo(TDataSet &, TDataSet &Checks, QStringList &MemoLines)
{
    MemoLines = {QStringLiteral("Exam ") + Checks.FieldByName(QStringLiteral("CheckNo"))->AsString()};
    return true;
}

void OpenDbFixture::SetUp()
{
    ASSERT_NO_FATAL_FAILURE(DbModuleFixture::SetUp());
    GeneralData().BasePath = m_dir.filePath("base");
    SetLogBaseFolder(m_dir.filePath("logs"));
    // The same password the base fixture stores for the machine, here scrambled and under the
    // current user.
    WriteReg(TRegistryRoot::HKEY_CURRENT_USER, QStringLiteral("Design"), ScramblePassword(QStringLiteral("Clear-9")));
    m_clock.SetNow(EncodeDate(2021, 3, 5) + EncodeTime(14, 7, 0, 0));
    FormatSettings().ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    FormatSettings().DateSeparator = QLatin1Char('.');
}

void OpenDbFixture::TearDown()
{
    dm.reset();
    work.reset();
    SetLogBaseFolder(QString());
    DbModuleFixture::TearDown();
}

void OpenDbFixture::Open(const QString &CheckType)
{
    // The old module goes first, as it was opened on the record replaced in the next line.
    dm.reset();
    work = std::make_unique<TInfoRecord>(CheckType);
    dm = std::make_unique<TDM1>();
    dm->AppTitle = QStringLiteral("DAVIdidi");
    ASSERT_TRUE(dm->OpenDatabase(*work, CheckType));
    dm->SaveNewWithoutAsking = true;
    GeneralData().DBOpen = true;
    boxes.Clear();
}

int OpenDbFixture::StoreExam(const QString &Name, const QString &CName, TDateTime BDate, const QString &Sex)
{
    // The clock moves on one minute per stored examination, so creation times differ: the first
    // after SetUp falls on 14:08.
    m_clock.Advance(60000);
    TInfoRecord r(dm->DBProcess.CheckType);
    r.Patient.Name = Name;
    r.Patient.CName = CName;
    r.Patient.BDate = BDate;
    r.Patient.Sex = Sex;
    EXPECT_TRUE(dm->WriteInDB(r, 1)) << boxes.Texts().join('|').toStdString();
    // The number is read from the record after the write, since this function sets none itself.
    return r.Patient.PatNo;
}

int OpenDbFixture::StorePatient(const QString &Name, const QString &CName, TDateTime BDate, const QString &Sex)
{
    m_clock.Advance(60000);
    TInfoRecord r(dm->DBProcess.CheckType);
    r.Patient.Name = Name;
    r.Patient.CName = CName;
    r.Patient.BDate = BDate;
    r.Patient.Sex = Sex;
    EXPECT_TRUE(dm->WriteInDBPat(r)) << boxes.Texts().join('|').toStdString();
    return r.Patient.PatNo;
}

int OpenDbFixture::AddForeignExam(int PatNo, const QString &CheckType)
{
    EXPECT_TRUE(dm->tbPatients.Locate(QStringLiteral("PatNo"), {PatNo}));
    TTable &e = dm->tbExamins;
    e.Append();
    e.FieldByName(QStringLiteral("PatNo"))->SetAsInteger(PatNo);
    e.FieldByName(QStringLiteral("CheckType"))->SetAsString(CheckType);
    e.Post();
    // The table assigns CheckNo, so it is read after Post.
    return e.FieldByName(QStringLiteral("CheckNo"))->AsInteger();
}

QString OpenDbFixture::CurrentName() const
{
    return dm->tbPatients.HasCurrentRow() ? dm->tbPatients.FieldByName(QStringLiteral("Name"))->AsString() : QString();
}
