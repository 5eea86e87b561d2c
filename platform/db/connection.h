#pragma once

#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>

struct sqlite3;
struct sqlite3_stmt;

// How a database file is opened. Only a table copy and the creation of a table may make a
// file; every other open needs the file to exist.
enum class TOpenMode { ReadWrite, ReadOnly, Create };

// The URI that names a file to SQLite: "file:" and the percent-encoded absolute path, with
// "?mode=rw" or "?mode=ro" for the modes that need the file to exist.
QByteArray FileUri(const QString &fileName, TOpenMode mode);

// How long a connection waits for a lock that another holds: as long as another program needs
// for its store, but not for ever.
constexpr int kDbBusyTimeoutMs = 60000;
// A wait longer than this is shown, with a way to cancel it.
constexpr int kDbBusyNoticeMs = 1000;

// One SQLite connection, closed with the object. Every connection waits up to 60 s for a
// lock, keeps its journal beside the file only while a transaction runs (journal_mode=DELETE),
// syncs fully, and knows the case-folding functions of the layer:
//   ostrel_fold(x)            x folded with Qt (non-text values unchanged)
//   ostrel_startswith(a, b)   1 when text a starts with text b
class TDbConnection
{
public:
    TDbConnection(const QString &fileName, TOpenMode mode);
    ~TDbConnection();
    TDbConnection(const TDbConnection &) = delete;
    TDbConnection &operator=(const TDbConnection &) = delete;

    sqlite3 *Handle() const { return m_db; }
    const QString &FileName() const { return m_fileName; }
    // Runs fixed SQL without parameters (pragmas, transaction control); `context` starts the
    // error text.
    void Exec(const QString &sql, const QString &context = QString());
    // journal_mode=DELETE and synchronous=FULL for one schema of this connection.
    void ApplyFilePragmas(const QString &schema);
    int64_t LastInsertRowId() const;
    int Changes() const;
    QString LastErrorText() const;
    bool InTransaction() const;
    // How long a statement waits for a lock that another connection holds (kDbBusyTimeoutMs
    // unless set).
    void SetBusyTimeout(int ms);
    int BusyTimeout() const { return m_busyTimeoutMs; }

    // Runs attempt (which returns an SQLite result code) again while it reports SQLITE_BUSY,
    // when it is repeatable (a busy attempt has done nothing), until the lock is free, the
    // busy time-out has passed or the operator cancelled the wait, which is shown after
    // kDbBusyNoticeMs. Each attempt waits only a short while itself, so locks taken in another
    // order by another program are let go and taken again rather than held against each
    // other. An attempt that cannot be repeated waits the whole time-out for its lock.
    int RetryWhileBusy(const std::function<int()> &attempt, bool repeatable);
    // Why the last wait for a lock ended without it, for error texts: " (...)".
    QString BusyReason() const;

private:
    static int BusyHandler(void *connection, int count);

    sqlite3 *m_db = nullptr;
    QString m_fileName;
    int m_busyTimeoutMs = kDbBusyTimeoutMs;
    bool m_retrying = false;      // an outer loop repeats the attempt: each waits a slice only
    qint64 m_busySinceMs = -1;    // start of the handler's current wait
    bool m_waitCancelled = false; // the operator ended the last wait
};

// One prepared statement, finalized with the object. Only one statement per text: a text
// with a second statement behind the first is refused.
class TDbStatement
{
public:
    TDbStatement(TDbConnection &connection, const QString &sql, const QString &context = QString());
    ~TDbStatement();
    TDbStatement(const TDbStatement &) = delete;
    TDbStatement &operator=(const TDbStatement &) = delete;

    // 1-based; a null QVariant binds NULL, dates and date-times bind their TDateTime double.
    void Bind(int index, const QVariant &value);
    int ParameterCount() const;
    // With its prefix character (":n").
    QString ParameterName(int index) const;
    // True while a row is there; false when done. Raises EDatabaseError on failure.
    bool Step();
    void Reset();
    bool ReadOnly() const;

    int ColumnCount() const;
    QString ColumnName(int column) const;
    QString ColumnDeclType(int column) const;
    // Schema, table and column the result column comes from; empty for expressions.
    QString ColumnOriginSchema(int column) const;
    QString ColumnOriginTable(int column) const;
    QString ColumnOriginName(int column) const;
    // By storage class: qlonglong, double, QString, QByteArray, or null.
    QVariant Column(int column) const;
    int64_t ColumnInt64(int column) const;

private:
    [[noreturn]] void Fail(int rc) const;

    TDbConnection &m_connection;
    sqlite3_stmt *m_stmt = nullptr;
    QString m_context;
    bool m_stepped = false; // a row was given since the last reset
};
