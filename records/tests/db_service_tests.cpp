// The maintenance dialog on a real working database in temporary operator folders: opened by
// the database module, its menu by check type, the transfers to a drive and a folder with the
// transfer database's preparation and questions, the import-source check, the date filter, the
// database selector, the texts, the password paths and the alias dialog.

#include "common/config/general_data.h"
#include "common/dialogs/modal_runner.h"
#include "common/ini/ext_inifile.h"
#include "common/testkit/scripted_choosers.h"
#include "platform/db/dataset_model.h"
#include "platform/testkit/db_tables.h"
#include "platform/testkit/files.h"
#include "platform/testkit/qstring_printer.h"
#include "records/batch/dm_batch.h"
#include "records/dialogs/controls/db_grid.h"
#include "records/dialogs/database_list.h"
#include "records/passwd/passwd_form.h"
#include "records/passwd/password_scramble.h"
#include "records/service/db_alias_form.h"
#include "records/service/db_serv_form.h"
#include "records/service/db_service.h"
#include "records/service/exp_date_form.h"
#include "records/testkit/catalogue_variant.h"
#include "records/testkit/open_db_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The recorded message texts break their lines with a carriage return. Turning these into line
// feeds lets the expected texts be written with a plain \n. The parameter is taken by value, so
// the replacement works on the function's own copy.
QString Box(QString text)
{
    return text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// Gives the recorded box texts in the order they were shown, each passed through Box. Tests that
// look for a fragment or expect a text with a break use this; where a test compares boxes.Texts()
// directly, it sees the recorded characters unchanged.
QStringList BoxTexts(const TBoxes &Boxes)
{
    QStringList texts;
    for (const QString &t : Boxes.Texts())
        texts << Box(t);
    return texts;
}

// The visible children that stick out of their parent's rectangle.
QStringList Clipped(const QWidget &Top)
{
    QStringList clipped;
    for (const QWidget *w : Top.findChildren<QWidget *>()) {
        // Windows are skipped because their geometry is in screen coordinates, not in those of a
        // parent widget. isVisibleTo asks whether the child would show with Top shown, so children
        // on a hidden panel, such as the view not chosen, do not count as clipped.
        if (w->isWindow() || !w->isVisibleTo(&Top)) continue;
        const QRect g = w->geometry();
        const QString name = w->objectName().isEmpty() ? QLatin1String(w->metaObject()->className()) : w->objectName();
        // The geometry is relative to the parent, whose own rect starts at 0,0, so the two can be
        // compared directly. A child at x 95 with width 10 in a parent 100 wide ends at 105 and is
        // listed, while one at x 90 just fits. Position, size and parent name go into the text, so
        // a failing comparison shows which control to move.
        if (!w->parentWidget()->rect().contains(g))
            clipped << QStringLiteral("%1 at %2,%3 %4x%5 in %6")
                           .arg(name)
                           .arg(g.x())
                           .arg(g.y())
                           .arg(g.width())
                           .arg(g.height())
                           .arg(w->parentWidget()->objectName());
    }
    return clipped;
}

// Fixture with the maintenance form on an open working database. The form and the hooks are built
// on references to the batch module and the data module, so whoever releases the data module
// within a test has to release these three first.
class DbService : public OpenDbFixture
{
protected:
    // Releases in the reverse order of OpenService: the form first, then the hooks, then the batch
    // module, since the first two were given references to the batch module. The base class
    // follows last, because its data module is used by the three.
    void TearDown() override
    {
        form.reset();
        hooks.reset();
        batch.reset();
        OpenDbFixture::TearDown();
    }
    // Opens the database for the check type and builds batch module, hooks and form on it. It can
    // be called repeatedly within one test, as the menu and password tests do. It contains an
    // ASSERT, which leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
    // as well.
    void OpenService(const QString &Type = QStringLiteral("RURI"))
    {
        // What an earlier call left is released before Open runs, dependants first, so that no old
        // form or hook outlives the module it refers to.
        form.reset();
        hooks.reset();
        batch.reset();
        ASSERT_NO_FATAL_FAILURE(Open(Type));
        batch = std::make_unique<TDMBatch>(*dm);
        hooks = std::make_unique<TDBServiceHooks>(*dm, *batch);
        form = std::make_unique<TfmDBServ>(*dm, *batch);
        form->SetRecord(std::make_unique<TInfoRecord>(Type));
        form->show();
        // Boxes that came up while opening are forgotten here, so a test that compares the list of
        // texts sees just those of its own actions.
        boxes.Clear();
    }
    QString Copy() const { return D + QStringLiteral("/Redivedi.cpy"); }
    // Lists the names in the patient table of a folder, in the order the table gives its rows. It
    // reads the table file by itself and not through the module, so it can look at the working,
    // the transfer or a chosen folder alike, and it shows what reached the file.
    QStringList PatientsOf(const QString &Folder) const
    {
        QStringList names;
        TFolderTable patients(Folder, QStringLiteral("PATIENTS.DB"));
        for (patients->First(); !patients->Eof(); patients->Next())
            names << patients->FieldByName(QStringLiteral("Name"))->AsString();
        return names;
    }

    // The export dialogs of the batch module take the current patient and examination.
    TScopedModalRunner m_confirm{[](QDialog &d) {
        // Only the export dialog is confirmed here. Another dialog that turns up unexpectedly is
        // not answered and returns the result it holds, which for a QDialog not yet finished is 0,
        // the same as rejected.
        if (auto *std = qobject_cast<TfmDBStd *>(&d)) std->btnOK->click();
        return d.result();
    }};
    std::unique_ptr<TDMBatch> batch;
    std::unique_ptr<TDBServiceHooks> hooks;
    std::unique_ptr<TfmDBServ> form;
};

TEST_F(DbService, ExecuteDBServiceOwnsTheRecordAndPositionsOnOk)
{
    // Only the database is opened here, not the fixture's form and hooks: the first
    // ExecuteDBService call needs a module without hooks and must return false. The hooks are
    // created after it.
    ASSERT_NO_FATAL_FAILURE(Open());
    TDMBatch batch(*dm);
    const int patNo =
        StoreExam(QStringLiteral("Smith"), QStringLiteral("Anna"), EncodeDate(1980, 5, 2), QStringLiteral("F"));
    // Without the dialog the module does without.
    EXPECT_FALSE(dm->ExecuteDBService(std::make_unique<TInfoRecord>()));
    TDBServiceHooks hooks(*dm, batch);
    QPointer<TSIROdata> given;
    QString caption;
    // The runner plays the dialog: it notes the record and the caption while the form is alive and
    // closes it through its own menu item. The record is held in a QPointer, which turns null when
    // the object is deleted, so the ownership can be checked after the call.
    TScopedModalRunner runner([&](QDialog &d) {
        auto &serv = static_cast<TfmDBServ &>(d);
        given = serv.Record();
        caption = serv.windowTitle();
        serv.miClose->trigger();
        return d.result();
    });
    auto record = std::make_unique<TInfoRecord>();
    record->setObjectName(QStringLiteral("given"));
    // The state is set back to merely open, so the psPositioned expected below, together with the
    // stored patient's number, must come from ExecuteDBService and not from storing the
    // examination.
    dm->DBProcess.State = psOpen;
    EXPECT_TRUE(dm->ExecuteDBService(std::move(record)));
    EXPECT_TRUE(caption.endsWith(QStringLiteral("Database Maintenance"))) << caption.toStdString();
    EXPECT_TRUE(given.isNull()) << "the dialog freed its record";
    EXPECT_EQ(dm->DBProcess.State, psPositioned);
    EXPECT_EQ(dm->DBProcess.PatNo, patNo);
}

TEST_F(DbService, MenuFollowsCheckTypeAndPrototype)
{
    struct TCase
    {
        QString Type;
        bool StaleProto, Exams;
    };
    // The stale prototype comes last: it stays for the rest of the test.
    for (const TCase &c : {TCase{QStringLiteral("RURI"), false, true}, TCase{QStringLiteral("NON"), false, false},
                           TCase{QStringLiteral("ALL"), false, false}, TCase{QStringLiteral("RURI"), true, false}}) {
        SCOPED_TRACE(c.Type.toStdString() + (c.StaleProto ? " stale prototype" : ""));
        // The module and all that depends on it are released before the prototype file is
        // replaced, so that the next OpenService opens the database with the older EXAMINS version
        // in the prototype. The current prototype is not put back, which is why this case has to
        // be the last.
        if (c.StaleProto) {
            form.reset();
            hooks.reset(); // they unhook themselves from the module
            batch.reset();
            dm.reset();
            CreateCatalogueVariant(D + QStringLiteral("/Redivedi.pro"), QStringLiteral("EXAMINS.DB"),
                                   TableVersion(QStringLiteral("1.5")));
        }
        ASSERT_NO_FATAL_FAILURE(OpenService(c.Type));
        // Confirms the precondition of the case before the menu is looked at. With the stale
        // prototype, RURI has the same examination and transfer items disabled as NON and ALL,
        // although its check type alone would enable them.
        ASSERT_EQ(dm->ProtoAvailable(), !c.StaleProto);
        EXPECT_EQ(form->miExamins->isEnabled(), c.Exams);
        EXPECT_EQ(form->miExportDatabase->isEnabled(), c.Exams);
        EXPECT_EQ(form->miImportDatabase->isEnabled(), c.Exams);
        EXPECT_EQ(form->miCheckDatabase->isEnabled(), c.Exams);
        EXPECT_FALSE(form->miReconstruct->isVisible());
        EXPECT_FALSE(form->miTools->menuAction()->isVisible());
        EXPECT_EQ(form->miDisplayPatExams->isEnabled(), c.Type != QLatin1String("NON"));
        if (c.Type == QLatin1String("NON")) {
            EXPECT_FALSE(form->gbExamins->isVisible());
        }
        EXPECT_FALSE(form->DBGridPatients->ReadOnly());
    }
}

TEST_F(DbService, BothViewsFitTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(OpenService());
    StoreExam(QStringLiteral("Smith"), QStringLiteral("Anna"), EncodeDate(1980, 5, 2), QStringLiteral("F"));
    ASSERT_EQ(form->size(), QSize(900, 700));
    for (const bool formView : {true, false}) {
        SCOPED_TRACE(formView ? "form view" : "table view");
        (formView ? form->btnDisplayForm : form->btnDisplayTable)->click();
        // Delivers the pending layout requests at once, without running the event loop. One pass
        // may not be enough, since activating a layout can post a request for the widget around
        // it; geometry read before this settles could be that of the previous view.
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        EXPECT_EQ(form->pnPatientsForm->isVisible(), formView);
        EXPECT_EQ(form->gbExamins->isVisible(), !formView);
        EXPECT_EQ(Clipped(*form), QStringList());
    }
}

TEST_F(DbService, ExaminationsStoredByAnotherWorkstationShow)
{
    ASSERT_NO_FATAL_FAILURE(OpenService());
    const int smith =
        StoreExam(QStringLiteral("Smith"), QStringLiteral("Anna"), EncodeDate(1980, 5, 2), QStringLiteral("F"));
    const int miller =
        StoreExam(QStringLiteral("Miller"), QStringLiteral("Carl"), EncodeDate(1970, 1, 9), QStringLiteral("M"));
    // A second window that can take the activation away from the form, so that activating the form
    // again is a real change of window and triggers its refresh.
    QWidget elsewhere;
    elsewhere.show();
    struct TCase
    {
        const char *Name;
        std::function<void()> Action;
    };
    // Each entry is one user action after which a row added from outside has to appear. The
    // actions end on the patient they started from, as the check of PatNo after the call demands.
    const TCase cases[] = {
        {"dialog activated",
         [&] {
             elsewhere.activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
             form->activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
         }},
        {"another patient and back",
         [&] {
             ASSERT_TRUE(dm->tbPatients.Locate(QStringLiteral("PatNo"), {miller}));
             ASSERT_TRUE(dm->tbPatients.Locate(QStringLiteral("PatNo"), {smith}));
         }},
        {"patient order chosen",
         [&] {
             // Picks an order different from the current one, 1 when 0 is chosen and 0 otherwise.
             // The handler is then called with the index just set, as it would be when a user
             // chose the entry.
             const int other = form->cbPatSort->currentIndex() == 0 ? 1 : 0;
             form->cbPatSort->setCurrentIndex(other);
             form->cbPatSortChange(other);
         }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts on Smith and counts the rows again, because every earlier case has left
        // one more examination in the table. A fixed number would hold for the first case alone.
        ASSERT_TRUE(dm->tbPatients.Locate(QStringLiteral("PatNo"), {smith}));
        const int rows = form->DBGridExamins->Model()->rowCount();
        {
            // Plays the other workstation: the row is appended through a table object separate
            // from the module. The block ends its life before the action, so nothing of it is open
            // when the form refreshes.
            TFolderTable examins(Work(), QStringLiteral("EXAMINS.DB"));
            examins->Append();
            examins->FieldByName(QStringLiteral("PatNo"))->SetAsInteger(smith);
            examins->FieldByName(QStringLiteral("CheckType"))->SetAsString(QStringLiteral("RURI"));
            examins->Post();
        }
        // The grid must not show the new row yet. Without this check, a grid that had refreshed by
        // itself would let the case pass although the action did nothing.
        ASSERT_EQ(form->DBGridExamins->Model()->rowCount(), rows) << "shown before";
        c.Action();
        EXPECT_EQ(dm->tbPatients.FieldByName(QStringLiteral("PatNo"))->AsInteger(), smith);
        EXPECT_EQ(form->DBGridExamins->Model()->rowCount(), rows + 1);
    }
}

TEST_F(DbService, ExportToDriveCreatesTheFolderAndAsksForTheUpdate)
{
    ASSERT_NO_FATAL_FAILURE(OpenService());
    StoreExam(QStringLiteral("Smith"), QStringLiteral("Anna"), EncodeDate(1980, 5, 2), QStringLiteral("F"));
    ASSERT_FALSE(QDir(Copy()).exists());
    // No: nothing exported, after the question.
    boxes.Answer({mrNo});
    form->ExportToDrive(TfmDBServ::TTransfer::Patient);
    EXPECT_TRUE(QDir(Copy()).exists());
    const QStringList texts = BoxTexts(boxes);
    ASSERT_EQ(texts.size(), 2) << texts.join('|').toStdString();
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("DAVIdidi requires a new version of export database.\n")))
        << texts[0].toStdString();
    EXPECT_EQ(texts[1], QStringLiteral("Could not export patient !"));
    EXPECT_TRUE(ExceptEntries().value(0).startsWith(QStringLiteral("DB Exception Msg: ExportDBExists: error version "
                                                                   "check")));

    // Yes: the transfer database is rebuilt, the clearing question comes once, the patient goes.
    boxes.Clear();
    // The refusal above left the transfer folder behind, so it is removed again. The second export
    // then starts from nothing like the first, and the answer to the question is what makes the
    // difference.
    QFile::remove(Copy() + QStringLiteral("/PATIENTS.DB"));
    boxes.Answer({mrYes});
    ASSERT_TRUE(QDir(Copy()).removeRecursively());
    form->ExportToDrive(TfmDBServ::TTransfer::Patient);
    EXPECT_EQ(PatientsOf(Copy()), QStringList{QStringLiteral("Smith")}) << boxes.Texts().join('|').toStdString();
    EXPECT_TRUE(BoxTexts(boxes).contains(QStringLiteral("Do want to clear the transfer database from former tests?")));
    EXPECT_FALSE(form->miClearExportDB->isChecked());
    boxes.Clear();
    form->ExportToDrive(TfmDBServ::TTransfer::Patient);
    EXPECT_FALSE(BoxTexts(boxes).join('|').contains(QStringLiteral("clear the transfer"))) << "once per activation";
    // The default "?" would come back if the key were absent, so the comparison can tell a value
    // written by the export from a missing entry.
    EXPECT_EQ(
        dm->DatabaseIni()->ReadString(QStringLiteral("Drives"), QStringLiteral("ExportDrive"), QStringLiteral("?")),
        QString());
}

TEST_F(DbService, CurrentTransferDatabaseIsUsedWithoutQuestion)
{
    ASSERT_NO_FATAL_FAILURE(OpenService());
    ASSERT_TRUE(batch->CreateTransferDatabase());
    boxes.Clear();
    EXPECT_TRUE(form->PrepareTransferDatabase());
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join('|').toStdString();
}

TEST_F(DbService, ImportNeedsTheCheckTableOfTheProgramsType)
{
    ASSERT_NO_FATAL_FAILURE(OpenService());
    // The transfer folder exists but holds no tables. The source check then names the missing type
    // and the folder, and the import adds its own failure text as a second box.
    QDir().mkpath(Copy());
    form->ImportFromDrive(TfmDBServ::TTransfer::Exam);
    EXPECT_EQ(BoxTexts(boxes), (QStringList{QStringLiteral("Import: No table to import data of type \"RURI\" from \"") +
                                                Copy() + QStringLiteral("\"."),
                                            QStringLiteral("Could not import examination !")}));
    // Found whatever its case.
    ASSERT_TRUE(batch->CreateTransferDatabase());
    // The transfer database was created with Ruri.db. Renaming it to upper case makes a difference
    // on a file system that distinguishes case, where a lookup by the exact name would miss it.
    ASSERT_TRUE(QFile::rename(Copy() + QStringLiteral("/Ruri.db"), Copy() + QStringLiteral("/RURI.DB")));
    boxes.Clear();
    EXPECT_TRUE(form->CheckImportSource());
    EXPECT_TRUE(boxes.Texts().isEmpty());
}

TEST_F(DbService, ImportAsksForTheDiskWhileTheDriveIsGone)
{
    ASSERT_NO_FATAL_FAILURE(OpenService());
    const QString drive = D + QStringLiteral("/media/stick");
    // A folder that does not exist stands for a drive without a disk.
    dm->TransferDrive = drive;
    const QString insert = QStringLiteral("Insert Disk in Drive ") + drive + QStringLiteral(" !");
    {
        // OK tries again, Cancel gives up: the import fails with its own text.
        TRecordingResponder shown({mrOk, mrCancel, mrOk});
        // The answers are used in order: OK to the first request leads to a second one, Cancel to
        // that ends the waiting, and the last OK closes the failure text. Hence the insert text
        // twice and the import text once.
        form->ImportFromDrive(TfmDBServ::TTransfer::Patient);
        QStringList texts;
        for (const TMessageRequest &r : shown.Requests())
            texts << Box(r.Text);
        EXPECT_EQ(texts, (QStringList{insert, insert, QStringLiteral("Could not import patient !")}));
        ASSERT_FALSE(shown.Requests().isEmpty());
        EXPECT_EQ(shown.Requests().at(0).Type, TMsgDlgType::mtInformation);
        EXPECT_EQ(shown.Requests().at(0).Buttons, mbOK | mbCancel);
    }
    // The disk inserted before OK: the transfer folder is looked for on it.
    QStringList texts;
    // The folder of the drive appears while the request is being answered, as if the user had
    // inserted the disk and then pressed OK. The check therefore gets past the request after a
    // single box and goes on to the missing table.
    TScopedMessageResponder inserting([&](const TMessageRequest &r) {
        texts << Box(r.Text);
        QDir().mkpath(drive);
        return int(mrOk);
    });
    EXPECT_FALSE(form->CheckImportSource());
    EXPECT_EQ(texts, (QStringList{insert, QStringLiteral("Import: No table to import data of type \"RURI\" from \"") +
                                              drive + dm->AliasFolders.value(1) + QStringLiteral("\".")}));
}

TEST_F(DbService, CdRomDrivesAreOfferedForImportOnly)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    dm->Hooks.ReadMountTable = [](QString &Table) {
        Table = QStringLiteral("/dev/sda1 / ext4 rw 0 0\n/dev/sr0 /media/cdrom iso9660 ro 0 0\n"
                               "/dev/sdb1 /media/stick vfat rw 0 0\n/dev/sr1 /mnt/dvd udf ro 0 0\n");
        return true;
    };
    // Batch module and form are built here and not by OpenService, because the mount table has to
    // be replaced before the form is constructed: the drive menus are read below without the form
    // being shown.
    batch = std::make_unique<TDMBatch>(*dm);
    form = std::make_unique<TfmDBServ>(*dm, *batch);
    auto captions = [](QMenu *List) {
        QStringList texts;
        for (const QAction *a : List->actions())
            texts << a->text();
        return texts;
    };
    // Of the four mounts in the table, the iso9660 and the udf one are left out for export, which
    // leaves / and /media/stick. The import menus list all four in the order of the table.
    const QStringList writable{QStringLiteral("/"), QStringLiteral("/media/stick")};
    const QStringList all{QStringLiteral("/"), QStringLiteral("/media/cdrom"), QStringLiteral("/media/stick"),
                          QStringLiteral("/mnt/dvd")};
    for (QMenu *list : {form->miExportDBDrives, form->miExportPatDrives, form->miExportExamDrives})
        EXPECT_EQ(captions(list), writable) << list->objectName().toStdString();
    for (QMenu *list : {form->miImportDBDrives, form->miImportPatDrives, form->miImportExamDrives})
        EXPECT_EQ(captions(list), all) << list->objectName().toStdString();
}

TEST_F(DbService, FolderExportGoesToTheChosenFolderAndRestoresTheTransferFolder)
{
    ASSERT_NO_FATAL_FAILURE(OpenService());
    StoreExam(QStringLiteral("Smith"), QStringLiteral("Anna"), EncodeDate(1980, 5, 2), QStringLiteral("F"));
    TScriptedFileChooser chooser;
    const QString chosen = m_dir.filePath("stick/export");
    chooser.FolderAnswers = {chosen};
    // The folder export uses the chosen folder as transfer folder for its duration. The alias is
    // remembered so that the check below can show it was put back; otherwise the next drive export
    // would go to the wrong place.
    const QString before = dm->AliasFolders.value(aliCopy);
    boxes.Answer({mrYes});
    form->ExportToFolder(TfmDBServ::TTransfer::Patient);
    EXPECT_EQ(chooser.FolderTitles, QStringList{QStringLiteral("Select export directory")});
    EXPECT_EQ(chooser.FolderStarts, QStringList{Copy()});
    EXPECT_EQ(PatientsOf(chosen), QStringList{QStringLiteral("Smith")}) << boxes.Texts().join('|').toStdString();
    EXPECT_FALSE(BoxTexts(boxes).join('|').contains(QStringLiteral("clear the transfer")));
    EXPECT_EQ(dm->AliasFolders.value(aliCopy), before);
    EXPECT_FALSE(QDir(Copy()).exists());

    // Imported back from the folder chosen, after the working patient went.
    ASSERT_TRUE(dm->ClearDatabase());
    // The same folder now serves as the source. The working database was emptied just before, so a
    // Smith found there afterwards can only have come from the import.
    chooser.FolderAnswers = {chosen};
    boxes.Clear();
    ASSERT_TRUE(dm->tbPatients.Active());
    form->ImportFromFolder(TfmDBServ::TTransfer::Database);
    EXPECT_EQ(chooser.FolderTitles.last(), QStringLiteral("Select import directory"));
    EXPECT_EQ(PatientsOf(Work()), QStringList{QStringLiteral("Smith")}) << boxes.Texts().join('|').toStdString();
}

TEST_F(DbService, DateFilterReachesTheDatabaseExport)
{
    ASSERT_NO_FATAL_FAILURE(OpenService());
    TScopedModalRunner runner([](QDialog &d) {
        auto &dates = static_cast<TfmDlgExpDate &>(d);
        dates.dtFrom->setDate(QDate(2020, 1, 1));
        dates.dtTo->setDate(QDate(2020, 12, 31));
        return int(mrOk);
    });
    form->miExpDateFilter->trigger();
    EXPECT_EQ(batch->ExportFrom, EncodeDate(2020, 1, 1));
    EXPECT_EQ(batch->ExportTo, EncodeDate(2020, 12, 31));
    // Installed while the first runner is still in scope and takes over from it. It changes the
    // date and then cancels, so the filter must keep 2020 and not take the year 2000 typed into
    // the dialog.
    TScopedModalRunner cancel([](QDialog &d) {
        static_cast<TfmDlgExpDate &>(d).dtFrom->setDate(QDate(2000, 1, 1));
        return int(mrCancel);
    });
    form->miExpDateFilter->trigger();
    EXPECT_EQ(batch->ExportFrom, EncodeDate(2020, 1, 1));
}

TEST_F(DbService, SelectorSwitchesBetweenListedDatabases)
{
    ASSERT_NO_FATAL_FAILURE(OpenService());
    const QString other = m_dir.filePath("other");
    QDir().mkpath(other);
    // The second database gets the same layout as the first, a Redivedi folder with the tables and
    // an ini file beside it, so that the selector can really switch to it.
    ASSERT_TRUE(batch->CopyDirectory(Work(), other + QStringLiteral("/Redivedi")));
    WriteBytes(other + QStringLiteral("/redivedi.ini"), "[Database]\n");
    ASSERT_TRUE(
        WriteDatabaseList({QStringLiteral("Main"), QStringLiteral("Other")}, {D, other}, QStringLiteral("Main")));
    form->BuildDatabaseSelector();
    // This list holds pointers to the menu's present actions. Triggering one rebuilds the menu, so
    // the actions are fetched anew after the switch and the old pointers are not used again.
    const QList<QAction *> items = form->miDBSelector->actions();
    ASSERT_EQ(items.size(), 2) << ReadBytes(DatabaseListFileName()).toStdString();
    EXPECT_EQ(items[0]->objectName(), QStringLiteral("miDB0"));
    EXPECT_EQ(items[0]->text(), QStringLiteral("Main (") + D + QStringLiteral(")"));
    EXPECT_TRUE(items[0]->isChecked());
    EXPECT_FALSE(items[1]->isChecked());
    items[1]->trigger();
    EXPECT_EQ(QDir::cleanPath(GeneralData().UserDBPath), other) << boxes.Texts().join('|').toStdString();
    ASSERT_EQ(form->miDBSelector->actions().size(), 2);
    EXPECT_TRUE(form->miDBSelector->actions()[1]->isChecked()) << "rebuilt on the new database";
}

TEST_F(DbService, SaveSelectionSettingIsWrittenToTheSystemConfiguration)
{
    ASSERT_NO_FATAL_FAILURE(OpenService());
    EXPECT_FALSE(form->miSaveDBSelection->isChecked());
    form->miSaveDBSelection->trigger();
    EXPECT_TRUE(GeneralData().SysIni->ReadBool(QStringLiteral("Redivedi"), QStringLiteral("SaveOnSwitchDB"), false));
    // A second form on the same modules takes the setting from the configuration while it is
    // constructed, which shows that the choice outlasts the form in which it was made.
    TfmDBServ again(*dm, *batch);
    EXPECT_TRUE(again.miSaveDBSelection->isChecked());
}

TEST_F(DbService, AboutAndStatisticsTexts)
{
    ASSERT_NO_FATAL_FAILURE(OpenService());
    StoreExam(QStringLiteral("Smith"), QStringLiteral("Anna"), EncodeDate(1980, 5, 2), QStringLiteral("F"));
    form->miAbout->trigger();
    const TDBProcess &w = dm->WorkCheckProcess;
    // The three table versions are taken from the module and joined with dashes, so a new table
    // version does not break this test. The program version is written out and has to be kept in
    // step with the form.
    EXPECT_EQ(BoxTexts(boxes),
              QStringList{QStringLiteral("SIRO system database\nVersion 1.6.3.3 (") + w.PatVersion + QLatin1Char('-') +
                          w.ExamVersion + QLatin1Char('-') + w.CheckVersion + QStringLiteral(")\nCurrent DB path: ") +
                          Work() + QStringLiteral("\nExport/Import path: ") + Copy() +
                          QStringLiteral("\nImage directory: ") + dm->ImageDir});
    boxes.Clear();
    form->miStatistics->trigger();
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Number ob exam. records by class\nRURI: 1")});
}

TEST_F(DbService, PasswordChangePaths)
{
    struct TCase
    {
        const char *Name;
        QString Stored;     // scrambled into the store; empty: nothing stored
        QList<int> Dialogs; // results of the password dialogs in order
        QStringList Boxes;
        int DialogsShown;
    };
    const QList<TCase> cases{
        {"no password: new one asked at once", QString(), {mrOk}, {}, 1},
        {"new one refused", QString(), {mrCancel}, {QStringLiteral("Password not changed!")}, 1},
        {"user password entered", QStringLiteral("Secret-1"), {mrOk, mrOk}, {}, 2},
        {"wrong current password",
         QStringLiteral("Secret-1"),
         {mrCancel},
         {QStringLiteral("Password is wrong.\nYou are not allowed to change the password.")},
         1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // The module is opened with a known password in the store. The password of the case is put
        // there afterwards, so it affects the menu action and not the opening. An empty Stored
        // leaves the known one in place, and the form then asks for the new password without first
        // asking for the current one.
        WriteReg(TRegistryRoot::HKEY_CURRENT_USER, QStringLiteral("Design"),
                 ScramblePassword(QStringLiteral("Clear-9")));
        ASSERT_NO_FATAL_FAILURE(OpenService());
        WriteReg(TRegistryRoot::HKEY_CURRENT_USER, QStringLiteral("Design"),
                 c.Stored.isEmpty() ? ScramblePassword(QStringLiteral("Clear-9")) : ScramblePassword(c.Stored));
        // Each dialog takes the next result from a copy of the case's list. A dialog beyond the
        // list is cancelled but still counted, so one dialog too many fails on the count instead
        // of hanging. With two OK results the first confirms the current password and the second
        // the new one.
        QList<int> answers = c.Dialogs;
        int shown = 0;
        TScopedModalRunner runner([&](QDialog &) {
            ++shown;
            return answers.isEmpty() ? int(mrCancel) : answers.takeFirst();
        });
        form->miPwdChange->trigger();
        EXPECT_EQ(BoxTexts(boxes), c.Boxes);
        EXPECT_EQ(shown, c.DialogsShown);
    }
}

TEST_F(DbService, PasswordInitPaths)
{
    for (int answer : {int(mrOk), int(mrCancel)}) {
        WriteReg(TRegistryRoot::HKEY_CURRENT_USER, QStringLiteral("Design"),
                 ScramblePassword(QStringLiteral("Clear-9")));
        ASSERT_NO_FATAL_FAILURE(OpenService());
        WriteReg(TRegistryRoot::HKEY_CURRENT_USER, QStringLiteral("Design"),
                 ScramblePassword(QStringLiteral("Secret-1")));
        TScopedModalRunner runner([answer](QDialog &) { return answer; });
        form->miPwdInitClick();
        QString stored;
        // The store is read back and unscrambled instead of trusting the absence of a message: OK
        // must have put the initial password there, and Cancel must have kept the one written
        // above.
        ASSERT_TRUE(dm->PwdDlg.ReadStoredPassword(stored));
        if (answer == mrOk) {
            EXPECT_EQ(stored, dm->PwdDlg.InitPassword());
            EXPECT_TRUE(boxes.Texts().isEmpty());
        } else {
            EXPECT_EQ(stored, QStringLiteral("Secret-1"));
            EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("You are not allowed to change the password.")});
        }
    }
}

TEST_F(DbService, AliasDialogChangesTheWorkingFolder)
{
    ASSERT_NO_FATAL_FAILURE(OpenService());
    batch.reset();
    const QString other = m_dir.filePath("moved");
    QDir().mkpath(other);
    {
        // A batch module of its own copies the tables and is gone at the end of the block, before
        // the alias is changed.
        TDMBatch b(*dm);
        ASSERT_TRUE(b.CopyDirectory(Work(), other));
    }
    TScriptedFileChooser chooser;
    chooser.OpenAnswer = other + QStringLiteral("/PATIENTS.DB");
    QString shownPath;
    TScopedModalRunner runner([&](QDialog &d) {
        auto &alias = static_cast<TfmDBAlias &>(d);
        // Called directly so that the path and the alias box are filled before they are read. The
        // path is noted before browsing, because the browse button replaces it by the folder of
        // the file the chooser answers with.
        alias.FormActivate();
        shownPath = alias.edPath->text();
        EXPECT_EQ(alias.cbBoxAlias->currentText(), QStringLiteral("REDIVEDI"));
        alias.btnBrowse->click();
        alias.btnOK->click();
        return d.result();
    });
    // The form is released before the alias changes, so it does not stand on the working database
    // while that moves to another folder.
    form.reset();
    EXPECT_TRUE(dm->ChangeAlias()) << boxes.Texts().join('|').toStdString();
    EXPECT_EQ(QDir::cleanPath(shownPath), Work());
    EXPECT_EQ(QDir::cleanPath(dm->GetAliasPath(QStringLiteral("REDIVEDI"))), other);
    // Cancel keeps the folder it had.
    TScopedModalRunner cancel([](QDialog &) { return int(mrCancel); });
    EXPECT_FALSE(dm->ChangeAlias());
    EXPECT_EQ(QDir::cleanPath(dm->GetAliasPath(QStringLiteral("REDIVEDI"))), other);
}

} // namespace
