// The batch module: its tables, process records and the primitives the transfers are made of.

#include "records/batch/dm_batch.h"
#include "records/batch/dm_batch_support.h"

#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "platform/clock/clock.h"
#include "platform/db/session.h"
#include "platform/db/transaction.h"
#include "platform/delphi/exceptions.h"
#include "records/batch/batch_abort.h"
#include "records/catalogue/table_catalogue.h"
#include "records/db/db_files.h"
#include "records/db/db_messages.h"
#include "records/db/dm1.h"
#include "records/db/dm1_store_support.h"
#include "records/db/logical_drives.h"
#include "records/dialogs/db_sources.h"
#include "records/exam/siro_data.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

void LogTableError(const QString &Routine, const TTable *Table, const QString &Role, const QString &Message)
{
    DBLogException(Routine + QStringLiteral(": ") + Quoted(AliasOf(Table)) + Role + kCR + Message);
}

} // namespace

// Sets up the transfer tables, linked from patient to examination to check, and the read-only
// prototype tables. Nothing is opened here; OpenProcess() does that. Module must outlive this
// object, since the destructor still writes to its hooks.
TDMBatch::TDMBatch(TDM1 &Module, QObject *AOwner) : QObject(AOwner), m_dm(Module)
{
    setObjectName(QStringLiteral("DMBatch"));
    const QString copy = m_dm.AliasList.value(aliCopy);
    const QString proto = m_dm.AliasList.value(aliProto);

    tbPatients.SetDatabaseName(copy);
    tbPatients.SetTableName(QStringLiteral("PATIENTS.DB"));
    tbPatients.SetIndexName(QStringLiteral("ByName"));
    scPatients.SetDataSet(&tbPatients);
    scPatients.AutoEdit = false;

    // The master link through PatNo limits this table to the examinations of the current patient.
    // tbChecks hangs on CheckNo in the same way, so moving tbPatients changes what both detail
    // tables show.
    tbExamins.SetDatabaseName(copy);
    tbExamins.SetTableName(QStringLiteral("EXAMINS.DB"));
    tbExamins.SetIndexFieldNames(QStringLiteral("PatNo"));
    tbExamins.SetMasterSource(&scPatients);
    tbExamins.SetMasterFields(QStringLiteral("PatNo"));
    scExamins.SetDataSet(&tbExamins);
    scExamins.AutoEdit = false;

    tbChecks.SetDatabaseName(copy);
    tbChecks.SetTableName(QStringLiteral("CHECK.DB"));
    tbChecks.SetIndexFieldNames(QStringLiteral("CheckNo"));
    tbChecks.SetMasterSource(&scExamins);
    tbChecks.SetMasterFields(QStringLiteral("CheckNo"));
    scChecks.SetDataSet(&tbChecks);
    scChecks.AutoEdit = false;

    // No master links here: TransferPat(), TransferExamin() and TransferCheck() look for the
    // prototype rows themselves with Locate(), and a link would hide the rows of other patients or
    // examinations.
    tbPatientsProt.SetDatabaseName(proto);
    tbPatientsProt.SetTableName(QStringLiteral("PATIENTS.DB"));
    tbPatientsProt.SetIndexName(QStringLiteral("ByName"));
    tbPatientsProt.SetReadOnly(true);
    tbExaminsProt.SetDatabaseName(proto);
    tbExaminsProt.SetTableName(QStringLiteral("EXAMINS.DB"));
    tbExaminsProt.SetIndexFieldNames(QStringLiteral("PatNo"));
    tbExaminsProt.SetReadOnly(true);
    tbChecksProt.SetDatabaseName(proto);
    tbChecksProt.SetTableName(QStringLiteral("CHECK.DB"));
    tbChecksProt.SetIndexFieldNames(QStringLiteral("CheckNo"));
    tbChecksProt.SetReadOnly(true);

    for (TTable *table : {&tbPatients, &tbExamins})
        table->AfterOpen = [this](TDataSet &DataSet) { m_dm.TranslateFieldLabels(DataSet); };

    // -1 stands for no row, as in LocatePat() and LocateExamin(). The check type set here holds
    // only until SetUpProcesses() replaces it.
    for (TDBProcess *process : {&TransferProcess, &ProtoProcess}) {
        process->State = psClosed;
        process->SetCheckType(QStringLiteral("NON"));
        process->Now = Clock().Now();
        process->PatNo = process->CheckNo = process->CheckIdx = -1;
        process->CheckTableName.clear();
        process->PatVersion = process->ExamVersion = process->CheckVersion = QStringLiteral("0");
    }
    SetProcessTables(TransferProcess, aliCopy, &tbPatients, &tbExamins, &tbChecks);
    SetProcessTables(ProtoProcess, aliProto, &tbPatientsProt, &tbExaminsProt, &tbChecksProt);

    // The range starts wide open, 1900 to 2999, so that it leaves out no realistic date until
    // narrower limits are set.
    ExportFrom = EncodeDate(1900, 1, 1);
    ExportTo = EncodeDate(2999, 12, 31);

    // Through these hooks TDM1 can call into this object. They capture this, so the destructor has
    // to clear them.
    m_dm.Hooks.Reconstruct = [this](TSIROdata &Record, const QString &CheckType) {
        return Reconstruct(Record, CheckType);
    };
    m_dm.Hooks.SetUpBatchProcesses = [this](const QString &CheckType, const QString &CheckTableName) {
        SetUpProcesses(CheckType, CheckTableName);
    };
}

// The hooks go first, as they capture this. The tables close from detail to master, and the master
// links are cut last so that no table points at a data source member while the members are
// destroyed in turn.
TDMBatch::~TDMBatch()
{
    m_dm.Hooks.Reconstruct = nullptr;
    m_dm.Hooks.SetUpBatchProcesses = nullptr;
    for (TTable *table : {&tbChecks, &tbExamins, &tbPatients, &tbChecksProt, &tbExaminsProt, &tbPatientsProt})
        table->Close();
    tbChecks.SetMasterSource(nullptr);
    tbExamins.SetMasterSource(nullptr);
}

TDBSources TDMBatch::TransferSources()
{
    return {&scPatients, &scExamins, &scChecks, &TransferProcess};
}

// A record set in m_record takes precedence over the module's own. The callers here allow for null
// and answer it with false.
TSIROdata *TDMBatch::CurrentRecord() const
{
    return m_record ? m_record : m_dm.Record();
}

QString TDMBatch::WorkingFolder() const
{
    return DrivePrefix(m_dm.DBDrive) + m_dm.AliasFolders.value(aliWork);
}

QString TDMBatch::TemporaryFolder() const
{
    return DrivePrefix(m_dm.DBDrive) + m_dm.AliasFolders.value(aliTemp);
}

// Lies on TransferDrive, whereas the working and temporary folders lie on DBDrive.
QString TDMBatch::TransferFolder() const
{
    return DrivePrefix(m_dm.TransferDrive) + m_dm.AliasFolders.value(aliCopy);
}

void TDMBatch::SetProcessTables(TDBProcess &Process, int AliasIndex, TTable *Patients, TTable *Examins, TTable *Checks)
{
    Process.Alias = m_dm.AliasList.value(AliasIndex);
    Process.Patients = Patients;
    Process.Examins = Examins;
    Process.Checks = Checks;
}

// Gives both processes the same check type, which TransferExamin() later uses to find the
// prototype examination. State, time and row numbers stay as they are.
void TDMBatch::SetUpProcesses(const QString &CheckType, const QString &CheckTableName)
{
    SetProcessTables(ProtoProcess, aliProto, &tbPatientsProt, &tbExaminsProt, &tbChecksProt);
    SetProcessTables(TransferProcess, aliCopy, &tbPatients, &tbExamins, &tbChecks);
    for (TDBProcess *process : {&ProtoProcess, &TransferProcess}) {
        process->SetCheckType(CheckType);
        process->CheckTableName = CheckTableName;
    }
}

// Points the module's own process at the working tables, then passes its check type and table name
// on to the transfer and prototype processes, so those two fields must be right before the call.
// Without StampTransfer the transfer process keeps its earlier time.
void TDMBatch::Preamble(bool StampTransfer)
{
    TDBProcess &work = m_dm.DBProcess;
    work.Alias = m_dm.AliasList.value(aliWork);
    work.Patients = &m_dm.tbPatients;
    work.Examins = &m_dm.tbExamins;
    work.Checks = &m_dm.tbChecks;
    SetUpProcesses(work.CheckType, work.CheckTableName);
    if (StampTransfer) TransferProcess.Now = Clock().Now();
}

// All three tables or none: when examinations or checks fail to open, CloseProcess() also closes
// the patients opened before them.
bool TDMBatch::OpenProcess(TDBProcess &Process)
{
    if (!m_dm.OpenDBPat(Process)) return false;
    if (m_dm.OpenDBExamins(Process) && m_dm.OpenDBCheck(Process)) return true;
    CloseProcess(Process);
    return false;
}

// Each close runs before the results are combined; chaining the calls with && would skip the rest
// after the first failure.
bool TDMBatch::CloseProcess(TDBProcess &Process)
{
    const bool patients = m_dm.CloseDBPat(Process);
    const bool examins = m_dm.CloseDBExamins(Process);
    const bool checks = m_dm.CloseDBCheck(Process);
    return patients && examins && checks;
}

bool TDMBatch::UpdateAlias(TDBProcess &Process)
{
    const int index = m_dm.AliasList.indexOf(Process.Alias);
    // Built outside the try so that the catch can quote it in the log.
    const QString path = index < 0 ? QString() : DrivePrefix(m_dm.TransferDrive) + m_dm.AliasFolders.value(index);
    try {
        if (index < 0) throw Exception(QStringLiteral("the alias is unknown"));
        if (path.trimmed().isEmpty()) throw Exception(QStringLiteral("no database folder is set"));
        Session().SetAliasPath(Process.Alias, path);
    } catch (const Exception &e) {
        DBLogException(QStringLiteral("UpdateAlias ") + Process.Alias + QStringLiteral(": Directory: ") +
                       Quoted(QStringLiteral("PATH=") + path) + QStringLiteral(" is not clear!") + kCR + e.Message());
        return false;
    }
    // Only the transfer alias gets the link test; for another alias it is enough that the path was
    // set.
    return index != aliCopy || TransferTablesPlain(QStringLiteral("UpdateAlias ") + Process.Alias);
}

bool TDMBatch::TransferTablesPlain(const QString &Routine)
{
    // The transfer folder may lie on a medium from elsewhere: a table file there that is a
    // link would let the transfer read or write outside the folder.
    const QFileInfoList files = QDir(TransferFolder()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    // QDir::System is what brings in links whose target is missing. Links with names outside the
    // table catalogue are ignored, while one named like a table's journal counts like the table. A
    // single hit refuses the whole folder.
    for (const QFileInfo &file : files)
        if (file.isSymLink() && IsDatabaseTableFile(file.fileName())) {
            DBLogException(Routine + QStringLiteral(": ") + Quoted(file.filePath()) +
                           QStringLiteral(" is a symbolic link: the transfer database is refused"));
            return false;
        }
    return true;
}

bool TDMBatch::LocatePat(TDBProcess &Src, TDBProcess &Dst)
{
    try {
        bool found = false;
        TTable &dst = Require(Dst.Patients);
        TTable &src = Require(Src.Patients);
        if (dst.Active() && dst.HasCurrentRow() && !dst.FieldByName(QStringLiteral("PatNo"))->IsNull()) {
            found = dst.Locate(QStringLiteral("Name;CName;BDate"),
                               {src.FieldByName(QStringLiteral("Name"))->Value(),
                                src.FieldByName(QStringLiteral("CName"))->Value(),
                                src.FieldByName(QStringLiteral("BDate"))->Value()},
                               TLocateOption::loCaseInsensitive);
        }
        // Go by the return value, not by PatNo: after a miss this is the number of whichever row
        // is current, and -1 if the table is closed or has no row. Src.PatNo takes the
        // destination's number too.
        Dst.PatNo = dst.Active() && dst.HasCurrentRow() ? dst.FieldByName(QStringLiteral("PatNo"))->AsInteger() : -1;
        Src.PatNo = Dst.PatNo;
        return found;
    } catch (const Exception &e) {
        LogTableError(QStringLiteral("LocatePat"), Dst.Patients, OfPatients(), e.Message());
        return false;
    }
}

// Needs Dst.PatNo from LocatePat() or TransferPat(). Both dates belong to the key: an examination
// with the same CreationDate but another ChangeDate is not found and leaves CheckNo at -1 in both
// processes.
bool TDMBatch::LocateExamin(TDBProcess &Src, TDBProcess &Dst)
{
    try {
        bool found = false;
        TTable &dst = Require(Dst.Examins);
        TTable &src = Require(Src.Examins);
        if (dst.Active() && dst.HasCurrentRow()) {
            found = dst.Locate(QStringLiteral("PatNo;CheckType;CreationDate;ChangeDate"),
                               {Dst.PatNo, src.FieldByName(QStringLiteral("CheckType"))->Value(),
                                src.FieldByName(QStringLiteral("CreationDate"))->Value(),
                                src.FieldByName(QStringLiteral("ChangeDate"))->Value()},
                               TLocateOption::loCaseInsensitive);
        }
        Dst.CheckNo = found ? dst.FieldByName(QStringLiteral("CheckNo"))->AsInteger() : -1;
        Src.CheckNo = Dst.CheckNo;
        return found;
    } catch (const Exception &e) {
        LogTableError(QStringLiteral("LocateExamin"), Dst.Examins, OfExamins(), e.Message());
        return false;
    }
}

// Appends the current source patient to Dst as a new row. The new number goes into Dst.PatNo,
// under which TransferExamin() then files the examinations. A source without a current row gives
// false with no log entry.
bool TDMBatch::TransferPat(TDBProcess &Src, TDBProcess &Dst)
{
    TSIROdata *record = CurrentRecord();
    try {
        TTable &src = Require(Src.Patients);
        if (!record || !src.HasCurrentRow() || src.FieldByName(QStringLiteral("PatNo"))->IsNull()) return false;
        TTable &proto = Require(ProtoProcess.Patients);
        proto.Locate(QStringLiteral("Name"), {QStringLiteral("PROTOTYPE")}, TLocateOption::loCaseInsensitive);
        TTable &dst = Require(Dst.Patients);
        dst.Append();
        int newPatNo = -1;
        if (!record->TransferPatient(src, dst, newPatNo, proto)) {
            // Gives up the row begun by Append(), so that the next transfer does not meet a
            // half-filled one.
            CancelQuietly(&dst);
            DBLogException(QStringLiteral("TransferPat: ") + record->TakeLastError());
            return false;
        }
        Dst.PatNo = newPatNo;
        return true;
    } catch (const Exception &e) {
        CancelQuietly(Dst.Patients);
        LogTableError(QStringLiteral("TransferPat"), Dst.Patients, OfPatients(), e.Message());
        return false;
    }
}

// Relies on earlier steps: Dst.PatNo names the owner of the new row, and ProtoProcess.CheckType,
// set by SetUpProcesses(), selects the prototype.
bool TDMBatch::TransferExamin(TDBProcess &Src, TDBProcess &Dst)
{
    TSIROdata *record = CurrentRecord();
    try {
        if (!record) return false;
        TTable &proto = Require(ProtoProcess.Examins);
        proto.Locate(QStringLiteral("CheckType"), {ProtoProcess.CheckType}, TLocateOption::loCaseInsensitive);
        TTable &dst = Require(Dst.Examins);
        dst.Append();
        int newCheckNo = -1;
        if (!record->TransferExam(Require(Src.Examins), dst, newCheckNo, Dst.PatNo, proto)) {
            CancelQuietly(&dst);
            DBLogException(QStringLiteral("TransferExamin: ") + record->TakeLastError());
            return false;
        }
        Dst.CheckNo = newCheckNo;
        // Kept for TransferCheck(), which looks for the prototype check row by this number; hence
        // an examination has to be transferred before its check rows.
        ProtoProcess.CheckNo = proto.HasCurrentRow() ? proto.FieldByName(QStringLiteral("CheckNo"))->AsInteger() : -1;
        return true;
    } catch (const Exception &e) {
        CancelQuietly(Dst.Examins);
        LogTableError(QStringLiteral("TransferExamin"), Dst.Examins, OfExamins(), e.Message());
        return false;
    }
}

bool TDMBatch::TransferCheck(TDBProcess &Src, TDBProcess &Dst)
{
    TSIROdata *record = CurrentRecord();
    try {
        if (!record) return false;
        TTable &dst = Require(Dst.Checks);
        dst.Append();
        TTable &proto = Require(ProtoProcess.Checks);
        proto.Locate(QStringLiteral("CheckNo"), {ProtoProcess.CheckNo});
        if (!record->TransferCheck(Require(Src.Checks), dst, Dst.CheckNo, proto)) {
            CancelQuietly(&dst);
            DBLogException(QStringLiteral("TransferCheck: ") + record->TakeLastError());
            return false;
        }
        return true;
    } catch (const Exception &e) {
        CancelQuietly(Dst.Checks);
        LogTableError(QStringLiteral("TransferCheck"), Dst.Checks, OfChecks(), e.Message());
        return false;
    }
}

// A row passes when ReadCheckRow() can read it into the current record. There is no try here;
// TransferWholeExamin() catches what is thrown on its path.
bool TDMBatch::VerifyCheck(TDBProcess &Process)
{
    TSIROdata *record = CurrentRecord();
    if (!record || !Process.Checks) return false;
    if (ReadCheckRow(*record, *Process.Checks)) return true;
    DBLogException(QStringLiteral("VerifyCheck: ") + record->TakeLastError());
    return false;
}

// Deletes the row the table stands on, so the caller must position it first. A closed table counts
// as success.
bool TDMBatch::DeleteExamin(TDBProcess &Process)
{
    try {
        TTable &examins = Require(Process.Examins);
        if (examins.Active()) {
            examins.Delete();
            examins.Refresh();
        }
        return true;
    } catch (const Exception &e) {
        LogTableError(QStringLiteral("DeleteExamin"), Process.Examins, OfExamins(), e.Message());
        return false;
    }
}

// Copies the rows Src.Checks shows, stopping at the first failure: if the second of three fails,
// one row is already in Dst and the caller has to roll back. With no rows at all, only Lenient
// succeeds.
bool TDMBatch::CopyCheckRows(TDBProcess &Src, TDBProcess &Dst, TCheckRows Variant, bool Verify)
{
    TTable &checks = Require(Src.Checks);
    checks.First();
    if (checks.Eof()) return Variant == TCheckRows::Lenient;
    for (; !checks.Eof(); checks.Next()) {
        if (Verify && !VerifyCheck(Src)) return false;
        if (!TransferCheck(Src, Dst)) return false;
    }
    return true;
}

// Dst.CheckNo is meaningful only after true: when a check row fails, it still holds the number of
// the examination just rolled back.
bool TDMBatch::TransferWholeExamin(TDBProcess &Src, TDBProcess &Dst, TCheckRows Variant, bool Verify)
{
    try {
        // Read before the transaction starts, so a failure here leaves nothing to undo.
        const int oldCheckNo = Require(Src.Examins).FieldByName(QStringLiteral("CheckNo"))->AsInteger();
        // The shared pointer keeps the database alive for the transaction, which is declared later
        // and so destroyed first.
        std::shared_ptr<TDatabase> database = Require(Dst.Examins).Database();
        TDbTransaction transaction(*database);
        if (!TransferExamin(Src, Dst) || !CopyCheckRows(Src, Dst, Variant, Verify)) {
            // None of the examination stays: its row and the check rows copied so far go.
            CancelQuietly(Dst.Checks);
            transaction.Rollback();
            return false;
        }
        transaction.Commit();
        // Entered only after the commit, so a rolled-back examination leaves no entry: with old
        // number 12 and new number 57, key 12 gives 57.
        m_checkNos.insert(oldCheckNo, Dst.CheckNo);
        return true;
    } catch (const Exception &e) {
        LogTableError(QStringLiteral("TransferExamin"), Dst.Examins, OfExamins(), e.Message());
        return false;
    } catch (const std::exception &e) {
        LogTableError(QStringLiteral("TransferExamin"), Dst.Examins, OfExamins(), QString::fromUtf8(e.what()));
        return false;
    }
}

// Lets waiting clicks and other events run, then reads the flag, so a Cancel handled in this very
// call already stops the batch. Handlers therefore run in the middle of a transfer.
bool TDMBatch::ProcessEvents()
{
    QCoreApplication::processEvents();
    return !BatchAbortFlag();
}

void TDMBatch::ShowProgress(const QString &Text)
{
    WriteDebugLine(kLogDatabase, Text);
    if (m_dm.Hooks.ShowDBMessage) m_dm.Hooks.ShowDBMessage(Text);
}

void TDMBatch::HideProgress()
{
    if (m_dm.Hooks.HideDBMessage) m_dm.Hooks.HideDBMessage();
}

bool IsDatabaseTableFile(const QString &FileName)
{
    QString name = FileName;
    // The suffix has 8 characters: CHECK.DB-journal is looked up as CHECK.DB.
    if (name.endsWith(QLatin1String("-journal"), Qt::CaseInsensitive)) name.chop(8);
    return FindCatalogueTable(name) != nullptr;
}
