#pragma once

// Tests of tables on real SQLite files in a temporary folder.

#include "platform/db/session.h"
#include "platform/db/table.h"
#include "platform/testkit/db_tables.h"
#include "platform/testkit/env_guard.h"
#include "platform/testkit/temp_folder_test.h"

#include <QFile>

#include <memory>

// A temporary folder that also takes the connections' scratch files, and a session of the
// test's own.
class DbSessionTest : public TempFolderTest
{
protected:
    TEnvGuard m_cache{"XDG_CACHE_HOME", QFile::encodeName(m_dir.filePath("cache"))};

public:
    TSession session;
};

// The alias "REDIVEDI" on the folder "Redivedi" of the temporary folder.
class DbTest : public DbSessionTest
{
protected:
    void SetUp() override;

    QString Folder() const { return m_dir.filePath("Redivedi"); }
    QString FilePath(const QString &name) const;

    std::unique_ptr<TTable> NewTable(const QString &name, const QString &alias = "REDIVEDI");

    void CreatePatients() { Create("PATIENTS.DB", DefinePatients); }
    void CreateExamins() { Create("EXAMINS.DB", DefineExamins); }
    void CreateChecks() { Create("Ruri.db", DefineChecks); }
    void Create(const QString &name, void (*define)(TTable &));

    // Appends a patient and returns its PatNo.
    static int AddPatient(TTable &patients, const QString &name, const QString &firstName, double birthDate = 0);
};
