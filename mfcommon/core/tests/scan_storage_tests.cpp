// Storing a scan record in its Scan.db row through the database module and loading it back:
// the row's fields and blobs by their layouts, the round trip, failing and killed stores, the
// summary of the examination grid and the exam code.

#include "mfcommon/core/tests/scan_store_fixture.h"

#include "platform/delphi/format_settings.h"
#include "records/exam/blob_stream.h"
#include "records/testkit/catalogue_variant.h"

#include <QFileInfo>

#include <cmath>
#include <csignal>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Curves compare within a millionth of their scale: the analysis may recompute them in place.
void ExpectSameCurve(std::span<const float> A, std::span<const float> B, const std::string &What)
{
    // The fatal check ends the function on different lengths, so the loop below does not read past
    // the shorter curve.
    ASSERT_EQ(A.size(), B.size()) << What;
    float scale = 0;
    for (float v : A)
        scale = std::max(scale, std::fabs(v));
    // The bound follows the largest value of A: a peak of 2e-5 allows 2e-11. The tiny constant
    // keeps the bound above zero for a curve of zeros.
    for (size_t i = 0; i < A.size(); ++i)
        EXPECT_NEAR(A[i], B[i], 1e-6f * scale + 1e-30f) << What << " sample " << i;
}

// The records are not const because the comparison asks for the results of every kind, which
// computes those not yet present. Afterwards both records are analysed in all kinds, which matters
// to a caller that stores one of them again.
void ExpectSameRecord(TScanData &A, TScanData &B)
{
    const TScanRawData &ra = A.RawData();
    const TScanRawData &rb = B.RawData();
    EXPECT_EQ(ra.GetChannelMask(), rb.GetChannelMask());
    EXPECT_EQ(ra.GetResolution(), rb.GetResolution());
    EXPECT_EQ(ra.GetSegmentCount(), rb.GetSegmentCount());
    const TMfMode &ma = ra.GetModeRecord(), &mb = rb.GetModeRecord();
    EXPECT_EQ(ma.Name, mb.Name);
    EXPECT_EQ(ma.Code, mb.Code);
    EXPECT_EQ(ma.RepCount, mb.RepCount);
    EXPECT_EQ(ma.StimBlockLen, mb.StimBlockLen);
    EXPECT_EQ(ma.StimS0, mb.StimS0);
    EXPECT_EQ(ma.StimS1, mb.StimS1);
    EXPECT_EQ(ma.SamplesPerFrame, mb.SamplesPerFrame);
    EXPECT_EQ(ra.GetCTime(), rb.GetCTime());
    EXPECT_EQ(ra.GetSyncFreq(), rb.GetSyncFreq());
    EXPECT_EQ(ra.GetPowerFreq(), rb.GetPowerFreq());
    EXPECT_EQ(ra.GetRawLength(), rb.GetRawLength());
    EXPECT_EQ(ra.GetPlotLen(), rb.GetPlotLen());
    EXPECT_EQ(ra.GetSamplePeriod(), rb.GetSamplePeriod());
    EXPECT_EQ(ra.CountValidTakes(), rb.CountValidTakes());
    EXPECT_TRUE(ra.StimBlock == rb.StimBlock);
    EXPECT_TRUE(ra.Fixation == rb.Fixation);
    EXPECT_EQ(ra.ArtifactLvl, rb.ArtifactLvl);
    EXPECT_EQ(ra.Electrode, rb.Electrode);
    EXPECT_EQ(ra.ElecDataStored, rb.ElecDataStored);
    for (int c = 1; c <= kScanChannels; ++c) {
        const TAmplChanRec &a = ra.GetChannelRecord(c), &b = rb.GetChannelRecord(c);
        EXPECT_EQ(a.Selected, b.Selected) << c;
        // Settings of channels that were not recorded do not go into the row, so they may differ
        // between the two records.
        if (!a.Selected) continue;
        EXPECT_EQ(a.Name, b.Name) << c;
        EXPECT_EQ(a.VMax, b.VMax) << c;
        EXPECT_EQ(a.FLow, b.FLow) << c;
        EXPECT_EQ(a.FHigh, b.FHigh) << c;
        // Channels and segments count from 1 in the accessors, the averages are indexed from 0.
        for (int s = 1; s <= ra.GetSegmentCount(); ++s)
            EXPECT_EQ(ra.GetAverage()[size_t(c - 1)][size_t(s - 1)], rb.GetAverage()[size_t(c - 1)][size_t(s - 1)]);
    }
    EXPECT_EQ(A.DataVersion, B.DataVersion);
    EXPECT_EQ(A.GetDataSources(), B.GetDataSources());
    EXPECT_EQ(A.GetDataSource(), B.GetDataSource());
    EXPECT_EQ(A.GetAnalyseKind(), B.GetAnalyseKind());
    EXPECT_TRUE(A.GetSearchRanges() == B.GetSearchRanges());
    EXPECT_EQ(A.ProcessingCounters, B.ProcessingCounters);
    EXPECT_EQ(A.ChannelFormula, B.ChannelFormula);
    EXPECT_EQ(A.ChanBack, B.ChanBack);
    EXPECT_EQ(A.ExtraFlag, B.ExtraFlag);
    EXPECT_EQ(A.OldSokLayout, B.OldSokLayout);
    EXPECT_EQ(A.CurrentLength, B.CurrentLength);
    EXPECT_EQ(A.GetExamCode(), B.GetExamCode());
    for (int c = 1; c <= kScanChannels; ++c) {
        if (!ra.IsChannelSelected(c)) continue;
        for (int s = 1; s <= ra.GetSegmentCount(); ++s) {
            const std::string at = "segment " + std::to_string(c) + "/" + std::to_string(s);
            ExpectSameCurve(A.GetCombCurve(c, s), B.GetCombCurve(c, s), at);
            for (int m = 0; m < kScanMarkers; ++m) {
                EXPECT_EQ(A.GetCombMarker(c, s, m).Position, B.GetCombMarker(c, s, m).Position) << at;
                EXPECT_FLOAT_EQ(A.GetCombMarker(c, s, m).Value, B.GetCombMarker(c, s, m).Value) << at;
                EXPECT_EQ(A.GetCombMarkerKind(c, s, m), B.GetCombMarkerKind(c, s, m)) << at;
            }
            EXPECT_EQ(A.CombRecord(c, s).Manual, B.CombRecord(c, s).Manual) << at;
            EXPECT_EQ(A.GetCombValue(c, s), B.GetCombValue(c, s)) << at;
            // Every kind is asked for, not just the selected one, so that a difference in the
            // markers or windows behind another kind shows up too.
            for (int k = 0; k < kScanKinds; ++k)
                EXPECT_FLOAT_EQ(A.GetCombResultOfKind(c, s, k), B.GetCombResultOfKind(c, s, k)) << at << " kind " << k;
        }
        for (int g = 1; g <= kScanGroups; ++g) {
            const std::string at = "group " + std::to_string(c) + "/" + std::to_string(g);
            ExpectSameCurve(A.GetGroupCurve(c, g), B.GetGroupCurve(c, g), at);
            EXPECT_TRUE(A.GetGroupCombs(c, g) == B.GetGroupCombs(c, g)) << at;
            EXPECT_FLOAT_EQ(A.GetGroupValue(c, g), B.GetGroupValue(c, g)) << at;
            for (int m = 0; m < kScanMarkers; ++m)
                EXPECT_EQ(A.GetGroupMarker(c, g, m).Position, B.GetGroupMarker(c, g, m).Position) << at;
            for (int k = 0; k < kScanKinds; ++k)
                EXPECT_FLOAT_EQ(A.GetGroupResultOfKind(c, g, k), B.GetGroupResultOfKind(c, g, k)) << at;
        }
    }
}

// The test goes both ways: the loaded record must equal the stored one in its accessors, and
// storing it again must give the same row. The second part also catches values that were lost
// without being visible in an accessor.
TEST_F(ScanStoreTest, StoredCheckLoadsIntoAFreshRecordEqualInEveryAccessor)
{
    Open(QStringLiteral("SCAN"));
    TScanData stored;
    MakeRecord(stored);
    // Analysed in every kind, as the comparison below leaves the loaded record, so that both
    // stores write what the analysis gives.
    for (int c = 1; c <= 2; ++c)
        for (int k = 0; k < kScanKinds; ++k)
            stored.EnsureComputed(c, k);
    Store(stored);
    EXPECT_TRUE(stored.Stored);
    EXPECT_FALSE(stored.Modified);

    TScanData loaded;
    ASSERT_TRUE(Load(loaded, stored)) << loaded.LastError << " | " << boxes.Texts().join('|');
    EXPECT_TRUE(loaded.Stored);
    EXPECT_FALSE(loaded.Modified);
    EXPECT_FALSE(loaded.Empty);
    // The number of artifacts is not known after a load, which -1 stands for; 0 would claim that
    // there were none.
    EXPECT_EQ(loaded.RawData().ArtifactCount, -1);
    EXPECT_EQ(loaded.CheckClass, QStringLiteral("mfERG"));
    EXPECT_EQ(loaded.ExamSystem, QStringLiteral("Eye"));
    EXPECT_EQ(loaded.Patient.Name, QStringLiteral("Smith"));
    ExpectSameRecord(stored, loaded);

    // The electrode geometry comes back as the used electrodes, numbered anew.
    const TElecConfig &e = loaded.RawData().ElecConfig;
    EXPECT_TRUE(loaded.RawData().ElecDataStored);
    EXPECT_EQ(e.GetConfigName(), QStringLiteral("DTL 2"));
    ASSERT_EQ(e.GetElectrodeCount(), 2);
    EXPECT_EQ(e.GetElectrodeName(2), QStringLiteral("OS"));
    EXPECT_EQ(e.GetElectrodeX(2), -10);
    EXPECT_EQ(e.GetElectrodeZ(2), 31);
    EXPECT_EQ(e.GetElectrodeTag(2), 1);
    EXPECT_EQ(e.GetHeaderValue(1), 7);
    EXPECT_EQ(e.GetHeaderValue(4), 3);

    // And a second store of the loaded record writes the same row.
    const auto first = RowValues();
    // The loaded record takes over the check number of the first one, so that the two rows
    // describe the same check and can be compared field by field.
    loaded.CheckNo = stored.CheckNo;
    ASSERT_TRUE(dm->WriteInDB(loaded, 1)) << loaded.LastError;
    // Only the low byte of StimBlockLen is read back: the extra frames are lost.
    const auto second = RowValues();
    for (const auto &[name, value] : first)
        if (name != QLatin1String("StimBlockLen")) {
            EXPECT_EQ(second.at(name), value) << name;
        }
    // The first store wrote 2 * 256 + 5 = 517. The load kept the low byte, so the second store
    // writes 5.
    EXPECT_EQ(second.at(QStringLiteral("StimBlockLen")).toInt(), 5);
}

// The values are written out here instead of being read back by the load. An error made alike in
// writing and reading would pass the round trip but not this test.
TEST_F(ScanStoreTest, RowFieldsAndBlobsFollowTheirLayouts)
{
    Open(QStringLiteral("SCAN"));
    TScanData stored;
    MakeRecord(stored);
    Store(stored);
    auto row = RowValues();
    // Indexing the map adds an empty value for a name it does not have, so a missing field shows
    // up as 0 or an empty blob and not as an exception.
    const auto integer = [&](const char *Name) { return row[QLatin1String(Name)].toLongLong(); };
    const auto real = [&](const char *Name) { return row[QLatin1String(Name)].toDouble(); };
    const auto blob = [&](const char *Name) { return row[QLatin1String(Name)].toByteArray(); };
    EXPECT_EQ(row[QStringLiteral("Version")].toString(), QStringLiteral("3.15"));
    EXPECT_EQ(integer("ChanCtrl"), 3);
    EXPECT_EQ(integer("Res"), 61);
    // The field is a double filled from a float. 0.05f widened is not the double 0.05, so the
    // expected value has to take the same way.
    EXPECT_EQ(real("CTime"), double(0.05f));
    EXPECT_EQ(real("SyncFreq"), 60.0);
    EXPECT_EQ(integer("SPerV"), 2);
    EXPECT_EQ(integer("Mode"), 0x1101);
    EXPECT_EQ(integer("StimDevice"), 15);
    EXPECT_EQ(blob("FixRGB"), QByteArray("\x0a\x14\x1e", 3));
    EXPECT_EQ(integer("FixType"), 3);
    EXPECT_EQ(integer("FixSize"), 4);
    EXPECT_EQ(integer("FixPos"), 7);
    EXPECT_EQ(real("Distortion"), 1.0);
    EXPECT_EQ(integer("AverageCnt"), 2);
    EXPECT_EQ(integer("ArtifactLvl"), 80);
    EXPECT_EQ(integer("Electrode"), 2);
    EXPECT_EQ(integer("ElecDataStored"), 1);
    EXPECT_EQ(real("ViewAngle"), 30.0);
    EXPECT_EQ(integer("BioStoreMode"), 26504);
    EXPECT_EQ(real("C1VMax"), double(2e-5f));
    EXPECT_EQ(real("C2FLow"), 1.0);
    EXPECT_EQ(real("C1FHigh"), 300.0);
    EXPECT_EQ(row[QStringLiteral("C2Name")].toString(), QStringLiteral("OS"));
    EXPECT_TRUE(row[QStringLiteral("C3VMax")].isNull()) << "only recorded channels are written";
    // Two channels of 61 segments make 122 records: 122 * 6 * 4 = 2928 bytes for a plot blob and
    // 122 * 144 = 17568 for the analysis.
    const int blocks = 2 * 61;
    EXPECT_EQ(blob("RawPlots").size(), blocks * 6 * 4);
    EXPECT_EQ(blob("AnalyseData").size(), blocks * 144);
    EXPECT_EQ(blob("Plots").size(), blocks * 6 * 4);
    // The high byte is the source counted from 64, here source 0, and the low byte is the kind 7.
    EXPECT_EQ(integer("AnalyseMode"), (64 << 8) | 7);
    // Counters 3, 4, 0 and 6 of channel 1.
    EXPECT_EQ(integer("Filter50Cnt"), 1);
    EXPECT_EQ(integer("Filter100Cnt"), 0);
    EXPECT_EQ(integer("SmoothCnt"), 2);
    EXPECT_EQ(integer("Inverted"), 1);
    EXPECT_EQ(real("PowerFreq"), 50.0);
    EXPECT_EQ(row[QStringLiteral("StimName")].toString(), QStringLiteral("FOK 61"));
    EXPECT_EQ(integer("RepCount"), 1);
    EXPECT_EQ(integer("StimBlockLen"), 2 * 256 + 5);
    EXPECT_EQ(integer("StimS0"), 0x11);
    EXPECT_EQ(integer("StimS1"), 0x22);
    // Each of these two fields holds two windows. 60.015 is 60 ms in the whole part and 0.015 s in
    // the fraction, 90.045 likewise 90 ms and 0.045 s.
    EXPECT_NEAR(real("SrchSta"), 60.015, 1e-6);
    EXPECT_NEAR(real("SrchSea"), 90.045, 1e-6);
    EXPECT_EQ(real("SrchStb"), double(0.03f));
    EXPECT_EQ(real("SrchSd"), double(0.002f));
    EXPECT_EQ(integer("SumCount"), 24);
    // All 24 groups of both channels are written, whether or not they have members. That makes 48
    // records, and 48 member sets of 31 bytes.
    EXPECT_EQ(blob("SumData").size(), 2 * 24 * 144);
    EXPECT_EQ(blob("SumPlots").size(), 2 * 24 * 6 * 4);
    EXPECT_EQ(blob("SumMembers").size(), 2 * 24 * 31);
    EXPECT_EQ(blob("Bio"), ScanFixtureBytes("scan_bio_two_channels.bin"));
    EXPECT_EQ(blob("ElectrodeData"), ScanFixtureBytes("scan_electrodes_two_channels.bin"));

    // Blobs in record order: channel 2 segment 61 ends each, user group 14 of channel 1 is the
    // fourteenth member set.
    const QByteArray plots = blob("Plots");
    TBlobReader r(plots.right(6 * 4));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(r.Float(), stored.CombRecord(2, 61).Curve[size_t(i)]);
    // Segment 61 of channel 2 has 61 + 60 = 121 records before it, so it begins at byte 121 * 144
    // = 17424 and is the last one.
    EXPECT_EQ(blob("AnalyseData").mid(121 * 144, 144), stored.CombRecord(2, 61).ToBytes());
    const QByteArray members = blob("SumMembers").mid(13 * 31, 31);
    // The bit number is the segment number. Segments 1, 2 and 3 set bits 1, 2 and 3, and bit 0
    // stays clear.
    EXPECT_EQ(members.at(0), char(0b1110)) << "segments 1, 2, 3";
}

TEST_F(ScanStoreTest, SearchWindowWithAFractionOfAMillisecondKeepsItsOtherWindow)
{
    Open(QStringLiteral("SCAN"));
    TScanData stored;
    MakeRecord(stored);
    // StartC is 60.5 ms and shares its field with StartA. Added unrounded, 60.5 + 0.015 = 60.515
    // would be read back as a StartA of 0.515.
    stored.SetSearchRanges(0.015f, 0.045f, 0.03f, 0.06f, 0.0605f, 0.09f, 0.002f);
    Store(stored);
    // 60.5 ms rounds to 60 ms (half to even): at most half a millisecond is lost, and 15 ms
    // stays 15 ms instead of growing to 515 ms.
    EXPECT_NEAR(RowValues()[QStringLiteral("SrchSta")].toDouble(), 60.015, 1e-6);
    TScanData loaded;
    ASSERT_TRUE(Load(loaded, stored)) << loaded.LastError;
    EXPECT_FLOAT_EQ(loaded.GetSearchRanges().StartA, 0.015f);
    EXPECT_FLOAT_EQ(loaded.GetSearchRanges().StartC, 0.06f);
}

// A table of checks that lacks the named field.
std::function<void(TFieldDefs &)> WithoutField(const char *Name)
{
    // The function keeps the pointer and not a copy of the name, so the name must live as long as
    // the function does; the callers pass literals. It runs from the back because a removal moves
    // the later fields forward.
    return [Name](TFieldDefs &f) {
        for (int i = f.size() - 1; i >= 0; --i)
            if (f[i].Name == QLatin1String(Name)) f.removeAt(i);
    };
}

// Spoil damages the record and Table the table; a case uses one of them and leaves the other
// empty. Whatever step fails, the examination entered by the same store must be gone as well.
TEST_F(ScanStoreTest, FailingStoreNamesItsPositionAndLeavesNoExamination)
{
    struct TCase
    {
        const char *What;
        std::function<void(TScanData &)> Spoil;
        std::function<void(TFieldDefs &)> Table;
        QString Expected;
    };
    // One character more than a length byte can count.
    const QString longFormula(256, QLatin1Char('C'));
    const TCase cases[] = {
        {"formula beyond its length byte",
         [&](TScanData &d) { d.ChannelFormula[0] = longFormula; },
         {},
         QStringLiteral("Store Check: Text of 256 bytes too long for its length byte (255), Write Position: "
                        "BioStore")},
        {"table without channel names",
         {},
         [](TFieldDefs &f) {
             // The channel names are C1Name, C2Name and so on, so first letter and ending find
             // them without a list.
             for (int i = f.size() - 1; i >= 0; --i)
                 if (f[i].Name.endsWith(QLatin1String("Name")) && f[i].Name.startsWith(QLatin1Char('C'))) f.removeAt(i);
         },
         QStringLiteral("Write Position: Amplifier Settings")},
        {"table without the sum blobs",
         {},
         [](TFieldDefs &f) {
             for (int i = f.size() - 1; i >= 0; --i)
                 if (f[i].Name == QLatin1String("SumMembers")) f.removeAt(i);
         },
         QStringLiteral("Write Position: Sum Members 2/24")},
        // Each blob is written after its last item, which the position names.
        {"table without raw plots", {}, WithoutField("RawPlots"), QStringLiteral("Write Position: Plots Write 2/")},
        {"table without analyse data",
         {},
         WithoutField("AnalyseData"),
         QStringLiteral("Write Position: Analyse Data Write 2/")},
        {"table without plots", {}, WithoutField("Plots"), QStringLiteral("Write Position: Analyse Plots Write 2/")},
        {"table without sum data", {}, WithoutField("SumData"), QStringLiteral("Write Position: Sum Data Write 2/24")},
        {"table without sum plots",
         {},
         WithoutField("SumPlots"),
         QStringLiteral("Write Position: Sum Plots Write 2/24")},
    };
    for (const TCase &c : cases) {
        Open(QStringLiteral("SCAN"));
        // The module is let go before the table file is replaced, and the second Open works on the
        // changed table.
        dm.reset();
        CreateCatalogueVariant(
            Work(), QStringLiteral("Scan.db"), c.Table ? c.Table : [](TFieldDefs &) {});
        Open(QStringLiteral("SCAN"));
        TScanData data;
        MakeRecord(data);
        // After MakeRecord, which fills the record and would undo the damage.
        if (c.Spoil) c.Spoil(data);
        EXPECT_FALSE(dm->WriteInDB(data, 1)) << c.What;
        EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Write: \"REDIVEDI\" table of checks.")}) << c.What;
        // Some expected texts stop before the item number, so they are searched for within the log
        // and not compared as a whole.
        EXPECT_TRUE(ExceptEntries().join('|').contains(c.Expected)) << c.What << ": " << ExceptEntries().join('|');
        TFolderTable exams(Work(), QStringLiteral("EXAMINS.DB"));
        EXPECT_TRUE(exams->IsEmpty()) << c.What;
        TFolderTable checks(Work(), QStringLiteral("Scan.db"));
        EXPECT_TRUE(checks->IsEmpty()) << c.What;
    }
}

// Waits, once its row is written and posted inside the store's transaction, to be killed.
class TStalledScan : public TScanData
{
public:
    // The write end of the pipe to the parent, set before the store.
    int Ready = -1;
    bool WriteCheck(TDataSet &Checks) override
    {
        // The byte goes out only after the row was written, and it carries the result. The parent
        // can thus tell a store that reached this point from one whose write failed.
        const bool ok = TScanData::WriteCheck(Checks);
        const char byte = ok ? 1 : 0;
        if (::write(Ready, &byte, 1) != 1) _exit(12);
        // A handled signal makes pause return, hence the loop.
        for (;;)
            ::pause();
    }
};

TEST_F(ScanStoreTest, StoreKilledMidwayLeavesNoExaminationWithoutItsScanRow)
{
    Open(QStringLiteral("SCAN"));
    // The database is closed before the fork, so that the child does not inherit an open
    // connection. It opens a module of its own instead.
    dm.reset();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        // The child gets its own cache folder, so that it does not share one with the parent.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_dir.filePath("cache-child")));
        TDM1 module;
        TInfoRecord work(QStringLiteral("SCAN"));
        // The child leaves by _exit, which runs neither the parent's exit handlers nor the rest of
        // the test. The codes 10, 12 and 13 tell which step went wrong: opening, reporting, or a
        // store that returned.
        if (!module.OpenDatabase(work, QStringLiteral("SCAN"))) _exit(10);
        module.SaveNewWithoutAsking = true;
        TStalledScan record;
        MakeRecord(record);
        record.Ready = ready[1];
        (void)module.WriteInDB(record, 1);
        _exit(13);
    }
    ::close(ready[1]);
    pollfd wait{ready[0], POLLIN, 0};
    char byte = 0;
    // The wait ends after 60 seconds at the latest. If the child dies early, the pipe is closed
    // and the read gives 0 bytes. That works only because the parent has closed its own write end
    // above.
    const bool reached = ::poll(&wait, 1, 60000) == 1 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    // The child is killed and collected before anything is judged, so a failing assertion leaves
    // no process behind. Its status then names the exit code if it never got as far as the row.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(reached) << "the child ended with " << WEXITSTATUS(status);
    EXPECT_EQ(byte, 1) << "the row was written before the kill";
    EXPECT_TRUE(WIFSIGNALED(status));

    // Three tables take part in the store, and none may keep a row. A patient or an examination
    // without its scan row would be a store done by half.
    TFolderTable exams(Work(), QStringLiteral("EXAMINS.DB"));
    EXPECT_TRUE(exams->IsEmpty());
    TFolderTable checks(Work(), QStringLiteral("Scan.db"));
    EXPECT_TRUE(checks->IsEmpty());
    TFolderTable patients(Work(), QStringLiteral("PATIENTS.DB"));
    EXPECT_TRUE(patients->IsEmpty());

    // The next store goes through.
    Open(QStringLiteral("SCAN"));
    // A store after the kill also shows that the dead process left no lock behind that would block
    // the folder.
    TScanData data;
    MakeRecord(data);
    Store(data);
    TFolderTable after(Work(), QStringLiteral("Scan.db"));
    EXPECT_EQ(after->RecordCount(), 1);
}

TEST_F(ScanStoreTest, CheckInfoNamesSegmentsChannelsAndStimulator)
{
    Open(QStringLiteral("SCAN"));
    TScanData stored;
    MakeRecord(stored);
    Store(stored);
    const std::map<QString, QVariant> original = RowValues();
    const QString mode = ModeGen().ModeCodeToText(0x1101, QStringLiteral("FOK 61"));
    const QString channels = QStringLiteral("Parameter: 61 Segments, Channels: 1 (OD), 2 (OS)");
    struct TCase
    {
        int Device;
        QString Line;
    };
    // 0x280 contains bit 0x80, which alone means the LED stimulator, so the combined value has to
    // be told apart before the single bit. For 0x1000 there is no name and the whole stimulator
    // part is left out.
    const TCase cases[] = {
        {15, channels + QStringLiteral(", Stim.: Mon")},
        {31, channels + QStringLiteral(", Stim.: SLO")},
        {0x100, channels + QStringLiteral(", Stim.: Monitor Dartboard")},
        {0x40, channels + QStringLiteral(", Stim.: LED Ganzfeld 1")},
        {0x280, channels + QStringLiteral(", Stim.: LED Ganzfeld 2")},
        {0x80, channels + QStringLiteral(", Stim.: LED Stimulator")},
        {0x1000, channels},
    };
    // This record never loads anything. The summary comes from the row passed in, and one reader
    // serves all cases without carrying anything over.
    TScanData reader;
    for (const TCase &c : cases) {
        TFolderTable t(Work(), QStringLiteral("Scan.db"));
        t->First();
        t->Edit();
        t->FieldByName(QStringLiteral("StimDevice"))->SetAsInteger(c.Device);
        t->Post();
        // The old line must vanish, and two calls in a row must still give two lines: the list is
        // replaced, not added to.
        QStringList lines{QStringLiteral("old")};
        EXPECT_TRUE(reader.HasCheckInfo(dm->tbExamins, *t, lines));
        EXPECT_TRUE(reader.ShowCheckInfo(dm->tbExamins, *t, lines));
        EXPECT_EQ(lines, (QStringList{mode, c.Line})) << c.Device;
    }
    TFolderTable t(Work(), QStringLiteral("Scan.db"));
    t->First();
    t->Edit();
    t->FieldByName(QStringLiteral("ChanCtrl"))->SetAsInteger(0);
    t->Post();
    QStringList lines;
    // A row without channels still gives a summary and the return value true, but the message is
    // its only line.
    EXPECT_TRUE(reader.ShowCheckInfo(dm->tbExamins, *t, lines));
    EXPECT_EQ(lines, QStringList{QStringLiteral("Check contains no valid data!")});
}

TEST_F(ScanStoreTest, ExamCodeFollowsSegmentsModeDistortionStimulatorChannelsAngleAndLength)
{
    TScanData a;
    MakeRecord(a);
    // The parts are 61 segments, mode 1101, distortion 1.0 in tenths, the stimulator, channel mask
    // 3, an angle of 30 and a length of 6.
    EXPECT_EQ(a.GetExamCode(), QStringLiteral("R61M1101D10S01C03V030P0006"));
    struct TCase
    {
        uint16_t Device;
        float Distortion;
        float ViewAngle;
        QString Code;
    };
    // Rounding goes half to even, so 29.5 and 30.5 both give V030, and 1.25 gives D12. Devices 15
    // and 31 share S01, while 0x200 gives S00.
    const TCase cases[] = {
        {31, 1.25f, 29.5f, QStringLiteral("R61M1101D12S01C03V030P0006")}, // 12.5 and 29.5 to even
        {0x40, 0.5f, 30.5f, QStringLiteral("R61M1101D05S40C03V030P0006")},
        {0x200, 2, 100, QStringLiteral("R61M1101D20S00C03V100P0006")},
    };
    TScanData b;
    MakeRecord(b);
    for (const TCase &c : cases) {
        b.RawData().StimBlock.SetDevice(c.Device);
        b.RawData().StimBlock.SetDistortion(c.Distortion);
        b.RawData().StimBlock.SetViewAngle(c.ViewAngle);
        EXPECT_EQ(b.GetExamCode(), c.Code);
        // Each case differs from the first record in at least its distortion, so none of the codes
        // may match.
        EXPECT_FALSE(a.HasSameExamCode(&b));
    }
    // The stimulus block was all that the cases changed, so copying it is enough to make the codes
    // equal again.
    b.RawData().StimBlock = a.RawData().StimBlock;
    EXPECT_TRUE(a.HasSameExamCode(&b));
    EXPECT_FALSE(a.HasSameExamCode(nullptr));
}

} // namespace
