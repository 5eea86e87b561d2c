/*
 * Stores perimetry checks in the Scan table and reads them back, expecting the same bits, the same
 * displayed values, or a load error for rows that do not fit. A test fills a record, writes it
 * with Store, and loads it either through the database module with a scripted chooser or straight
 * from a row that was altered first. Store has to come before both, since it assigns the row and
 * keeps the copy from which altered rows start. Further down, a parameterised test repeats the
 * round trip for several modes and data sources.
 */
#include "common/testkit/shown_values.h"
#include "perimetry/record/scan_data.h"
#include "perimetry/tests/record_fixture.h"
#include "perimetry/tests/scan_row_reference.h"

#include "common/config/general_data.h"
#include "mfcommon/core/modes/mode_gen.h"
#include "platform/db/field.h"
#include "platform/testkit/db_tables.h"
#include "platform/testkit/qstring_printer.h"
#include "records/db/load_chooser.h"
#include "records/testkit/open_db_fixture.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <vector>

using namespace perimetry;
using namespace perimetry::testing;

namespace {

// Opens a database per test and carries the helpers for the round trip. Store fills m_row, and
// LoadChanged rebuilds the table row from it, so a test may call LoadChanged many times without
// one change leaking into the next.
class PerimetryStoreTest : public OpenDbFixture
{
protected:
    void SetUp() override
    {
        // Ends SetUp here when the base fixture failed, so that the lines below do not work on a
        // database that is not there.
        ASSERT_NO_FATAL_FAILURE(OpenDbFixture::SetUp());
        // The line frequency is program-wide state, so it is set for each test and does not depend
        // on what ran before.
        GeneralData().LineFrequency = 50;
        Open(QStringLiteral("SCAN"));
    }

    // Three channels of 61 segments with everything a perimetry check carries.
    void MakeRecord(TScanData &Data)
    {
        TMfMode mode = MakeMode(0x2);
        mode.Name = QStringLiteral("Pattern VEP");
        mode.StimS0 = 0x11;
        mode.StimS1 = 0x22;
        // Mask 0b100101 selects channels 1, 3 and 6. The amplitude encodes channel and segment, so
        // a curve loaded into the wrong place shows up: channel 3, segment 5 starts at 305e-6 x -3
        // = -9.15e-4.
        auto raw = MakeRaw(mode, 0.02f, 4, 0b100101,
                           [](int c, int s, int i) { return 1e-6f * float(c * 100 + s) * (float(i % 7) - 3); });
        raw->SetChannelName(1, QStringLiteral("OP$Oz"));
        // The accented letter makes the round trip cover a name beyond plain ASCII.
        raw->SetChannelName(3, QString::fromUtf8("O1\u00e9"));
        raw->StimBlock.SetDevice(0x0100);
        raw->StimBlock.SetViewAngle(24);
        raw->StimBlock.Bytes[44] = 21;
        raw->Fixation = {1, 2, {10, 20, 30}, 4};
        raw->ArtifactLvl = 80;
        raw->Electrode = 2;
        raw->ElecDataStored = true;
        TElecConfig &e = raw->ElecConfig;
        e.SetConfigName(QStringLiteral("Occipital"));
        (void)e.SetEntry(1, 1, 3, 2, 1, QStringLiteral("Oz"));
        (void)e.SetEntry(2, 0, 0, 0, 0, QStringLiteral("GND"));
        (void)e.SetEntry(3, 1, 6, 5, 4, QStringLiteral("O1"));
        Data.AssignRawData(*raw);
        Data.SetSearchRanges({0.035f, 0.09f, 0.08f, 0.13f, 0.070f, 0.16f, 0.002f});
        // These arrays count channels from 0 while the methods count from 1: index 5 here is the
        // channel that SetGroupCombs below calls 6.
        Data.ProcessingCounts[0] = {2, 1, 0, 0, 1, 0, 0, 0, 0, 3};
        Data.ProcessingCounts[5] = {0, 0, 4, 0, 0, 0, 0, 0, 0, 0};
        Data.Formula[2] = QStringLiteral("C1-C6");
        Data.ElectrodeMask[0] = 0x5;
        Data.IsNormal = true;
        Data.SetGroupCombs(1, 14, {1, 2, 3});
        // The last selected channel, the last group and the last segment: a reader that loses its
        // place in the group blobs gets this set wrong.
        Data.SetGroupCombs(6, 19, {7, 61});
        // Puts marker 1 of channel 3, segment 5 at sample 9 by hand. Later tests look for exactly
        // this position and its Manual flag after loading.
        Data.SetCombMarker(3, 5, {0, 9}, 1);
        Data.SetCombArea(1, 2, 1.5f);
        Data.Patient.Name = QStringLiteral("Smith");
        Data.Patient.CName = QStringLiteral("Anna");
        Data.Patient.BDate = EncodeDate(1980, 5, 2);
        Data.Patient.Sex = QStringLiteral("F");
    }

    // Stored as a new examination; its row is kept for the changed loads.
    void Store(TScanData &Data)
    {
        // A failed write leaves the function here, before m_row is taken, and reports the text in
        // LastError.
        ASSERT_TRUE(dm->WriteInDB(Data, 1)) << Data.LastError.toStdString();
        m_row = RowValues();
    }

    // Loads the way the program does, with a chooser in place of the load dialog. Stored must have
    // been written before, because its patient and check numbers are what the chooser looks for.
    bool Load(TScanData &Into, const TScanData &Stored)
    {
        struct TChooser : TLoadChooser
        {
            int PatNo = 0, CheckNo = 0;
            int Choose(TDM1 &M, TLoadDialogMode) override
            {
                // Positions the patient table first, then the examinations. The answer is 1 when
                // both rows were found and 2 as soon as one is missing.
                if (!M.tbPatients.Locate(QStringLiteral("PatNo"), {PatNo})) return 2;
                if (!M.tbExamins.Locate(QStringLiteral("CheckNo"), {CheckNo})) return 2;
                return 1;
            }
        } chooser;
        chooser.PatNo = Stored.Patient.PatNo;
        chooser.CheckNo = Stored.CheckNo;
        // Declared after chooser, so it is destroyed first and the chooser outlives its
        // registration.
        TScopedLoadChooser scope(chooser);
        return dm->ReadFromDB(Into);
    }

    // Reads the first row of the table, which is enough because the tests here store a single
    // check.
    std::map<QString, QVariant> RowValues()
    {
        TFolderTable t(Work(), QStringLiteral("Scan.db"));
        std::map<QString, QVariant> row;
        t->First();
        for (int i = 0; i < t->FieldCount(); ++i)
            row[t->Fields(i)->FieldName()] = t->Fields(i)->Value();
        return row;
    }

    // The stored row changed by Change, read into Into through another connection.
    bool LoadChanged(const std::function<void(TTable &)> &Change, TScanData &Into)
    {
        const auto &original = m_row;
        TFolderTable t(Work(), QStringLiteral("Scan.db"));
        t->First();
        t->Edit();
        // Undoes what an earlier call changed by writing back every field of the kept row except
        // recd. Change therefore finds the original blobs when it reads them with Blob.
        for (const auto &[name, value] : original)
            if (name != QLatin1String("recd")) t->FieldByName(name)->SetValue(value);
        if (Change) Change(*t);
        t->Post();
        // Reads from the open row, past the chooser. The result is the loader's verdict, and
        // callers that expect a failure look at LastError in Into.
        return Into.ReadCheck(*t);
    }

    static QByteArray Blob(TTable &T, const char *Name) { return T.FieldByName(QLatin1String(Name))->AsBlob(); }

    std::map<QString, QVariant> m_row;
};

// Compares exactly, without a tolerance: records go through their byte images and curves sample by
// sample. A rounding step anywhere between writing and reading would fail here.
void ExpectSameRecord(TScanData &A, TScanData &B)
{
    EXPECT_EQ(A.RawData().GetChannelMask(), B.RawData().GetChannelMask());
    EXPECT_EQ(A.GetSearchRanges(), B.GetSearchRanges());
    EXPECT_EQ(A.ProcessingCounts, B.ProcessingCounts);
    EXPECT_EQ(A.Formula, B.Formula);
    EXPECT_EQ(A.ElectrodeMask, B.ElectrodeMask);
    EXPECT_EQ(A.IsNormal, B.IsNormal);
    EXPECT_EQ(A.RawData().StimBlock, B.RawData().StimBlock);
    EXPECT_EQ(A.RawData().Fixation, B.RawData().Fixation);
    for (int c = 1; c <= kChannels; ++c) {
        EXPECT_EQ(A.RawData().GetChannelRecord(c).Name, B.RawData().GetChannelRecord(c).Name);
        // Names are compared for all channels, but curves and results just for the selected ones,
        // which are 1, 3 and 6 in a record from MakeRecord.
        if (!A.RawData().IsChannelSelected(c)) continue;
        for (int s = 1; s <= A.RawData().GetSegmentCount(); ++s) {
            EXPECT_EQ(*A.RawData().ResultCurve(c, s), *B.RawData().ResultCurve(c, s));
            EXPECT_EQ(A.CombRecord(c, s).ToBytes(), B.CombRecord(c, s).ToBytes()) << c << "/" << s;
            EXPECT_EQ(A.CombRecord(c, s).Curve, B.CombRecord(c, s).Curve);
        }
        for (int g = 1; g <= kGroups; ++g) {
            EXPECT_EQ(A.GroupRecord(c, g).ToBytes(), B.GroupRecord(c, g).ToBytes()) << c << "/" << g;
            EXPECT_EQ(A.GroupRecord(c, g).Curve, B.GroupRecord(c, g).Curve);
            EXPECT_TRUE(A.GetGroupCombs(c, g) == B.GetGroupCombs(c, g));
        }
    }
}

} // namespace

TEST_F(PerimetryStoreTest, StoredCheckLoadsBitIdentical)
{
    TScanData stored;
    MakeRecord(stored);
    Store(stored);
    EXPECT_TRUE(stored.Loaded);

    TScanData loaded;
    ASSERT_TRUE(Load(loaded, stored)) << loaded.LastError.toStdString();
    EXPECT_TRUE(loaded.Loaded);
    EXPECT_FALSE(loaded.Modified);
    EXPECT_FALSE(loaded.Empty);
    // A loaded check has -1 here in place of a cycle count. LegacyRows expects the same after a
    // load that failed.
    EXPECT_EQ(loaded.RawData().CycleCount, -1);
    EXPECT_EQ(loaded.DataVersion, QStringLiteral("3.15"));
    EXPECT_EQ(loaded.RawData().GetModeRecord().Name, QStringLiteral("Pattern VEP"));
    EXPECT_EQ(loaded.RawData().ElecConfig.GetElectrodeName(2), QStringLiteral("O1"));
    // Electrode 2 is the third entry made by MakeRecord, whose first number after the kind, 6,
    // comes back as Z.
    EXPECT_EQ(loaded.RawData().ElecConfig.GetElectrodeZ(2), 6);
    ExpectSameRecord(stored, loaded);

    const auto row = RowValues();
    EXPECT_EQ(row.at(QStringLiteral("BioStoreMode")).toInt(), 26504);
    EXPECT_EQ(row.at(QStringLiteral("SumCount")).toInt(), 19);
    // The low byte is the analysis kind, 0x13 = 19. The byte above holds the data source plus 64,
    // so source 0 gives 0x40.
    EXPECT_EQ(row.at(QStringLiteral("AnalyseMode")).toInt(), 0x4013);
    // One field carries two window limits: the start of the third window in whole milliseconds
    // before the point and the start of the first in seconds behind it. 0.070 s and 0.035 s give
    // 70 + 0.035; the ends below give 160 + 0.09.
    EXPECT_NEAR(row.at(QStringLiteral("SrchSta")).toDouble(), 70.035, 1e-6);
    EXPECT_NEAR(row.at(QStringLiteral("SrchSea")).toDouble(), 160.09, 1e-6);

    // Stored again, the loaded record writes the same blobs.
    TScanData again;
    ASSERT_TRUE(LoadChanged({}, again)) << again.LastError.toStdString();
    ExpectSameRecord(loaded, again);
}

TEST_F(PerimetryStoreTest, BestOfRecordLoadsItsSnrValuesAndSourceChannels)
{
    TScanData stored;
    MakeRecord(stored);
    ASSERT_TRUE(stored.ComputeBestOf(true));
    // Channels 1, 3 and 6 are taken, so the best-of result lands in channel 2, the first free one.
    // Its formula is therefore at index 1.
    ASSERT_EQ(stored.BestOfChannel, 2);
    ASSERT_EQ(stored.Formula[1], QStringLiteral("$AutoBestOf"));
    // Makes sure there is something to compare: with all values zero, the equality after loading
    // would prove nothing.
    ASSERT_NE(stored.Snr[0][3], 0.0f);
    Store(stored);

    // The row holds no signal-to-noise values: loading computes them from the stored raw curves.
    TScanData loaded;
    ASSERT_TRUE(Load(loaded, stored)) << loaded.LastError.toStdString();
    EXPECT_TRUE(loaded.BestOfDone);
    EXPECT_EQ(loaded.BestOfChannel, 2);
    // Exact equality is possible because the raw curves come back bit for bit and the same
    // computation runs over them.
    EXPECT_EQ(loaded.Snr, stored.Snr);
    EXPECT_EQ(loaded.BestChannel, stored.BestChannel);
    EXPECT_EQ(loaded.GetCombResultOfKind(2, 9, 6), stored.GetCombResultOfKind(2, 9, 6));
    EXPECT_NE(loaded.GetCombResultOfKind(2, 9, 6), 0.0f);
    // Computing values while loading must not count as an edit by the user.
    EXPECT_FALSE(loaded.Modified);
    ExpectSameRecord(stored, loaded);

    // Stored again, the loaded best-of record writes the same.
    TScanData again;
    ASSERT_TRUE(LoadChanged({}, again)) << again.LastError.toStdString();
    EXPECT_EQ(again.Snr, stored.Snr);
}

// Goes through row variants one after the other, each starting from the same stored row: no
// channels, an odd segment count, old counters, old record sizes, surplus groups, wrong lengths, a
// damaged tag and a source the mode does not have.
TEST_F(PerimetryStoreTest, LegacyRows)
{
    TScanData stored;
    MakeRecord(stored);
    Store(stored);

    TScanData empty;
    // A row without channels loads successfully and is merely marked Empty, so callers cannot take
    // a true result as proof of curves.
    EXPECT_TRUE(LoadChanged([](TTable &T) { T.FieldByName(QStringLiteral("ChanCtrl"))->SetAsInteger(0); }, empty));
    EXPECT_TRUE(empty.Empty);

    // 58 segments are no resolution: the record keeps the one it had.
    TScanData res;
    // The first load gives res its 61 segments. The second goes into the same object, because a
    // fresh one would have no such value to keep.
    ASSERT_TRUE(LoadChanged({}, res));
    EXPECT_TRUE(LoadChanged([](TTable &T) { T.FieldByName(QStringLiteral("Res"))->SetAsInteger(58); }, res))
        << res.LastError.toStdString();
    EXPECT_EQ(res.RawData().GetSegmentCount(), 61);

    TScanData noBio;
    ASSERT_TRUE(LoadChanged(
        [](TTable &T) {
            // With BioStoreMode at 0 the counters come from the single columns Filter50Cnt and
            // SmoothCnt and appear under channels 3 and 6. IsNormal is then false although it was
            // stored as true, and an AverageCnt of 0 is read as 1.
            T.FieldByName(QStringLiteral("BioStoreMode"))->SetAsInteger(0);
            T.FieldByName(QStringLiteral("Filter50Cnt"))->SetAsInteger(5);
            T.FieldByName(QStringLiteral("SmoothCnt"))->SetAsInteger(6);
            T.FieldByName(QStringLiteral("AverageCnt"))->SetAsInteger(0);
        },
        noBio))
        << noBio.LastError.toStdString();
    EXPECT_EQ(noBio.ProcessingCounts[2][1], 5);
    EXPECT_EQ(noBio.ProcessingCounts[5][0], 6);
    EXPECT_FALSE(noBio.IsNormal);
    EXPECT_EQ(noBio.RawData().AverageCnt, 1);

    TScanData oldRecords;
    ASSERT_TRUE(LoadChanged(
        [](TTable &T) {
            // The segment and the group records, as the oldest programs wrote both.
            for (const char *name : {"AnalyseData", "SumData"}) {
                QByteArray data = Blob(T, name);
                QByteArray old;
                for (qsizetype at = 0; at < data.size(); at += 156) {
                    // Shrinks a 156-byte record to 42 bytes by moving the fields named here to
                    // their old offsets. The first eight bytes stay zero, so the record has no tag
                    // at its front.
                    QByteArray r(42, '\0');
                    r.replace(8, 4, data.mid(at + 12, 4));  // baseline
                    r.replace(12, 8, data.mid(at + 20, 8)); // marker 1
                    r.replace(20, 8, data.mid(at + 28, 8)); // marker 2
                    r.replace(32, 8, data.mid(at + 148, 8));
                    r[40] = data[at + 58];
                    old += r;
                }
                T.FieldByName(QLatin1String(name))->SetAsBlob(old);
            }
        },
        oldRecords))
        << oldRecords.LastError.toStdString();
    // The hand-set marker from MakeRecord survives the conversion with its flag and its sample.
    EXPECT_EQ(oldRecords.CombRecord(3, 5).Manual[1], 1);
    EXPECT_EQ(oldRecords.CombRecord(3, 5).Markers[1].Position, 9);

    // A row of 24 groups per channel keeps the first 19 and steps over the rest.
    TScanData wide;
    ASSERT_TRUE(LoadChanged(
        [](TTable &T) {
            const auto widen = [&](const char *Name, qsizetype Each) {
                const QByteArray blob = Blob(T, Name);
                QByteArray out;
                // Takes one channel per step: 19 entries of Each bytes, followed by five filler
                // entries. The filler is not zero, so reading it by mistake gives visibly wrong
                // values.
                for (qsizetype at = 0; at < blob.size(); at += 19 * Each)
                    out += blob.mid(at, 19 * Each) + QByteArray(5 * Each, '\x7f');
                T.FieldByName(QLatin1String(Name))->SetAsBlob(out);
            };
            widen("SumData", 156);
            // The size of one group curve is not fixed, so it is worked out from the blob: three
            // channels x 19 groups share it.
            widen("SumPlots", qsizetype(Blob(T, "SumPlots").size() / (3 * 19)));
            widen("SumMembers", 31);
            T.FieldByName(QStringLiteral("SumCount"))->SetAsInteger(24);
        },
        wide))
        << wide.LastError.toStdString();
    // Channel 6 is the third stored channel. If the surplus were not skipped, its entries would be
    // off by ten groups, five for each of the two channels before it.
    EXPECT_TRUE(wide.GetGroupCombs(6, 19) == (TCombSet{7, 61}));
    EXPECT_EQ(wide.GroupRecord(6, 19).Tag, TScanResult::kTag);

    TScanData longer;
    // One extra byte means the blob no longer divides into whole curves. The load is refused, and
    // the message names the step at which reading stopped.
    EXPECT_FALSE(LoadChanged(
        [](TTable &T) { T.FieldByName(QStringLiteral("Plots"))->SetAsBlob(Blob(T, "Plots") + QByteArray(1, 0)); },
        longer));
    EXPECT_EQ(longer.LastError,
              QStringLiteral("Load Check: unknown check data version!, Read Position: Calc PlotLen/Curvelen"));
    EXPECT_EQ(longer.RawData().CycleCount, -1);

    TScanData badTag;
    EXPECT_FALSE(LoadChanged(
        [](TTable &T) {
            QByteArray bio = Blob(T, "Bio");
            bio[8] = 0;
            T.FieldByName(QStringLiteral("Bio"))->SetAsBlob(bio);
        },
        badTag));
    EXPECT_EQ(badTag.LastError, QStringLiteral("Load Check: unknown check data version!, Read Position: BioStore"));

    TScanData source;
    ASSERT_TRUE(
        LoadChanged([](TTable &T) { T.FieldByName(QStringLiteral("AnalyseMode"))->SetAsInteger(0x4213); }, source));
    EXPECT_EQ(source.GetAnalyseKind(), 19);
    EXPECT_EQ(source.GetDataSource(), 0); // a one-source mode
}

// A row of records shorter than 156 bytes that start with the tag (segments and groups alike):
// each keeps RMS and area in its last 8 bytes; what lies between its front and offset 148 is
// cleared.
TEST_F(PerimetryStoreTest, TaggedShorterRecordsOfARow)
{
    TScanData stored;
    MakeRecord(stored);
    Store(stored);
    TScanData tagged;
    ASSERT_TRUE(LoadChanged(
        [](TTable &T) {
            for (const char *name : {"AnalyseData", "SumData"}) {
                const QByteArray data = Blob(T, name);
                QByteArray shorter;
                // The first 64 bytes and the last 8 make records of 72 bytes, with the tag still
                // in front.
                for (qsizetype at = 0; at < data.size(); at += 156)
                    shorter += data.mid(at, 64) + data.mid(at + 148, 8);
                T.FieldByName(QLatin1String(name))->SetAsBlob(shorter);
            }
        },
        tagged))
        << tagged.LastError.toStdString();
    EXPECT_EQ(tagged.GetCombArea(1, 2), 1.5f);
    // The area nobody set, in the last segment of the last channel, reads 1.0. It would differ if
    // the reader drifted along the shorter records.
    EXPECT_EQ(tagged.GetCombArea(6, 61), 1.0f);
    EXPECT_EQ(tagged.CombRecord(3, 5).Manual[1], 1);
    EXPECT_EQ(tagged.CombRecord(3, 5).Markers[1].Position, 9);
    EXPECT_EQ(tagged.CombRecord(3, 5).Tag, TScanResult::kTag);
    EXPECT_TRUE(tagged.GetGroupCombs(6, 19) == (TCombSet{7, 61}));
    // The results are those of a fresh computation over the same curves.
    for (int kind : kStandardKinds)
        EXPECT_EQ(tagged.GetCombResultOfKind(6, 30, kind), stored.GetCombResultOfKind(6, 30, kind)) << kind;
}

// A check of the old layout (data source byte below 64, a second-order kernel mode) whose plots
// hold two halves: the curve time and the analysis length are halved and every segment and
// group curve is the first half of its plot.
TEST_F(PerimetryStoreTest, HalvedCheckOfARow)
{
    TScanData stored;
    // Resolution 2 gives 19 segments and mask 0b11 channels 1 and 2. The mode code is one whose
    // raw curves have two halves.
    const auto raw = MakeRaw(MakeMode(0x202), 0.02f, 2, 0b11,
                             [](int c, int s, int i) { return 1e-6f * float(c * 100 + s) + 1e-8f * float(i); });
    stored.AssignRawData(*raw);
    stored.Patient.Name = QStringLiteral("Older");
    stored.Patient.CName = QStringLiteral("Ben");
    stored.Patient.BDate = EncodeDate(1950, 1, 2);
    stored.Patient.Sex = QStringLiteral("M");
    Store(stored);
    const int length = stored.RawData().GetAnalysisLength();
    // The slicing at the end of the test takes the second half from length onwards, which holds
    // just when the raw curve is twice that long.
    ASSERT_EQ(stored.RawData().GetRawLength(), 2 * length);
    const float cTime = stored.RawData().GetCTime();

    TScanData halved;
    ASSERT_TRUE(LoadChanged(
        [&](TTable &T) {
            // Source byte 0 marks the old layout, since the present one adds 64; the kind stays
            // 0x13.
            T.FieldByName(QStringLiteral("AnalyseMode"))->SetAsInteger(0x0013);
            for (const char *name : {"Plots", "SumPlots"}) {
                const QByteArray plots = Blob(T, name);
                QByteArray both;
                // Steps through the blob one curve at a time, 4 bytes per sample, and appends a
                // filler of equal size. The comparisons below fail if any of the filler ends up in
                // a curve.
                for (qsizetype at = 0; at < plots.size(); at += 4 * length)
                    both += plots.mid(at, 4 * length) + QByteArray(4 * length, '\x11');
                T.FieldByName(QLatin1String(name))->SetAsBlob(both);
            }
        },
        halved))
        << halved.LastError.toStdString();
    EXPECT_TRUE(halved.Halved);
    EXPECT_FLOAT_EQ(halved.RawData().GetCTime(), cTime / 2);
    EXPECT_EQ(halved.RawData().GetAnalysisLength(), length);
    EXPECT_EQ(halved.GetDataSource(), 0);
    EXPECT_EQ(halved.GetAnalyseKind(), 0x13);
    for (int c = 1; c <= 2; ++c)
        for (int s : {1, 7, 19})
            EXPECT_EQ(halved.GetCombCurve(c, s), stored.CombRecord(c, s).Curve) << c << "/" << s;
    EXPECT_EQ(halved.GetGroupCurve(2, 1), stored.GroupRecord(2, 1).Curve);

    // The second half of the raw curves is the second source of a halved check.
    halved.SelectDataSource(1);
    const std::vector<float> &rawCurve = *halved.RawData().ResultCurve(2, 7);
    EXPECT_EQ(halved.GetCombCurve(2, 7), std::vector<float>(rawCurve.begin() + length, rawCurve.end()));
}

// Damages one blob at a time, by cutting it short or by inverting a byte. A load may still
// succeed, since not every byte can be recognised as wrong, but one that fails has to return
// normally with a load error text.
TEST_F(PerimetryStoreTest, DamagedBlobsFailWithALoadError)
{
    TScanData stored;
    MakeRecord(stored);
    Store(stored);
    const auto original = m_row;
    for (const char *name :
         {"RawPlots", "AnalyseData", "Plots", "Bio", "ElectrodeData", "SumData", "SumPlots", "SumMembers"}) {
        const QByteArray blob = original.at(QLatin1String(name)).toByteArray();
        // The lengths cover an empty blob, a single byte, a cut close to the front, half the data
        // and a loss of just the last byte.
        for (qsizetype cut : {qsizetype(0), qsizetype(1), qsizetype(12), blob.size() / 2, blob.size() - 1}) {
            TScanData loaded;
            const bool ok =
                LoadChanged([&](TTable &T) { T.FieldByName(QLatin1String(name))->SetAsBlob(blob.left(cut)); }, loaded);
            if (!ok) {
                EXPECT_TRUE(loaded.LastError.startsWith(QStringLiteral("Load Check: "))) << name << cut;
            }
        }
        // Every byte of the headers and counts at the front, and seeded places further on.
        std::vector<qsizetype> places;
        for (qsizetype at = 0; at < 24; ++at)
            places.push_back(at);
        places.push_back(blob.size() / 3);
        // The fixed seed gives the same places on each run, so a failure can be repeated.
        std::mt19937 seeded(96);
        // The size check keeps the modulo below from dividing by zero when a blob is empty.
        for (int i = 0; i < 12 && blob.size() > 0; ++i)
            places.push_back(qsizetype(seeded() % uint32_t(blob.size())));
        for (qsizetype at : places) {
            if (at >= blob.size()) continue;
            QByteArray flipped = blob;
            // Inverts all eight bits, so the byte is certain to change: 0x01 becomes 0xfe.
            flipped[at] = char(~flipped[at]);
            TScanData loaded;
            const bool ok =
                LoadChanged([&](TTable &T) { T.FieldByName(QLatin1String(name))->SetAsBlob(flipped); }, loaded);
            if (!ok) {
                EXPECT_TRUE(loaded.LastError.startsWith(QStringLiteral("Load Check: "))) << name << at;
            }
        }
    }
}

TEST_F(PerimetryStoreTest, CheckInfoLines)
{
    TScanData stored;
    MakeRecord(stored);
    Store(stored);
    TFolderTable t(Work(), QStringLiteral("Scan.db"));
    t->First();
    TScopedModeGen modes;
    QStringList lines;
    TScanData info;
    // The same table is passed for both parameters, positioned on its first row beforehand.
    EXPECT_TRUE(info.ShowCheckInfo(*t, *t, lines)) << info.LastError.toStdString();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("mfVEP "))) << lines[0].toStdString();
    // Each channel number brings its own comma and blank, which is why the list ends in ", ,"
    // before the stimulator.
    EXPECT_EQ(lines[1], QStringLiteral("Parameter: 61 Segments, Channels: 1, 3, 6, , Stim.: CRT Dartboard"));
    EXPECT_TRUE(info.HasCheckInfo(*t, *t, lines));

    t->Edit();
    t->FieldByName(QStringLiteral("ChanCtrl"))->SetAsInteger(0);
    t->Post();
    EXPECT_TRUE(info.ShowCheckInfo(*t, *t, lines));
    // The result is still true for a row without channels. The list is replaced, not extended, so
    // the two earlier lines are gone.
    EXPECT_EQ(lines, QStringList{QStringLiteral("Check contains no valid data!")});
}

namespace {

// One mode and data source for the round trip. RepCount is handed to MakeMode, and Name becomes
// both the mode name and, reduced to letters and digits, the name of the test.
struct TReloadCase
{
    const char *Name;
    uint32_t Code;
    int Source;
    uint8_t RepCount;
};

// What the analysis window, the printouts and the exports read of a record.
TShown Shown(TScanData &D)
{
    // Collects labelled values, so that a difference names the channel, the segment or group and
    // the value concerned.
    TShown v;
    // Kept because the loop over the kinds below switches the record through all of them; the kind
    // is put back before returning.
    const int kind = D.GetAnalyseKind();
    for (int c = 1; c <= kChannels; ++c) {
        if (!D.RawData().IsChannelSelected(c)) continue;
        const std::string ch = "channel " + std::to_string(c);
        for (int s = 1; s <= D.RawData().GetSegmentCount(); ++s) {
            const std::string at = ch + " segment " + std::to_string(s);
            const std::vector<float> &curve = D.GetCombCurve(c, s);
            for (size_t i = 0; i < curve.size(); ++i)
                v.Add(at + " sample " + std::to_string(i), curve[i]);
            for (int m = 0; m < kMarkers; ++m) {
                v.Add(at + " marker " + std::to_string(m), D.GetCombMarker(c, s, m).Value);
                v.Add(at + " marker sample " + std::to_string(m), D.GetCombMarker(c, s, m).Position);
                v.Add(at + " marker mode " + std::to_string(m), D.GetCombMarkerMode(c, s, m));
            }
            for (int k = 0; k < kKindCount; ++k)
                v.Add(at + " kind " + std::to_string(k), D.GetCombResultOfKind(c, s, k));
            for (int type : {1, 2, 3, 10, 11, 12})
                v.Add(at + " wave value " + std::to_string(type), D.GetCombWaveValue(c, s, type));
            v.Add(at + " area", D.GetCombArea(c, s));
        }
        for (int g = 1; g <= kGroups; ++g) {
            const std::string at = ch + " group " + std::to_string(g);
            const std::vector<float> &curve = D.GetGroupCurve(c, g);
            for (size_t i = 0; i < curve.size(); ++i)
                v.Add(at + " sample " + std::to_string(i), curve[i]);
            for (int m = 0; m < kMarkers; ++m)
                v.Add(at + " marker " + std::to_string(m), D.GetGroupMarker(c, g, m).Value);
            for (int k = 0; k < kKindCount; ++k)
                v.Add(at + " kind " + std::to_string(k), D.GetGroupResultOfKind(c, g, k));
            v.Add(at + " norm factor", D.GetGroupNormFactor(c, g));
            v.Add(at + " members", D.GetGroupCombCount(c, g));
        }
        v.Add(ch + " curve minimum", D.GetChannelCurveMin(c));
        v.Add(ch + " curve maximum", D.GetChannelCurveMax(c));
        // The channel extremes depend on the analysis kind, so the channel is made current and
        // each kind set before they are read.
        D.CurrentChannel = c;
        for (int k = 0; k < kKindCount; ++k) {
            D.SetAnalyseKind(k);
            v.Add(ch + " result minimum of kind " + std::to_string(k), D.GetChannelResultMin(c));
            v.Add(ch + " result maximum of kind " + std::to_string(k), D.GetChannelResultMax(c));
        }
    }
    D.SetAnalyseKind(kind);
    return v;
}

// Joins the store and load helpers with a parameter; the database is opened anew for each case.
class PerimetryReloadTest : public PerimetryStoreTest, public ::testing::WithParamInterface<TReloadCase>
{
};

} // namespace

TEST_P(PerimetryReloadTest, EveryValueShownAfterStoringIsTheValueAfterReloading)
{
    const TReloadCase &c = GetParam();
    TMfMode mode = MakeMode(c.Code, c.RepCount);
    mode.Name = QString::fromLatin1(c.Name);
    // Decaying waves of their own phase per segment, a second wave and an offset: no curve is
    // mean-free, flat or like another.
    auto raw = MakeRaw(mode, 0.1f, 4, 0b101, [](int ch, int s, int i) {
        // The phase shifts by s % 5 samples in a period of 17, and the wave decays over 40
        // samples. The offset grows with the segment up to 0.2 at segment 61.
        const double wave = std::sin(2 * std::numbers::pi * (i + s % 5) / 17) * std::exp(-i / 40.0);
        return float(1e-6 *
                     ((1 + 0.1 * ch) * wave + 0.2 * std::cos(2 * std::numbers::pi * i / 9 + s) + 0.2 * s / 61.0));
    });
    raw->SetChannelName(1, QStringLiteral("R_Oz"));
    raw->AverageCnt = 1;
    TScanData stored;
    stored.AssignRawData(*raw);
    stored.SelectDataSource(c.Source);
    // A mode without the requested source falls back to source 0, as LegacyRows shows. Without
    // this stop, such a case would quietly test source 0 twice.
    ASSERT_EQ(stored.GetDataSource(), c.Source);
    // Window c in whole milliseconds, which the row keeps in whole milliseconds.
    stored.SetSearchRanges({0.0151f, 0.0449f, 0.0305f, 0.0598f, 0.061f, 0.089f, 0.002f});
    // Marker, area and groups set by hand differ from what a fresh computation gives, so loading
    // must take them from the row.
    stored.SetCombMarker(1, 5, {0, 12}, 1);
    stored.SetCombArea(3, 7, 1.5f);
    stored.SetGroupCombs(1, 12, {1, 2, 3, 9});
    stored.SetGroupCombs(3, 8, {4, 5, 6, 7, 40});
    stored.CurrentChannel = 1;
    stored.SetAnalyseKind(1);
    stored.Patient.Name = QStringLiteral("Smith");
    stored.Patient.CName = QStringLiteral("Anna");
    stored.Patient.BDate = EncodeDate(1980, 5, 2);
    stored.Patient.Sex = QStringLiteral("F");
    Store(stored);
    // Taken after storing, so that the comparison covers the state the user sees once the check is
    // written.
    const TShown before = Shown(stored);

    TScanData loaded;
    ASSERT_TRUE(Load(loaded, stored)) << loaded.LastError.toStdString();
    ExpectSameShown(before, Shown(loaded));

    // A second, independent comparison: it gets the work folder and the loaded record, not the one
    // that was stored.
    ExpectLikeStoredRowReference(loaded, Work());
}

INSTANTIATE_TEST_SUITE_P(
    EveryModeAndSource, PerimetryReloadTest,
    ::testing::Values(TReloadCase{"FOK ERG", 0x1101, 0, 1}, TReloadCase{"Pattern VEP", 0x0002, 0, 1},
                      TReloadCase{"SOK", 0x1201, 0, 1}, TReloadCase{"SOK as FOK", 0x1201, 1, 1},
                      TReloadCase{"SOK as SOR", 0x1201, 2, 1}, TReloadCase{"Flicker raw", 0x4101, 0, 3},
                      TReloadCase{"Flicker average", 0x4101, 1, 3}, TReloadCase{"Ratio 1:1", 0x4811, 0, 2},
                      TReloadCase{"Ratio 1:2", 0x4811, 1, 2}),
    [](const ::testing::TestParamInfo<TReloadCase> &Info) {
        // Test names may hold letters and digits but no blanks or colons, and must differ within
        // the suite: "Ratio 1:1" becomes Ratio11 and "Ratio 1:2" becomes Ratio12.
        std::string name;
        for (const char *p = Info.param.Name; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
        return name;
    });
