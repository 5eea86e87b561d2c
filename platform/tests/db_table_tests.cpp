/*
 * Runs the table layer against real SQLite files: creating and opening tables, storing and reading
 * values, cursor movement, events, calculated fields, searches, read-only access and indexes. Each
 * test starts on a fresh temporary folder and creates the tables it needs, so none depends on rows
 * left by another. Values go in through field objects between Append or Edit and Post, and come
 * back through the same table, a reopened one or a second object, which tells buffered values from
 * stored ones. Expected failures go through ErrorOf where the message matters and through
 * EXPECT_THROW where the exception type is enough.
 */
#include "platform/testkit/db_test.h"
#include "platform/testkit/files.h"

#include "platform/db/db_error.h"
#include "platform/delphi/datetime.h"

#include <QFile>

namespace {
// Returns the message of the EDatabaseError the action raises, or a null string if it finishes
// normally. Other exception types are not caught here and fail the calling test.
QString ErrorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const EDatabaseError &error) {
        return error.Message();
    }
    return QString();
}
} // namespace

using DbTable = DbTest;

TEST_F(DbTable, CreateTableMakesTheFileWithItsDefinitionsAndNeverReplacesOne)
{
    CreatePatients();
    ASSERT_TRUE(QFile::exists(FilePath("PATIENTS.DB")));
    // Hidden files are listed too, so a leftover dot file would show up as well as a journal named
    // after the table file.
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"PATIENTS.DB"}); // no side files

    auto patients = NewTable("patients.db"); // found whatever the case
    patients->Open();
    EXPECT_EQ(patients->FieldNames(), (QStringList{"PatNo", "LastCheck", "Name", "CName", "BDate", "Sex", "PatKey",
                                                   "Notice", "Version", "TableVersion"}));
    // The lookup ignores case: "patno" finds the field defined as "PatNo".
    const TField *patNo = patients->FieldByName("patno");
    EXPECT_EQ(patNo->DataType(), TFieldType::ftAutoInc);
    EXPECT_TRUE(patNo->ReadOnly());
    EXPECT_FALSE(patNo->Visible());
    const TField *cname = patients->FieldByName("CName");
    EXPECT_EQ(cname->DataType(), TFieldType::ftString);
    // Size limits the stored text to 40 characters, while the display width of 23 is a separate
    // figure for showing it.
    EXPECT_EQ(cname->Size(), 40);
    EXPECT_EQ(cname->DisplayLabel(), "First Name");
    EXPECT_EQ(cname->DisplayWidth(), 23);
    EXPECT_EQ(patients->FieldByName("Name")->DisplayLabel(), "Name"); // no label: the name
    EXPECT_EQ(patients->FieldByName("BDate")->DataType(), TFieldType::ftDate);
    EXPECT_EQ(patients->FieldByName("Notice")->DataType(), TFieldType::ftMemo);
    EXPECT_EQ(patients->FieldByName("Sex")->DefaultValue(), QVariant("M"));
    // The primary index comes first and has an empty name, so position 2 in IndexDefs is ByBDate.
    EXPECT_EQ(patients->GetIndexNames(), (QStringList{"", "ByName", "ByBDate"}));
    EXPECT_EQ(patients->IndexDefs()[2].Fields, "BDate;Name;CName");
    AddPatient(*patients, "Keep", "Me");
    patients->Close();

    // The row added above is the witness: CreateTable on the existing file must raise an error
    // that names the file, and the count of 1 afterwards shows that the file was neither replaced
    // nor emptied.
    auto again = NewTable("PATIENTS.DB");
    DefinePatients(*again);
    const QString error = ErrorOf([&] { again->CreateTable(); });
    EXPECT_TRUE(error.contains("PATIENTS.DB")) << error.toStdString();
    again->Open();
    EXPECT_EQ(again->RecordCount(), 1);
}

TEST_F(DbTable, OpeningAMissingTableFailsAndNeverMakesAFile)
{
    // This object is kept and opened again at the end of the test, so a failed Open must leave it
    // inactive but usable.
    auto missing = NewTable("EXAMINS.DB");
    const QString error = ErrorOf([&] { missing->Open(); });
    EXPECT_TRUE(error.contains("EXAMINS.DB")) << error.toStdString();
    EXPECT_TRUE(error.contains(Folder())) << error.toStdString();
    EXPECT_FALSE(missing->Active());
    EXPECT_FALSE(missing->Exists());
    // SQLite by default creates a missing database file when it opens one, so the empty listing
    // shows that this does not happen here.
    EXPECT_TRUE(QDir(Folder()).entryList(QDir::Files | QDir::Hidden).isEmpty());

    // Nor in a folder that does not exist, nor on an unknown alias.
    session.SetAliasPath("REDIVEDI_CPY", m_dir.filePath("Redivedi.cpy"));
    // The alias is known but its folder was never made. Open has to fail without creating the
    // folder.
    EXPECT_FALSE(ErrorOf([&] { NewTable("PATIENTS.DB", "REDIVEDI_CPY")->Open(); }).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath("Redivedi.cpy")));
    EXPECT_TRUE(ErrorOf([&] { NewTable("PATIENTS.DB", "NOWHERE")->Open(); }).contains("NOWHERE"));

    // A file that holds another table is no table of that name.
    CreatePatients();
    // The copy has the right file name but holds the table "patients". The error speaks of
    // "examins", the lower-case file name without its extension, which is the table expected
    // inside.
    QFile::copy(FilePath("PATIENTS.DB"), FilePath("EXAMINS.DB"));
    EXPECT_TRUE(ErrorOf([&] { missing->Open(); }).contains("examins"));
}

TEST_F(DbTable, PostedValuesOfEveryKindReadBackExactly)
{
    CreatePatients();
    CreateChecks();
    const TDateTime birth = EncodeDate(1961, 3, 7);
    // The extra 1e-9 of a day is about 0.086 milliseconds. Storage that rounds to whole
    // milliseconds would lose it and fail the exact comparison below.
    const TDateTime seen = EncodeDate(2021, 3, 5) + EncodeTime(14, 7, 31, 123) + 1e-9;
    // The length is given because the data starts with a zero byte; without it the constructor
    // would stop there and yield an empty array.
    const QByteArray samples("\x00\x01\xfe\xff\x00", 5);
    {
        // The block destroys this table after Post, so the checks that follow read through a new
        // object and not from this one's buffer.
        auto patients = NewTable("PATIENTS.DB");
        patients->Open();
        patients->Append();
        // Defaults of the field definitions.
        EXPECT_EQ(patients->FieldByName("Sex")->AsString(), "M");
        EXPECT_EQ(patients->FieldByName("TableVersion")->AsString(), "1.6");
        // The number is not issued on Append but by Post, after which the field holds it at once.
        EXPECT_TRUE(patients->FieldByName("PatNo")->IsNull());
        // The text has 45 + 4 = 49 characters. The first 40 are kept, so the stored value is
        // nothing but x.
        patients->FieldByName("Name")->SetAsString(QString(45, 'x') + "tail"); // cut to 40
        patients->FieldByName("CName")->SetAsString("Anna");
        patients->FieldByName("BDate")->SetAsDateTime(birth + 0.75); // a date keeps its day only
        patients->FieldByName("LastCheck")->SetAsDateTime(seen);
        patients->FieldByName("Notice")->SetAsString("line 1\r\nline 2");
        patients->Post();
        EXPECT_EQ(patients->FieldByName("PatNo")->AsInteger(), 1);
    }
    auto patients = NewTable("PATIENTS.DB");
    patients->Open();
    ASSERT_EQ(patients->RecordCount(), 1);
    EXPECT_EQ(patients->FieldByName("Name")->AsString(), QString(40, 'x'));
    EXPECT_EQ(patients->FieldByName("BDate")->AsDateTime(), birth);
    EXPECT_EQ(patients->FieldByName("LastCheck")->AsDateTime(), seen);
    EXPECT_EQ(patients->FieldByName("Notice")->AsString(), "line 1\r\nline 2");
    EXPECT_TRUE(patients->FieldByName("PatKey")->IsNull());
    // A null field reads as empty text, so only IsNull tells that nothing is stored.
    EXPECT_EQ(patients->FieldByName("PatKey")->AsString(), "");
    // The search compares the full value, fraction included, so it also shows that a date-time
    // parameter is converted in the same way as a stored one.
    EXPECT_TRUE(patients->Locate("LastCheck", {seen}));

    auto checks = NewTable("Ruri.db");
    checks->Open();
    checks->Append();
    EXPECT_TRUE(checks->FieldByName("Valid")->AsBoolean());
    checks->FieldByName("CheckNo")->SetAsInteger(7);
    // The lowest value a 16-bit signed field can hold.
    checks->FieldByName("CheckIdx")->SetAsInteger(-32768);
    checks->FieldByName("Samples")->SetAsBlob(samples);
    checks->FieldByName("Valid")->SetAsBoolean(false);
    // 0.1 has no exact binary form, so the equality below holds only if the same double comes
    // back, without a detour through rounded text.
    checks->FieldByName("Gain")->SetAsFloat(0.1);
    // Text is converted to the kind of the field: "255" becomes the number 255, the highest value
    // of a byte.
    checks->FieldByName("Channel")->SetAsString("255");
    checks->FieldByName("ExtractInfo")->SetAsString(""); // empty text is an empty field
    checks->Post();
    // Closing and opening again makes the checks below read the stored row and not the edit
    // buffer.
    checks->Close();
    checks->Open();
    EXPECT_EQ(checks->FieldByName("CheckIdx")->AsInteger(), -32768);
    EXPECT_EQ(checks->FieldByName("Samples")->AsBlob(), samples);
    EXPECT_FALSE(checks->FieldByName("Valid")->AsBoolean());
    EXPECT_EQ(checks->FieldByName("Valid")->AsString(), "False");
    EXPECT_EQ(checks->FieldByName("Gain")->AsFloat(), 0.1);
    EXPECT_EQ(checks->FieldByName("Channel")->AsInteger(), 255);
    EXPECT_TRUE(checks->FieldByName("ExtractInfo")->IsNull());
}

TEST_F(DbTable, ValuesOutsideTheirKindAreRefusedWithTheFieldNamed)
{
    CreateChecks();
    auto checks = NewTable("Ruri.db");
    checks->Open();
    // The numbers lie just past a limit: 32768 is one above the largest 16-bit value, and -1 and
    // 256 are one beyond either end of a byte. The texts cannot be read as an integer, a float or
    // a boolean.
    const struct
    {
        const char *Field;
        QVariant Value;
    } cases[] = {
        {"CheckIdx", 32768}, {"Channel", -1},   {"Channel", 256},
        {"CheckNo", "abc"},  {"Gain", "1,2,3"}, {"Valid", "maybe"},
    };
    for (const auto &c : cases) {
        // Each case needs insert state, or the write would be refused for the state and not for
        // the value. Cancel then drops the row, so the next case starts from browse state.
        checks->Append();
        const QString error = ErrorOf([&] { checks->FieldByName(c.Field)->SetValue(c.Value); });
        EXPECT_TRUE(error.contains("Ruri.db") && error.contains(c.Field)) << c.Field << ": " << error.toStdString();
        checks->Cancel();
    }
    // Writing needs edit or insert state; the auto-increment key is the engine's.
    const QString browse = ErrorOf([&] { checks->FieldByName("Gain")->SetAsFloat(1); });
    EXPECT_TRUE(browse.contains("Gain")) << browse.toStdString();
    CreatePatients();
    auto patients = NewTable("PATIENTS.DB");
    patients->Open();
    patients->Append();
    // The table is in insert state here, so the refusal comes from the kind of the field.
    EXPECT_TRUE(ErrorOf([&] { patients->FieldByName("PatNo")->SetAsInteger(5); }).contains("PatNo"));
    EXPECT_TRUE(ErrorOf([&] { patients->FieldByName("Nope"); }).contains("\"Nope\""));
}

TEST_F(DbTable, AutoIncrementNumbersAreNeverUsedAgain)
{
    CreatePatients();
    auto patients = NewTable("PATIENTS.DB");
    patients->Open();
    EXPECT_EQ(AddPatient(*patients, "A", "a"), 1);
    EXPECT_EQ(AddPatient(*patients, "B", "b"), 2);
    EXPECT_EQ(AddPatient(*patients, "C", "c"), 3);
    // The row with the highest number is deleted on purpose. Numbering by the largest number
    // present plus one would give 3 again; the expected 4 shows that issued numbers are remembered
    // apart from the rows.
    patients->Last();
    patients->Delete();
    EXPECT_EQ(AddPatient(*patients, "D", "d"), 4);
    // Emptying the table removes the rows but keeps the count of issued numbers, so the next row
    // gets 5 and not 1.
    patients->EmptyTable();
    EXPECT_EQ(patients->RecordCount(), 0);
    EXPECT_TRUE(patients->Bof() && patients->Eof());
    EXPECT_EQ(AddPatient(*patients, "E", "e"), 5);
}

TEST_F(DbTable, AutoIncrementMarkIsReadAndOnlyEverRaised)
{
    CreatePatients();
    auto patients = NewTable("PATIENTS.DB");
    // The mark can be read while the table is still closed.
    EXPECT_EQ(patients->AutoIncHighWater(), 0) << "a new table issued none";
    patients->Open();
    AddPatient(*patients, "A", "a");
    AddPatient(*patients, "B", "b");
    patients->Last();
    patients->Delete();
    EXPECT_EQ(patients->AutoIncHighWater(), 2) << "a deleted row's number counts";
    // The mark is the last number taken, not the next one to give: raised to 40, it makes the next
    // row 41.
    patients->RaiseAutoIncHighWater(40);
    EXPECT_EQ(AddPatient(*patients, "C", "c"), 41);
    // 10 is below the current mark of 41. Accepting it would lead to numbers being issued twice.
    patients->RaiseAutoIncHighWater(10);
    EXPECT_EQ(AddPatient(*patients, "D", "d"), 42) << "a lower mark changes nothing";
    patients->EmptyTable();
    EXPECT_EQ(patients->AutoIncHighWater(), 42);
}

TEST_F(DbTable, CursorWalksTheRowsWithBofAndEofAsTheRuntimeDid)
{
    CreatePatients();
    auto patients = NewTable("PATIENTS.DB");
    patients->Open();
    // An empty table is at its beginning and its end at once, so a loop that runs until Eof does
    // nothing.
    EXPECT_TRUE(patients->Bof());
    EXPECT_TRUE(patients->Eof());
    EXPECT_TRUE(patients->IsEmpty());
    for (const char *name : {"A", "B", "C"})
        AddPatient(*patients, name, "x");

    patients->First();
    EXPECT_TRUE(patients->Bof());
    EXPECT_FALSE(patients->Eof());
    EXPECT_EQ(patients->RecNo(), 1);
    patients->Next();
    // Two steps from A reach C, the last row, yet Eof is still false. It turns true only when Next
    // fails to move further; otherwise a loop until Eof would miss the last row.
    patients->Next();
    EXPECT_EQ(patients->FieldByName("Name")->AsString(), "C");
    EXPECT_FALSE(patients->Eof());
    patients->Next(); // Eof, still on the last row
    EXPECT_TRUE(patients->Eof());
    EXPECT_EQ(patients->FieldByName("Name")->AsString(), "C");
    // The cursor had stayed on C at Eof, so one step back gives B.
    patients->Prior();
    EXPECT_FALSE(patients->Eof());
    EXPECT_EQ(patients->FieldByName("Name")->AsString(), "B");
    // MoveBy returns the rows really moved: from row 2 only one step back is possible, so -5
    // yields -1.
    EXPECT_EQ(patients->MoveBy(-5), -1);
    EXPECT_TRUE(patients->Bof());
    // Last sets Eof at once, unlike a Next that arrives on the last row.
    patients->Last();
    EXPECT_TRUE(patients->Eof());
    EXPECT_EQ(patients->RecNo(), 3);
    EXPECT_EQ(Column(*patients, "Name"), (QStringList{"A", "B", "C"}));

    // The delete loop of the database module: every matching row goes, the others stay.
    AddPatient(*patients, "A", "y");
    patients->First();
    // The loop relies on Delete leaving the cursor on the row that followed, so Next is called
    // only for rows that stay; calling it after a delete too would skip a row. A, B, C, A becomes
    // B, C.
    while (!patients->Eof()) {
        if (patients->FieldByName("Name")->AsString() == "A")
            patients->Delete();
        else
            patients->Next();
    }
    EXPECT_EQ(Column(*patients, "Name"), (QStringList{"B", "C"}));
}

TEST_F(DbTable, EditPostCancelAndTheEventsAroundThem)
{
    CreatePatients();
    auto patients = NewTable("PATIENTS.DB");
    QStringList log;
    // Makes a handler that adds its own name to the log, so comparing the list checks both which
    // events fire and in what order.
    auto note = [&log](const char *what) { return [&log, what](TDataSet &) { log << what; }; };
    patients->AfterOpen = note("AfterOpen");
    patients->AfterInsert = note("AfterInsert");
    patients->BeforePost = note("BeforePost");
    patients->AfterPost = note("AfterPost");
    patients->BeforeDelete = note("BeforeDelete");
    patients->AfterDelete = note("AfterDelete");
    patients->AfterScroll = note("AfterScroll");
    patients->Open();
    // Opening counts as a scroll even when the table has no rows.
    EXPECT_EQ(log, (QStringList{"AfterOpen", "AfterScroll"}));

    log.clear();
    AddPatient(*patients, "Smith", "Anna");
    // Append moves the cursor to the new row, hence AfterScroll before the post; Post itself adds
    // no scroll.
    EXPECT_EQ(log, (QStringList{"AfterInsert", "AfterScroll", "BeforePost", "AfterPost"}));

    log.clear();
    patients->Edit();
    EXPECT_EQ(patients->State(), TDataSetState::dsEdit);
    patients->FieldByName("Name")->SetAsString("Jones");
    patients->Cancel();
    EXPECT_EQ(patients->FieldByName("Name")->AsString(), "Smith");
    patients->Edit();
    patients->FieldByName("Name")->SetAsString("Jones");
    patients->First(); // moving posts the modified row
    EXPECT_EQ(patients->State(), TDataSetState::dsBrowse);
    patients->Refresh();
    EXPECT_EQ(patients->FieldByName("Name")->AsString(), "Jones");
    // The log spans both edits. The cancelled one left no entry, the post comes before the scroll
    // that caused it, and Refresh adds nothing.
    EXPECT_EQ(log, (QStringList{"BeforePost", "AfterPost", "AfterScroll"}));

    // A BeforePost that raises keeps the new row unposted.
    patients->BeforePost = [](TDataSet &data) {
        if (data.FieldByName("Name")->AsString().isEmpty()) throw EDatabaseError("no name");
    };
    patients->Append();
    EXPECT_THROW(patients->Post(), EDatabaseError);
    // After the failed post the row is still being inserted, so it could be corrected and posted
    // again. Here Cancel gives it up and the cursor returns to the existing row.
    EXPECT_EQ(patients->State(), TDataSetState::dsInsert);
    patients->Cancel();
    EXPECT_EQ(patients->RecordCount(), 1);
    EXPECT_EQ(patients->FieldByName("Name")->AsString(), "Jones");

    log.clear();
    patients->Delete();
    EXPECT_EQ(log, (QStringList{"BeforeDelete", "AfterDelete", "AfterScroll"}));
    EXPECT_TRUE(patients->IsEmpty());
    // With no row left there is nothing to delete, and that is an error, not a silent no-op.
    EXPECT_THROW(patients->Delete(), EDatabaseError);

    // Edit on an empty table inserts, as the runtime did.
    patients->Edit();
    EXPECT_EQ(patients->State(), TDataSetState::dsInsert);
}

TEST_F(DbTable, CalculatedFieldsFollowEveryRow)
{
    CreatePatients();
    auto patients = NewTable("PATIENTS.DB");
    patients->AddCalculatedField(Labelled(Def("Year", TFieldType::ftInteger), "Year of birth"));
    patients->OnCalcFields = [](TDataSet &data) {
        const double birth = data.FieldByName("BDate")->AsDateTime();
        int year = 0, month = 0, day = 0;
        // A row without a birth date skips the decoding and keeps year 0, as patient C shows.
        if (birth > 1) DecodeDate(birth, year, month, day);
        // A calculated field may be set here even while the table is in browse state, where a
        // stored field refuses it.
        data.FieldByName("Year")->SetAsInteger(year);
    };
    patients->Open();
    EXPECT_TRUE(patients->FieldByName("Year")->Calculated());
    AddPatient(*patients, "A", "a", EncodeDate(1961, 3, 7));
    AddPatient(*patients, "B", "b", EncodeDate(1990, 12, 31));
    AddPatient(*patients, "C", "c");
    EXPECT_EQ(Column(*patients, "Year"), (QStringList{"1961", "1990", "0"}));

    // Rows a grid reads without moving the cursor get their values too.
    patients->First();
    const int year = patients->FieldByName("Year")->Index();
    // Row numbers count from 0 here, so row 1 is B with 1990. The checks after it make sure that
    // calculating for B left the values of the current row A untouched.
    EXPECT_EQ(patients->RowValues(1)[size_t(year)].toInt(), 1990);
    EXPECT_EQ(patients->FieldByName("Name")->AsString(), "A");
    EXPECT_EQ(patients->FieldByName("Year")->AsInteger(), 1961);

    // And the edit buffer as it changes.
    patients->Edit();
    patients->FieldByName("BDate")->SetAsDateTime(EncodeDate(2001, 1, 1));
    // Year follows the changed date before any Post, and Cancel brings back the value for the
    // stored date.
    EXPECT_EQ(patients->FieldByName("Year")->AsInteger(), 2001);
    patients->Cancel();
    EXPECT_EQ(patients->FieldByName("Year")->AsInteger(), 1961);
}

TEST_F(DbTable, TableVersionIsTheDeclaredDefaultOfItsField)
{
    CreatePatients();
    CreateChecks();
    auto patients = NewTable("PATIENTS.DB");
    // The table has no rows, so the version can only come from the default in the table's
    // definition.
    EXPECT_EQ(patients->TableVersion(), "1.6"); // closed
    patients->Open();
    EXPECT_EQ(patients->TableVersion(), "1.6");
    auto checks = NewTable("Ruri.db");
    // This table has no TableVersion field, which gives "0"; a table whose file does not exist
    // raises an error instead.
    EXPECT_EQ(checks->TableVersion(), "0");
    EXPECT_THROW(NewTable("rtcm.db")->TableVersion(), EDatabaseError);

    // A version with a quote in it survives the DEFAULT clause.
    auto odd = NewTable("rplots.db");
    odd->FieldDefs() = {Def("progr", TFieldType::ftString, 10), Def("TableVersion", TFieldType::ftString, 20, "1'7")};
    odd->CreateTable();
    EXPECT_EQ(odd->TableVersion(), "1'7");
}

TEST_F(DbTable, QuotesAndSqlTextAreStoredAndFoundVerbatim)
{
    CreatePatients();
    auto patients = NewTable("PATIENTS.DB");
    patients->Open();
    // These values hold characters with a meaning in SQL: quotes, semicolons, comment dashes, a
    // backslash and the LIKE wildcards. They must be treated as plain data when stored, searched
    // and filtered.
    const QStringList values = {"O'Brien\"; DROP TABLE patients; --", "50% _off_ *", "a'); DELETE FROM patients; --",
                                "\\' OR '1'='1"};
    for (const QString &value : values)
        AddPatient(*patients, value, value);
    AddPatient(*patients, "Plain", "Row");
    patients->Close();
    patients->Open();
    // Four values and one plain row make 5. If any of the texts had run as a statement, rows would
    // be missing.
    EXPECT_EQ(patients->RecordCount(), 5);
    for (const QString &value : values) {
        EXPECT_TRUE(patients->Locate("Name;CName", {value, value})) << value.toStdString();
        EXPECT_EQ(patients->FieldByName("Name")->AsString(), value);
        // The first three characters differ in every row, so the prefix can lead to one row only.
        EXPECT_TRUE(patients->Locate("Name", {value.left(3)}, TLocateOption::loPartialKey));
        EXPECT_EQ(patients->FieldByName("Name")->AsString(), value);
        // The filter is a list of field and value pairs and takes effect when it is switched on in
        // the next call.
        patients->SetFilter({{"CName", value}});
        patients->SetFiltered(true);
        EXPECT_EQ(Column(*patients, "Name"), QStringList{value});
        patients->SetFiltered(false);
    }
    // Wildcards of LIKE mean nothing here.
    EXPECT_FALSE(patients->Locate("Name", {"5_%"}, TLocateOption::loPartialKey));
    // As a LIKE pattern "%" would match every row; as a literal prefix it matches none.
    EXPECT_FALSE(patients->Locate("Name", {"%"}, TLocateOption::loPartialKey));
}

TEST_F(DbTable, ReadOnlyTablesAndAliasesRefuseChanges)
{
    CreatePatients();
    {
        auto patients = NewTable("PATIENTS.DB");
        patients->Open();
        AddPatient(*patients, "Proto", "Type");
    }
    // The bytes are read after the writing table is gone, as the state the refused changes must
    // leave.
    const QByteArray before = ReadBytes(FilePath("PATIENTS.DB"));

    auto readOnly = NewTable("PATIENTS.DB");
    readOnly->SetReadOnly(true);
    readOnly->Open();
    EXPECT_FALSE(readOnly->CanModify());
    EXPECT_THROW(readOnly->Append(), EDatabaseError);
    EXPECT_THROW(readOnly->Edit(), EDatabaseError);
    EXPECT_THROW(readOnly->Delete(), EDatabaseError);
    EXPECT_THROW(readOnly->EmptyTable(), EDatabaseError);
    readOnly->Close();

    // A second alias for the same folder. Only the alias is read-only here, not the table object,
    // so this checks the other way of refusing changes.
    session.SetAliasPath("REDIVEDI_PRO", Folder());
    session.SetAliasReadOnly("REDIVEDI_PRO", true);
    auto proto = NewTable("PATIENTS.DB", "REDIVEDI_PRO");
    proto->Open();
    EXPECT_EQ(proto->FieldByName("Name")->AsString(), "Proto");
    EXPECT_THROW(proto->Append(), EDatabaseError);
    EXPECT_THROW(proto->AddIndex("ByKey", "PatKey"), EDatabaseError);
    proto->Close();
    // Comparing bytes also catches writes that no row would show, such as a new change counter in
    // the SQLite file header.
    EXPECT_EQ(ReadBytes(FilePath("PATIENTS.DB")), before);
}

TEST_F(DbTable, IndexesAreListedAndAdded)
{
    CreatePatients();
    auto patients = NewTable("PATIENTS.DB");
    patients->AddIndex("ByPatKey", "PatKey;Name;CName"); // on a closed table
    patients->Open();
    patients->AddIndex("ByLastCheck", "LastCheck");
    // New indexes are listed after those of the definition, in the order they were added, whether
    // the table was open or closed.
    EXPECT_EQ(patients->GetIndexNames(), (QStringList{"", "ByName", "ByBDate", "ByPatKey", "ByLastCheck"}));
    EXPECT_THROW(patients->AddIndex("ByName", "Name"), EDatabaseError); // exists
    EXPECT_THROW(patients->AddIndex("ByNothing", "Nothing"), EDatabaseError);
    // The failed AddIndex must not have left an index of this name behind, so selecting it fails
    // too.
    EXPECT_THROW(patients->SetIndexName("ByNothing"), EDatabaseError);
}
