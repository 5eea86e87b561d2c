/*
 * Checks the binary form of an EOG record in both directions: Load turns bytes of current and
 * older layouts into a TEOGData, Save turns a record back into bytes, and both are compared with
 * fixture files or with the record that FillCompact describes. Load answers with a text that is
 * empty on success. The stored version and the ini switches decide whether levels and curves are
 * taken as stored or worked out anew. Save may change the version inside the record it is given,
 * so a test that needs the loaded version must read it first. WriteDataStream is a separate format
 * of numbered sections and is walked word by word.
 */
#include "eog_fixture.h"

#include "common/math/statistics.h"

#include <QtEndian>

#include <cstring>
#include <functional>

using namespace eogtest;

namespace {

// Reads four bytes, lowest first, whatever the byte order of the machine. There is no range check:
// Pos + 4 must not exceed the size of Bytes.
int32_t IntAt(const QByteArray &Bytes, qsizetype Pos)
{
    return qFromLittleEndian<int32_t>(Bytes.constData() + Pos);
}

// Goes through IntAt so that the byte order is settled on the integer; the bits are then copied
// unchanged into the float. The bound on Pos is the same as for IntAt.
float FloatAt(const QByteArray &Bytes, qsizetype Pos)
{
    const uint32_t bits = uint32_t(IntAt(Bytes, Pos));
    float f = 0;
    std::memcpy(&f, &bits, 4);
    return f;
}

TEST(EOGBlob, TheDescribedRecordsSaveToTheirGoldenBytes)
{
    for (const bool fo : {false, true}) {
        SCOPED_TRACE(fo);
        TEOGData record;
        FillCompact(record, fo);
        const QByteArray golden = Fixture(fo ? "so_fo.bin" : "so_compact.bin");
        const QByteArray saved = Save(record);
        // The sizes must agree before the loop runs, because it indexes golden with positions of
        // saved. Comparing byte by byte names the first offset that differs, which a comparison of
        // whole arrays would not.
        ASSERT_EQ(saved.size(), golden.size());
        for (qsizetype i = 0; i < saved.size(); ++i)
            ASSERT_EQ(uint8_t(saved[i]), uint8_t(golden[i])) << "byte " << i;
    }
}

// Loading and saving are checked apart as well as together: comparing with the described record
// catches a field that is read wrongly and written back equally wrongly, which the byte comparison
// alone would miss.
TEST(EOGBlob, CurrentFixturesLoadAsDescribedAndSaveBackByteForByte)
{
    for (const bool fo : {false, true}) {
        SCOPED_TRACE(fo);
        const QByteArray golden = Fixture(fo ? "so_fo.bin" : "so_compact.bin");
        TEOGData loaded;
        ASSERT_EQ(Load(loaded, golden), QString());
        TEOGData described;
        FillCompact(described, fo);
        ExpectSameRecord(loaded, described);
        EXPECT_EQ(Save(loaded), golden);
    }
}

TEST(EOGBlob, TickAmplitudesBeyondTheBlockCountComeBackZero)
{
    TEOGData record;
    FillCompact(record, true);
    // All 100 slots get distinct values that are not zero, so a slot that wrongly survives shows
    // up. With 20 blocks, slot 19 holds {20, 19} and comes back as it was, while slot 20 holds
    // {21, 20} and must come back as a default TIndexedValue.
    for (size_t i = 0; i < record.TickAmpRight.size(); ++i) {
        record.TickAmpRight[i] = {float(i + 1), int(i)};
        record.TickAmpLeft[i] = {-float(i + 1), int(i)};
    }
    TEOGData loaded;
    ASSERT_EQ(Load(loaded, Save(record)), QString());
    ASSERT_EQ(loaded.TickAmpRight.size(), 100u);
    for (size_t i = 0; i < 100; ++i) {
        const bool kept = i < size_t(record.BlockCount);
        EXPECT_EQ(loaded.TickAmpRight[i], kept ? record.TickAmpRight[i] : TIndexedValue{}) << i;
        EXPECT_EQ(loaded.TickAmpLeft[i], kept ? record.TickAmpLeft[i] : TIndexedValue{}) << i;
    }
}

// What an old layout turns into on loading, and that its re-saved BLOB loads to the same.
struct TOldLayout
{
    const char *File;
    // Runs on the record straight after the first load, before Save can change its version.
    std::function<void(const TEOGData &)> Expect;
};

// For layouts whose levels are derived, not read or searched for: they lie half the block median
// above and below zero, with index 0. A median of 8 gives a high level of 4 and a low level of -4.
// Entries past BlockCount are not looked at.
void ExpectLevelsFromMedians(const TEOGData &R)
{
    for (size_t b = 0; b < size_t(R.BlockCount); ++b) {
        EXPECT_EQ(R.HighLevelRight[b], (TIndexedValue{R.BlockMedianRight[b].Value / 2, 0})) << b;
        EXPECT_EQ(R.LowLevelRight[b], (TIndexedValue{-(R.BlockMedianRight[b].Value / 2), 0})) << b;
        EXPECT_EQ(R.HighLevelLeft[b], (TIndexedValue{R.BlockMedianLeft[b].Value / 2, 0})) << b;
        EXPECT_EQ(R.LowLevelLeft[b], (TIndexedValue{-(R.BlockMedianLeft[b].Value / 2), 0})) << b;
    }
}

// Shows that loading left the stored curves and results alone. The comparison is exact, so curves
// worked out again from the raw signal would be noticed. The FO part of the described record is
// off, which does not matter for these four members.
void ExpectStoredAnalysis(const TEOGData &R)
{
    TEOGData described;
    FillCompact(described, false);
    EXPECT_EQ(R.BlockAmpRight, described.BlockAmpRight);
    EXPECT_EQ(R.BlockAmpLeft, described.BlockAmpLeft);
    EXPECT_EQ(R.ResultRight, described.ResultRight);
    EXPECT_EQ(R.ResultLeft, described.ResultLeft);
}

void ExpectOldChannel(const TEOGData &R)
{
    EXPECT_EQ(R.Channel(1).Name, QStringLiteral("R")); // the form has none: the record's own
    EXPECT_TRUE(R.Channel(1).Active);
    EXPECT_EQ(R.Channel(1).Range, 0.001f);
    EXPECT_EQ(R.Channel(1).HPass, 0.1f);
    EXPECT_EQ(R.Channel(1).LPass, 20.0f);
    EXPECT_EQ(R.Channel(1).RLCode, QStringLiteral("  "));
}

void ExpectFOTicksWithoutCurves(const TEOGData &R)
{
    // A failed ASSERT leaves only this helper, not the test that called it. It still keeps the
    // loop below from indexing arrays of another length.
    ASSERT_TRUE(R.FOEnabled);
    ASSERT_EQ(R.FOTickCount, 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(R.FOTickRight[size_t(i)], Value(1, i));
        EXPECT_EQ(R.FOTickLeft[size_t(i)], Value(2, i));
    }
    // The layout holds no curves, yet the arrays must have the length of the ticks, 8, and be
    // filled with zeros.
    EXPECT_EQ(R.FOCurveRight, std::vector<float>(8, 0.0f));
    EXPECT_EQ(R.FOCurveLeft, std::vector<float>(8, 0.0f));
}

// Each layout is loaded, checked, saved and loaded again. The second load reads what Save wrote
// and must give the same record, so a conversion done on the first load must not be lost or
// applied twice.
TEST(EOGBlob, OldLayoutsLoadWithTheirConversionsAndTheirResavedBlobsLoadAgain)
{
    const TOldLayout layouts[] = {
        {"old_header_flags.bin",
         [](const TEOGData &r) {
             EXPECT_EQ(r.RightChannel, 1); // no channel word
             EXPECT_EQ(r.LeftChannel, 2);
             EXPECT_EQ(r.SamplesPerTick, 2);
             EXPECT_EQ(r.AutoSmooth, 3);
             EXPECT_EQ(r.SmoothCount, 4);
             EXPECT_EQ(r.ProtocolVersion, EOGVersion::Analysed);
             EXPECT_EQ(r.Channel(1).RLCode, QStringLiteral("OD"));
             ExpectStoredAnalysis(r);
         }},
        {"old_header_plain.bin",
         [](const TEOGData &r) {
             EXPECT_EQ(r.RightChannel, 1);
             EXPECT_EQ(r.LeftChannel, 2);
             EXPECT_EQ(r.SamplesPerTick, 2);
             EXPECT_EQ(r.SmoothCount, 0); // no flags: the record's own
             ExpectStoredAnalysis(r);
         }},
        {"old_channel16.bin", ExpectOldChannel},
        {"old_channel32.bin", ExpectOldChannel},
        {"old_channel16_fo.bin",
         [](const TEOGData &r) {
             ExpectOldChannel(r);
             ExpectFOTicksWithoutCurves(r);
         }},
        {"old_fo_no_curves.bin", ExpectFOTicksWithoutCurves},
        {"old_no_raw.bin",
         [](const TEOGData &r) {
             EXPECT_EQ(r.RawRight, std::vector<float>(202, 0.0f));
             EXPECT_EQ(r.DarkValidBlocks, 0);
             ExpectLevelsFromMedians(r);
             ExpectStoredAnalysis(r);
         }},
        {"old_no_levels.bin",
         [](const TEOGData &r) {
             // Found again in the raw signal; curves and results as stored.
             TEOGData found;
             FillCompact(found, false);
             std::vector<TIndexedValue> scratch;
             // Block numbers start at 1 here, while the level arrays start at 0. The raw signal is
             // the described one, so the search in the test and the one during loading work on
             // equal input.
             for (int b = 1; b <= found.BlockCount; ++b) {
                 found.FindBlockLevels(found.RawRight, b, found.HighLevelRight, found.LowLevelRight, scratch);
                 found.FindBlockLevels(found.RawLeft, b, found.HighLevelLeft, found.LowLevelLeft, scratch);
             }
             EXPECT_EQ(r.HighLevelRight, found.HighLevelRight);
             EXPECT_EQ(r.LowLevelRight, found.LowLevelRight);
             EXPECT_EQ(r.HighLevelLeft, found.HighLevelLeft);
             EXPECT_EQ(r.LowLevelLeft, found.LowLevelLeft);
             // Without this the four comparisons above would also hold if neither search had found
             // anything and both sides were zero.
             EXPECT_NE(r.HighLevelRight[0].Value, 0);
             EXPECT_EQ(r.DarkValidBlocks, 10);
             EXPECT_EQ(r.LightValidBlocks, 10);
             ExpectStoredAnalysis(r);
         }},
        {"old_medians.bin",
         [](const TEOGData &r) {
             EXPECT_EQ(r.ProtocolVersion, 0x20080101);
             ExpectLevelsFromMedians(r);
             ExpectStoredAnalysis(r);
         }},
        {"old_between.bin",
         [](const TEOGData &r) {
             // Re-analysed: new curves, and the SO results at the stored blocks.
             EXPECT_EQ(r.ProtocolVersion, EOGVersion::Current);
             EXPECT_EQ(r.DarkValidBlocks, 10);
             // The indices count blocks from 1, so trough 4 is element 3 of the curve and peak 15
             // is element 14, as the comparisons below use them.
             EXPECT_EQ(r.ResultRight.TroughIndex, 4);
             EXPECT_EQ(r.ResultRight.PeakIndex, 15);
             EXPECT_EQ(r.ResultLeft.TroughIndex, 3);
             EXPECT_EQ(r.ResultLeft.PeakIndex, 16);
             EXPECT_EQ(r.ResultRight.Trough, r.BlockAmpRight[3]);
             EXPECT_EQ(r.ResultRight.Peak, r.BlockAmpRight[14]);
             EXPECT_EQ(r.ResultLeft.Trough, r.BlockAmpLeft[2]);
             EXPECT_EQ(r.ResultLeft.Peak, r.BlockAmpLeft[15]);
             EXPECT_FLOAT_EQ(r.ResultRight.ArdenRatio, r.BlockAmpRight[14] / r.BlockAmpRight[3]);
             // (5 - 2) * 60 is 180 and 15 * 60 / 5 is another 180, so a peak at block 15 is
             // expected at 360.
             EXPECT_EQ(r.ResultRight.PeakTime, (5 - 2) * 60 + 15 * 60 / 5);
             EXPECT_EQ(r.ResultRight.FOMin, CompactResult(0).FOMin); // FO results stand
             EXPECT_NE(r.BlockAmpRight[0], Value(9, 0));
         }},
    };
    for (const TOldLayout &layout : layouts) {
        SCOPED_TRACE(layout.File);
        TEOGData first;
        ASSERT_EQ(Load(first, Fixture(layout.File)), QString());
        layout.Expect(first);
        // Has to be taken before Save, which can write the current version into the record.
        const int32_t version = first.ProtocolVersion;
        const QByteArray resaved = Save(first);
        // Versions below EOGVersion::Levels are kept, such as 0x20080101 of the medians fixture.
        // From Levels on the BLOB is written as a current one.
        EXPECT_EQ(IntAt(resaved, 0), version < EOGVersion::Levels ? version : EOGVersion::Current);
        TEOGData second;
        ASSERT_EQ(Load(second, resaved), QString());
        // The re-saved record is a current one (unless older than the levels) and loads as saved;
        // the valid block counts of an analysis are not stored.
        first.ProtocolVersion = second.ProtocolVersion;
        first.DarkValidBlocks = second.DarkValidBlocks;
        first.LightValidBlocks = second.LightValidBlocks;
        ExpectSameRecord(second, first);
    }
}

TEST(EOGBlob, OldRecordsKeepTheirVersionWithoutCurvesAndLevels)
{
    TEOGData old;
    ASSERT_EQ(Load(old, Fixture("old_medians.bin")), QString());
    old.FOEnabled = true; // FO ticks without curves must then be what a reader of the version expects
    old.RecalcSizes();
    old.ProtocolVersion = 0x20080101;
    FillFloats(old.FOTickRight, 1);
    // The curves get values although this version must not store them. The size below would be too
    // large if they were written, and the ticks must still come back.
    FillFloats(old.FOCurveRight, 3);
    const QByteArray saved = Save(old);
    EXPECT_EQ(IntAt(saved, 0), 0x20080101);
    // Header 52 + 28 words + channel 28 + results 88 + FO 4 + 2 x 32 + three block items + raw.
    const qsizetype expected = 52 + 28 + 28 + 88 + 4 + 64 + 3 * 4 + 20 * 40 + 4 + 202 * 8;
    EXPECT_EQ(saved.size(), expected) << "no FO curves, no levels";
    TEOGData again;
    ASSERT_EQ(Load(again, saved), QString());
    EXPECT_EQ(again.FOTickRight, old.FOTickRight);
}

// The two switches are tried one at a time against both fixtures. ReAnalyseOldExams brings the
// medians record to the current version and leaves the current one as stored; ReAnalyse works on
// the current record and leaves the old one at its version.
TEST(EOGBlob, VersionRulesOfTheProgramIni)
{
    const QByteArray medians = Fixture("old_medians.bin");
    const QByteArray current = Fixture("so_compact.bin");
    {
        TScopedProgIni ini(false, true); // ReAnalyseOldExams
        TEOGData r;
        ASSERT_EQ(Load(r, medians), QString());
        EXPECT_EQ(r.ProtocolVersion, EOGVersion::Current);
        EXPECT_EQ(r.DarkValidBlocks, 10);
        EXPECT_EQ(r.ResultRight.PeakIndex, 15); // the stored markers
        EXPECT_EQ(r.ResultRight.Peak, r.BlockAmpRight[14]);
        TEOGData stored;
        ASSERT_EQ(Load(stored, current), QString());
        ExpectStoredAnalysis(stored); // ReAnalyse is off
    }
    {
        TScopedProgIni ini(true, false); // ReAnalyse
        TEOGData r;
        ASSERT_EQ(Load(r, current), QString());
        // This count is not part of the BLOB, so a value of 10 can only come from work done while
        // loading.
        EXPECT_EQ(r.DarkValidBlocks, 10);
        EXPECT_NE(r.BlockAmpRight, (TEOGData().BlockAmpRight));
        EXPECT_EQ(r.ResultLeft.TroughIndex, 3);
        EXPECT_EQ(r.ResultLeft.Trough, r.BlockAmpLeft[2]);
        EXPECT_EQ(r.SmoothCount, 3);
        TEOGData old;
        ASSERT_EQ(Load(old, medians), QString());
        EXPECT_EQ(old.ProtocolVersion, 0x20080101);
        ExpectLevelsFromMedians(old);
    }
}

TEST(EOGBlob, AVersionFromTheAnalysedOnesIsSavedAsCurrent)
{
    TEOGData r;
    FillCompact(r, false);
    r.ProtocolVersion = EOGVersion::Analysed;
    EXPECT_EQ(IntAt(Save(r), 0), EOGVersion::Current);
    // Save changes the record as well as the bytes, so the record and its BLOB agree on the
    // version afterwards.
    EXPECT_EQ(r.ProtocolVersion, EOGVersion::Current);
}

TEST(EOGBlob, FlagsOnlyHeaderTakesTheWordAfterTheFlagsAsSamplesPerTick)
{
    const QByteArray bytes = Fixture("old_header_flags.bin");
    // The first word after the 52 bytes of header is -1. The 2 that belongs in SamplesPerTick
    // stands two words further on, at 60; a reader that took the word at 56 would get the wrong
    // one.
    EXPECT_EQ(IntAt(bytes, 52), -1);
    EXPECT_EQ(IntAt(bytes, 60), 2);
    TEOGData r;
    // Channels 5 and 6 are set beforehand so that the 1 and 2 checked below must come from Load
    // and cannot be left over in the record.
    r.RightChannel = 5;
    r.LeftChannel = 6;
    ASSERT_EQ(Load(r, bytes), QString());
    EXPECT_EQ(r.SamplesPerTick, 2);
    EXPECT_EQ(r.RightChannel, 1);
    EXPECT_EQ(r.LeftChannel, 2);
}

// The same record is loaded twice on purpose: the second BLOB has no FO part, and nothing of the
// first one may remain. The arrays keep their 8 entries and are zeroed, not emptied.
TEST(EOGBlob, AHeaderWithoutFOLeavesTheFOArraysZero)
{
    TEOGData r;
    ASSERT_EQ(Load(r, Fixture("so_fo.bin")), QString());
    ASSERT_NE(r.FOTickRight[0], 0);
    ASSERT_EQ(Load(r, Fixture("so_compact.bin")), QString());
    EXPECT_FALSE(r.FOEnabled);
    EXPECT_EQ(r.FOTickRight, std::vector<float>(8, 0.0f));
    EXPECT_EQ(r.FOCurveLeft, std::vector<float>(8, 0.0f));
}

TEST(EOGBlob, WriteDataStreamWritesItsNumberedSections)
{
    TEOGData r;
    FillCompact(r, true);
    // Goes with the levels in section 7. The last record below is left as FillCompact makes it and
    // gets a 0 there.
    r.DarkValidBlocks = 10;
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    r.WriteDataStream(buffer);
    const QByteArray bytes = buffer.data();
    qsizetype pos = 0;
    // Reads one word and moves on, so the expectations below depend on their order: leaving one
    // out shifts all that follow.
    const auto next = [&] {
        const int32_t v = IntAt(bytes, pos);
        pos += 4;
        return v;
    };
    const auto skip = [&](qsizetype n) { pos += n; };
    // Section 1 is its number and three words: 2, 5 and 5. The 2 after them already is the number
    // of the next section.
    EXPECT_EQ(next(), 1);
    EXPECT_EQ(next(), 2);
    EXPECT_EQ(next(), 5);
    EXPECT_EQ(next(), 5);
    EXPECT_EQ(next(), 2);
    EXPECT_EQ(next(), 8);
    EXPECT_EQ(FloatAt(bytes, pos), Value(1, 0));
    // Four float arrays of 8 ticks, 128 bytes, starting with the right ticks.
    skip(4 * 8 * 4);
    EXPECT_EQ(next(), 3);
    // 44 is the byte size of one side's results, so both sides make the 88 bytes skipped below.
    EXPECT_EQ(next(), 44);
    EXPECT_EQ(FloatAt(bytes, pos), CompactResult(0).FOMin);
    skip(88);
    EXPECT_EQ(next(), 4);
    EXPECT_EQ(next(), 20);
    EXPECT_EQ(FloatAt(bytes, pos), Value(5, 0));
    skip(2 * 8 * 20);
    EXPECT_EQ(next(), 5);
    EXPECT_EQ(next(), 20);
    // Two arrays of 20 items of 8 bytes and two of 20 floats: 320 + 160 = 480 bytes.
    skip(2 * 8 * 20 + 2 * 4 * 20);
    EXPECT_EQ(next(), 6);
    EXPECT_EQ(next(), 202);
    skip(2 * 4 * 202);
    EXPECT_EQ(next(), 7);
    // Here the word is 160 although there are 20 blocks, unlike in sections 4 and 5. Four arrays
    // of 20 items of 8 bytes follow, 640 bytes.
    EXPECT_EQ(next(), 160);
    skip(4 * 8 * 20);
    EXPECT_EQ(next(), 2);
    EXPECT_EQ(qFromLittleEndian<uint16_t>(bytes.constData() + pos), 0x1234);
    EXPECT_EQ(qFromLittleEndian<uint16_t>(bytes.constData() + pos + 2), 0xBEEF);
    // The two 16 bit words take the last 4 bytes; nothing may follow them.
    EXPECT_EQ(pos + 4, bytes.size());

    // Without SO and FO, and without levels: the sections hold 0.
    TEOGData bare;
    FillCompact(bare, false);
    bare.SOEnabled = false;
    QBuffer second;
    second.open(QIODevice::ReadWrite);
    bare.WriteDataStream(second);
    const QByteArray b = second.data();
    // Eight words in all: the four of section 1, then 2 with 0 and 3 with 0. Sections 4 to 7 are
    // left out altogether, not written with a 0.
    ASSERT_EQ(b.size(), 4 * 8);
    EXPECT_EQ(IntAt(b, 16), 2);
    EXPECT_EQ(IntAt(b, 20), 0);
    EXPECT_EQ(IntAt(b, 24), 3);
    EXPECT_EQ(IntAt(b, 28), 0);
    TEOGData noLevels;
    FillCompact(noLevels, false);
    QBuffer third;
    third.open(QIODevice::ReadWrite);
    noLevels.WriteDataStream(third);
    // Read from the end, as the levels come last. That 7 and 0 are the final words also shows that
    // the closing 16 bit words are absent when there are no levels.
    EXPECT_EQ(IntAt(third.data(), third.data().size() - 8), 7);
    EXPECT_EQ(IntAt(third.data(), third.data().size() - 4), 0);
}

} // namespace
