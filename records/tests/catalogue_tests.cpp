// The compiled-in table catalogue and the prototype database, on real table files.

#include "platform/db/db_error.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "platform/testkit/db_test.h"
#include "platform/testkit/files.h"
#include "records/catalogue/prototype_database.h"
#include "records/catalogue/table_catalogue.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QSet>

#include <gtest/gtest.h>

#include <memory>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using T = TFieldType;

// Checks the compiled-in table catalogue and the prototype folder built from it, working on real
// files in a temporary folder per test. Expected layouts are written out by hand in ExpectedTables
// and ScanFields, so a change in the catalogue has to be repeated here before the tests pass.
// Tests create tables or a prototype, open them through OpenTable on the fixture's session and
// compare what comes back. OpenTable points the one shared alias at the folder it is given, so an
// alias holds only until the next call. Snapshot is taken before and after calls that must not
// touch the disk.
class Catalogue : public DbSessionTest
{
protected:
    // A table of `folder` opened on a session of the test (alias "TEST").
    std::unique_ptr<TTable> OpenTable(const QString &folder, const QString &name, bool readOnly = false)
    {
        // Path and read-only flag have to be set before Open, since the table finds its folder
        // through the alias. Both are set on each call, so a read-only opening doesn't carry over
        // to the next table.
        session.SetAliasPath("TEST", folder);
        session.SetAliasReadOnly("TEST", readOnly);
        // The table keeps a pointer to the fixture's session, so it must not outlive the test
        // body; the callers hold it in a local or a temporary.
        auto table = std::make_unique<TTable>(&session);
        table->SetDatabaseName("TEST");
        table->SetTableName(name);
        table->Open();
        return table;
    }

    // Every file below `folder` with its size, time and a hash of its bytes.
    static QMap<QString, QString> Snapshot(const QString &folder)
    {
        // Keyed by relative path in a sorted map, so two snapshots compare equal whatever order
        // the directory iterator delivers the entries in.
        QMap<QString, QString> files;
        // Hidden and system entries and subfolders are included so that a leftover work file or
        // folder shows up as an extra key. The top folder itself is not an entry.
        QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QFileInfo info(path);
            // The time is there besides the hash to catch a file that was rewritten with the same
            // bytes; size and hash alone would not differ then.
            files[QDir(folder).relativeFilePath(path)] =
                QStringLiteral("%1 %2 %3")
                    .arg(info.size())
                    .arg(info.lastModified().toMSecsSinceEpoch())
                    .arg(QString::fromLatin1(
                        QCryptographicHash::hash(ReadBytes(path), QCryptographicHash::Sha1).toHex()));
        }
        return files;
    }
};

// What the tables hold, field by field in file order (name, kind, size), as the database and
// the record Parts give them; the sizes the Parts leave open are the catalogue's choice.
struct TExpectedField
{
    const char *Name;
    TFieldType Type;
    // Compared exactly with the size read back from the file, so 0 is an expectation too and does
    // not mean "any size".
    int Size;
};
// One table as it should look after creation. The order of both lists matters, because the test
// compares them position by position with what the opened table reports.
struct TExpectedTable
{
    const char *FileName;
    const char *Version; // "0": no TableVersion field
    std::vector<TExpectedField> Fields;
    // The primary index comes first and has an empty name; the fields of a compound key are
    // separated by semicolons.
    std::vector<TIndexDef> Indexes;
};

// Builds the field list of Scan.db in three steps, because the middle part repeats per channel: 23
// leading fields, 6 channels of 4 fields, then 24 trailing ones, 71 in all. The order of the steps
// is the file order.
std::vector<TExpectedField> ScanFields()
{
    std::vector<TExpectedField> f = {
        {"CheckNo", T::ftInteger, 0},
        {"ExtractInfo", T::ftMemo, 0},
        {"Version", T::ftString, 20},
        {"ChanCtrl", T::ftInteger, 0},
        {"Res", T::ftInteger, 0},
        {"CTime", T::ftFloat, 0},
        {"SyncFreq", T::ftFloat, 0},
        {"SPerV", T::ftInteger, 0},
        {"Mode", T::ftInteger, 0},
        {"StimDevice", T::ftSmallint, 0},
        {"FixRGB", T::ftBytes, 3},
        {"FixType", T::ftByte, 0},
        {"FixSize", T::ftByte, 0},
        {"FixPos", T::ftByte, 0},
        {"Distortion", T::ftFloat, 0},
        {"AverageCnt", T::ftInteger, 0},
        {"ArtifactLvl", T::ftInteger, 0},
        {"Electrode", T::ftInteger, 0},
        {"ElecDataStored", T::ftBoolean, 0},
        {"ElectrodeData", T::ftBlob, 0},
        {"ViewAngle", T::ftFloat, 0},
        {"BioStoreMode", T::ftSmallint, 0},
        {"Bio", T::ftBlob, 0},
    };
    // The names are spelled out as literals because TExpectedField keeps only the pointer; a name
    // put together at run time would need storage that outlives the list.
    static const char *const channels[6][4] = {
        {"C1VMax", "C1FLow", "C1FHigh", "C1Name"}, {"C2VMax", "C2FLow", "C2FHigh", "C2Name"},
        {"C3VMax", "C3FLow", "C3FHigh", "C3Name"}, {"C4VMax", "C4FLow", "C4FHigh", "C4Name"},
        {"C5VMax", "C5FLow", "C5FHigh", "C5Name"}, {"C6VMax", "C6FLow", "C6FHigh", "C6Name"},
    };
    // Adds the four fields of one channel together, so the list runs C1VMax, C1FLow, C1FHigh,
    // C1Name, C2VMax and so on, not all the VMax fields first.
    for (const auto &c : channels)
        f.insert(f.end(),
                 {{c[0], T::ftFloat, 0}, {c[1], T::ftFloat, 0}, {c[2], T::ftFloat, 0}, {c[3], T::ftString, 10}});
    f.insert(f.end(),
             {
                 {"RawPlots", T::ftBlob, 0},       {"AnalyseData", T::ftBlob, 0}, {"Plots", T::ftBlob, 0},
                 {"AnalyseMode", T::ftInteger, 0}, {"Filter50Cnt", T::ftByte, 0}, {"Filter100Cnt", T::ftByte, 0},
                 {"SmoothCnt", T::ftByte, 0},      {"Inverted", T::ftByte, 0},    {"PowerFreq", T::ftFloat, 0},
                 {"StimName", T::ftString, 18},    {"RepCount", T::ftByte, 0},    {"StimBlockLen", T::ftInteger, 0},
                 {"StimS0", T::ftInteger, 0},      {"StimS1", T::ftInteger, 0},   {"SrchSta", T::ftFloat, 0},
                 {"SrchSea", T::ftFloat, 0},       {"SrchStb", T::ftFloat, 0},    {"SrchSeb", T::ftFloat, 0},
                 {"SrchSd", T::ftFloat, 0},        {"SumCount", T::ftByte, 0},    {"SumData", T::ftBlob, 0},
                 {"SumPlots", T::ftBlob, 0},       {"SumMembers", T::ftBlob, 0},  {"TableVersion", T::ftString, 20},
             });
    return f;
}

// Returns a reference to a list built once, on the first call, so callers can loop over it
// repeatedly and keep pointers into it.
const std::vector<TExpectedTable> &ExpectedTables()
{
    // Marks the primary index in the lists below; the {} of the other entries means no options at
    // all.
    const TIndexOptions primary = TIndexOption::ixPrimary;
    static const std::vector<TExpectedTable> tables = {
        {"PATIENTS.DB",
         "1.6",
         {{"PatNo", T::ftAutoInc, 0},
          {"LastCheck", T::ftDateTime, 0},
          {"Name", T::ftString, 40},
          {"CName", T::ftString, 40},
          {"BDate", T::ftDate, 0},
          {"Sex", T::ftString, 1},
          {"PatKey", T::ftString, 40},
          {"Assurance", T::ftString, 40},
          {"Notice", T::ftMemo, 80},
          {"FirstCheck", T::ftDate, 0},
          {"Version", T::ftString, 20},
          {"TableVersion", T::ftString, 20}},
         {{"", "PatNo", primary},
          {"ByBDate", "BDate;Name;CName", {}},
          {"ByLastCheck", "LastCheck", {}},
          {"ByName", "Name;CName", {}},
          {"ByPatKey", "PatKey;Name;CName", {}}}},
        {"EXAMINS.DB",
         "1.6",
         {{"PatNo", T::ftInteger, 0},
          {"CheckNo", T::ftAutoInc, 0},
          {"LastCheck", T::ftDateTime, 0},
          {"CheckType", T::ftString, 10},
          {"CreationDate", T::ftDateTime, 0},
          {"ChangeDate", T::ftDateTime, 0},
          {"DevDescr", T::ftBytes, 128},
          {"Comment", T::ftMemo, 128},
          {"Clinic", T::ftString, 128},
          {"Operator", T::ftString, 128},
          {"Diagnosis", T::ftMemo, 128},
          {"Version", T::ftString, 20},
          {"TableVersion", T::ftString, 20}},
         {{"", "CheckNo", primary}, {"ByPatNo", "PatNo;CreationDate", {}}}},
        {"picts.db",
         "0",
         {{"PatNo", T::ftInteger, 0},
          {"PNum", T::ftAutoInc, 0},
          {"Checkno", T::ftInteger, 0},
          {"Eye", T::ftString, 1},
          {"Path", T::ftString, 100},
          {"Desc", T::ftString, 30},
          {"Date", T::ftDate, 0}},
         {{"", "PatNo;PNum", primary}, {"ByCheck", "PatNo;Checkno;PNum", {}}}},
        {"rplots.db",
         "0",
         {{"progr", T::ftString, 10},
          {"rpkey", T::ftString, 10},
          {"descr", T::ftString, 30},
          {"sacnt", T::ftInteger, 0},
          {"pleng", T::ftFloat, 0},
          {"pblob", T::ftBlob, 0},
          {"vpdat", T::ftMemo, 0}},
         {{"", "progr;rpkey", primary}}},
        {"Ruri.db",
         "1.6",
         {{"CheckNo", T::ftInteger, 0},
          {"CheckIdx", T::ftInteger, 0},
          {"ExtractInfo", T::ftMemo, 0},
          {"ProgFile", T::ftString, 128},
          {"Program", T::ftBlob, 0},
          {"Controls", T::ftBlob, 0},
          {"PlotLen", T::ftInteger, 0},
          {"Plots", T::ftBlob, 0},
          {"PlotCount", T::ftInteger, 0},
          {"Values", T::ftBlob, 0},
          {"Averages", T::ftInteger, 0},
          {"Artifacts", T::ftBytes, 64},
          {"TableVersion", T::ftString, 20}},
         {{"", "CheckNo;CheckIdx", primary}}},
        {"Scan.db", "1.6", ScanFields(), {{"", "CheckNo", primary}}},
        {"rtcm.db",
         "1.6",
         {{"CheckNo", T::ftInteger, 0},
          {"CheckIdx", T::ftInteger, 0},
          {"ExtractInfo", T::ftMemo, 0},
          {"Data", T::ftBlob, 0},
          {"Version", T::ftString, 20},
          {"TableVersion", T::ftString, 20}},
         {{"", "CheckNo;CheckIdx", primary}}},
        {"normals.db",
         "0",
         {{"recd", T::ftAutoInc, 0},
          {"ID", T::ftString, 40},
          {"Res", T::ftInteger, 0},
          {"StimType", T::ftInteger, 0},
          {"StimDev", T::ftInteger, 0},
          {"ViewAngle", T::ftFloat, 0},
          {"Distortion", T::ftFloat, 0},
          {"Channel", T::ftString, 2},
          {"ValDef", T::ftInteger, 0},
          {"ValType", T::ftInteger, 0},
          {"ValUnit", T::ftString, 10},
          {"Sex", T::ftString, 1},
          {"AgeLow", T::ftInteger, 0},
          {"AgeHigh", T::ftInteger, 0},
          {"FreeKey", T::ftString, 100},
          {"Data", T::ftBlob, 0}},
         {{"", "recd", primary}}},
    };
    return tables;
}

// A value of the field's kind that survives the round trip through the file unchanged.
QVariant SampleValue(const TFieldDef &def, int row)
{
    switch (def.DataType) {
    // 100000 does not fit in 16 bits, so a field stored too narrow would not read back the same.
    case T::ftInteger: return qlonglong(100000 + row);
    case T::ftSmallint: return qlonglong(26504); // the chunk-stream mark of the scan rows
    // 200 and 201 lie above 127, so a byte that is read back as signed would turn negative and
    // fail the comparison.
    case T::ftByte: return qlonglong(200 + row);
    case T::ftBoolean: return qlonglong(1);
    case T::ftFloat: return 0.015 + row;
    case T::ftDate: return 44260.0;
    case T::ftDateTime: return 44260.5875;
    // Cut to the field size, so a field of 10 gets "Ä0xyzabcde" in row 0 and one of 1 gets just
    // "Ä". The umlaut checks the character conversion. From size 2 on the row number is kept,
    // which makes string keys differ.
    case T::ftString: return QString(QStringLiteral("Ä%1xyzabcdefghijklmnopqrstuvwxyz").arg(row)).left(def.Size);
    case T::ftMemo: return QStringLiteral("Line 1\r\nZeile 2 mit Umlauten äöü %1").arg(row);
    // The length 8 is given explicitly because the data starts with a zero byte; taken as a C
    // string it would be empty. With the row number appended, each blob is 9 bytes long.
    case T::ftBlob: return QByteArray("\x00\x01\xff blob", 8) + QByteArray::number(row);
    // Fills the field to its full size, so no padding comes into the comparison: 64 times 0x5a for
    // a field of 64 in row 0, 0x5b in row 1.
    case T::ftBytes: return QByteArray(def.Size, char(0x5a + row));
    // Reached for auto-increment fields, among others; the round-trip test skips those before it
    // asks for a value.
    default: return QVariant();
    }
}

TEST_F(Catalogue, ListsEveryTableOnceAndFindsThemIgnoringCase)
{
    QStringList names;
    for (const TCatalogueTable &table : CatalogueTables())
        names << table.FileName;
    // The list comparison checks the order as well as the names, and a table entered twice would
    // make the list longer.
    EXPECT_EQ(names, QStringList({"PATIENTS.DB", "EXAMINS.DB", "picts.db", "rplots.db", "Ruri.db", "Scan.db", "rtcm.db",
                                  "normals.db"}));

    // Pairs of the name asked for and the spelling that should be found. The unknown ones cover a
    // name without its extension, an empty one, and one with a path in front: a lookup takes bare
    // file names only.
    const struct
    {
        const char *Asked;
        const char *Found; // nullptr: unknown
    } cases[] = {
        {"PATIENTS.DB", "PATIENTS.DB"}, {"patients.db", "PATIENTS.DB"},
        {"Examins.Db", "EXAMINS.DB"},   {"RURI.DB", "Ruri.db"},
        {"scan.DB", "Scan.db"},         {"RTCM.db", "rtcm.db"},
        {"picts.DB", "picts.db"},       {"CHECK.DB", nullptr},
        {"PATIENTS", nullptr},          {"", nullptr},
        {"../PATIENTS.DB", nullptr},
    };
    for (const auto &c : cases) {
        const TCatalogueTable *table = FindCatalogueTable(QString::fromLatin1(c.Asked));
        if (!c.Found) {
            EXPECT_EQ(table, nullptr) << c.Asked;
        } else {
            // An ASSERT, because the next line dereferences the pointer.
            ASSERT_NE(table, nullptr) << c.Asked;
            // The entry carries the catalogue's own spelling, not the one asked for: "RURI.DB"
            // gives "Ruri.db".
            EXPECT_EQ(table->FileName, QString::fromLatin1(c.Found));
        }
    }
}

TEST_F(Catalogue, EveryTableIsCreatedWithItsFieldsIndexesAndVersion)
{
    // Without this check, a table added to the catalogue but not to the expected list would go
    // untested, as the loop runs over the expected list.
    ASSERT_EQ(size_t(CatalogueTables().size()), ExpectedTables().size());
    for (const TExpectedTable &expected : ExpectedTables()) {
        SCOPED_TRACE(expected.FileName);
        const QString name = QString::fromLatin1(expected.FileName);
        CreateCatalogueTable(m_dir.path(), name);
        ASSERT_TRUE(QFileInfo::exists(Path(name)));

        auto table = OpenTable(m_dir.path(), name);
        const TFieldDefs &defs = table->FieldDefs();
        // Has to stop the test on a mismatch, since the loop below uses one index for both lists
        // and would run past the end of the shorter one.
        ASSERT_EQ(size_t(defs.size()), expected.Fields.size());
        for (int i = 0; i < defs.size(); ++i) {
            EXPECT_EQ(defs[i].Name, QString::fromLatin1(expected.Fields[i].Name));
            EXPECT_EQ(defs[i].DataType, expected.Fields[i].Type) << expected.Fields[i].Name;
            EXPECT_EQ(defs[i].Size, expected.Fields[i].Size) << expected.Fields[i].Name;
        }
        // Reads the index definitions of the opened table; it has to come before IndexDefs is
        // looked at.
        table->UpdateIndexDefs();
        const TIndexDefs &indexes = table->IndexDefs();
        ASSERT_EQ(size_t(indexes.size()), expected.Indexes.size());
        for (int i = 0; i < indexes.size(); ++i) {
            EXPECT_EQ(indexes[i].Name, expected.Indexes[i].Name);
            EXPECT_EQ(indexes[i].Fields, expected.Indexes[i].Fields);
            // Only the primary flag is compared. Other index options may differ from the expected
            // entry without failing here.
            EXPECT_EQ(indexes[i].Options.testFlag(TIndexOption::ixPrimary),
                      expected.Indexes[i].Options.testFlag(TIndexOption::ixPrimary));
        }
        // Tables without a TableVersion field are expected to report "0", the others the default
        // version that the catalogue gives them.
        EXPECT_EQ(table->TableVersion(), QString::fromLatin1(expected.Version));
    }
}

TEST_F(Catalogue, LabelsWidthsAndHiddenFieldsReachTheFile)
{
    CreateCatalogueTable(m_dir.path(), "PATIENTS.DB");
    CreateCatalogueTable(m_dir.path(), "EXAMINS.DB");
    // A Width of 0 means the width is not checked, as for CheckType, which is visible but has no
    // width expected here.
    const struct
    {
        const char *Table, *Field, *Label;
        int Width;
        bool Visible;
    } cases[] = {
        {"PATIENTS.DB", "PatNo", "PatNo", 0, false},
        {"PATIENTS.DB", "Name", "Name", 23, true},
        {"PATIENTS.DB", "CName", "First Name", 23, true},
        {"PATIENTS.DB", "BDate", "Date of Birth", 10, true},
        {"PATIENTS.DB", "Sex", "Sex", 4, true},
        {"PATIENTS.DB", "PatKey", "ID - Number", 16, true},
        {"PATIENTS.DB", "Assurance", "Insurance", 16, true},
        {"PATIENTS.DB", "Notice", "Diagnosis", 0, false},
        {"PATIENTS.DB", "FirstCheck", "First Check", 0, false},
        {"PATIENTS.DB", "TableVersion", "TableVersion", 0, false},
        {"EXAMINS.DB", "CheckType", "Checktype", 0, true},
        {"EXAMINS.DB", "CreationDate", "Date of Creation", 20, true},
        {"EXAMINS.DB", "ChangeDate", "Date of Modification", 20, true},
        {"EXAMINS.DB", "Clinic", "Hospital", 23, true},
        {"EXAMINS.DB", "Operator", "Operator", 22, true},
        {"EXAMINS.DB", "DevDescr", "DevDescr", 0, false},
    };
    // The table is opened anew for each case, so labels, widths and visibility come from the
    // stored table and not from the object that created it.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Table) + " " + c.Field);
        auto table = OpenTable(m_dir.path(), c.Table);
        const TField *field = table->FieldByName(c.Field);
        EXPECT_EQ(field->DisplayLabel(), QString::fromLatin1(c.Label));
        if (c.Width) {
            EXPECT_EQ(field->DisplayWidth(), c.Width);
        }
        EXPECT_EQ(field->Visible(), c.Visible);
    }

    // The fields the pictures and the typical curves cannot go without.
    CreateCatalogueTable(m_dir.path(), "picts.db");
    CreateCatalogueTable(m_dir.path(), "rplots.db");
    auto picts = OpenTable(m_dir.path(), "picts.db");
    EXPECT_TRUE(picts->FieldByName("PatNo")->Required());
    EXPECT_FALSE(picts->FieldByName("Checkno")->Required());
    auto plots = OpenTable(m_dir.path(), "rplots.db");
    EXPECT_TRUE(plots->FieldByName("progr")->Required());
    EXPECT_TRUE(plots->FieldByName("rpkey")->Required());
    EXPECT_FALSE(plots->FieldByName("descr")->Required());
}

TEST_F(Catalogue, RowsOfEveryFieldKindPostAndReadBack)
{
    for (const TCatalogueTable &entry : CatalogueTables()) {
        SCOPED_TRACE(entry.FileName.toStdString());
        CreateCatalogueTable(m_dir.path(), entry.FileName);
        // Values per row and field as the field object held them just before Post. The same index
        // i is used for writing and reading back, so each row needs an entry for each field.
        std::vector<std::vector<QVariant>> written;
        {
            // The inner block destroys the writing table before the file is opened again, so the
            // values compared below can't come from its buffers.
            auto table = OpenTable(m_dir.path(), entry.FileName);
            for (int row = 0; row < 2; ++row) {
                table->Append();
                std::vector<QVariant> values;
                for (int i = 0; i < table->FieldCount(); ++i) {
                    TField *field = table->Fields(i);
                    // These two are left for the table to fill. The empty value put in their place
                    // keeps the later entries lined up with their field numbers.
                    if (field->DataType() == T::ftAutoInc || field->FieldName() == QLatin1String("TableVersion")) {
                        values.emplace_back();
                        continue;
                    }
                    // Key fields differ between the two rows by the row number.
                    QVariant value = SampleValue(entry.Fields[i], row);
                    field->SetValue(value);
                    // Stores what the field made of the value, not the sample itself. The
                    // comparison below therefore tests the way through the file and leaves out
                    // conversions done by SetValue.
                    values.push_back(field->Value());
                }
                table->Post();
                written.push_back(values);
            }
        }
        auto table = OpenTable(m_dir.path(), entry.FileName);
        ASSERT_EQ(table->RecordCount(), 2);
        // An empty name selects the primary index. Integer keys are 100000 and 100001, string keys
        // start with "Ä0" and "Ä1", and counters run 1, 2, so the reading order matches the
        // writing order.
        table->SetIndexName(QString()); // primary order: the key values of row 0 sort first
        table->First();
        for (int row = 0; row < 2; ++row, table->Next()) {
            for (int i = 0; i < table->FieldCount(); ++i) {
                const TField *field = table->Fields(i);
                if (field->DataType() == T::ftAutoInc) {
                    // The table is new, so its counter starts at 1: row 0 gets 1 and row 1 gets 2.
                    EXPECT_EQ(field->AsInteger(), row + 1) << field->FieldName().toStdString();
                } else if (field->FieldName() == QLatin1String("TableVersion")) {
                    EXPECT_EQ(field->AsString(), "1.6"); // the default Append put in
                } else {
                    EXPECT_EQ(field->Value(), written[row][i]) << field->FieldName().toStdString();
                    // Checked as well as the value, so that a pair of nulls, one written and one
                    // read, doesn't count as a successful round trip.
                    EXPECT_FALSE(field->IsNull()) << field->FieldName().toStdString();
                }
            }
        }
    }
}

TEST_F(Catalogue, CreatingOverAnExistingTableThrowsAndLeavesItAlone)
{
    CreateCatalogueTable(m_dir.path(), "PATIENTS.DB");
    {
        auto patients = OpenTable(m_dir.path(), "PATIENTS.DB");
        patients->Append();
        patients->FieldByName("Name")->SetAsString("Müller");
        patients->Post();
    }
    // Taken only after the block above has closed the table, so that nothing still being written
    // can change the files between the two snapshots.
    const auto before = Snapshot(m_dir.path());
    EXPECT_THROW(CreateCatalogueTable(m_dir.path(), "PATIENTS.DB"), EDatabaseError);
    // On a file system that tells case apart no file of this spelling exists, so the refusal has
    // to come from a comparison that ignores case.
    EXPECT_THROW(CreateCatalogueTable(m_dir.path(), "patients.db"), EDatabaseError);
    EXPECT_EQ(Snapshot(m_dir.path()), before);
    auto patients = OpenTable(m_dir.path(), "PATIENTS.DB");
    EXPECT_EQ(Column(*patients, "Name"), QStringList({"Müller"}));

    // A file of another spelling counts as the table too; so does one that is no table.
    patients->Close();
    WriteBytes(Path("ruri.DB"), "not a table");
    EXPECT_THROW(CreateCatalogueTable(m_dir.path(), "Ruri.db"), EDatabaseError);
    // The refused call must neither replace the foreign file nor put a second one beside it under
    // the catalogue's spelling; this line and the next check one each.
    EXPECT_EQ(ReadBytes(Path("ruri.DB")), QByteArray("not a table"));
    EXPECT_FALSE(QFileInfo::exists(Path("Ruri.db")));
}

TEST_F(Catalogue, UnknownNamesAndMissingFoldersMakeNoFile)
{
    const auto before = Snapshot(m_dir.path());
    // An unknown name, an empty one and two with a path. The last two name a real table behind the
    // path, so a check of the final part alone would let them through and write outside the folder
    // or into a subfolder.
    for (const char *name : {"CHECK.DB", "", "../PATIENTS.DB", "sub/PATIENTS.DB"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(CreateCatalogueTable(m_dir.path(), QString::fromLatin1(name)), EDatabaseError);
    }
    // The name is valid here and only the folder is wrong: creating a table does not create its
    // folder, unlike building the prototype.
    EXPECT_THROW(CreateCatalogueTable(Path("missing"), "PATIENTS.DB"), EDatabaseError);
    EXPECT_EQ(Snapshot(m_dir.path()), before);
    EXPECT_FALSE(QFileInfo::exists(Path("missing")));
}

// The examination types of the prototype, one examination row each. They spread over the check
// tables as one in Scan.db, one in Ruri.db and five in rtcm.db, which gives the record counts 1, 1
// and 5 expected below.
const char *const kCheckTypes[] = {"SCAN", "RURI", "EMG", "NYS", "EOG", "IOM", "CS"};

TEST_F(Catalogue, PrototypeHoldsTheReferenceRows)
{
    const QString folder = Path("data/Redivedi.pro"); // the parent is made as well
    // Filled beforehand to show that a successful call clears the text; otherwise a caller could
    // report an old message.
    QString error = "stale";
    ASSERT_TRUE(EnsurePrototypeDatabase(folder, &error));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();

    for (const TCatalogueTable &table : CatalogueTables())
        EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(table.FileName))) << table.FileName.toStdString();
    // Nothing but the tables: no build folder, no journal beside them.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(),
              CatalogueTables().size());
    // The parent is looked at too, because a work folder left behind by the build could lie beside
    // the prototype instead of in it.
    EXPECT_EQ(QDir(Path("data")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({"Redivedi.pro"}));

    // Read-only, as the transfers open the prototype.
    auto patients = OpenTable(folder, "PATIENTS.DB", true);
    ASSERT_EQ(patients->RecordCount(), 1);
    // Searched in lower case while the stored name is in capitals, so the search must honour the
    // option to ignore case. It also puts the table on the row that the next lines read.
    ASSERT_TRUE(patients->Locate("Name", {"prototype"}, TLocateOption::loCaseInsensitive));
    EXPECT_EQ(patients->FieldByName("Name")->AsString(), "PROTOTYPE");
    const int patNo = patients->FieldByName("PatNo")->AsInteger();
    EXPECT_GT(patNo, 0);
    EXPECT_EQ(patients->TableVersion(), "1.6");

    auto examins = OpenTable(folder, "EXAMINS.DB", true);
    EXPECT_EQ(examins->RecordCount(), 7);
    auto scan = OpenTable(folder, "Scan.db", true);
    auto ruri = OpenTable(folder, "Ruri.db", true);
    auto rtcm = OpenTable(folder, "rtcm.db", true);
    EXPECT_EQ(scan->RecordCount(), 1);
    EXPECT_EQ(ruri->RecordCount(), 1);
    EXPECT_EQ(rtcm->RecordCount(), 5);
    // Maps each type to the table that holds its rows. The pointers are borrowed from the
    // unique_ptrs above, which stay alive until the end of the test; five types share rtcm.
    const QMap<QString, TTable *> checkTables = {{"SCAN", scan.get()}, {"RURI", ruri.get()}, {"EMG", rtcm.get()},
                                                 {"NYS", rtcm.get()},  {"EOG", rtcm.get()},  {"IOM", rtcm.get()},
                                                 {"CS", rtcm.get()}};
    // Collects the check numbers to show that no two examinations share one; a duplicate would
    // leave the set smaller than 7.
    QSet<int> checkNos;
    for (const char *type : kCheckTypes) {
        SCOPED_TRACE(type);
        // Stops on failure, because the lines after it read the current row and would otherwise
        // check some other examination.
        ASSERT_TRUE(
            examins->Locate("CheckType", {QString::fromLatin1(type).toLower()}, TLocateOption::loCaseInsensitive));
        EXPECT_EQ(examins->FieldByName("CheckType")->AsString(), QString::fromLatin1(type));
        EXPECT_EQ(examins->FieldByName("PatNo")->AsInteger(), patNo);
        const int checkNo = examins->FieldByName("CheckNo")->AsInteger();
        checkNos.insert(checkNo);
        TTable *checks = checkTables.value(QString::fromLatin1(type));
        // Scan.db has no CheckIdx field and is keyed by CheckNo alone; the other check tables are
        // keyed by both, so the step is part of the search.
        if (checks->FindField("CheckIdx")) {
            // Where the database module opens a check: step 1 of the examination.
            EXPECT_TRUE(checks->Locate("CheckNo;CheckIdx", {checkNo, 1}));
        } else {
            EXPECT_TRUE(checks->Locate("CheckNo", {checkNo}));
        }
        EXPECT_EQ(checks->TableVersion(), "1.6");
    }
    EXPECT_EQ(checkNos.size(), 7);
    for (const char *empty : {"picts.db", "rplots.db", "normals.db"})
        EXPECT_EQ(OpenTable(folder, empty, true)->RecordCount(), 0) << empty;
}

TEST_F(Catalogue, PrototypeIsNeverRebuiltNorAddedTo)
{
    const QString folder = Path("Redivedi.pro");
    ASSERT_TRUE(EnsurePrototypeDatabase(folder));
    // Covers the whole test folder, so the second call is also caught if it leaves something
    // beside the prototype. The file times in it show a rebuild that would produce the same bytes.
    const auto built = Snapshot(m_dir.path());
    EXPECT_TRUE(EnsurePrototypeDatabase(folder));
    EXPECT_EQ(Snapshot(m_dir.path()), built);

    // A prototype with tables missing, or holding other rows, stays as it is.
    const QString other = Path("other/Redivedi.pro");
    ASSERT_TRUE(QDir().mkpath(other));
    CreateCatalogueTable(other, "PATIENTS.DB");
    WriteBytes(QDir(other).filePath("notes.txt"), "kept");
    const auto before = Snapshot(Path("other"));
    // Counts as a success although seven tables and the reference rows are absent: a folder that
    // already holds something is accepted as it stands and not completed.
    EXPECT_TRUE(EnsurePrototypeDatabase(other));
    EXPECT_EQ(Snapshot(Path("other")), before);
    EXPECT_EQ(OpenTable(other, "PATIENTS.DB")->RecordCount(), 0);
}

TEST_F(Catalogue, EmptyPrototypeFolderIsFilledAndFailuresLeaveNothing)
{
    const QString empty = Path("empty/Redivedi.pro");
    // The folder exists but holds nothing, which is the one case where an existing folder is still
    // filled.
    ASSERT_TRUE(QDir().mkpath(empty));
    ASSERT_TRUE(EnsurePrototypeDatabase(empty));
    EXPECT_EQ(OpenTable(empty, "EXAMINS.DB")->RecordCount(), 7);

    // The name is taken by a file.
    WriteBytes(Path("Redivedi.pro"), "a file");
    QString error;
    // A plain file under the wanted name is reported as a failure with a message and is neither
    // removed nor overwritten.
    EXPECT_FALSE(EnsurePrototypeDatabase(Path("Redivedi.pro"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadBytes(Path("Redivedi.pro")), QByteArray("a file"));

    // A parent that is a file: nothing can be made.
    EXPECT_FALSE(EnsurePrototypeDatabase(Path("Redivedi.pro/sub/Redivedi.pro"), &error));
    EXPECT_FALSE(error.isEmpty());
    // An empty folder name has to fail as well and must not be taken for the current directory.
    EXPECT_FALSE(EnsurePrototypeDatabase(QString(), &error));
}

TEST_F(Catalogue, PrototypeInAReadOnlyFolderFailsWithoutLeftovers)
{
    const QString parent = Path("locked");
    ASSERT_TRUE(QDir().mkpath(parent));
    // Giving up root by setuid can't be undone within the process, so a child does it. The test
    // process keeps its rights and can still inspect and clean up the folder.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Unprivileged, the folder that only its owner (root) may write to refuses the build.
        SetFileMode(m_dir.path(), 0755);
        // Both modes are set while the child is still the owner. 0755 lets other users enter and
        // read the folders but not write, so the build fails at writing and not at reaching the
        // path.
        SetFileMode(parent, 0755);
        // Changing to another user needs root; where that is refused, the child ends with code 3
        // and the test fails instead of building with the wrong rights.
        if (setuid(65534) != 0) _exit(3);
        QString error;
        const bool built = EnsurePrototypeDatabase(QDir(parent).filePath("Redivedi.pro"), &error);
        // Exit codes: 0 for the expected failure with a message, 1 if the prototype was built, 2
        // for a failure without a message. _exit skips exit handlers and destructors, so the child
        // doesn't run the test framework's or the fixture's cleanup a second time.
        _exit(built ? 1 : (error.isEmpty() ? 2 : 0));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit code is only meaningful after a normal end; a child killed by a signal stops the
    // test here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Checked from the parent process, hidden entries included, so that a half-made work folder
    // would be found as well.
    EXPECT_TRUE(QDir(parent).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

} // namespace
