/*
 * Stores filled examinations as database rows, one row per step, and reads them back into fresh
 * records. Most tests fill a record with FillExam, write it with Store, and compare the result of
 * Load with the record they kept. Others open the rows through TRows, either to check the bytes of
 * the blobs or to change a field before loading. Messages are checked in two places, the recorded
 * boxes and the debug log, and WatchLog has to run before the action whose log text a test looks
 * for.
 */
#include "fullfield/model/testkit/storage_fixture.h"

#include "common/log/debug_log.h"
#include "fullfield/model/storage/port_blobs.h"
#include "platform/testkit/db_tables.h"
#include "platform/text/cp1252.h"

#include <QDirIterator>
#include <QFile>

#include <cstring>

namespace {

// Little-endian bytes written out by hand, apart from the code under test.
QByteArray Ints(std::initializer_list<int32_t> Values)
{
    QByteArray bytes;
    for (int32_t v : Values) {
        // Conversion to unsigned works modulo 2^32, so a negative number keeps its two's
        // complement bytes: -1 gives four FF bytes.
        const uint32_t u = uint32_t(v);
        // The lowest byte goes first whatever the byte order of the host: 15 becomes 0F 00 00 00.
        for (int shift = 0; shift < 32; shift += 8)
            bytes.append(char((u >> shift) & 0xFF));
    }
    return bytes;
}

// Copies the bit pattern of each float into an integer and lets Ints lay it out, so 1.0f becomes
// 00 00 80 3F. No rounding or text conversion comes between, which the byte-for-byte blob checks
// need.
QByteArray Floats(const std::vector<float> &Values)
{
    QByteArray bytes;
    for (float f : Values) {
        uint32_t u = 0;
        std::memcpy(&u, &f, 4);
        bytes += Ints({int32_t(u)});
    }
    return bytes;
}

// Compares bit patterns, not values: a NaN equals the same NaN, while 0.0 and -0.0 differ. The
// check for empty vectors keeps memcmp away from data(), which may be null there.
bool SameBits(const std::vector<float> &A, const std::vector<float> &B)
{
    return A.size() == B.size() && (A.empty() || std::memcmp(A.data(), B.data(), A.size() * sizeof(float)) == 0);
}

// Adds a view of the stored rows, a comparison of two records and a log watch to the storage
// fixture. The tests share the log mask in GeneralData, so a test that changes it through WatchLog
// relies on TearDown to put it back.
class ExamStorage : public StorageFixture
{
protected:
    // The stored examination's rows, step order.
    struct TRows
    {
        // With one examination in the table, the order by CheckNo and then CheckIdx makes row N
        // the row of step N.
        explicit TRows(const QString &Folder)
            : table(Folder, QStringLiteral("Ruri.db"), QStringLiteral("CheckNo;CheckIdx"))
        {
        }
        // N counts from 1. The result is the table itself with its cursor moved, not a copy of a
        // row, so a reference kept from an earlier call shows the new row after the next one.
        TTable &Row(int N)
        {
            table->First();
            table->MoveBy(N - 1);
            return *table;
        }
        TFolderTable table;
    };

    // Slots: the slot curves were stored with the rest.
    void ExpectSameData(TPortData &Loaded, TPortData &Stored, int Steps, bool Slots = true)
    {
        for (int n = 1; n <= Steps; ++n) {
            SCOPED_TRACE(n);
            TTestSet &a = *Loaded.GetStep(n);
            TTestSet &b = *Stored.GetStep(n);
            // ASSERT leaves this helper alone and the calling test goes on. The sizes are compared
            // first because the loops below index both records with the same numbers.
            ASSERT_EQ(a.SampleCount(), b.SampleCount());
            ASSERT_EQ(a.PSlots(), b.PSlots());
            for (int c = 1; c <= TTestSet::MaxChannels; ++c) {
                SCOPED_TRACE(c);
                const TStepChannel &x = *a.Channel(c);
                const TStepChannel &y = *b.Channel(c);
                EXPECT_TRUE(SameBits(x.RawAverage, y.RawAverage));
                EXPECT_TRUE(SameBits(x.Curve, y.Curve));
                ASSERT_EQ(x.SlotBuffers.size(), y.SlotBuffers.size());
                // Without stored slots, the loaded record can offer just the raw average as slot
                // 1. The counts are not compared then, since the continue skips them too.
                if (!Slots) {
                    if (!x.SlotBuffers.empty()) {
                        EXPECT_TRUE(SameBits(x.SlotBuffers[0], y.RawAverage)) << "slot 1 from the raw average";
                    }
                    continue;
                }
                // A slot without sweeps has no curve in the row, so its buffer is not compared.
                // With counts 11 and 0, slot 1 is checked and slot 2 is passed over.
                for (size_t k = 0; k < x.SlotBuffers.size(); ++k)
                    if (y.SlotCounts[k] > 0) {
                        EXPECT_TRUE(SameBits(x.SlotBuffers[k], y.SlotBuffers[k])) << k;
                    }
                EXPECT_EQ(x.SlotCounts, y.SlotCounts);
                EXPECT_EQ(x.SweepCount, y.SweepCount);
                EXPECT_EQ(x.RejectCount, y.RejectCount);
            }
            // These checks stand outside the channel loop, so the markers are compared even when
            // the slots are not.
            EXPECT_EQ(a.NumPoints(), b.NumPoints());
            EXPECT_EQ(a.Markers, b.Markers);
            EXPECT_EQ(a.ManualMarker, b.ManualMarker);
        }
    }

    // Empties the log so that Logged does not find messages kept in memory from the preparation.
    // Call it once per test: a second call would save 0x800 as the mask to restore.
    void WatchLog()
    {
        m_savedMask = GeneralData().LogMask;
        GeneralData().LogMask = 0x800;
        ResetDebugLog();
    }
    void TearDown() override
    {
        if (m_savedMask >= 0) GeneralData().LogMask = m_savedMask;
        // The log is emptied even where WatchLog did not run, so that messages of one test do not
        // reach the next.
        ResetDebugLog();
        StorageFixture::TearDown();
    }
    // In memory, or in a log file saved meanwhile (an error the module saves at once).
    bool Logged(const QString &Text) const
    {
        // Both searches look for a part of a message, so a caller may leave out prefixes such as a
        // time.
        if (!DebugLog().filter(Text).isEmpty()) return true;
        QDirIterator files(m_dir.filePath("logs"), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext())
            if (DecodeTextFile(ReadBytes(files.next())).contains(Text)) return true;
        return false;
    }

    // -1 means that WatchLog has not run, and TearDown then leaves the mask alone.
    int m_savedMask = -1;
};

TEST_F(ExamStorage, TwoStepsComeBackBitIdentical)
{
    auto stored = NewRecord();
    FillExam(*stored, 2);
    // The slot curves and counts go into the row when SaveRaw is set; the full comparison below
    // needs them.
    stored->SaveRaw = true;
    // Set beforehand, so that the check after the store shows the flag being cleared.
    stored->Modified = true;
    stored->GetGroup(1)->Hide[1] = true;
    ASSERT_TRUE(Store(*stored, 2)) << boxes.Texts().join('|').toStdString();
    EXPECT_TRUE(stored->Stored);
    EXPECT_FALSE(stored->Modified);
    EXPECT_TRUE(stored->SlotsLoaded);

    bool ok = false;
    auto loaded = Load(stored->Patient.PatNo, stored->CheckNo, 2, &ok);
    ASSERT_TRUE(ok) << boxes.Texts().join('|').toStdString();
    ASSERT_EQ(loaded->GetStepCount(), 2);
    ExpectSameData(*loaded, *stored, 2);
    EXPECT_EQ(loaded->ShortName, QStringLiteral("ERG"));
    EXPECT_EQ(loaded->GetStep(2)->ShortName, QStringLiteral("S2"));
    EXPECT_EQ(loaded->GetStep(2)->GroupNo(), 1);
    EXPECT_EQ(loaded->CurrentStep, 1);
    EXPECT_FALSE(loaded->Modified);
    EXPECT_TRUE(loaded->Stored);
    EXPECT_FALSE(loaded->LoadingProgram) << "the last row finishes the program";
    EXPECT_TRUE(loaded->SlotsLoaded);
    EXPECT_TRUE(loaded->GetGroup(1)->Hide[1]) << "the program text is read as a stored examination's";
    EXPECT_EQ(loaded->Patient.Name, QStringLiteral("Smith"));
}

// Row 1 is written before SaveRaw is set and row 2 after it, so one table shows both forms of the
// Plots blob. Row 1 has the head number 3 and four curves; row 2 has 15, four curves, four counts
// and the slot curves.
TEST_F(ExamStorage, RowsHoldTheTextsCurvesAndCountsInTheirLayouts)
{
    auto stored = NewRecord();
    FillExam(*stored, 2);
    // An older file is put there first, so the check below shows that storing removes it and not
    // merely that it writes none.
    WriteBytes(DBProgs() + "TEMP.rpp", "old");
    ASSERT_TRUE(Store(*stored, 1));
    stored->SaveRaw = true;
    stored->SetCurrentStep(2);
    // Store has written row 1 already; the direct call adds the row of step 2 alone.
    ASSERT_TRUE(dm->WriteInDB(*stored, 2)) << boxes.Texts().join('|').toStdString();
    EXPECT_FALSE(QFile::exists(DBProgs() + "TEMP.rpp")) << "the texts live in the row alone";
    EXPECT_FALSE(QFile::exists(DBProgs() + "TEMP.rpt"));

    TRows rows(Work());
    // Each call seeks its row again, so calls for rows 1 and 2 can alternate although they share
    // one cursor.
    const auto blob = [&](int N, const char *Field) { return rows.Row(N).FieldByName(QLatin1String(Field))->AsBlob(); };
    const auto integer = [&](int N, const char *Field) {
        return rows.Row(N).FieldByName(QLatin1String(Field))->AsInteger();
    };
    EXPECT_EQ(integer(1, "CheckIdx"), 1);
    EXPECT_EQ(integer(2, "CheckIdx"), 2);
    EXPECT_EQ(rows.Row(1).FieldByName("ExtractInfo")->AsString(),
              QStringLiteral("Program: Flash ERG - ERG\r\nSteps  : 1: dim 1 - S1, 2: dim 2 - S2, \r\n"));
    EXPECT_EQ(rows.Row(1).FieldByName("ProgFile")->AsString(), QStringLiteral("flash.rpp"));
    const QString program = QString::fromUtf8(blob(1, "Program"));
    EXPECT_TRUE(program.contains(QStringLiteral("ShortName=ERG\r\n"))) << program.toStdString();
    EXPECT_TRUE(program.contains(QStringLiteral("File=flash_2.rpt\r\n")));
    EXPECT_TRUE(QString::fromUtf8(blob(2, "Controls")).contains(QStringLiteral("ShortName=S2\r\n")));

    const auto sample = [](int Step, int Channel, int Kind) {
        std::vector<float> v;
        for (int i = 0; i < kSamples; ++i)
            v.push_back(Sample(Step, Channel, Kind, i));
        return v;
    };
    for (int n = 1; n <= 2; ++n) {
        EXPECT_EQ(integer(n, "PlotLen"), kSamples);
        // Two kinds of curve for two channels make 4. Row 2 reports 4 as well: its three slot
        // curves are not part of this count.
        EXPECT_EQ(integer(n, "PlotCount"), 4);
        EXPECT_EQ(integer(n, "Averages"), 0);
    }
    // Curves are ordered by kind first and by channel within a kind.
    const QByteArray curves1 =
        Floats(sample(1, 1, 0)) + Floats(sample(1, 2, 0)) + Floats(sample(1, 1, 1)) + Floats(sample(1, 2, 1));
    EXPECT_EQ(blob(1, "Plots"), Ints({3}) + curves1);
    // Channel 1 has counts 11 and 0, channel 2 12 and 5: slot 2 holds channel 2 alone.
    const QByteArray curves2 =
        Floats(sample(2, 1, 0)) + Floats(sample(2, 2, 0)) + Floats(sample(2, 1, 1)) + Floats(sample(2, 2, 1));
    // The counts stand channel by channel, the slot curves slot by slot: slot 1 of channels 1 and
    // 2, then slot 2 of channel 2. The count of 0 tells a reader that slot 2 of channel 1 has no
    // curve here.
    EXPECT_EQ(blob(2, "Plots"), Ints({15}) + curves2 + Ints({11, 0, 12, 5}) + Floats(sample(2, 1, 2)) +
                                    Floats(sample(2, 2, 2)) + Floats(sample(2, 2, 3)));

    // One byte for each of 6 channels times 3 points. Channel 2, point 2 lies at (2 - 1) * 3 + (2
    // - 1) = 4, beside the marker 44 in the numbers below.
    QByteArray manual(18, '\0');
    manual[3 + 1] = 1; // channel 2, point 2
    // Three leading numbers take 12 bytes, 18 markers 72 bytes, the manual flags 18 bytes and the
    // last seven numbers 28 bytes, 130 in all. Six markers are written out, and the other twelve
    // are the 48 zero bytes.
    const QByteArray values2 = Ints({6, 3, 8}) + Ints({22, 12, 13, 21, 44, 0}) + QByteArray(4 * 12, '\0') + manual +
                               Ints({6, 41, 42, 0, 0, 0, 0});
    EXPECT_EQ(blob(2, "Values"), values2);
    // The blob has a fixed 64 bytes: six numbers fill 24, and 40 zero bytes follow.
    EXPECT_EQ(blob(2, "Artifacts"), Ints({7, 8, 0, 0, 0, 0}) + QByteArray(64 - 24, '\0'));
}

// The row's program text is rewritten in Windows-1252, where ü is the single byte FC. That byte
// cannot occur in UTF-8, so the text comes back right only if the loader also accepts the older
// encoding.
TEST_F(ExamStorage, ProgramAndStepTextsFromWindowsRowsRead)
{
    auto stored = NewRecord();
    FillExam(*stored, 1);
    stored->Description = QStringLiteral("Blitz für Stäbchen");
    ASSERT_TRUE(Store(*stored, 1));
    {
        // The inner scope ends the table object before Load reads the changed row.
        TRows rows(Work());
        TTable &row = rows.Row(1);
        row.Edit();
        row.FieldByName("Program")->SetAsBlob(
            EncodeWindows1252(QString::fromUtf8(row.FieldByName("Program")->AsBlob())));
        row.Post();
    }
    bool ok = false;
    auto loaded = Load(stored->Patient.PatNo, stored->CheckNo, 1, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(loaded->Description, QStringLiteral("Blitz für Stäbchen"));
}

TEST_F(ExamStorage, StoringAStepThatIsNotThereFails)
{
    auto stored = NewRecord();
    FillExam(*stored, 2);
    ASSERT_TRUE(Store(*stored, 2));
    // Watching starts after the successful store, and the boxes are cleared too, so the messages
    // found below come from the refused write.
    WatchLog();
    boxes.Clear();
    EXPECT_FALSE(dm->WriteInDB(*stored, 3));
    EXPECT_TRUE(boxes.Texts().join('|').contains(QStringLiteral("Store Check: Invalid Step Index")))
        << boxes.Texts().join('|').toStdString();
    EXPECT_TRUE(Logged(QStringLiteral("DB error occured: Store Check: Invalid Step Index")));
    TRows rows(Work());
    EXPECT_EQ(rows.table->RecordCount(), 2) << "no row is left behind";
}

// Feeds rows straight to ReadCheck instead of going through Load, so a row can be offered with a
// wrong index or before its predecessor.
TEST_F(ExamStorage, LoadingARowOutOfItsPlaceFails)
{
    auto stored = NewRecord();
    FillExam(*stored, 2);
    ASSERT_TRUE(Store(*stored, 2));
    TRows rows(Work());
    WatchLog();

    struct TCase
    {
        int Row;
        int CheckIdx; // 0: as stored
        QString Error;
        QString Log;
    } cases[] = {
        {1, -1, "Read Check: Invalid Step Index -1", "Read Check: Invalid Step Index -1"},
        // A fresh record has one step until row 1 has made the examination's program.
        {2, 0, "Read Check: Invalid Step Index 2 at Pos: Step Data #2",
         "DB Load Error: Read Check: Invalid Step Index 2 at Pos: Step Data #2"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Row);
        // A new record for each case: steps made by an earlier read would make row 2 acceptable.
        auto record = NewRecord();
        TTable &row = rows.Row(c.Row);
        if (c.CheckIdx != 0) {
            // The index is changed in the edit buffer and not posted. ReadCheck sees -1 there, and
            // the Cancel below drops it, so the stored row stays as it was.
            row.Edit();
            row.FieldByName("CheckIdx")->SetAsInteger(c.CheckIdx);
        }
        EXPECT_FALSE(record->ReadCheck(row));
        EXPECT_EQ(record->LastError, c.Error);
        EXPECT_TRUE(Logged(c.Log)) << DebugLog().join('\n').toStdString();
        if (c.CheckIdx != 0) row.Cancel();
    }
}

TEST_F(ExamStorage, ADamagedBlobIsALoadErrorAtItsPart)
{
    // The cuts end in different parts of step 2's row. 10 bytes are fewer than the three leading
    // numbers of Values need. The longer cut keeps 12 + 72 + 18 + 4 + 8 = 114 of its 130 bytes, so
    // it breaks off after two of the six counts.
    struct TCase
    {
        const char *Field;
        int Cut; // bytes left
        const char *Error;
    } cases[] = {
        {"Plots", 100, "Blob data incomplete at Pos: Plots"},
        {"Values", 10, "Blob data incomplete at Pos: Diagnostic Data"},
        {"Values", 3 * 4 + 6 * 3 * 4 + 18 + 4 + 8, "Blob data incomplete at Pos: Average & Cycle Count"},
        {"Artifacts", 0, "Blob data incomplete at Pos: Artifacts"},
    };
    auto stored = NewRecord();
    FillExam(*stored, 2);
    ASSERT_TRUE(Store(*stored, 2));
    WatchLog();
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Error);
        QByteArray original;
        {
            TRows rows(Work());
            TTable &row = rows.Row(2);
            original = row.FieldByName(QLatin1String(c.Field))->AsBlob();
            row.Edit();
            // A cut to 0 tests a cleared field instead of a shortened blob.
            if (c.Cut == 0)
                row.FieldByName(QLatin1String(c.Field))->Clear();
            else
                row.FieldByName(QLatin1String(c.Field))->SetAsBlob(original.left(c.Cut));
            row.Post();
        }
        boxes.Clear();
        // Starts as true, so that the check below proves that Load reports the failure.
        bool ok = true;
        auto loaded = Load(stored->Patient.PatNo, stored->CheckNo, 2, &ok);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(boxes.Texts().join('|').contains(QLatin1String(c.Error))) << boxes.Texts().join('|').toStdString();
        EXPECT_TRUE(Logged(QStringLiteral("DB Load Error: ") + QLatin1String(c.Error)));
        EXPECT_FALSE(loaded->Stored) << "a failed load leaves the record cleared";
        // Row 1 was whole, but its averages must not survive the failure in row 2.
        EXPECT_FALSE(loaded->GetStep(1)->HasAverages());
        // The whole blob is put back, so that the next case meets damage in one field only.
        TRows rows(Work());
        TTable &row = rows.Row(2);
        row.Edit();
        row.FieldByName(QLatin1String(c.Field))->SetAsBlob(original);
        row.Post();
    }
}

// The program names four steps but three rows are stored, so the load ends before the row that
// would finish the program. FinishExamLoad has to do that step afterwards.
TEST_F(ExamStorage, AnExaminationStoredInPartIsFinishedByTheLoader)
{
    auto stored = NewRecord();
    FillExam(*stored, 4);
    stored->GetGroup(1)->MasterStep = 1;
    ASSERT_TRUE(Store(*stored, 3));
    bool ok = false;
    auto loaded = Load(stored->Patient.PatNo, stored->CheckNo, 3, &ok);
    ASSERT_TRUE(ok) << boxes.Texts().join('|').toStdString();
    EXPECT_TRUE(loaded->LoadingProgram) << "no last row came";
    EXPECT_EQ(loaded->GetMasterStep(), nullptr) << "the loading program has no master step yet";
    // Both are moved away from their expected end values, so the checks below show that finishing
    // resets them.
    loaded->SetCurrentStep(3);
    loaded->Modified = true;

    EXPECT_TRUE(loaded->FinishExamLoad());
    EXPECT_FALSE(loaded->LoadingProgram);
    EXPECT_EQ(loaded->GetMasterStep(), loaded->GetStep(1));
    EXPECT_EQ(loaded->CurrentStep, 1);
    EXPECT_FALSE(loaded->Modified);
    // SaveRaw was not set here, so the slot curves are left out of the comparison.
    ExpectSameData(*loaded, *stored, 3, false);
    // Step 4 exists because the program names it, but no row brought it data.
    EXPECT_FALSE(loaded->GetStep(4)->HasAverages());
    EXPECT_FALSE(loaded->FinishExamLoad()) << "nothing left to finish";
}

// The program on disk differs from the stored one by its short name, so DISK in the loaded record
// shows which of the two was taken. The curves must still be those of the rows.
TEST_F(ExamStorage, ReplaceProgramTakesTheProgramOnDiskAndTheRowsData)
{
    auto stored = NewRecord();
    FillExam(*stored, 2);
    ASSERT_TRUE(Store(*stored, 2));

    // The closing slash matters: the folder and the file name are simply joined below.
    const QString folder = m_dir.filePath("programs") + QLatin1Char('/');
    QDir().mkpath(folder);
    auto disk = NewRecord();
    FillExam(*disk, 2);
    disk->ShortName = QStringLiteral("DISK");
    disk->ProgramDir = folder;
    ASSERT_TRUE(disk->SaveProgramFiles());
    ProgIni().WriteString(QStringLiteral("Information"), QStringLiteral("LastProg"), folder + disk->ProgramFile);
    ProgIni().WriteBool(QStringLiteral("Controls"), QStringLiteral("ReplaceProgram"), true);

    bool ok = false;
    auto loaded = Load(stored->Patient.PatNo, stored->CheckNo, 2, &ok);
    ASSERT_TRUE(ok) << boxes.Texts().join('|').toStdString();
    EXPECT_EQ(loaded->ShortName, QStringLiteral("DISK"));
    EXPECT_EQ(loaded->ProgramDir, folder);
    ExpectSameData(*loaded, *stored, 2, false);
}

TEST_F(ExamStorage, ProgramIniSwitchesAreAddedWhenMissing)
{
    auto stored = NewRecord();
    FillExam(*stored, 1);
    ASSERT_TRUE(Store(*stored, 1));
    // The load is needed for its effect on the ini file alone; the keys checked below must exist
    // after it.
    ASSERT_NE(Load(stored->Patient.PatNo, stored->CheckNo, 1), nullptr);
    EXPECT_TRUE(ProgIni().ValueExists(QStringLiteral("Controls"), QStringLiteral("ReplaceProgram")));
    EXPECT_TRUE(ProgIni().ValueExists(QStringLiteral("Controls"), QStringLiteral("GenFilesOnLoad")));
    EXPECT_TRUE(QDir(DBProgs()).entryList(QDir::Files).isEmpty()) << "no files without GenFilesOnLoad";
}

TEST_F(ExamStorage, GeneratedFilesStayInTheStoredProgramFolder)
{
    auto stored = NewRecord();
    FillExam(*stored, 1);
    ASSERT_TRUE(Store(*stored, 1));
    ProgIni().WriteBool(QStringLiteral("Controls"), QStringLiteral("GenFilesOnLoad"), true);

    // Whatever path the row holds, its last part alone names the file in DBProgs, with slashes and
    // backslashes both taken as separators. The name .. leaves no usable file name and gives
    // TEMP.rpp.
    const struct
    {
        QString ProgFile;
        QString Written; // in DBProgs
    } cases[] = {
        {"flash.rpp", "flash.rpp"},
        {"../../evil.rpp", "evil.rpp"},
        {"C:\\Progs\\win.rpp", "win.rpp"},
        {"..", "TEMP.rpp"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ProgFile.toStdString());
        // The folder is emptied for each case, so the listing below holds the files of one load.
        QDir(DBProgs()).removeRecursively();
        QDir().mkpath(DBProgs());
        {
            TRows rows(Work());
            TTable &row = rows.Row(1);
            row.Edit();
            row.FieldByName("ProgFile")->SetAsString(c.ProgFile);
            row.Post();
        }
        bool ok = false;
        auto loaded = Load(stored->Patient.PatNo, stored->CheckNo, 1, &ok);
        ASSERT_TRUE(ok) << boxes.Texts().join('|').toStdString();
        QStringList expected{c.Written, "flash_1.rpt"};
        // Both lists are in case-sensitive name order, where TEMP.rpp comes before flash_1.rpt but
        // win.rpp after it.
        expected.sort();
        EXPECT_EQ(QDir(DBProgs()).entryList(QDir::Files, QDir::Name), expected);
        EXPECT_EQ(loaded->ProgramDir, DBProgs());
        EXPECT_TRUE(QString::fromUtf8(ReadBytes(DBProgs() + c.Written)).contains(QStringLiteral("ShortName=ERG")));
        EXPECT_FALSE(QFile::exists(m_dir.filePath("evil.rpp")));
        EXPECT_FALSE(QFile::exists(m_dir.filePath("../evil.rpp")));
    }
}

TEST_F(ExamStorage, CheckInfoShowsTheStoredSummary)
{
    auto stored = NewRecord();
    FillExam(*stored, 1);
    ASSERT_TRUE(Store(*stored, 1));
    TRows rows(Work());
    TFolderTable patients(Work(), QStringLiteral("PATIENTS.DB"));
    patients->First();
    WatchLog();
    QStringList memo;
    EXPECT_TRUE(stored->HasCheckInfo(*patients, rows.Row(1), memo));
    EXPECT_TRUE(stored->ShowCheckInfo(*patients, rows.Row(1), memo));
    // The stored text is split at its line break, and the comma and blank after the last step
    // stay. Both calls were given the same list, yet it must hold the two lines once.
    EXPECT_EQ(memo, (QStringList{"Program: Flash ERG - ERG", "Steps  : 1: dim 1 - S1, "}));
    EXPECT_TRUE(
        Logged(QStringLiteral("Extract text info from P/C:%1/%2").arg(stored->Patient.PatNo).arg(stored->CheckNo)));
}

} // namespace
