// The open sequence of the database module: password, version checks, rebuild offer, tables.

#include "common/config/general_data.h"
#include "common/files/file_list.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "common/version/version_string.h"
#include "platform/clock/clock.h"
#include "platform/ui/message_dialogs.h"
#include "records/catalogue/prototype_database.h"
#include "records/catalogue/table_catalogue.h"
#include "records/db/db_files.h"
#include "records/db/db_messages.h"
#include "records/db/dm1.h"
#include "records/exam/siro_data.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Takes the working database from closed to open and back, with DBProcess.State deciding which
// steps may run. OpenDatabase checks the password, reads the table versions through temporary
// process records, offers a rebuild where they differ from what the exam record requires, and then
// points DBProcess at the module's tables and opens them. The temporary tables belong to
// m_processTables, keyed by the address of their process, between CreateDB and DestroyDB.
// Switching, clearing and changing the alias close the database first and reopen it afterwards.
// OpenDatabase also keeps the record and check type that Rebuild and SwitchDatabase rely on.
const QString kCR = QStringLiteral("\r");
const QString kNON = QStringLiteral("NON");
const QString kALL = QStringLiteral("ALL");

// Only equality passes: a table newer than the application requires is as much a mismatch as an
// older one.
bool SameVersion(const QString &present, const QString &required)
{
    return CompareVersions(present, required) == 0;
}

// The tables a new working database starts with; the picture, typical-curve and normal-value
// tables are made by the open's own step for them.
bool IsPreparedTable(const QString &fileName)
{
    // Keep this list in step with the three Prepare calls in OpenDatabase: a table named here is
    // not made by EnsureDatabaseFolders and has to come from one of them.
    for (const char *name : {"picts.db", "rplots.db", "normals.db"})
        if (fileName.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return true;
    return false;
}

} // namespace

// Resets a process record for a version check. The numbers become -1, meaning no patient,
// examination or step; the versions are reset later by ReadTableVersions.
void TDM1::PrepareCheckRecord(TDBProcess &Process, int AliasIndex, const QString &CheckType,
                              const QString &CheckTableName)
{
    Process.State = psClosed;
    Process.Alias = AliasList.value(AliasIndex);
    Process.SetCheckType(CheckType);
    Process.CheckTableName = CheckTableName;
    Process.Now = Clock().Now();
    Process.PatNo = Process.CheckNo = Process.CheckIdx = -1;
}

// Compares just the tables the check type uses: NON needs the patient version, ALL adds the
// examination version, and a single type adds its check table. ReadTableVersions has to fill the
// versions first, and without a record to name the required ones the answer is false.
bool TDM1::VersionsCurrent(const TDBProcess &Process) const
{
    if (!m_record) return false;
    if (!SameVersion(Process.PatVersion, m_record->GetPatTableVersion())) return false;
    if (Process.CheckType != kNON && !SameVersion(Process.ExamVersion, m_record->GetExamTableVersion())) return false;
    if (Process.CheckType != kNON && Process.CheckType != kALL &&
        !SameVersion(Process.CheckVersion, m_record->GetCheckTableVersion()))
        return false;
    return true;
}

// An unreadable version becomes "0", so the failure shows up as a mismatch in VersionsCurrent
// instead of ending the open with an exception.
QString TDM1::ReadTableVersion(TTable &Table)
{
    try {
        return Table.TableVersion();
    } catch (const Exception &e) {
        WriteDebugLine(kLogDatabase, QStringLiteral("ReadTableVersion: ") + e.Message());
        return QStringLiteral("0");
    }
}

// Opens temporary tables, takes their versions and releases everything again, so that just the
// version texts remain in Process. The result tells only whether the patient table could be
// opened; trouble with the other tables shows as version "0".
bool TDM1::ReadTableVersions(TDBProcess &Process)
{
    Process.PatVersion = Process.ExamVersion = Process.CheckVersion = QStringLiteral("0");
    if (!CreateDB(Process)) return false;
    const bool patients = OpenDBPat(Process);
    if (patients) {
        Process.PatVersion = ReadTableVersion(*Process.Patients);
        if (Process.CheckType != kNON) {
            if (OpenDBExamins(Process)) Process.ExamVersion = ReadTableVersion(*Process.Examins);
            // ALL stands for no single check table, so there is no version to read.
            if (Process.CheckType != kALL) {
                if (OpenDBCheck(Process)) Process.CheckVersion = ReadTableVersion(*Process.Checks);
                CloseDBCheck(Process);
            }
        }
    }
    // Runs after a failed open too, so the tables are released on each path that got past
    // CreateDB.
    CloseDBExamins(Process);
    CloseDBPat(Process);
    DestroyDB(Process);
    return patients;
}

// Gives the process its own table objects. Process holds plain pointers to them while
// m_processTables owns them under the record's address, so the record must stay in place until
// DestroyDB.
bool TDM1::CreateDB(TDBProcess &Process)
{
    try {
        // Copies from an earlier call are released first; otherwise they would pile up under the
        // same key.
        DestroyDB(Process);
        // Copies of the module's tables on the process's alias, without their master links:
        // each is read on its own.
        auto copy = [&](const QString &tableName) {
            auto table = std::make_unique<TTable>();
            table->SetDatabaseName(Process.Alias);
            table->SetTableName(tableName);
            TTable *raw = table.get();
            m_processTables[&Process].push_back(std::move(table));
            return raw;
        };
        Process.Patients = copy(tbPatients.TableName());
        Process.Examins = copy(tbExamins.TableName());
        // A check table named by the process takes precedence over the module's current one, so a
        // version check reads the table of the type being opened.
        Process.Checks = copy(Process.CheckTableName.isEmpty() ? tbChecks.TableName() : Process.CheckTableName);
        return true;
    } catch (const Exception &e) {
        DBLogException(QStringLiteral("CreateDB: \"") + Process.Alias + QStringLiteral("\"") + kCR + e.Message());
        return false;
    }
}

// Having nothing to release is a success, which lets CreateDB call it each time.
bool TDM1::DestroyDB(TDBProcess &Process)
{
    try {
        const auto found = m_processTables.find(&Process);
        if (found != m_processTables.end()) {
            for (auto &table : found->second)
                table->Close();
            // Erasing the entry destroys the tables, so they are closed before it and the
            // process's pointers are cleared after it; otherwise those would point to freed
            // objects.
            m_processTables.erase(found);
        }
        Process.Patients = Process.Examins = Process.Checks = nullptr;
        return true;
    } catch (const Exception &e) {
        DBLogException(QStringLiteral("DestroyDB: \"") + Process.Alias + QStringLiteral("\"") + kCR + e.Message());
        return false;
    }
}

// Errors are logged and not returned. The open goes on, and its version checks then decide whether
// the database can be used.
void TDM1::EnsureDatabaseFolders()
{
    QString error;
    if (!EnsurePrototypeDatabase(AliasPath(aliProto), &error))
        DBLogException(QStringLiteral("Cannot create reference database: ") + error);

    // Only a folder that is missing or empty is a new database: one that holds anything else
    // is left to the version checks, which report it.
    const QString work = AliasPath(aliWork);
    if (QFileInfo(work).isDir() && !IsEmptyFolder(work)) return;
    try {
        if (!QDir().mkpath(work)) throw Exception(QStringLiteral("the folder cannot be made"));
        for (const TCatalogueTable &table : CatalogueTables())
            if (!IsPreparedTable(table.FileName)) CreateCatalogueTable(work, table.FileName);
        WriteDebugLine(kLogDatabase, QStringLiteral("New working database: \"%1\"").arg(work));
    } catch (const Exception &e) {
        DBLogException(QStringLiteral("Cannot create database \"") + work + QStringLiteral("\"") + kCR + e.Message());
    }
}

// Opens what the check type needs, all or nothing: a failure closes the tables opened so far.
// State becomes psOpen only at the end, so after a failure the process still counts as closed.
bool TDM1::OpenWorkTables()
{
    if (!OpenDBPat(DBProcess)) {
        CloseWorkTables();
        return false;
    }
    if (DBProcess.CheckType != kNON) {
        if (!OpenDBExamins(DBProcess)) {
            CloseWorkTables();
            return false;
        }
        if (DBProcess.CheckType != kALL && !OpenDBCheck(DBProcess)) {
            CloseWorkTables();
            return false;
        }
    }
    DBProcess.State = psOpen;
    return true;
}

// Closes in the reverse order of opening and leaves State untouched, unlike CloseDatabase.
void TDM1::CloseWorkTables()
{
    // Rebuild can run before OpenDatabase has given DBProcess its tables; there is nothing to
    // close then.
    if (!DBProcess.Patients) return;
    CloseDBCheck(DBProcess);
    CloseDBExamins(DBProcess);
    CloseDBPat(DBProcess);
}

// Returns with the work tables closed whatever the outcome, so the caller has to open them again.
bool TDM1::Rebuild()
{
    // The rebuild moves the working folder's files: nothing of the module may hold them.
    CloseWorkTables();
    tbPicts.Close();
    tbRPlots.Close();
    if (!Hooks.Reconstruct) {
        DBError(TranslateText(QStringLiteral("Reconstruction of database is not available in this program!")));
        return false;
    }
    // The rebuild covers all check types, not just the one being opened.
    return m_record && Hooks.Reconstruct(*m_record, kALL);
}

// On success State is no longer psClosed. A false return can come after a refused password, an
// unknown check type, a version mismatch or tables that do not open; for all but a missing folder,
// the user has been told or has declined an offer.
bool TDM1::OpenDatabase(TSIROdata &Record, const QString &CheckType)
{
    // Brings the type into the form of the constants and lists it is compared with: " non "
    // becomes "NON", and anything beyond ten characters is cut.
    const QString checkType = CheckType.trimmed().toUpper().left(10);
    // Only the address is kept, so the record must outlive later calls: VersionsCurrent, Rebuild
    // and SwitchDatabase use it.
    m_record = &Record;
    m_openCheckType = checkType;
    if (DatabaseFolder().isEmpty()) return false; // told by ReadDatabaseIni

    PwdDlg.RegKey = QString::fromLatin1(kPasswordRegKey);
    PwdDlg.RegVal = QString::fromLatin1(kPasswordRegVal);
    PwdDlg.LoadState();
    // Protection has been switched off, so nothing is asked.
    if (PwdDlg.State == pwCleared) {
    } else if (PwdDlg.State == pwNone) {
        const QString question =
            TranslateText(QStringLiteral("To protect database contents the use of a password is recommended.")) + kCR +
            TranslateText(QStringLiteral("Do you want to enter a password for further use now?")) + kCR +
            TranslateText(QStringLiteral("Note: Input of 2x empty password disables password protection.")) + kCR +
            TranslateText(QStringLiteral("Set a new password if desired in DB service menu."));
        // The dialog comes back until a password is set, protection is cleared or the user
        // cancels. Declining does not stop the open.
        if (DBConfirm(question) == mrYes)
            while (PwdDlg.State == pwNone && PwdDlg.Execute(1)) {
            }
    } else if (!PwdDlg.Execute(0) && PwdDlg.State != pwCleared) {
        DBWarning(TranslateText(QStringLiteral("Password is wrong.")) + kCR +
                  TranslateText(QStringLiteral("Use of database is not permitted!")));
        return false;
    }

    // Comes after the password check, so a refused user leaves the record's contents as they were.
    Record.Clear();
    EnsureDatabaseFolders();
    WriteDebugLine(kLogDatabase, QStringLiteral("start open"));
    // Runs again after a rebuild prompted by tables that would not open, with all checks repeated.
    // If the database is already open, the loop is skipped and the call returns true without
    // changing its tables; SwitchDatabase therefore closes first.
    while (DBProcess.State == psClosed) {
        QString checkTable;
        if (checkType != kNON && checkType != kALL) {
            // NON and ALL name no single check table, so just a real type is looked up. Its
            // position in the type list is also the position of its table name.
            const int index = CheckTypeIndex(checkType);
            if (index < 0) {
                DBError(TranslateFormat(QStringLiteral("Open: Unknown checktype \"%s\"!"), {checkType}));
                return false;
            }
            checkTable = CheckTableList.value(index);
            if (checkTable.isEmpty()) {
                DBError(TranslateFormat(QStringLiteral("Open: Unknown table for checktype \"%s\"!"), {checkType}));
                return false;
            }
        }

        WriteDebugLine(kLogDatabase, QStringLiteral("db 1 check type"));
        PrepareCheckRecord(WorkCheckProcess, aliWork, checkType, checkTable);
        PrepareCheckRecord(ProtoCheckProcess, aliProto, checkType, checkTable);
        PrepareCheckRecord(CopyCheckProcess, aliCopy, checkType, checkTable);

        WriteDebugLine(kLogDatabase, QStringLiteral("db 2 proto version check"));
        // The reference database counts as current when its patient table opens and the needed
        // versions match. A failure does not stop the open: it limits what can be offered below.
        const bool protoCurrent = ReadTableVersions(ProtoCheckProcess) && VersionsCurrent(ProtoCheckProcess);
        m_protoAvailable = protoCurrent;

        WriteDebugLine(kLogDatabase, QStringLiteral("db 3 temp version check"));
        // Fails when not even the patient table opens. A damaged examination or check table gets
        // past this point and is treated as a version mismatch.
        if (!ReadTableVersions(WorkCheckProcess)) {
            DBError(TranslateText(QStringLiteral("The database seems to be damaged, the system will operate properly, "
                                                 "but you can not save or load data!")));
            return false;
        }
        if (VersionsCurrent(WorkCheckProcess)) {
            // The working tables are usable, so the missing reference database gives a warning and
            // the open goes on.
            if (!protoCurrent)
                DBWarning(TranslateFormat(
                    QStringLiteral("Your reference database \"%s\" is not up to date or damaged.\rWithout reference "
                                   "database the system will operate properly, but you can not execute various "
                                   "database operations!"),
                    {AliasList.value(aliProto)}));
        } else {
            // A reference, not a copy: after the versions are read again below, the second log
            // entry shows the new ones.
            const TDBProcess &w = WorkCheckProcess;
            const QString title = TitleOfApplication();
            const QString reqPat = Record.GetPatTableVersion();
            const QString reqExam = Record.GetExamTableVersion();
            const QString reqCheck = Record.GetCheckTableVersion();
            DBLogException(QStringLiteral("Error version check") + kCR +
                           QStringLiteral("Present Version (process tables): ") + w.PatVersion + QStringLiteral(" - ") +
                           w.ExamVersion + QStringLiteral(" - ") + w.CheckVersion + kCR +
                           QStringLiteral("Required Version (application): ") + reqPat + QStringLiteral(" - ") +
                           reqExam + QStringLiteral(" - ") + reqCheck);
            // The database tool opens tables of any version.
            const bool anyVersion = title == QLatin1String("REDIVEDI");
            // A rebuild is offered only with a current reference database. Without one, the user
            // is just told.
            if (protoCurrent) {
                const int answer = DBAskWarning(TranslateFormat(
                    QStringLiteral("%s requires a new version of database.\rPresent Version:  %s - %s - %s\rRequired "
                                   "Version: %s - %s - %s\rThe reconstruction of database is strictly recommended. "
                                   "No data will be lost.\rDo you want to update the database?"),
                    {title, w.PatVersion, w.ExamVersion, w.CheckVersion, reqPat, reqExam, reqCheck}));
                if (answer == mrYes) {
                    // Mismatched tables are never opened after a failed rebuild; after a
                    // successful one the open goes on with the versions read again.
                    if (!Rebuild()) return false;
                    // The rebuild's own success is not taken as proof: the versions are read from
                    // the files again before the tables may be opened.
                    if (!ReadTableVersions(WorkCheckProcess) || (!VersionsCurrent(WorkCheckProcess) && !anyVersion)) {
                        DBLogException(QStringLiteral("Error version check after reconstruction") + kCR +
                                       QStringLiteral("Present Version (process tables): ") + w.PatVersion +
                                       QStringLiteral(" - ") + w.ExamVersion + QStringLiteral(" - ") + w.CheckVersion);
                        return false;
                    }
                } else if (!anyVersion) {
                    // The user declined the update, so tables of the wrong version stay closed.
                    return false;
                }
            } else {
                DBWarning(TranslateFormat(
                    QStringLiteral("%s requires a new version of database and there is no reference database to "
                                   "reconstruct it.\rWithout database the system will operate properly, but you can "
                                   "not save or load data!\rPresent Version:  %s - %s - %s\rRequired Version: %s - "
                                   "%s - %s\r"),
                    {title, w.PatVersion, w.ExamVersion, w.CheckVersion, reqPat, reqExam, reqCheck}));
                if (!anyVersion) return false;
            }
        }

        WriteDebugLine(kLogDatabase, QStringLiteral("db 4 setup process db"));
        // From here DBProcess uses the module's own tables, not the temporary copies. It is filled
        // in only after the version checks, so a refused open leaves its earlier values.
        DBProcess.Alias = AliasList.value(aliWork);
        DBProcess.Patients = &tbPatients;
        DBProcess.Examins = &tbExamins;
        DBProcess.Checks = &tbChecks;
        DBProcess.SetCheckType(checkType);
        DBProcess.CheckTableName = checkTable;
        DBProcess.Now = Clock().Now();
        if (Hooks.SetUpBatchProcesses) Hooks.SetUpBatchProcesses(checkType, checkTable);

        WriteDebugLine(kLogDatabase, QStringLiteral("db 5 check for modifications"));
        // These come after the checks and a possible rebuild, and before the work tables are
        // opened. In a new database they supply the three tables that EnsureDatabaseFolders left
        // out.
        PreparePictureTable();
        PrepareTypicalCurveTable();
        PrepareNormalsTable();

        WriteDebugLine(kLogDatabase, QStringLiteral("db 6 open tables"));
        if (OpenWorkTables()) return true;

        const int answer = DBAskWarning(TranslateFormat(
            QStringLiteral("Your database \"%s\" may be damaged.\rWithout database the system will operate properly, "
                           "but you can not save or load data!\rDo you want to reconstruct the database?"),
            {DBProcess.Alias}));
        // After a successful rebuild State is still psClosed, so the loop starts over. Answering
        // anything but yes, or a failed rebuild, is the way out.
        if (answer != mrYes || !Rebuild()) return false;
        DBInfo(TranslateText(QStringLiteral("Reconstruction successful!")));
        Record.Clear();
        WriteDebugLine(kLogDatabase, QStringLiteral("start open"));
    }
    return true;
}

// Opens again with the alias, check type and tables DBProcess already has, without asking for the
// password or comparing versions. A database that is not closed gives false.
bool TDM1::ReopenDatabase()
{
    if (DBProcess.State != psClosed) return false;
    return OpenWorkTables();
}

// May be called at any time: an already closed database counts as success.
bool TDM1::CloseDatabase()
{
    if (DBProcess.State == psClosed) return true;
    // Only a positioned process has a current patient and examination to note as last used, and
    // this has to happen while the tables are still open.
    if (DBProcess.State == psPositioned) {
        NoteLastPat(DBProcess);
        if (DBProcess.CheckType != kNON) NoteLastExamin(DBProcess);
    }
    // The three results are collected before they are combined, so a failure in one close does not
    // keep the others from running. State becomes closed in any case.
    const bool checks = CloseDBCheck(DBProcess);
    const bool examins = CloseDBExamins(DBProcess);
    const bool patients = CloseDBPat(DBProcess);
    DBProcess.State = psClosed;
    return checks && examins && patients;
}

// Runs the full OpenDatabase on the new folder, password included, and goes back to the old folder
// if that fails. The result is true only for the new folder, even when the old one opens again.
bool TDM1::SwitchDatabase(const QString &Folder, bool Remember)
{
    const QString oldFolder = GeneralData().UserDBPath;
    // The type of the last OpenDatabase call is preferred; DBProcess supplies it when there has
    // been none.
    const QString checkType = m_openCheckType.isEmpty() ? DBProcess.CheckType : m_openCheckType;
    CloseDatabase();
    GeneralData().UserDBPath = Folder;
    ReadDatabaseIni();
    const bool switched = m_record && OpenDatabase(*m_record, checkType);
    bool available = switched;
    // The folder is remembered only once it has opened, so the settings do not point to one that
    // failed. If writing it fails, the switch still stands.
    if (switched && Remember && GeneralData().SysIni) {
        try {
            GeneralData().SysIni->WriteString(QStringLiteral("Controls"), QStringLiteral("DBPath"), Folder);
        } catch (const Exception &e) {
            DBLogException(QStringLiteral("SwitchDatabase: ") + e.Message());
        }
    }
    if (!switched) {
        DBError(TranslateText(QStringLiteral("Unable to switch to database: ")) + Folder);
        // The way back follows the same order: path, close, ReadDatabaseIni, open.
        GeneralData().UserDBPath = oldFolder;
        CloseDatabase();
        ReadDatabaseIni();
        available = m_record && OpenDatabase(*m_record, checkType);
    }
    // The flag tells whether a database is there to use: after a failed switch, the old one.
    GeneralData().DBOpen = available;
    return switched;
}

// Empties the tables while they are closed, and opens the database again only if it was open
// before.
bool TDM1::ClearDatabase()
{
    ShowDBMessage(TranslateText(QStringLiteral("Clearing of database in process!")));
    const bool wasOpen = DBProcess.State != psClosed;
    // If closing fails, nothing is emptied.
    bool cleared = CloseDatabase() && ClearProcessTables(DBProcess);
    // The reopen stands first in the condition, so it runs even when clearing has failed.
    if (wasOpen) cleared = ReopenDatabase() && cleared;
    HideDBMessage();
    return cleared;
}

// Borrows the process's check type and table name to walk through all check tables, then puts them
// back. One table that fails does not stop the others, but it makes the result false.
bool TDM1::ClearProcessTables(TDBProcess &Process)
{
    if (!Process.Patients || !Process.Examins || !Process.Checks) return false;
    for (TTable *table : {Process.Patients, Process.Examins})
        if (!table->Active()) table->SetDatabaseName(Process.Alias);
    bool cleared = EmptyTable(*Process.Patients);
    // The call stands before the && so that the table is emptied whatever the result so far.
    cleared = EmptyTable(*Process.Examins) && cleared;
    // Each check table once (several types share one); the process keeps its own check table
    // afterwards.
    const QString checkType = Process.CheckType;
    const QString checkTable = Process.CheckTableName;
    QStringList done;
    for (int i = 0; i < CheckTypeList.size() && i < CheckTableList.size(); ++i) {
        // With the tables X, Y, X for three types, the third is skipped: X has been emptied
        // already.
        if (done.contains(CheckTableList.at(i), Qt::CaseInsensitive)) continue;
        done << CheckTableList.at(i);
        Process.SetCheckType(CheckTypeList.at(i));
        Process.CheckTableName = CheckTableList.at(i);
        if (OpenDBCheck(Process)) {
            // Opening points Process.Checks at the table named above and shows that it can be
            // used; it is closed again before being emptied.
            CloseDBCheck(Process);
            cleared = EmptyTable(*Process.Checks) && cleared;
        } else {
            DBLogException(QStringLiteral("ClearDB: Can not open database \"") + Process.Alias + QStringLiteral("\"."));
            cleared = false;
        }
    }
    Process.CheckType = checkType;
    Process.CheckTableName = checkTable;
    // The component still has the name of the last table in the loop, so it gets the process's own
    // back while it is closed.
    if (!Process.Checks->Active() && !checkTable.isEmpty()) Process.Checks->SetTableName(checkTable);
    return cleared;
}

// Turns an error into a false result, so that ClearProcessTables can carry on with the remaining
// tables.
bool TDM1::EmptyTable(TTable &Table)
{
    try {
        Table.EmptyTable();
        return true;
    } catch (const Exception &e) {
        DBLogException(QStringLiteral("EmptyTable: \"") + Table.TableName() + QStringLiteral("\" tables") + kCR +
                       e.Message());
        return false;
    }
}

// The change counts only if the dialog is confirmed and the database then opens. Otherwise the old
// alias and path are put back, and the result is false.
bool TDM1::ChangeAlias()
{
    // Name and path are both noted before the dialog runs, because the dialog may change either.
    const QString oldAlias = DBProcess.Alias;
    const QString oldPath = GetAliasPath(oldAlias);
    CloseDatabase();
    bool changed = Hooks.ShowAliasDialog && Hooks.ShowAliasDialog() == mrOk;
    if (changed) changed = ReopenDatabase();
    if (!changed) {
        CloseDatabase();
        SetWorkingAlias(oldAlias);
        // An alias that had no path before does not get an empty one written back.
        if (!oldPath.isEmpty()) SetAliasPath(oldAlias, oldPath);
        // Back on the database it had: a failure to reopen it was shown there, and the change is
        // refused either way.
        (void)ReopenDatabase();
    }
    return changed;
}
