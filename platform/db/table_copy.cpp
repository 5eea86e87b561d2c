/*
 * Replaces one table file with a copy of another, working on whole SQLite databases rather than on
 * rows. CopyTable turns alias and table names into two paths and hands them to CopyTableFile,
 * which does all the copying. There the backup has to be finished before the table inside the new
 * file can be renamed to suit its file name.
 */
#include "platform/db/table_copy.h"

#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/session.h"
#include "platform/db/sql_text.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

void CopyTableFile(const QString &sourceFile, const QString &destinationFile)
{
    const QString context = QStringLiteral("Copy of table \"%1\" to \"%2\"").arg(sourceFile, destinationFile);
    const QFileInfo source(sourceFile), destination(destinationFile);
    if (!source.isFile()) throw EDatabaseError(context + QStringLiteral(": the source does not exist"));
    // Canonical paths resolve links and relative parts, so two spellings of one file still count
    // as the same.
    if (destination.exists() && destination.canonicalFilePath() == source.canonicalFilePath())
        throw EDatabaseError(context + QStringLiteral(": source and destination are the same file"));
    const QString sourceName = TDatabase::SchemaName(source.fileName());
    const QString destinationName = TDatabase::SchemaName(destination.fileName());

    TDbConnection from(sourceFile, TOpenMode::ReadOnly);
    TDbConnection to(destinationFile, TOpenMode::Create);
    sqlite3_backup *backup = sqlite3_backup_init(to.Handle(), "main", from.Handle(), "main");
    if (!backup) throw EDatabaseError(context + QLatin1String(": ") + to.LastErrorText());
    // Another program may hold a lock for a moment; wait as long as every connection does.
    const QDeadlineTimer deadline(5000);
    int rc = SQLITE_OK;
    for (;;) {
        // A count of -1 asks for all remaining pages in one step, so success normally shows as
        // SQLITE_DONE at once.
        rc = sqlite3_backup_step(backup, -1);
        if (rc == SQLITE_DONE) break;
        if (rc == SQLITE_OK) continue;
        // Extended codes carry the primary code in their low byte: 517 (SQLITE_BUSY_SNAPSHOT) &
        // 0xff gives 5, SQLITE_BUSY. The deadline is looked at only after a failed step, so it
        // never cuts off a copy that is progressing.
        const int primary = rc & 0xff;
        if ((primary == SQLITE_BUSY || primary == SQLITE_LOCKED) && !deadline.hasExpired()) {
            sqlite3_sleep(20);
            continue;
        }
        break;
    }
    // Finishing frees the backup on success and failure alike, so it comes before any throw. It
    // does not report a mere busy or locked step as an error, which is why rc is tested separately
    // and first.
    const int finish = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        const QString cause = QString::fromUtf8(sqlite3_errstr(rc));
        throw EDatabaseError(
            context + QLatin1String(": ") + cause +
            ((rc & 0xff) == SQLITE_BUSY ? QStringLiteral(" (the source stayed locked for 5 s)") : QString()));
    }
    if (finish != SQLITE_OK) throw EDatabaseError(context + QLatin1String(": ") + to.LastErrorText());

    if (sourceName != destinationName) {
        bool holdsSourceTable = false;
        {
            // The inner block ends this statement before the ALTER TABLE below, which SQLite
            // refuses while a read on the same connection is still open.
            TDbStatement check(
                to, QStringLiteral("SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND name = ?1"), context);
            check.Bind(1, sourceName);
            holdsSourceTable = check.Step();
        }
        if (holdsSourceTable)
            to.Exec(QStringLiteral("ALTER TABLE main.%1 RENAME TO %2")
                        .arg(QuoteIdentifier(sourceName), QuoteIdentifier(destinationName)),
                    context);
    }
}

void CopyTable(TSession &session, const QString &sourceAlias, const QString &sourceTable,
               const QString &destinationAlias, const QString &destinationTable)
{
    const QString sourceFolder = session.GetAliasPath(sourceAlias);
    const QString destinationFolder = session.GetAliasPath(destinationAlias);
    const QString source = TDatabase::FindTableFileIn(sourceFolder, sourceTable);
    if (source.isEmpty())
        throw EDatabaseError(QStringLiteral("Copy of table \"%1\": it does not exist in alias \"%2\" (folder \"%3\")")
                                 .arg(sourceTable, sourceAlias, sourceFolder));
    // An existing file is overwritten under the path found, keeping its spelling; only a new file
    // takes its name from the argument.
    QString destination = TDatabase::FindTableFileIn(destinationFolder, destinationTable);
    if (destination.isEmpty()) destination = QDir(destinationFolder).filePath(destinationTable.trimmed());
    CopyTableFile(source, destination);
}
