/*
 * Wraps SQLite connections and prepared statements, turning failed opens, prepares, binds and
 * steps into EDatabaseError and putting a limit on waits for locks. Exec and TDbStatement::Step
 * both run through RetryWhileBusy, which repeats an attempt, while BusyHandler, called by SQLite
 * inside an attempt, limits how long that one attempt waits. The two share m_retrying and
 * m_busyTimeoutMs. An error text joins the caller's context, SQLite's message and, for a busy
 * result, BusyReason. A statement keeps a reference to its connection, which must outlive it.
 */
#include "platform/db/connection.h"

#include "platform/db/db_error.h"
#include "platform/db/sql_text.h"
#include "platform/delphi/datetime.h"
#include "platform/ui/wait_notice.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMetaType>
#include <QRandomGenerator>
#include <QThread>
#include <QUrl>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <memory>
#include <utility>

namespace {
// What one attempt of a statement that is repeated waits for a lock before it lets go of the
// locks it took: short, so two programs that took their files' locks in another order do not
// hold them against each other.
constexpr int kBusySliceMs = 100;
// The pause between two attempts, drawn anew each time, so two waiting programs fall out of step.
constexpr int kRetryPauseMinMs = 10;
constexpr int kRetryPauseMaxMs = 60;

// The other program lets go of its lock in real time, whatever clock a test has installed.
qint64 SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Extended result codes keep the primary code in the low byte, so SQLITE_BUSY_SNAPSHOT, 517, also
// counts: 517 & 0xff is 5, SQLITE_BUSY.
bool IsBusy(int rc)
{
    return (rc & 0xff) == SQLITE_BUSY;
}

QString WithContext(const QString &context, const QString &cause)
{
    return context.isEmpty() ? cause : context + QLatin1String(": ") + cause;
}

QString TextArgument(sqlite3_value *value)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(value)), sqlite3_value_bytes(value));
}

void FoldFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        sqlite3_result_value(context, argv[0]);
        return;
    }
    const QByteArray folded = TextArgument(argv[0]).toCaseFolded().toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because folded ends with this
    // call.
    sqlite3_result_text(context, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
}

// NULL on either side gives NULL, as SQL comparisons do. Numbers are compared by their text, so
// 123 starts with '12'. Case counts; a caller that wants to ignore it folds both arguments first.
void StartsWithFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    sqlite3_result_int(context, TextArgument(argv[0]).startsWith(TextArgument(argv[1])) ? 1 : 0);
}

// The handle is null when SQLite could not even allocate it; then only the result code can be put
// into words.
QString ErrorText(sqlite3 *db, int rc)
{
    if (db) return QString::fromUtf8(sqlite3_errmsg(db));
    return QString::fromUtf8(sqlite3_errstr(rc));
}
} // namespace

// Encoding everything special but the slash keeps a "?" or "#" in a file name from ending the
// path: "/data/a b" for ReadWrite becomes "file:/data/a%20b?mode=rw". Create adds no mode.
QByteArray FileUri(const QString &fileName, TOpenMode mode)
{
    QByteArray uri = "file:" + QUrl::toPercentEncoding(QFileInfo(fileName).absoluteFilePath(), "/");
    if (mode == TOpenMode::ReadWrite) uri += "?mode=rw";
    if (mode == TOpenMode::ReadOnly) uri += "?mode=ro";
    return uri;
}

TDbConnection::TDbConnection(const QString &fileName, TOpenMode mode) : m_fileName(fileName)
{
    int flags = SQLITE_OPEN_URI;
    switch (mode) {
    case TOpenMode::ReadWrite: flags |= SQLITE_OPEN_READWRITE; break;
    case TOpenMode::ReadOnly: flags |= SQLITE_OPEN_READONLY; break;
    case TOpenMode::Create: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
    }
    // Always a URI, so a path is never read as one by accident, whatever the library's default;
    // the flags decide whether the file must exist.
    const QByteArray uri = FileUri(fileName, TOpenMode::Create);
    const int rc = sqlite3_open_v2(uri.constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still leaves a handle. It holds the error text, so that is read
        // first, and it must be closed all the same.
        const QString cause = ErrorText(m_db, rc);
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw EDatabaseError(QStringLiteral("Cannot open database file \"%1\": %2").arg(fileName, cause));
    }
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_handler(m_db, &TDbConnection::BusyHandler, this);
    const int fnFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    sqlite3_create_function_v2(m_db, "ostrel_fold", 1, fnFlags, nullptr, FoldFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(m_db, "ostrel_startswith", 2, fnFlags, nullptr, StartsWithFunction, nullptr, nullptr,
                               nullptr);
    try {
        ApplyFilePragmas(QStringLiteral("main"));
    } catch (...) {
        // A constructor that throws runs no destructor, so the handle is closed here.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw;
    }
}

TDbConnection::~TDbConnection()
{
    if (m_db) sqlite3_close_v2(m_db);
}

void TDbConnection::Exec(const QString &sql, const QString &context)
{
    const QByteArray text = sql.toUtf8();
    char *message = nullptr;
    // Outside a transaction a busy text has done nothing and goes again; so does a busy
    // COMMIT, which leaves its transaction open.
    const bool repeatable =
        !InTransaction() || sql.trimmed().compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) == 0;
    const int rc = RetryWhileBusy(
        [&] {
            // Frees the message of the attempt before, whose pointer sqlite3_exec would overwrite.
            sqlite3_free(message);
            message = nullptr;
            return sqlite3_exec(m_db, text.constData(), nullptr, nullptr, &message);
        },
        repeatable);
    if (rc != SQLITE_OK) {
        QString cause = message ? QString::fromUtf8(message) : ErrorText(m_db, rc);
        sqlite3_free(message);
        if (IsBusy(rc)) cause += BusyReason();
        throw EDatabaseError(WithContext(context, cause));
    }
}

void TDbConnection::ApplyFilePragmas(const QString &schema)
{
    const QString s = QuoteIdentifier(schema);
    Exec(QStringLiteral("PRAGMA %1.journal_mode=DELETE; PRAGMA %1.synchronous=FULL").arg(s),
         QStringLiteral("Database file \"%1\"").arg(m_fileName));
}

int64_t TDbConnection::LastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int TDbConnection::Changes() const
{
    return sqlite3_changes(m_db);
}

QString TDbConnection::LastErrorText() const
{
    return QString::fromUtf8(sqlite3_errmsg(m_db));
}

// Asks SQLite itself rather than a count of BEGINs, so the answer is also right after SQLite has
// rolled back on its own.
bool TDbConnection::InTransaction() const
{
    return sqlite3_get_autocommit(m_db) == 0;
}

void TDbConnection::SetBusyTimeout(int ms)
{
    m_busyTimeoutMs = std::max(0, ms);
}

// SQLite calls this when a lock is taken, with count starting at 0 for each new wait; returning 1
// tries the lock again and 0 gives up with SQLITE_BUSY. Inside a retry the limit is 100 ms: the
// first eight sleeps add up to 103 ms, so the ninth call gives up. With a time-out of 0 the first
// call does.
int TDbConnection::BusyHandler(void *connection, int count)
{
    auto *self = static_cast<TDbConnection *>(connection);
    const qint64 now = SteadyMs();
    if (count == 0) self->m_busySinceMs = now;
    const int limit = self->m_retrying ? std::min(kBusySliceMs, self->m_busyTimeoutMs) : self->m_busyTimeoutMs;
    if (now - self->m_busySinceMs >= limit) return 0;
    static const int delaysMs[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    sqlite3_sleep(delaysMs[std::min<size_t>(size_t(count), std::size(delaysMs) - 1)]);
    return 1;
}

int TDbConnection::RetryWhileBusy(const std::function<int()> &attempt, bool repeatable)
{
    m_waitCancelled = false;
    // With m_retrying left unset, BusyHandler lets this single attempt wait the whole time-out.
    if (!repeatable || m_busyTimeoutMs <= 0) return attempt();
    struct TRetrying
    {
        bool &Flag;
        bool Outer;
        // Puts the flag back on every way out, exceptions included, to the value it had before, so
        // an inner call does not end the short slices of an outer one.
        ~TRetrying() { Flag = Outer; }
    } retrying{m_retrying, std::exchange(m_retrying, true)};
    const qint64 start = SteadyMs();
    std::unique_ptr<TWaitNotice> notice;
    for (;;) {
        const int rc = attempt();
        if (!IsBusy(rc)) return rc;
        const qint64 waited = SteadyMs() - start;
        // Checked only between attempts, so the whole wait can pass the time-out by about one
        // pause and one slice.
        if (waited >= m_busyTimeoutMs) return rc;
        if (!notice && waited >= kDbBusyNoticeMs)
            notice = std::make_unique<TWaitNotice>(
                QStringLiteral("Another program is using the database in \"%1\".\n"
                               "Waiting until it is done. Cancel stops waiting; what was to be stored now is "
                               "not stored then.")
                    .arg(QDir::toNativeSeparators(QFileInfo(m_fileName).absolutePath())));
        // The upper bound of bounded() is exclusive, hence the + 1: the pause is 10 to 60 ms.
        const int pause = int(QRandomGenerator::global()->bounded(kRetryPauseMinMs, kRetryPauseMaxMs + 1));
        if (notice) {
            // Once the notice is up, it takes over the pause from msleep.
            if (notice->WaitCancelled(pause)) {
                m_waitCancelled = true;
                return rc;
            }
        } else {
            QThread::msleep(static_cast<unsigned long>(pause));
        }
    }
}

// Describes the latest RetryWhileBusy call, which clears m_waitCancelled at its start, so it must
// be read before another statement runs. The time is in whole seconds: 60000 gives 60.
QString TDbConnection::BusyReason() const
{
    if (m_waitCancelled) return QStringLiteral(" (the wait for another program was cancelled)");
    return QStringLiteral(" (another program held the database for more than %1 s)").arg(m_busyTimeoutMs / 1000);
}

TDbStatement::TDbStatement(TDbConnection &connection, const QString &sql, const QString &context)
    : m_connection(connection), m_context(context)
{
    const QByteArray text = sql.toUtf8();
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v2(connection.Handle(), text.constData(), int(text.size()), &m_stmt, &tail);
    if (rc != SQLITE_OK) Fail(rc);
    // An empty text, or one with only comments, prepares without error but yields no statement.
    if (!m_stmt) throw EDatabaseError(WithContext(context, QStringLiteral("the SQL text holds no statement")));
    // The tail points into text, which must therefore live until the check is done. After "SELECT
    // 1; -- note" the rest prepares to nothing and is accepted; after "SELECT 1; SELECT 2" it
    // gives a second statement and is refused, as is a rest that does not parse.
    if (tail && !QByteArray(tail).trimmed().isEmpty()) {
        // Only comments may follow; preparing the rest tells.
        sqlite3_stmt *second = nullptr;
        const int secondRc = sqlite3_prepare_v2(connection.Handle(), tail, -1, &second, nullptr);
        const bool another = secondRc != SQLITE_OK || second != nullptr;
        sqlite3_finalize(second);
        if (another) {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
            throw EDatabaseError(WithContext(context, QStringLiteral("the SQL text holds more than one statement")));
        }
    }
}

TDbStatement::~TDbStatement()
{
    if (m_stmt) sqlite3_finalize(m_stmt);
}

// Reads the connection's latest error, so no other call on the connection may come between the
// failure and this one.
void TDbStatement::Fail(int rc) const
{
    QString cause = ErrorText(m_connection.Handle(), rc);
    if (IsBusy(rc)) cause += m_connection.BusyReason();
    throw EDatabaseError(WithContext(m_context, cause));
}

// SQLite refuses new values while a statement is in the middle of its rows, so Reset comes before
// binding again. Types without a case of their own are bound as their text.
void TDbStatement::Bind(int index, const QVariant &value)
{
    int rc = SQLITE_OK;
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else {
        switch (value.metaType().id()) {
        case QMetaType::Bool: rc = sqlite3_bind_int64(m_stmt, index, value.toBool() ? 1 : 0); break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::UChar: rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong()); break;
        case QMetaType::Float:
        case QMetaType::Double: rc = sqlite3_bind_double(m_stmt, index, value.toDouble()); break;
        case QMetaType::QDate:
            rc = sqlite3_bind_double(m_stmt, index, QDateTimeToDateTime(value.toDate().startOfDay()));
            break;
        case QMetaType::QDateTime:
            rc = sqlite3_bind_double(m_stmt, index, QDateTimeToDateTime(value.toDateTime()));
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            // An empty array stays an empty blob; sqlite3_bind_blob would store NULL if given a
            // null pointer.
            rc = bytes.isEmpty()
                     ? sqlite3_bind_zeroblob(m_stmt, index, 0)
                     : sqlite3_bind_blob(m_stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray text = value.toString().toUtf8();
            rc = sqlite3_bind_text(m_stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            break;
        }
        }
    }
    if (rc != SQLITE_OK) Fail(rc);
}

int TDbStatement::ParameterCount() const
{
    return sqlite3_bind_parameter_count(m_stmt);
}

// A parameter without a name, a plain "?", gives an empty string.
QString TDbStatement::ParameterName(int index) const
{
    return QString::fromUtf8(sqlite3_bind_parameter_name(m_stmt, index));
}

bool TDbStatement::Step()
{
    // Outside a transaction a statement that has given no row yet has done nothing when it is
    // busy, and goes again. The reset lets go at once of the locks it took on other files.
    const bool repeatable = !m_stepped && !m_connection.InTransaction();
    const int rc = m_connection.RetryWhileBusy(
        [&] {
            const int stepped = sqlite3_step(m_stmt);
            if (repeatable && IsBusy(stepped)) sqlite3_reset(m_stmt);
            return stepped;
        },
        repeatable);
    if (rc == SQLITE_ROW) {
        m_stepped = true;
        return true;
    }
    // After the last row the next Step runs the statement from its start, and may be repeated
    // again.
    m_stepped = false;
    if (rc == SQLITE_DONE) return false;
    sqlite3_reset(m_stmt);
    Fail(rc);
}

// Clears the bindings too: a parameter not bound again reads as NULL in the next run. The result
// of sqlite3_reset only repeats an error of the last step, which Step has already raised.
void TDbStatement::Reset()
{
    m_stepped = false;
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

bool TDbStatement::ReadOnly() const
{
    return sqlite3_stmt_readonly(m_stmt) != 0;
}

int TDbStatement::ColumnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString TDbStatement::ColumnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

QString TDbStatement::ColumnDeclType(int column) const
{
    return QString::fromUtf8(sqlite3_column_decltype(m_stmt, column));
}

QString TDbStatement::ColumnOriginSchema(int column) const
{
    return QString::fromUtf8(sqlite3_column_database_name(m_stmt, column));
}

QString TDbStatement::ColumnOriginTable(int column) const
{
    return QString::fromUtf8(sqlite3_column_table_name(m_stmt, column));
}

// Gives the name in the table, not the alias: for "SELECT a AS b FROM t" this is "a", while
// ColumnName gives "b".
QString TDbStatement::ColumnOriginName(int column) const
{
    return QString::fromUtf8(sqlite3_column_origin_name(m_stmt, column));
}

// Text and blobs are copied, so the value stays valid after the next Step or Reset, which frees
// SQLite's own buffers.
QVariant TDbStatement::Column(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(m_stmt, column)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(m_stmt, column));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column)),
                                          sqlite3_column_bytes(m_stmt, column)));
    case SQLITE_BLOB: {
        const void *data = sqlite3_column_blob(m_stmt, column);
        const int size = sqlite3_column_bytes(m_stmt, column);
        // SQLite returns a null pointer for an empty blob; QByteArray("") is empty but not null,
        // which keeps it apart from NULL.
        return QVariant(size > 0 ? QByteArray(static_cast<const char *>(data), size) : QByteArray(""));
    }
    default: return QVariant();
    }
}

// NULL reads as 0; use Column where the two must be told apart.
int64_t TDbStatement::ColumnInt64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}
