#pragma once

class TDatabase;

// A write that must not be seen half done: everything between construction and Commit runs
// in one transaction across the attached table files of the database; leaving the scope
// without Commit rolls it back. Nested transactions become savepoints of the outer one.
// Open the tables before the transaction begins: SQLite attaches no file inside one.
class TDbTransaction
{
public:
    explicit TDbTransaction(TDatabase &database);
    ~TDbTransaction();
    TDbTransaction(const TDbTransaction &) = delete;
    TDbTransaction &operator=(const TDbTransaction &) = delete;

    void Commit();
    void Rollback();
    bool Active() const { return m_active; }

private:
    TDatabase &m_database;
    bool m_active = true;
};
