#include "platform/db/database.h"

#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/db/meta_table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The main files of this process's connections in database folders: a sweep never opens one,
// as closing any descriptor of a file drops the process's SQLite locks on it.
std::mutex &LiveMainsMutex()
{
    static std::mutex mutex;
    return mutex;
}

QSet<QString> &LiveMains()
{
    static QSet<QString> names;
    return names;
}

const QLatin1String kMainPrefix(".ostrel-connection-");
const QLatin1String kMainSuffix(".sqlite");

bool SameFile(int fd, const QByteArray &name)
{
    struct stat held, named;
    return ::fstat(fd, &held) == 0 && ::lstat(name.constData(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

// The main files of this process's connections, kept where a handler of a termination signal
// can read them without a lock or an allocation: a program told to end leaves none behind, as
// it leaves none at a normal exit. Slots carry the process id, so a forked child that is
// ended before it runs another program never removes its parent's files.
namespace on_signal {
constexpr int kSlots = 64;
struct TSlot
{
    std::atomic<int> State{0}; // 0 free, 1 being filled, 2 live
    pid_t Owner = 0;
    char Path[4096] = {};
};
TSlot g_slots[kSlots];
const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

void RemoveMainFiles(int signal)
{
    const int savedErrno = errno;
    const pid_t self = ::getpid();
    for (TSlot &slot : g_slots)
        if (slot.State.load() == 2 && slot.Owner == self) ::unlink(slot.Path);
    errno = savedErrno;
    // The handler was reset to the default action on entry: raised again, the signal ends the
    // process as it would have without this handler.
    ::raise(signal);
}

// Only where the signal would end the process anyway: a program's own handler and an ignored
// signal stay as they are.
void InstallHandlers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (const int signal : kSignals) {
            struct sigaction current = {};
            if (::sigaction(signal, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) ||
                current.sa_handler != SIG_DFL)
                continue;
            struct sigaction action = {};
            action.sa_handler = RemoveMainFiles;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESETHAND | SA_NODEFER;
            ::sigaction(signal, &action, nullptr);
        }
    });
}

// The slot of the file, or -1 when none is free or the path is too long (the next start in the
// folder removes such a file).
int Register(const QByteArray &name)
{
    InstallHandlers();
    if (name.size() >= qsizetype(sizeof(TSlot::Path))) return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = 0;
        if (!g_slots[i].State.compare_exchange_strong(expected, 1)) continue;
        std::memcpy(g_slots[i].Path, name.constData(), size_t(name.size()) + 1);
        g_slots[i].Owner = ::getpid();
        g_slots[i].State.store(2);
        return i;
    }
    return -1;
}

void Unregister(int slot)
{
    if (slot >= 0) g_slots[slot].State.store(0);
}
} // namespace on_signal

// A table journal that may be rolled back, and so may need the super-journal it names: one
// that starts with a zero byte is a transaction that never reached its commit, which SQLite
// ignores.
bool MayBeHotJournal(const QString &path)
{
    QFile journal(path);
    if (!journal.open(QIODevice::ReadOnly)) return QFile::exists(path);
    char first = 0;
    return journal.read(&first, 1) == 1 && first != 0;
}

// Removes what connections killed in mid-run left in the folder: their main files (no longer
// locked by anyone) with the main files' own journals, and the super-journals of main files
// that are gone once no table journal is left that could name one.
void SweepOrphanedMainFiles(const QString &folder)
{
    const QDir dir(folder);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    QSet<QString> mains; // those still in use
    QStringList supers;
    bool hotJournals = false;
    for (const QString &entry : entries) {
        if (!entry.startsWith(kMainPrefix)) {
            hotJournals =
                hotJournals || (entry.endsWith(QLatin1String("-journal")) && MayBeHotJournal(dir.filePath(entry)));
            continue;
        }
        if (entry.contains(QLatin1String("-mj"))) supers << entry;
        if (!entry.endsWith(kMainSuffix)) continue;
        const QString path = dir.filePath(entry);
        {
            const std::lock_guard<std::mutex> guard(LiveMainsMutex());
            if (LiveMains().contains(path)) {
                mains.insert(entry);
                continue;
            }
        }
        const QByteArray name = QFile::encodeName(path);
        const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && SameFile(fd, name)) {
            ::unlink(name.constData());
            QFile::remove(path + QLatin1String("-journal"));
        } else {
            mains.insert(entry);
        }
        ::close(fd);
    }
    if (hotJournals) return;
    for (const QString &super : supers)
        if (!mains.contains(super.left(super.indexOf(QLatin1String("-mj"))))) QFile::remove(dir.filePath(super));
}
} // namespace

// The empty main database of a connection. SQLite writes the super-journal of a commit across
// the attached files beside the main file, and only a process that finds it rolls back what a
// crash in mid-commit left half done. So a database that may be written keeps its main file in
// its own folder (a hidden file, locked while the connection lives), where every process that
// opens a table next finds the super-journal, whatever its user or cache folder. A read-only
// database writes nothing and keeps its main file in the cache folder.
class TMainDbFile
{
public:
    static std::unique_ptr<TMainDbFile> Make(const QString &folder, bool readOnly)
    {
        if (!readOnly)
            if (auto file = InFolder(folder)) return file;
        return InCache();
    }

    ~TMainDbFile()
    {
        if (m_fd < 0) {
            QFile::remove(m_path);
            return;
        }
        on_signal::Unregister(m_signalSlot);
        const QByteArray name = QFile::encodeName(m_path);
        if (SameFile(m_fd, name)) ::unlink(name.constData());
        ::close(m_fd);
        const std::lock_guard<std::mutex> guard(LiveMainsMutex());
        LiveMains().remove(m_path);
    }
    TMainDbFile(const TMainDbFile &) = delete;
    TMainDbFile &operator=(const TMainDbFile &) = delete;

    const QString &Path() const { return m_path; }

private:
    TMainDbFile(const QString &path, int fd)
        : m_path(path), m_fd(fd), m_signalSlot(fd < 0 ? -1 : on_signal::Register(QFile::encodeName(path)))
    {
    }

    // Null when the folder takes no new file (read-only for this user).
    static std::unique_ptr<TMainDbFile> InFolder(const QString &folder)
    {
        SweepOrphanedMainFiles(folder);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QString path = QDir(folder).filePath(
                kMainPrefix + QString::number(QRandomGenerator::global()->generate64(), 16) + kMainSuffix);
            const QByteArray name = QFile::encodeName(path);
            const int fd = ::open(name.constData(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0) {
                if (errno == EEXIST) continue;
                return nullptr;
            }
            // A sweep of another process may have taken the new file for an orphan.
            if (::flock(fd, LOCK_SH | LOCK_NB) != 0 || !SameFile(fd, name)) {
                ::close(fd);
                continue;
            }
            const std::lock_guard<std::mutex> guard(LiveMainsMutex());
            LiveMains().insert(path);
            return std::unique_ptr<TMainDbFile>(new TMainDbFile(path, fd));
        }
        return nullptr;
    }

    static std::unique_ptr<TMainDbFile> InCache()
    {
        QStringList folders;
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        if (!cache.isEmpty()) folders << cache + QStringLiteral("/Ostrel/db");
        folders << QDir::tempPath();
        for (const QString &folder : folders) {
            if (!QDir().mkpath(folder)) continue;
            QTemporaryFile file(folder + QStringLiteral("/connection-XXXXXX.sqlite"));
            if (file.open()) {
                file.setAutoRemove(false);
                return std::unique_ptr<TMainDbFile>(new TMainDbFile(file.fileName(), -1));
            }
        }
        throw EDatabaseError(
            QStringLiteral("Cannot create the connection file in \"%1\"").arg(folders.join(QStringLiteral("\", \""))));
    }

    QString m_path;
    int m_fd; // holds the lock of a main file in the database folder
    int m_signalSlot;
};

TDatabase::TDatabase(const QString &aliasName, const QString &folder, bool readOnly)
    : m_alias(aliasName), m_folder(QDir::cleanPath(QDir(folder).absolutePath())), m_readOnly(readOnly),
      m_mainFile(TMainDbFile::Make(m_folder, readOnly)),
      m_connection(std::make_unique<TDbConnection>(m_mainFile->Path(), TOpenMode::ReadWrite))
{
    // The main file holds nothing to keep, so it is never synced, and a write to one table file
    // commits alone; given its first page now, no transaction writes it, so it has no journal
    // that a process of another user would have to read after a crash.
    m_connection->Exec(QStringLiteral("PRAGMA main.synchronous = OFF; PRAGMA main.user_version = 1"),
                       QStringLiteral("Connection file of %1").arg(Description()));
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
