// The examination record base against real table files made from the catalogue.
#include "records/exam/siro_data.h"
#include "records/operators/current_user.h"
#include "records/print/print_header.h"

#include "records/catalogue/prototype_database.h"
#include "records/catalogue/table_catalogue.h"

#include "common/config/general_data.h"
#include "common/ini/ext_inifile.h"
#include "common/testkit/config_ini_scope.h"
#include "common/xml/xml_document.h"
#include "platform/clock/clock.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "platform/testkit/files.h"
#include "platform/ui/message_dialogs.h"
#include "records/testkit/catalogue_variant.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

// Default alias for OpenTable. SetUp ties it to the "Redivedi" folder, and tests that need a
// second database pass their own alias.
const QString kAlias = QStringLiteral("REDIVEDI");

// 5 March 2021, 14:07:00.
TDateTime ExamTime()
{
    // A TDateTime counts days, with the time of day as the fraction, so date and time are simply
    // added. The same rule explains the offsets used below: 1.0 / 1440 is one minute, 5.0 / 86400
    // is five seconds and + 3 is three days.
    return EncodeDate(2021, 3, 5) + EncodeTime(14, 7, 0, 0);
}

// Turns Qt text into something gtest can stream into a failure message or print in a comparison.
std::string Std(const QString &text)
{
    return text.toStdString();
}

// A temporary database folder with the catalogue's patient and examination tables, a
// configuration of our own, a fixed clock and a known operator.
class SiroDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, but TearDown still runs, so
        // TearDown has to cope with members that were not yet set.
        ASSERT_TRUE(m_dir.isValid());
        // The clock is set before a test makes its first record, because a new record takes its
        // creation and change dates from the current time.
        m_clock.SetNow(ExamTime());
        // The scope puts an ini file in the temporary folder in the place of the global one. The
        // plain pointer is taken from the scope and is meant for use until TearDown resets it.
        m_sysIni = &m_sysScope.emplace(&TGeneralData::SysIni, m_dir.filePath(QStringLiteral("diroduro.ini"))).Ini();
        m_progIni = &m_progScope.emplace(&TGeneralData::ProgIni, m_dir.filePath(QStringLiteral("davididi.ini"))).Ini();
        // GeneralData() is shared by the whole process, so the old path is kept here and put back
        // in TearDown. Without that, later tests would look into a folder that no longer exists.
        m_savedBase = GeneralData().BasePath;
        GeneralData().BasePath = m_dir.path();
        // Written after BasePath points here and before the user scope is made, so that the
        // operator is found when the scope looks for one. Tests rely on the name "Anna Berg" and
        // the short sign "AB".
        WriteBytes(m_dir.filePath(QStringLiteral("users.ini")), "[Current]\nShort=AB\nDesc=Anna Berg\n");
        m_users = std::make_unique<TCurrentUserScope>();
        m_db = MakeFolder(QStringLiteral("Redivedi"), kAlias);
        // The tables are made from the folder path, not through the alias, and must exist before
        // OpenTable is called for them.
        CreateCatalogueTable(m_db, QStringLiteral("PATIENTS.DB"));
        CreateCatalogueTable(m_db, QStringLiteral("EXAMINS.DB"));
    }

    // Undoes SetUp: the user scope goes first, while the base path it was made under still holds,
    // then the path and the two ini scopes are put back.
    void TearDown() override
    {
        m_users.reset();
        GeneralData().BasePath = m_savedBase;
        m_sysScope.reset();
        m_progScope.reset();
    }

    // Makes a database folder and names it in the session. Callers use the returned path to create
    // tables and the alias to open them, so both refer to the same place.
    QString MakeFolder(const QString &name, const QString &alias)
    {
        const QString folder = m_dir.filePath(name);
        QDir().mkpath(folder);
        m_session.SetAliasPath(alias, folder);
        return folder;
    }

    // Gives the caller an open table with a cursor and edit state of its own. Tests reset one
    // table and open another on the same file to check what was stored rather than what the first
    // object still holds.
    std::unique_ptr<TTable> OpenTable(const QString &name, const QString &alias = kAlias)
    {
        auto table = std::make_unique<TTable>(&m_session);
        table->SetDatabaseName(alias);
        table->SetTableName(name);
        table->Open();
        return table;
    }

    // Drops fields from a table definition to imitate an older table. Names are compared with
    // their case, and a name that matches no field removes nothing, so a misspelt name would leave
    // the full structure in place.
    static void Without(TFieldDefs &fields, const QStringList &names)
    {
        fields.removeIf([&](const TFieldDef &field) { return names.contains(field.Name); });
    }

    // Takes effect for what is read afterwards, so a test calls it before making the record, or
    // before the call that reads the setting.
    void SetSysValue(const QString &section, const QString &key, const QString &value)
    {
        m_sysIni->WriteString(section, key, value);
    }

    // Declared first and therefore destroyed last: the folder is removed after the session and the
    // other members below are gone.
    QTemporaryDir m_dir;
    TSession m_session;
    QString m_db;
    TTestClock m_clock;
    // Must stay below m_clock, which it refers to. Members are built in this order and destroyed
    // in reverse, so the scope lets go of the clock before the clock ends.
    TScopedClock m_clockScope{m_clock};
    // Optional, because the scope can be built only once the folder path is known, and because
    // TearDown has to end it at a chosen moment.
    std::optional<TScopedConfigIni> m_sysScope;
    std::optional<TScopedConfigIni> m_progScope;
    TExtInifile *m_sysIni = nullptr;
    TExtInifile *m_progIni = nullptr;
    QString m_savedBase;
    std::unique_ptr<TCurrentUserScope> m_users;
};

// A complete patient who has no number yet. PatNo, Notice and Breed are left at their defaults,
// and tests that need a stored patient set PatNo themselves or write the row.
TPatient SmithAnna()
{
    TPatient p;
    p.Name = QStringLiteral("Smith");
    p.CName = QStringLiteral("Anna");
    p.BDate = EncodeDate(1990, 3, 12);
    p.PatKey = QStringLiteral("K-1001");
    p.Assurance = QStringLiteral("AOK");
    p.Sex = QStringLiteral("F");
    return p;
}

// Appends a patient row written by the record; its PatNo comes back in the record.
bool AppendPatient(TTable &patients, TSIROdata &record)
{
    // WritePatient fills the row that Append has opened and posts it. Without the Append it would
    // write to the current row, which is how the round trip test below rewrites its row without
    // adding a second one.
    patients.Append();
    return record.WritePatient(patients);
}

// Notice and breed share one column, and a sex that is not given has one form in the record and
// another in the table. Both conversions are followed through a write, a load and a second write.
TEST_F(SiroDataTest, PatientRoundTripKeepsBreedAsLastNoticeLineAndUnknownSexAsQuestionMark)
{
    auto patients = OpenTable(QStringLiteral("PATIENTS.DB"));
    TSIROdata written;
    written.Patient = SmithAnna();
    // A single space stands for "not given" in the record. The row stores "?" instead, and a load
    // turns that back into a space.
    written.Patient.Sex = QStringLiteral(" ");
    written.Patient.Notice = QStringLiteral("Myopia since 2001");
    written.Patient.Breed = QStringLiteral("Beagle");
    ASSERT_TRUE(AppendPatient(*patients, written)) << Std(written.LastError);

    EXPECT_EQ(written.Patient.PatNo, 1);
    EXPECT_EQ(written.Patient.Sex, QStringLiteral("?")); // the record follows the row
    // Holds because the write also refreshes the saved copy, including the changed sex. Otherwise
    // the user would be asked about a change nobody made.
    EXPECT_FALSE(written.PatientChanged());
    // The breed follows the notice as a line of its own, after CR LF and with the prefix
    // "F=BREED:".
    EXPECT_EQ(patients->FieldByName(QStringLiteral("Notice"))->AsString(),
              QStringLiteral("Myopia since 2001\r\nF=BREED:Beagle"));
    EXPECT_EQ(patients->FieldByName(QStringLiteral("Sex"))->AsString(), QStringLiteral("?"));
    EXPECT_EQ(patients->FieldByName(QStringLiteral("Version"))->AsString(), QStringLiteral("3.0"));

    // A fresh table sees what reached the file.
    patients.reset();
    auto again = OpenTable(QStringLiteral("PATIENTS.DB"));
    TSIROdata loaded;
    ASSERT_TRUE(loaded.LoadPatient(*again)) << Std(loaded.LastError);
    const TPatient &p = loaded.Patient;
    EXPECT_EQ(p.PatNo, 1);
    EXPECT_EQ(p.Name, QStringLiteral("Smith"));
    EXPECT_EQ(p.CName, QStringLiteral("Anna"));
    EXPECT_EQ(p.BDate, EncodeDate(1990, 3, 12));
    EXPECT_EQ(p.PatKey, QStringLiteral("K-1001"));
    EXPECT_EQ(p.Assurance, QStringLiteral("AOK"));
    // The loaded record has a space where the record that wrote the row has "?", so the two differ
    // in this field although they describe the same row.
    EXPECT_EQ(p.Sex, QStringLiteral(" "));
    EXPECT_EQ(p.Notice, QStringLiteral("Myopia since 2001"));
    EXPECT_EQ(p.Breed, QStringLiteral("Beagle"));
    EXPECT_EQ(loaded.PatientVersion, QStringLiteral("3.0"));
    EXPECT_FALSE(loaded.PatientChanged());

    // Written back unchanged, the row keeps the same two lines.
    ASSERT_TRUE(loaded.WritePatient(*again));
    EXPECT_EQ(again->FieldByName(QStringLiteral("Notice"))->AsString(),
              QStringLiteral("Myopia since 2001\r\nF=BREED:Beagle"));
    // Still one row: writing to a table that is not in insert state changes the current row.
    EXPECT_EQ(again->RecordCount(), 1);
}

// Each stored text is split into lines, the first breed line is taken out, and the rest is joined
// again to form the notice.
TEST_F(SiroDataTest, LoadPatientTakesTheBreedLineOutOfTheNotice)
{
    // Stored goes into the Notice column as it is; Notice and Breed are the two parts expected
    // after the load.
    struct Case
    {
        QString Stored;
        QString Notice;
        QString Breed;
    };
    // The remaining lines are joined with a single line feed whatever separated them before, so
    // "first", breed, "third" gives "first\nthird". In the third case a lone CR ends the breed
    // "One", and the second breed line stays in the notice as ordinary text. A line end after the
    // last line is dropped.
    const Case cases[] = {
        {QStringLiteral("first\r\nF=BREED:Labrador\r\nthird"), QStringLiteral("first\nthird"),
         QStringLiteral("Labrador")},
        // Up to 30 characters of the breed.
        {QStringLiteral("F=BREED:") + QString(40, QLatin1Char('x')), QString(), QString(30, QLatin1Char('x'))},
        // Only the first breed line counts; lines in any line-end convention.
        {QStringLiteral("a\nF=BREED:One\rF=BREED:Two"), QStringLiteral("a\nF=BREED:Two"), QStringLiteral("One")},
        {QStringLiteral("no breed here\r\n"), QStringLiteral("no breed here"), QString()},
    };
    auto patients = OpenTable(QStringLiteral("PATIENTS.DB"));
    for (const Case &c : cases) {
        // The posted row stays the current one, so the load below reads the row of this case and
        // not the first row of the table.
        patients->Append();
        patients->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Rex"));
        patients->FieldByName(QStringLiteral("Notice"))->SetAsString(c.Stored);
        patients->Post();
        // A new record for each case, so a breed or notice from the case before cannot hide a
        // missing value.
        TSIROdata record;
        ASSERT_TRUE(record.LoadPatient(*patients));
        EXPECT_EQ(record.Patient.Notice, c.Notice) << Std(c.Stored);
        EXPECT_EQ(record.Patient.Breed, c.Breed) << Std(c.Stored);
        EXPECT_EQ(record.Patient.Sex, QStringLiteral(" ")) << "an empty sex loads as not given";
    }
}

// A table without rows is a normal result that gives a blank patient. A closed table is an error
// that also gives a blank patient but returns false and leaves a text.
TEST_F(SiroDataTest, LoadPatientOfAnEmptyOrClosedTable)
{
    auto patients = OpenTable(QStringLiteral("PATIENTS.DB"));
    TSIROdata record;
    record.Patient = SmithAnna();
    // The record held a patient before the load, so the checks below show that the old data is
    // cleared and not merely left alone.
    ASSERT_TRUE(record.LoadPatient(*patients));
    EXPECT_TRUE(record.IsPatientEmpty());
    // The default of a blank patient is "M", unlike the space that a stored row with an empty sex
    // gives.
    EXPECT_EQ(record.Patient.Sex, QStringLiteral("M"));
    // The saved copy is cleared as well, so the comparison for changes starts from the blank
    // patient.
    EXPECT_EQ(record.SavedPatient.Name, QString());

    // A closed table is a failure, not an empty one.
    patients->Close();
    // Filled again to show that the failing path clears the patient too and does not leave the
    // previous one on screen as if it had been loaded.
    record.Patient = SmithAnna();
    EXPECT_FALSE(record.LoadPatient(*patients));
    EXPECT_TRUE(record.IsPatientEmpty());
    // Taking the text also empties LastError, so one failure is reported once.
    const QString error = record.TakeLastError();
    EXPECT_TRUE(error.startsWith(QStringLiteral("Load Patient: "))) << Std(error);
    EXPECT_TRUE(record.LastError.isEmpty());
}

// Tables from before the Version field must still be written and read. Writing works without the
// column, and loading reports version "0".
TEST_F(SiroDataTest, RowVersionsAreZeroForTablesWithoutVersionField)
{
    const QString old = MakeFolder(QStringLiteral("Old"), QStringLiteral("OLD"));
    CreateCatalogueVariant(old, QStringLiteral("PATIENTS.DB"),
                           [](TFieldDefs &f) { Without(f, {QStringLiteral("Version")}); });
    CreateCatalogueVariant(old, QStringLiteral("EXAMINS.DB"),
                           [](TFieldDefs &f) { Without(f, {QStringLiteral("Version")}); });
    auto patients = OpenTable(QStringLiteral("PATIENTS.DB"), QStringLiteral("OLD"));
    auto examins = OpenTable(QStringLiteral("EXAMINS.DB"), QStringLiteral("OLD"));

    TSIROdata record;
    // A new record already carries "3.0", so the "0" found after loading must come from the load
    // itself.
    EXPECT_EQ(record.PatientVersion, QStringLiteral("3.0"));
    EXPECT_EQ(record.ExamVersion, QStringLiteral("3.0"));
    record.Patient = SmithAnna();
    ASSERT_TRUE(AppendPatient(*patients, record)) << Std(record.LastError);
    examins->Append();
    ASSERT_TRUE(record.StoreExam(*examins)) << Std(record.LastError);

    // Loaded into a fresh record, since the one that wrote the rows could still hold values from
    // writing.
    TSIROdata loaded;
    ASSERT_TRUE(loaded.LoadPatient(*patients));
    ASSERT_TRUE(loaded.LoadExam(*examins));
    EXPECT_EQ(loaded.PatientVersion, QStringLiteral("0"));
    EXPECT_EQ(loaded.ExamVersion, QStringLiteral("0"));
}

// Takes a stored patient, changes one field at a time and checks whether the record notices. The
// first check date is left out of the comparison.
TEST_F(SiroDataTest, PatientChangedComparesEverythingButFirstCheck)
{
    struct Case
    {
        const char *What;
        std::function<void(TPatient &)> Change;
        bool Changed;
    };
    const Case cases[] = {
        {"nothing", [](TPatient &) {}, false},
        {"first check", [](TPatient &p) { p.FirstCheck = QStringLiteral("01/01/2020"); }, false},
        {"not stored", [](TPatient &p) { p.PatNo = 0; }, true},
        {"name", [](TPatient &p) { p.Name = QStringLiteral("Smyth"); }, true},
        {"first name", [](TPatient &p) { p.CName = QStringLiteral("Ann"); }, true},
        {"notice", [](TPatient &p) { p.Notice = QStringLiteral("x"); }, true},
        {"sex", [](TPatient &p) { p.Sex = QStringLiteral("M"); }, true},
        {"key", [](TPatient &p) { p.PatKey = QStringLiteral("K-2"); }, true},
        {"insurance", [](TPatient &p) { p.Assurance = QStringLiteral("TK"); }, true},
        {"breed", [](TPatient &p) { p.Breed = QStringLiteral("Pug"); }, true},
        {"birth date moved", [](TPatient &p) { p.BDate += 1; }, true},
        {"birth date removed", [](TPatient &p) { p.BDate = 0; }, true},
    };
    for (const Case &c : cases) {
        TSIROdata record;
        record.Patient = SmithAnna();
        // A patient number of 0 counts as changed by itself, as the "not stored" case shows. A
        // real number is needed here, or the other cases would pass for the wrong reason.
        record.Patient.PatNo = 7;
        // SavedPatient is what PatientChanged compares with, so it has to be copied before the
        // case makes its change.
        record.SavedPatient = record.Patient;
        c.Change(record.Patient);
        EXPECT_EQ(record.PatientChanged(), c.Changed) << c.What;
    }

    // Two birth dates that are both "not set" do not differ.
    TSIROdata record;
    record.Patient = SmithAnna();
    record.Patient.PatNo = 7;
    // Birth dates 0 and 1 both mean "not set", so going from 0 to 1 is no change. The value 2 is
    // the first that counts as a date, so going from 0 to 2 is one.
    record.Patient.BDate = 0;
    record.SavedPatient = record.Patient;
    record.Patient.BDate = 1;
    EXPECT_FALSE(record.PatientChanged());
    record.Patient.BDate = 2;
    EXPECT_TRUE(record.PatientChanged());
}

// Covers the three ways through UpdatePatient: nothing changed, change refused and change
// accepted. It returns true in all three, so a refusal is not reported as a failure.
TEST_F(SiroDataTest, UpdatePatientAsksOnlyForChangesAndRestoresOnNo)
{
    auto patients = OpenTable(QStringLiteral("PATIENTS.DB"));
    TSIROdata record;
    record.Patient = SmithAnna();
    ASSERT_TRUE(AppendPatient(*patients, record));

    {
        // The responder answers message dialogs from the list and records their texts. The answer
        // is prepared here although none is expected to be used.
        TRecordingResponder responder({mrYes});
        EXPECT_TRUE(record.UpdatePatient(*patients));
        EXPECT_TRUE(responder.Texts().isEmpty()) << "nothing changed, nothing asked";
    }
    {
        // Two answers in the order of the dialogs: No to the question, then Ok to the message that
        // the data was restored.
        TRecordingResponder responder({mrNo, mrOk});
        record.Patient.Name = QStringLiteral("Jones");
        EXPECT_TRUE(record.UpdatePatient(*patients));
        EXPECT_EQ(responder.Texts(), QStringList({QStringLiteral("Patient data changed - update?"),
                                                  QStringLiteral("Patient data restored")}));
        // A refusal copies the saved patient back into the record and leaves the row as it was.
        EXPECT_EQ(record.Patient.Name, QStringLiteral("Smith"));
        EXPECT_EQ(patients->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Smith"));
    }
    {
        TRecordingResponder responder({mrYes});
        // The refusal above brought back "Smith", so the same name is a new change and leads to a
        // new question.
        record.Patient.Name = QStringLiteral("Jones");
        EXPECT_TRUE(record.UpdatePatient(*patients));
        EXPECT_EQ(responder.Texts(), QStringList({QStringLiteral("Patient data changed - update?")}));
        EXPECT_EQ(patients->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Jones"));
        EXPECT_FALSE(record.PatientChanged());
    }
    // Updating edits the existing row; no second one is added.
    EXPECT_EQ(patients->RecordCount(), 1);
}

// Clinic and address share one column, and the operator's short sign is not stored, so the loaded
// record is not in all points equal to the written one.
TEST_F(SiroDataTest, ExaminationRoundTripSplitsClinicAndWritesNoShortSign)
{
    auto examins = OpenTable(QStringLiteral("EXAMINS.DB"));
    TSIROdata written;
    // Both come from the users.ini that SetUp wrote; the record picks them up when it is made.
    EXPECT_EQ(written.Operator, QStringLiteral("Anna Berg"));
    EXPECT_EQ(written.OperatorShort, QStringLiteral("AB"));
    // Seconds and milliseconds are set on purpose: the comparison after loading would show a date
    // that was rounded when it was stored.
    written.CreationDate = EncodeDate(2020, 11, 2) + EncodeTime(9, 30, 15, 250);
    written.Clinic = QStringLiteral("Eye Clinic");
    written.Address = QStringLiteral("Main St 1\r\n12345 Town");
    written.Comment = QStringLiteral("good fixation");
    written.Diagnosis = QStringLiteral("normal\r\nfindings");
    // The test clock advances in milliseconds, so this is one minute. StoreExam must stamp
    // ChangeDate with the time of storing, 14:08, and not with the 14:07 at which the record was
    // made.
    m_clock.Advance(60 * 1000);
    examins->Append();
    examins->FieldByName(QStringLiteral("PatNo"))->SetAsInteger(3);
    ASSERT_TRUE(written.StoreExam(*examins)) << Std(written.LastError);
    // The number is given by the table when the row is posted and is then copied into the record.
    EXPECT_EQ(written.CheckNo, 1);

    // The first line is the clinic; everything after the first CR LF is the address, which may
    // have several lines itself.
    EXPECT_EQ(examins->FieldByName(QStringLiteral("Clinic"))->AsString(),
              QStringLiteral("Eye Clinic\r\nMain St 1\r\n12345 Town"));
    EXPECT_EQ(examins->FieldByName(QStringLiteral("Operator"))->AsString(), QStringLiteral("Anna Berg"));
    EXPECT_EQ(examins->FieldByName(QStringLiteral("ChangeDate"))->AsDateTime(), ExamTime() + 1.0 / 1440);
    EXPECT_EQ(examins->FieldByName(QStringLiteral("Version"))->AsString(), QStringLiteral("3.0"));

    examins.reset();
    auto again = OpenTable(QStringLiteral("EXAMINS.DB"));
    TSIROdata loaded;
    ASSERT_TRUE(loaded.LoadExam(*again)) << Std(loaded.LastError);
    EXPECT_EQ(loaded.CheckNo, 1);
    EXPECT_EQ(loaded.CreationDate, written.CreationDate);
    EXPECT_EQ(loaded.ChangeDate, ExamTime() + 1.0 / 1440);
    EXPECT_EQ(loaded.Clinic, QStringLiteral("Eye Clinic"));
    EXPECT_EQ(loaded.Address, QStringLiteral("Main St 1\r\n12345 Town"));
    EXPECT_EQ(loaded.Comment, QStringLiteral("good fixation"));
    EXPECT_EQ(loaded.Diagnosis, QStringLiteral("normal\r\nfindings"));
    EXPECT_EQ(loaded.Operator, QStringLiteral("Anna Berg"));
    // With no short sign in the stored text, the load takes the first two characters of the name:
    // "Anna Berg" gives "An", although the operator's sign was "AB".
    EXPECT_EQ(loaded.OperatorShort, QStringLiteral("An"));
    EXPECT_EQ(loaded.ExamVersion, QStringLiteral("3.0"));
}

// Feeds raw column texts to the load to pin down where they are split, including texts that the
// record itself would not write.
TEST_F(SiroDataTest, LoadExamSplitsClinicAndOperatorTexts)
{
    struct Case
    {
        // Clinic and Op are the stored texts. The members ending in Out are what the record must
        // hold after the load.
        QString Clinic, ClinicOut, AddressOut;
        QString Op, OpOut, ShortOut;
    };
    const QString longName = QString(120, QLatin1Char('n'));
    // Only CR LF separates clinic and address, so "A\nB" stays whole, and a text that begins with
    // CR LF gives an empty clinic. For the operator, ": " separates sign and name; without it the
    // name is the whole text and its first two characters become the sign, as "Dr" from "Dr. Who".
    // Names are cut to 100 characters.
    const Case cases[] = {
        {QStringLiteral("Eye Clinic"), QStringLiteral("Eye Clinic"), QString(), QStringLiteral("AB: Anna Berg"),
         QStringLiteral("Anna Berg"), QStringLiteral("AB")},
        {QStringLiteral("A\nB"), QStringLiteral("A\nB"), QString(), QStringLiteral("Dr. Who"),
         QStringLiteral("Dr. Who"), QStringLiteral("Dr")},
        {QStringLiteral("\r\nonly address"), QString(), QStringLiteral("only address"),
         QStringLiteral("X: ") + longName, longName.left(100), QStringLiteral("X")},
    };
    auto examins = OpenTable(QStringLiteral("EXAMINS.DB"));
    for (const Case &c : cases) {
        examins->Append();
        examins->FieldByName(QStringLiteral("Clinic"))->SetAsString(c.Clinic);
        examins->FieldByName(QStringLiteral("Operator"))->SetAsString(c.Op);
        examins->Post();
        TSIROdata record;
        ASSERT_TRUE(record.LoadExam(*examins));
        EXPECT_EQ(record.Clinic, c.ClinicOut) << Std(c.Clinic);
        EXPECT_EQ(record.Address, c.AddressOut) << Std(c.Clinic);
        EXPECT_EQ(record.Operator, c.OpOut) << Std(c.Op);
        EXPECT_EQ(record.OperatorShort, c.ShortOut) << Std(c.Op);
    }
}

// A failed load must not leave half of an old examination behind, and a failed store must not
// leave an open row.
TEST_F(SiroDataTest, FailedExamRowOperationsKeepTheirTextAndLeaveANewHeader)
{
    auto examins = OpenTable(QStringLiteral("EXAMINS.DB"));
    examins->Close();
    TSIROdata record;
    // Clinic and number are changed first, so that the reset after the failed load can be seen.
    record.Clinic = QStringLiteral("changed");
    record.CheckNo = 9;
    EXPECT_FALSE(record.LoadExam(*examins));
    EXPECT_TRUE(record.TakeLastError().startsWith(QStringLiteral("Load Exam: ")));
    EXPECT_EQ(record.CheckNo, 0);
    // The header is set up again from the configuration, where no clinic was entered, so the
    // default text appears.
    EXPECT_EQ(record.Clinic, QStringLiteral("Enter Clinic ID"));

    // A store that fails cancels the row it was writing.
    const QString old = MakeFolder(QStringLiteral("Old"), QStringLiteral("OLD"));
    // StoreExam needs the Diagnosis field, so its absence makes the store fail while the appended
    // row is still open.
    CreateCatalogueVariant(old, QStringLiteral("EXAMINS.DB"),
                           [](TFieldDefs &f) { Without(f, {QStringLiteral("Diagnosis")}); });
    auto oldExamins = OpenTable(QStringLiteral("EXAMINS.DB"), QStringLiteral("OLD"));
    oldExamins->Append();
    EXPECT_FALSE(record.StoreExam(*oldExamins));
    EXPECT_TRUE(record.LastError.startsWith(QStringLiteral("Store Exam: "))) << Std(record.LastError);
    // Back in browse state with no row added. A row left in insert state could still be posted by
    // a later operation on the table.
    EXPECT_EQ(oldExamins->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(oldExamins->RecordCount(), 0);
}

// Clinic and address come from the system ini. Missing entries are filled with defaults and
// written back, so that a user finds them in the file to edit.
TEST_F(SiroDataTest, NewHeaderTakesClinicFromTheConfigurationAndWritesDefaultsBack)
{
    {
        // Making the record is enough to read the settings and to write the defaults; the block
        // ends its life before the settings are changed.
        TSIROdata record;
        EXPECT_EQ(record.Clinic, QStringLiteral("Enter Clinic ID"));
        EXPECT_EQ(record.Address, QStringLiteral("Enter your address!"));
        EXPECT_EQ(record.CreationDate, ExamTime());
        EXPECT_EQ(record.ChangeDate, ExamTime());
    }
    // Read with an empty default, so the text can come only from the file itself.
    EXPECT_EQ(m_sysIni->ReadString(QStringLiteral("Information"), QStringLiteral("Clinic"), QString()),
              QStringLiteral("Enter Clinic ID"));
    EXPECT_EQ(m_sysIni->ReadString(QStringLiteral("Information"), QStringLiteral("Address"), QString()),
              QStringLiteral("Enter your address!"));

    SetSysValue(QStringLiteral("Information"), QStringLiteral("Clinic"), QStringLiteral("Uni Eye Hospital"));
    SetSysValue(QStringLiteral("Information"), QStringLiteral("Address"), QStringLiteral("Ring 3"));
    TSIROdata record;
    // These values all differ from those of a new examination, so each check after ClearExamData
    // shows a real reset.
    record.CheckNo = 4;
    record.Stored = true;
    record.Modified = true;
    record.Comment = QStringLiteral("c");
    record.ExamVersion = QStringLiteral("0");
    // Resets the examination part and reads the clinic and address again from the configuration.
    record.ClearExamData();
    EXPECT_EQ(record.Clinic, QStringLiteral("Uni Eye Hospital"));
    EXPECT_EQ(record.Address, QStringLiteral("Ring 3"));
    EXPECT_EQ(record.CheckNo, 0);
    EXPECT_FALSE(record.Stored);
    EXPECT_FALSE(record.Modified);
    EXPECT_TRUE(record.Comment.isEmpty());
    EXPECT_EQ(record.ExamVersion, QStringLiteral("3.0"));
}

// Follows the flags through the life of a record: empty when made, loaded after ReadCheck and
// empty again after Clear.
TEST_F(SiroDataTest, ClearSetsTheEmptyFlagAndALoadClearsIt)
{
    auto examins = OpenTable(QStringLiteral("EXAMINS.DB"));
    TSIROdata record;
    EXPECT_TRUE(record.Empty);
    EXPECT_FALSE(record.Loaded);
    EXPECT_EQ(record.CheckType, QString());
    EXPECT_EQ(record.DataVersion, QStringLiteral("3.0"));
    EXPECT_EQ(record.GetCheckTableVersion(), QStringLiteral("1.6"));
    EXPECT_EQ(record.CheckIndex, -1);

    // Five seconds pass, so the load time can be told apart from the time at which the record was
    // made.
    m_clock.Advance(5000);
    // The table has no rows and the read still succeeds. In this class the call sets the flags and
    // the load time.
    ASSERT_TRUE(record.ReadCheck(*examins));
    EXPECT_TRUE(record.Stored);
    EXPECT_TRUE(record.Loaded);
    EXPECT_FALSE(record.Empty);
    EXPECT_EQ(record.LoadTime, ExamTime() + 5.0 / 86400);

    record.Patient = SmithAnna();
    record.LastError = QStringLiteral("old");
    // Clear goes further than ClearExamData: the patient, the load time and the last error text
    // are dropped as well.
    record.Clear();
    EXPECT_TRUE(record.Empty);
    EXPECT_FALSE(record.Loaded);
    EXPECT_FALSE(record.Stored);
    EXPECT_EQ(record.LoadTime, 0);
    EXPECT_TRUE(record.IsPatientEmpty());
    EXPECT_TRUE(record.LastError.isEmpty());
}

// The transfers: a source of an older version than the destination, copied along a reference
// row of the destination's structure.
class SiroTransferTest : public SiroDataTest
{
protected:
    // The base SetUp has to run first, since MakeFolder needs the temporary folder and the session
    // it prepares.
    void SetUp() override
    {
        SiroDataTest::SetUp();
        m_src = MakeFolder(QStringLiteral("Source"), QStringLiteral("SRC"));
        m_dst = MakeFolder(QStringLiteral("Dest"), QStringLiteral("DST"));
        m_ref = MakeFolder(QStringLiteral("Reference"), QStringLiteral("REF"));
        // Destination and reference get the full current structure. The source is left to the
        // tests, because its differing structure is what they examine.
        for (const char *name : {"PATIENTS.DB", "EXAMINS.DB", "Ruri.db"}) {
            CreateCatalogueTable(m_dst, QString::fromLatin1(name));
            CreateCatalogueTable(m_ref, QString::fromLatin1(name));
        }
    }

    QString m_src, m_dst, m_ref;
};

// A field that exists in the source is copied even if it is empty; a field the source lacks is
// taken from the reference row; the key is given by the destination.
TEST_F(SiroTransferTest, PatientFromAnOlderTableTakesTheReferenceValuesAndANewKey)
{
    CreateCatalogueVariant(m_src, QStringLiteral("PATIENTS.DB"), [](TFieldDefs &f) {
        Without(f, {QStringLiteral("Assurance"), QStringLiteral("Version")});
    });
    auto src = OpenTable(QStringLiteral("PATIENTS.DB"), QStringLiteral("SRC"));
    // Three rows, so that the copied one has number 3 in the source. The destination must number
    // it 1, which would not show if both numbers were equal.
    for (const char *name : {"First", "Second", "Third"}) {
        src->Append();
        src->FieldByName(QStringLiteral("Name"))->SetAsString(QString::fromLatin1(name));
        src->Post();
    }
    // The last posted row, "Third", is still the current one. It is edited here, and it is the row
    // the transfer copies.
    src->Edit();
    src->FieldByName(QStringLiteral("CName"))->SetAsString(QStringLiteral("Anna"));
    src->FieldByName(QStringLiteral("BDate"))->SetAsDateTime(EncodeDate(1990, 3, 12));
    src->FieldByName(QStringLiteral("Notice"))->SetAsString(QStringLiteral("line\r\nF=BREED:Pug"));
    src->Post();
    ASSERT_EQ(src->FieldByName(QStringLiteral("PatNo"))->AsInteger(), 3);

    auto ref = OpenTable(QStringLiteral("PATIENTS.DB"), QStringLiteral("REF"));
    // The values of the reference row occur nowhere in the source, so a check on the result tells
    // which of the two tables a field came from.
    ref->Append();
    ref->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("PROTOTYPE"));
    ref->FieldByName(QStringLiteral("Assurance"))->SetAsString(QStringLiteral("REF-INS"));
    ref->FieldByName(QStringLiteral("Version"))->SetAsString(QStringLiteral("9.9"));
    ref->FieldByName(QStringLiteral("PatKey"))->SetAsString(QStringLiteral("REF-KEY"));
    ref->Post();

    auto dst = OpenTable(QStringLiteral("PATIENTS.DB"), QStringLiteral("DST"));
    TSIROdata record;
    // The transfer fills a row that the caller has opened, so the Append has to come first.
    dst->Append();
    // A value no row can have, so the check shows that the transfer really set the number.
    int newPatNo = -1;
    ASSERT_TRUE(record.TransferPatient(*src, *dst, newPatNo, *ref)) << Std(record.LastError);
    EXPECT_EQ(newPatNo, 1) << "the destination numbers its own rows";

    dst.reset();
    auto check = OpenTable(QStringLiteral("PATIENTS.DB"), QStringLiteral("DST"));
    ASSERT_EQ(check->RecordCount(), 1);
    EXPECT_EQ(check->FieldByName(QStringLiteral("PatNo"))->AsInteger(), 1);
    EXPECT_EQ(check->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Third"));
    EXPECT_EQ(check->FieldByName(QStringLiteral("CName"))->AsString(), QStringLiteral("Anna"));
    EXPECT_EQ(check->FieldByName(QStringLiteral("BDate"))->AsDateTime(), EncodeDate(1990, 3, 12));
    EXPECT_EQ(check->FieldByName(QStringLiteral("Notice"))->AsString(), QStringLiteral("line\r\nF=BREED:Pug"));
    // Missing in the source: the reference's values.
    EXPECT_EQ(check->FieldByName(QStringLiteral("Assurance"))->AsString(), QStringLiteral("REF-INS"));
    // The reference's "9.9" and not the record's own "3.0": a transfer copies fields and does not
    // put its own version into the row.
    EXPECT_EQ(check->FieldByName(QStringLiteral("Version"))->AsString(), QStringLiteral("9.9"));
    // Present but empty in the source: empty, whatever the reference holds.
    EXPECT_TRUE(check->FieldByName(QStringLiteral("PatKey"))->IsNull());
}

// Same transfer, but with the row of the prototype database as reference.
TEST_F(SiroTransferTest, PatientAlongThePrototypeReferenceRow)
{
    const QString pro = m_dir.filePath(QStringLiteral("Redivedi.pro"));
    QString error;
    ASSERT_TRUE(EnsurePrototypeDatabase(pro, &error)) << Std(error);
    m_session.SetAliasPath(QStringLiteral("REDIVEDI_PRO"), pro);
    // The reference is only read during a transfer, so a read-only database must be enough.
    m_session.SetAliasReadOnly(QStringLiteral("REDIVEDI_PRO"), true);
    auto proto = OpenTable(QStringLiteral("PATIENTS.DB"), QStringLiteral("REDIVEDI_PRO"));
    // Moves the cursor to the row named "prototype" in whatever case it is written. The transfer
    // takes its reference values from the current row, so the table has to stand there.
    ASSERT_TRUE(proto->Locate(QStringLiteral("Name"), {QStringLiteral("prototype")}, TLocateOption::loCaseInsensitive));

    CreateCatalogueVariant(m_src, QStringLiteral("PATIENTS.DB"),
                           [](TFieldDefs &f) { Without(f, {QStringLiteral("Version")}); });
    auto src = OpenTable(QStringLiteral("PATIENTS.DB"), QStringLiteral("SRC"));
    TSIROdata record;
    record.Patient = SmithAnna();
    ASSERT_TRUE(AppendPatient(*src, record));

    auto dst = OpenTable(QStringLiteral("PATIENTS.DB"), QStringLiteral("DST"));
    dst->Append();
    int newPatNo = -1;
    ASSERT_TRUE(record.TransferPatient(*src, *dst, newPatNo, *proto)) << Std(record.LastError);
    EXPECT_EQ(newPatNo, 1);
    EXPECT_EQ(dst->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Smith"));
    EXPECT_EQ(dst->FieldByName(QStringLiteral("Assurance"))->AsString(), QStringLiteral("AOK"));
    // A field missing in the source takes the reference's value even when that is null.
    EXPECT_TRUE(dst->FieldByName(QStringLiteral("Version"))->IsNull()) << "the prototype row has no version";
}

// Fields with the same name but another type are not converted. The transfer stops with a text
// naming the field, and the destination stays as it was.
TEST_F(SiroTransferTest, FieldOfAnotherKindStopsTheCopyAndCancelsTheRow)
{
    CreateCatalogueVariant(m_src, QStringLiteral("PATIENTS.DB"), [](TFieldDefs &f) {
        for (TFieldDef &def : f)
            if (def.Name == QStringLiteral("PatKey")) {
                // The number 17 stored below could be written as text, yet the difference in type
                // alone is enough to refuse the copy.
                def.DataType = TFieldType::ftInteger;
                def.Size = 0;
            }
    });
    auto src = OpenTable(QStringLiteral("PATIENTS.DB"), QStringLiteral("SRC"));
    src->Append();
    src->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Smith"));
    src->FieldByName(QStringLiteral("PatKey"))->SetAsInteger(17);
    src->Post();
    auto ref = OpenTable(QStringLiteral("PATIENTS.DB"), QStringLiteral("REF"));
    auto dst = OpenTable(QStringLiteral("PATIENTS.DB"), QStringLiteral("DST"));

    TSIROdata record;
    dst->Append();
    int newPatNo = -1;
    EXPECT_FALSE(record.TransferPatient(*src, *dst, newPatNo, *ref));
    // PatKey is the seventh field of the patient table.
    EXPECT_EQ(record.TakeLastError(),
              QStringLiteral("Xfer Rec(D) Fld 6/PatKey: data type of field of source and reference differs"));
    // The caller's number keeps its old value on failure, so the return value has to be checked
    // before the number is used.
    EXPECT_EQ(newPatNo, -1);
    // The row opened by Append is cancelled, so nothing of the half-copied patient is left in the
    // table.
    EXPECT_EQ(dst->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(dst->RecordCount(), 0);
}

// An examination and its check rows are linked by CheckNo. The transfer of the examination gives a
// new number, and that number is handed on to the transfer of the check row.
TEST_F(SiroTransferTest, ExamAndCheckRowsTakeTheirNewKeys)
{
    CreateCatalogueVariant(m_src, QStringLiteral("EXAMINS.DB"),
                           [](TFieldDefs &f) { Without(f, {QStringLiteral("Version")}); });
    CreateCatalogueTable(m_src, QStringLiteral("Ruri.db"));
    auto src = OpenTable(QStringLiteral("EXAMINS.DB"), QStringLiteral("SRC"));
    // Four rows, so the current one has number 4 and a creation date three days after ExamTime().
    // The destination will number it 1.
    for (int i = 0; i < 4; ++i) {
        src->Append();
        src->FieldByName(QStringLiteral("PatNo"))->SetAsInteger(8);
        src->FieldByName(QStringLiteral("CheckType"))->SetAsString(QStringLiteral("RURI"));
        src->FieldByName(QStringLiteral("CreationDate"))->SetAsDateTime(ExamTime() + i);
        // The length is given explicitly because the data contains a zero byte; without it the
        // array would end after two bytes.
        src->FieldByName(QStringLiteral("DevDescr"))->SetAsBlob(QByteArray("\x01\x02\x00\x03", 4));
        src->Post();
    }
    auto srcChecks = OpenTable(QStringLiteral("Ruri.db"), QStringLiteral("SRC"));
    srcChecks->Append();
    // Refers to the fourth examination, the one copied below.
    srcChecks->FieldByName(QStringLiteral("CheckNo"))->SetAsInteger(4);
    srcChecks->FieldByName(QStringLiteral("CheckIdx"))->SetAsInteger(2);
    srcChecks->FieldByName(QStringLiteral("PlotLen"))->SetAsInteger(512);
    srcChecks->FieldByName(QStringLiteral("Plots"))->SetAsBlob(QByteArray(16, '\x7f'));
    srcChecks->Post();

    auto ref = OpenTable(QStringLiteral("EXAMINS.DB"), QStringLiteral("REF"));
    ref->Append();
    ref->FieldByName(QStringLiteral("CheckType"))->SetAsString(QStringLiteral("RURI"));
    ref->FieldByName(QStringLiteral("Version"))->SetAsString(QStringLiteral("2.5"));
    ref->Post();
    // Left without a row: the source has the same structure, so no field has to be filled from the
    // reference.
    auto refChecks = OpenTable(QStringLiteral("Ruri.db"), QStringLiteral("REF"));

    auto dst = OpenTable(QStringLiteral("EXAMINS.DB"), QStringLiteral("DST"));
    TSIROdata record;
    dst->Append();
    int newCheckNo = -1;
    // 21 is the patient's number in the destination and replaces the 8 of the source row. It has
    // to be known beforehand, so the patient is transferred before the examination.
    ASSERT_TRUE(record.TransferExam(*src, *dst, newCheckNo, 21, *ref)) << Std(record.LastError);
    EXPECT_EQ(newCheckNo, 1);
    EXPECT_EQ(dst->FieldByName(QStringLiteral("PatNo"))->AsInteger(), 21);
    EXPECT_EQ(dst->FieldByName(QStringLiteral("CreationDate"))->AsDateTime(), ExamTime() + 3);
    EXPECT_EQ(dst->FieldByName(QStringLiteral("DevDescr"))->AsBlob(), QByteArray("\x01\x02\x00\x03", 4));
    EXPECT_EQ(dst->FieldByName(QStringLiteral("Version"))->AsString(), QStringLiteral("2.5"));

    auto dstChecks = OpenTable(QStringLiteral("Ruri.db"), QStringLiteral("DST"));
    dstChecks->Append();
    // The new number from TransferExam takes the place of the 4 in the source, so the check row
    // belongs to the copied examination. Its index and data stay unchanged.
    ASSERT_TRUE(record.TransferCheck(*srcChecks, *dstChecks, newCheckNo, *refChecks)) << Std(record.LastError);
    dstChecks.reset();
    auto checks = OpenTable(QStringLiteral("Ruri.db"), QStringLiteral("DST"));
    ASSERT_EQ(checks->RecordCount(), 1);
    EXPECT_EQ(checks->FieldByName(QStringLiteral("CheckNo"))->AsInteger(), 1);
    EXPECT_EQ(checks->FieldByName(QStringLiteral("CheckIdx"))->AsInteger(), 2);
    EXPECT_EQ(checks->FieldByName(QStringLiteral("PlotLen"))->AsInteger(), 512);
    EXPECT_EQ(checks->FieldByName(QStringLiteral("Plots"))->AsBlob(), QByteArray(16, '\x7f'));
}

// The mask is plain text with codes of a dollar sign and a letter. Values put in for codes are
// adjusted so that they cannot add separators or folder marks to the file name.
TEST_F(SiroDataTest, PrintFileNamesFollowTheMaskCodes)
{
    // One setup and the file name it must give. A null Separator leaves the setting out, and "_"
    // then applies.
    struct Case
    {
        const char *Mask; // nullptr: no mask in the configuration
        const char *Separator;
        bool YearMode;
        QString Name, CName, PatKey;
        TDateTime BDate;
        QString Expected;
    };
    const TDateTime born = EncodeDate(1990, 3, 12);
    // A separator inside a value becomes "~", so the parts of the name can still be told apart:
    // "Smith_Jones" gives "Smith~Jones". Slashes and backslashes are replaced likewise. An unknown
    // code such as "$X" gives nothing, "$$" gives one dollar sign, and a single one at the end
    // stays. In "$$$B" the first two make "$" and the rest is the birth date. A birth date of 1.0
    // counts as not set and gives empty text.
    const Case cases[] = {
        {nullptr, nullptr, false, "Smith", "Anna", "", born, "Smith_Anna_20210305_1407"},
        {nullptr, nullptr, false, "Smith_Jones", "Anna", "", born, "Smith~Jones_Anna_20210305_1407"},
        {"$n-$f", "-", false, "Smith_Jones", "Anna-Lena", "", born, "Smith_Jones-Anna~Lena"},
        {"$N_$X_$", nullptr, false, "Smith", "Anna", "", born, "Smith__$"},
        {"$$$B.$I", nullptr, false, "Smith", "anna", "a_b", born, "$19900312.a~b"},
        {"$B|$B", nullptr, true, "Rex", "Owner", "", born, "1990|1990"},
        {"[$B]", nullptr, false, "Rex", "Owner", "", 1.0, "[]"},
        {"$P $C $D $T", nullptr, false, "Smith", "Anna", "", born, "42 ERG 20210305 1407"},
        {"$N_$F", nullptr, false, "../etc", "a\\b", "", born, "..~etc_a~b"},
        // The mask is upper-cased, the values are not.
        {"plain-$f", nullptr, false, "Smith", "anna", "", born, "PLAIN-anna"},
    };
    // One record per case, under the case's mask, separator and year mode.
    auto fileName = [&](const Case &c, bool Anonymous) {
        // Removes the mask and separator of the case before, and also the default mask that is
        // written back on use. Otherwise a case without a mask would not test the default.
        m_sysIni->EraseSection(QStringLiteral("PrintToCS"));
        if (c.Mask) SetSysValue(QStringLiteral("PrintToCS"), QStringLiteral("Mask"), QString::fromLatin1(c.Mask));
        if (c.Separator)
            SetSysValue(QStringLiteral("PrintToCS"), QStringLiteral("Sep"), QString::fromLatin1(c.Separator));
        // Written for each case, whether true or false, because this section is not erased. When
        // it is true, "$B" gives the year alone.
        m_progIni->WriteBool(QStringLiteral("Controls"), QStringLiteral("Animals"), c.YearMode);
        TSIROdata record;
        record.Patient.Name = c.Name;
        record.Patient.CName = c.CName;
        record.Patient.PatKey = c.PatKey;
        record.Patient.BDate = c.BDate;
        record.Patient.PatNo = 42;
        record.CheckClass = QStringLiteral("ERG");
        if (Anonymous) record.CreationDate = EncodeDate(2021, 3, 5) + EncodeTime(14, 7, 0, 0);
        return Std(record.BuildPrintFileName(Anonymous));
    };
    for (const Case &c : cases)
        EXPECT_EQ(fileName(c, false), Std(c.Expected)) << (c.Mask ? c.Mask : "default mask");
    // Anonymous: no name, identifier or patient number, the birth date as its year alone, as
    // on an anonymous page.
    const Case anonymous[] = {
        {"$N_$F_$B_$I_$P_$D_$T", nullptr, false, "Smith", "Anna", "ID-7", born, "*****_*****_1990_-_-_20210305_1407"},
        {"$B.$C", nullptr, true, "Rex", "Owner", "", born, "1990.ERG"},
        {"$N-$I-$B", "-", false, "Smith", "Anna", "ID-7", 1.0, "*****-~-"},
    };
    // The name parts become "*****", while identifier and patient number become "-". The separator
    // rule still applies after that: with "-" as separator the hidden identifier turns into "~",
    // and as the birth date is not set, "$N-$I-$B" gives "*****-~-".
    for (const Case &c : anonymous)
        EXPECT_EQ(fileName(c, true), Std(c.Expected)) << c.Mask;

    // The default mask stands in the configuration after its first use.
    m_sysIni->EraseSection(QStringLiteral("PrintToCS"));
    // Called for its effect on the configuration; the name it returns is not needed.
    TSIROdata().BuildPrintFileName();
    EXPECT_EQ(m_sysIni->ReadString(QStringLiteral("PrintToCS"), QStringLiteral("Mask"), QString()),
              QStringLiteral("$N_$F_$D_$T"));
}

// The name, the birth date and the age are put together from flags, and a part without data is
// left out together with its punctuation.
TEST_F(SiroDataTest, PatientNameAndLine)
{
    TSIROdata record;
    record.Patient = SmithAnna();
    // The flag decides whether the second name is shown as a first name or as that of the owner.
    EXPECT_EQ(record.GetPatientName(false), QStringLiteral("Smith, Anna"));
    EXPECT_EQ(record.GetPatientName(true), QStringLiteral("Smith, Owner: Anna"));
    // Born 12 March 1990, seen 5 March 2021: 30 years.
    EXPECT_EQ(record.GetPatientLine(true, true, false), QStringLiteral("Smith, Anna, 12/03/1990 (Age: 30)"));
    EXPECT_EQ(record.GetPatientLine(true, false, false), QStringLiteral("Smith, Anna, 12/03/1990"));
    EXPECT_EQ(record.GetPatientLine(false, true, true), QStringLiteral("Smith, Owner: Anna (Age: 30)"));

    // From 1 February to 5 March 2021 there are 27 days left in February and 5 in March, so 32
    // days. For so young a patient the age is given in days, not as 0 years.
    record.Patient.BDate = EncodeDate(2021, 2, 1);
    EXPECT_EQ(record.GetPatientLine(false, true, false), QStringLiteral("Smith, Anna (Age: 32 days)"));

    // Without a first name the name stands alone; without a birth date there is no age.
    record.Patient.CName.clear();
    record.Patient.BDate = 1;
    EXPECT_EQ(record.GetPatientName(true), QStringLiteral("Smith"));
    EXPECT_EQ(record.GetPatientLine(true, true, false), QStringLiteral("Smith"));
    // TDateTime counts from 30 December 1899, so this is day 2, the first date after the values 0
    // and 1 that mean "not set".
    record.Patient.BDate = EncodeDate(1900, 1, 1);
    EXPECT_EQ(record.GetPatientLine(true, false, false), QStringLiteral("Smith, 01/01/1900"));
}

// The header gathers data from the patient, the examination and the parameters found by name. Its
// flag switches to the owner form of the name and adds the breed.
TEST_F(SiroDataTest, PrintHeaderTakesPatientExaminationAndParameters)
{
    TSIROdata record;
    record.Patient = SmithAnna();
    record.Patient.Notice = QStringLiteral("notice");
    record.Patient.Breed = QStringLiteral("Pug");
    record.Diagnosis = QStringLiteral("diag");
    record.SetPatParam(QStringLiteral("Electrodes"), QStringLiteral("DTL"), 2);
    record.SetPatParam(QStringLiteral("Pupilsize"), QStringLiteral("7 mm"), 2);
    record.SetPatParam(QStringLiteral("Dilated"), QStringLiteral("Yes"), 2);

    TPrintHeader header;
    record.FillPrintHeader(header, false);
    EXPECT_EQ(header.PatientName, QStringLiteral("Smith, Anna"));
    EXPECT_EQ(header.LastName, QStringLiteral("Smith"));
    EXPECT_EQ(header.FirstName, QStringLiteral("Anna"));
    EXPECT_EQ(header.BirthDate, EncodeDate(1990, 3, 12));
    EXPECT_EQ(header.Sex, QLatin1Char('F'));
    EXPECT_EQ(header.PatientId, QStringLiteral("K-1001"));
    EXPECT_EQ(header.Notice, QStringLiteral("notice"));
    // The record has a breed, but with the flag off the header leaves it blank.
    EXPECT_EQ(header.Breed, QString());
    EXPECT_EQ(header.ExamDate, ExamTime());
    EXPECT_EQ(header.OperatorName, QStringLiteral("Anna Berg"));
    EXPECT_EQ(header.Electrode, QStringLiteral("DTL"));
    EXPECT_EQ(header.PupilSize, QStringLiteral("7 mm dil."));
    EXPECT_EQ(header.Diagnosis, QStringLiteral("diag"));
    EXPECT_EQ(header.Clinic, QStringLiteral("Enter Clinic ID"));
    EXPECT_EQ(header.Address, QStringLiteral("Enter your address!"));

    // "Yes" adds "dil.", "No" adds "nondil." and other texts add nothing. A size is followed by a
    // space even if nothing comes after it, so "4" gives "4 ".
    const struct
    {
        const char *Size, *Dilated, *Expected;
    } pupils[] = {{"7 mm", "No", "7 mm nondil."}, {"", "Yes", "dil."}, {"4", "", "4 "}, {"", "maybe", ""}};
    for (const auto &p : pupils) {
        record.SetPatParamValue(QStringLiteral("Pupilsize"), QString::fromLatin1(p.Size));
        record.SetPatParamValue(QStringLiteral("Dilated"), QString::fromLatin1(p.Dilated));
        // The same header is filled again and again, so a text from the pair before would show up
        // if a field were not overwritten.
        record.FillPrintHeader(header, true);
        EXPECT_EQ(header.PupilSize, QString::fromLatin1(p.Expected)) << p.Size << "/" << p.Dilated;
    }
    // Checked on the header from the last pass, which was filled with the flag on.
    EXPECT_EQ(header.PatientName, QStringLiteral("Smith, Owner: Anna"));
    EXPECT_EQ(header.Breed, QStringLiteral("Pug"));

    // An empty text has no first character to take, so the header gets a space.
    record.Patient.Sex.clear();
    record.FillPrintHeader(header, false);
    EXPECT_EQ(header.Sex, QLatin1Char(' '));
}

// Parameters are spread over four sections with the same running number: PPN has the names, PPM
// the modes, PPD the defaults and PPV the values.
TEST_F(SiroDataTest, PatientParametersFromAnIniSource)
{
    TMemIniFile ini(m_dir.filePath(QStringLiteral("params.ini")));
    // The numbering has a gap at 3, and reading stops there, so "Dilated" under 4 is not taken.
    // Mode 9 is out of range and becomes 3. The second parameter has no value and takes its
    // default, "7 mm".
    ini.SetStrings({QStringLiteral("[PPN]"), QStringLiteral("1=Electrodes"), QStringLiteral("2=Pupilsize"),
                    QStringLiteral("4=Dilated"), QStringLiteral("[PPM]"), QStringLiteral("1=2"), QStringLiteral("2=9"),
                    QStringLiteral("4=1"), QStringLiteral("[PPD]"), QStringLiteral("1=DTL"), QStringLiteral("2=7 mm"),
                    QStringLiteral("[PPV]"), QStringLiteral("1=HK loop")});
    TSIROdata record;
    record.ReadPatParams(ini);
    EXPECT_EQ(record.ParamNames, QStringList({QStringLiteral("Electrodes"), QStringLiteral("Pupilsize")}));
    EXPECT_EQ(record.ParamModes, QList<uint8_t>({2, 3}));
    EXPECT_EQ(record.ParamDefaults, QStringList({QStringLiteral("DTL"), QStringLiteral("7 mm")}));
    EXPECT_EQ(record.ParamValues, QStringList({QStringLiteral("HK loop"), QStringLiteral("7 mm")}));
    // Of the modes 2 and 3 found here, both count as visible but only 2 as editable.
    EXPECT_EQ(record.CountEditablePatParams(), 1);
    EXPECT_EQ(record.CountVisiblePatParams(), 2);

    TMemIniFile empty(m_dir.filePath(QStringLiteral("none.ini")));
    // A source without parameters does not leave the list empty or keep the old one: it gives the
    // single entry "Electrodes" with mode 0, which counts as not visible.
    record.ReadPatParams(empty);
    EXPECT_EQ(record.ParamNames, QStringList({QStringLiteral("Electrodes")}));
    EXPECT_EQ(record.GetPatParamDefault(QStringLiteral("electrodes")), QStringLiteral("_$_"));
    EXPECT_EQ(record.GetPatParamMode(QStringLiteral("Electrodes")), 0);
    EXPECT_EQ(record.CountVisiblePatParams(), 0);
}

// Four parallel lists hold the names, modes, defaults and values. Lookup by name ignores case, and
// an entry has the same index in all four.
TEST_F(SiroDataTest, PatientParametersSetAndReset)
{
    TSIROdata record;
    record.SetPatParam(QStringLiteral("Electrodes"), QStringLiteral("DTL"), 2);
    record.SetPatParam(QStringLiteral("Eye"), QStringLiteral("OD"), 3);
    record.SetPatParamValue(QStringLiteral("EYE"), QStringLiteral("OS"));
    // Setting the value of an unknown name does nothing; new entries come from SetPatParam.
    // Reading such a name gives empty text and mode 0.
    record.SetPatParamValue(QStringLiteral("Unknown"), QStringLiteral("x"));
    EXPECT_EQ(record.ParamNames.size(), 2);
    EXPECT_EQ(record.GetPatParamValue(QStringLiteral("Eye")), QStringLiteral("OS"));
    EXPECT_EQ(record.GetPatParamDefault(QStringLiteral("Eye")), QStringLiteral("OD"));
    EXPECT_EQ(record.GetPatParamValue(QStringLiteral("Unknown")), QString());
    EXPECT_EQ(record.GetPatParamMode(QStringLiteral("Unknown")), 0);

    // Copies the defaults back into the values, so "OS" becomes "OD" again.
    record.ResetPatParamValues();
    EXPECT_EQ(record.GetPatParamValue(QStringLiteral("Eye")), QStringLiteral("OD"));

    // An existing name takes the new mode, default and value.
    record.SetPatParam(QStringLiteral("electrodes"), QStringLiteral("ERG-jet"), 1);
    EXPECT_EQ(record.ParamNames, QStringList({QStringLiteral("Electrodes"), QStringLiteral("Eye")}));
    EXPECT_EQ(record.GetPatParamMode(QStringLiteral("Electrodes")), 1);
    EXPECT_EQ(record.GetPatParamValue(QStringLiteral("Electrodes")), QStringLiteral("ERG-jet"));
    EXPECT_EQ(record.GetPatParamDefault(QStringLiteral("Electrodes")), QStringLiteral("ERG-jet"));
    // Mode 1 is not editable, and neither is the 3 of the other entry.
    EXPECT_EQ(record.CountEditablePatParams(), 0);

    // Lists that a caller left uneven are filled up, never read past.
    record.ParamNames.append(QStringLiteral("Loose"));
    EXPECT_EQ(record.GetPatParamMode(QStringLiteral("Loose")), 0);
    // Writing a value first fills the shorter lists up to the number of names, so all have three
    // entries afterwards.
    record.SetPatParamValue(QStringLiteral("Loose"), QStringLiteral("v"));
    EXPECT_EQ(record.GetPatParamValue(QStringLiteral("Loose")), QStringLiteral("v"));
    EXPECT_EQ(record.ParamModes.size(), 3);
    EXPECT_EQ(record.ParamDefaults.size(), 3);

    record.ClearPatParams();
    EXPECT_TRUE(record.ParamNames.isEmpty() && record.ParamModes.isEmpty() && record.ParamValues.isEmpty() &&
                record.ParamDefaults.isEmpty());
}

// Old sections must be replaced as a whole, since reading goes by running numbers and a leftover
// entry would be taken for a parameter.
TEST_F(SiroDataTest, PatientParametersToIniReplaceTheOldSections)
{
    TMemIniFile ini(m_dir.filePath(QStringLiteral("out.ini")));
    // Three old entries against two new ones: if the sections were only overwritten, "3=old" would
    // remain in each of them.
    for (const char *section : {"PPN", "PPM", "PPV", "PPD"})
        for (int n = 1; n <= 3; ++n)
            ini.WriteString(QString::fromLatin1(section), QString::number(n), QStringLiteral("old"));
    ini.WriteString(QStringLiteral("Other"), QStringLiteral("Key"), QStringLiteral("kept"));

    TSIROdata record;
    record.SetPatParam(QStringLiteral("Electrodes"), QStringLiteral("DTL"), 2);
    record.SetPatParam(QStringLiteral("Dilated"), QStringLiteral("Yes"), 3);
    record.SetPatParamValue(QStringLiteral("Dilated"), QStringLiteral("No"));
    record.WritePatParamsToIni(ini);

    QStringList lines;
    ini.GetStrings(lines);
    // Blank lines between sections are layout and not part of what is compared.
    lines.removeAll(QString());
    // The old sections stood before "[Other]" and the new ones come after it, which shows that
    // they were removed and written anew. The foreign section keeps its key.
    EXPECT_EQ(lines, QStringList({QStringLiteral("[Other]"), QStringLiteral("Key=kept"), QStringLiteral("[PPN]"),
                                  QStringLiteral("1=Electrodes"), QStringLiteral("2=Dilated"), QStringLiteral("[PPM]"),
                                  QStringLiteral("1=2"), QStringLiteral("2=3"), QStringLiteral("[PPV]"),
                                  QStringLiteral("1=DTL"), QStringLiteral("2=No"), QStringLiteral("[PPD]"),
                                  QStringLiteral("1=DTL"), QStringLiteral("2=Yes")}));

    // Reading back what was written must give the same four lists, so both directions agree on
    // section names and numbering.
    TSIROdata reread;
    reread.ReadPatParams(ini);
    EXPECT_EQ(reread.ParamNames, record.ParamNames);
    EXPECT_EQ(reread.ParamModes, record.ParamModes);
    EXPECT_EQ(reread.ParamValues, record.ParamValues);
    EXPECT_EQ(reread.ParamDefaults, record.ParamDefaults);
}

TEST_F(SiroDataTest, PatientParametersToXml)
{
    TSIROdata record;
    record.SetPatParam(QStringLiteral("Electrodes"), QStringLiteral("DTL"), 2);
    record.SetPatParam(QStringLiteral("Dilated"), QStringLiteral("Yes"), 3);
    record.SetPatParamValue(QStringLiteral("Dilated"), QStringLiteral("No"));

    TXmlDocument doc(QStringLiteral("Protocol"));
    TXmlElement root = doc.Root();
    record.WritePatParamsToXml(root);
    record.WritePatParamsToXml(root); // written again, not added to
    // The part after the first "?>" leaves out the XML declaration. Elements are numbered from 1,
    // as in the ini form, and Count tells a reader how many follow.
    EXPECT_EQ(QString::fromUtf8(doc.SaveToBytes()).section(QStringLiteral("?>"), 1),
              QStringLiteral("<Protocol><PatParams><Count>2</Count>"
                             "<Param1><Name>Electrodes</Name><Mode>2</Mode><Default>DTL</Default><Value>DTL</Value>"
                             "</Param1>"
                             "<Param2><Name>Dilated</Name><Mode>3</Mode><Default>Yes</Default><Value>No</Value>"
                             "</Param2></PatParams></Protocol>"));
}

// The plain record has no measurement of its own, so its stream and info methods do almost
// nothing. What they do leave behind is fixed here.
TEST_F(SiroDataTest, BaseStreamsAndCheckInfo)
{
    TSIROdata record;
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    buffer.write("abc");
    // The position is at 3 after the three bytes above. The call adds no data but sets the stream
    // back to its start.
    record.WriteDataStream(buffer);
    EXPECT_EQ(buffer.pos(), 0);
    // Moved away from the start again, so that the second call has something to set back.
    buffer.seek(2);
    record.WriteProtocolStream(buffer);
    EXPECT_EQ(buffer.pos(), 0);
    EXPECT_EQ(buffer.data(), QByteArray("abc"));

    auto patients = OpenTable(QStringLiteral("PATIENTS.DB"));
    auto examins = OpenTable(QStringLiteral("EXAMINS.DB"));
    // Starts with a line in it, so that the check for an empty list below means something.
    QStringList memo{QStringLiteral("old")};
    EXPECT_FALSE(record.HasCheckInfo(*patients, *examins, memo));
    // Succeeds although HasCheckInfo reports nothing to show; after the two calls the old line is
    // gone from the list.
    EXPECT_TRUE(record.ShowCheckInfo(*patients, *examins, memo));
    EXPECT_TRUE(memo.isEmpty());
    EXPECT_TRUE(record.GetExamCode().isEmpty());
}

// Taking over a patient also sets the saved copy. If only Patient were copied, the next update
// would ask about changes the user did not make.
TEST_F(SiroDataTest, AssignPatientCountsAsUnchanged)
{
    TSIROdata other;
    other.Patient = SmithAnna();
    // Needs a number other than 0, because a patient without one counts as changed.
    other.Patient.PatNo = 5;
    TSIROdata record;
    record.AssignPatient(other);
    EXPECT_EQ(record.GetPatNo(), 5);
    EXPECT_EQ(record.Patient.Name, QStringLiteral("Smith"));
    EXPECT_FALSE(record.PatientChanged());
}

} // namespace
