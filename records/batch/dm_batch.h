#pragma once

#include "platform/db/data_source.h"
#include "platform/db/table.h"
#include "platform/delphi/datetime.h"
#include "records/db/db_process.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QIODevice;
class TDM1;
class TfmDBStd;
class TSIROdata;
struct TDBSources;

// The batch module, made once right after the database module: moves patients, examinations
// and their check rows between the working database and the transfer database (alias
// "REDIVEDI_CPY"), one examination, one patient or the whole database at a time, and builds
// databases from the prototype (alias "REDIVEDI_PRO") or rebuilds the working one. Every row
// is copied field by field against a reference row of the prototype, so data move between
// table versions. Each examination with its check rows reaches the destination in one
// transaction: a failure leaves none of it behind.
class TDMBatch : public QObject
{
public:
    // DMBatchCreate: the tables, sources and the two process records of the module; fills the
    // database module's hooks for the rebuild and the batch processes.
    explicit TDMBatch(TDM1 &Module, QObject *AOwner = nullptr);
    ~TDMBatch() override;

    // The transfer tables and their sources (the import dialog shows them) and the read-only
    // prototype tables.
    TTable tbPatients;
    TTable tbExamins;
    TTable tbChecks;
    TTable tbPatientsProt;
    TTable tbExaminsProt;
    TTable tbChecksProt;
    TDataSource scPatients;
    TDataSource scExamins;
    TDataSource scChecks;

    // The transfer process (alias 1; the saved copy, alias 4, during a rebuild) and the
    // prototype process (alias 3).
    TDBProcess TransferProcess;
    TDBProcess ProtoProcess;

    // Only the database export uses it; the examination-age filter of the service menu sets
    // it. Bounds are inclusive.
    TDateTime ExportFrom;
    TDateTime ExportTo;

    TDM1 &Module() const { return m_dm; }
    // The transfer database as the import dialog shows it.
    TDBSources TransferSources();
    // The examination record the transfers read check rows into: the one given to Reconstruct,
    // else the database module's working record.
    TSIROdata *CurrentRecord() const;

    // Primitives. src and dst are two of the working, transfer and prototype processes.
    [[nodiscard]] bool OpenProcess(TDBProcess &Process);
    bool CloseProcess(TDBProcess &Process);
    [[nodiscard]] bool UpdateAlias(TDBProcess &Process);
    [[nodiscard]] bool LocatePat(TDBProcess &Src, TDBProcess &Dst);
    [[nodiscard]] bool LocateExamin(TDBProcess &Src, TDBProcess &Dst);
    [[nodiscard]] bool TransferPat(TDBProcess &Src, TDBProcess &Dst);
    [[nodiscard]] bool TransferExamin(TDBProcess &Src, TDBProcess &Dst);
    [[nodiscard]] bool TransferCheck(TDBProcess &Src, TDBProcess &Dst);
    [[nodiscard]] bool VerifyCheck(TDBProcess &Process);
    [[nodiscard]] bool DeleteExamin(TDBProcess &Process);

    // Transfers: exports from the working to the transfer database, imports back.
    [[nodiscard]] bool ExportExam();
    [[nodiscard]] bool ExportPatient();
    [[nodiscard]] bool ExportDatabase();
    [[nodiscard]] bool ImportExam();
    [[nodiscard]] bool ImportPatient();
    // Report: while it runs, the database messages are written to it instead of being shown.
    [[nodiscard]] bool ImportDatabase(QIODevice *Report = nullptr);

    // Table copies between the databases of two processes (the destination is replaced).
    [[nodiscard]] bool CopyDB(TDBProcess &Src, TDBProcess &Dst);
    [[nodiscard]] bool CopyPat(TDBProcess &Src, TDBProcess &Dst);
    [[nodiscard]] bool CopyExamin(TDBProcess &Src, TDBProcess &Dst);
    [[nodiscard]] bool CopyCheck(TDBProcess &Src, TDBProcess &Dst);

    [[nodiscard]] bool CreateDatabase();
    [[nodiscard]] bool CreateTransferDatabase();
    [[nodiscard]] bool ClearTransferDB();
    // Rebuilds the working database from the prototype, check type by check type; Record
    // becomes the current record, CheckType is the type to reopen with when the database was
    // open.
    [[nodiscard]] bool Reconstruct(TSIROdata &Record, const QString &CheckType);

    // Folders. MakeDirectory empties a folder of the database's table files (others stay and
    // are logged) or makes it; MoveDirectory saves a folder's whole tree into another.
    [[nodiscard]] bool MakeDirectory(const QString &Folder);
    [[nodiscard]] bool CopyDirectory(const QString &Source, const QString &Destination);
    [[nodiscard]] bool MoveDirectory(const QString &Source, const QString &Destination);

    // The working, temporary and transfer folders.
    QString WorkingFolder() const;
    QString TemporaryFolder() const;
    QString TransferFolder() const;

private:
    enum class TCheckRows { Strict, Lenient };
    struct TCounts
    {
        int Patients = 0;
        int Examinations = 0;
        int Errors = 0;
    };
    // The highest numbers the patients and examinations tables of a database ever issued.
    struct TNumberMarks
    {
        qint64 Patients = 0;
        qint64 Examinations = 0;
    };

    void SetUpProcesses(const QString &CheckType, const QString &CheckTableName);
    void Preamble(bool StampTransfer);
    void SetProcessTables(TDBProcess &Process, int AliasIndex, TTable *Patients, TTable *Examins, TTable *Checks);
    void SetCheckEntry(int Index);
    // The check rows of Src's current examination to Dst.
    [[nodiscard]] bool CopyCheckRows(TDBProcess &Src, TDBProcess &Dst, TCheckRows Variant, bool Verify);
    // TransferExamin and the check rows in one transaction of Dst's database.
    [[nodiscard]] bool TransferWholeExamin(TDBProcess &Src, TDBProcess &Dst, TCheckRows Variant, bool Verify);
    [[nodiscard]] bool TransferSingleExam(bool Import);
    [[nodiscard]] bool TransferPatientExams(bool Import);
    // Every patient with the examinations; Reported: the messages go to the report stream,
    // the missing transfer database too.
    [[nodiscard]] bool TransferDatabase(bool Import, bool Reported);
    bool ProcessEvents();
    // No table file of the transfer folder is a symbolic link; each one found is logged.
    [[nodiscard]] bool TransferTablesPlain(const QString &Routine);
    // The progress window of creation, clearing and reconstruction.
    void ShowProgress(const QString &Text);
    void HideProgress();

    // Reconstruction (dm_batch_reconstruct.cpp).
    [[nodiscard]] bool TypeTransfer(TDBProcess &Src, TDBProcess &Dst, bool &Failed);
    [[nodiscard]] bool RestoreWorkingFolder();
    TNumberMarks ReadNumberMarks(const QString &Alias);
    [[nodiscard]] bool RaiseNumberMarks(TDBProcess &Process, const TNumberMarks &Marks);
    [[nodiscard]] bool CarryOverSideTables();
    [[nodiscard]] bool RenumberPictures();
    [[nodiscard]] bool CopyFolderTree(const QString &Source, const QString &Destination, QStringList *Copied);
    [[nodiscard]] bool CopyTableBetween(const QString &Routine, TDBProcess &Src, TDBProcess &Dst, TTable *SrcTable,
                                        TTable *DstTable, const QString &Role, bool Show);

    TDM1 &m_dm;
    TSIROdata *m_record = nullptr;
    // During a rebuild: the old-to-new numbers of the patients and examinations carried over.
    QHash<int, int> m_patNos;
    QHash<int, int> m_checkNos;
    // Check-table components of a whole-database operation, by entry of the check-table list.
    std::vector<std::unique_ptr<TTable>> m_checkTables;
};

// Whether a file name belongs to the table set of a database: a table of the catalogue in any
// spelling, or the journal of one.
bool IsDatabaseTableFile(const QString &FileName);
