#include "platform/db/database.h"

#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/db/meta_table.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <algorithm>

namespace {
// SQLite puts the super-journal of a commit across attached files beside the main database
// file, and commits file by file when the main database is in memory. So every connection
// gets a private, empty main file of its own, in a folder that outlives a reboot.
std::unique_ptr<QTemporaryFile> MakeMainFile()
{
    QStringList folders;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!cache.isEmpty()) folders << cache + QStringLiteral("/Ostrel/db");
    folders << QDir::tempPath();
    for (const QString &folder : folders) {
        if (!QDir().mkpath(folder)) continue;
        auto file = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/connection-XXXXXX.sqlite"));
        if (file->open()) {
            file->close();
            return file;
        }
    }
    throw EDatabaseError(QStringLiteral("Cannot create the connection file in \"%1\"").arg(folders.join("\", \"")));
}
} // namespace

TDatabase::TDatabase(const QString &aliasName, const QString &folder, bool readOnly)
    : m_alias(aliasName), m_folder(QDir::cleanPath(QDir(folder).absolutePath())), m_readOnly(readOnly),
      m_mainFile(MakeMainFile()),
      m_connection(std::make_unique<TDbConnection>(m_mainFile->fileName(), TOpenMode::ReadWrite))
{
}

TDatabase::~TDatabase()
{
    if (m_transactionDepth > 0) {
        try {
            m_connection->Exec(QStringLiteral("ROLLBACK"));
        } catch (...) {
        }
    }
    m_connection.reset(); // before the main file goes
}

QString TDatabase::SchemaName(const QString &tableName)
{
    const QString name = tableName.trimmed();
    if (name.isEmpty()) throw EDatabaseError(QStringLiteral("No table name given"));
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == QLatin1String(".") ||
        name == QLatin1String(".."))
        throw EDatabaseError(QStringLiteral("Table \"%1\": a table name is a file name without folder").arg(tableName));
    const QString schema = QFileInfo(name).completeBaseName().toLower();
    if (schema.isEmpty() || schema == QLatin1String("main") || schema == QLatin1String("temp") ||
        schema.startsWith(QLatin1String("sqlite_")) || schema == QString::fromLatin1(kMetaTableName))
        throw EDatabaseError(QStringLiteral("Table \"%1\": \"%2\" cannot name a table").arg(tableName, schema));
    return schema;
}

QString TDatabase::FindTableFile(const QString &tableName) const
{
    return FindTableFileIn(m_folder, tableName);
}

QString TDatabase::FindTableFileIn(const QString &folder, const QString &tableName)
{
    const QString name = tableName.trimmed();
    if (name.isEmpty()) return QString();
    const QDir dir(folder);
    if (QFileInfo(dir.filePath(name)).isFile()) return dir.filePath(name);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
    return QString();
}

QString TDatabase::NewTableFilePath(const QString &tableName) const
{
    return QDir(m_folder).filePath(tableName.trimmed());
}

QString TDatabase::Description() const
{
    return QStringLiteral("alias \"%1\" (folder \"%2\")").arg(m_alias, m_folder);
}

QString TDatabase::Attach(const QString &tableName)
{
    const QString schema = SchemaName(tableName);
    const QString context = QStringLiteral("Table \"%1\"").arg(tableName);
    const QString path = FindTableFile(tableName);
    if (path.isEmpty())
        throw EDatabaseError(QStringLiteral("Table \"%1\" does not exist in %2").arg(tableName, Description()));
    const auto found = m_attached.find(schema);
    if (found != m_attached.end()) {
        if (QFileInfo(found->FilePath) == QFileInfo(path)) {
            ++found->Users;
            return schema;
        }
        if (found->Users > 0)
            throw EDatabaseError(
                context + QStringLiteral(": the file \"%1\" is open under the same table name").arg(found->FilePath));
        DetachUnused();
        if (m_attached.contains(schema))
            throw EDatabaseError(context + QStringLiteral(": the file \"%1\" is still attached").arg(found->FilePath));
    }
    if (InTransaction()) throw EDatabaseError(context + QStringLiteral(": cannot be opened while a transaction runs"));

    {
        TDbStatement attach(*m_connection, QStringLiteral("ATTACH ?1 AS ?2"), context);
        attach.Bind(1, QString::fromUtf8(FileUri(path, m_readOnly ? TOpenMode::ReadOnly : TOpenMode::ReadWrite)));
        attach.Bind(2, schema);
        attach.Step();
    }
    m_attached.insert(schema, TAttachment{path, 1});
    try {
        m_connection->ApplyFilePragmas(schema);
        if (!SchemaHasTable(*m_connection, schema, schema))
            throw EDatabaseError(QStringLiteral("The file \"%1\" holds no table \"%2\"").arg(path, schema));
    } catch (...) {
        m_attached[schema].Users = 0;
        DetachUnused();
        throw;
    }
    return schema;
}

void TDatabase::Release(const QString &schema)
{
    const auto found = m_attached.find(schema);
    if (found == m_attached.end() || found->Users <= 0) return;
    --found->Users;
    if (!InTransaction()) DetachUnused();
}

bool TDatabase::IsAttached(const QString &schema) const
{
    const auto found = m_attached.constFind(schema);
    return found != m_attached.constEnd() && found->Users > 0;
}

bool TDatabase::IsReadOnly(const QString &schema) const
{
    return m_readOnly || sqlite3_db_readonly(m_connection->Handle(), schema.toUtf8().constData()) == 1;
}

void TDatabase::DetachUnused()
{
    for (auto it = m_attached.begin(); it != m_attached.end();) {
        if (it->Users > 0) {
            ++it;
            continue;
        }
        try {
            TDbStatement detach(*m_connection, QStringLiteral("DETACH ?1"));
            detach.Bind(1, it.key());
            detach.Step();
            it = m_attached.erase(it);
        } catch (const EDatabaseError &) {
            ++it; // still in use by a statement; tried again at the next release
        }
    }
}

void TDatabase::BeginTransaction()
{
    const QString context = QStringLiteral("Transaction on %1").arg(Description());
    if (m_transactionDepth == 0)
        m_connection->Exec(m_readOnly ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"), context);
    else
        m_connection->Exec(QStringLiteral("SAVEPOINT ostrel_%1").arg(m_transactionDepth), context);
    ++m_transactionDepth;
}

void TDatabase::CommitTransaction()
{
    const QString context = QStringLiteral("Commit on %1").arg(Description());
    if (m_transactionDepth == 0) throw EDatabaseError(context + QStringLiteral(": no transaction runs"));
    if (m_transactionDepth == 1) {
        m_connection->Exec(QStringLiteral("COMMIT"), context);
        m_transactionDepth = 0;
        DetachUnused();
    } else {
        m_connection->Exec(QStringLiteral("RELEASE ostrel_%1").arg(m_transactionDepth - 1), context);
        --m_transactionDepth;
    }
}

void TDatabase::RollbackTransaction()
{
    if (m_transactionDepth == 0) return;
    const QString context = QStringLiteral("Rollback on %1").arg(Description());
    if (m_transactionDepth == 1) {
        m_transactionDepth = 0;
        // SQLite may have rolled back by itself after a severe error.
        if (m_connection->InTransaction()) m_connection->Exec(QStringLiteral("ROLLBACK"), context);
        DetachUnused();
    } else {
        --m_transactionDepth;
        m_connection->Exec(QStringLiteral("ROLLBACK TO ostrel_%1; RELEASE ostrel_%1").arg(m_transactionDepth), context);
    }
    const std::vector<TDatabaseClient *> clients = m_clients;
    for (TDatabaseClient *client : clients)
        if (std::find(m_clients.begin(), m_clients.end(), client) != m_clients.end()) client->TransactionRolledBack();
}

void TDatabase::AddClient(TDatabaseClient *client)
{
    if (std::find(m_clients.begin(), m_clients.end(), client) == m_clients.end()) m_clients.push_back(client);
}

void TDatabase::RemoveClient(TDatabaseClient *client)
{
    m_clients.erase(std::remove(m_clients.begin(), m_clients.end(), client), m_clients.end());
}
