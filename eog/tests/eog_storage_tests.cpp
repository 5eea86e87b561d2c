/*
 * Writes EOG records into a check table and reads them back, comparing values, the stored blob,
 * the state flags and the exact error texts. FillCompact fills a record, Store or WriteCheck puts
 * it into a row, and Load or ReadCheck brings it back. Tests that need another table layout create
 * a catalogue variant with one column removed, in a folder of their own. WriteCheck works on the
 * table's current row, so the variant tests that write call Append first.
 */
#include "eog_db_fixture.h"

#include "platform/db/table.h"
#include "platform/testkit/db_tables.h"
#include "records/testkit/catalogue_variant.h"

using namespace eogtest;

namespace {

class EOGStorage : public EOGDbFixture
{
};

TEST_F(EOGStorage, AFilledRecordIsStoredAndLoadedEqual)
{
    TEOGData stored;
    FillCompact(stored, true);
    stored.Empty = false;
    // Modified starts as true so that the false expected after storing must come from the store
    // itself.
    stored.Modified = true;
    stored.ExtractInfo = QStringLiteral("SO 2 + 2 min, FO 2 cycles");
    ASSERT_TRUE(Store(stored)) << boxes.Texts().join('|').toStdString();
    EXPECT_TRUE(stored.Stored);
    EXPECT_FALSE(stored.Modified);

    TTable &row = CheckRow();
    EXPECT_EQ(row.FieldByName(QStringLiteral("Version"))->AsString(), QStringLiteral("1.1"));
    EXPECT_EQ(row.FieldByName(QStringLiteral("ExtractInfo"))->AsString(), stored.ExtractInfo);
    EXPECT_EQ(row.FieldByName(QStringLiteral("CheckIdx"))->AsInteger(), 1);
    // Comparing with a fixed file pins the byte layout. A round trip alone would miss a change
    // made alike to writer and reader.
    EXPECT_EQ(row.FieldByName(QStringLiteral("Data"))->AsBlob(), Fixture("so_fo.bin"));

    // Moving the clock on separates the two moments: a LoadTime taken while storing would no
    // longer equal Now().
    m_clock.Advance(5000);
    TEOGData loaded;
    ASSERT_TRUE(Load(loaded, stored.Patient.PatNo, stored.CheckNo)) << boxes.Texts().join('|').toStdString();
    ExpectSameRecord(loaded, stored);
    EXPECT_TRUE(loaded.Stored);
    EXPECT_FALSE(loaded.Empty);
    EXPECT_EQ(loaded.LoadTime, m_clock.Now());
    EXPECT_EQ(loaded.Patient.Name, QStringLiteral("Smith"));
    EXPECT_TRUE(loaded.LastError.isEmpty());

    // The loaded channel words map the eyes: right 2, left 1.
    loaded.ApplyChannelMapping(-1, 0, 0);
    // Mask 3 is 1 + 2, one bit each for channels 1 and 2.
    EXPECT_EQ(loaded.GetChannelMask(), 3);
    EXPECT_EQ(loaded.ChannelList,
              (QList<TUniData::TChannelItem>{{QStringLiteral("Left"), 1}, {QStringLiteral("Right"), 2}}));
    EXPECT_EQ(loaded.Channel(2).Range, 0.002f);
    EXPECT_EQ(loaded.Channel(2).RLCode, QStringLiteral("OD"));
}

TEST_F(EOGStorage, StepIndexZeroIsRefusedOnReadingAndWrittenAsGiven)
{
    TEOGData stored;
    FillCompact(stored, false);
    ASSERT_TRUE(Store(stored));
    TTable &row = CheckRow();
    // Only the index column changes between Edit and Post. The blob stays as stored, so the
    // refusal below comes from the index alone.
    row.Edit();
    row.FieldByName(QStringLiteral("CheckIdx"))->SetAsInteger(0);
    row.Post();

    TEOGData record;
    // The record already holds values and is marked as not empty, so a refusal that cleared it
    // would show.
    FillCompact(record, true);
    record.Empty = false;
    EXPECT_FALSE(record.ReadCheck(CheckRow()));
    EXPECT_EQ(record.LastError, QStringLiteral("Read Check: Invalid Step Index"));
    EXPECT_FALSE(record.Empty) << "the record is not touched";
    EXPECT_EQ(record.FOTickRight[0], Value(1, 0));

    // The step index is the record's to judge on writing: the EOG record ignores it.
    EXPECT_TRUE(record.WriteCheck(CheckRow()));
    // The row's index is still 0, yet the write succeeds and gives the same bytes as the first
    // test, which also fills its record with true.
    EXPECT_EQ(CheckRow().FieldByName(QStringLiteral("Data"))->AsBlob(), Fixture("so_fo.bin"));

    // A second step is refused by the record's loader.
    row.Edit();
    row.FieldByName(QStringLiteral("CheckIdx"))->SetAsInteger(2);
    row.Post();
    EXPECT_FALSE(record.ReadCheck(CheckRow()));
    EXPECT_EQ(record.LastError,
              QStringLiteral("Load Check: Step index 2 outside 1..1, Pos: Loading data object Step: 2"));
    EXPECT_TRUE(record.Empty);
}

TEST_F(EOGStorage, ATableWithoutStepIndexIsReadAndWrittenAsStepOne)
{
    const QString folder = m_dir.filePath("plain");
    CreateCatalogueVariant(folder, QStringLiteral("rtcm.db"), [](TFieldDefs &fields) {
        fields.removeIf([](const TFieldDef &f) { return f.Name == QLatin1String("CheckIdx"); });
    });
    TFolderTable table(folder, QStringLiteral("rtcm.db"));
    // Guards the test itself: if the column were still there, the rest could pass without trying
    // the fallback to step one.
    ASSERT_EQ(table->FindField(QStringLiteral("CheckIdx")), nullptr);
    // Append leaves a new row pending. WriteCheck has to post it, which is why the table is
    // expected in dsBrowse afterwards.
    table->Append();
    table->FieldByName(QStringLiteral("CheckNo"))->SetAsInteger(7);
    TEOGData stored;
    FillCompact(stored, false);
    // The text ends with a line break, and the memo must still get two lines, without an empty
    // third one.
    stored.ExtractInfo = QStringLiteral("line 1\r\nline 2\r\n");
    ASSERT_TRUE(stored.WriteCheck(*table)) << stored.LastError.toStdString();
    EXPECT_EQ(table->State(), TDataSetState::dsBrowse);

    TEOGData loaded;
    ASSERT_TRUE(loaded.ReadCheck(*table)) << loaded.LastError.toStdString();
    ExpectSameRecord(loaded, stored);

    // The old line must be gone afterwards: the memo is replaced, not appended to.
    QStringList memo{QStringLiteral("old")};
    EXPECT_TRUE(loaded.HasCheckInfo(dm->tbExamins, *table, memo));
    EXPECT_TRUE(loaded.ShowCheckInfo(dm->tbExamins, *table, memo));
    EXPECT_EQ(memo, (QStringList{"line 1", "line 2"}));
}

TEST_F(EOGStorage, ShowCheckInfoWithoutTheFieldOrTheTable)
{
    const QString folder = m_dir.filePath("noinfo");
    CreateCatalogueVariant(folder, QStringLiteral("rtcm.db"), [](TFieldDefs &fields) {
        fields.removeIf([](const TFieldDef &f) { return f.Name == QLatin1String("ExtractInfo"); });
    });
    TFolderTable table(folder, QStringLiteral("rtcm.db"));
    TEOGData r;
    QStringList memo;
    // A missing column is not an error: the call succeeds and the memo gets a placeholder line.
    EXPECT_TRUE(r.ShowCheckInfo(dm->tbExamins, *table, memo));
    EXPECT_EQ(memo, QStringList{"not available"});

    // A closed table is an error. The memo gets a general message in place of the earlier line,
    // while LastError names the cause.
    table->Close();
    EXPECT_FALSE(r.ShowCheckInfo(dm->tbExamins, *table, memo));
    EXPECT_EQ(memo, QStringList{"Extracting check infos: Could not read from database"});
    EXPECT_EQ(r.LastError, QStringLiteral("Extract check infos: the check table is not open"));
}

TEST_F(EOGStorage, AFailedWriteCancelsTheRowAndSaysWhere)
{
    const QString folder = m_dir.filePath("nodata");
    CreateCatalogueVariant(folder, QStringLiteral("rtcm.db"), [](TFieldDefs &fields) {
        fields.removeIf([](const TFieldDef &f) { return f.Name == QLatin1String("Data"); });
    });
    TFolderTable table(folder, QStringLiteral("rtcm.db"));
    // The row is still pending when the write fails, so the failure path has to deal with it.
    table->Append();
    TEOGData r;
    FillCompact(r, false);
    r.Modified = true;
    EXPECT_FALSE(r.WriteCheck(*table));
    // Only the start and the position at the end are compared; the reason between them is left
    // open.
    EXPECT_TRUE(r.LastError.startsWith(QLatin1String("Store Check: "))) << r.LastError.toStdString();
    // The appended row has no step yet.
    EXPECT_TRUE(r.LastError.endsWith(QLatin1String(", Pos: Writing Data Step: 0"))) << r.LastError.toStdString();
    // Browse state with no records shows that the pending row was cancelled, not posted half
    // filled.
    EXPECT_EQ(table->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(table->RecordCount(), 0);
    // Modified has to survive the failure, or the unsaved changes would look stored.
    EXPECT_TRUE(r.Modified);
    EXPECT_FALSE(r.Stored);
}

} // namespace
