#pragma once

// Table definitions in the shape the database module uses, and reading tables back, for tests
// on real SQLite files.

#include "platform/db/field_defs.h"
#include "platform/db/session.h"
#include "platform/db/table.h"

#include <QStringList>
#include <QVariant>

TFieldDef Def(const char *name, TFieldType type, int size = 0, QVariant defaultValue = QVariant());
TFieldDef Labelled(TFieldDef def, const char *label, int width = 0, bool hidden = false);

// A patient table in the shape the database module uses.
void DefinePatients(TTable &table);
void DefineExamins(TTable &table);
// A check table without a TableVersion field.
void DefineChecks(TTable &table);

// The values of one field over all rows, in cursor order.
QStringList Column(TDataSet &data, const QString &field);

// A table file of a folder, open on a session of its own: another connection, as another
// program would have it.
class TFolderTable
{
public:
    // Ordered by the fields of indexFieldNames when it is not empty.
    TFolderTable(const QString &folder, const QString &name, const QString &indexFieldNames = QString());
    TFolderTable(const TFolderTable &) = delete;
    TFolderTable &operator=(const TFolderTable &) = delete;

    TTable &operator*() { return m_table; }
    TTable *operator->() { return &m_table; }

private:
    TSession m_session;
    TTable m_table;
};
