#include "platform/db/transaction.h"

#include "platform/db/database.h"

TDbTransaction::TDbTransaction(TDatabase &database) : m_database(database)
{
    m_database.BeginTransaction();
}

TDbTransaction::~TDbTransaction()
{
    if (!m_active) return;
    try {
        m_database.RollbackTransaction();
    } catch (...) {
        // A destructor must not throw; SQLite has rolled back what it could.
    }
}

void TDbTransaction::Commit()
{
    if (!m_active) return;
    m_database.CommitTransaction();
    m_active = false;
}

void TDbTransaction::Rollback()
{
    if (!m_active) return;
    m_active = false;
    m_database.RollbackTransaction();
}
