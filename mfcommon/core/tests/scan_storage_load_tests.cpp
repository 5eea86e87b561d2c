// Loading older and damaged Scan.db rows: the layouts of earlier programs, missing optional
// fields, and blobs whose sizes, counts and bytes cannot be trusted.

#include "mfcommon/core/tests/scan_store_fixture.h"

#include "records/exam/blob_stream.h"
#include "records/testkit/catalogue_variant.h"

#include <QBuffer>
#include <QDir>
#include <QDomDocument>
#include <QFileInfo>
#include <QtEndian>

#include <limits>
#include <random>

namespace {

// The load takes the record size from the blob length divided by the number of stored records. So
// 122 copies of a 156-byte record, 19032 bytes, are reported as 156 bytes each.
QByteArray Repeat(const QByteArray &Record, int Count)
{
    QByteArray bytes;
    for (int i = 0; i < Count; ++i)
        bytes += Record;
    return bytes;
}

// A chunk is three 32-bit words, payload size, type and tag, followed by the payload. The size
// counts the payload alone: "ninebytes" gives a size of 9 and a chunk of 12 + 9 = 21 bytes.
QByteArray Chunk(int32_t Type, const QByteArray &Payload, int32_t Tag = 0x67883415)
{
    TBlobWriter w;
    w.Int(int32_t(Payload.size()));
    w.Int(Type);
    w.Int(Tag);
    w.Bytes(Payload.constData(), Payload.size());
    return w.Bytes();
}

// The end chunk of a Bio blob.
const QByteArray kEnd = Chunk(0, QByteArray());

// Each stored layout is read over a record that was just reset, so whatever the layout lacks must
// come out as the reset default. The expected files hold the whole record in the present layout.
// The last case, already in that layout, must come back unchanged.
TEST(ScanAnalyseData, OlderRecordLayoutsLoadOverAResetRecord)
{
    struct TCase
    {
        const char *Stored;
        const char *Loaded;
    };
    const TCase cases[] = {
        {"scan_record_156.bin", "scan_record_156_loaded.bin"},
        {"scan_record_44.bin", "scan_record_44_loaded.bin"},
        {"scan_record_42.bin", "scan_record_42_loaded.bin"},
        {"scan_reset_mferg.bin", "scan_reset_mferg.bin"},
    };
    for (const TCase &c : cases) {
        TScanData data;
        TScanResult record;
        record.Reset(0x1101, 6);
        const QByteArray stored = ScanFixtureBytes(c.Stored);
        // Four foreign bytes follow the record. That exactly these four are left afterwards shows
        // that the load consumed the stored size, no more and no less, as it must where records
        // lie one behind the other in a blob.
        TBlobReader reader(stored + QByteArray("next"));
        data.LoadAnalyseData(reader, record, int(stored.size()));
        EXPECT_EQ(record.ToBytes(), ScanFixtureBytes(c.Loaded)) << c.Stored;
        EXPECT_EQ(record.Curve.size(), 6u) << "the curve stays";
        EXPECT_EQ(reader.Left(), 4) << c.Stored;
    }
}

// The reset state must match the fixtures byte by byte, since the loads of older layouts fall back
// on it. The two mode codes have a default record each.
TEST(ScanAnalyseData, ResetRecordsAreTheStoredDefaults)
{
    TScanResult erg, vep;
    erg.Reset(0x1101, 6);
    vep.Reset(0x1102, 6);
    EXPECT_EQ(erg.ToBytes(), ScanFixtureBytes("scan_reset_mferg.bin"));
    EXPECT_EQ(vep.ToBytes(), ScanFixtureBytes("scan_reset_mfvep.bin"));
}

// A tagged record may be shorter than 144 bytes: its last 8 bytes are RMS and area, and what
// precedes them is the front of the normal layout. Here 28 bytes are stored, so 20 belong to the
// front. They end after the position of marker 0, and marker 1 gets zeros instead of the two
// floats that follow.
TEST(ScanAnalyseData, TaggedShortRecordKeepsItsFrontAndEndsInRmsAndArea)
{
    TBlobWriter w;
    w.Int(0x29031999);
    w.Int(0);
    w.Int(6);
    w.Float(1.25f); // marker 0
    w.Int(4);
    w.Float(9.5f); // then RMS and area
    w.Float(0.5f);
    TScanData data;
    TScanResult record;
    record.Reset(0x1101, 6);
    TBlobReader reader(w.Bytes());
    // The size has to be passed in, because the record itself does not tell where its front stops
    // and the two closing floats begin.
    data.LoadAnalyseData(reader, record, int(w.Size()));
    EXPECT_EQ(record.Markers[0].Value, 1.25f);
    EXPECT_EQ(record.Markers[0].Position, 4);
    EXPECT_EQ(record.Markers[1].Position, 0) << "zeroed";
    EXPECT_EQ(record.MarkerKinds[0], 0);
    EXPECT_EQ(record.Rms, 9.5f);
    EXPECT_EQ(record.Area, 0.5f);
}

// A short string is a length byte and one byte per character, here 03 E9 74 E9. In UTF-8 the same
// text would need five bytes, so both the length and the content show the encoding.
TEST(ScanBlobReader, ReadsPastTheEndFailAndStringsAreWindows1252)
{
    TBlobWriter w;
    w.ShortString(QString::fromUtf8("\u00e9t\u00e9"));
    EXPECT_EQ(w.Bytes(), QByteArray("\x03\xe9t\xe9", 4));
    // The length byte ends at 255, so a text of 256 characters must throw rather than be stored
    // with a length of 0.
    EXPECT_THROW(w.ShortString(QString(256, QLatin1Char('x'))), Exception);
    TBlobReader r(w.Bytes());
    EXPECT_EQ(r.ShortString(), QString::fromUtf8("\u00e9t\u00e9"));
    EXPECT_THROW(r.Int(), Exception);
    // The length byte promises 5 characters and 2 follow. The literal is split because a hex
    // escape takes in all hex digits after it, and "ab" would become part of the number.
    TBlobReader cut(QByteArray("\x05"
                               "ab",
                               3));
    EXPECT_THROW(cut.ShortString(), Exception);
    EXPECT_THROW(cut.Seek(4), Exception);
}

// Every test of this fixture begins with one intact row in Scan.db. The tests change a field or
// blob of that row and load it, so a failure can be put down to that one change.
class ScanLoadTest : public ScanStoreTest
{
protected:
    void SetUp() override
    {
        // A fatal assertion ends only the function it stands in. Without this check a failed base
        // set-up would go on to open and store here.
        ASSERT_NO_FATAL_FAILURE(ScanStoreTest::SetUp());
        Open(QStringLiteral("SCAN"));
        MakeRecord(stored);
        Store(stored);
        // Taken after the store, so that the map holds what is really in the row. The tests cut
        // and overwrite copies of these blobs and leave the map as it is.
        original = RowValues();
        m_label = DateTimeToStr(stored.CreationDate);
    }

    // The error text of a failed load at Position.
    QString Failure(const QString &Message, const QString &Position) const
    {
        // The full text is compared, for example "Load Check: unknown check data version!, Read
        // Position: Sum Plots, Smith, Anna, " and the creation date.
        return QStringLiteral("Load Check: ") + Message + QStringLiteral(", Read Position: ") + Position +
               QStringLiteral(", Smith, Anna, ") + m_label;
    }

    // A load of the row changed by Change into a fresh record, which the module loaded the
    // examination header of.
    bool LoadVariant(const std::function<void(TTable &)> &Change, TScanData &Into)
    {
        // The patient and the date end the expected error text and are not part of the change to
        // the row, so the fresh record is given them before the load. An empty Change loads the
        // row as it was stored.
        Into.Patient = stored.Patient;
        Into.CreationDate = stored.CreationDate;
        return LoadChanged(original, Change, Into);
    }

    // The record as it was written, the reference for loaded curves and the source of patient and
    // date.
    TScanData stored;
    std::map<QString, QVariant> original;
    QString m_label;
};

// A null channel mask is not an error: the load returns true and marks the record as empty. Failed
// loads clear the mask too, so the mask alone does not tell the two outcomes apart.
TEST_F(ScanLoadTest, EmptyChannelMaskLoadsAnEmptyRecord)
{
    TScanData r;
    ASSERT_TRUE(LoadVariant([](TTable &t) { t.FieldByName(QStringLiteral("ChanCtrl"))->Clear(); }, r));
    EXPECT_TRUE(r.Empty);
    EXPECT_EQ(r.RawData().GetChannelMask(), 0u);
    EXPECT_EQ(r.RawData().ArtifactCount, -1);
}

TEST_F(ScanLoadTest, AnalyseModeCarriesKindAndSource)
{
    TScanData r;
    // The low byte is the kind and the high byte the source, counted from 64: 16390 = 64 * 256 + 6
    // is source 0 and kind 6. A high byte of 0 would mean that no source was stored.
    ASSERT_TRUE(LoadVariant([](TTable &t) { t.FieldByName(QStringLiteral("AnalyseMode"))->SetAsInteger(16390); }, r))
        << r.LastError;
    EXPECT_EQ(r.GetAnalyseKind(), 6);
    EXPECT_EQ(r.GetDataSource(), 0);
    EXPECT_FALSE(r.OldSokLayout);
    // A source beyond the list of the mode is source 0.
    TScanData beyond;
    // 0x4707 has 0x47 = 64 + 7 in its high byte. Only the source falls back to 0; the kind 7 in
    // the low byte is kept.
    ASSERT_TRUE(
        LoadVariant([](TTable &t) { t.FieldByName(QStringLiteral("AnalyseMode"))->SetAsInteger(0x4707); }, beyond));
    EXPECT_EQ(beyond.GetDataSource(), 0);
    EXPECT_EQ(beyond.GetAnalyseKind(), 7);
}

// The old layout is recognised by two things together, a second-order mode and an AnalyseMode
// without a source. Its 6 stored samples are two halves of 3, so the curve length drops to 3 and
// the time of 0.05 to 0.025.
TEST_F(ScanLoadTest, SecondOrderRecordWithoutSourceIsTheOldLayoutWithTwoHalves)
{
    TScanData r;
    ASSERT_TRUE(LoadVariant(
        [](TTable &t) {
            t.FieldByName(QStringLiteral("AnalyseMode"))->SetAsInteger(6);
            t.FieldByName(QStringLiteral("Mode"))->SetAsInteger(0x1201);
            // The manual markers of the row lie beyond the halves of 3 samples.
            QByteArray records = Blob(t, "AnalyseData");
            // The four manual flags start at byte 48 of each 144-byte record. With them set, the
            // load would keep the marker positions, and a position beyond the 3 remaining samples
            // would make it fail.
            for (qsizetype at = 0; at < records.size(); at += 144)
                std::fill_n(records.data() + at + 48, 4, '\0');
            SetBlob(t, "AnalyseData", records);
        },
        r))
        << r.LastError;
    EXPECT_TRUE(r.OldSokLayout);
    EXPECT_FLOAT_EQ(r.RawData().GetCTime(), 0.025f);
    EXPECT_EQ(r.GetDataSources(), (QStringList{"SOK", "FOK", "SOR"}));
    EXPECT_EQ(r.GetDataSource(), 0);
    EXPECT_EQ(r.CurrentLength, 3);
    // The first half of every stored curve as it stands, the second half skipped: the load's
    // analysis changes no curve.
    for (int s : {1, 2, 61}) {
        const TScanResult &loaded = r.CombRecord(2, s);
        ASSERT_EQ(loaded.Curve.size(), 3u);
        const std::vector<float> &full = stored.CombRecord(2, s).Curve;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(loaded.Curve[size_t(i)], full[size_t(i)]) << s;
    }
    // The same mode word with a stored source is no old layout.
    TScanData current;
    // 0x9201 is 0x1201 with bit 0x8000 added. AnalyseMode keeps its stored source here, and so the
    // curves stay at 6 samples although the mode is the same as above.
    ASSERT_TRUE(LoadVariant([](TTable &t) { t.FieldByName(QStringLiteral("Mode"))->SetAsInteger(0x9201); }, current));
    EXPECT_FALSE(current.OldSokLayout);
    EXPECT_EQ(current.RawData().GetModeCode(), 0x1201u) << "bit 0x8000 cleared";
    EXPECT_EQ(current.CurrentLength, 6);
}

// The outcome depends on the record size, and for short records on the leading tag too. The same
// 100 bytes load with the tag and fail without it. Both failing sizes give the same error text but
// leave their log line in different places.
TEST_F(ScanLoadTest, OlderAnalysisRecordSizesLoadAndOthersFailWithTheirLogLines)
{
    const int blocks = 2 * 61;
    struct TCase
    {
        const char *What;
        QByteArray Record;
        bool Loads;
        bool Logged; // at the database level, not saved
        bool Saved;  // written with the error log
    };
    // The tag takes the first four bytes, the rest stay zero. The untagged counterpart starts with
    // 0x01010101, which is no tag.
    QByteArray tagged(100, '\0');
    qToLittleEndian<int32_t>(0x29031999, tagged.data());
    const TCase cases[] = {
        {"156", ScanFixtureBytes("scan_record_156.bin"), true, false, false},
        {"44", ScanFixtureBytes("scan_record_44.bin"), true, false, false},
        {"42", ScanFixtureBytes("scan_record_42.bin"), true, false, false},
        {"tagged 100", tagged, true, false, false},
        {"untagged 100", QByteArray(100, '\x01'), false, true, false},
        {"200", QByteArray(200, '\0'), false, false, true},
    };
    for (const TCase &c : cases) {
        // The tagged and the untagged case have the same size and therefore the same log line.
        // Without the reset a line left by one could be counted for the other.
        ResetDebugLog();
        TScanData r;
        const bool loaded = LoadVariant([&](TTable &t) { SetBlob(t, "AnalyseData", Repeat(c.Record, blocks)); }, r);
        EXPECT_EQ(loaded, c.Loads) << c.What << ": " << r.LastError;
        const QString line =
            QStringLiteral("Load Analyse Data size: found %1, expected 144, Pat Smith, Anna, ").arg(c.Record.size()) +
            m_label;
        EXPECT_EQ(DebugLog().join('\n').contains(line), c.Logged) << c.What << DebugLog().join('\n');
        if (!c.Loads) {
            EXPECT_EQ(r.LastError, Failure(QStringLiteral("unknown check data version!"),
                                           QStringLiteral("Reading Analysed Data 1/1")));
            // A failed load must not leave a half-filled record behind: the mask is back to 0 and
            // the record does not count as stored.
            EXPECT_EQ(r.RawData().GetChannelMask(), 0u) << "cleared";
            EXPECT_FALSE(r.Stored);
        }
        if (c.Saved) {
            // The texts of all files in the log folder are joined, so that the test does not
            // depend on the name of the log file.
            QString saved;
            for (const QFileInfo &f : QDir(m_dir.filePath("logs/logs")).entryInfoList(QDir::Files))
                saved += QString::fromUtf8(ReadBytes(f.filePath()));
            EXPECT_TRUE(saved.contains(line)) << saved;
        }
    }
    // Manual markers of the old layouts survive the recomputation of the load.
    TScanData old;
    ASSERT_TRUE(LoadVariant(
        [&](TTable &t) { SetBlob(t, "AnalyseData", Repeat(ScanFixtureBytes("scan_record_44.bin"), blocks)); }, old));
    // Only marker 1 is flagged as set by hand, and its position 5 is still there after the load.
    EXPECT_EQ(old.CombRecord(1, 1).Manual, (std::array<uint8_t, 4>{0, 1, 0, 0}));
    EXPECT_EQ(old.GetCombMarker(1, 1, 1).Position, 5);
}

TEST_F(ScanLoadTest, RowOfATableWithoutOptionalFieldsTakesCountersFromTheFields)
{
    // The module is released before Scan.db is replaced, and Open below makes a new one on the new
    // table. The row stored by the set-up is not used here; a new record goes into the reduced
    // table.
    dm.reset();
    CreateCatalogueVariant(Work(), QStringLiteral("Scan.db"), [](TFieldDefs &f) {
        static const QStringList optional{"Version", "ElecDataStored", "ElectrodeData", "BioStoreMode", "Bio"};
        // From the back, since removing a field moves the ones behind it forward and a forward
        // loop would step over the next field.
        for (int i = int(f.size()) - 1; i >= 0; --i)
            if (optional.contains(f[i].Name)) f.removeAt(i);
    });
    Open(QStringLiteral("SCAN"));
    TScanData data;
    MakeRecord(data);
    Store(data);
    TScanData r;
    ASSERT_TRUE(Load(r, data)) << r.LastError;
    EXPECT_EQ(r.DataVersion, QStringLiteral("0"));
    EXPECT_FALSE(r.RawData().ElecDataStored);
    EXPECT_EQ(r.RawData().ElecConfig.GetElectrodeCount(), 0);
    EXPECT_FALSE(r.ExtraFlag);
    // Formulas and ChanBack are kept in the Bio blob and nowhere else in the row, so without that
    // field they come back empty and 0.
    EXPECT_TRUE(r.ChannelFormula[1].isEmpty());
    EXPECT_EQ(r.ChanBack[1], 0);
    // Counters 3, 4, 0 and 6 of channel 1 on every recorded channel; the others are lost.
    const std::array<uint8_t, kProcessingSteps> counters{2, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0};
    EXPECT_EQ(r.ProcessingCounters[0], counters);
    EXPECT_EQ(r.ProcessingCounters[1], counters);
    // Only what the row's own fields hold of the stimulus block.
    EXPECT_EQ(r.RawData().StimBlock.Device(), 15);
    EXPECT_EQ(r.RawData().StimBlock.ViewAngle(), 30.0f);
    EXPECT_EQ(r.RawData().StimBlock.Version(), 0);
}

TEST_F(ScanLoadTest, BioChunksOfUnknownTypeAreSkippedAndAWrongTagFails)
{
    const QByteArray bio = original.at(QStringLiteral("Bio")).toByteArray();
    // The stored blob closes with the 12-byte end chunk. It is cut off here so that further chunks
    // can be put in front of a new end.
    const QByteArray head = bio.left(bio.size() - kEnd.size());
    TScanData skipped;
    ASSERT_TRUE(LoadVariant([&](TTable &t) { SetBlob(t, "Bio", head + Chunk(9, "ninebytes") + kEnd); }, skipped))
        << skipped.LastError;
    // The values come from the chunks before the unknown one. That the load succeeds shows that it
    // stepped over the 9 payload bytes and found the end chunk right behind them.
    EXPECT_EQ(skipped.ChanBack[1], 0x0102);
    EXPECT_TRUE(skipped.ExtraFlag);

    struct TCase
    {
        const char *What;
        QByteArray Bio;
    };
    QByteArray negative = Chunk(9, QByteArray());
    // The size is the first word of the chunk. Taken as a step, -12 would lead from the end of the
    // header back to its start, and the same chunk would be read again without end.
    qToLittleEndian<int32_t>(-12, negative.data());
    QByteArray beyond = Chunk(9, QByteArray());
    qToLittleEndian<int32_t>(1000, beyond.data());
    // Each blob breaks one rule of the chunk format. In the formula case the text claims 9
    // characters and its chunk has 2 left. The end chunk adds 12 more bytes to the blob, so the
    // length has to be checked against the chunk, not the blob.
    const TCase cases[] = {
        {"wrong tag", head + Chunk(9, QByteArray(), 0x12345678) + kEnd},
        {"negative size", head + negative + kEnd},
        {"size beyond the blob", head + beyond + kEnd},
        {"no end", head},
        {"formula longer than its chunk", head +
                                              Chunk(3, QByteArray("\x02\0\0\0\x09"
                                                                  "ab",
                                                                  7)) +
                                              kEnd},
        {"counters without channel", head + Chunk(2, QByteArray("\x01", 1)) + kEnd},
    };
    for (const TCase &c : cases) {
        TScanData r;
        EXPECT_FALSE(LoadVariant([&](TTable &t) { SetBlob(t, "Bio", c.Bio); }, r)) << c.What;
        EXPECT_TRUE(r.LastError.startsWith(QStringLiteral("Load Check: "))) << c.What;
        EXPECT_TRUE(r.LastError.contains(QStringLiteral(", Read Position: BioStore, "))) << c.What << r.LastError;
    }
}

// Each case must fail with the exact position at which the load noticed the misfit, so the checks
// have to come before the data are used. A check moved to another step of the load changes the
// text expected here.
TEST_F(ScanLoadTest, SizesAndCountsThatDoNotFitFailAtTheirPosition)
{
    const QString unknown = QStringLiteral("unknown check data version!");
    struct TCase
    {
        const char *What;
        std::function<void(TTable &)> Change;
        QString Position;
    };
    // The intact blob has 2 * 61 * 6 * 4 = 2928 bytes. One byte more no longer divides into curves
    // of whole samples.
    const QByteArray plots = original.at(QStringLiteral("Plots")).toByteArray();
    const TCase cases[] = {
        {"plots one byte longer", [&](TTable &t) { SetBlob(t, "Plots", plots + "x"); },
         QStringLiteral("Calc PlotLen/Curvelen")},
        {"raw plots one sample short",
         [](TTable &t) {
             const QByteArray raw = Blob(t, "RawPlots");
             SetBlob(t, "RawPlots", raw.left(raw.size() - 4));
         },
         QStringLiteral("Calc PlotLen/Curvelen")},
        {"sum count above 24", [](TTable &t) { t.FieldByName(QStringLiteral("SumCount"))->SetAsInteger(25); },
         QStringLiteral("Sum Plots")},
        // Markers set by hand keep their samples (bytes 16 + 8 k, manual flags from byte 48).
        {"a manual segment marker at the lowest sample number",
         [](TTable &t) {
             QByteArray a = Blob(t, "AnalyseData");
             // Byte 24 is the position of marker 1 and byte 49 its manual flag, both in the first
             // record, hence "1/1". The lowest integer also covers arithmetic on the position that
             // would overflow.
             qToLittleEndian<int32_t>(std::numeric_limits<int32_t>::min(), a.data() + 16 + 8);
             a[48 + 1] = 1;
             SetBlob(t, "AnalyseData", a);
         },
         QStringLiteral("Reading Analysed Data 1/1")},
        {"a manual group marker beyond the curve of 6 samples",
         [](TTable &t) {
             QByteArray a = Blob(t, "SumData");
             // Two records of 144 bytes are passed over, so this is group 3 of channel 1. Byte 32
             // of that record is the position of marker 2, and 7 lies one past the 6 samples.
             qToLittleEndian<int32_t>(7, a.data() + 2 * 144 + 16 + 16);
             a[2 * 144 + 48 + 2] = 1;
             SetBlob(t, "SumData", a);
         },
         QStringLiteral("Sum Data 1/3")},
        {"electrode count above the channels",
         [](TTable &t) {
             QByteArray e = Blob(t, "ElectrodeData");
             qToLittleEndian<int32_t>(7, e.data());
             SetBlob(t, "ElectrodeData", e);
         },
         QStringLiteral("3D Elec Data")},
        {"electrode slots beyond the blob",
         [](TTable &t) {
             QByteArray e = Blob(t, "ElectrodeData");
             // The second word is the number of slots. With 200 of them the slots would reach far
             // past the end of the blob, while the electrode count in the first word is still
             // right.
             qToLittleEndian<int32_t>(200, e.data() + 4);
             SetBlob(t, "ElectrodeData", e);
         },
         QStringLiteral("3D Elec Data")},
    };
    for (const TCase &c : cases) {
        TScanData r;
        EXPECT_FALSE(LoadVariant(c.Change, r)) << c.What;
        if (!c.Position.isEmpty()) {
            EXPECT_EQ(r.LastError, Failure(unknown, c.Position)) << c.What;
        }
        EXPECT_TRUE(r.LastError.startsWith(QStringLiteral("Load Check: "))) << r.LastError;
        EXPECT_EQ(r.RawData().GetChannelMask(), 0u) << c.What;
    }
    // Plots of no samples with raw plots present: curves of no samples.
    TScanData none;
    // Both curve blobs are cleared together, so that segments and groups agree on a length of 0.
    // This is a valid row, unlike plots whose size does not fit.
    EXPECT_TRUE(LoadVariant(
        [](TTable &t) {
            t.FieldByName(QStringLiteral("Plots"))->Clear();
            t.FieldByName(QStringLiteral("SumPlots"))->Clear();
        },
        none))
        << none.LastError;
    EXPECT_EQ(none.CurrentLength, 0);
}

TEST_F(ScanLoadTest, DistortionAndViewAngleBeyondTheirBoundLoadBoundedAndExport)
{
    // Thousandths of the bound, 1e9, still fit the integers of the protocol.
    struct TCase
    {
        double Distortion, ViewAngle;
        float LoadedDistortion, LoadedViewAngle;
        const char *ProtocolDistortion, *StVAngle;
    };
    // Values are held within plus and minus 1e6, and the protocol writes thousandths. An angle of
    // 0 stays 0 in the record, but the protocol gives 28000 for it, that is 28.
    const TCase cases[] = {
        {1e20, 1e30, 1e6f, 1e6f, "1000000000", "1000000000"},
        {-1e20, 45, -1e6f, 45, "-1000000000", "45000"},
        {0, 0, 0, 0, "0", "28000"},
        {1.25, 30, 1.25f, 30, "1250", "30000"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.ProtocolDistortion);
        TScanData r;
        ASSERT_TRUE(LoadVariant(
            [&](TTable &t) {
                // The stimulus block of the Bio chunks (the first chunk) holds the distortion the
                // load keeps; the view angle is the field's.
                QByteArray bio = Blob(t, "Bio");
                // The distortion lies 8 bytes into the payload, behind the 12 bytes of the chunk
                // header. The field is set to the same value below, so row and blob do not
                // contradict each other.
                qToLittleEndian<float>(float(c.Distortion), bio.data() + 12 + 8);
                SetBlob(t, "Bio", bio);
                t.FieldByName(QStringLiteral("Distortion"))->SetAsFloat(c.Distortion);
                t.FieldByName(QStringLiteral("ViewAngle"))->SetAsFloat(c.ViewAngle);
            },
            r))
            << r.LastError;
        EXPECT_EQ(r.RawData().StimBlock.Distortion(), c.LoadedDistortion);
        EXPECT_EQ(r.RawData().StimBlock.ViewAngle(), c.LoadedViewAngle);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        ASSERT_NO_THROW(r.WriteProtocolStream(buffer));
        const QByteArray &b = buffer.data();
        QDomDocument doc;
        // The protocol is written in UTF-16, so the number of characters handed over is half the
        // number of bytes.
        ASSERT_TRUE(
            doc.setContent(QString::fromUtf16(reinterpret_cast<const char16_t *>(b.constData()), b.size() / 2)));
        const QDomElement stimulus = doc.documentElement().firstChildElement(QStringLiteral("Stimulus"));
        EXPECT_EQ(stimulus.firstChildElement(QStringLiteral("Distortion")).text(), QLatin1String(c.ProtocolDistortion));
        EXPECT_EQ(stimulus.firstChildElement(QStringLiteral("StVAngle")).text(), QLatin1String(c.StVAngle));
        EXPECT_NO_THROW((void)r.GetExamCode());
    }
}

TEST_F(ScanLoadTest, NoGroupsSearchWindowsAndViewAngleCorrection)
{
    TScanData groups;
    // Without groups the member sets are empty, yet the group curves keep the 6 samples of the
    // record, so callers can still index them.
    ASSERT_TRUE(LoadVariant([](TTable &t) { t.FieldByName(QStringLiteral("SumCount"))->SetAsInteger(0); }, groups));
    EXPECT_TRUE(groups.GetGroupCombs(1, 14).IsEmpty());
    EXPECT_EQ(groups.GetGroupCurve(2, 24).size(), 6u);

    TScanData windows;
    // One field carries two window starts: the whole part is StartC in milliseconds, the fraction
    // StartA in seconds. 60.015 therefore gives 0.06 and 0.015.
    ASSERT_TRUE(LoadVariant([](TTable &t) { t.FieldByName(QStringLiteral("SrchSta"))->SetAsFloat(60.015); }, windows));
    EXPECT_FLOAT_EQ(windows.GetSearchRanges().StartA, 0.015f);
    EXPECT_FLOAT_EQ(windows.GetSearchRanges().StartC, 0.06f);

    TScanData averaged;
    // A stored count of 0 is taken as one take.
    ASSERT_TRUE(LoadVariant([](TTable &t) { t.FieldByName(QStringLiteral("AverageCnt"))->SetAsInteger(0); }, averaged));
    EXPECT_EQ(averaged.RawData().CountValidTakes(), 1);

    // Without values the correction is off, and both are written back as 0.
    TScanData plain;
    ASSERT_TRUE(LoadVariant({}, plain));
    EXPECT_EQ(plain.RawData().StimBlock.ViewAngle(), 30.0f);
    // The default of -1 would come back if the key were missing. Reading 0 thus shows that the
    // load wrote it.
    EXPECT_EQ(GeneralData().ProgIni->ReadFloat(QStringLiteral("Controls"), QStringLiteral("corrva"), -1), 0.0);
    EXPECT_EQ(GeneralData().ProgIni->ReadFloat(QStringLiteral("Controls"), QStringLiteral("origva"), -1), 0.0);
    struct TCase
    {
        double Orig;
        float Expected;
    };
    // The row has an angle of 30. It is replaced by 25 where the original angle is near enough: 30
    // and 27.5 are, with differences of 0 and 2.5, while 27.2 and 33.4, off by 2.8 and 3.4, leave
    // it alone.
    for (const TCase c : {TCase{30, 25}, TCase{27.5, 25}, TCase{33.4, 30}, TCase{27.2, 30}}) {
        GeneralData().ProgIni->WriteFloat(QStringLiteral("Controls"), QStringLiteral("corrva"), 25);
        GeneralData().ProgIni->WriteFloat(QStringLiteral("Controls"), QStringLiteral("origva"), c.Orig);
        // Emptied for each case, so that the message counted below belongs to this load. An angle
        // that stays must bring no message.
        boxes.Clear();
        TScanData r;
        ASSERT_TRUE(LoadVariant({}, r));
        EXPECT_EQ(r.RawData().StimBlock.ViewAngle(), c.Expected) << c.Orig;
        EXPECT_EQ(boxes.Texts(), c.Expected == 25 ? QStringList{QStringLiteral("VA changed to 25")} : QStringList())
            << c.Orig;
    }
}

// It is left open which damaged rows load. A load that fails has to give a text and a position,
// and no damage may end in a crash or an exception that leaves the load.
TEST_F(ScanLoadTest, DamagedRowsLoadOrFailWithTextAndPosition)
{
    const char *blobs[] = {"RawPlots",   "AnalyseData", "Plots",         "SumData", "SumPlots",
                           "SumMembers", "Bio",         "ElectrodeData", "FixRGB"};
    const auto expectHandled = [&](bool Loaded, const TScanData &R, const std::string &What) {
        if (Loaded) return;
        EXPECT_TRUE(R.LastError.startsWith(QStringLiteral("Load Check: "))) << What << R.LastError.toStdString();
        EXPECT_TRUE(R.LastError.contains(QStringLiteral(", Read Position: "))) << What;
    };
    for (const char *name : blobs) {
        const QByteArray bytes = original.at(QLatin1String(name)).toByteArray();
        // For the 3 bytes of FixRGB the sizes are 0, 1, 2, 4 and 6. The added bytes are 0x7f, so a
        // number read from them is a very large positive one.
        for (qsizetype size : {qsizetype(0), bytes.size() / 2, bytes.size() - 1, bytes.size() + 1, bytes.size() * 2}) {
            QByteArray changed = bytes.left(size);
            changed.append(QByteArray(std::max<qsizetype>(size - bytes.size(), 0), '\x7f'));
            TScanData r;
            const bool loaded = LoadVariant([&](TTable &t) { SetBlob(t, name, changed); }, r);
            expectHandled(loaded, r, std::string(name) + " " + std::to_string(size));
        }
    }
    // The fixed seed gives the same damage in every run, so a failing round can be repeated from
    // its number in the message.
    std::mt19937 random(75);
    const char *flipped[] = {"Bio", "ElectrodeData", "AnalyseData", "SumData"};
    int failed = 0;
    for (int i = 0; i < 240; ++i) {
        const char *name = flipped[i % 4];
        QByteArray bytes = original.at(QLatin1String(name)).toByteArray();
        // Mostly the heads, where the counts and sizes are.
        const qsizetype span = std::min<qsizetype>(bytes.size(), i % 3 == 0 ? bytes.size() : 64);
        for (int k = 0; k < 1 + i % 3; ++k)
            bytes[qsizetype(random() % uint32_t(span))] = char(random() % 256);
        TScanData r;
        const bool loaded = LoadVariant([&](TTable &t) { SetBlob(t, name, bytes); }, r);
        expectHandled(loaded, r, std::string(name) + " flip " + std::to_string(i));
        failed += loaded ? 0 : 1;
    }
    // Without this the test would also pass if no changed byte ever mattered to the load.
    EXPECT_GT(failed, 0) << "some flips hit a size or a tag";
}

} // namespace

namespace {

TEST_F(ScanStoreTest, ScanningLaserGeometryTravelsInTheBioChunksOrComesFromTheConfiguration)
{
    // The switch is global and is turned off again at the end, since other tests store their
    // records without this chunk.
    GeneralData().SLOEnabled = true;
    Open(QStringLiteral("SCAN"));
    TScanData stored;
    MakeRecord(stored);
    stored.RawData().SloDx = 12;
    stored.RawData().SloDy = -4;
    stored.RawData().SloScale = 130;
    Store(stored);
    const QByteArray bio = RowValues()[QStringLiteral("Bio")].toByteArray();
    TBlobWriter slo;
    // The expected tail is 36 bytes: a chunk of size 12 and type 6 with dx, dy and scale, then the
    // end chunk with size 0 and type 0.
    for (int32_t v : {12, 6, 0x67883415, 12, -4, 130, 0, 0, 0x67883415})
        slo.Int(v);
    EXPECT_TRUE(bio.endsWith(slo.Bytes())) << "type 6 before the end";

    TScanData r;
    ASSERT_TRUE(Load(r, stored)) << r.LastError;
    EXPECT_EQ(r.RawData().SloDx, 12);
    EXPECT_EQ(r.RawData().SloDy, -4);
    EXPECT_EQ(r.RawData().SloScale, 130);
    // The default is true, so a false here can only have been written into the settings by the
    // load.
    EXPECT_FALSE(m_sysIni->ReadBool(QStringLiteral("ZQSLO"), QStringLiteral("ReplacePositionOnLoad"), true))
        << "written back";

    // With the switch set, the configuration wins over the row: gt becomes SloDy and gl becomes
    // SloDx. The scale of 130 from the row is not kept either and comes out as 0.
    m_sysIni->WriteBool(QStringLiteral("ZQSLO"), QStringLiteral("ReplacePositionOnLoad"), true);
    m_sysIni->WriteInteger(QStringLiteral("ZQSLO"), QStringLiteral("gt"), 7);
    m_sysIni->WriteInteger(QStringLiteral("ZQSLO"), QStringLiteral("gl"), 8);
    TScanData replaced;
    ASSERT_TRUE(Load(replaced, stored)) << replaced.LastError;
    EXPECT_EQ(replaced.RawData().SloDy, 7);
    EXPECT_EQ(replaced.RawData().SloDx, 8);
    EXPECT_EQ(replaced.RawData().SloScale, 0);
    GeneralData().SLOEnabled = false;
}

} // namespace
