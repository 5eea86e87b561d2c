/*
 * Supplies table definitions and a test fixture that turns them into files. Def and Labelled build
 * single fields, the Define functions fill a table's field and index lists, and Create applies one
 * of them to a new table before CreateTable writes the file. Tables find their folder through an
 * alias of the fixture's session, which SetUp registers, so a derived fixture must call
 * DbTest::SetUp before it creates anything. Tables are given a pointer to that session and must
 * not outlive the fixture.
 */
#pragma once

// Tables on real SQLite files in a temporary folder, for the tests of the table layer.

#include "platform/db/session.h"
#include "platform/db/table.h"
#include "testing/test_support.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// Size stays 0 for kinds without a length. An invalid QVariant means no default, so the field
// starts as null in a new row.
inline TFieldDef Def(const char *name, TFieldType type, int size = 0, QVariant defaultValue = QVariant())
{
    TFieldDef def;
    def.Name = QString::fromLatin1(name);
    def.DataType = type;
    def.Size = size;
    def.Default = defaultValue;
    return def;
}

// Takes the definition by value and returns the changed copy, so that it can be wrapped around
// Def. An empty label makes the field show its own name.
inline TFieldDef Labelled(TFieldDef def, const char *label, int width = 0, bool hidden = false)
{
    def.DisplayLabel = QString::fromUtf8(label);
    def.DisplayWidth = width;
    def.Hidden = hidden;
    return def;
}

// A patient table in the shape the database module uses.
inline void DefinePatients(TTable &table)
{
    using T = TFieldType;
    table.FieldDefs() = {
        Labelled(Def("PatNo", T::ftAutoInc), "", 0, true),
        Labelled(Def("LastCheck", T::ftDateTime), "", 0, true),
        Labelled(Def("Name", T::ftString, 40), "", 23),
        Labelled(Def("CName", T::ftString, 40), "First Name", 23),
        Labelled(Def("BDate", T::ftDate), "Date of Birth", 10),
        Labelled(Def("Sex", T::ftString, 1, "M"), "", 4),
        Labelled(Def("PatKey", T::ftString, 40), "ID - Number", 16),
        Labelled(Def("Notice", T::ftMemo), "Diagnosis", 0, true),
        Labelled(Def("Version", T::ftString, 20), "", 0, true),
        Labelled(Def("TableVersion", T::ftString, 20, "1.6"), "", 0, true),
    };
    // The primary index is the one without a name. Several fields of an index are separated by
    // semicolons, in order of precedence.
    table.IndexDefs() = {
        {QString(), "PatNo", TIndexOptions(TIndexOption::ixPrimary)},
        {"ByName", "Name;CName", {}},
        {"ByBDate", "BDate;Name;CName", {}},
    };
}

inline void DefineExamins(TTable &table)
{
    using T = TFieldType;
    // PatNo is a plain integer here because the caller writes a patient's number into it; the
    // number the table issues itself is CheckNo.
    table.FieldDefs() = {
        Def("PatNo", T::ftInteger),
        Def("CheckNo", T::ftAutoInc),
        Def("CheckType", T::ftString, 10),
        Labelled(Def("CreationDate", T::ftDateTime), "Date of Creation", 20),
        Def("DevDescr", T::ftBytes, 128),
        Def("Comment", T::ftMemo),
        Def("TableVersion", T::ftString, 20, "1.6"),
    };
    table.IndexDefs() = {{QString(), "CheckNo", TIndexOption::ixPrimary}};
}

// A check table without a TableVersion field.
inline void DefineChecks(TTable &table)
{
    using T = TFieldType;
    // Covers kinds the other tables lack, such as small integer, byte, blob, boolean and float.
    // Valid defaults to true, so a stored false can be told from an untouched field.
    table.FieldDefs() = {
        Def("CheckNo", T::ftInteger), Def("CheckIdx", T::ftSmallint),      Def("ExtractInfo", T::ftMemo),
        Def("Samples", T::ftBlob),    Def("Valid", T::ftBoolean, 0, true), Def("Gain", T::ftFloat),
        Def("Channel", T::ftByte),
    };
    // The key has two fields, so a CheckNo may repeat as long as its CheckIdx differs.
    table.IndexDefs() = {{QString(), "CheckNo;CheckIdx", TIndexOption::ixPrimary}};
}

// A session of its own with the alias "REDIVEDI" on a temporary folder; the connections'
// scratch files go below that folder too.
class DbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp makes gtest skip the test body, so no test runs without its
        // folder.
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir().mkpath(Folder()));
        session.SetAliasPath("REDIVEDI", Folder());
    }

    QString Folder() const { return m_dir.filePath("Redivedi"); }
    QString FilePath(const QString &name) const { return QDir(Folder()).filePath(name); }

    // Opens nothing, so it also serves for files that do not exist yet. The caller owns the table.
    std::unique_ptr<TTable> NewTable(const QString &name, const QString &alias = "REDIVEDI")
    {
        auto table = std::make_unique<TTable>(&session);
        table->SetDatabaseName(alias);
        table->SetTableName(name);
        return table;
    }

    void CreatePatients() { Create("PATIENTS.DB", DefinePatients); }
    void CreateExamins() { Create("EXAMINS.DB", DefineExamins); }
    void CreateChecks() { Create("Ruri.db", DefineChecks); }

    // The table object ends with this call; a test opens its own one on the file.
    void Create(const QString &name, void (*define)(TTable &))
    {
        auto table = NewTable(name);
        define(*table);
        table->CreateTable();
    }

    // Appends a patient and returns its PatNo.
    static int AddPatient(TTable &patients, const QString &name, const QString &firstName, double birthDate = 0)
    {
        patients.Append();
        patients.FieldByName("Name")->SetAsString(name);
        patients.FieldByName("CName")->SetAsString(firstName);
        // 0 stands for no birth date and leaves the field null.
        if (birthDate != 0) patients.FieldByName("BDate")->SetAsDateTime(birthDate);
        patients.Post();
        // Read after Post, because the number is not issued earlier.
        return patients.FieldByName("PatNo")->AsInteger();
    }

    // The values of one field over all rows, in cursor order.
    static QStringList Column(TDataSet &data, const QString &field)
    {
        QStringList values;
        // Moves the cursor and leaves it at the end. A modified row is posted by this move.
        data.First();
        while (!data.Eof()) {
            values << data.FieldByName(field)->AsString();
            data.Next();
        }
        return values;
    }

    // The order of the members matters: m_cache uses m_dir in its initializer, and the session,
    // declared last, is destroyed first, while the folder still exists.
    QTemporaryDir m_dir;
    TEnvGuard m_cache{"XDG_CACHE_HOME", QFile::encodeName(m_dir.filePath("cache"))};

public:
    TSession session;
};
