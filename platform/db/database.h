#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

class TDbConnection;
class TMainDbFile;

// What a database tells the data sets that work through it.
class TDatabaseClient
{
public:
    virtual ~TDatabaseClient() = default;
    // A transaction was rolled back: rows read since it began may be gone.
    virtual void TransactionRolledBack() = 0;
};

// The one connection of an alias: its folder's table files are attached on demand under
// their table names (the file's base name in lower case: "PATIENTS.DB" is "patients"), so
// SQL and transactions span every table of the folder. A file is attached only when it
// exists; nothing here ever creates one. Read-only databases attach their files read-only.
class TDatabase
{
public:
    TDatabase(const QString &aliasName, const QString &folder, bool readOnly);
    ~TDatabase();
    TDatabase(const TDatabase &) = delete;
    TDatabase &operator=(const TDatabase &) = delete;

    const QString &AliasName() const { return m_alias; }
    const QString &Folder() const { return m_folder; }
    bool ReadOnly() const { return m_readOnly; }
    TDbConnection &Connection() { return *m_connection; }

    // "patients" for "PATIENTS.DB"; raises EDatabaseError for a name that is no plain file
    // name or that SQLite reserves ("main", "temp").
    static QString SchemaName(const QString &tableName);
    // The existing file of the table in the folder, found case-insensitively (the exact
    // spelling first); empty when there is none.
    QString FindTableFile(const QString &tableName) const;
    static QString FindTableFileIn(const QString &folder, const QString &tableName);
    // Where a new table file of that name goes.
    QString NewTableFilePath(const QString &tableName) const;

    // Attaches the table's file (once; counted) and returns its schema name. Raises
    // EDatabaseError naming the table, the folder and the alias when the file is missing or
    // holds no table of that name.
    QString Attach(const QString &tableName);
    // One user fewer; the file is detached when none is left (after the transaction, when
    // one runs), so the folder's files can be moved or replaced while the alias stays known.
    void Release(const QString &schema);
    bool IsAttached(const QString &schema) const;
    // The database is read-only, or SQLite opened the file read-only (no write permission).
    bool IsReadOnly(const QString &schema) const;

    // Transactions, nested as savepoints. Use TDbTransaction.
    void BeginTransaction();
    void CommitTransaction();
    void RollbackTransaction();
    bool InTransaction() const { return m_transactionDepth > 0; }

    void AddClient(TDatabaseClient *client);
    void RemoveClient(TDatabaseClient *client);

    // "Alias "REDIVEDI" (/path)" for error texts.
    QString Description() const;

private:
    struct TAttachment
    {
        QString FilePath;
        int Users = 0;
    };
    void DetachUnused();

    QString m_alias;
    QString m_folder;
    bool m_readOnly;
    std::unique_ptr<TMainDbFile> m_mainFile;
    std::unique_ptr<TDbConnection> m_connection;
    QHash<QString, TAttachment> m_attached;
    int m_transactionDepth = 0;
    std::vector<TDatabaseClient *> m_clients;
};
