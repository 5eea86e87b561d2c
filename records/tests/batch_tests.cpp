// The batch module on temporary operator folders with a prototype and a transfer folder: the
// exports and imports with their messages and summaries, creation and clearing, the folder
// routines and the reconstruction of an older-version database.

#include "common/dialogs/modal_runner.h"
#include "platform/db/database.h"
#include "platform/testkit/db_tables.h"
#include "platform/testkit/files.h"
#include "platform/testkit/qstring_printer.h"
#include "records/batch/batch_abort.h"
#include "records/batch/dm_batch.h"
#include "records/catalogue/table_catalogue.h"
#include "records/dialogs/db_transfer_form.h"
#include "records/testkit/catalogue_variant.h"
#include "records/testkit/open_db_fixture.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Export and import messages separate their lines with '\r'; as '\n' they compare with the
// expected texts. The parameter is a copy, so the recorded text stays as it was.
QString Box(QString text)
{
    return text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// Types other than RURI and SCAN share one table: "EOG" gives rtcm.db. The comparison is exact, so
// "ruri" would end there too.
QString CheckTableOf(const QString &Type)
{
    if (Type == QLatin1String("RURI")) return QStringLiteral("Ruri.db");
    if (Type == QLatin1String("SCAN")) return QStringLiteral("Scan.db");
    return QStringLiteral("rtcm.db");
}

// Created becomes both the creation and the change date of the row. Empty Steps give an
// examination without check rows.
struct TSeedExam
{
    QString Type;
    TDateTime Created;
    QStringList Steps; // ExtractInfo of each check row
};

// Patient and examination numbers are missing here because the tables assign them; Seed writes the
// sex "F" for each patient.
struct TSeedPatient
{
    QString Name;
    QString CName;
    TDateTime BDate;
    QList<TSeedExam> Exams;
};

// Writes the patients, examinations and check rows into the tables of Folder, as another
// program would; the CheckNos of the examinations in order.
QList<int> Seed(const QString &Folder, const QList<TSeedPatient> &Patients)
{
    QList<int> checkNos;
    TFolderTable patients(Folder, QStringLiteral("PATIENTS.DB"));
    TFolderTable examins(Folder, QStringLiteral("EXAMINS.DB"));
    for (const TSeedPatient &p : Patients) {
        patients->Append();
        patients->FieldByName(QStringLiteral("Name"))->SetAsString(p.Name);
        patients->FieldByName(QStringLiteral("CName"))->SetAsString(p.CName);
        patients->FieldByName(QStringLiteral("BDate"))->SetAsDateTime(p.BDate);
        patients->FieldByName(QStringLiteral("Sex"))->SetAsString(QStringLiteral("F"));
        patients->Post();
        // PatNo is assigned by the table, so it is read after Post; the examinations below are
        // tied to the patient through it.
        const int patNo = patients->FieldByName(QStringLiteral("PatNo"))->AsInteger();
        for (const TSeedExam &e : p.Exams) {
            examins->Append();
            examins->FieldByName(QStringLiteral("PatNo"))->SetAsInteger(patNo);
            examins->FieldByName(QStringLiteral("CheckType"))->SetAsString(e.Type);
            examins->FieldByName(QStringLiteral("CreationDate"))->SetAsDateTime(e.Created);
            examins->FieldByName(QStringLiteral("ChangeDate"))->SetAsDateTime(e.Created);
            examins->Post();
            const int checkNo = examins->FieldByName(QStringLiteral("CheckNo"))->AsInteger();
            checkNos << checkNo;
            // Opened anew for each examination, because its type decides the file: one patient's
            // RURI and EOG examinations go to different tables.
            TFolderTable checks(Folder, CheckTableOf(e.Type));
            for (int i = 0; i < e.Steps.size(); ++i) {
                checks->Append();
                checks->FieldByName(QStringLiteral("CheckNo"))->SetAsInteger(checkNo);
                // The index counts from 1, so {"r1", "r2"} gives 1 and 2. A check table without
                // this field is filled without it.
                if (TField *idx = checks->FindField(QStringLiteral("CheckIdx"))) idx->SetAsInteger(i + 1);
                checks->FieldByName(QStringLiteral("ExtractInfo"))->SetAsString(e.Steps.at(i));
                checks->Post();
            }
        }
    }
    return checkNos;
}

// "Name CName" of every patient, in number order.
QStringList PatientsOf(const QString &Folder)
{
    TFolderTable t(Folder, QStringLiteral("PATIENTS.DB"), QStringLiteral("PatNo"));
    QStringList names;
    for (t->First(); !t->Eof(); t->Next())
        names << t->FieldByName(QStringLiteral("Name"))->AsString() + QLatin1Char(' ') +
                     t->FieldByName(QStringLiteral("CName"))->AsString();
    return names;
}

// "Name/Type/step texts" of every examination, in number order.
QStringList ExamsOf(const QString &Folder)
{
    TFolderTable e(Folder, QStringLiteral("EXAMINS.DB"), QStringLiteral("CheckNo"));
    TFolderTable p(Folder, QStringLiteral("PATIENTS.DB"));
    QStringList exams;
    for (e->First(); !e->Eof(); e->Next()) {
        const QString type = e->FieldByName(QStringLiteral("CheckType"))->AsString();
        const int checkNo = e->FieldByName(QStringLiteral("CheckNo"))->AsInteger();
        // An examination whose patient row is missing is listed as "?/RURI/..." instead of being
        // left out, so a lost link shows up in the comparison.
        QString name = QStringLiteral("?");
        if (p->Locate(QStringLiteral("PatNo"), {e->FieldByName(QStringLiteral("PatNo"))->AsInteger()}))
            name = p->FieldByName(QStringLiteral("Name"))->AsString();
        TFolderTable c(Folder, CheckTableOf(type), QStringLiteral("CheckNo"));
        QStringList steps;
        for (c->First(); !c->Eof(); c->Next())
            if (c->FieldByName(QStringLiteral("CheckNo"))->AsInteger() == checkNo) {
                const QString info = c->FieldByName(QStringLiteral("ExtractInfo"))->AsString();
                // An empty text becomes "-", so rows without text can still be counted: two of
                // them give "Smith/RURI/-,-", while an examination without check rows ends at the
                // slash, as "Jones/RURI/".
                steps << (info.isEmpty() ? QStringLiteral("-") : info);
            }
        exams << name + QLatin1Char('/') + type + QLatin1Char('/') + steps.join(QLatin1Char(','));
    }
    return exams;
}

int RowCount(const QString &Folder, const QString &Table)
{
    TFolderTable t(Folder, Table);
    return t->RecordCount();
}

// Plays a modal dialog: its modal result is Answer.
TScopedModalRunner Answering(int Answer, QStringList *Captions = nullptr)
{
    // The runner acts for as long as the returned object lives, so a test must keep it in a
    // variable. Captions is held as a plain pointer and must live as long; each dialog played adds
    // its window title there.
    return TScopedModalRunner([Answer, Captions](QDialog &d) {
        if (Captions) *Captions << d.windowTitle();
        return Answer;
    });
}

// A record that clicks Cancel of the visible transfer dialog while its first check row is
// copied, as the operator would during the loop.
class TCancellingRecord : public TInfoRecord
{
public:
    // The click comes before the copying, and the copy is still made through the base class. The
    // examination under way is therefore finished, and the loop can react to the cancel only after
    // it.
    bool TransferCheck(TDataSet &Source, TDataSet &Dest, int NewCheckNo, TDataSet &Reference) override
    {
        // Later check rows don't click again. The flag is set only when a visible form was found,
        // so without one the next row tries once more.
        if (!m_clicked)
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *form = qobject_cast<TfmDBStd *>(w); form && form->isVisible()) {
                    form->btnCancel->click();
                    m_clicked = true;
                }
        return TInfoRecord::TransferCheck(Source, Dest, NewCheckNo, Reference);
    }

private:
    bool m_clicked = false;
};

// Adds the batch module and a list of its progress messages to the open database. A test starts
// with OpenWithBatch or, when it needs an empty transfer database as well, with OpenWithTransfer;
// both replace the modules of an earlier call, so a test can close everything, change table files
// and open again.
class Batch : public OpenDbFixture
{
protected:
    void TearDown() override
    {
        // The batch module was built on *dm, so it goes before the base fixture frees dm.
        batch.reset();
        OpenDbFixture::TearDown();
    }
    void OpenWithBatch(const QString &Type = QStringLiteral("RURI"))
    {
        // Open() destroys the old dm, so the batch module built on it has to go first here too.
        batch.reset();
        ASSERT_NO_FATAL_FAILURE(Open(Type));
        batch = std::make_unique<TDMBatch>(*dm);
        // Both hooks write to one list, so a test can check that the message came first and was
        // hidden afterwards.
        dm->Hooks.ShowDBMessage = [this](const QString &Text) { progress << Text; };
        dm->Hooks.HideDBMessage = [this] { progress << QStringLiteral("(hidden)"); };
    }
    // The module open with a transfer database; boxes and the error log forgotten.
    void OpenWithTransfer()
    {
        // A fatal assertion ends just the function it stands in. This macro passes the stop on,
        // which is why the callers of these helpers use it as well.
        ASSERT_NO_FATAL_FAILURE(OpenWithBatch());
        ASSERT_TRUE(batch->CreateTransferDatabase());
        boxes.Clear();
        progress.clear();
        QFile::remove(m_dir.filePath("exceptlog.txt"));
    }
    // The three folders beside the working folder: the transfer database, the copy that a rebuild
    // saves, and the prototype tables with the reference row.
    QString Copy() const { return D + QStringLiteral("/Redivedi.cpy"); }
    QString Temp() const { return D + QStringLiteral("/Redivedi.tmp"); }
    QString Proto() const { return D + QStringLiteral("/Redivedi.pro"); }
    // Two examinations of one patient, of two steps each.
    void StoreTwoExams(const QString &Name)
    {
        // StoreExam moves the clock to 14:08 and writes one step; it also creates the patient
        // whose number the second examination uses.
        const int patNo = StoreExam(Name, QStringLiteral("Anna"), EncodeDate(1980, 5, 2), QStringLiteral("F"));
        // One more minute, so the second examination is created at 14:09 and a date range can
        // separate the two.
        m_clock.Advance(60000);
        TInfoRecord r;
        // With the number filled in, the record stands for the patient just stored and not for a
        // new one.
        r.Patient.PatNo = patNo;
        r.Patient.Name = Name;
        r.Patient.CName = QStringLiteral("Anna");
        r.Patient.BDate = EncodeDate(1980, 5, 2);
        r.Patient.Sex = QStringLiteral("F");
        // Steps 1 and 2 of the same record end up in one examination, the one that ExamsOf lists
        // with "-,-".
        ASSERT_TRUE(dm->WriteInDB(r, 1));
        ASSERT_TRUE(dm->WriteInDB(r, 2));
    }

    std::unique_ptr<TDMBatch> batch;
    QStringList progress;
};

// Creation meets a folder that is already in use, then the database is filled by an export and
// cleared again. Both operations must show their progress message and hide it.
TEST_F(Batch, CreatesAndClearsTheTransferDatabaseLeavingForeignFiles)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithBatch());
    QDir().mkpath(Copy());
    // This file belongs to no table and must survive. The two below carry a table's name in lower
    // case: the old table has to give way to an empty one, and its journal has to go with it.
    WriteBytes(Copy() + QStringLiteral("/notes.txt"), "keep me");
    WriteBytes(Copy() + QStringLiteral("/patients.db"), "an old table");
    WriteBytes(Copy() + QStringLiteral("/patients.db-journal"), "its journal");
    ASSERT_TRUE(batch->CreateTransferDatabase());
    EXPECT_EQ(progress, (QStringList{QStringLiteral("Creating transfer database..."), QStringLiteral("(hidden)")}));
    EXPECT_EQ(ReadBytes(Copy() + QStringLiteral("/notes.txt")), QByteArray("keep me"));
    EXPECT_FALSE(QFile::exists(Copy() + QStringLiteral("/patients.db-journal")));
    for (const QString &table : {QStringLiteral("PATIENTS.DB"), QStringLiteral("EXAMINS.DB"), QStringLiteral("Ruri.db"),
                                 QStringLiteral("Scan.db"), QStringLiteral("rtcm.db")})
        EXPECT_EQ(RowCount(Copy(), table), 0) << table.toStdString() << ": empty prototype tables";
    // The whole log is compared, so the test also shows that replacing the unreadable old table
    // left no entry of its own.
    EXPECT_EQ(ExceptEntries(), QStringList{QStringLiteral("DB Exception Msg: MakeDirectory: \"") + Copy() +
                                           QStringLiteral("/notes.txt\" is no table of the database and stays")});

    // The export puts a patient and a check row into the transfer tables, so that the clearing
    // below has something to remove.
    StoreExam(QStringLiteral("Smith"), QStringLiteral("Anna"), EncodeDate(1980, 5, 2), QStringLiteral("F"));
    EXPECT_TRUE(batch->ExportDatabase());
    EXPECT_EQ(PatientsOf(Copy()), QStringList{QStringLiteral("Smith Anna")});
    progress.clear();
    EXPECT_TRUE(batch->ClearTransferDB());
    EXPECT_EQ(progress, (QStringList{QStringLiteral("Clearing of database in process!"), QStringLiteral("(hidden)")}));
    EXPECT_TRUE(PatientsOf(Copy()).isEmpty());
    EXPECT_EQ(RowCount(Copy(), QStringLiteral("Ruri.db")), 0);
}

// A table file that is a symbolic link must stop both export and clearing, since writing through
// it would change a file outside the transfer folder.
TEST_F(Batch, RefusesALinkedTableFileInTheTransferFolder)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithTransfer());
    StoreExam(QStringLiteral("Smith"), QStringLiteral("Anna"), EncodeDate(1980, 5, 2), QStringLiteral("F"));
    const QString outside = m_dir.filePath("outside.db");
    // The real table moves out of the folder and a link takes its place, so its content stays
    // readable through the old name.
    ASSERT_TRUE(QFile::rename(Copy() + QStringLiteral("/EXAMINS.DB"), outside));
    ASSERT_TRUE(QFile::link(outside, Copy() + QStringLiteral("/EXAMINS.DB")));
    // Taken before the first attempt; the comparisons below show that neither the refused
    // operations nor the new creation wrote through the link.
    const QByteArray untouched = ReadBytes(outside);
    boxes.Clear();
    EXPECT_FALSE(batch->ExportDatabase());
    EXPECT_FALSE(batch->ClearTransferDB());
    EXPECT_EQ(ReadBytes(outside), untouched);
    EXPECT_TRUE(ExceptEntries().contains(QStringLiteral("DB Exception Msg: UpdateAlias REDIVEDI_CPY: \"") + Copy() +
                                         QStringLiteral("/EXAMINS.DB\" is a symbolic link: the transfer database "
                                                        "is refused")))
        << ExceptEntries().join('|').toStdString();
    // A new transfer database replaces the link, never what it points to.
    EXPECT_TRUE(batch->CreateTransferDatabase());
    EXPECT_EQ(ReadBytes(outside), untouched);
    EXPECT_FALSE(QFileInfo(Copy() + QStringLiteral("/EXAMINS.DB")).isSymLink());
}

// Follows one examination out to the transfer database and back into an emptied working database,
// and repeats each direction to get the message about the duplicate.
TEST_F(Batch, SingleExaminationExportAndImportWithTheirMessages)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithTransfer());
    QStringList captions;
    auto ok = Answering(mrOk, &captions);
    // Nothing has been stored yet, so the export ends with a message and returns false.
    EXPECT_FALSE(batch->ExportExam());
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Export Examination: Database is empty!")});

    StoreTwoExams(QStringLiteral("Smith"));
    boxes.Clear();
    // The dialog stands on the examination chosen: the last one stored.
    EXPECT_TRUE(batch->ExportExam()) << boxes.Texts().join('|').toStdString();
    EXPECT_EQ(ExamsOf(Copy()), QStringList{QStringLiteral("Smith/RURI/-,-")});
    // The boxes were last cleared before the successful export. The single text expected next
    // therefore also shows that a successful single export brings no box.
    EXPECT_FALSE(batch->ExportExam());
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Export: Examination already exists in transfer database!")});
    EXPECT_TRUE(captions.first().endsWith(QStringLiteral(" - Export Examination to Transfer Database")));

    // Cancel in the dialog transfers nothing.
    auto cancel = Answering(mrCancel);
    boxes.Clear();
    EXPECT_FALSE(batch->ImportExam());
    EXPECT_TRUE(boxes.Texts().isEmpty());

    // Back into an empty working database.
    ASSERT_TRUE(batch->CreateDatabase());
    EXPECT_TRUE(PatientsOf(Work()).isEmpty());
    // This runner takes over from the cancelling one, which is still alive until the test ends.
    auto again = Answering(mrOk, &captions);
    boxes.Clear();
    EXPECT_TRUE(batch->ImportExam()) << boxes.Texts().join('|').toStdString();
    EXPECT_TRUE(captions.last().endsWith(QStringLiteral(" - Import Examination from Transfer Database")));
    EXPECT_EQ(ExamsOf(Work()), QStringList{QStringLiteral("Smith/RURI/-,-")});
    // The examination is in the working database now, so the second import is refused. As with the
    // export, one text for two runs means that the successful one showed none.
    EXPECT_FALSE(batch->ImportExam());
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Import: Examination already exists in database!")});
}

// An examination row without check rows is treated in two ways: the single export and the database
// import refuse it, the patient export copies it as it is.
TEST_F(Batch, ExaminationWithoutCheckRowsByVariant)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithTransfer());
    const int patNo = StorePatient(QStringLiteral("Jones"), QStringLiteral("Bea"), EncodeDate(1990, 1, 1), "F");
    // Used here with the module's own check type, because it adds the examination row without any
    // check rows.
    const int checkNo = AddForeignExam(patNo, QStringLiteral("RURI"));
    // Makes the new row the current one, which is where the export starts.
    ASSERT_TRUE(dm->tbExamins.Locate(QStringLiteral("CheckNo"), {checkNo}));
    auto ok = Answering(mrOk);
    // Strict: refused, and nothing of the examination stays.
    EXPECT_FALSE(batch->ExportExam());
    // The patient row is written before the missing check rows are noticed, and it stays when the
    // examination is taken back.
    EXPECT_EQ(PatientsOf(Copy()), QStringList{QStringLiteral("Jones Bea")});
    EXPECT_TRUE(ExamsOf(Copy()).isEmpty());
    // Lenient: copied without check rows.
    EXPECT_TRUE(batch->ExportPatient());
    EXPECT_EQ(ExamsOf(Copy()), QStringList{QStringLiteral("Jones/RURI/")});
    EXPECT_EQ(Box(boxes.Texts().last()), QStringLiteral("Export Patient\nExported examinations: 1\nErrors: 0"));

    // The database import is strict: the examination goes again and counts as an error.
    ASSERT_TRUE(batch->CreateDatabase());
    QBuffer report;
    report.open(QIODevice::WriteOnly);
    boxes.Clear();
    // With a report device the summary is written there and no box appears. One error is enough
    // for the result false, although the patient was imported.
    EXPECT_FALSE(batch->ImportDatabase(&report));
    EXPECT_TRUE(boxes.Texts().isEmpty()) << "the messages go to the report";
    // The report keeps the '\r' separators, so the text isn't passed through Box(). The
    // examination counts as imported and as an error: the first number tells how many were
    // handled, not how many stayed.
    EXPECT_TRUE(QString::fromUtf8(report.data())
                    .contains(QStringLiteral("Info: Import Database\rImported patients: 1\rImported "
                                             "examinations: 1\rErrors: 1")))
        << report.data().toStdString();
    EXPECT_EQ(PatientsOf(Work()), QStringList{QStringLiteral("Jones Bea")});
    EXPECT_TRUE(ExamsOf(Work()).isEmpty());
}

TEST_F(Batch, DatabaseExportMatchesPatientsIgnoringCaseAndSkipsDuplicates)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithTransfer());
    StoreTwoExams(QStringLiteral("Smith"));
    StoreExam(QStringLiteral("Miller"), QStringLiteral("Carl"), EncodeDate(1970, 1, 9), QStringLiteral("M"));
    // The same person in capitals and with the same birth date: a patient of its own in the
    // working database, but no second one in the transfer database.
    StoreExam(QStringLiteral("SMITH"), QStringLiteral("ANNA"), EncodeDate(1980, 5, 2), QStringLiteral("F"));
    boxes.Clear();
    EXPECT_TRUE(batch->ExportDatabase()) << boxes.Texts().join('|').toStdString();
    // The counts follow the source: three patients, and four examinations made up of two for Smith
    // and one each for Miller and SMITH.
    EXPECT_EQ(Box(boxes.Texts().last()),
              QStringLiteral("Export Database\nExported patients: 3\nExported examinations: 4\nErrors: 0"));
    // One patient of the two spellings, whichever came first.
    QStringList patients = PatientsOf(Copy());
    patients.sort();
    ASSERT_EQ(patients.size(), 2);
    EXPECT_EQ(patients.at(0), QStringLiteral("Miller Carl"));
    EXPECT_EQ(patients.at(1).compare(QStringLiteral("Smith Anna"), Qt::CaseInsensitive), 0);
    // All four arrive although there are two patient rows, so the examination of the second
    // spelling has been attached to the shared patient.
    EXPECT_EQ(ExamsOf(Copy()).size(), 4);
    // A second run finds every examination: visited, counted, not copied again.
    boxes.Clear();
    EXPECT_TRUE(batch->ExportDatabase());
    EXPECT_EQ(Box(boxes.Texts().last()),
              QStringLiteral("Export Database\nExported patients: 3\nExported examinations: 4\nErrors: 0"));
    EXPECT_EQ(ExamsOf(Copy()).size(), 4);
    // Smith's examinations have one and two check rows, the other two one each, which makes 5. The
    // number would grow if the second run copied anything again.
    EXPECT_EQ(RowCount(Copy(), QStringLiteral("Ruri.db")), 5);
}

// The range is compared with the creation time including the time of day, and it filters
// examinations but not patients.
TEST_F(Batch, DatabaseExportKeepsToTheDateRange)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithTransfer());
    StoreTwoExams(QStringLiteral("Smith")); // created 2021-03-05 14:08 and 14:09
    struct TCase
    {
        TDateTime From, To;
        int Exams;
    };
    // The first range holds both examinations. The second ends at midnight before 14:08 and holds
    // none. The third begins at 14:08:30, between the two, and holds the one of 14:09.
    const TCase cases[] = {
        {EncodeDate(1900, 1, 1), EncodeDate(2999, 12, 31), 2},
        // A last day without a time of day ends at its 0:00.
        {EncodeDate(2021, 1, 1), EncodeDate(2021, 3, 5), 0},
        {EncodeDate(2021, 3, 5) + EncodeTime(14, 8, 30, 0), EncodeDate(2021, 3, 6), 1},
    };
    for (const TCase &c : cases) {
        // Each round starts with an empty transfer database; otherwise ExamsOf would also count
        // what an earlier range had exported.
        ASSERT_TRUE(batch->ClearTransferDB());
        batch->ExportFrom = c.From;
        batch->ExportTo = c.To;
        boxes.Clear();
        EXPECT_TRUE(batch->ExportDatabase());
        EXPECT_EQ(
            Box(boxes.Texts().last()),
            QStringLiteral("Export Database\nExported patients: 1\nExported examinations: %1\nErrors: 0").arg(c.Exams));
        EXPECT_EQ(ExamsOf(Copy()).size(), c.Exams);
        EXPECT_EQ(PatientsOf(Copy()).size(), 1) << "the patient goes also without examinations";
    }
}

// The cancel arrives during the first check row of the first of two examinations. That examination
// is completed and the second is not begun.
TEST_F(Batch, CancelStopsThePatientLoopAfterTheCurrentExamination)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithTransfer());
    StoreTwoExams(QStringLiteral("Smith"));
    TCancellingRecord cancelling;
    cancelling.CheckType = QStringLiteral("RURI");
    // The transfers read and copy through the working record.
    ASSERT_TRUE(dm->CloseDatabase());
    // The database is reopened with the cancelling record, whose TransferCheck makes the click
    // during the copy.
    ASSERT_TRUE(dm->OpenDatabase(cancelling, QStringLiteral("RURI")));
    // The patient export works on the current patient, so Smith's row is selected after the
    // reopening.
    ASSERT_TRUE(dm->tbPatients.Locate(QStringLiteral("Name"), {QStringLiteral("Smith")}));
    auto ok = Answering(mrOk);
    boxes.Clear();
    // A cancelled export still returns true, and its summary counts what was done until then.
    EXPECT_TRUE(batch->ExportPatient());
    EXPECT_EQ(Box(boxes.Texts().last()), QStringLiteral("Export Patient\nExported examinations: 1\nErrors: 0"));
    EXPECT_EQ(ExamsOf(Copy()).size(), 1);
    // The flag is still set when the export has returned, so code that runs afterwards can see
    // that the operator stopped it.
    EXPECT_TRUE(BatchAbortFlag());
}

// Cancel during a database import stops it after the examination under way, as an export.
TEST_F(Batch, CancelStopsTheDatabaseImportAfterTheCurrentExamination)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithTransfer());
    // Both modules are closed before Seed opens the transfer tables directly, and are built again
    // afterwards.
    batch.reset();
    dm.reset();
    // Three examinations for two patients. The cancel comes with "s1", so both Adams's second
    // examination and the whole patient Young must be missing afterwards.
    Seed(Copy(), {{QStringLiteral("Adams"),
                   QStringLiteral("Ida"),
                   EncodeDate(1950, 2, 3),
                   {{QStringLiteral("RURI"), EncodeDate(2001, 1, 1), {QStringLiteral("s1")}},
                    {QStringLiteral("RURI"), EncodeDate(2002, 1, 1), {QStringLiteral("s2")}}}},
                  {QStringLiteral("Young"),
                   QStringLiteral("Max"),
                   EncodeDate(1960, 4, 5),
                   {{QStringLiteral("RURI"), EncodeDate(2003, 1, 1), {QStringLiteral("s3")}}}}});
    ASSERT_NO_FATAL_FAILURE(OpenWithBatch());
    TCancellingRecord cancelling;
    cancelling.CheckType = QStringLiteral("RURI");
    ASSERT_TRUE(dm->CloseDatabase());
    ASSERT_TRUE(dm->OpenDatabase(cancelling, QStringLiteral("RURI")));
    boxes.Clear();
    EXPECT_TRUE(batch->ImportDatabase()) << boxes.Texts().join('|').toStdString();
    EXPECT_EQ(Box(boxes.Texts().last()),
              QStringLiteral("Import Database\nImported patients: 1\nImported examinations: 1\nErrors: 0"));
    EXPECT_EQ(ExamsOf(Work()), QStringList{QStringLiteral("Adams/RURI/s1")});
    EXPECT_EQ(PatientsOf(Work()), QStringList{QStringLiteral("Adams Ida")});
    EXPECT_TRUE(BatchAbortFlag());
}

// A transfer table of an older structure lacks a field that the working table has. The import must
// take the value from the reference row of the prototype and still count no error.
TEST_F(Batch, ImportFillsAFieldTheOlderTransferTableLacksFromTheReference)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithTransfer());
    batch.reset();
    dm.reset();
    // The reference row of the prototype carries a value; the older transfer table has no
    // such field.
    {
        TFolderTable proto(Proto(), QStringLiteral("PATIENTS.DB"));
        // The reference row is found by its name PROTOTYPE; without it the test would stop here.
        ASSERT_TRUE(proto->Locate(QStringLiteral("Name"), {QStringLiteral("PROTOTYPE")}));
        proto->Edit();
        proto->FieldByName(QStringLiteral("Assurance"))->SetAsString(QStringLiteral("none given"));
        proto->Post();
    }
    CreateCatalogueVariant(Copy(), QStringLiteral("PATIENTS.DB"), [](TFieldDefs &fields) {
        for (int i = 0; i < fields.size(); ++i)
            if (fields[i].Name == QLatin1String("Assurance")) fields.removeAt(i);
    });
    Seed(Copy(), {{QStringLiteral("Old"),
                   QStringLiteral("Ida"),
                   EncodeDate(1950, 2, 3),
                   {{QStringLiteral("RURI"), EncodeDate(2001, 1, 1), {QStringLiteral("s1")}}}}});
    ASSERT_NO_FATAL_FAILURE(OpenWithBatch());
    boxes.Clear();
    EXPECT_TRUE(batch->ImportDatabase()) << boxes.Texts().join('|').toStdString();
    EXPECT_EQ(Box(boxes.Texts().last()),
              QStringLiteral("Import Database\nImported patients: 1\nImported examinations: 1\nErrors: 0"));
    TFolderTable work(Work(), QStringLiteral("PATIENTS.DB"));
    ASSERT_TRUE(work->Locate(QStringLiteral("Name"), {QStringLiteral("Old")}));
    // The transfer table had no such field, so this text can only come from the reference row
    // changed above.
    EXPECT_EQ(work->FieldByName(QStringLiteral("Assurance"))->AsString(), QStringLiteral("none given"));
    EXPECT_EQ(ExamsOf(Work()), QStringList{QStringLiteral("Old/RURI/s1")});
}

// Each operation with nothing to transfer returns false and shows one message that begins with its
// own title.
TEST_F(Batch, EmptySourcesGiveTheirMessages)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithTransfer());
    auto ok = Answering(mrOk);
    struct TCase
    {
        std::function<bool()> Run;
        QString Text;
    };
    const TCase cases[] = {
        {[&] { return batch->ExportPatient(); }, QStringLiteral("Export Patient: Database is empty!")},
        {[&] { return batch->ExportDatabase(); }, QStringLiteral("Export Database: Database is empty!")},
        {[&] { return batch->ImportExam(); }, QStringLiteral("Import Examination: Database is empty!")},
        {[&] { return batch->ImportPatient(); }, QStringLiteral("Import Patient: Database is empty!")},
        {[&] { return batch->ImportDatabase(); }, QStringLiteral("Import Database: Database is empty!")},
    };
    for (const TCase &c : cases) {
        boxes.Clear();
        EXPECT_FALSE(c.Run());
        // The complete list is compared, so no summary or second box may follow the message.
        EXPECT_EQ(boxes.Texts(), QStringList{c.Text});
    }
    // Without a transfer database.
    QDir(Copy()).removeRecursively();
    // A transfer folder that is gone is told apart from one with empty tables: "not available"
    // here, "is empty" in the loop above.
    boxes.Clear();
    EXPECT_FALSE(batch->ImportDatabase());
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Import Database: Database is not available!")});
}

// Compares the two folder routines. Copying takes the files of the folder itself, while moving
// also takes those in subfolders and leaves the emptied folders behind.
TEST_F(Batch, FolderRoutines)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithBatch());
    const QString src = m_dir.filePath("src"), dst = m_dir.filePath("dst");
    // The source doesn't exist yet; this call causes the log entry checked below.
    EXPECT_FALSE(batch->CopyDirectory(src, dst));
    QDir().mkpath(src + QStringLiteral("/sub"));
    EXPECT_FALSE(batch->CopyDirectory(src, dst)) << "nothing to copy";
    WriteBytes(src + QStringLiteral("/a.db"), "A");
    WriteBytes(src + QStringLiteral("/empty"), "");
    WriteBytes(src + QStringLiteral("/sub/b.db"), "B");
    EXPECT_TRUE(batch->CopyDirectory(src, dst));
    EXPECT_TRUE(QFile::exists(dst + QStringLiteral("/a.db")));
    EXPECT_FALSE(QFile::exists(dst + QStringLiteral("/sub/b.db"))) << "files of the folder alone";
    // Two copies failed but one entry is expected: the missing source is logged, the source
    // without files is not.
    EXPECT_EQ(ExceptEntries(), (QStringList{QStringLiteral("DB Exception Msg: CopyDircetory: ") + src +
                                            QStringLiteral(" does not exist")}));

    EXPECT_TRUE(batch->MoveDirectory(m_dir.filePath("missing"), dst)) << "nothing to save";
    const QString saved = m_dir.filePath("saved");
    EXPECT_TRUE(batch->MoveDirectory(src, saved));
    EXPECT_EQ(ReadBytes(saved + QStringLiteral("/sub/b.db")), QByteArray("B"));
    EXPECT_TRUE(QFile::exists(saved + QStringLiteral("/empty")));
    EXPECT_TRUE(QDir(src + QStringLiteral("/sub")).exists()) << "folders stay";
    EXPECT_FALSE(QFile::exists(src + QStringLiteral("/a.db")));
    // A second save keeps the first beside it.
    WriteBytes(src + QStringLiteral("/a.db"), "A2");
    // The target already holds files from the first move. They must be set aside under a stamped
    // name before the new ones take their place.
    EXPECT_TRUE(batch->MoveDirectory(src, saved));
    EXPECT_EQ(ReadBytes(saved + QStringLiteral("/a.db")), QByteArray("A2"));
    const QStringList aside = QDir(m_dir.path()).entryList({QStringLiteral("saved_*")}, QDir::Dirs);
    ASSERT_EQ(aside.size(), 1);
    // The name set aside is the target's name followed by two groups of six digits, so "saved"
    // alone is the latest copy.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^saved_\\d{6}_\\d{6}$")).match(aside.first()).hasMatch());
    EXPECT_EQ(ReadBytes(m_dir.filePath(aside.first() + "/a.db")), QByteArray("A"));

    EXPECT_TRUE(batch->MakeDirectory(m_dir.filePath("new/deep")));
    EXPECT_TRUE(QDir(m_dir.filePath("new/deep")).exists());
}

// Builds an older working database by hand and runs the rebuild on it. MakeOldDatabase leaves both
// modules destroyed, so ModuleOnly has to follow before a test uses them; the rebuild is then
// reached either by opening the database or by calling Reconstruct directly.
class Reconstruction : public Batch
{
protected:
    // An older working database (patients of table version 1.5 without "PatKey") with two
    // patients whose numbers start above 40, examinations of two types, pictures, a typical
    // curve and a normal value.
    void MakeOldDatabase()
    {
        // The modules are opened once and closed again before the working folder is removed and
        // filled by hand.
        ASSERT_NO_FATAL_FAILURE(OpenWithBatch());
        batch.reset();
        dm.reset();
        QDir(Work()).removeRecursively();
        QDir().mkpath(Work());
        // PATIENTS.DB is left out because it follows below in its older form.
        for (const TCatalogueTable &t : CatalogueTables())
            if (t.FileName != QLatin1String("PATIENTS.DB")) CreateCatalogueTable(Work(), t.FileName);
        CreateCatalogueVariant(Work(), QStringLiteral("PATIENTS.DB"), [](TFieldDefs &fields) {
            // Runs backwards because removeAt() moves the later fields down by one; the indexes
            // still to come stay valid.
            for (int i = fields.size() - 1; i >= 0; --i) {
                if (fields[i].Name == QLatin1String("PatKey"))
                    fields.removeAt(i);
                else if (fields[i].Name == QLatin1String("TableVersion"))
                    fields[i].Default = QStringLiteral("1.5");
            }
        });
        {
            // The inner block closes both tables again before Seed opens them.
            TFolderTable p(Work(), QStringLiteral("PATIENTS.DB"));
            // The next patient gets 41 and, with the mark of 100 below, the next examination 101.
            // Seed thus creates patients 41 and 42 and examinations 101 to 103, numbers that a
            // rebuild starting again from 1 would visibly lose.
            p->RaiseAutoIncHighWater(40);
            TFolderTable e(Work(), QStringLiteral("EXAMINS.DB"));
            e->RaiseAutoIncHighWater(100);
        }
        // The two patients differ only in letter case. The examinations are in the order RURI,
        // EOG, SCAN, which is not the order of the rebuild's passes, so they change their order
        // and numbers.
        checkNos = Seed(Work(), {{QStringLiteral("Smith"),
                                  QStringLiteral("Anna"),
                                  EncodeDate(1980, 5, 2),
                                  {{QStringLiteral("RURI"), EncodeDate(2020, 1, 1), {"r1", "r2"}},
                                   {QStringLiteral("EOG"), EncodeDate(2020, 2, 1), {"e1"}}}},
                                 {QStringLiteral("smith"),
                                  QStringLiteral("anna"),
                                  EncodeDate(1980, 5, 2),
                                  {{QStringLiteral("SCAN"), EncodeDate(2020, 3, 1), {"s1"}}}}});
        TFolderTable picts(Work(), QStringLiteral("picts.db"));
        struct TPict
        {
            int PatNo, CheckNo;
            const char *Path;
        };
        // One picture belongs to a patient without an examination, two belong to the EOG and SCAN
        // examinations, and the last names patient 77, who doesn't exist.
        for (const TPict &pict : {TPict{41, 0, "0000_0100/41/direct/a.jpg"}, TPict{41, checkNos.at(1), "e.jpg"},
                                  TPict{42, checkNos.at(2), "s.jpg"}, TPict{77, 0, "lost.jpg"}}) {
            picts->Append();
            picts->FieldByName(QStringLiteral("PatNo"))->SetAsInteger(pict.PatNo);
            picts->FieldByName(QStringLiteral("Checkno"))->SetAsInteger(pict.CheckNo);
            picts->FieldByName(QStringLiteral("Path"))->SetAsString(QString::fromLatin1(pict.Path));
            picts->Post();
        }
        // The curve and the normal value belong to no patient; they check that such tables are
        // carried over too.
        TFolderTable curves(Work(), QStringLiteral("rplots.db"));
        curves->Append();
        curves->FieldByName(QStringLiteral("progr"))->SetAsString(QStringLiteral("ERG"));
        curves->FieldByName(QStringLiteral("rpkey"))->SetAsString(QStringLiteral("K1"));
        curves->Post();
        TFolderTable normals(Work(), QStringLiteral("normals.db"));
        normals->Append();
        normals->FieldByName(QStringLiteral("ID"))->SetAsString(QStringLiteral("N1"));
        normals->Post();
    }
    // "PatNo:Name/Checkno:type of that examination" of every picture row.
    QStringList Pictures()
    {
        // Listed by picture number, as "43:Smith/106:EOG". A picture with examination 0 has no
        // type, giving "43:Smith/0"; a missing patient would leave the name empty, as "77:/0".
        TFolderTable picts(Work(), QStringLiteral("picts.db"), QStringLiteral("PNum"));
        TFolderTable p(Work(), QStringLiteral("PATIENTS.DB"));
        TFolderTable e(Work(), QStringLiteral("EXAMINS.DB"));
        QStringList rows;
        for (picts->First(); !picts->Eof(); picts->Next()) {
            const int patNo = picts->FieldByName(QStringLiteral("PatNo"))->AsInteger();
            const int checkNo = picts->FieldByName(QStringLiteral("Checkno"))->AsInteger();
            QString row = QString::number(patNo) + QLatin1Char(':');
            if (p->Locate(QStringLiteral("PatNo"), {patNo})) row += p->FieldByName(QStringLiteral("Name"))->AsString();
            row += QLatin1Char('/') + QString::number(checkNo);
            if (checkNo > 0 && e->Locate(QStringLiteral("CheckNo"), {checkNo}))
                row += QLatin1Char(':') + e->FieldByName(QStringLiteral("CheckType"))->AsString();
            rows << row;
        }
        return rows;
    }
    // The modules without opening the database, as the open calls the rebuild.
    void ModuleOnly()
    {
        // The old modules go in the order batch, dm, and the record is replaced only then. The
        // progress hooks aren't set here, so the progress list stays as it was.
        batch.reset();
        dm.reset();
        work = std::make_unique<TInfoRecord>();
        dm = std::make_unique<TDM1>();
        dm->AppTitle = QStringLiteral("DAVIdidi");
        batch = std::make_unique<TDMBatch>(*dm);
        boxes.Clear();
    }
    QStringList Summaries() const
    {
        QStringList s;
        // Keeps the first line of each rebuild summary, one per pass, so the list shows which
        // types ran and in what order.
        for (const QString &t : boxes.Texts())
            if (t.startsWith(QLatin1String("Reconstruct Database - Type"))) s << t.section(QLatin1Char('\n'), 0, 0);
        return s;
    }

    QList<int> checkNos;
};

// Opening the old database triggers the rebuild. The test then follows patients, examinations and
// pictures to their new numbers and checks that the unrelated tables and the saved copy are there.
TEST_F(Reconstruction, OlderVersionDatabaseIsRebuiltAtOpenKeepingEverything)
{
    ASSERT_NO_FATAL_FAILURE(MakeOldDatabase());
    ModuleOnly();
    boxes.Answer({mrYes});
    ASSERT_TRUE(dm->OpenDatabase(*work, QStringLiteral("RURI"))) << boxes.Texts().join('|').toStdString();
    // Each type has a pass with a summary of its own, also those without examinations in this
    // database, such as EMG or NYS.
    const QStringList types = {"SCAN", "RURI", "EMG", "NYS", "EOG", "IOM", "CS"};
    QStringList expected;
    for (const QString &t : types)
        expected << QStringLiteral("Reconstruct Database - Type: \"%1\"").arg(t);
    EXPECT_EQ(Summaries(), expected);
    // The pass counts both patients although just one of them has a SCAN examination.
    EXPECT_TRUE(boxes.Texts().contains(
        QStringLiteral("Reconstruct Database - Type: \"SCAN\"\nReconstructed patients: 2\nReconstructed "
                       "examinations: 1\nErrors: 0")));
    EXPECT_EQ(dm->ReadTableVersion(dm->tbPatients), QStringLiteral("1.6"));
    // Both patients stay, though they differ only in letter case; numbers continue above 42.
    EXPECT_EQ(PatientsOf(Work()), (QStringList{QStringLiteral("Smith Anna"), QStringLiteral("smith anna")}));
    {
        TFolderTable p(Work(), QStringLiteral("PATIENTS.DB"), QStringLiteral("PatNo"));
        p->First();
        EXPECT_EQ(p->FieldByName(QStringLiteral("PatNo"))->AsInteger(), 43);
        // The older table had no such field, so the rebuilt row has nothing to put there.
        EXPECT_TRUE(p->FieldByName(QStringLiteral("PatKey"))->IsNull() ||
                    p->FieldByName(QStringLiteral("PatKey"))->AsString().isEmpty());
    }
    // Examinations in the order of the passes.
    EXPECT_EQ(ExamsOf(Work()), (QStringList{QStringLiteral("smith/SCAN/s1"), QStringLiteral("Smith/RURI/r1,r2"),
                                            QStringLiteral("Smith/EOG/e1")}));
    // The pictures follow the new numbers. SCAN runs first and turns examination 103 into 104,
    // RURI turns 101 into 105 and EOG 102 into 106; patients 41 and 42 become 43 and 44. The
    // picture of patient 77 is missing from the list.
    EXPECT_EQ(Pictures(), (QStringList{QStringLiteral("43:Smith/0"), QStringLiteral("43:Smith/106:EOG"),
                                       QStringLiteral("44:smith/104:SCAN")}));
    // The log is joined because the text searched for is only part of an entry.
    EXPECT_TRUE(
        ExceptEntries().join('|').contains(QStringLiteral("\"lost.jpg\" (patient 77, examination 0) left out")));
    EXPECT_EQ(RowCount(Work(), QStringLiteral("rplots.db")), 1);
    EXPECT_EQ(RowCount(Work(), QStringLiteral("normals.db")), 1);
    // The saved copy stays in the temporary folder.
    EXPECT_EQ(PatientsOf(Temp()).size(), 2);
}

// Rebuilds twice, first all types with the database closed, then a single type with it open. The
// saved copy of the first run must not be overwritten by the second.
TEST_F(Reconstruction, SecondReconstructionKeepsTheFirstSavedCopy)
{
    ASSERT_NO_FATAL_FAILURE(MakeOldDatabase());
    ModuleOnly();
    ASSERT_TRUE(batch->Reconstruct(*work, QStringLiteral("ALL")));
    ASSERT_TRUE(dm->OpenDatabase(*work, QStringLiteral("RURI"))) << boxes.Texts().join('|').toStdString();
    // The patient table as saved by the first rebuild, still in its older structure; it is looked
    // for again in the folder set aside.
    const QByteArray firstSaved = ReadBytes(Temp() + QStringLiteral("/PATIENTS.DB"));
    m_clock.Advance(1000);
    ASSERT_TRUE(batch->Reconstruct(*work, QStringLiteral("RURI")));
    EXPECT_EQ(dm->DBProcess.State, psOpen) << "reopened as it was";
    EXPECT_EQ(dm->DBProcess.CheckTableName, QStringLiteral("Ruri.db"));
    const QStringList aside = QDir(D).entryList({QStringLiteral("Redivedi.tmp_*")}, QDir::Dirs);
    // The second run moves the first copy to a stamped name beside the new one.
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(ReadBytes(D + QLatin1Char('/') + aside.first() + QStringLiteral("/PATIENTS.DB")), firstSaved);
    EXPECT_EQ(PatientsOf(Work()), (QStringList{QStringLiteral("Smith Anna"), QStringLiteral("smith anna")}));
    // Though only RURI was rebuilt, the SCAN and EOG examinations are still there, which makes
    // three as before.
    EXPECT_EQ(ExamsOf(Work()).size(), 3);
    // Three and not four, since the picture without a patient was already left out by the first
    // rebuild.
    EXPECT_EQ(Pictures().size(), 3);
}

// One damaged table makes a pass in the middle fail. The rebuild must then undo the passes already
// done and leave the folder exactly as it found it.
TEST_F(Reconstruction, FailingPassPutsTheSavedFilesBackAndStops)
{
    ASSERT_NO_FATAL_FAILURE(MakeOldDatabase());
    // SCAN and RURI have tables of their own, so their passes succeed; the third pass, EMG, is the
    // first to need this file.
    WriteBytes(Work() + QStringLiteral("/rtcm.db"), "damaged beyond repair");
    // An empty file that belongs to no table must come back as well.
    WriteBytes(Work() + QStringLiteral("/readme.txt"), "");
    QMap<QString, QByteArray> before;
    for (const QString &f : QDir(Work()).entryList(QDir::Files))
        before[f] = ReadBytes(Work() + QLatin1Char('/') + f);
    ModuleOnly();
    QFile::remove(m_dir.filePath("exceptlog.txt"));
    EXPECT_FALSE(batch->Reconstruct(*work, QStringLiteral("ALL")));
    EXPECT_EQ(Summaries().size(), 2) << "SCAN and RURI ran, no pass after the failed one";
    QMap<QString, QByteArray> after;
    for (const QString &f : QDir(Work()).entryList(QDir::Files))
        after[f] = ReadBytes(Work() + QLatin1Char('/') + f);
    // Names and contents are both compared, so a file left over, lost or changed would show,
    // including the damaged one.
    EXPECT_EQ(after, before);
    EXPECT_TRUE(ExceptEntries().contains(
        QStringLiteral("DB Exception Msg: Reconstruct database: Can not open database \"REDIVEDI_TMP\".")))
        << ExceptEntries().join('|').toStdString();
    EXPECT_EQ(dm->DBProcess.State, psClosed) << "closed before, closed after";
}

struct TTwinCase
{
    // Becomes part of the test's name, for which GoogleTest wants letters and digits without
    // spaces.
    const char *Name;
    QStringList SecondSteps; // of the second examination, of the first one's keys
    QStringList Exams;       // after the rebuild
};

// Runs the rebuild test once for each case listed in the instantiation below.
class ReconstructionOfTwins : public Reconstruction, public testing::WithParamInterface<TTwinCase>
{
};

TEST_P(ReconstructionOfTwins, TheSameExaminationTwiceKeepsItsRowsOnceAndAnotherOneStays)
{
    // Starts from a database of the current structure, not from MakeOldDatabase: here only the
    // treatment of equal examinations matters.
    ASSERT_NO_FATAL_FAILURE(OpenWithBatch());
    batch.reset();
    dm.reset();
    // Both examinations share patient, type and creation date, so their check rows are all that
    // can tell them apart.
    const TSeedExam first{QStringLiteral("RURI"), EncodeDate(2020, 1, 1), {"r1"}};
    const TSeedExam second{QStringLiteral("RURI"), EncodeDate(2020, 1, 1), GetParam().SecondSteps};
    Seed(Work(), {{QStringLiteral("Twin"), QStringLiteral("Tom"), EncodeDate(1999, 9, 9), {first, second}}});
    ModuleOnly();
    ASSERT_TRUE(batch->Reconstruct(*work, QStringLiteral("RURI")));
    // The summary is the same in each case: two examinations are counted even when the rebuild
    // keeps them as one.
    EXPECT_TRUE(boxes.Texts().contains(
        QStringLiteral("Reconstruct Database - Type: \"RURI\"\nReconstructed patients: 1\nReconstructed "
                       "examinations: 2\nErrors: 0")));
    // {"r1"} twice leaves one examination. {"r1"} and {"r1", "r2"} both stay, so a matching
    // beginning isn't enough to be taken for the same examination.
    EXPECT_EQ(ExamsOf(Work()), GetParam().Exams);
}

// The function at the end names the instances after their cases; without it GoogleTest would
// number them.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReconstructionOfTwins,
    testing::Values(
        TTwinCase{"Identical", {"r1"}, {QStringLiteral("Twin/RURI/r1")}},
        TTwinCase{"OtherRows", {"r2", "r3"}, {QStringLiteral("Twin/RURI/r1"), QStringLiteral("Twin/RURI/r2,r3")}},
        TTwinCase{"ARowMore", {"r1", "r2"}, {QStringLiteral("Twin/RURI/r1"), QStringLiteral("Twin/RURI/r1,r2")}}),
    [](const testing::TestParamInfo<TTwinCase> &info) { return std::string(info.param.Name); });

} // namespace
