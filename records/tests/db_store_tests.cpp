// Storing and loading through the database module on temporary operator folders: examinations
// step by step, patients with their questions, the name search, the loads through a scripted
// load dialog, the cascading deletes, pictures, typical curves, the statistics and the check,
// and a process killed in the middle of a write.

#include "common/config/general_data.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/typcurve/ref_plot_data.h"
#include "platform/clock/clock.h"
#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "platform/registry/registry.h"
#include "platform/testkit/db_tables.h"
#include "platform/testkit/qstring_printer.h"
#include "platform/ui/message_dialogs.h"
#include "records/catalogue/table_catalogue.h"
#include "records/db/db_messages.h"
#include "records/db/dm1.h"
#include "records/db/load_chooser.h"
#include "records/exam/siro_data.h"
#include "records/passwd/password_scramble.h"
#include "records/testkit/db_module_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A record of the full-field kind: its step data is one text in "ProgFile".
class TStepRecord : public TSIROdata
{
public:
    // The check type is set before clearing. The call to Clear is qualified, since a virtual call
    // in a constructor would not reach a further derived class anyway.
    TStepRecord()
    {
        CheckType = QStringLiteral("RURI");
        TStepRecord::Clear();
    }
    QString StepText;
    bool FailWrite = false;
    QString FailReadOf;            // ReadCheck fails on the step with this text
    std::function<void()> OnWrite; // called as the step is written
    std::function<void()> OnRead;  // called as a step is read
    QStringList ReadSteps;

    // OnWrite runs before anything else, so a test can stop in the middle of the module's write. A
    // refusal comes next and touches no field. Otherwise the text is posted, and the base class
    // adds its part last.
    bool WriteCheck(TDataSet &Checks) override
    {
        if (OnWrite) OnWrite();
        if (FailWrite) {
            SetLastError(&Checks, QStringLiteral("Write check: refused"));
            return false;
        }
        try {
            Checks.Edit();
            Checks.FieldByName(QStringLiteral("ProgFile"))->SetAsString(StepText);
            Checks.Post();
        } catch (const Exception &e) {
            // A database error is turned into the record's last error and a false result, so the
            // module sees it the same way as the refusal above and can undo the step and report
            // the text.
            SetLastError(&Checks, QStringLiteral("Write check: ") + e.Message());
            return false;
        }
        return TSIROdata::WriteCheck(Checks);
    }
    // The text is taken over and listed in ReadSteps before the failure is tested. So ReadSteps
    // also contains the step that failed, and StepText has changed even though the result is
    // false. With FailReadOf empty no step is made to fail.
    bool ReadCheck(TDataSet &Checks) override
    {
        if (OnRead) OnRead();
        StepText = Checks.FieldByName(QStringLiteral("ProgFile"))->AsString();
        ReadSteps << StepText;
        if (!FailReadOf.isEmpty() && StepText == FailReadOf) {
            SetLastError(nullptr, QStringLiteral("Read check: damaged"));
            return false;
        }
        return TSIROdata::ReadCheck(Checks);
    }
};

// The load dialog as a test plays it: Script moves the module's tables and gives the result.
class TScriptedChooser : public TLoadChooser
{
public:
    std::function<int(TDM1 &, TLoadDialogMode)> Script;
    QList<TLoadDialogMode> Modes;
    bool Veterinary = false;

    // The mode is noted before the script runs, so a cancelled dialog is recorded too. Without a
    // script the answer is Cancel, which lets a test check that nothing is loaded.
    int Choose(TDM1 &Module, TLoadDialogMode Mode) override
    {
        Modes << Mode;
        return Script ? Script(Module, Mode) : int(mrCancel);
    }
    void SetVeterinaryMode(bool V) override { Veterinary = V; }
};

// Rows of a table file, read through a session of their own (another connection).
QList<QVariantMap> Rows(const QString &folder, const QString &table, const QString &order = QString())
{
    // The separate session shows what is in the table file, not what the module holds in its
    // buffers. If no order is given, the rows come as the table delivers them by default.
    TFolderTable peek(folder, table, order);
    TTable &t = *peek;
    QList<QVariantMap> rows;
    for (t.First(); !t.Eof(); t.Next()) {
        QVariantMap row;
        // Rows are maps from field name to value, so two lists taken at different times can be
        // compared as a whole to prove that a table did not change.
        for (int i = 0; i < t.FieldCount(); ++i)
            row.insert(t.Fields(i)->FieldName(), t.Fields(i)->Value());
        rows << row;
    }
    return rows;
}

QStringList Column(const QList<QVariantMap> &rows, const QString &field)
{
    // Picks one field of each row as text, which makes expectations short string lists. A
    // misspelled field name does not fail by itself: the map returns an invalid value and the text
    // is empty.
    QStringList values;
    for (const QVariantMap &row : rows)
        values << row.value(field).toString();
    return values;
}

// Fixture for storing and loading with a clock under control. The module is opened by the tests
// through Open and not in SetUp, so a test can choose the check type or open several times.
class StoreTest : public DbModuleFixture
{
protected:
    void SetUp() override
    {
        DbModuleFixture::SetUp();
        // The base and log folders are moved into the temporary folder, so the check log and the
        // exception log of a test are found there and do not mix with those of another run.
        GeneralData().BasePath = m_dir.filePath("base");
        SetLogBaseFolder(m_dir.filePath("logs"));
        WriteReg(TRegistryRoot::HKEY_CURRENT_USER, QStringLiteral("Design"),
                 ScramblePassword(QStringLiteral("Clear-9")));
        // The clock starts on 5 March 2021 at 14:07 and moves only when a test advances it. The
        // expected ages, first check dates and change times all rest on this.
        m_clock.SetNow(EncodeDate(2021, 3, 5) + EncodeTime(14, 7, 0, 0));
    }

    void TearDown() override
    {
        // The module goes first, while the folder with its tables still exists and the log folder
        // is still set. The base class cleans up last.
        dm.reset();
        SetLogBaseFolder(QString());
        DbModuleFixture::TearDown();
    }

    // The module open on the working database for the check type, with the boxes of a first
    // start answered and forgotten.
    void Open(const QString &checkType = QStringLiteral("RURI"))
    {
        // The old module is closed completely before the new one is created. A plain assignment
        // would construct the second while the first still had the tables open.
        dm.reset();
        dm = std::make_unique<TDM1>();
        dm->AppTitle = QStringLiteral("DAVIdidi");
        ASSERT_TRUE(dm->OpenDatabase(work, checkType));
        // New patients are stored without a question by default. Tests of the questions switch
        // this off after Open, since every call creates a new module and sets it again.
        dm->SaveNewWithoutAsking = true;
        boxes.Clear();
    }

    QString Images() const { return D + QStringLiteral("/Images"); }
    QList<QVariantMap> Table(const QString &name, const QString &order = QString()) const
    {
        return Rows(Work(), name, order);
    }

    // A new examination record of a patient; every record starts a minute after the last.
    void NewRecord(TStepRecord &r, const QString &name = QStringLiteral("Smith"),
                   const QString &cname = QStringLiteral("Anna"), TDateTime bdate = EncodeDate(1980, 5, 2),
                   const QString &sex = QStringLiteral("F"))
    {
        // The clock counts milliseconds, so 60000 is one minute: the first record of a test starts
        // at 14:08, the second at 14:09. It is advanced before Clear so that the record gets the
        // new time, and the fields are filled after Clear because it would wipe them.
        m_clock.Advance(60000);
        r.Clear();
        r.Patient.Name = name;
        r.Patient.CName = cname;
        r.Patient.BDate = bdate;
        r.Patient.Sex = sex;
        r.Operator = QStringLiteral("Anna Operator");
        r.OperatorShort = QStringLiteral("AO");
    }

    // Stores steps 1..n of a new examination.
    void StoreSteps(TStepRecord &r, int n)
    {
        // Step 1 creates the examination and the following ones are added to it, so they must be
        // stored in rising order. The ASSERT leaves only this helper; a caller goes on after a
        // failure, but the test is marked as failed.
        for (int step = 1; step <= n; ++step) {
            r.StepText = QStringLiteral("step %1").arg(step);
            ASSERT_TRUE(dm->WriteInDB(r, step)) << step << " " << boxes.Texts().join('|').toStdString();
        }
    }

    // Stands the module on the row of that key, as the load dialog leaves it.
    static int ChooseRows(TDM1 &m, int patNo, int checkNo)
    {
        // A row that is not found ends like a cancelled dialog, so a wrong number in a test shows
        // up as a failed load and not as the load of whatever row was current. With checkNo 0 only
        // the patient is located.
        if (!m.tbPatients.Locate(QStringLiteral("PatNo"), {patNo})) return mrCancel;
        if (checkNo > 0 && !m.tbExamins.Locate(QStringLiteral("CheckNo"), {checkNo})) return mrCancel;
        return mrOk;
    }

    // The member order matters here. The clock is declared before the scope that installs it and
    // the working record before the module that is opened with it. Members are destroyed in
    // reverse, so both outlive their users.
    TTestClock m_clock;
    TScopedClock m_clockScope{m_clock};
    TBoxes boxes{{mrYes}};
    TStepRecord work;
    std::unique_ptr<TDM1> dm;
};

TEST_F(StoreTest, ThreeStepExaminationIsOnePatientOneExaminationThreeSteps)
{
    Open();
    TStepRecord r;
    NewRecord(r);
    // Noted before storing, to be compared with the stored creation date. The clock does not move
    // during the three steps, so change date and last check equal the current time exactly.
    const TDateTime created = r.CreationDate;
    StoreSteps(r, 3);
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join('|').toStdString();
    EXPECT_EQ(r.CheckIndex, 3);
    EXPECT_EQ(dm->DBProcess.State, psPositioned);

    const auto patients = Table(QStringLiteral("PATIENTS.DB"));
    ASSERT_EQ(patients.size(), 1);
    const QVariantMap p = patients.first();
    EXPECT_EQ(p.value("PatNo").toInt(), 1);
    EXPECT_EQ(r.Patient.PatNo, 1);
    EXPECT_EQ(p.value("Name").toString(), QStringLiteral("Smith"));
    EXPECT_EQ(p.value("CName").toString(), QStringLiteral("Anna"));
    EXPECT_EQ(p.value("BDate").toDouble(), EncodeDate(1980, 5, 2));
    EXPECT_EQ(p.value("Sex").toString(), QStringLiteral("F"));
    EXPECT_EQ(p.value("Version").toString(), QStringLiteral("3.0"));
    // The current time is 14:08 on that day. FirstCheck must come back as the date without a
    // fraction, whereas LastCheck of the examination keeps the time.
    EXPECT_EQ(p.value("FirstCheck").toDouble(), EncodeDate(2021, 3, 5)) << "a date, to the day";

    const auto exams = Table(QStringLiteral("EXAMINS.DB"));
    ASSERT_EQ(exams.size(), 1);
    const QVariantMap e = exams.first();
    EXPECT_EQ(e.value("PatNo").toInt(), 1);
    EXPECT_EQ(e.value("CheckNo").toInt(), r.CheckNo);
    EXPECT_EQ(e.value("CheckType").toString(), QStringLiteral("RURI"));
    EXPECT_EQ(e.value("CreationDate").toDouble(), created);
    EXPECT_EQ(e.value("ChangeDate").toDouble(), m_clock.Now());
    EXPECT_EQ(e.value("LastCheck").toDouble(), m_clock.Now());
    EXPECT_EQ(e.value("Version").toString(), QStringLiteral("3.0"));
    // The short sign is stored with the name, so it comes back on loading.
    EXPECT_EQ(e.value("Operator").toString(), QStringLiteral("AO: Anna Operator"));

    const auto steps = Table(QStringLiteral("Ruri.db"), QStringLiteral("CheckIdx"));
    // The three rows share examination number 1 and differ in the index, which counts from 1
    // without gaps.
    EXPECT_EQ(Column(steps, QStringLiteral("CheckNo")), (QStringList{"1", "1", "1"}));
    EXPECT_EQ(Column(steps, QStringLiteral("CheckIdx")), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(Column(steps, QStringLiteral("ProgFile")), (QStringList{"step 1", "step 2", "step 3"}));

    // A later step again overwrites its row; one beyond the next is refused.
    r.StepText = QStringLiteral("step 2 again");
    ASSERT_TRUE(dm->WriteInDB(r, 2));
    EXPECT_EQ(Column(Table(QStringLiteral("Ruri.db"), QStringLiteral("CheckIdx")), QStringLiteral("ProgFile")),
              (QStringList{"step 1", "step 2 again", "step 3"}));
    boxes.Clear();
    r.StepText = QStringLiteral("step 5");
    // Three steps are stored, so the next possible one is 4. Step 5 would leave a gap: it is
    // refused with a box, and the table keeps its three rows.
    EXPECT_FALSE(dm->WriteInDB(r, 5));
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("WriteInDB: LocateNextCheck failed")});
    EXPECT_EQ(Table(QStringLiteral("Ruri.db")).size(), 3);
}

TEST_F(StoreTest, LaterStepsNeedAPositionedDatabase)
{
    Open();
    TStepRecord r;
    NewRecord(r);
    r.StepText = QStringLiteral("step 2");
    // A first step would create the examination, but step 2 needs one to belong to. The database
    // is only open and not positioned, so the write ends with the state error.
    EXPECT_FALSE(dm->WriteInDB(r, 2));
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("WriteInDB: Checktype/State error")});

    // Patients only, all examinations, a closed database: nothing is stored, nothing asked.
    for (const QString &type : {QStringLiteral("NON"), QStringLiteral("ALL")}) {
        // Open builds a new module for each type and clears the boxes, so the check for no texts
        // at the end covers what happens after the last Open.
        Open(type);
        EXPECT_FALSE(dm->WriteInDB(r, 1)) << type.toStdString();
        EXPECT_FALSE(dm->WriteInDBPat(r)) << type.toStdString();
    }
    Open();
    dm->CloseDatabase();
    EXPECT_FALSE(dm->WriteInDB(r, 1));
    EXPECT_FALSE(dm->ReadFromDB(r));
    EXPECT_TRUE(boxes.Texts().isEmpty());
    EXPECT_TRUE(Table(QStringLiteral("PATIENTS.DB")).isEmpty());
}

TEST_F(StoreTest, SecondExaminationOfTheSamePatientAddsOnlyItsRows)
{
    Open();
    TStepRecord first;
    NewRecord(first);
    StoreSteps(first, 2);
    TStepRecord second;
    NewRecord(second);
    StoreSteps(second, 1);
    // The second record was filled in from scratch without a patient number. It must be given the
    // number of the stored patient, otherwise each visit would create the patient again.
    EXPECT_EQ(second.Patient.PatNo, first.Patient.PatNo) << "found by name, first name, sex and birth date";
    EXPECT_EQ(Table(QStringLiteral("PATIENTS.DB")).size(), 1);
    EXPECT_EQ(Column(Table(QStringLiteral("EXAMINS.DB")), QStringLiteral("CheckNo")), (QStringList{"1", "2"}));
    EXPECT_EQ(Column(Table(QStringLiteral("Ruri.db")), QStringLiteral("CheckNo")), (QStringList{"1", "1", "2"}));

    // Step 1 of the first examination stored again stays in that examination.
    first.StepText = QStringLiteral("step 1 again");
    // The record still carries its examination number, so step 1 overwrites its own row although
    // another examination was stored in between. Without that link a first step would start a
    // third examination.
    ASSERT_TRUE(dm->WriteInDB(first, 1));
    EXPECT_EQ(Table(QStringLiteral("EXAMINS.DB")).size(), 2);
    EXPECT_EQ(Column(Table(QStringLiteral("Ruri.db")), QStringLiteral("ProgFile")),
              (QStringList{"step 1 again", "step 2", "step 1"}));
}

TEST_F(StoreTest, PatientValidationAndQuestions)
{
    Open();
    // Open has switched the question off; it is needed here. The incomplete records below must be
    // refused before that question comes, so the requirement is the only text expected for them.
    dm->SaveNewWithoutAsking = false;
    const QString required = QStringLiteral("Patient data: at least name, first name and date of birth required");
    const struct
    {
        QString Name, CName;
        // A birth date of 0 means that none was entered, which makes the third record incomplete.
        TDateTime BDate;
    } incomplete[] = {{QString(), QStringLiteral("Anna"), EncodeDate(1980, 5, 2)},
                      {QStringLiteral("Smith"), QString(), EncodeDate(1980, 5, 2)},
                      {QStringLiteral("Smith"), QStringLiteral("Anna"), 0}};
    for (const auto &c : incomplete) {
        TStepRecord r;
        NewRecord(r, c.Name, c.CName, c.BDate);
        boxes.Clear();
        EXPECT_FALSE(dm->WriteInDBPat(r));
        EXPECT_EQ(boxes.Texts(), QStringList{required});
    }

    TStepRecord r;
    NewRecord(r);
    // Answering No must leave both sides untouched: no row in the table and no number in the
    // record, so the same record can be stored later as new.
    boxes.Answer({mrNo});
    boxes.Clear();
    EXPECT_FALSE(dm->WriteInDBPat(r));
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Save as new patient?")});
    EXPECT_TRUE(Table(QStringLiteral("PATIENTS.DB")).isEmpty());
    EXPECT_EQ(r.Patient.PatNo, 0);

    boxes.Answer({mrYes});
    ASSERT_TRUE(dm->WriteInDBPat(r));
    EXPECT_EQ(r.Patient.PatNo, 1);
    EXPECT_EQ(dm->DBProcess.State, psPositioned);

    // The same patient typed again with another ID number: found by name, and the change is
    // asked for. No keeps the stored row as it is, never an empty one.
    TStepRecord again;
    NewRecord(again);
    again.Patient.PatKey = QStringLiteral("ID-77");
    boxes.Answer({mrNo});
    boxes.Clear();
    ASSERT_TRUE(dm->WriteInDBPat(again));
    EXPECT_EQ(boxes.Texts(),
              (QStringList{QStringLiteral("Patient data changed - update?"), QStringLiteral("Patient data restored")}));
    EXPECT_EQ(again.Patient.PatNo, 1);
    // The record is brought back to the stored state as well, and the typed ID number is gone. If
    // it stayed in the record, the next store would ask about the same change again.
    EXPECT_EQ(again.Patient.PatKey, QString());
    auto rows = Table(QStringLiteral("PATIENTS.DB"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().value("Name").toString(), QStringLiteral("Smith"));
    EXPECT_EQ(rows.first().value("PatKey").toString(), QString());

    // The ID number was taken back by the No above, so it has to be typed again before the Yes
    // branch can be tested.
    again.Patient.PatKey = QStringLiteral("ID-77");
    boxes.Answer({mrYes});
    boxes.Clear();
    ASSERT_TRUE(dm->WriteInDBPat(again));
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Patient data changed - update?")});
    EXPECT_EQ(Table(QStringLiteral("PATIENTS.DB")).first().value("PatKey").toString(), QStringLiteral("ID-77"));
    EXPECT_FALSE(again.PatientChanged());

    // Unchanged: no question, and LastCheck notes the use.
    m_clock.Advance(3600000);
    boxes.Clear();
    ASSERT_TRUE(dm->WriteInDBPat(again));
    EXPECT_TRUE(boxes.Texts().isEmpty());
    EXPECT_EQ(Table(QStringLiteral("PATIENTS.DB")).first().value("LastCheck").toDouble(), m_clock.Now());
}

TEST_F(StoreTest, PatientPostedWithoutNameIsNamedAfterItsNumber)
{
    Open();
    TStepRecord r;
    NewRecord(r);
    ASSERT_TRUE(dm->WriteInDBPat(r));
    // The row is appended through the table itself, past the checks of WriteInDBPat that would
    // refuse a missing name. It gets patient number 2, hence the name Name_2.
    dm->tbPatients.Append();
    dm->tbPatients.FieldByName(QStringLiteral("CName"))->SetAsString(QStringLiteral("Nobody"));
    dm->tbPatients.Post();
    EXPECT_EQ(dm->tbPatients.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Name_2"));
    const auto rows = Table(QStringLiteral("PATIENTS.DB"), QStringLiteral("PatNo"));
    EXPECT_EQ(Column(rows, QStringLiteral("Name")), (QStringList{"Smith", "Name_2"}));
    // The insert event stamps the first and last use.
    EXPECT_EQ(rows.at(1).value("LastCheck").toDouble(), m_clock.Now());
    // FirstCheck is a date without time also when it is set by the table's events, while LastCheck
    // holds the full time.
    EXPECT_EQ(rows.at(1).value("FirstCheck").toDouble(), EncodeDate(2021, 3, 5));
}

TEST_F(StoreTest, NameSearchMatchesFirstNameSexAndBirthDate)
{
    Open();
    const TDateTime born = EncodeDate(1980, 5, 2);
    const struct
    {
        QString CName, Sex;
        TDateTime BDate;
    } rows[] = {
        {QStringLiteral("Anna"), QStringLiteral("F"), born}, // 1
        {QStringLiteral("Anna"), QStringLiteral("F"), 0},    // 2: no birth date
        {QStringLiteral("Bob"), QStringLiteral("M"), born},  // 3
        {QStringLiteral("Anna"), QStringLiteral("?"), born}, // 4: sex not given
        {QStringLiteral("Anna"), QStringLiteral("F"), 1.0},  // 5: "not set" as the patient form writes it
    };
    // The rows get the numbers 1 to 5 in this order and share the family name, so the other fields
    // decide which one is found. Row 2 gets no birth date at all, row 5 the value 1.0, which also
    // means not set.
    for (const auto &row : rows) {
        dm->tbPatients.Append();
        dm->tbPatients.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Smith"));
        dm->tbPatients.FieldByName(QStringLiteral("CName"))->SetAsString(row.CName);
        dm->tbPatients.FieldByName(QStringLiteral("Sex"))->SetAsString(row.Sex);
        if (row.BDate != 0) dm->tbPatients.FieldByName(QStringLiteral("BDate"))->SetAsDateTime(row.BDate);
        dm->tbPatients.Post();
    }
    // The expected number follows from comparing all four fields. born + 0.75 is 18:00 on the same
    // day and still finds row 1. Dates 0 and 1.0 both count as missing and find row 2, the first
    // of the two such rows. A dash, a blank or no text for the sex matches the question mark of
    // row 4. Names are compared with their case.
    const struct
    {
        QString Name, CName, Sex;
        TDateTime BDate;
        int PatNo;
    } cases[] = {
        {QStringLiteral("Smith"), QStringLiteral("Anna"), QStringLiteral("F"), born, 1},
        {QStringLiteral("Smith"), QStringLiteral("Anna"), QStringLiteral("F"), born + 0.75, 1}, // the day counts
        {QStringLiteral("Smith"), QStringLiteral("Anna"), QStringLiteral("F"), 0, 2},
        {QStringLiteral("Smith"), QStringLiteral("Anna"), QStringLiteral("F"), 1.0, 2},
        {QStringLiteral("Smith"), QStringLiteral("Bob"), QStringLiteral("M"), born, 3},
        {QStringLiteral("Smith"), QStringLiteral("Anna"), QStringLiteral("-"), born, 4},
        {QStringLiteral("Smith"), QStringLiteral("Anna"), QString(), born, 4},
        {QStringLiteral("Smith"), QStringLiteral("Anna"), QStringLiteral(" "), born, 4},
        {QStringLiteral("Smith"), QStringLiteral("Anna"), QStringLiteral("M"), born, -1},
        {QStringLiteral("Smith"), QStringLiteral("Anna"), QStringLiteral("F"), EncodeDate(1980, 5, 3), -1},
        {QStringLiteral("smith"), QStringLiteral("Anna"), QStringLiteral("F"), born, -1},
        {QStringLiteral("Smith"), QStringLiteral("anna"), QStringLiteral("F"), born, -1},
        {QStringLiteral("Jones"), QStringLiteral("Anna"), QStringLiteral("F"), born, -1},
    };
    for (const auto &c : cases) {
        TStepRecord r;
        r.Patient.Name = c.Name;
        r.Patient.CName = c.CName;
        r.Patient.Sex = c.Sex;
        r.Patient.BDate = c.BDate;
        EXPECT_EQ(dm->FindPatientByName(r), c.PatNo)
            << c.Name.toStdString() << " " << c.CName.toStdString() << " '" << c.Sex.toStdString() << "' " << c.BDate;
    }
    // LocatePat: the table standing on the record's patient, else by name.
    TStepRecord r;
    r.Patient.Name = QStringLiteral("Smith");
    r.Patient.CName = QStringLiteral("Bob");
    r.Patient.Sex = QStringLiteral("M");
    r.Patient.BDate = born;
    // A hit moves the patient table to the row and puts the number into the process data. A miss
    // sets the number there to -1, so the previous patient is not taken for the current one.
    ASSERT_TRUE(dm->LocatePat(dm->DBProcess, r));
    EXPECT_EQ(dm->DBProcess.PatNo, 3);
    EXPECT_EQ(dm->tbPatients.FieldByName(QStringLiteral("PatNo"))->AsInteger(), 3);
    r.Patient.CName = QStringLiteral("Carl");
    EXPECT_FALSE(dm->LocatePat(dm->DBProcess, r));
    EXPECT_EQ(dm->DBProcess.PatNo, -1);
}

TEST_F(StoreTest, NamesLongerThanTheirFieldsFindTheStoredPatient)
{
    // The patient table keeps 40 characters of each name; the clinic exchange delivers up to 61.
    const QString smiley = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
    // Each case gives the typed names and what the table keeps of them. In the last one 39 letters
    // are followed by a character of two units; a cut after 40 would keep half of it, so 39
    // letters are stored.
    const struct
    {
        QString Name, CName, StoredName, StoredCName;
    } cases[] = {
        {QString(47, QLatin1Char('n')), QStringLiteral("Anna"), QString(40, QLatin1Char('n')), QStringLiteral("Anna")},
        {QStringLiteral("Smith"), QString(45, QLatin1Char('c')), QStringLiteral("Smith"),
         QString(40, QLatin1Char('c'))},
        {QString(61, QLatin1Char('N')), QString(61, QLatin1Char('C')), QString(40, QLatin1Char('N')),
         QString(40, QLatin1Char('C'))},
        // A character cut in half is left out as a whole.
        {QString(39, QLatin1Char('m')) + smiley + QStringLiteral("xyz"), QStringLiteral("Anna"),
         QString(39, QLatin1Char('m')), QStringLiteral("Anna")},
    };
    for (const auto &c : cases) {
        Open();
        // The question for a new patient is used as a detector: it must come once for the first
        // examination. If the long name were compared uncut with the stored one, it would come
        // again each time.
        dm->SaveNewWithoutAsking = false;
        boxes.Answer({mrYes});
        TStepRecord first;
        NewRecord(first, c.Name, c.CName);
        StoreSteps(first, 1);
        EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Save as new patient?")});
        EXPECT_FALSE(first.PatientChanged()) << "the stored name is the name";

        // The next examinations of the same patient: neither a new patient nor a question.
        for (int exam = 2; exam <= 3; ++exam) {
            boxes.Clear();
            TStepRecord next;
            // The full, uncut names are given again, as another delivery of the same patient would
            // do. The search has to shorten them in the same way as the store did to arrive at the
            // same number.
            NewRecord(next, c.Name, c.CName);
            StoreSteps(next, 2);
            EXPECT_TRUE(boxes.Texts().isEmpty()) << exam << ": " << boxes.Texts().join('|').toStdString();
            EXPECT_EQ(next.Patient.PatNo, first.Patient.PatNo) << exam;
        }
        boxes.Clear();
        ASSERT_TRUE(dm->WriteInDBPat(first));
        EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join('|').toStdString();

        const auto patients = Table(QStringLiteral("PATIENTS.DB"));
        ASSERT_EQ(patients.size(), 1) << c.Name.toStdString();
        EXPECT_EQ(patients.first().value("Name").toString(), c.StoredName);
        EXPECT_EQ(patients.first().value("CName").toString(), c.StoredCName);
        // One examination from the first record and two from the loop, all belonging to the single
        // patient row.
        EXPECT_EQ(Table(QStringLiteral("EXAMINS.DB")).size(), 3);
        EXPECT_EQ(dm->FindPatientByName(first), first.Patient.PatNo);
        // Each case starts with an empty database. The module has to be closed before its folder
        // is removed, and the Open at the top of the loop then creates a new one.
        dm.reset();
        ASSERT_TRUE(QDir(D).removeRecursively());
    }
}

TEST_F(StoreTest, LoadsThroughTheLoadDialog)
{
    Open();
    TStepRecord stored;
    NewRecord(stored);
    // Set after NewRecord, which clears the record, and before the first step, so that it is
    // stored with the examination.
    stored.Comment = QStringLiteral("comment");
    StoreSteps(stored, 3);
    TStepRecord other;
    NewRecord(other, QStringLiteral("Jones"), QStringLiteral("Bob"), EncodeDate(1970, 1, 1), QStringLiteral("M"));
    StoreSteps(other, 1);
    WriteBytes(m_dir.filePath("fundus.jpg"), "picture");
    ASSERT_TRUE(dm->StorePicture(stored.Patient.PatNo, stored.CheckNo, m_dir.filePath("fundus.jpg"), "R", "left"));

    TScriptedChooser chooser;
    // Installs the scripted chooser for the rest of the test. It has no script yet, so the first
    // load is cancelled and the record must stay empty.
    TScopedLoadChooser scope(chooser);
    TStepRecord r;
    // Cancel loads nothing.
    EXPECT_FALSE(dm->ReadFromDB(r));
    EXPECT_EQ(chooser.Modes, QList<TLoadDialogMode>{TLoadDialogMode::ldExamination});
    EXPECT_EQ(r.Patient.PatNo, 0);

    // The script stands the module on the first patient's examination although another one was
    // stored last. The load must follow the position the dialog leaves and not the most recent
    // record.
    chooser.Script = [&](TDM1 &m, TLoadDialogMode) { return ChooseRows(m, stored.Patient.PatNo, stored.CheckNo); };
    boxes.Clear();
    ASSERT_TRUE(dm->ReadFromDB(r)) << boxes.Texts().join('|').toStdString();
    EXPECT_EQ(r.Patient.Name, QStringLiteral("Smith"));
    EXPECT_EQ(r.CheckNo, stored.CheckNo);
    EXPECT_EQ(r.Comment, QStringLiteral("comment"));
    EXPECT_EQ(r.Operator, QStringLiteral("Anna Operator"));
    EXPECT_EQ(r.OperatorShort, QStringLiteral("AO")) << "stored with the name, not made up from it";
    EXPECT_EQ(r.StepText, QStringLiteral("step 1"));
    EXPECT_EQ(r.CheckIndex, 1);
    // Patient 1 belongs to the folder 0000_0100, and below it come the patient and the examination
    // number. The record gets the full path, while the table stores the part below the picture
    // folder.
    EXPECT_EQ(r.Pictures, QStringList{Images() + QStringLiteral("/0000_0100/1/1/fundus.jpg")});
    EXPECT_EQ(dm->DBProcess.State, psPositioned);

    ASSERT_TRUE(dm->ReadFromDBIdx(r, 3));
    EXPECT_EQ(r.StepText, QStringLiteral("step 3"));
    EXPECT_EQ(r.CheckIndex, 3);
    // A step that is not stored is an error, not the data of another step.
    boxes.Clear();
    EXPECT_FALSE(dm->ReadFromDBIdx(r, 7));
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("REDIVEDI load check idx 7: Step not found")});
    // The failed call leaves text and index of step 3 in place, so the record still describes one
    // step that really exists.
    EXPECT_EQ(r.StepText, QStringLiteral("step 3"));
    // A step failing in the record class reports the record's text.
    r.FailReadOf = QStringLiteral("step 2");
    boxes.Clear();
    EXPECT_FALSE(dm->ReadFromDBIdx(r, 2));
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("REDIVEDI load check idx 2: Read check: damaged")});
    // The index goes on naming the last step loaded successfully, although step 2 was found and
    // its reading began.
    EXPECT_EQ(r.CheckIndex, 3);
    EXPECT_TRUE(
        ExceptEntries().contains(QStringLiteral("DB Exception Msg: REDIVEDI load check idx 2: Read check: damaged")));
    // Switched off again, so the forced failure does not reach beyond this part.
    r.FailReadOf.clear();

    // Without a patient number there is no current examination to go on with.
    TStepRecord blank;
    EXPECT_FALSE(dm->ReadFromDBIdx(blank, 2));

    // The patient alone.
    TStepRecord patient;
    chooser.Modes.clear();
    // Examination number 0 makes the script locate the patient only. The mode noted by the chooser
    // shows that the module asked for the patient dialog and not for that of examinations.
    chooser.Script = [&](TDM1 &m, TLoadDialogMode) { return ChooseRows(m, other.Patient.PatNo, 0); };
    ASSERT_TRUE(dm->ReadFromDBPat(patient));
    EXPECT_EQ(chooser.Modes, QList<TLoadDialogMode>{TLoadDialogMode::ldPatient});
    EXPECT_EQ(patient.Patient.Name, QStringLiteral("Jones"));
    EXPECT_EQ(patient.Patient.PatNo, other.Patient.PatNo);
    EXPECT_EQ(dm->DBProcess.PatNo, other.Patient.PatNo);
    EXPECT_FALSE(patient.PatientChanged());
}

TEST_F(StoreTest, LoadRefusesForeignTypesAndPatientsWithoutExamination)
{
    Open();
    TStepRecord stored;
    NewRecord(stored);
    StoreSteps(stored, 1);
    const int patNo = stored.Patient.PatNo;
    // A multifocal examination of the same patient, and a patient without examination.
    dm->tbExamins.Append();
    // The row is appended directly, since the record class used here writes examinations of type
    // RURI. It gives the patient an examination that the type filter normally hides.
    dm->tbExamins.FieldByName(QStringLiteral("PatNo"))->SetAsInteger(patNo);
    dm->tbExamins.FieldByName(QStringLiteral("CheckType"))->SetAsString(QStringLiteral("SCAN"));
    dm->tbExamins.Post();
    TStepRecord lonely;
    NewRecord(lonely, QStringLiteral("Lonely"));
    ASSERT_TRUE(dm->WriteInDBPat(lonely));

    TScriptedChooser chooser;
    TScopedLoadChooser scope(chooser);
    TStepRecord r;
    chooser.Script = [&](TDM1 &m, TLoadDialogMode) {
        ChooseRows(m, patNo, 0);
        // Switches the filter off as a user can do in the dialog. Both examinations are visible
        // then, and the foreign one can be chosen, which is what the load has to refuse.
        m.SetCheckTypeFilter(false);
        EXPECT_FALSE(m.IsExamFilterOn());
        EXPECT_EQ(m.tbExamins.RecordCount(), 2);
        m.tbExamins.Locate(QStringLiteral("CheckType"), {QStringLiteral("SCAN")});
        return int(mrOk);
    };
    boxes.Clear();
    EXPECT_FALSE(dm->ReadFromDB(r));
    EXPECT_EQ(boxes.Texts(),
              QStringList{QStringLiteral("With this program you can load only examinations of type: RURI")});
    EXPECT_EQ(r.Patient.PatNo, 0) << "nothing loaded";
    // The script left the filter off, and it is a state of the module that stays after the load.
    // It is switched on again for the next part.
    dm->SetCheckTypeFilter(true);
    EXPECT_TRUE(dm->IsExamFilterOn());
    EXPECT_EQ(dm->tbExamins.RecordCount(), 1) << "the program's own examination alone";

    chooser.Script = [&](TDM1 &m, TLoadDialogMode) { return ChooseRows(m, lonely.Patient.PatNo, 0); };
    boxes.Clear();
    EXPECT_FALSE(dm->ReadFromDB(r));
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Read: No examination of patient exists!")});
    EXPECT_EQ(boxes.Requests().at(0).Type, TMsgDlgType::mtInformation);
    // Unlike the refusal of a foreign type, the missing examination is found out after the patient
    // was loaded, so the record holds the patient's data although the result is false.
    EXPECT_EQ(r.Patient.Name, QStringLiteral("Lonely")) << "the record keeps what was loaded";
}

TEST_F(StoreTest, LoadStartsOnThePatientUsedLast)
{
    Open();
    TStepRecord a, b, c;
    NewRecord(a, QStringLiteral("Alpha"));
    StoreSteps(a, 1);
    NewRecord(b, QStringLiteral("Beta"));
    StoreSteps(b, 1);
    NewRecord(c, QStringLiteral("Gamma"));
    StoreSteps(c, 1);
    // Beta is used last; then the database is opened again later.
    m_clock.Advance(3600000);
    // Alpha, Beta and Gamma were stored at 14:08, 14:09 and 14:10. Storing Beta's patient data
    // again at 15:10 makes it the latest, so neither the first nor the last row of the table is
    // the right answer.
    ASSERT_TRUE(dm->WriteInDBPat(b));
    dm->CloseDatabase();
    m_clock.Advance(3600000);
    Open();

    TStepRecord loaded;
    TScriptedChooser chooser;
    TScopedLoadChooser scope(chooser);
    int startPatient = -1;
    int startExam = -1;
    // The script only looks where the module stands when the dialog opens and then cancels, so the
    // start position is tested apart from any loading.
    chooser.Script = [&](TDM1 &m, TLoadDialogMode) {
        startPatient = m.tbPatients.FieldByName(QStringLiteral("PatNo"))->AsInteger();
        startExam = m.tbExamins.FieldByName(QStringLiteral("CheckNo"))->AsInteger();
        return int(mrCancel);
    };
    EXPECT_FALSE(dm->ReadFromDB(loaded));
    EXPECT_EQ(startPatient, b.Patient.PatNo) << "the most recent use, not the oldest";
    EXPECT_EQ(startExam, b.CheckNo);
    // An empty index name is the input order. Whatever order the search for the last use needs,
    // the table must come back in the one the user had.
    EXPECT_EQ(dm->tbPatients.IndexName(), QString()) << "the order is restored";

    // A row of exactly the process's time wins.
    dm->DBProcess.State = psOpen;
    // The process time is set back to 14:08, the LastCheck of the first row. The later uses of
    // Beta and Gamma lie after it and do not count, so the search ends on Alpha.
    dm->DBProcess.Now =
        Table(QStringLiteral("PATIENTS.DB"), QStringLiteral("PatNo")).first().value("LastCheck").toDouble();
    ASSERT_TRUE(dm->LocateLastPat(dm->DBProcess));
    EXPECT_EQ(dm->DBProcess.PatNo, a.Patient.PatNo);

    dm->tbPatients.EmptyTable();
    EXPECT_FALSE(dm->LocateLastPat(dm->DBProcess));
}

TEST_F(StoreTest, CalculatedYearAgeAndVeterinaryColumns)
{
    Open();
    const struct
    {
        // The ages are taken on 5 March 2021. Someone born on 12 March 1990 is still 30, on 5
        // March 1990 already 31. From 1 January 2021 there are 31 + 28 + 4 = 63 days, and so young
        // an age is shown in days. The values 1.0 and 0 give neither year nor age.
        TDateTime BDate;
        int Year;
        QString Age;
    } cases[] = {
        {EncodeDate(1990, 3, 12), 1990, QStringLiteral("30")}, // the birthday of 2021 is still to come
        {EncodeDate(1990, 3, 5), 1990, QStringLiteral("31")},
        {EncodeDate(2021, 1, 1), 2021, QStringLiteral("63 days")},
        {1.0, 0, QString()},
        {0, 0, QString()},
    };
    for (const auto &c : cases) {
        dm->tbPatients.Append();
        dm->tbPatients.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Aged"));
        if (c.BDate != 0) dm->tbPatients.FieldByName(QStringLiteral("BDate"))->SetAsDateTime(c.BDate);
        dm->tbPatients.Post();
        // Year and age are read from the table right after the post, without opening it again, so
        // the calculated fields must follow the row just written.
        EXPECT_EQ(dm->tbPatients.FieldByName(QStringLiteral("Year"))->AsInteger(), c.Year) << c.BDate;
        EXPECT_EQ(dm->tbPatients.FieldByName(QStringLiteral("Age"))->AsString(), c.Age) << c.BDate;
    }

    EXPECT_EQ(dm->tbPatients.FieldByName(QStringLiteral("CName"))->DisplayLabel(), QStringLiteral("First Name"));
    EXPECT_EQ(dm->tbPatients.FieldByName(QStringLiteral("BDate"))->DisplayLabel(), QStringLiteral("Date of Birth"));
    TScriptedChooser chooser;
    TScopedLoadChooser scope(chooser);
    // Veterinary mode with birth years: the year column instead of the date.
    TExtInifile progIni(m_dir.filePath("base/prog.ini"));
    progIni.WriteBool(QStringLiteral("Controls"), QStringLiteral("Animals"), true);
    m_sysIni->WriteBool(QStringLiteral("Controls"), QStringLiteral("AnimalYearBDate"), true);
    GeneralData().ProgIni = &progIni;
    dm->SetVeterinaryMode(true, true);
    // The mode is passed on to the installed load dialog too, so that its labels agree with those
    // of the tables.
    EXPECT_TRUE(chooser.Veterinary);
    EXPECT_TRUE(dm->SaveNewWithoutAsking);
    EXPECT_EQ(dm->tbPatients.FieldByName(QStringLiteral("CName"))->DisplayLabel(), QStringLiteral("Owner"));
    EXPECT_FALSE(dm->tbPatients.FieldByName(QStringLiteral("BDate"))->Visible());
    EXPECT_TRUE(dm->tbPatients.FieldByName(QStringLiteral("Year"))->Visible());
    // ... and kept when the table opens again.
    dm->tbPatients.Close();
    dm->tbPatients.Open();
    EXPECT_FALSE(dm->tbPatients.FieldByName(QStringLiteral("BDate"))->Visible());
    EXPECT_EQ(dm->tbPatients.FieldByName(QStringLiteral("CName"))->DisplayLabel(), QStringLiteral("Owner"));
    dm->SetVeterinaryMode(false, false);
    GeneralData().ProgIni = m_saved.ProgIni;
    EXPECT_FALSE(chooser.Veterinary);
    EXPECT_EQ(dm->tbPatients.FieldByName(QStringLiteral("CName"))->DisplayLabel(), QStringLiteral("First Name"));
    EXPECT_TRUE(dm->tbPatients.FieldByName(QStringLiteral("BDate"))->Visible());
    EXPECT_FALSE(dm->tbPatients.FieldByName(QStringLiteral("Year"))->Visible());
}

TEST_F(StoreTest, PatientOrdersAndTheirIndexes)
{
    Open();
    // A patient table that lost one of its orders gets it back.
    {
        // The index is dropped behind the module's back with a query on the same database. The
        // block frees the query before the module is asked to repair the table.
        TQuery drop;
        drop.SetDatabaseName(QStringLiteral("REDIVEDI"));
        drop.SetSQL(QStringLiteral("drop index patients.ByName"));
        drop.ExecSQL();
    }
    EXPECT_FALSE(dm->tbPatients.GetIndexNames().contains(QStringLiteral("ByName")));
    dm->EnsurePatientIndexes();
    EXPECT_TRUE(dm->tbPatients.GetIndexNames().contains(QStringLiteral("ByName")));
    QStringList orders;
    dm->ListPatientOrders(orders);
    // These are the captions offered to the user. The first one is the input order, which needs no
    // index.
    EXPECT_EQ(orders, (QStringList{"Input Order", "Date of Birth", "Last Check", "ID Number", "Name"}));

    for (const QString &name : {QStringLiteral("Cole"), QStringLiteral("Abel"), QStringLiteral("Bond")}) {
        TStepRecord r;
        NewRecord(r, name);
        ASSERT_TRUE(dm->WriteInDBPat(r));
    }
    auto names = [&] {
        QStringList list;
        for (dm->tbPatients.First(); !dm->tbPatients.Eof(); dm->tbPatients.Next())
            list << dm->tbPatients.FieldByName(QStringLiteral("Name"))->AsString();
        return list;
    };
    // 0 selects the input order and clears the index name. 99, for which there is no order, ends
    // up in the name order like 5, so a stored setting out of range still gives a usable list.
    dm->SetPatientOrder(5);
    EXPECT_EQ(dm->tbPatients.IndexName(), QStringLiteral("ByName"));
    EXPECT_EQ(names(), (QStringList{"Abel", "Bond", "Cole"}));
    dm->SetPatientOrder(0);
    EXPECT_EQ(dm->tbPatients.IndexName(), QString());
    EXPECT_EQ(names(), (QStringList{"Cole", "Abel", "Bond"}));
    dm->SetPatientOrder(99);
    EXPECT_EQ(dm->tbPatients.IndexName(), QStringLiteral("ByName"));
}

// A trigger that refuses new rows of a table file: what a full disk or a damaged table does to an
// append.
void RefuseInserts(const QString &file, const QString &table, const QString &name, const QString &condition)
{
    // The trigger is written into the table file over a separate connection and stays there for
    // modules opened later. RAISE(ABORT) makes the insert fail with an error, and the condition
    // limits this to certain rows, so updates and other inserts go through. Close the module
    // before calling this.
    TDbConnection connection(file, TOpenMode::ReadWrite);
    connection.Exec(QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT ON \"%2\" WHEN %3 BEGIN SELECT "
                                   "RAISE(ABORT, 'insert refused'); END")
                        .arg(name, table, condition));
}

TEST_F(StoreTest, FailedFirstStepLeavesNoExaminationAndNoPatient)
{
    Open();
    TStepRecord r;
    NewRecord(r);
    // The patient and the examination row are stored before the step's own data, so a refusal at
    // this point has to take back rows that were already written. Patients, examinations and steps
    // must all be empty afterwards.
    r.FailWrite = true;
    r.StepText = QStringLiteral("step 1");
    EXPECT_FALSE(dm->WriteInDB(r, 1));
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Write: \"REDIVEDI\" table of checks.")});
    EXPECT_EQ(boxes.Requests().at(0).Type, TMsgDlgType::mtWarning);
    EXPECT_EQ(ExceptEntries(),
              QStringList{QStringLiteral("DB Exception Msg: WriteInDB: REDIVEDI.tbChecks:Write check: refused")});
    EXPECT_TRUE(Table(QStringLiteral("PATIENTS.DB")).isEmpty());
    EXPECT_TRUE(Table(QStringLiteral("EXAMINS.DB")).isEmpty());
    EXPECT_TRUE(Table(QStringLiteral("Ruri.db")).isEmpty());
    // The record must lose the numbers it was given during the failed write. If it kept them, the
    // retry below would look for rows that were undone.
    EXPECT_EQ(r.Patient.PatNo, 0);
    EXPECT_EQ(r.CheckNo, 0);
    EXPECT_EQ(r.CheckIndex, -1);
    EXPECT_EQ(dm->DBProcess.State, psOpen);

    r.FailWrite = false;
    boxes.Clear();
    // The same record is stored again and must succeed without any message, which shows that
    // neither the record nor the module kept something of the failed attempt.
    ASSERT_TRUE(dm->WriteInDB(r, 1));
    EXPECT_TRUE(boxes.Texts().isEmpty());
    EXPECT_EQ(Table(QStringLiteral("EXAMINS.DB")).size(), 1);
}

TEST_F(StoreTest, FailedLaterStepKeepsTheStoredSteps)
{
    Open();
    TStepRecord r;
    NewRecord(r);
    StoreSteps(r, 1);
    // The whole examination table is kept for comparison. The clock then moves on a minute, so a
    // change date written with the failed step would show up as a difference.
    const auto before = Table(QStringLiteral("EXAMINS.DB"));
    m_clock.Advance(60000);
    r.FailWrite = true;
    r.StepText = QStringLiteral("step 2");
    EXPECT_FALSE(dm->WriteInDB(r, 2));
    const QString text = QStringLiteral("REDIVEDI WriteIdx (chk): Write check: refused");
    EXPECT_EQ(boxes.Texts(), QStringList{text});
    EXPECT_EQ(boxes.Requests().at(0).Type, TMsgDlgType::mtError);
    EXPECT_EQ(ExceptEntries(), QStringList{QStringLiteral("DB Exception Msg: ") + text});
    // No step counts as current after the failure. The database itself stays positioned, because
    // the examination with its first step is still there, and step 2 can be tried again at once.
    EXPECT_EQ(r.CheckIndex, -1);
    EXPECT_EQ(Table(QStringLiteral("EXAMINS.DB")), before) << "the header's change went with the step";
    EXPECT_EQ(Column(Table(QStringLiteral("Ruri.db")), QStringLiteral("ProgFile")), QStringList{"step 1"});
    EXPECT_EQ(dm->DBProcess.State, psPositioned);

    r.FailWrite = false;
    ASSERT_TRUE(dm->WriteInDB(r, 2));
    EXPECT_EQ(Column(Table(QStringLiteral("Ruri.db")), QStringLiteral("ProgFile")), (QStringList{"step 1", "step 2"}));
}

TEST_F(StoreTest, AppendsThatKeepFailingEndTheStore)
{
    Open();
    // The module is closed while the trigger is added to its table file and opened again
    // afterwards, so it works on the changed table from the start.
    dm.reset();
    // Second steps cannot be appended.
    RefuseInserts(Work() + QStringLiteral("/Ruri.db"), QStringLiteral("ruri"), QStringLiteral("refuse2"),
                  QStringLiteral("NEW.CheckIdx = 2"));
    Open();
    TStepRecord r;
    NewRecord(r);
    StoreSteps(r, 1);
    r.StepText = QStringLiteral("step 2");
    // The first step passed, as the trigger looks at index 2 only. Here the append itself fails,
    // before the record writes its data, which leads to another text and another state than a
    // refusal by the record.
    EXPECT_FALSE(dm->WriteInDB(r, 2));
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("WriteInDB: AppendDBChecks failed")});
    EXPECT_EQ(dm->DBProcess.State, psOpen);
    EXPECT_EQ(Table(QStringLiteral("Ruri.db")).size(), 1);

    // First steps neither: a bounded number of passes, then nothing of the examination stays.
    dm.reset();
    RefuseInserts(Work() + QStringLiteral("/Ruri.db"), QStringLiteral("ruri"), QStringLiteral("refuse1"),
                  QStringLiteral("NEW.CheckIdx = 1"));
    // The part above has already written to the exception log. It is removed so that the four
    // entries counted below belong to this store alone.
    QFile::remove(m_dir.filePath("exceptlog.txt"));
    Open();
    TStepRecord next;
    NewRecord(next, QStringLiteral("Jones"));
    next.StepText = QStringLiteral("step 1");
    EXPECT_FALSE(dm->WriteInDB(next, 1));
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Write: \"REDIVEDI\" table of examinations.")});
    const QStringList entries = ExceptEntries();
    // Three attempts log one failed append each, and a fourth entry notes that the store was given
    // up. More entries would mean that the number of passes had changed.
    ASSERT_EQ(entries.size(), 4) << entries.join('|').toStdString();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(entries.at(i).startsWith(
            QStringLiteral("DB Exception Msg: AppendDBChecks: \"REDIVEDI\" table of checks\r")))
            << entries.at(i).toStdString();
    EXPECT_EQ(entries.at(3), QStringLiteral("DB Exception Msg: WriteInDB:`REDIVEDI.tbExamins:the examination cannot be "
                                            "stored after 3 attempts"));
    EXPECT_EQ(Table(QStringLiteral("EXAMINS.DB")).size(), 1) << "the first examination alone";
    // Jones was created together with the examination and has to go with it. Smith and the earlier
    // examination are from a store that succeeded and stay.
    EXPECT_EQ(Column(Table(QStringLiteral("PATIENTS.DB")), QStringLiteral("Name")), QStringList{"Smith"});
}

TEST_F(StoreTest, DeletesTakeStepsAndPictureRowsWithThem)
{
    Open();
    const QString file = m_dir.filePath("fundus.jpg");
    WriteBytes(file, "picture");
    // Smith gets five examinations with two steps each, Jones one with two. With the SCAN
    // examination added below this makes 7 examinations and, in Ruri.db, 12 steps.
    TStepRecord smith[5];
    for (TStepRecord &r : smith) {
        NewRecord(r);
        StoreSteps(r, 2);
    }
    TStepRecord jones;
    NewRecord(jones, QStringLiteral("Jones"));
    StoreSteps(jones, 2);
    const int patNo = smith[0].Patient.PatNo;
    // These two pictures belong to the patients themselves and not to an examination, so their
    // rows carry examination number 0. Deleting an examination must not touch them.
    ASSERT_TRUE(dm->AddPatientPicture(patNo, QStringLiteral("face"), file, QStringLiteral("-")));
    ASSERT_TRUE(dm->AddPatientPicture(jones.Patient.PatNo, QStringLiteral("face"), file, QStringLiteral("-")));
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg"}) {
        WriteBytes(m_dir.filePath(name), name);
        ASSERT_TRUE(dm->StorePicture(patNo, smith[0].CheckNo, m_dir.filePath(name), "L", name));
    }
    ASSERT_TRUE(dm->StorePicture(patNo, smith[1].CheckNo, file, "R", "fundus"));
    // A multifocal examination of the same patient, with its own check row.
    dm->tbExamins.Append();
    dm->tbExamins.FieldByName(QStringLiteral("PatNo"))->SetAsInteger(patNo);
    dm->tbExamins.FieldByName(QStringLiteral("CheckType"))->SetAsString(QStringLiteral("SCAN"));
    dm->tbExamins.Post();
    const int scanNo = dm->tbExamins.FieldByName(QStringLiteral("CheckNo"))->AsInteger();
    {
        // The check row of the SCAN examination goes into another table than the program's own, so
        // it is written through a private session with its own alias. It shows later that deleting
        // a patient reaches the tables of the other types too.
        TSession session;
        session.SetAliasPath(QStringLiteral("PEEK"), Work());
        TTable scan(&session);
        scan.SetDatabaseName(QStringLiteral("PEEK"));
        scan.SetTableName(QStringLiteral("Scan.db"));
        scan.Open();
        scan.Append();
        scan.FieldByName(QStringLiteral("CheckNo"))->SetAsInteger(scanNo);
        scan.Post();
    }

    // One examination: its steps and its three picture rows; the files stay.
    ASSERT_TRUE(dm->tbPatients.Locate(QStringLiteral("PatNo"), {patNo}));
    ASSERT_TRUE(dm->tbExamins.Locate(QStringLiteral("CheckNo"), {smith[0].CheckNo}));
    dm->tbExamins.Delete();
    // One of 7 examinations is gone, and with it 2 of 12 steps. Of the six picture rows the three
    // of that examination are missing, which leaves the two patient pictures and the one of the
    // second examination.
    EXPECT_EQ(Table(QStringLiteral("EXAMINS.DB")).size(), 6);
    EXPECT_EQ(Table(QStringLiteral("Ruri.db")).size(), 10);
    EXPECT_EQ(Column(Table(QStringLiteral("picts.db"), QStringLiteral("PNum")), QStringLiteral("Checkno")),
              (QStringList{"0", "0", QString::number(smith[1].CheckNo)}));
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg"})
        EXPECT_TRUE(QFileInfo::exists(Images() + QStringLiteral("/0000_0100/1/%1/%2").arg(smith[0].CheckNo).arg(name)));

    // The patient: every examination of every type, their steps and all its picture rows.
    ASSERT_TRUE(dm->tbPatients.Locate(QStringLiteral("PatNo"), {patNo}));
    // Deletes the patient through the table as the program's forms can do, so the dependent rows
    // have to be removed by the table's events and not by the caller.
    dm->tbPatients.Delete();
    EXPECT_EQ(Column(Table(QStringLiteral("PATIENTS.DB")), QStringLiteral("Name")), QStringList{"Jones"});
    EXPECT_EQ(Column(Table(QStringLiteral("EXAMINS.DB")), QStringLiteral("CheckNo")),
              QStringList{QString::number(jones.CheckNo)});
    EXPECT_EQ(Column(Table(QStringLiteral("Ruri.db")), QStringLiteral("CheckNo")),
              (QStringList{QString::number(jones.CheckNo), QString::number(jones.CheckNo)}));
    EXPECT_TRUE(Table(QStringLiteral("Scan.db")).isEmpty());
    EXPECT_EQ(Column(Table(QStringLiteral("picts.db")), QStringLiteral("PatNo")),
              QStringList{QString::number(jones.Patient.PatNo)});
    // Only rows are removed. The picture file of the deleted patient is still in its folder, which
    // is why the number of that patient must not be handed out again.
    EXPECT_TRUE(QFileInfo::exists(Images() + QStringLiteral("/0000_0100/1/direct/fundus.jpg")));
    EXPECT_TRUE(ExceptEntries().isEmpty()) << ExceptEntries().join('|').toStdString();

    // Numbers are never given again, so no new patient finds an old one's picture folder.
    TStepRecord newcomer;
    NewRecord(newcomer, QStringLiteral("Newcomer"));
    StoreSteps(newcomer, 1);
    // Jones has number 2, so the newcomer gets 3. The highest examination number ever given
    // belonged to the deleted SCAN row, and the newcomer's is one above that, although no such row
    // exists any more.
    EXPECT_EQ(newcomer.Patient.PatNo, jones.Patient.PatNo + 1);
    EXPECT_EQ(newcomer.CheckNo, scanNo + 1);
    ASSERT_TRUE(dm->ClearDatabase());
    TStepRecord after;
    NewRecord(after, QStringLiteral("After"));
    StoreSteps(after, 1);
    EXPECT_EQ(after.Patient.PatNo, newcomer.Patient.PatNo + 1) << "also after the tables were emptied";
}

TEST_F(StoreTest, PictureSubFoldersByPatientAndExamination)
{
    Open();
    // The first folder covers a hundred patients and is named after its lower and upper bound,
    // padded to four digits: 1234 lies in 1200_1300, 99 in 0000_0100, and 100 already in the next
    // one. Larger numbers simply take more digits. Examination number 0 gives the folder "direct".
    const struct
    {
        int PatNo, CheckNo;
        QString Sub;
    } cases[] = {
        {99, 0, QStringLiteral("0000_0100/99/direct/")},    {1234, 56, QStringLiteral("1200_1300/1234/56/")},
        {100, 1, QStringLiteral("0100_0200/100/1/")},       {1299, 0, QStringLiteral("1200_1300/1299/direct/")},
        {12345, 7, QStringLiteral("12300_12400/12345/7/")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(dm->GetImageSubDir(c.PatNo, c.CheckNo), c.Sub);
        // Asking for the sub-folder also creates it, so a caller can copy a file there at once.
        EXPECT_TRUE(QFileInfo(Images() + QLatin1Char('/') + c.Sub).isDir()) << c.Sub.toStdString();
    }
    // The file name is cut out of a path with backslashes, which the file functions on Linux would
    // take for part of the name.
    EXPECT_EQ(dm->GetImageRelPath(1234, 56, QStringLiteral("C:\\Pictures\\eye.jpg")),
              QStringLiteral("1200_1300/1234/56/eye.jpg"));
}

TEST_F(StoreTest, PicturesAreCopiedStoredListedAndDeleted)
{
    Open();
    const QString source = m_dir.filePath("in/eye.jpg");
    QDir().mkpath(m_dir.filePath("in"));
    WriteBytes(source, "new picture");
    // A file of that name in the sub-folder stays as it is.
    QDir().mkpath(Images() + QStringLiteral("/1200_1300/1234/56"));
    // The existing file differs from the new one of the same name in its content, so the check
    // below can tell whether it was overwritten. The row for the new picture is stored all the
    // same.
    WriteBytes(Images() + QStringLiteral("/1200_1300/1234/56/kept.jpg"), "old picture");
    WriteBytes(m_dir.filePath("in/kept.jpg"), "new picture");

    ASSERT_TRUE(dm->StorePicture(1234, 56, source, QStringLiteral("R"), QStringLiteral("right eye")));
    ASSERT_TRUE(dm->StorePicture(1234, 56, m_dir.filePath("in/kept.jpg"), QStringLiteral("L"), QString()));
    EXPECT_EQ(ReadBytes(Images() + QStringLiteral("/1200_1300/1234/56/eye.jpg")), QByteArray("new picture"));
    EXPECT_EQ(ReadBytes(Images() + QStringLiteral("/1200_1300/1234/56/kept.jpg")), QByteArray("old picture"));
    const auto rows = Table(QStringLiteral("picts.db"), QStringLiteral("PNum"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).value("PatNo").toInt(), 1234);
    EXPECT_EQ(rows.at(0).value("Checkno").toInt(), 56);
    EXPECT_EQ(rows.at(0).value("Eye").toString(), QStringLiteral("R"));
    EXPECT_EQ(rows.at(0).value("Desc").toString(), QStringLiteral("right eye"));
    EXPECT_EQ(rows.at(0).value("Path").toString(), QStringLiteral("1200_1300/1234/56/eye.jpg"));
    // The picture's date is the day of the file's modification time. The time of day is cut off by
    // the truncation, as a date is stored as whole days with the time as fraction.
    EXPECT_EQ(rows.at(0).value("Date").toDouble(),
              std::trunc(QDateTimeToDateTime(
                  QFileInfo(Images() + QStringLiteral("/1200_1300/1234/56/eye.jpg")).lastModified())));

    // The same patient, examination and path are already in the table, so no second row is added
    // and a box tells the user.
    EXPECT_FALSE(dm->StorePicture(1234, 56, source, QStringLiteral("R"), QString()));
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Record already exists")});
    EXPECT_EQ(Table(QStringLiteral("picts.db")).size(), 2);

    // Every "*.jpg" of a folder, whatever the case of its extension.
    QDir().mkpath(m_dir.filePath("batch"));
    for (const char *name : {"one.jpg", "two.JPG", "three.png"})
        WriteBytes(m_dir.filePath("batch/") + QLatin1String(name), name);
    // The result is the number of pictures stored: one.jpg and two.JPG count, three.png is not a
    // picture of the wanted kind.
    EXPECT_EQ(dm->AddExamPictures(1234, 57, m_dir.filePath("batch"), QStringLiteral("L"), QStringLiteral("batch")), 2);

    // Rows as older programs and damaged tables left them: an absolute path of the old
    // picture folder, a path that climbs out of the folder, one through a link that leads out.
    const QString outside = m_dir.filePath("outside.jpg");
    WriteBytes(outside, "not a picture of the database");
    // The link lies inside the picture folder and its target outside. Looking at the path text
    // alone would not reveal that, so the target has to be considered.
    ASSERT_TRUE(QFile::link(outside, Images() + QStringLiteral("/1200_1300/1234/56/link.jpg")));
    for (const QString &path :
         {QStringLiteral("C:\\Old\\Images\\1200_1300\\1234\\56\\old.jpg"), QStringLiteral("../../outside.jpg"),
          QStringLiteral("1200_1300/1234/56/link.jpg"), QStringLiteral("/etc/passwd"), QStringLiteral("x")}) {
        // The rows are posted directly, because StorePicture would derive a proper relative path
        // by itself and could not produce these.
        dm->tbPicts.Append();
        dm->tbPicts.FieldByName(QStringLiteral("PatNo"))->SetAsInteger(1234);
        dm->tbPicts.FieldByName(QStringLiteral("Checkno"))->SetAsInteger(56);
        dm->tbPicts.FieldByName(QStringLiteral("Path"))->SetAsString(path);
        dm->tbPicts.Post();
    }
    QStringList listed;
    dm->ListExamPictures(1234, 56, listed);
    const QString sub = Images() + QStringLiteral("/1200_1300/1234/56/");
    // The old absolute path is reduced to its part below the picture folder. The path up and the
    // link are left out. A leading slash is read as relative to the picture folder. The files need
    // not exist to be listed, as old.jpg shows.
    EXPECT_EQ(listed, (QStringList{sub + "eye.jpg", sub + "kept.jpg", sub + "old.jpg", Images() + "/etc/passwd"}))
        << listed.join('|').toStdString();

    // One path: its row and its file. A path out of the folder: the row only.
    boxes.Clear();
    // With a path given, just the matching row counts, and the flag asks for the file to be
    // removed as well. The result is the number of rows deleted, so an unknown path gives 0.
    EXPECT_EQ(dm->DeleteImages(1234, 56, true, QStringLiteral("1200_1300/1234/56/eye.jpg")), 1);
    EXPECT_FALSE(QFileInfo::exists(sub + "eye.jpg"));
    EXPECT_EQ(dm->DeleteImages(1234, 56, true, QStringLiteral("../../outside.jpg")), 1);
    EXPECT_EQ(dm->DeleteImages(1234, 56, true, QStringLiteral("1200_1300/1234/56/link.jpg")), 1);
    // The two rows leading out of the picture folder were deleted with the file flag set, yet the
    // file they lead to must still have its content.
    EXPECT_EQ(ReadBytes(outside), QByteArray("not a picture of the database"));
    EXPECT_EQ(dm->DeleteImages(1234, 56, true, QStringLiteral("1200_1300/1234/56/none.jpg")), 0);
    // The rest of the examination, rows only.
    EXPECT_EQ(dm->DeleteImages(1234, 56, false, QString()), 4);
    EXPECT_TRUE(QFileInfo::exists(sub + "kept.jpg"));
    EXPECT_EQ(Column(Table(QStringLiteral("picts.db")), QStringLiteral("Checkno")), (QStringList{"57", "57"}));
    EXPECT_TRUE(boxes.Texts().isEmpty());
    // A filter left on the table would hide rows from whoever uses it next.
    EXPECT_FALSE(dm->tbPicts.Filtered()) << "the pictures table is left as it was";
}

TEST_F(StoreTest, APictureThatCannotBeCopiedGetsNoRow)
{
    Open();
    const QString missing = m_dir.filePath("in/missing.jpg");
    // The file is copied before the row is written, so a failed copy ends the call with no row
    // that points to a missing picture.
    EXPECT_FALSE(dm->StorePicture(1234, 56, missing, QStringLiteral("R"), QString()));
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Error on saving image record: the picture \"") + missing +
                                         QStringLiteral("\" cannot be copied into the picture folder")});
    EXPECT_TRUE(Table(QStringLiteral("picts.db")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Images() + QStringLiteral("/1200_1300/1234/56/missing.jpg")));
}

TEST_F(StoreTest, TypicalCurvesByProgramAndKey)
{
    Open();
    TRefPlotData curve;
    // The key has eleven characters in lower case. The store changes it in the caller's record to
    // SCOTOPIC01, so the caller goes on with the key under which the curve can be found.
    curve.Key = QStringLiteral("scotopic01x");
    curve.Description = QStringLiteral("rod response");
    curve.PlotLength = 0.25f;
    curve.SampleCount = 3;
    curve.Samples = {1.0f, -2.5f, 0.0f};
    // The text lines are optional and owned by the curve. They go into a single field, joined by
    // carriage return and line feed, without a break after the last one.
    curve.Lines = std::make_unique<QStringList>(QStringList{"[P1]", "Name=a", "Indx=1", "Time=0"});
    ASSERT_TRUE(dm->StoreTypicalCurve(QStringLiteral("ruri"), curve));
    EXPECT_EQ(curve.Key, QStringLiteral("SCOTOPIC01")) << "upper case, ten characters";
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Typical curve stored in DB.")});

    const auto rows = Table(QStringLiteral("rplots.db"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().value("progr").toString(), QStringLiteral("RURI"));
    EXPECT_EQ(rows.first().value("rpkey").toString(), QStringLiteral("SCOTOPIC01"));
    EXPECT_EQ(rows.first().value("descr").toString(), QStringLiteral("rod response"));
    EXPECT_EQ(rows.first().value("sacnt").toInt(), 3);
    EXPECT_EQ(rows.first().value("pleng").toDouble(), 0.25);
    // 1.0, -2.5 and 0.0 as little-endian IEEE singles.
    EXPECT_EQ(rows.first().value("pblob").toByteArray().toHex(), QByteArray("0000803f000020c000000000"));
    EXPECT_EQ(rows.first().value("vpdat").toString(), QStringLiteral("[P1]\r\nName=a\r\nIndx=1\r\nTime=0"));

    boxes.Clear();
    TRefPlotData twice;
    // This key differs from the stored one in case alone and must collide with it. Program and key
    // together identify a curve, so the same record can be stored for another program right after.
    twice.Key = QStringLiteral("Scotopic01");
    EXPECT_FALSE(dm->StoreTypicalCurve(QStringLiteral("RURI"), twice));
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Record already exists")});
    // The same key of another program is another curve; a curve without text stores none.
    ASSERT_TRUE(dm->StoreTypicalCurve(QStringLiteral("Mosquel"), twice));
    TRefPlotData photopic;
    photopic.Key = QStringLiteral("photopic");
    photopic.Description = QStringLiteral("cone response");
    ASSERT_TRUE(dm->StoreTypicalCurve(QStringLiteral("RURI"), photopic));

    TRefPlotData loaded;
    loaded.Key = QStringLiteral("sCoToPiC01");
    // The curve already holds one sample before loading. It must be replaced and not extended, and
    // both program and key are given in mixed case to show that the lookup ignores it.
    loaded.Samples = {9.0f};
    loaded.SampleCount = 1;
    ASSERT_TRUE(dm->LoadTypicalCurve(QStringLiteral("Ruri"), loaded));
    EXPECT_EQ(loaded.Key, QStringLiteral("SCOTOPIC01"));
    EXPECT_EQ(loaded.Description, QStringLiteral("rod response"));
    EXPECT_EQ(loaded.PlotLength, 0.25f);
    EXPECT_EQ(loaded.SampleCount, 3);
    EXPECT_EQ(loaded.Samples, (std::vector<float>{1.0f, -2.5f, 0.0f}));
    ASSERT_TRUE(loaded.Lines);
    EXPECT_EQ(*loaded.Lines, (QStringList{"[P1]", "Name=a", "Indx=1", "Time=0"}));
    TRefPlotData missing;
    missing.Key = QStringLiteral("none");
    EXPECT_FALSE(dm->LoadTypicalCurve(QStringLiteral("RURI"), missing));

    QStringList keys, descriptions;
    ASSERT_TRUE(dm->ListTypicalCurves(QStringLiteral("ruri"), keys, descriptions));
    // The curves were stored in the opposite order and come back sorted by key. The descriptions
    // are kept in step with the keys, so the same position in both lists means the same curve.
    EXPECT_EQ(keys, (QStringList{"PHOTOPIC", "SCOTOPIC01"}));
    EXPECT_EQ(descriptions, (QStringList{"cone response", "rod response"}));

    // A curve that claims more samples than it holds is refused, not read past its end.
    boxes.Clear();
    TRefPlotData short_;
    short_.Key = QStringLiteral("short");
    // The count says three, but two samples are held. Copying by the count would read beyond the
    // end of the vector, so the store compares both first.
    short_.SampleCount = 3;
    short_.Samples = {1.0f, 2.0f};
    EXPECT_FALSE(dm->StoreTypicalCurve(QStringLiteral("RURI"), short_));
    EXPECT_EQ(boxes.Texts(),
              QStringList{QStringLiteral("Error on saving typical curve record: the curve holds 2 of its 3 samples")});
    EXPECT_EQ(Table(QStringLiteral("rplots.db")).size(), 3);

    ASSERT_TRUE(dm->DeleteTypicalCurve(QStringLiteral("ruri"), QStringLiteral("scotopic01")));
    // Deleting a curve that does not exist counts as success, because the wanted state is reached.
    // The listings afterwards show that the same key of the other program was not deleted along.
    EXPECT_TRUE(dm->DeleteTypicalCurve(QStringLiteral("RURI"), QStringLiteral("scotopic01"))) << "gone already";
    ASSERT_TRUE(dm->ListTypicalCurves(QStringLiteral("RURI"), keys, descriptions));
    EXPECT_EQ(keys, QStringList{"PHOTOPIC"});
    ASSERT_TRUE(dm->ListTypicalCurves(QStringLiteral("MOSQUEL"), keys, descriptions));
    EXPECT_EQ(keys, QStringList{"SCOTOPIC01"});
}

TEST_F(StoreTest, TypicalCurveWithADamagedSampleCountIsRefused)
{
    Open();
    TRefPlotData curve;
    curve.Key = QStringLiteral("scotopic01");
    curve.Description = QStringLiteral("rod response");
    curve.PlotLength = 0.25f;
    curve.SampleCount = 3;
    curve.Samples = {1.0f, -2.5f, 0.0f};
    ASSERT_TRUE(dm->StoreTypicalCurve(QStringLiteral("RURI"), curve));

    // The row's count against its 12 bytes of samples: a damaged count is refused before any
    // buffer of that size is made; a smaller one reads its share.
    const QString tooMany = QStringLiteral("SCOTOPIC01 holds 12 bytes for %1 samples");
    const QString negative = QStringLiteral("SCOTOPIC01 has the sample count %1");
    // A sample takes 4 bytes, so the 12 bytes stored hold 3. Counts from 0 to 3 load that many
    // samples, 4 is already refused. The largest count times 4 does not fit into 32 bits, so the
    // test must not be made with a product of that width.
    const struct
    {
        int Count;
        bool Loaded;
        std::vector<float> Samples;
        QString Error;
    } cases[] = {
        {2147483647, false, {7.0f}, tooMany},
        {4, false, {7.0f}, tooMany},
        {3, true, {1.0f, -2.5f, 0.0f}, QString()},
        {2, true, {1.0f, -2.5f}, QString()},
        {0, true, {}, QString()},
        {-5, false, {7.0f}, negative},
        {-2147483647 - 1, false, {7.0f}, negative},
    };
    for (const auto &c : cases) {
        // The same row is damaged anew for each case, directly in the table, since the store would
        // not accept such a count. The bytes of the samples stay unchanged.
        ASSERT_TRUE(dm->tbRPlots.Locate(QStringLiteral("progr;rpkey"), {QStringLiteral("RURI"), curve.Key}));
        dm->tbRPlots.Edit();
        dm->tbRPlots.FieldByName(QStringLiteral("sacnt"))->SetAsInteger(c.Count);
        dm->tbRPlots.Post();
        boxes.Clear();
        TRefPlotData loaded;
        loaded.Key = QStringLiteral("Scotopic01");
        loaded.SampleCount = 1;
        // A marker value in the curve shows whether a refused load touched it. After a refusal the
        // 7.0 and the count 1 must still be there, so the checks have to come before the first
        // assignment.
        loaded.Samples = {7.0f};
        EXPECT_EQ(dm->LoadTypicalCurve(QStringLiteral("RURI"), loaded), c.Loaded) << c.Count;
        EXPECT_EQ(loaded.Samples, c.Samples) << c.Count;
        if (c.Loaded) {
            EXPECT_TRUE(boxes.Texts().isEmpty());
            EXPECT_EQ(loaded.SampleCount, c.Count);
        } else {
            EXPECT_EQ(boxes.Texts(),
                      QStringList{QStringLiteral("Error on loading typical curve record: ") + c.Error.arg(c.Count)});
            EXPECT_EQ(loaded.SampleCount, 1) << "a refused row leaves the curve as it was";
            EXPECT_EQ(loaded.Description, QString());
        }
    }
}

TEST_F(StoreTest, ExaminationCountsByType)
{
    Open();
    TStepRecord a, b;
    NewRecord(a);
    StoreSteps(a, 1);
    NewRecord(b);
    StoreSteps(b, 1);
    // The SCAN row has no record class here and is added directly. The result starts with a
    // heading and has one line per type with its count; the heading has to match the program's
    // text letter by letter.
    dm->tbExamins.Append();
    dm->tbExamins.FieldByName(QStringLiteral("PatNo"))->SetAsInteger(a.Patient.PatNo);
    dm->tbExamins.FieldByName(QStringLiteral("CheckType"))->SetAsString(QStringLiteral("SCAN"));
    dm->tbExamins.Post();
    EXPECT_EQ(dm->CountExamsByType(), (QStringList{"Number ob exam. records by class", "RURI: 2", "SCAN: 1"}));
}

TEST_F(StoreTest, DatabaseCheckLoadsEveryRowAndListsFailures)
{
    Open();
    TStepRecord smith1, smith2, jones;
    NewRecord(smith1);
    StoreSteps(smith1, 2);
    NewRecord(smith2);
    StoreSteps(smith2, 1);
    NewRecord(jones, QStringLiteral("Jones"), QString::fromUtf8("Bj\u00f6rn"), EncodeDate(1970, 1, 1),
              QStringLiteral("M"));
    StoreSteps(jones, 1);
    QStringList window;
    // The message window of the check is replaced by a list, so the order of showing and hiding
    // can be tested. The hooks capture a local variable and must not be called after this test.
    dm->Hooks.ShowDBMessage = [&](const QString &text) { window << text; };
    dm->Hooks.HideDBMessage = [&] { window << QStringLiteral("(hidden)"); };
    const QString log = GeneralData().BasePath + QStringLiteral("/dbcheck.log");

    TStepRecord checker;
    boxes.Clear();
    // The 2 patients have 4 steps together: 2 and 1 in Smith's examinations and 1 in Jones's. The
    // records counted are steps, not examinations.
    EXPECT_TRUE(dm->CheckDatabase(checker));
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Check Database \nChecked patients: 2\nChecked records: "
                                                        "4\nErrors: 0")});
    EXPECT_EQ(boxes.Requests().at(0).Type, TMsgDlgType::mtInformation);
    EXPECT_EQ(window, (QStringList{"Checking of database in process!", "(hidden)"}));
    // The log is written for failures only. A check without errors must not leave an empty file
    // that looks like a result.
    EXPECT_FALSE(QFileInfo::exists(log));
    EXPECT_EQ(checker.ReadSteps, (QStringList{"step 1", "step 2", "step 1", "step 1"}));
    // The module stands where it stood.
    EXPECT_EQ(dm->tbPatients.FieldByName(QStringLiteral("PatNo"))->AsInteger(), jones.Patient.PatNo);

    TStepRecord failing;
    failing.FailReadOf = QStringLiteral("step 2");
    boxes.Clear();
    // One step is made to fail and the check goes on, so all 4 records are still counted. The log
    // names the patient, so the damaged row can be found.
    EXPECT_FALSE(dm->CheckDatabase(failing));
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Check Database \nChecked patients: 2\nChecked records: "
                                                        "4\nErrors: 1")});
    EXPECT_EQ(QString::fromUtf8(ReadBytes(log)), QStringLiteral("Patient 1 (Smith, Anna): Load check\r\n"));

    // Stopped on request after the first patient.
    TStepRecord stopping;
    // The flag is set while the first step is read, but Smith's three steps are still finished,
    // since it is looked at between patients. The result is false although there were no errors,
    // because the check was not complete.
    stopping.OnRead = [&] { dm->StopFlag = true; };
    boxes.Clear();
    EXPECT_FALSE(dm->CheckDatabase(stopping));
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Check Database \nChecked patients: 1\nChecked records: "
                                                        "3\nErrors: 0")});

    Open(QStringLiteral("ALL"));
    EXPECT_FALSE(dm->CheckDatabase(checker));
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Check Database: No method to check checktype \"ALL\"!")});
    EXPECT_EQ(boxes.Requests().at(0).Type, TMsgDlgType::mtError);
}

// In a child process: opens the database, stores the step of Record and signals on `ready` as
// the step's own data is written, inside the write's transaction; then waits to be killed.
[[noreturn]] void WriteUntilKilled(TStepRecord &Record, int Step, int Ready, const QString &CacheFolder)
{
    // The connection files of the child, which nobody removes after the kill.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(CacheFolder));
    // The child opens the database by itself after the fork. It leaves through _exit in every
    // branch, so it runs neither the destructors nor the exit handlers and the test framework it
    // inherited from the parent. The codes 10 to 14 tell the parent how far it came.
    TDM1 module;
    TStepRecord work;
    if (!module.OpenDatabase(work, QStringLiteral("RURI"))) _exit(10);
    module.SaveNewWithoutAsking = true;
    // A later step needs a positioned database. Storing the patient first gives the new module
    // that position, which a first step does not need.
    if (Step > 1 && !module.WriteInDBPat(Record)) _exit(11);
    // One byte tells the parent that the transaction is open and the step is being written. The
    // child then stays there for good; pause returns after a handled signal, hence the loop.
    Record.OnWrite = [Ready] {
        const char byte = 1;
        if (::write(Ready, &byte, 1) != 1) _exit(12);
        for (;;)
            ::pause();
    };
    Record.StepText = QStringLiteral("step %1").arg(Step);
    if (!module.WriteInDB(Record, Step)) _exit(14); // refused before the step's data
    _exit(13);                                      // the write came back: never reached the step's data
}

TEST_F(StoreTest, ProcessKilledInTheMiddleOfAWriteLeavesNoHalfStep)
{
    Open();
    TStepRecord stored;
    NewRecord(stored);
    StoreSteps(stored, 1);
    // Both tables are copied before anything is killed, so after each kill they can be compared
    // whole with the state they had.
    const auto exams = Table(QStringLiteral("EXAMINS.DB"));
    const auto steps = Table(QStringLiteral("Ruri.db"));
    // No connection crosses the fork.
    dm.reset();

    for (const int step : {1, 2}) {
        TStepRecord record;
        if (step == 1) {
            NewRecord(record, QStringLiteral("Killed"));
        } else {
            // For step 2 the child goes on with the examination stored above, so its record needs
            // the patient, the examination number and the creation date. For step 1 it gets a new
            // patient, who must not appear in the table afterwards.
            record.Patient = stored.Patient;
            record.CheckNo = stored.CheckNo;
            record.CreationDate = stored.CreationDate;
        }
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // Both processes close the end of the pipe they do not use. For the parent this matters:
        // with its own write end open, the read would not end if the child died without sending
        // its byte.
        if (child == 0) {
            ::close(ready[0]);
            WriteUntilKilled(record, step, ready[1], m_dir.filePath("cache-child"));
        }
        ::close(ready[1]);
        // Waits up to 60 seconds. If the child ends early, poll returns as well, but the read
        // delivers 0 bytes and reached stays false. The child is killed and collected before this
        // is asserted, so a failure leaves no process behind.
        pollfd wait{ready[0], POLLIN, 0};
        char byte = 0;
        const bool reached = ::poll(&wait, 1, 60000) == 1 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(reached) << "step " << step << ": the child ended with " << WEXITSTATUS(status);
        // The child must have ended by the signal and not by one of its own exits, otherwise it
        // was not in the middle of the write.
        EXPECT_TRUE(WIFSIGNALED(status));
        // The write was under way: its journal is left beside the table.
        EXPECT_TRUE(QFileInfo::exists(Work() + QStringLiteral("/Ruri.db-journal"))) << step;

        // Nothing of the step reached the tables.
        EXPECT_EQ(Table(QStringLiteral("EXAMINS.DB")), exams) << step;
        // The journal is checked before the tables are read, because the next reader rolls the
        // unfinished write back with its help and removes it. These reads are therefore also the
        // test of that recovery.
        EXPECT_EQ(Table(QStringLiteral("Ruri.db")), steps) << step;
        EXPECT_EQ(Column(Table(QStringLiteral("PATIENTS.DB")), QStringLiteral("Name")), QStringList{"Smith"}) << step;
    }
    // And the database goes on as before.
    Open();
    stored.StepText = QStringLiteral("step 2");
    // The new module is only open. Storing the patient again positions it, so that step 2 can
    // follow the step stored before the kills.
    ASSERT_TRUE(dm->WriteInDBPat(stored));
    ASSERT_TRUE(dm->WriteInDB(stored, 2));
    EXPECT_EQ(Table(QStringLiteral("Ruri.db")).size(), 2);
    EXPECT_FALSE(QFileInfo::exists(Work() + QStringLiteral("/Ruri.db-journal"))) << "the next write's own journal";
}

// A record of any program: its step data is the text summary every check table holds.
class TInfoRecord : public TSIROdata
{
public:
    // Takes the check type as a parameter, unlike the step record, so the same class can stand for
    // the programs compared below. Clear is called qualified for the same reason as there.
    explicit TInfoRecord(const QString &Type)
    {
        CheckType = Type;
        TInfoRecord::Clear();
    }
    QString Info;
    // Writes one field that the check tables used here have in common, so the test can read it
    // back whatever the type. Errors are reported through the last error, and the base class adds
    // its part after the post.
    bool WriteCheck(TDataSet &Checks) override
    {
        try {
            Checks.Edit();
            Checks.FieldByName(QStringLiteral("ExtractInfo"))->SetAsString(Info);
            Checks.Post();
        } catch (const Exception &e) {
            SetLastError(&Checks, e.Message());
            return false;
        }
        return TSIROdata::WriteCheck(Checks);
    }
    // Takes the text from the row the module stands on. Which row that is for a given step is
    // decided by the module, and this is what the test looks at.
    bool ReadCheck(TDataSet &Checks) override
    {
        Info = Checks.FieldByName(QStringLiteral("ExtractInfo"))->AsString();
        return TSIROdata::ReadCheck(Checks);
    }
};

TEST_F(StoreTest, RecordsOfEveryKindStoreAndLoadThroughTheModule)
{
    // Multifocal examinations have one row per examination; the one-block programs share a
    // table. The program's own record is also the module's working record.
    const struct
    {
        // SCAN keeps one row per examination, so step 2 overwrites step 1 and loading step 1 gives
        // "two". NYS shares its table with EOG and runs after it, so it finds the two EOG rows
        // before its own two. The order of the cases is part of these expectations.
        QString Type, Table;
        QStringList Rows; // ExtractInfo of the table's rows after steps 1 and 2
        QString Loaded;   // step 1 as loaded
    } cases[] = {
        {QStringLiteral("RURI"), QStringLiteral("Ruri.db"), {"one", "two"}, QStringLiteral("one")},
        {QStringLiteral("SCAN"), QStringLiteral("Scan.db"), {"two"}, QStringLiteral("two")},
        {QStringLiteral("EOG"), QStringLiteral("rtcm.db"), {"one", "two"}, QStringLiteral("one")},
        {QStringLiteral("NYS"), QStringLiteral("rtcm.db"), {"one", "two", "one", "two"}, QStringLiteral("one")},
    };
    TScriptedChooser chooser;
    TScopedLoadChooser scope(chooser);
    for (const auto &c : cases) {
        dm.reset();
        TInfoRecord record(c.Type);
        dm = std::make_unique<TDM1>();
        ASSERT_TRUE(dm->OpenDatabase(record, c.Type));
        dm->SaveNewWithoutAsking = true;
        m_clock.Advance(60000);
        // The examination data is cleared after the clock has moved, and the patient's name and
        // birth date are set afterwards. They are the same for all types, so one patient is
        // expected at the end.
        record.ClearExamData();
        record.Patient.Name = QStringLiteral("Smith");
        record.Patient.CName = QStringLiteral("Anna");
        record.Patient.BDate = EncodeDate(1980, 5, 2);
        record.Info = QStringLiteral("one");
        ASSERT_TRUE(dm->WriteInDB(record, 1)) << c.Type.toStdString();
        record.Info = QStringLiteral("two");
        ASSERT_TRUE(dm->WriteInDB(record, 2)) << c.Type.toStdString();
        // The record passed to WriteInDB is the very object the module was opened with.
        // Positioning the module during the write must not clear it, or the data to be stored
        // would be lost.
        EXPECT_EQ(record.Patient.Name, QStringLiteral("Smith")) << "not cleared as the working record";
        EXPECT_EQ(Column(Table(c.Table), QStringLiteral("ExtractInfo")), c.Rows) << c.Type.toStdString();

        TInfoRecord loaded(c.Type);
        // The load goes into a second record and selects by the numbers the stored one was given.
        // The text can then only come from the table and not from what the first record still
        // holds.
        chooser.Script = [&](TDM1 &m, TLoadDialogMode) { return ChooseRows(m, record.Patient.PatNo, record.CheckNo); };
        ASSERT_TRUE(dm->ReadFromDB(loaded)) << c.Type.toStdString();
        EXPECT_EQ(loaded.Info, c.Loaded) << c.Type.toStdString();
        EXPECT_EQ(loaded.CheckType, c.Type);
    }
    EXPECT_EQ(Table(QStringLiteral("PATIENTS.DB")).size(), 1);
    // Four examinations of four types under the single patient show that the types share the
    // patient and examination tables and differ in the check tables.
    EXPECT_EQ(Column(Table(QStringLiteral("EXAMINS.DB")), QStringLiteral("CheckType")),
              (QStringList{"RURI", "SCAN", "EOG", "NYS"}));
}

TEST_F(StoreTest, PositionCurrentBeforeTheMaintenanceForm)
{
    Open();
    TStepRecord a, b;
    NewRecord(a, QStringLiteral("Alpha"));
    StoreSteps(a, 1);
    NewRecord(b, QStringLiteral("Beta"));
    StoreSteps(b, 1);
    // Positioned: back to the current patient and examination, wherever the tables moved.
    dm->tbPatients.First();
    // First has moved the table to Alpha, but the process data still names Beta's examination. The
    // module goes by the process data, so moving the tables does not change what is current.
    ASSERT_TRUE(dm->PositionCurrent());
    EXPECT_EQ(dm->tbPatients.FieldByName(QStringLiteral("PatNo"))->AsInteger(), b.Patient.PatNo);
    EXPECT_EQ(dm->tbExamins.FieldByName(QStringLiteral("CheckNo"))->AsInteger(), b.CheckNo);
    // Only open: the patient used last.
    dm->CloseDatabase();
    Open();
    // After reopening, the module has no current patient, and the table is put on Alpha on
    // purpose. Beta was used last, one minute after Alpha, and must be found by that time and not
    // by the table's position.
    dm->tbPatients.First();
    ASSERT_TRUE(dm->PositionCurrent());
    EXPECT_EQ(dm->DBProcess.State, psPositioned);
    EXPECT_EQ(dm->DBProcess.PatNo, b.Patient.PatNo);
    EXPECT_EQ(dm->DBProcess.CheckNo, b.CheckNo);
}

} // namespace
