/*
 * Extends the patient and examination browser with menus that move data to and from a transfer
 * database, check and rebuild tables, switch databases and change the password. BuildMenu creates
 * the menus, FormCreate fills in drives and databases, and FormActivate enables what the check
 * type allows. Each transfer uses the module's TransferDrive and aliCopy folder, which
 * TransferFolder joins into one path: drive commands take them as they stand, folder commands
 * replace them for one call. Exports first run PrepareTransferDatabase and imports
 * CheckImportSource, before the batch module moves the data.
 */
#include "records/service/db_serv_form.h"

#include "common/config/general_data.h"
#include "common/controls/named_controls.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/modal_runner.h"
#include "common/files/file_chooser.h"
#include "common/files/file_list.h"
#include "common/files/path_names.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "common/version/version_info.h"
#include "common/version/version_string.h"
#include "platform/db/dataset.h"
#include "platform/delphi/datetime.h"
#include "platform/ui/message_dialogs.h"
#include "records/batch/dm_batch.h"
#include "records/db/db_files.h"
#include "records/db/db_messages.h"
#include "records/db/dm1.h"
#include "records/db/logical_drives.h"
#include "records/dialogs/controls/db_grid.h"
#include "records/dialogs/controls/db_navigator.h"
#include "records/dialogs/database_list.h"
#include "records/dialogs/db_list_form.h"
#include "records/exam/siro_data.h"
#include "records/export/xml_export_form.h"
#include "records/service/exp_date_form.h"

#include <QActionGroup>
#include <QApplication>
#include <QDateEdit>
#include <QDir>

#include <QFileInfo>
#include <QGroupBox>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <functional>

namespace {
const QString kCR = QStringLiteral("\r");
// These two check types name no single examination type; FormActivate switches the examination and
// database transfers off for both.
const QString kNON = QStringLiteral("NON");
const QString kALL = QStringLiteral("ALL");
// Section names in the ini files; they must stay as they are for settings already saved to be
// found again.
const QString sDrives = QStringLiteral("Drives");
const QString sDatabase = QStringLiteral("Database");
const QString sRedivedi = QStringLiteral("Redivedi");
const QString kDatabaseVersion = QStringLiteral("1.6.3.3");

QString Quoted(const QString &Text)
{
    return QLatin1Char('"') + Text + QLatin1Char('"');
}

// Replaces a navigator of the base dialog by one with the maintenance dialog's buttons.
TDBNavigator *ReplaceNavigator(TDBNavigator *Old, const QList<TNavigateBtn> &Buttons, const QStringList &Hints)
{
    // Parent, object name and data source are taken over from the old bar, so it must stay alive
    // until the end. The caller has to store the returned pointer, because the one it passed in is
    // dangling afterwards.
    auto *bar = new TDBNavigator(Buttons, Old->parentWidget());
    bar->setObjectName(Old->objectName());
    bar->SetDataSource(Old->DataSource());
    bar->SetHints(Hints);
    // replaceWidget hands back the layout item of the old bar, which the caller owns, hence the
    // delete. The widget itself is not deleted with it and goes in the next step.
    if (QLayout *layout = Old->parentWidget()->layout()) delete layout->replaceWidget(Old, bar);
    delete Old;
    return bar;
}
} // namespace

// The order of the steps matters: BuildMenu creates the drive lists and actions that FormCreate
// fills and captions, so FormCreate has to come last.
TfmDBServ::TfmDBServ(TDM1 &Module, TDMBatch &Batch, QWidget *Parent)
    : TfmDBStd(Module, WorkingSources(Module), QStringLiteral("fmDBServ"), QStringLiteral("Database Maintenance"),
               Parent),
      m_batch(Batch)
{
    // Patients can be edited in the grid here, which is why their navigator below has a cancel
    // button and the one for examinations has none.
    DBGridPatients->SetReadOnly(false);
    using B = TNavigateBtn;
    // The hints stand in the order of the buttons, so a button added or removed needs the same
    // change in the list of hints.
    dbnavPatients = ReplaceNavigator(
        dbnavPatients, {B::nbFirst, B::nbPrior, B::nbNext, B::nbLast, B::nbDelete, B::nbCancel},
        {QStringLiteral("First Patient"), QStringLiteral("Prior Patient"), QStringLiteral("Next Patient"),
         QStringLiteral("Last Patient"), QStringLiteral("Delete Patient"), QStringLiteral("Cancel edit")});
    dbnavChecks = ReplaceNavigator(dbnavChecks, {B::nbFirst, B::nbPrior, B::nbNext, B::nbLast, B::nbDelete},
                                   {QStringLiteral("First Examination"), QStringLiteral("Prior Examination"),
                                    QStringLiteral("Next Examination"), QStringLiteral("Last Examination"),
                                    QStringLiteral("Delete Examination")});
    BuildMenu();
    InitForm(this);
    FormCreate();
}

// Defined here, where TSIROdata is a complete type, as the unique_ptr that holds the record needs
// to delete it.
TfmDBServ::~TfmDBServ() = default;

// Takes ownership and destroys the record held before. With a null record the transfer
// preparation, the check and the reconstruction use the module's record, while the XML export does
// nothing.
void TfmDBServ::SetRecord(std::unique_ptr<TSIROdata> Record)
{
    m_record = std::move(Record);
}

// Makes an empty submenu for one direction and one kind of transfer and files it in the matching
// list, through which FormCreate later adds the drives. The action group is a child of the menu,
// because FormCreate finds it there with findChild.
QMenu *TfmDBServ::DriveList(QMenu *Parent, const char *Name, bool Export, TTransfer Kind)
{
    QMenu *list = Named(Parent->addMenu(QStringLiteral("Export to Drive ")), Name);
    if (!Export) list->setTitle(QStringLiteral("Import from Drive "));
    auto *group = new QActionGroup(list);
    group->setExclusive(true);
    // One connection on the menu serves the items added later as well; the drive itself travels in
    // the data of the item.
    connect(list, &QMenu::triggered, this, [this, Export, Kind](QAction *Item) { DriveItemClick(Item, Export, Kind); });
    (Export ? m_exportDriveLists : m_importDriveLists) << list;
    return list;
}

void TfmDBServ::BuildMenu()
{
    mmMain = Named(new QMenuBar(this), "mmMain");
    layout()->setMenuBar(mmMain);
    // A null Slot makes an item without a handler, as for miClearExportDB, whose tick is merely
    // read by ExportToDrive.
    auto action = [this](QMenu *Menu, const QString &Caption, const char *Name, void (TfmDBServ::*Slot)()) {
        QAction *a = NamedAction(Menu, Name, Caption);
        if (Slot) connect(a, &QAction::triggered, this, Slot);
        return a;
    };
    // For items that need an argument such as the transfer kind. With the form as context object,
    // the connection ends when the form is destroyed.
    auto transfer = [this](QMenu *Menu, const QString &Caption, const char *Name, std::function<void()> Run) {
        QAction *a = NamedAction(Menu, Name, Caption);
        connect(a, &QAction::triggered, this, std::move(Run));
        return a;
    };
    miFile = Named(mmMain->addMenu(QStringLiteral("&File")), "miFile");
    miClose = action(miFile, QStringLiteral("&Close"), "miClose", &TfmDBServ::miCloseClick);

    miDatabase = Named(mmMain->addMenu(QStringLiteral("Database")), "miDatabase");
    miExportDatabase = Named(miDatabase->addMenu(QStringLiteral("Export Database")), "miExportDatabase");
    miExportDBToDrive = transfer(miExportDatabase, QStringLiteral("Export to Drive "), "miExportDBToDrive",
                                 [this] { ExportToDrive(TTransfer::Database); });
    miExportDBDrives = DriveList(miExportDatabase, "miExportDBDrives", true, TTransfer::Database);
    miImportDatabase = Named(miDatabase->addMenu(QStringLiteral("Import Database")), "miImportDatabase");
    miImportDBFromDrive = transfer(miImportDatabase, QStringLiteral("Import from Drive "), "miImportDBFromDrive",
                                   [this] { ImportFromDrive(TTransfer::Database); });
    miImportDBDrives = DriveList(miImportDatabase, "miImportDBDrives", false, TTransfer::Database);
    miExportDBTo = transfer(miDatabase, QStringLiteral("Export Database to..."), "miExportDBTo",
                            [this] { ExportToFolder(TTransfer::Database); });
    miExpDateFilter = action(miDatabase, QStringLiteral("Set examination age filter for export database..."),
                             "miExpDateFilter", &TfmDBServ::miExpDateFilterClick);
    miImportDBFrom = transfer(miDatabase, QStringLiteral("Import Database from..."), "miImportDBFrom",
                              [this] { ImportFromFolder(TTransfer::Database); });
    miCheckDatabase =
        action(miDatabase, QStringLiteral("Check Database"), "miCheckDatabase", &TfmDBServ::miCheckDatabaseClick);
    miReconstruct =
        action(miDatabase, QStringLiteral("Reconstruct Database"), "miReconstruct", &TfmDBServ::miReconstructClick);
    miReconstruct->setVisible(false);
    miSetTransferDir = action(miDatabase, QStringLiteral("Set transfer base directory "), "miSetTransferDir",
                              &TfmDBServ::miSetTransferDirClick);
    miDBSelector = Named(miDatabase->addMenu(QStringLiteral("Database selector")), "miDBSelector");
    miManageDBList = action(miDatabase, QStringLiteral("Manage list of databases..."), "miManageDBList",
                            &TfmDBServ::miManageDBListClick);
    miSaveDBSelection = action(miDatabase, QStringLiteral("Save DB selection for next start"), "miSaveDBSelection",
                               &TfmDBServ::miSaveDBSelectionClick);
    miSaveDBSelection->setCheckable(true);
    miXMLExport = action(miDatabase, QStringLiteral("XML Export "), "miXMLExport", &TfmDBServ::miXMLExportClick);
    miStatistics =
        action(miDatabase, QStringLiteral("Examination statistics"), "miStatistics", &TfmDBServ::miStatisticsClick);

    miPatient = Named(mmMain->addMenu(QStringLiteral("Patient")), "miPatient");
    miExportPatient = Named(miPatient->addMenu(QStringLiteral("Export Patient")), "miExportPatient");
    miExportPatToDrive = transfer(miExportPatient, QStringLiteral("Export to Drive "), "miExportPatToDrive",
                                  [this] { ExportToDrive(TTransfer::Patient); });
    miExportPatDrives = DriveList(miExportPatient, "miExportPatDrives", true, TTransfer::Patient);
    miImportPatient = Named(miPatient->addMenu(QStringLiteral("Import Patient")), "miImportPatient");
    miImportPatFromDrive = transfer(miImportPatient, QStringLiteral("Import from Drive "), "miImportPatFromDrive",
                                    [this] { ImportFromDrive(TTransfer::Patient); });
    miImportPatDrives = DriveList(miImportPatient, "miImportPatDrives", false, TTransfer::Patient);
    miExportPatTo = transfer(miPatient, QStringLiteral("Export Patient to..."), "miExportPatTo",
                             [this] { ExportToFolder(TTransfer::Patient); });
    miImportPatFrom = transfer(miPatient, QStringLiteral("Import Patient from..."), "miImportPatFrom",
                               [this] { ImportFromFolder(TTransfer::Patient); });

    miExamins = Named(mmMain->addMenu(QStringLiteral("Examinations")), "miExamins");
    miExportExam = Named(miExamins->addMenu(QStringLiteral("Export Examination")), "miExportExam");
    miExportExamToDrive = transfer(miExportExam, QStringLiteral("Export to Drive "), "miExportExamToDrive",
                                   [this] { ExportToDrive(TTransfer::Exam); });
    miExportExamDrives = DriveList(miExportExam, "miExportExamDrives", true, TTransfer::Exam);
    miImportExam = Named(miExamins->addMenu(QStringLiteral("Import Examination")), "miImportExam");
    miImportExamFromDrive = transfer(miImportExam, QStringLiteral("Import from Drive "), "miImportExamFromDrive",
                                     [this] { ImportFromDrive(TTransfer::Exam); });
    miImportExamDrives = DriveList(miImportExam, "miImportExamDrives", false, TTransfer::Exam);
    miExportExamTo = transfer(miExamins, QStringLiteral("Export Examination to..."), "miExportExamTo",
                              [this] { ExportToFolder(TTransfer::Exam); });
    miImportExamFrom = transfer(miExamins, QStringLiteral("Import Examination from..."), "miImportExamFrom",
                                [this] { ImportFromFolder(TTransfer::Exam); });
    miClearExportDB = action(miExamins, QStringLiteral("Clear export database"), "miClearExportDB", nullptr);
    miClearExportDB->setCheckable(true);
    // Ticked from the start, so the first export to a drive asks whether the transfer database is
    // to be cleared.
    miClearExportDB->setChecked(true);

    miDisplay = Named(mmMain->addMenu(QStringLiteral("Display")), "miDisplay");
    miDisplayPatients =
        action(miDisplay, QStringLiteral("Patients"), "miDisplayPatients", &TfmDBServ::miDisplayPatientsClick);
    miDisplayPatients->setCheckable(true);
    miDisplayPatExams = action(miDisplay, QStringLiteral("Patients + Examinations"), "miDisplayPatExams",
                               &TfmDBServ::miDisplayPatExamsClick);
    miDisplayPatExams->setCheckable(true);
    miDisplayPatExams->setChecked(true);

    miPassword = Named(mmMain->addMenu(QStringLiteral("Password")), "miPassword");
    miPwdChange = action(miPassword, QStringLiteral("Change"), "miPwdChange", &TfmDBServ::miPwdChangeClick);
    miPwdInit = action(miPassword, QStringLiteral("Init"), "miPwdInit", &TfmDBServ::miPwdInitClick);
    // Hidden until FormActivate finds the password state pwMaster.
    miPwdInit->setVisible(false);
    miAbout = Named(mmMain->addAction(QStringLiteral("About")), "miAbout");
    connect(miAbout, &QAction::triggered, this, &TfmDBServ::miAboutClick);

    miTools = Named(mmMain->addMenu(QStringLiteral("Tools")), "miTools");
    miChangeDatabase =
        action(miTools, QStringLiteral("Change Database "), "miChangeDatabase", &TfmDBServ::miChangeDatabaseClick);
    miCreateDatabase =
        action(miTools, QStringLiteral("Create Database"), "miCreateDatabase", &TfmDBServ::miCreateDatabaseClick);
    miClearDatabase =
        action(miTools, QStringLiteral("Clear Database"), "miClearDatabase", &TfmDBServ::miClearDatabaseClick);

    // Off until FormActivate knows the check type and whether the protocol is available.
    miExportDatabase->setEnabled(false);
    miImportDatabase->setEnabled(false);
    miExamins->setEnabled(false);
    // The items whose captions carry the current drive; ApplyTransferDriveCaptions rewrites them
    // whenever the drive is set.
    m_toDriveItems = {miExportDBToDrive, miExportPatToDrive, miExportExamToDrive};
    m_fromDriveItems = {miImportDBFromDrive, miImportPatFromDrive, miImportExamFromDrive};
}

// Fills the menus built by BuildMenu: the drives in the six drive lists, the saved transfer drive
// in the captions, the saved tick for the database selection, and the list of databases.
void TfmDBServ::FormCreate()
{
    // A menu is hidden from the menu bar through its action; the visibility of the QMenu itself
    // concerns the popup.
    miTools->menuAction()->setVisible(false);
    // One reading of the mount table serves the drive list and the CD-ROM test of every drive.
    QString mounts;
    QStringList drives;
    // When the mount table cannot be read, the drives the module already knows are used instead.
    if (Module().ReadMountTable(mounts))
        ListLogicalDrivesFrom(mounts, drives);
    else
        drives = Module().LogicalDrives;
    for (const QString &drive : drives) {
        const bool cdRom = IsCdRomPathInMounts(drive, mounts);
        for (QMenu *list : m_exportDriveLists) {
            // A CD-ROM is left out of the export lists but still offered for import, so the two
            // kinds of list can differ in length.
            if (cdRom) break;
            QAction *item = list->addAction(drive);
            item->setData(drive);
            item->setCheckable(true);
            // Joining the group of the list makes the drives exclusive within that list only; each
            // list keeps its own tick.
            list->findChild<QActionGroup *>()->addAction(item);
        }
        for (QMenu *list : m_importDriveLists) {
            QAction *item = list->addAction(drive);
            item->setData(drive);
            item->setCheckable(true);
            list->findChild<QActionGroup *>()->addAction(item);
        }
    }
    // A null item keeps the module's current drive, but still saves it and sets the captions,
    // which have no drive name until then.
    SetTransferDrive(nullptr);
    bool save = false;
    if (TExtInifile *ini = GeneralData().SysIni)
        save = ini->ReadBool(sRedivedi, QStringLiteral("SaveOnSwitchDB"), false);
    miSaveDBSelection->setChecked(save);
    BuildDatabaseSelector();
}

// Sets the menus by the work check type each time the form is activated. Examination and whole
// database transfers need one definite type, so NON and ALL switch them off, as does a missing
// protocol; the patient menu is left alone.
void TfmDBServ::FormActivate()
{
    TfmDBStd::FormActivate();
    const QString type = WorkCheckType();
    const bool exams = type != kNON && type != kALL && Module().ProtoAvailable();
    miExamins->setEnabled(exams);
    miExportDatabase->setEnabled(exams);
    miImportDatabase->setEnabled(exams);
    miCheckDatabase->setEnabled(exams);
    // Arms the question about clearing the transfer database again, since ExportToDrive removes
    // the tick when it asks.
    if (exams) miClearExportDB->setChecked(true);
    miReconstruct->setEnabled(Module().ProtoAvailable());
    if (type == kNON) {
        miDisplayPatExams->setEnabled(false);
        // Without a check type there are no examinations to show, so the view falls back to
        // patients alone.
        miDisplayPatientsClick();
    }
    miPwdInit->setVisible(Module().PwdDlg.State == pwMaster);
}

// Joins drive prefix and aliCopy folder without adding a separator, so the folder part has to
// bring its own leading slash. With prefix /media/usb and folder /backup the result is
// /media/usb/backup.
QString TfmDBServ::TransferFolder() const
{
    return DrivePrefix(Module().TransferDrive) + Module().AliasFolders.value(aliCopy);
}

// Finds the drive with the longest prefix that contains the folder. With prefixes /media and
// /media/usb, the folder /media/usb/x belongs to the second. A folder that matches no drive
// belongs to the root.
QString TfmDBServ::DriveOf(const QString &Folder) const
{
    QString best = QStringLiteral("/");
    const QString clean = QDir::cleanPath(Folder);
    QStringList drives = Module().LogicalDrives;
    // Lists the drives afresh when the module holds none; the result stays local, and if it is
    // empty too, the root is returned.
    if (drives.isEmpty()) (void)Module().ListLogicalDrives(drives);
    for (const QString &drive : drives) {
        const QString prefix = DrivePrefix(drive);
        if (prefix.isEmpty() || prefix.size() <= DrivePrefix(best).size()) continue;
        // The added slash keeps the match to whole folder names: prefix /media/usb must not claim
        // /media/usb2/x.
        if (clean == prefix || clean.startsWith(prefix + QLatin1Char('/'))) best = drive;
    }
    return best;
}

void TfmDBServ::ApplyTransferDriveCaptions()
{
    // An empty drive stands for the root and is shown as a slash.
    const QString drive = Module().TransferDrive.isEmpty() ? QStringLiteral("/") : Module().TransferDrive;
    for (QAction *item : m_toDriveItems)
        item->setText(TranslateFormat(QStringLiteral("Export to drive %s"), {drive}));
    for (QAction *item : m_fromDriveItems)
        item->setText(TranslateFormat(QStringLiteral("Import from drive %s"), {drive}));
}

// Makes the drive of the item the transfer drive, saves it and renews the captions. Picking the
// drive already in use changes nothing and skips the write, whereas a null item always goes
// through to the save.
void TfmDBServ::SetTransferDrive(QAction *Item)
{
    const QString drive = Item ? Item->data().toString() : Module().TransferDrive;
    if (Item && drive == Module().TransferDrive) return;
    Module().TransferDrive = drive;
    if (TExtInifile *ini = Module().DatabaseIni()) {
        try {
            ini->WriteString(sDrives, QStringLiteral("ExportDrive"), drive);
        } catch (const Exception &e) {
            // A failed write is only logged: the drive still applies to the running program, and
            // the captions below must follow it.
            DBLogException(QStringLiteral("SetTransferDrive: ") + e.Message());
        }
    }
    ApplyTransferDriveCaptions();
}

// Choosing a drive does two things: it becomes the transfer drive for later commands too, and the
// transfer of this kind starts at once.
void TfmDBServ::DriveItemClick(QAction *Item, bool Export, TTransfer Kind)
{
    if (!Item || !Item->isCheckable()) return;
    // Keeps the tick on the item even when it was the chosen one already.
    Item->setChecked(true);
    SetTransferDrive(Item);
    if (Export)
        ExportToDrive(Kind);
    else
        ImportFromDrive(Kind);
}

// Makes sure that the transfer folder exists and holds tables of the versions the record requires,
// and offers to create them anew if not. Returns false when the user gives up or the tables cannot
// be made. The batch exports must not run before this has returned true.
bool TfmDBServ::PrepareTransferDatabase()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString folder = TransferFolder();
    // Remembered before the folder is made, because only a folder that was there at the start can
    // pass the version check below.
    const bool existed = QFileInfo(folder).isDir();
    if (!existed) QDir().mkpath(folder);
    // Repeats until the folder is there: OK just looks again, for a disk inserted meanwhile, Retry
    // tries to create the folder first, and any other answer gives up.
    while (!QFileInfo(folder).isDir()) {
        const int answer =
            MessageDlg(TranslateFormat(QStringLiteral("Not found: %s, Create directory and (R)etry, Insert disk and "
                                                      "(OK) or (C)ancel"),
                                       {folder}),
                       TMsgDlgType::mtInformation, mbOK | mbCancel | mbRetry);
        if (answer != mrOk && answer != mrRetry) {
            // Override cursors stack in Qt, so each way out has to take back the one set at the
            // top.
            QApplication::restoreOverrideCursor();
            return false;
        }
        if (answer == mrRetry && !QDir().mkpath(folder))
            DBLogException(QStringLiteral("Export DB IO error: ") + Quoted(folder) + kCR +
                           QStringLiteral("the folder could not be created"));
    }
    // An empty folder gets its tables at once. Failure is only logged here, as the comparison of
    // versions decides how to go on.
    if (IsDirEmpty(folder) && !m_batch.CreateTransferDatabase())
        WriteDebugLine(kLogDatabase, QStringLiteral("PrepareTransferDatabase: no transfer database made"));
    TDBProcess &copy = Module().CopyCheckProcess;
    (void)Module().SetAliasPath(Module().AliasList.value(aliCopy), folder);
    (void)Module().ReadTableVersions(copy);
    // The record given to the form goes before the module's; with neither, the required versions
    // stay empty and the check fails.
    const TSIROdata *record = m_record ? m_record.get() : Module().Record();
    const QStringList present{copy.PatVersion, copy.ExamVersion, copy.CheckVersion};
    const QStringList required = record ? QStringList{record->GetPatTableVersion(), record->GetExamTableVersion(),
                                                      record->GetCheckTableVersion()}
                                        : QStringList{QString(), QString(), QString()};
    bool ok = existed && record;
    // Patient, examination and check table versions must all match; the loop ends at the first
    // that differs. Present 1, 2, 3 against required 1, 2, 4 fails at the third.
    for (int i = 0; ok && i < 3; ++i)
        ok = CompareVersions(present[i], required[i]) == 0;
    if (!ok) {
        DBLogException(QStringLiteral("ExportDBExists: error version check\rPresent Version (process tables): ") +
                       present.join(QStringLiteral(" - ")) + kCR + QStringLiteral("Required Version (application): ") +
                       required.join(QStringLiteral(" - ")));
        const QString question = TranslateFormat(
            QStringLiteral("%s requires a new version of export database.\rPresent Version:  %s - %s - %s\rRequired "
                           "Version: %s - %s - %s\rThe transfer database will be updated. In this case data will be "
                           "deleted.\rIf you need already exported data for further use, you have to import it "
                           "before.\rDo you want to update the transfer database?"),
            {Module().AppTitle.isEmpty() ? GetAppTitle() : Module().AppTitle, present[0], present[1], present[2],
             required[0], required[1], required[2]});
        // The wait cursor is taken off while the question is open. A refusal therefore returns
        // without another restore, and a consent sets the cursor again for the last restore to
        // remove.
        QApplication::restoreOverrideCursor();
        if (DBAskWarning(question) != mrYes) return false;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ok = m_batch.CreateTransferDatabase();
        if (!ok) DBError(TranslateText(QStringLiteral("Export: Can not create transfer database!")));
    }
    QApplication::restoreOverrideCursor();
    return ok;
}

// Waits for the drive folder to exist, asking for the disk until it does or the user cancels. It
// then tests once whether the check table of the current type lies in the transfer folder, and
// reports a missing table itself.
bool TfmDBServ::CheckImportSource()
{
    for (;;) {
        const QString drive = Module().TransferDrive;
        const QString driveFolder = drive.isEmpty() ? QStringLiteral("/") : drive;
        if (QFileInfo(driveFolder).isDir()) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            const QString folder = TransferFolder();
            const QString table = Module().DBProcess.CheckTableName;
            // An empty table name counts as not found; without this test the lookup would run on
            // the folder alone.
            const bool found = !table.isEmpty() && QFileInfo(ExistingNameIn(folder, table)).isFile();
            if (!found)
                DBError(TranslateFormat(QStringLiteral("Import: No table to import data of type \"%s\" from \"%s\"."),
                                        {WorkCheckType(), folder}));
            QApplication::restoreOverrideCursor();
            return found;
        }
        if (MessageDlg(TranslateFormat(QStringLiteral("Insert Disk in Drive %s !"), {driveFolder}),
                       TMsgDlgType::mtInformation, mbOK | mbCancel) != mrOk)
            return false;
    }
}

// Prepares the transfer database, offers once to clear it, and lets the batch module export. An
// abandoned preparation leaves done false and so ends in the same message as a failed export.
void TfmDBServ::ExportToDrive(TTransfer Kind)
{
    bool done = false;
    if (PrepareTransferDatabase()) {
        if (miClearExportDB->isChecked()) {
            // The tick goes before the question is asked, so further exports add to the transfer
            // database without asking, whatever the answer, until FormActivate or the user sets it
            // again.
            miClearExportDB->setChecked(false);
            const QString question =
                Kind == TTransfer::Exam
                    ? QStringLiteral("Do you want to clear the transfer database from former tests?")
                    : QStringLiteral("Do want to clear the transfer database from former tests?");
            if (DBConfirm(TranslateText(question)) == mrYes) (void)m_batch.ClearTransferDB();
        }
        switch (Kind) {
        case TTransfer::Exam: done = m_batch.ExportExam(); break;
        case TTransfer::Patient: done = m_batch.ExportPatient(); break;
        case TTransfer::Database: done = m_batch.ExportDatabase(); break;
        }
    }
    if (done) return;
    switch (Kind) {
    case TTransfer::Exam: DBError(TranslateText(QStringLiteral("Could not export examination !"))); break;
    case TTransfer::Patient: DBError(TranslateText(QStringLiteral("Could not export patient !"))); break;
    case TTransfer::Database: DBError(TranslateText(QStringLiteral("Export of database may be faulty!"))); break;
    }
}

// The batch import runs only when CheckImportSource has found a table. A missing table therefore
// brings two messages, the one from the check and the general one below.
void TfmDBServ::ImportFromDrive(TTransfer Kind)
{
    bool done = CheckImportSource();
    if (done) {
        switch (Kind) {
        case TTransfer::Exam: done = m_batch.ImportExam(); break;
        case TTransfer::Patient: done = m_batch.ImportPatient(); break;
        case TTransfer::Database: done = m_batch.ImportDatabase(); break;
        }
    }
    if (done) return;
    switch (Kind) {
    case TTransfer::Exam: DBError(TranslateText(QStringLiteral("Could not import examination !"))); break;
    case TTransfer::Patient: DBError(TranslateText(QStringLiteral("Could not import patient !"))); break;
    case TTransfer::Database: DBError(TranslateText(QStringLiteral("Import of database may be faulty!"))); break;
    }
}

// Gives the folder the choosers start from: the one saved by miSetTransferDirClick, or the current
// transfer folder when nothing is saved or there is no ini file.
QString TfmDBServ::LastExchangeFolder() const
{
    const QString fallback = TransferFolder();
    TExtInifile *ini = Module().DatabaseIni();
    return ini ? ini->ReadString(sDatabase, QStringLiteral("LastExchgDir"), fallback) : fallback;
}

// Runs Transfer with drive and aliCopy folder set to the chosen folder, then puts both back, so
// the drive commands keep their own target. Neither value is saved to the ini file here.
bool TfmDBServ::WithChosenTransferFolder(const QString &Caption, const std::function<bool()> &Transfer)
{
    const QString savedFolder = Module().AliasFolders.value(aliCopy);
    const QString savedDrive = Module().TransferDrive;
    QString folder = LastExchangeFolder();
    const bool chosen = FileChooser().SelectFolder(TranslateText(Caption), folder);
    // Stays true when the chooser is cancelled, so the callers show no error for a transfer that
    // was never started.
    bool done = true;
    if (chosen) {
        const QString drive = DriveOf(folder);
        Module().TransferDrive = drive;
        // Cuts the drive prefix off so that TransferFolder can put it back: /media/usb/backup with
        // prefix /media/usb, 10 characters, leaves /backup.
        Module().AliasFolders[aliCopy] = QDir::cleanPath(folder).mid(DrivePrefix(drive).size());
        done = Transfer();
    }
    Module().AliasFolders[aliCopy] = savedFolder;
    Module().TransferDrive = savedDrive;
    return done;
}

// Unlike ExportToDrive it neither asks about clearing nor looks at miClearExportDB, so tables of
// matching versions keep the data they hold.
void TfmDBServ::ExportToFolder(TTransfer Kind)
{
    const bool done = WithChosenTransferFolder(QStringLiteral("Select export directory"), [this, Kind] {
        if (!PrepareTransferDatabase()) return false;
        switch (Kind) {
        case TTransfer::Exam: return m_batch.ExportExam();
        case TTransfer::Patient: return m_batch.ExportPatient();
        case TTransfer::Database: return m_batch.ExportDatabase();
        }
        return false;
    });
    if (!done) DBError(TranslateText(QStringLiteral("Export of database failed!")));
}

// CheckImportSource runs inside the call, while drive and folder point to the chosen place;
// outside it would test the usual transfer folder.
void TfmDBServ::ImportFromFolder(TTransfer Kind)
{
    const bool done = WithChosenTransferFolder(QStringLiteral("Select import directory"), [this, Kind] {
        if (!CheckImportSource()) return false;
        switch (Kind) {
        case TTransfer::Exam: return m_batch.ImportExam();
        case TTransfer::Patient: return m_batch.ImportPatient();
        case TTransfer::Database: return m_batch.ImportDatabase();
        }
        return false;
    });
    if (!done) DBError(TranslateText(QStringLiteral("Import of database failed!")));
}

// Saves only the folder where the choosers start. The transfer drive and the aliCopy folder used
// by the drive commands stay as they are.
void TfmDBServ::miSetTransferDirClick()
{
    QString folder = LastExchangeFolder();
    if (!FileChooser().SelectFolder(TranslateText(QStringLiteral("Select export directory")), folder)) return;
    if (TExtInifile *ini = Module().DatabaseIni()) {
        try {
            ini->WriteString(sDatabase, QStringLiteral("LastExchgDir"), folder);
        } catch (const Exception &e) {
            DBError(e.Message());
        }
    }
}

// Loads the export period of the batch module into the dialog and writes it back on OK only.
void TfmDBServ::miExpDateFilterClick()
{
    TfmDlgExpDate dialog(this);
    dialog.dtFrom->setDate(DateTimeToQDateTime(m_batch.ExportFrom).date());
    dialog.dtTo->setDate(DateTimeToQDateTime(m_batch.ExportTo).date());
    if (RunModal(dialog) != mrOk) return;
    // Both limits are stored as the start of their day; a time of day they had before is dropped.
    m_batch.ExportFrom = QDateTimeToDateTime(dialog.dtFrom->date().startOfDay());
    m_batch.ExportTo = QDateTimeToDateTime(dialog.dtTo->date().startOfDay());
}

// Locks the form for a long run: wait cursor, top menus and OK button off, button and memo panels
// hidden. Each call needs one EndBusy, or the cursor and the lock remain.
void TfmDBServ::BeginBusy()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (QAction *top : mmMain->actions())
        top->setEnabled(false);
    pnButtonsPatients->hide();
    pnButtonsExamins->hide();
    pnMemoPatients->hide();
    pnMemoExamin->hide();
    btnOK->setEnabled(false);
}

void TfmDBServ::EndBusy()
{
    for (QAction *top : mmMain->actions())
        top->setEnabled(true);
    pnButtonsPatients->show();
    pnButtonsExamins->show();
    pnMemoPatients->show();
    pnMemoExamin->show();
    btnOK->setEnabled(true);
    QApplication::restoreOverrideCursor();
}

void TfmDBServ::miCheckDatabaseClick()
{
    TSIROdata *record = m_record ? m_record.get() : Module().Record();
    BeginBusy();
    // A missing record is reported like a failed check, since there is nothing to compare the
    // tables with.
    if (!record || !Module().CheckDatabase(*record))
        DBError(TranslateText(QStringLiteral("Structure of database is damaged!")));
    EndBusy();
}

void TfmDBServ::miReconstructClick()
{
    // The module's record goes first here and the form's own is the fallback, the reverse of
    // miCheckDatabaseClick.
    TSIROdata *record = Module().Record() ? Module().Record() : m_record.get();
    BeginBusy();
    if (!record || !m_batch.Reconstruct(*record, WorkCheckType()))
        DBError(TranslateText(QStringLiteral("Reconstructing of database was not successful!")));
    EndBusy();
}

// Reads the database list again and rebuilds the submenu from it. Nicks and paths run in parallel,
// and each item carries its index into both, so the menu has to be rebuilt whenever the lists are
// read.
void TfmDBServ::BuildDatabaseSelector()
{
    ReadDatabaseList(m_nicks, m_paths, m_currentNick);
    miDBSelector->clear();
    // Clearing the menu does not delete the action groups, which are its children; without this
    // loop every rebuild would leave one behind.
    for (QActionGroup *old : miDBSelector->findChildren<QActionGroup *>())
        delete old;
    auto *group = new QActionGroup(miDBSelector);
    group->setExclusive(true);
    for (int i = 0; i < m_nicks.size(); ++i) {
        QAction *item = miDBSelector->addAction(m_nicks[i] + QStringLiteral(" (") + m_paths[i] + QLatin1Char(')'));
        item->setObjectName(QStringLiteral("miDB") + QString::number(i));
        item->setData(i);
        item->setCheckable(true);
        item->setChecked(m_nicks[i] == m_currentNick);
        group->addAction(item);
        connect(item, &QAction::triggered, this, [this, i] { DatabaseSelectorClick(i); });
    }
}

// Switches to the path at this index; the tick of miSaveDBSelection is handed on to tell whether
// the choice is to be kept for the next start.
void TfmDBServ::DatabaseSelectorClick(int Index)
{
    if (Index < 0 || Index >= m_paths.size()) return;
    if (!Module().SwitchDatabase(m_paths[Index], miSaveDBSelection->isChecked()))
        WriteDebugLine(kLogDatabase, QStringLiteral("Database selector: could not switch to ") + m_paths[Index]);
    // Runs after a failed switch too, so the tick goes back to the nick reported as current
    // instead of staying on the clicked item.
    BuildDatabaseSelector();
}

void TfmDBServ::miManageDBListClick()
{
    TfmDBList dialog(this);
    RunModal(dialog);
    // Rebuilt however the dialog was closed, as its result is not looked at.
    BuildDatabaseSelector();
}

// Stores the tick under the key that FormCreate reads at the next start. The tick itself works at
// once, because DatabaseSelectorClick reads it from the item.
void TfmDBServ::miSaveDBSelectionClick()
{
    TExtInifile *ini = GeneralData().SysIni;
    if (!ini) return;
    try {
        ini->WriteBool(sRedivedi, QStringLiteral("SaveOnSwitchDB"), miSaveDBSelection->isChecked());
    } catch (const Exception &e) {
        DBError(e.Message());
    }
}

void TfmDBServ::miXMLExportClick()
{
    // Only the record given by SetRecord is exported; the module's record is no substitute here.
    if (m_record) ShowXMLExport(Module(), *m_record);
}

void TfmDBServ::miStatisticsClick()
{
    ShowMessageText(Module().CountExamsByType().join(QLatin1Char('\n')));
}

// A click toggles a checkable item by itself, so both ticks are set explicitly. Choosing the view
// that is already shown thus leaves its item ticked.
void TfmDBServ::miDisplayPatientsClick()
{
    miDisplayPatients->setChecked(true);
    miDisplayPatExams->setChecked(false);
    gbExamins->hide();
}

void TfmDBServ::miDisplayPatExamsClick()
{
    miDisplayPatients->setChecked(false);
    miDisplayPatExams->setChecked(true);
    gbExamins->show();
}

void TfmDBServ::btnDisplayFormClick()
{
    TfmDBStd::btnDisplayFormClick();
    miDisplayPatients->setChecked(true);
    miDisplayPatExams->setChecked(false);
    // The form view goes with patients alone, so the combined view cannot be chosen until
    // btnDisplayTableClick enables it again.
    miDisplayPatExams->setEnabled(false);
}

void TfmDBServ::btnDisplayTableClick()
{
    TfmDBStd::btnDisplayTableClick();
    miDisplayPatExams->setChecked(true);
    miDisplayPatExams->setEnabled(true);
    miDisplayPatients->setChecked(false);
}

// The state has to be loaded first, because it decides whether the old password is asked for. With
// none set or a cleared one, Execute(0) is skipped and Execute(1) follows directly; otherwise
// Execute(1) runs only after Execute(0) has succeeded.
void TfmDBServ::miPwdChangeClick()
{
    TPwdDlg &pwd = Module().PwdDlg;
    if (!pwd.LoadState()) {
        DBWarning(TranslateText(QStringLiteral("Password file is corrupted.")));
        return;
    }
    if (pwd.State == pwNone || pwd.State == pwCleared || pwd.Execute(0)) {
        if (!pwd.Execute(1)) DBInfo(TranslateText(QStringLiteral("Password not changed!")));
        return;
    }
    DBError(TranslateText(QStringLiteral("Password is wrong.")) + kCR +
            TranslateText(QStringLiteral("You are not allowed to change the password.")));
}

// Execute(0) has to succeed before the stored password is replaced by the initial one.
void TfmDBServ::miPwdInitClick()
{
    TPwdDlg &pwd = Module().PwdDlg;
    if (!pwd.Execute(0)) {
        DBError(TranslateText(QStringLiteral("You are not allowed to change the password.")));
        return;
    }
    if (!pwd.WriteStoredPassword(pwd.InitPassword()))
        DBError(TranslateText(QStringLiteral("Can not initialise password file.")));
}

void TfmDBServ::miAboutClick()
{
    // The versions shown are those held for the work tables, in the order patient, examination,
    // check.
    const TDBProcess &work = Module().WorkCheckProcess;
    DBInfo(QStringLiteral("SIRO system database") + kCR + QStringLiteral("Version ") + kDatabaseVersion +
           QStringLiteral(" (") + work.PatVersion + QLatin1Char('-') + work.ExamVersion + QLatin1Char('-') +
           work.CheckVersion + QLatin1Char(')') + kCR + QStringLiteral("Current DB path: ") +
           Module().AliasPath(aliWork) + kCR + QStringLiteral("Export/Import path: ") + TransferFolder() + kCR +
           QStringLiteral("Image directory: ") + Module().ImageDir);
}

void TfmDBServ::miChangeDatabaseClick()
{
    if (!Module().ChangeAlias()) DBError(TranslateText(QStringLiteral("Changing of alias was not successful!")));
}

void TfmDBServ::miCreateDatabaseClick()
{
    // Any answer other than Yes, closing the question included, leaves the data untouched.
    if (DBConfirm(TranslateText(QStringLiteral("Create Database: Do you really want to delete all data?"))) != mrYes)
        return;
    if (!m_batch.CreateDatabase()) DBError(TranslateText(QStringLiteral("Creation of database was not successful!")));
}

void TfmDBServ::miClearDatabaseClick()
{
    if (DBConfirm(TranslateText(QStringLiteral("Clear Database: Do you really want to delete all data?"))) != mrYes)
        return;
    if (!Module().ClearDatabase()) DBError(TranslateText(QStringLiteral("Clearing of database was not successful!")));
}

// Closing counts as OK when the patient table is open and has a current row, and as cancel
// otherwise, since there is then no patient for btnOKClick to take over.
void TfmDBServ::miCloseClick()
{
    TDataSet *patients = Sources().Patients ? Sources().Patients->DataSet() : nullptr;
    if (patients && patients->Active() && patients->HasCurrentRow())
        btnOKClick();
    else
        done(mrCancel);
}
