#pragma once

// Helpers of the database module's reading and writing: the transaction of one write, the
// state a rolled-back write puts back, and the error-log lines of the table primitives.

#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/db/transaction.h"
#include "platform/delphi/exceptions.h"
#include "records/db/db_process.h"
#include "records/exam/siro_data.h"

#include <QString>

#include <functional>
#include <memory>

// One write across the table files of a table's alias: rolled back unless committed. The
// tables it writes must be open before it begins (no file is attached inside a transaction).
class TModuleTransaction
{
public:
    explicit TModuleTransaction(TTable &Table) : m_database(Table.Database()), m_transaction(*m_database) {}
    void Commit() { m_transaction.Commit(); }
    void Rollback() { m_transaction.Rollback(); }
    bool Active() const { return m_transaction.Active(); }

private:
    std::shared_ptr<TDatabase> m_database;
    TDbTransaction m_transaction;
};

// Runs Body in one transaction of Table's database: committed when Body returns true, rolled
// back when it returns false or raises. A raised error's text goes to OnError. True when the
// work was committed.
template <typename TBody, typename TOnError> bool RunInTransaction(TTable &Table, TBody &&Body, TOnError &&OnError)
{
    try {
        TModuleTransaction transaction(Table);
        if (Body()) {
            transaction.Commit();
            return true;
        }
        transaction.Rollback();
    } catch (const std::exception &e) {
        OnError(QString::fromUtf8(e.what()));
    }
    return false;
}

// What a write changes in the record itself, put back when its transaction is rolled back.
struct TRecordSnapshot
{
    explicit TRecordSnapshot(const TSIROdata &Record)
        : Patient(Record.Patient), SavedPatient(Record.SavedPatient), PatientVersion(Record.PatientVersion),
          ExamVersion(Record.ExamVersion), CheckNo(Record.CheckNo), ChangeDate(Record.ChangeDate),
          Stored(Record.Stored), Loaded(Record.Loaded), CheckIndex(Record.CheckIndex)
    {
    }
    void Restore(TSIROdata &Record) const
    {
        Record.Patient = Patient;
        Record.SavedPatient = SavedPatient;
        Record.PatientVersion = PatientVersion;
        Record.ExamVersion = ExamVersion;
        Record.CheckNo = CheckNo;
        Record.ChangeDate = ChangeDate;
        Record.Stored = Stored;
        Record.Loaded = Loaded;
        Record.CheckIndex = CheckIndex;
    }

    TPatient Patient;
    TPatient SavedPatient;
    QString PatientVersion;
    QString ExamVersion;
    int32_t CheckNo;
    TDateTime ChangeDate;
    bool Stored;
    bool Loaded;
    int32_t CheckIndex;
};

// The process's position, put back when a write is rolled back.
struct TProcessSnapshot
{
    explicit TProcessSnapshot(const TDBProcess &Process)
        : State(Process.State), PatNo(Process.PatNo), CheckNo(Process.CheckNo), CheckIdx(Process.CheckIdx)
    {
    }
    void Restore(TDBProcess &Process) const
    {
        Process.State = State;
        Process.PatNo = PatNo;
        Process.CheckNo = CheckNo;
        Process.CheckIdx = CheckIdx;
    }

    int32_t State;
    int32_t PatNo;
    int32_t CheckNo;
    int32_t CheckIdx;
};

// The roles of the tables in error texts.
inline QString OfPatients()
{
    return QStringLiteral(" table of patients");
}
inline QString OfExamins()
{
    return QStringLiteral(" table of examinations");
}
inline QString OfChecks()
{
    return QStringLiteral(" table of checks");
}

// Puts a table's index order back as it was when the guard was made, once: on Restore() or at
// the end of the scope. An error on the way goes to OnError, never further.
class TIndexOrderGuard
{
public:
    TIndexOrderGuard(TTable &Table, std::function<void(const QString &)> OnError)
        : m_table(Table), m_index(Table.IndexName()), m_fields(Table.IndexFieldNames()), m_onError(std::move(OnError))
    {
    }
    ~TIndexOrderGuard() { Restore(); }
    TIndexOrderGuard(const TIndexOrderGuard &) = delete;
    TIndexOrderGuard &operator=(const TIndexOrderGuard &) = delete;

    void Restore()
    {
        if (m_restored) return;
        m_restored = true;
        try {
            if (!m_fields.isEmpty())
                m_table.SetIndexFieldNames(m_fields);
            else
                m_table.SetIndexName(m_index);
        } catch (const Exception &e) {
            m_onError(e.Message());
        } catch (const std::exception &e) {
            m_onError(QString::fromUtf8(e.what()));
        }
    }

private:
    TTable &m_table;
    const QString m_index;
    const QString m_fields;
    std::function<void(const QString &)> m_onError;
    bool m_restored = false;
};

// The process has no table of that role.
class EMissingTable : public Exception
{
public:
    EMissingTable() : Exception(QStringLiteral("the process has no table")) {}
};

// The process's table of a role; raises EMissingTable when it has none.
inline TTable &Require(TTable *Table)
{
    if (!Table) throw EMissingTable();
    return *Table;
}

// Storing and loading need an open process of one program's check type.
inline bool StoreAndLoadAllowed(const TDBProcess &Process)
{
    return Process.CheckType != QLatin1String("NON") && Process.CheckType != QLatin1String("ALL") &&
           Process.State != psClosed;
}

// The record class's own data of the current step; one that raises counts as failed.
inline bool ReadCheckRow(TSIROdata &Record, TDataSet &Checks)
{
    try {
        return Record.ReadCheck(Checks);
    } catch (const std::exception &e) {
        Record.SetLastError(nullptr, QString::fromUtf8(e.what()));
        return false;
    }
}

// The error-log line of a primitive: its name, ": ", the alias in double quotes, the role,
// CR and the message.
void LogPrimitiveError(const QString &Routine, const TTable *Table, const QString &Role, const QString &Message);

// Cancels a pending edit or insert; never raises (the error being reported is the one that
// counts).
void CancelQuietly(TDataSet *DataSet);

class TDM1;

// Deletes the check rows of one examination from the check table of its type (none for a type
// without table, or a table the database lacks). The table must be attached when a
// transaction runs. Raises the table layer's errors.
void DeleteExamCheckRows(TDM1 &Module, const QString &Alias, const QString &CheckType, int CheckNo);
