// Reconstruction of the working database: the working folder is saved into the temporary
// folder, a new database is made from the prototype, and every patient, examination and check
// row of the saved copy is carried back, check type by check type, through the row transfer.
// The pictures, typical curves and normals follow with the new numbers.

#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "platform/db/database.h"
#include "platform/db/session.h"
#include "platform/db/table_copy.h"
#include "platform/db/transaction.h"
#include "records/batch/batch_abort.h"
#include "records/batch/dm_batch.h"
#include "records/db/db_files.h"
#include "records/db/db_messages.h"
#include "records/db/dm1.h"
#include "records/db/dm1_store_support.h"
#include "records/exam/siro_data.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <vector>

namespace {

const QString kCR = QStringLiteral("\r");

QString Quoted(const QString &Text)
{
    return QStringLiteral("\"") + Text + QStringLiteral("\"");
}

// The tables of a database that are not rebuilt row by row but carried over whole.
const char *const kSideTables[] = {"picts.db", "rplots.db", "normals.db"};

bool HasTable(const QString &Folder, const QString &Name)
{
    return !TDatabase::FindTableFileIn(Folder, Name).isEmpty();
}

// The fields of the source's row hold the values of the destination's, but for the numbers
// that the transfer gives anew.
bool SameValues(const TDataSet &Source, const TDataSet &Dest, const QStringList &Renumbered)
{
    // The source's fields lead the comparison; a field that exists only in the destination is not
    // looked at.
    for (int i = 0; i < Source.FieldCount(); ++i) {
        const TField *src = Source.Fields(i);
        if (src->Calculated() || src->DataType() == TFieldType::ftAutoInc ||
            Renumbered.contains(src->FieldName(), Qt::CaseInsensitive))
            continue;
        const TField *dst = Dest.FindField(src->FieldName());
        // A source field that the destination lacks is no difference, since the saved copy may
        // come from another table version.
        if (dst && !dst->Calculated() && src->Value() != dst->Value()) return false;
    }
    return true;
}

// The examination that the new database already holds under the keys of the saved copy's
// current one (patient, type, dates) is that one again only when its row and its check rows
// hold the same values; else it is another examination that shares the keys.
bool SameExamination(TDBProcess &Src, TDBProcess &Dst)
{
    TTable &srcExamins = Require(Src.Examins);
    TTable &dstExamins = Require(Dst.Examins);
    // Both numbers are given anew in the new database, so they would differ even for the same
    // examination.
    if (!SameValues(srcExamins, dstExamins, {QStringLiteral("PatNo"), QStringLiteral("CheckNo")})) return false;
    TTable &srcChecks = Require(Src.Checks);
    TTable &dstChecks = Require(Dst.Checks);
    const int checkNo = dstExamins.FieldByName(QStringLiteral("CheckNo"))->AsInteger();
    // The destination's check table is not linked to its examinations, so the range limits it to
    // this one. The source table follows its examination through the master link set in
    // Reconstruct.
    dstChecks.SetRange({checkNo}, {checkNo});
    // Cancels the range on each way out, the early return and an exception included. A range left
    // standing would hide the check rows of the other examinations from later steps.
    struct TRangeEnd
    {
        TTable &Table;
        ~TRangeEnd()
        {
            // An exception must not leave a destructor, as that would end the program; it is
            // written to the log instead.
            try {
                Table.CancelRange();
            } catch (const Exception &e) {
                WriteDebugLine(kLogDatabase, QStringLiteral("Reconstruct: ") + e.Message());
            }
        }
    } rangeEnd{dstChecks};
    srcChecks.First();
    dstChecks.First();
    // Both tables advance together, and the first pair of rows that differs settles the matter.
    for (; !srcChecks.Eof() && !dstChecks.Eof(); srcChecks.Next(), dstChecks.Next())
        if (!SameValues(srcChecks, dstChecks, {QStringLiteral("CheckNo")})) return false;
    // Both must be at their end. Three source rows against two equal destination rows stop with
    // the source not finished, which gives false; no check rows on either side gives true.
    return srcChecks.Eof() && dstChecks.Eof();
}

} // namespace

// Reads through a table component of its own, so the module's components keep their state. A
// missing table or a failed read leaves the mark at 0, which RaiseNumberMarks takes as nothing to
// raise.
TDMBatch::TNumberMarks TDMBatch::ReadNumberMarks(const QString &Alias)
{
    TNumberMarks marks;
    // Each table has its own try block, so a failure with the patients does not stop the
    // examinations from being read.
    auto read = [&](const QString &name, qint64 &mark) {
        try {
            TTable table;
            table.SetDatabaseName(Alias);
            table.SetTableName(name);
            if (table.Exists()) mark = table.AutoIncHighWater();
        } catch (const Exception &e) {
            WriteDebugLine(kLogDatabase, QStringLiteral("ReadNumberMarks: ") + e.Message());
        }
    };
    read(m_dm.tbPatients.TableName(), marks.Patients);
    read(m_dm.tbExamins.TableName(), marks.Examinations);
    return marks;
}

bool TDMBatch::RaiseNumberMarks(TDBProcess &Process, const TNumberMarks &Marks)
{
    try {
        if (Marks.Patients > 0) Require(Process.Patients).RaiseAutoIncHighWater(Marks.Patients);
        if (Marks.Examinations > 0) Require(Process.Examins).RaiseAutoIncHighWater(Marks.Examinations);
        return true;
    } catch (const Exception &e) {
        DBLogException(QStringLiteral("RaiseNumberMarks: ") + Quoted(Process.Alias) + kCR + e.Message());
        return false;
    }
}

// Moves the working, transfer and prototype processes to the same entry of the check-table list.
// They must change together, because rows are copied between them and checked against the
// prototype.
void TDMBatch::SetCheckEntry(int Index)
{
    for (TDBProcess *process : {&m_dm.DBProcess, &TransferProcess, &ProtoProcess}) {
        process->CheckTableName = m_dm.CheckTableList.value(Index);
        process->SetCheckType(m_dm.CheckTypeList.value(Index));
        // During a rebuild each type has its own component. Outside the filled part of the array,
        // Checks stays as it was.
        if (Index < process->CheckTableCount) process->Checks = process->CheckTables[size_t(Index)].Table;
    }
}

// Deletes the table files of the working folder and copies the saved tree back. The saved copy
// itself is not removed, so it is still there when a step fails.
bool TDMBatch::RestoreWorkingFolder()
{
    const QString work = WorkingFolder();
    bool restored = true;
    const QFileInfoList files =
        QDir(work).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &file : files)
        if (IsDatabaseTableFile(file.fileName()) && !QFile::remove(file.filePath())) {
            DBLogException(QStringLiteral("Reconstruct database: Can not delete ") + Quoted(file.filePath()));
            restored = false;
        }
    // The copy stands first in the expression so that it runs even when a file could not be
    // deleted.
    restored = CopyFolderTree(TemporaryFolder(), work, nullptr) && restored;
    DBLogException(restored ? QStringLiteral("Reconstruct database: the saved database is back in ") + Quoted(work)
                            : QStringLiteral("Reconstruct database: the saved database could not be copied back "
                                             "completely; it stays in ") +
                                  Quoted(TemporaryFolder()));
    return restored;
}

// One pass over the saved copy for the check type now set. False means that an exception ended the
// pass, and Failed means that it was aborted, so the caller has to test both. Single patients or
// examinations that could not be transferred are only counted as errors and fail neither.
bool TDMBatch::TypeTransfer(TDBProcess &Src, TDBProcess &Dst, bool &Failed)
{
    TCounts counts;
    Failed = false;
    try {
        TTable &patients = Require(Src.Patients);
        TTable &examins = Require(Src.Examins);
        TTable &dstPatients = Require(Dst.Patients);
        bool goOn = true;
        for (patients.First(); goOn && !patients.Eof(); patients.Next()) {
            QCoreApplication::processEvents();
            ++counts.Patients;
            const int oldPatNo = patients.FieldByName(QStringLiteral("PatNo"))->AsInteger();
            // A patient carried over by an earlier pass is found by its new number: patients
            // that differ only in letter case stay two patients.
            const int newPatNo = m_patNos.value(oldPatNo, -1);
            // Example: the first pass gave old patient 12 the new number 3. In the next pass the
            // map yields 3, and the row is located instead of being added again. A patient not yet
            // in the map yields -1 and goes to TransferPat.
            if (newPatNo > 0 && dstPatients.Locate(QStringLiteral("PatNo"), {newPatNo})) {
                // TransferPat leaves the new number in Dst.PatNo; here it is not called, so the
                // number is set by hand.
                Dst.PatNo = newPatNo;
                for (examins.First(); goOn && !examins.Eof(); examins.Next()) {
                    ++counts.Examinations;
                    // Finding the same keys is not enough: when the values differ, the examination
                    // is transferred as one of its own.
                    if (LocateExamin(Src, Dst) && SameExamination(Src, Dst)) {
                        // The same examination twice in the saved copy: its rows once.
                        m_checkNos.insert(examins.FieldByName(QStringLiteral("CheckNo"))->AsInteger(), Dst.CheckNo);
                    } else if (!TransferWholeExamin(Src, Dst, TCheckRows::Lenient, false)) {
                        ++counts.Errors;
                    }
                    // The abort flag is read after an examination is finished, so an abort does
                    // not cut one in half.
                    goOn = !BatchAbortFlag();
                }
            } else if (TransferPat(Src, Dst)) {
                // Later passes find the patient through this entry, and RenumberPictures uses it
                // to give the pictures their new patient number.
                m_patNos.insert(oldPatNo, Dst.PatNo);
                for (examins.First(); goOn && !examins.Eof(); examins.Next()) {
                    ++counts.Examinations;
                    // A patient added just now can already have this examination when the saved
                    // copy holds it twice, so the same test is needed here.
                    if (LocateExamin(Src, Dst) && SameExamination(Src, Dst))
                        m_checkNos.insert(examins.FieldByName(QStringLiteral("CheckNo"))->AsInteger(), Dst.CheckNo);
                    else if (!TransferWholeExamin(Src, Dst, TCheckRows::Lenient, false))
                        ++counts.Errors;
                    goOn = !BatchAbortFlag();
                }
            } else {
                // The patient's examinations are not tried in this pass. With no entry in the map,
                // the next pass tries to transfer the patient again.
                ++counts.Errors;
            }
        }
        // An aborted pass has not carried everything over.
        Failed = !goOn;
    } catch (const Exception &e) {
        DBLogException(QStringLiteral("Reconstruct: ") + kCR + e.Message());
        return false;
    }
    // The counts belong to this pass alone. With two types and ten patients, each of the two
    // messages reports ten patients, not twenty in the last one. The message also appears after an
    // abort.
    DBInfo(TranslateFormat(QStringLiteral("Reconstruct Database - Type: \"%s\"\rReconstructed patients: %d\r"
                                          "Reconstructed examinations: %d\rErrors: %d"),
                           {ProtoProcess.CheckType, counts.Patients, counts.Examinations, counts.Errors}));
    return true;
}

// Replaces the old patient and examination numbers in the copied picture table by the new ones. It
// relies on both maps, so it can run only after the passes that fill them.
bool TDMBatch::RenumberPictures()
{
    struct TPictureRow
    {
        qint64 PNum;
        int PatNo;
        int CheckNo;
        QString Path;
    };
    try {
        TTable picts;
        picts.SetDatabaseName(m_dm.AliasList.value(aliWork));
        picts.SetTableName(QStringLiteral("picts.db"));
        picts.Open();
        // A picture table without this field is accepted; its rows are then treated as belonging
        // to no examination.
        const bool withCheck = picts.FindField(QStringLiteral("Checkno")) != nullptr;
        // The rows are read into memory before the first change. If patient 12 becomes 3 and
        // patient 3 becomes 5, a pass that edits while it reads could meet a moved row again and
        // renumber it twice.
        std::vector<TPictureRow> rows;
        for (picts.First(); !picts.Eof(); picts.Next())
            rows.push_back({picts.FieldByName(QStringLiteral("PNum"))->Value().toLongLong(),
                            picts.FieldByName(QStringLiteral("PatNo"))->AsInteger(),
                            withCheck ? picts.FieldByName(QStringLiteral("Checkno"))->AsInteger() : 0,
                            picts.FieldByName(QStringLiteral("Path"))->AsString()});
        // The edits and deletions are committed together after the last row, so the table does not
        // end up with old and new numbers mixed.
        TDbTransaction transaction(*picts.Database());
        for (const TPictureRow &row : rows) {
            if (!picts.Locate(QStringLiteral("PNum"), {row.PNum})) continue;
            const int patNo = m_patNos.value(row.PatNo, -1);
            // With 12 mapped to 3 and 40 to 7, the row (12, 40) becomes (3, 7). An examination
            // number of 0 means none and is kept, while a positive one without an entry becomes -1
            // and the row is left out.
            const int checkNo = row.CheckNo > 0 ? m_checkNos.value(row.CheckNo, -1) : row.CheckNo;
            if (patNo < 0 || checkNo < 0) {
                // Its file stays where it is, and the row in the saved copy.
                DBLogException(QStringLiteral("Reconstruct: picture %1 (patient %2, examination %3) left out: its "
                                              "%4 was not carried over")
                                   .arg(Quoted(row.Path))
                                   .arg(row.PatNo)
                                   .arg(row.CheckNo)
                                   .arg(patNo < 0 ? QStringLiteral("patient") : QStringLiteral("examination")));
                // Only the row in the new database goes.
                picts.Delete();
                continue;
            }
            // Rows whose numbers did not change are not written.
            if (patNo == row.PatNo && checkNo == row.CheckNo) continue;
            picts.Edit();
            picts.FieldByName(QStringLiteral("PatNo"))->SetAsInteger(patNo);
            if (withCheck) picts.FieldByName(QStringLiteral("Checkno"))->SetAsInteger(checkNo);
            picts.Post();
        }
        transaction.Commit();
        return true;
    } catch (const Exception &e) {
        DBLogException(QStringLiteral("Reconstruct: pictures ") + kCR + e.Message());
        return false;
    }
}

// Copies the side tables from the saved copy after the passes. A table that the saved copy lacks
// is skipped without an error.
bool TDMBatch::CarryOverSideTables()
{
    const QString temp = TemporaryFolder();
    bool carried = true;
    for (const char *name : kSideTables) {
        const QString table = QString::fromLatin1(name);
        if (!HasTable(temp, table)) continue;
        try {
            CopyTable(Session(), m_dm.AliasList.value(aliTemp), table, m_dm.AliasList.value(aliWork), table);
        } catch (const Exception &e) {
            // A failed copy does not stop the loop, so the log names each table that could not be
            // copied.
            DBLogException(QStringLiteral("Reconstruct: Can not copy ") + Quoted(table) + kCR + e.Message());
            carried = false;
        }
    }
    // Renumbering waits until all copies have succeeded; after a failure the caller puts the saved
    // database back anyway.
    if (carried && HasTable(WorkingFolder(), QStringLiteral("picts.db"))) carried = RenumberPictures();
    return carried;
}

// Works in a fixed order: close, set up the three processes, save the working folder, build an
// empty database, run one pass per check type, carry over the side tables, then put the processes
// back and reopen. The transfer process stands for the saved copy during this time, so the
// ordinary row transfer can be used.
bool TDMBatch::Reconstruct(TSIROdata &Record, const QString &CheckType)
{
    // An abort left over from an earlier batch would otherwise end the first pass after one
    // examination.
    SetBatchAbortFlag(false);
    m_record = &Record;
    Record.Clear();
    TDBProcess &work = m_dm.DBProcess;
    const bool wasOpen = work.State != psClosed;
    const QString openType = work.CheckType;
    const QString openTable = work.CheckTableName;
    if (wasOpen && !m_dm.CloseDatabase()) {
        // The pointer refers to the caller's object, so it is reset on this way out as well as at
        // the end.
        m_record = nullptr;
        return false;
    }
    // Nothing of the module may hold a file of the working folder while it is moved.
    m_dm.tbPicts.Close();
    m_dm.tbRPlots.Close();

    const QStringList &tables = m_dm.CheckTableList;
    const QStringList &types = m_dm.CheckTypeList;
    SetProcessTables(ProtoProcess, aliProto, &tbPatientsProt, &tbExaminsProt, &tbChecksProt);
    SetProcessTables(work, aliWork, &m_dm.tbPatients, &m_dm.tbExamins, &m_dm.tbChecks);
    SetProcessTables(TransferProcess, aliTemp, &tbPatients, &tbExamins, &tbChecks);
    // The saved copy is read in the order of its numbers; its old tables may lack the name
    // index.
    const QString patientIndex = tbPatients.IndexName();
    tbPatients.SetIndexName(QString());

    m_checkTables.clear();
    // The smallest of the three limits counts: six tables and five types give five entries, or
    // fewer if the array is smaller.
    const int count = std::min<int>(std::min(tables.size(), types.size()), kCheckArraySize);
    for (int i = 0; i < count; ++i) {
        auto make = [&](TDBProcess &process, int alias, bool detail) {
            auto table = std::make_unique<TTable>();
            table->SetDatabaseName(m_dm.AliasList.value(alias));
            table->SetTableName(tables.at(i));
            // Needed by the range in SameExamination and by the master link below, both of which
            // work on CheckNo.
            table->SetIndexFieldNames(QStringLiteral("CheckNo"));
            table->SetReadOnly(alias == aliProto);
            // Only the saved copy's rows are read along its examination.
            if (detail) {
                table->SetMasterSource(&scExamins);
                table->SetMasterFields(QStringLiteral("CheckNo"));
            }
            // The process keeps a plain pointer; m_checkTables becomes the owner on the next line.
            // The tables live on the heap, so they do not move when that vector grows.
            process.CheckTables[size_t(i)] = {table.get(), tables.at(i), types.at(i), -1, -1};
            m_checkTables.push_back(std::move(table));
        };
        make(work, aliWork, false);
        make(ProtoProcess, aliProto, false);
        make(TransferProcess, aliTemp, true);
    }
    for (TDBProcess *process : {&work, &ProtoProcess, &TransferProcess})
        process->CheckTableCount = count;
    // Has to follow the setting of CheckTableCount, for SetCheckEntry takes a component from the
    // array only below that count.
    SetCheckEntry(0);

    const QString transferDrive = m_dm.TransferDrive;
    m_dm.TransferDrive = m_dm.DBDrive;
    // Entries of an earlier rebuild would give patients and pictures the numbers of a database
    // that has since been replaced.
    m_patNos.clear();
    m_checkNos.clear();
    ShowProgress(TranslateText(QStringLiteral("Reconstruction of database in process!")));
    QCoreApplication::processEvents();

    bool result = false;
    const QString workFolder = WorkingFolder();
    // The prototype is tried before the working folder is touched. If it does not open, the files
    // stay where they are.
    if (!OpenProcess(ProtoProcess)) {
        DBError(TranslateFormat(QStringLiteral("Reconstruct database: Can not open database \"%s\""),
                                {ProtoProcess.Alias}));
    } else if (!MoveDirectory(workFolder, TemporaryFolder())) {
        DBError(TranslateText(QStringLiteral("Reconstruct database: Can not save database!")));
    } else {
        // The working tables have been moved by now, so the marks come from the saved copy, whose
        // alias the transfer process holds.
        const TNumberMarks marks = ReadNumberMarks(TransferProcess.Alias);
        CloseProcess(ProtoProcess);
        // Each step needs the one before it: the folder is emptied, filled from the prototype,
        // cleared of rows and given the old number marks. If one fails, the saved files are copied
        // back.
        if (MakeDirectory(workFolder) && CopyDB(ProtoProcess, work) && m_dm.ClearProcessTables(work) &&
            RaiseNumberMarks(work, marks)) {
            const QString temp = TemporaryFolder();
            // Tests for the patients table, not for rows in it.
            const bool anything = HasTable(temp, m_dm.tbPatients.TableName());
            int passes = 0;
            bool failed = false;
            for (int i = 0; i < count && anything && !failed; ++i) {
                SetCheckEntry(i);
                // A type whose table is missing from the saved copy is skipped and does not fail
                // the rebuild, so a copy that knows fewer types can still be carried over.
                if (!HasTable(temp, tables.at(i)) || !HasTable(temp, m_dm.tbExamins.TableName())) {
                    DBLogException(QStringLiteral("Reconstruct database: the saved database has no table ") +
                                   Quoted(tables.at(i)) + QStringLiteral("; type ") + Quoted(types.at(i)) +
                                   QStringLiteral(" is skipped."));
                    continue;
                }
                // The databases are opened for each pass because each type brings another check
                // table.
                if (!OpenProcess(ProtoProcess)) {
                    DBLogException(QStringLiteral("Reconstruct database: Can not open database ") +
                                   Quoted(ProtoProcess.Alias) + QStringLiteral("."));
                    failed = true;
                } else if (!OpenProcess(work)) {
                    DBLogException(QStringLiteral("Reconstruct database: Can not open database ") + Quoted(work.Alias) +
                                   QStringLiteral("."));
                    failed = true;
                } else if (!OpenProcess(TransferProcess)) {
                    DBLogException(QStringLiteral("Reconstruct database: Can not open database ") +
                                   Quoted(TransferProcess.Alias) + QStringLiteral("."));
                    failed = true;
                } else {
                    bool aborted = false;
                    // TypeTransfer sets aborted before it is tested, since the left side of the
                    // expression is evaluated first.
                    if (!TypeTransfer(TransferProcess, work, aborted) || aborted) {
                        DBError(TranslateText(QStringLiteral("Reconstruct Database: Can not reconstruct database!")));
                        DBLogException(QStringLiteral("Reconstruct database: the pass of type ") + Quoted(types.at(i)) +
                                       QStringLiteral(" failed."));
                        failed = true;
                    } else {
                        ++passes;
                    }
                }
                // Closed after a failed pass too, so that no table file is held open when the side
                // tables are copied or the saved files are put back.
                CloseProcess(TransferProcess);
                CloseProcess(work);
                CloseProcess(ProtoProcess);
            }
            if (!anything)
                DBLogException(QStringLiteral("Reconstruct database: the saved database ") + Quoted(temp) +
                               QStringLiteral(" holds no patients; the new database stays empty."));
            if (!failed && passes > 0 && !CarryOverSideTables()) failed = true;
            // Success needs at least one finished pass; if all types were skipped, the result is
            // false.
            result = !failed && passes > 0;
            // Saved data never reach the database twice: after a failure the saved files are
            // put back as they were, and no further pass runs.
            if (failed) (void)RestoreWorkingFolder();
        } else {
            DBError(TranslateFormat(QStringLiteral("Reconstruct database: Can not create directory \"%s\"!"),
                                    {workFolder}));
            (void)RestoreWorkingFolder();
        }
    }
    // Covers the way on which saving the folder failed and the prototype was still open.
    CloseProcess(ProtoProcess);

    m_dm.TransferDrive = transferDrive;
    // The name index belongs to the transfer table outside a rebuild, so it returns before the
    // process is set up for the transfer database again.
    tbPatients.SetIndexName(patientIndex);
    // The arrays point to tables that m_checkTables owns. They are emptied, and Checks is set back
    // to the lasting components, before those tables are destroyed.
    for (TDBProcess *process : {&work, &ProtoProcess, &TransferProcess}) {
        process->CheckTables = TCheckArray();
        process->CheckTableCount = 0;
    }
    SetProcessTables(TransferProcess, aliCopy, &tbPatients, &tbExamins, &tbChecks);
    (void)UpdateAlias(TransferProcess);
    SetProcessTables(ProtoProcess, aliProto, &tbPatientsProt, &tbExaminsProt, &tbChecksProt);
    SetProcessTables(work, aliWork, &m_dm.tbPatients, &m_dm.tbExamins, &m_dm.tbChecks);
    m_checkTables.clear();

    // A database that was open is reopened with the type the caller asked for, not with the one it
    // had before.
    if (wasOpen) {
        const int index = m_dm.CheckTypeIndex(CheckType);
        work.SetCheckType(CheckType);
        work.CheckTableName = m_dm.CheckTableList.value(index);
        SetUpProcesses(work.CheckType, work.CheckTableName);
        // A rebuild whose database cannot be reopened is reported as failed.
        if (!m_dm.ReopenDatabase()) result = false;
        // The picture and curve tables were closed at the start to release their files, so they
        // are prepared again here.
        m_dm.PreparePictureTable();
        m_dm.PrepareTypicalCurveTable();
    } else {
        // The passes changed type and table name, so a database that was closed gets its former
        // values back and stays closed.
        work.CheckType = openType;
        work.CheckTableName = openTable;
    }
    HideProgress();
    m_record = nullptr;
    return result;
}
