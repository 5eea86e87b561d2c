// Table copies between databases, new working and transfer databases, and the folder routines.

#include "common/dialogs/wait_cursor.h"
#include "common/files/dir_copy.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "platform/clock/clock.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/session.h"
#include "platform/db/table_copy.h"
#include "records/batch/dm_batch.h"
#include "records/batch/dm_batch_support.h"
#include "records/db/db_files.h"
#include "records/db/db_messages.h"
#include "records/db/dm1.h"
#include "records/db/dm1_store_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

// Copies one table as a whole. The two components supply only the table names, and the folders
// come from the aliases of the two processes. A failure is caught here and turned into a message
// and a false result, so the copy routines built on this one test the result and need no handler
// of their own. Role extends the name in the message; when it is empty, the message names the
// source file instead.
bool TDMBatch::CopyTableBetween(const QString &Routine, TDBProcess &Src, TDBProcess &Dst, TTable *SrcTable,
                                TTable *DstTable, const QString &Role, bool Show)
{
    // Declared outside the try block so that the handlers can still name the file. It is empty
    // when the failure came before the path was worked out.
    QString sourceFile;
    try {
        TTable &from = Require(SrcTable);
        TTable &to = Require(DstTable);
        const QString sourceFolder = Session().GetAliasPath(Src.Alias);
        const QString destinationFolder = Session().GetAliasPath(Dst.Alias);
        // The lookup yields the file as it is really spelled in the folder. When nothing is found,
        // the plain path is put together so that the message still has something to name.
        sourceFile = TDatabase::FindTableFileIn(sourceFolder, from.TableName());
        if (sourceFile.isEmpty()) sourceFile = QDir(sourceFolder).filePath(from.TableName());
        // A table file of the transfer folder may lie on a medium from elsewhere: one that is
        // a link could make the copy read or write outside the folder.
        const QString destinationFile = TDatabase::FindTableFileIn(destinationFolder, to.TableName());
        const QString transfer = m_dm.AliasList.value(aliCopy);
        // Only the side that lies in the transfer folder is tested, and aliases are compared
        // without regard to letter case. An empty destination path means that no such table is
        // there yet, so there is nothing to test.
        if ((Src.Alias.compare(transfer, Qt::CaseInsensitive) == 0 && QFileInfo(sourceFile).isSymLink()) ||
            (Dst.Alias.compare(transfer, Qt::CaseInsensitive) == 0 && !destinationFile.isEmpty() &&
             QFileInfo(destinationFile).isSymLink()))
            throw EDatabaseError(QStringLiteral("a table file of the transfer folder is a symbolic link; it is "
                                                "refused, remove the link and copy again"));
        CopyTable(Session(), Src.Alias, from.TableName(), Dst.Alias, to.TableName());
        return true;
    } catch (const EDatabaseError &e) {
        // The database handler stands before the general one so that its messages carry the mark
        // "(BDE)".
        const QString what = Role.isEmpty() ? Quoted(sourceFile) : Quoted(AliasOf(SrcTable)) + Role;
        const QString text = Routine + QStringLiteral("(BDE): ") + what + kCR + e.Message();
        // Show chooses between DBError and DBLogException; the text is the same for both.
        Show ? DBError(text) : DBLogException(text);
    } catch (const Exception &e) {
        const QString what = Role.isEmpty() ? Quoted(sourceFile) : Quoted(AliasOf(SrcTable)) + Role;
        const QString text = Routine + QStringLiteral(": ") + what + kCR + e.Message();
        Show ? DBError(text) : DBLogException(text);
    }
    return false;
}

bool TDMBatch::CopyPat(TDBProcess &Src, TDBProcess &Dst)
{
    return CopyTableBetween(QStringLiteral("CopyPat"), Src, Dst, Src.Patients, Dst.Patients, OfPatients(), false);
}

// Unlike the patient and check copies, this one passes Show as true, so a failure goes through
// DBError.
bool TDMBatch::CopyExamin(TDBProcess &Src, TDBProcess &Dst)
{
    return CopyTableBetween(QStringLiteral("CopyExamin"), Src, Dst, Src.Examins, Dst.Examins, OfExamins(), true);
}

bool TDMBatch::CopyCheck(TDBProcess &Src, TDBProcess &Dst)
{
    // CopyTableBetween takes the destination name from the component, so a closed one is first
    // pointed at the check table now chosen in Dst. A component that is already open keeps its
    // table.
    if (Dst.Checks && !Dst.Checks->Active()) {
        Dst.Checks->SetDatabaseName(Dst.Alias);
        Dst.Checks->SetTableName(Dst.CheckTableName);
    }
    return CopyTableBetween(QStringLiteral("CopyCheck"), Src, Dst, Src.Checks, Dst.Checks, QString(), false);
}

// Patients and examinations must both be copied, or the routine ends before it has changed either
// process. The check tables follow one by one: a failure there makes the result false, but the
// loop goes on, so one call logs each table that fails.
bool TDMBatch::CopyDB(TDBProcess &Src, TDBProcess &Dst)
{
    QCoreApplication::processEvents();
    if (!CopyPat(Src, Dst) || !CopyExamin(Src, Dst)) return false;
    // The loop below overwrites type and table name in both processes, so the caller's choice is
    // kept here and put back at the end.
    const QString srcType = Src.CheckType, srcTable = Src.CheckTableName;
    const QString dstType = Dst.CheckType, dstTable = Dst.CheckTableName;
    bool copied = true;
    QStringList done;
    // The two lists run in parallel, entry by entry; the shorter one sets the end.
    for (int i = 0; i < m_dm.CheckTableList.size() && i < m_dm.CheckTypeList.size(); ++i) {
        // A check table of several types ("rtcm.db") is one file: copied once.
        if (done.contains(m_dm.CheckTableList.at(i), Qt::CaseInsensitive)) continue;
        done << m_dm.CheckTableList.at(i);
        // Both processes are moved to the same entry, so that source and destination mean the same
        // check table in the steps below.
        for (TDBProcess *process : {&Dst, &Src}) {
            process->CheckTableName = m_dm.CheckTableList.at(i);
            process->SetCheckType(m_dm.CheckTypeList.at(i));
        }
        // Opening the source check table is a test that it can be read. It is closed again before
        // the table is copied.
        if (m_dm.OpenDBCheck(Src)) {
            m_dm.CloseDBCheck(Src);
            if (!CopyCheck(Src, Dst)) {
                // After a good copy the destination is opened once and closed again. A table that
                // was copied but leaves a database that does not open counts as a failure.
                copied = false;
            } else if (OpenProcess(Dst)) {
                CloseProcess(Dst);
            } else {
                DBLogException(QStringLiteral("CopyDB: Can not open database ") + Quoted(Dst.Alias) +
                               QStringLiteral("."));
                copied = false;
            }
        } else {
            DBLogException(QStringLiteral("CopyDB: Can not open database ") + Quoted(Src.Alias) + QStringLiteral("."));
            copied = false;
        }
    }
    // The table name is written after the type, so the saved name is what remains in the process
    // whatever SetCheckType does.
    Src.SetCheckType(srcType);
    Src.CheckTableName = srcTable;
    Dst.SetCheckType(dstType);
    Dst.CheckTableName = dstTable;
    return copied;
}

// The working database has to be closed before its tables are replaced. If closing fails, nothing
// is copied and nothing is reopened.
bool TDMBatch::CreateDatabase()
{
    TDBProcess &work = m_dm.DBProcess;
    SetProcessTables(ProtoProcess, aliProto, &tbPatientsProt, &tbExaminsProt, &tbChecksProt);
    ProtoProcess.SetCheckType(work.CheckType);
    ProtoProcess.CheckTableName = work.CheckTableName;
    work.Alias = m_dm.AliasList.value(aliWork);
    work.Patients = &m_dm.tbPatients;
    work.Examins = &m_dm.tbExamins;
    work.Checks = &m_dm.tbChecks;

    TWaitCursor wait;
    ShowProgress(TranslateText(QStringLiteral("Creating of database in process!")));
    bool result = false;
    const bool closed = m_dm.CloseDatabase();
    if (closed && OpenProcess(ProtoProcess)) {
        // The pictures stay with their old numbers: a new patient must not take one of them.
        const TNumberMarks marks = ReadNumberMarks(m_dm.AliasList.value(aliWork));
        // The marks were read before this copy because it replaces the tables that hold them. If
        // patient numbers had reached 812, the emptied table gets 812 as its mark and numbering
        // goes on above it.
        if (CopyDB(ProtoProcess, work)) result = m_dm.ClearProcessTables(work) && RaiseNumberMarks(work, marks);
        CloseProcess(ProtoProcess);
    }
    // ReopenDatabase stands first in the expression so that it runs after a failed copy too. The
    // other way round, a false result would skip it and leave the database closed.
    if (closed) result = m_dm.ReopenDatabase() && result;
    HideProgress();
    return result;
}

bool TDMBatch::CreateTransferDatabase()
{
    SetProcessTables(ProtoProcess, aliProto, &tbPatientsProt, &tbExaminsProt, &tbChecksProt);
    SetUpProcesses(m_dm.DBProcess.CheckType, m_dm.DBProcess.CheckTableName);

    TWaitCursor wait;
    QCoreApplication::processEvents();
    ShowProgress(TranslateText(QStringLiteral("Creating transfer database...")));
    bool result = false;
    // The folder is made or emptied of table files before the prototype is opened; if either step
    // fails, nothing is copied.
    if (MakeDirectory(TransferFolder()) && OpenProcess(ProtoProcess)) {
        (void)UpdateAlias(TransferProcess);
        if (CopyDB(ProtoProcess, TransferProcess)) result = m_dm.ClearProcessTables(TransferProcess);
        CloseProcess(ProtoProcess);
    }
    HideProgress();
    return result;
}

bool TDMBatch::ClearTransferDB()
{
    SetUpProcesses(m_dm.DBProcess.CheckType, m_dm.DBProcess.CheckTableName);
    // Tested before a transfer table is opened, because clearing through a link would change a
    // file outside the folder.
    if (!TransferTablesPlain(QStringLiteral("ClearTransferDB"))) {
        DBError(TranslateText(QStringLiteral("Can not clear database!")));
        return false;
    }
    TWaitCursor wait;
    (void)OpenProcess(TransferProcess);
    CloseProcess(TransferProcess);
    ShowProgress(TranslateText(QStringLiteral("Clearing of database in process!")));
    // The result is kept until the end so that the process is closed and the progress window
    // hidden after a failure as well.
    const bool result = m_dm.ClearProcessTables(TransferProcess);
    if (!result) DBError(TranslateText(QStringLiteral("Can not clear database!")));
    CloseProcess(TransferProcess);
    HideProgress();
    return result;
}

// A blank name is refused, a missing folder is made with its parents, and an existing one loses
// its table files. Subfolders are not entered.
bool TDMBatch::MakeDirectory(const QString &Folder)
{
    const QFileInfo info(Folder);
    if (Folder.trimmed().isEmpty()) return false;
    // exists() follows links, so a link whose target is gone looks like a missing folder. The
    // second test sends such a link on to the folder check, which refuses it.
    if (!info.exists() && !info.isSymLink()) {
        if (!QDir().mkpath(Folder)) {
            DBLogException(QStringLiteral("MakeDirectory: Can not create ") + Quoted(Folder));
            return false;
        }
        return true;
    }
    if (!info.isDir()) {
        DBLogException(QStringLiteral("MakeDirectory: ") + Quoted(Folder) + QStringLiteral(" is no folder"));
        return false;
    }
    // The folder may be one the operator chose: only the database's own files go.
    const QFileInfoList entries =
        QDir(Folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (!IsDatabaseTableFile(entry.fileName())) {
            DBLogException(QStringLiteral("MakeDirectory: ") + Quoted(entry.filePath()) +
                           QStringLiteral(" is no table of the database and stays"));
            continue;
        }
        // The first file that cannot be deleted ends the routine; those before it in name order
        // are already gone.
        if (!QFile::remove(entry.filePath())) {
            DBLogException(QStringLiteral("MakeDirectory: Can not delete ") + kCR +
                           QStringLiteral("Can not access file ") + Quoted(entry.filePath()) + QStringLiteral("."));
            return false;
        }
        QCoreApplication::processEvents();
    }
    return true;
}

// Copies the files of one folder level; subfolders are left out. The result is true only when at
// least one file was copied, so an empty folder, or one with nothing but lock files, gives false.
bool TDMBatch::CopyDirectory(const QString &Source, const QString &Destination)
{
    if (!QFileInfo(Source).isDir()) {
        DBLogException(QStringLiteral("CopyDircetory: ") + Source + QStringLiteral(" does not exist"));
        return false;
    }
    if (!QDir().mkpath(Destination)) {
        DBLogException(QStringLiteral("CopyDirectory: ") + Quoted(Destination) + QStringLiteral(" cannot be made"));
        return false;
    }
    int copied = 0;
    const QFileInfoList files =
        QDir(Source).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &file : files) {
        if (IsIniLockFile(file.filePath())) continue;
        // The first failed copy ends the routine. Files copied until then stay in the destination.
        if (!CopyOneFile(file.filePath(), QDir(Destination).filePath(file.fileName()), false)) {
            DBLogException(QStringLiteral("CopyDirectory: Can not move data from ") + Source + QStringLiteral(" to ") +
                           Destination);
            return false;
        }
        ++copied;
        QCoreApplication::processEvents();
    }
    return copied > 0;
}

// Copies a folder with its subfolders. Copied may be null; otherwise it collects the source paths
// of the files that were really copied, which is the list MoveDirectory deletes from afterwards.
bool TDMBatch::CopyFolderTree(const QString &Source, const QString &Destination, QStringList *Copied)
{
    if (!QDir().mkpath(Destination)) return false;
    const QDir source(Source);
    // The iterator is not told to follow links, so it does not descend into linked folders.
    QDirIterator it(Source, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        // The path below Source is kept: with Source "/db", the entry "/db/old/a.db" becomes
        // "old/a.db" under Destination.
        const QString target = QDir(Destination).filePath(source.relativeFilePath(entry.filePath()));
        // This test must come before isDir(), which follows links and would take a link to a
        // folder for a folder.
        if (entry.isSymLink()) {
            // Links stay where they are: a copy would take what they point to, from anywhere.
            DBLogException(QStringLiteral("MoveDirectory: ") + Quoted(entry.filePath()) +
                           QStringLiteral(" is a symbolic link and stays"));
            continue;
        }
        if (entry.isDir()) {
            if (!QDir().mkpath(target)) return false;
            continue;
        }
        if (IsIniLockFile(entry.filePath())) continue;
        if (!CopyOneFile(entry.filePath(), target, false)) {
            DBLogException(QStringLiteral("MoveDirectory: Can not copy ") + Quoted(entry.filePath()) +
                           QStringLiteral(" to ") + Quoted(target));
            return false;
        }
        // Noted only after the copy succeeded. Skipped lock files and links are missing from the
        // list and so stay in the source.
        if (Copied) *Copied << entry.filePath();
        QCoreApplication::processEvents();
    }
    return true;
}

// Moves by copying first and deleting afterwards. The source folders themselves remain, as do
// links and lock files. A missing source counts as success because there is nothing to save.
bool TDMBatch::MoveDirectory(const QString &Source, const QString &Destination)
{
    if (!QFileInfo(Source).isDir()) return true;
    const QFileInfo destination(Destination);
    if (destination.exists() &&
        !QDir(Destination).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        // An earlier saved copy may be the only one there is: it goes aside, never away.
        const QString stamp = DateTimeToQDateTime(Clock().Now()).toString(QStringLiteral("yyMMdd_HHmmss"));
        QString aside = Destination + QStringLiteral("_") + stamp;
        // If the name with the time stamp is taken, "_2" is added, then "_3", until a free name is
        // found.
        for (int n = 2; QFileInfo::exists(aside); ++n)
            aside = Destination + QStringLiteral("_") + stamp + QStringLiteral("_%1").arg(n);
        if (!QDir().rename(Destination, aside)) {
            DBLogException(QStringLiteral("MoveDirectory: Can not move ") + Quoted(Destination) +
                           QStringLiteral(" aside to ") + Quoted(aside));
            return false;
        }
        WriteDebugLine(kLogDatabase, QStringLiteral("MoveDirectory: the earlier copy is kept in \"%1\"").arg(aside));
    }
    QStringList copied;
    // Nothing is deleted until the whole tree has been copied, so a failed copy leaves the source
    // complete.
    if (!CopyFolderTree(Source, Destination, &copied)) return false;
    bool removed = true;
    for (const QString &file : copied)
        if (!QFile::remove(file)) {
            DBLogException(QStringLiteral("MoveDirectory: Can not delete ") + Quoted(file));
            // One file that cannot be deleted makes the result false, but the remaining ones are
            // still removed.
            removed = false;
        }
    return removed;
}
