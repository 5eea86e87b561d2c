/*
 * Builds the field and index definitions of the test tables and reads columns back. The Define
 * functions only fill in the definitions of the table they are given; the caller creates the table
 * afterwards. TFolderTable opens an existing table through a session that it holds itself.
 */
#include "platform/testkit/db_tables.h"

TFieldDef Def(const char *name, TFieldType type, int size, QVariant defaultValue)
{
    TFieldDef def;
    def.Name = QString::fromLatin1(name);
    def.DataType = type;
    def.Size = size;
    def.Default = defaultValue;
    return def;
}

TFieldDef Labelled(TFieldDef def, const char *label, int width, bool hidden)
{
    def.DisplayLabel = QString::fromUtf8(label);
    def.DisplayWidth = width;
    def.Hidden = hidden;
    return def;
}

void DefinePatients(TTable &table)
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
    // The unnamed entry is the primary key. The others list their fields by rank, separated by
    // semicolons, so ByName sorts patients of equal Name by CName.
    table.IndexDefs() = {
        {QString(), "PatNo", TIndexOptions(TIndexOption::ixPrimary)},
        {"ByName", "Name;CName", {}},
        {"ByBDate", "BDate;Name;CName", {}},
    };
}

void DefineExamins(TTable &table)
{
    using T = TFieldType;
    // PatNo is a plain integer here, to be filled by the caller, while CheckNo is the field that
    // counts by itself.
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

void DefineChecks(TTable &table)
{
    using T = TFieldType;
    table.FieldDefs() = {
        Def("CheckNo", T::ftInteger), Def("CheckIdx", T::ftSmallint),      Def("ExtractInfo", T::ftMemo),
        Def("Samples", T::ftBlob),    Def("Valid", T::ftBoolean, 0, true), Def("Gain", T::ftFloat),
        Def("Channel", T::ftByte),
    };
    // The key spans both fields: a CheckNo may repeat as long as its CheckIdx differs.
    table.IndexDefs() = {{QString(), "CheckNo;CheckIdx", TIndexOption::ixPrimary}};
}

QStringList Column(TDataSet &data, const QString &field)
{
    QStringList values;
    // Starts at the first row wherever the cursor stood, and leaves it at the end, so a caller
    // that needs its row must go back to it. An empty table gives an empty list.
    data.First();
    while (!data.Eof()) {
        values << data.FieldByName(field)->AsString();
        data.Next();
    }
    return values;
}

// The table takes the address of the session, so m_session must stay declared before m_table: it
// is then built first and destroyed last.
TFolderTable::TFolderTable(const QString &folder, const QString &name, const QString &indexFieldNames)
    : m_table(&m_session)
{
    m_session.SetAliasPath(QStringLiteral("FOLDER"), folder);
    m_table.SetDatabaseName(QStringLiteral("FOLDER"));
    m_table.SetTableName(name);
    if (!indexFieldNames.isEmpty()) m_table.SetIndexFieldNames(indexFieldNames);
    m_table.Open();
}
