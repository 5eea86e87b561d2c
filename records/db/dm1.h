#pragma once

#include "platform/db/data_source.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "records/db/db_process.h"
#include "records/passwd/pwd_dlg.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class TExtInifile;
class TRefPlotData;
class TSIROdata;

// Indexes of the alias list.
constexpr int aliWork = 0;    // "REDIVEDI", the working database
constexpr int aliCopy = 1;    // "REDIVEDI_CPY", the transfer database
constexpr int aliBackup = 2;  // "REDIVEDI_BAK"
constexpr int aliProto = 3;   // "REDIVEDI_PRO", the prototype (reference) database
constexpr int aliTemp = 4;    // "REDIVEDI_TMP", the saved copy of a rebuild
constexpr int aliNetwork = 5; // "REDIVEDI_NET", the working tables over the network
constexpr int kAliasCount = 6;

// What the database module asks of the modules above it: the batch module (rebuild, its own
// process records) and the database dialogs (alias dialog, progress window). Each may be
// empty; the module then does without.
struct TDM1Hooks
{
    // Rebuilds the working database for the check type (the batch module's Reconstruct);
    // true on success. Empty: no rebuild is available.
    std::function<bool(TSIROdata &Record, const QString &CheckType)> Reconstruct;
    // Sets up the batch module's prototype process (prototype alias and tables) and transfer
    // process (transfer alias and copy tables) for the check type and check table.
    std::function<void(const QString &CheckType, const QString &CheckTableName)> SetUpBatchProcesses;
    // Shows the alias dialog; its modal result (mrOk when the alias path could be set).
    std::function<int()> ShowAliasDialog;
    // Shows the maintenance dialog modally with the record, which the dialog owns; its modal
    // result. Empty: there is no maintenance dialog.
    std::function<int(std::unique_ptr<TSIROdata> Record)> ShowServiceDialog;
    // The database message window: shows the text / hides the window.
    std::function<void(const QString &Text)> ShowDBMessage;
    std::function<void()> HideDBMessage;
    // Reads the mount table the drive lists come from (in the form of /proc/mounts); true when
    // read. Empty: /proc/mounts.
    std::function<bool(QString &MountTable)> ReadMountTable;
};

// The database module, made by every program at start after the start window: the connection
// to the patient database under its six aliases, the control file "redivedi.ini", the table
// versions, and the open sequence with the password lock, the version checks and the offer to
// rebuild. Every database routine catches the table layer's errors, writes its own name and
// the cause to the error log and returns false.
//
// The operator's database folder D is GeneralData().UserDBPath; every alias folder lies in it.
class TDM1 : public QObject
{
public:
    // DM1Create: the lists, the control file and the aliases.
    explicit TDM1(QObject *AOwner = nullptr);
    // DM1Destroy.
    ~TDM1() override;

    // The components of the module. tbChecks is the program's check table; its name is set
    // at open.
    TTable tbPatients;
    TTable tbExamins;
    TTable tbChecks;
    TTable tbPicts;
    TTable tbRPlots;
    TQuery quPat;
    TDataSource scPatients;
    TDataSource scExamins;
    TDataSource scChecks;
    TDataSource scPicts;
    TDataSource scRPlots;
    TPwdDlg PwdDlg;

    bool Veterinary = false;
    bool SaveNewWithoutAsking = false;
    QString ImageDir; // the pictures folder
    bool ToolsActive = true;

    // The check types and their check tables, in parallel ("SCAN" "Scan.db", "RURI"
    // "Ruri.db", then "rtcm.db" for "EMG", "NYS", "EOG", "IOM", "CS").
    QStringList CheckTypeList;
    QStringList CheckTableList;
    // The six aliases and their folders: the path of D without its drive, "/" and the
    // folder's name (an existing folder of another case keeps its own spelling).
    QStringList AliasList;
    QStringList AliasFolders;
    // Drives (logical_drives.h): of the working database, of the transfer database and of the
    // network alias. A path of this system carries no drive, so all start empty.
    QString DBDrive;
    QString TransferDrive;
    QString NetworkDrive;
    // The network control folder and server of the control file: read and written back only.
    QString NetFileDir;
    QString Server;
    QStringList LogicalDrives;

    // The working process (all reading and writing goes through it) and the three records of
    // the version checks: working database, prototype and transfer database.
    TDBProcess DBProcess;
    TDBProcess WorkCheckProcess;
    TDBProcess ProtoCheckProcess;
    TDBProcess CopyCheckProcess;

    TDM1Hooks Hooks;
    // The application title of the version question; the program's display name when empty.
    QString AppTitle;

    // The working record given to OpenDatabase, or nullptr.
    TSIROdata *Record() const { return m_record; }

    // D, the operator's database folder (absolute, without a trailing "/"); empty when none
    // is set.
    QString DatabaseFolder() const;
    // The alias folder with its drive.
    QString AliasPath(int Index) const;
    // The path of the control file, found case-insensitively in D (created as "redivedi.ini").
    QString DatabaseIniFileName() const;
    // The control file while the module holds it, or nullptr.
    TExtInifile *DatabaseIni() const { return m_ini.get(); }
    // -1 for a type that is not in the list.
    int CheckTypeIndex(const QString &CheckType) const;

    // The working alias (the alias dialog changes it while the database is closed).
    const QString &WorkingAlias() const { return DBProcess.Alias; }
    void SetWorkingAlias(const QString &Alias) { DBProcess.Alias = Alias; }

    void ReadDatabaseIni();
    [[nodiscard]] bool OpenDatabase(TSIROdata &Record, const QString &CheckType);
    [[nodiscard]] bool ReopenDatabase();
    bool CloseDatabase();
    [[nodiscard]] bool SwitchDatabase(const QString &Folder, bool Remember);
    [[nodiscard]] bool ClearDatabase();
    [[nodiscard]] bool ClearProcessTables(TDBProcess &Process);
    [[nodiscard]] bool EmptyTable(TTable &Table);
    [[nodiscard]] bool ChangeAlias();

    QString GetAliasPath(const QString &Alias);
    bool SetAliasPath(const QString &Alias, const QString &Path);
    void RegisterAliases();
    // The Paradox session password has no counterpart on SQLite: true.
    bool InitPasswd();

    [[nodiscard]] bool OpenDBPat(TDBProcess &Process);
    [[nodiscard]] bool OpenDBExamins(TDBProcess &Process);
    [[nodiscard]] bool OpenDBCheck(TDBProcess &Process);
    bool CloseDBPat(TDBProcess &Process);
    bool CloseDBExamins(TDBProcess &Process);
    bool CloseDBCheck(TDBProcess &Process);
    // Writes the process's Now into LastCheck of the current patient / examination row.
    bool NoteLastPat(TDBProcess &Process);
    bool NoteLastExamin(TDBProcess &Process);

    QString ReadTableVersion(TTable &Table);
    [[nodiscard]] bool ReadTableVersions(TDBProcess &Process);
    // The process's own three tables, made like the module's on the process's alias, and
    // freed again.
    [[nodiscard]] bool CreateDB(TDBProcess &Process);
    bool DestroyDB(TDBProcess &Process);

    // Step "db 5" of the open: the pictures, typical-curve and normal-value tables of the
    // working database, made from the catalogue when missing.
    void PreparePictureTable();
    void PrepareTypicalCurveTable();
    void PrepareNormalsTable();

    // The database module's use of the logical-drive list (logical_drives.h), from the mount
    // table of ReadMountTable.
    bool ListLogicalDrives(QStringList &List);
    // The mount table through Hooks.ReadMountTable, else /proc/mounts; true when read.
    [[nodiscard]] bool ReadMountTable(QString &MountTable);

    // Reading and writing patients and examinations (dm1_write.cpp, dm1_read.cpp,
    // dm1_locate.cpp). Every store and load needs a check type other than "NON" and "ALL" and
    // an open working process. Each call that writes runs in one transaction across the
    // working database's tables, so a step is stored whole or not at all; questions are asked
    // before it begins; a write that fails after them leaves its error text in the record's
    // LastError. The loads show the load dialog through load_chooser.h.
    [[nodiscard]] bool WriteInDB(TSIROdata &Record, int StepIndex);
    // Steps 1..StepCount of Record's examination in one transaction: all of them are stored, or
    // nothing of this call is, and the record and the process are as before it. SelectStep(n)
    // makes step n the record's current one before it is written. FailedStep: 0 when stored,
    // else the step that failed (1 also when the whole could not be committed); each failure is
    // reported as WriteInDB reports it.
    [[nodiscard]] bool WriteExamStepsInDB(TSIROdata &Record, int StepCount, const std::function<void(int)> &SelectStep,
                                          int &FailedStep);
    [[nodiscard]] bool WriteExamInDB(TSIROdata &Record);
    [[nodiscard]] bool WriteInDBPat(TSIROdata &Record);
    [[nodiscard]] bool ReadFromDB(TSIROdata &Record);
    [[nodiscard]] bool ReadFromDBIdx(TSIROdata &Record, int StepIndex);
    [[nodiscard]] bool ReadFromDBPat(TSIROdata &Record);
    bool RejectForeignCheckType();

    void SetCheckTypeFilter(bool On);
    bool IsExamFilterOn() const;
    // Adds the patient orders' indexes when missing (once per module) and lists the indexes
    // in PatientIndexNames (the primary index has an empty name).
    void EnsurePatientIndexes();
    void ListPatientOrders(QStringList &Strings);
    // N from 1 (clamped): the N-th index of PatientIndexNames.
    void SetPatientOrder(int N);
    void SetVeterinaryMode(bool Veterinary, bool SaveNewWithoutAsking);
    bool PositionCurrent();
    // The maintenance dialog on Record (taken over); the working process is positioned when it
    // closes with OK. True on OK.
    [[nodiscard]] bool ExecuteDBService(std::unique_ptr<TSIROdata> Record);
    // Whether the prototype database matched the program's table versions at the last open.
    bool ProtoAvailable() const { return m_protoAvailable; }
    QStringList PatientIndexNames;

    [[nodiscard]] bool LocatePat(TDBProcess &Process, TSIROdata &Record);
    [[nodiscard]] bool LocateExamin(TDBProcess &Process, TSIROdata &Record);
    bool LocateCheck(TDBProcess &Process);
    [[nodiscard]] bool LocatePatNo(TDBProcess &Process);
    [[nodiscard]] bool LocateCheckNo(TDBProcess &Process);
    // The patient used last: the row whose LastCheck is the process's Now, else the one with
    // the most recent LastCheck.
    [[nodiscard]] bool LocateLastPat(TDBProcess &Process);
    bool LocateLastExamin(TDBProcess &Process);
    bool LocateLastCheck(TDBProcess &Process);
    // FindPatientByName when no patient matches or the search failed.
    static constexpr int kPatientNotFound = -1;
    // PatNo of the first patient of Record's name whose first name, sex and birth date match;
    // kPatientNotFound when none does.
    [[nodiscard]] int FindPatientByName(TSIROdata &Record);
    [[nodiscard]] bool AppendDBPat(TDBProcess &Process, TSIROdata &Record);
    [[nodiscard]] bool AppendDBExamins(TDBProcess &Process);
    [[nodiscard]] bool AppendDBChecks(TDBProcess &Process);
    // Every examination row of the process's patient (with its check and picture rows), and
    // every check row of the process's examination.
    [[nodiscard]] bool DeleteExamin(TDBProcess &Process);
    [[nodiscard]] bool DeleteChecks(TDBProcess &Process);

    // Events of the module's tables (dm1_events.cpp), connected when the module is made.
    void tbPatientsAfterOpen(TDataSet &DataSet);
    void tbExaminsAfterOpen(TDataSet &DataSet);
    void tbPictsAfterOpen(TDataSet &DataSet);
    void tbPatientsAfterInsert(TDataSet &DataSet);
    void tbPatientsAfterPost(TDataSet &DataSet);
    void tbExaminsAfterPost(TDataSet &DataSet);
    void tbChecksAfterPost(TDataSet &DataSet);
    void tbPatientsBeforeDelete(TDataSet &DataSet);
    void tbExaminsBeforeDelete(TDataSet &DataSet);
    void tbPatientsCalcFields(TDataSet &DataSet);
    void TranslateFieldLabels(TDataSet &DataSet);

    // Pictures (dm1_pictures.cpp): files below ImageDir in a sub-folder per patient and
    // examination, rows in "picts.db" with the path relative to ImageDir. Paths from the table
    // are confined to ImageDir before any file is touched.
    QString GetImageSubDir(int PatNo, int CheckNo);
    QString GetImageRelPath(int PatNo, int CheckNo, const QString &FileName);
    [[nodiscard]] bool CopyPictureFile(int PatNo, int CheckNo, QString &RelPath, const QString &Source);
    [[nodiscard]] bool StorePicture(int PatNo, int CheckNo, const QString &Path, const QString &Eye,
                                    const QString &Description);
    [[nodiscard]] bool AddPatientPicture(int PatNo, const QString &Description, const QString &Path,
                                         const QString &Eye);
    // The number of pictures stored.
    int AddExamPictures(int PatNo, int CheckNo, const QString &Folder, const QString &Eye, const QString &Description);
    void ListExamPictures(int PatNo, int CheckNo, QStringList &List);
    // DeleteImages on an error (nothing deleted then).
    static constexpr int kDeleteImagesFailed = -1;
    // The number of rows deleted; kDeleteImagesFailed on an error.
    [[nodiscard]] int DeleteImages(int PatNo, int CheckNo, bool DeleteFile, const QString &Path);
    // The full path of a picture path (relative to ImageDir, or absolute) when it lies inside
    // ImageDir; empty otherwise.
    QString ConfinedPicturePath(const QString &Path) const;

    // Typical curves (dm1_curves.cpp) in "rplots.db", by program and key (both upper case).
    [[nodiscard]] bool ListTypicalCurves(const QString &Program, QStringList &Keys, QStringList &Descriptions);
    [[nodiscard]] bool StoreTypicalCurve(const QString &Program, TRefPlotData &Curve);
    [[nodiscard]] bool LoadTypicalCurve(const QString &Program, TRefPlotData &Curve);
    [[nodiscard]] bool DeleteTypicalCurve(const QString &Program, const QString &Key);

    // Statistics and the database check (dm1_check.cpp).
    QStringList CountExamsByType();
    [[nodiscard]] bool CheckDatabase(TSIROdata &Record);
    // Set by the batch dialogs to stop a running check.
    bool StopFlag = false;

private:
    void SetUpWorkProcess();
    void PrepareCheckRecord(TDBProcess &Process, int AliasIndex, const QString &CheckType,
                            const QString &CheckTableName);
    bool VersionsCurrent(const TDBProcess &Process) const;
    // A prototype folder that is missing is built from the catalogue, and a working folder
    // without any table gets the catalogue's tables, so a new operator starts with a database.
    void EnsureDatabaseFolders();
    [[nodiscard]] bool OpenWorkTables();
    void CloseWorkTables();
    [[nodiscard]] bool Rebuild();
    void ShowDBMessage(const QString &Text);
    void HideDBMessage();
    QString TitleOfApplication() const;

    TSIROdata *m_record = nullptr;
    QString m_openCheckType; // of the last OpenDatabase
    std::unique_ptr<TExtInifile> m_ini;
    // The tables CreateDB made, by process.
    std::map<const TDBProcess *, std::vector<std::unique_ptr<TTable>>> m_processTables;
    bool m_patientIndexesChecked = false;
    bool m_protoAvailable = false;
    // Connects the tables' events (dm1_events.cpp); made after the tables, before the
    // constructor runs.
    struct TEventWiring
    {
        explicit TEventWiring(TDM1 &Module);
    } m_eventWiring{*this};
};
