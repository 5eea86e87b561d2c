// Damaged and hostile BLOBs in a check row: each is refused with a text naming the item, the
// value and the limit, the loading record is cleared, and the row stays as it was. The base is
// so_fo.bin; its items end at these bytes: header 52, flags 56..80, channel 108, results 152
// and 196, FO count 200, FO ticks 264, FO curves 328, tick count 332, ticks 652, median count
// 656, medians 976, amplitude count 980, amplitudes 1140, raw count 1144, raw 2760, level
// count 2764, levels 3404, reserved words 3408.

#include "eog_db_fixture.h"

#include <QtEndian>

#include <cstring>
#include <functional>
#include <limits>

using namespace eogtest;

namespace {

// Bytes comes in by value, and data() detaches the copy before the write, so the caller's array
// keeps its contents. Pos is a byte offset and is not checked: Pos + 4 must lie within the array.
// The byte order is fixed to little-endian, whatever the host uses.
QByteArray WithInt(QByteArray Bytes, qsizetype Pos, int32_t Value)
{
    qToLittleEndian<int32_t>(Value, Bytes.data() + Pos);
    return Bytes;
}

// Writes two bytes and leaves the neighbours alone. The table below needs that for the fields at
// 24 and 26: a four-byte write at 24 would also change the one at 26, and the refusal could then
// name the wrong item.
QByteArray WithU16(QByteArray Bytes, qsizetype Pos, uint16_t Value)
{
    qToLittleEndian<uint16_t>(Value, Bytes.data() + Pos);
    return Bytes;
}

// The float goes in by its bit pattern, not by a conversion to int: 0.2f must arrive as the four
// bytes of 0.2f, and a NaN must stay a NaN. The memcpy is the defined way to read those bits, as a
// pointer cast would break the aliasing rules.
QByteArray WithFloat(QByteArray Bytes, qsizetype Pos, float Value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &Value, 4);
    return WithInt(std::move(Bytes), Pos, int32_t(bits));
}

// One damaged BLOB and the refusal it must cause. Make gets the good BLOB by const reference and
// returns a changed copy, so the cases do not build on each other and can be put in any order.
struct THostile
{
    // Shown through SCOPED_TRACE, as a failing check in the loop would otherwise not tell which
    // case it belongs to.
    const char *Name;
    // A std::function, because the table mixes lambdas of different types: cuts, single integers
    // and chained changes.
    std::function<QByteArray(const QByteArray &)> Make;
    const char *Error; // the start of the text after "Load Check: "
};

// Adds nothing to the database fixture; it gives these tests a suite name of their own.
class EOGHostile : public EOGDbFixture
{
};

// One record goes through the whole table. Each turn starts with a loaded record, loads a damaged
// BLOB, checks the text, the cleared record and the row, and then loads the good BLOB for the next
// turn.
TEST_F(EOGHostile, DamagedBlobsAreRefusedWithTheirTextAndLeaveTheRowAsItWas)
{
    // The inner lambda outlives the call that makes it, so n has to be captured by value. The
    // argument is the number of bytes kept, which is also the end offset of the last item still
    // whole: cut(56) keeps the flags marker and nothing of the flags.
    const auto cut = [](qsizetype n) { return [n](const QByteArray &b) { return b.left(n); }; };
    // Captures by value for the same reason as cut. It replaces a whole four-byte word, so packed
    // fields are set together: at 64 the low byte is the right channel and the next one the left,
    // and 1 * 256 + 9 gives right 9 and left 1.
    const auto intAt = [](qsizetype pos, int32_t v) { return [=](const QByteArray &b) { return WithInt(b, pos, v); }; };
    // Two size rules meet in the cuts. After the 80 header bytes at least 984 must follow: a cut
    // at 980 leaves 900 and fails as a whole, while one at 1100 leaves 1020, passes and fails at
    // the item, with 1100 - 1060 = 40 of 80 bytes left. In "no block a minute" a pause of 59 s
    // leaves 1 s for ticks of 10 s, hence 0 ticks. Some texts stop early on purpose, as they are
    // compared as prefixes.
    const THostile cases[] = {
        // Cut inside and at the end of the header items.
        {"empty", cut(0), "Data cut at byte 0: Header needs 52 bytes, 0 left"},
        {"in the header", cut(30), "Data cut at byte 0: Header needs 52 bytes, 30 left"},
        {"header only", cut(52), "Data cut at byte 52: Flags marker needs 4 bytes, 0 left"},
        {"flags marker", cut(56), "Data cut at byte 56: Flags needs 4 bytes, 0 left"},
        {"in the flags", cut(58), "Data cut at byte 56: Flags needs 4 bytes, 2 left"},
        {"flags", cut(60), "Data cut at byte 60: Channel marker needs 4 bytes, 0 left"},
        {"channel marker", cut(64), "Data cut at byte 64: Channel word needs 4 bytes, 0 left"},
        {"channel word", cut(68), "Data cut at byte 68: SamplesPerTick needs 4 bytes, 0 left"},
        {"samples per tick", cut(72), "Data cut at byte 72: BlocksPerMinute needs 4 bytes, 0 left"},
        {"blocks per minute", cut(76), "Data cut at byte 76: TicksPerBlock needs 4 bytes, 0 left"},
        // Cut before the block amplitudes end: nothing is sized for data that are not there.
        {"header items", cut(80), "Data cut: 0 bytes after the header, at least 984 needed"},
        {"channel", cut(108), "Data cut: 28 bytes after the header, at least 984 needed"},
        {"right result", cut(152), "Data cut: 72 bytes after the header"},
        {"left result", cut(196), "Data cut: 116 bytes after the header"},
        {"FO count", cut(200), "Data cut: 120 bytes after the header"},
        {"FO ticks", cut(264), "Data cut: 184 bytes after the header"},
        {"FO curves", cut(328), "Data cut: 248 bytes after the header"},
        {"tick count", cut(332), "Data cut: 252 bytes after the header"},
        {"ticks", cut(652), "Data cut: 572 bytes after the header"},
        {"median count", cut(656), "Data cut: 576 bytes after the header"},
        {"medians", cut(976), "Data cut: 896 bytes after the header"},
        {"amplitude count", cut(980), "Data cut: 900 bytes after the header"},
        {"left amplitudes", cut(1100), "Data cut at byte 1060: BlockAmpLeft needs 80 bytes, 40 left"},
        // Counts that promise more than the data hold.
        {"raw count only", cut(1144), "Data cut at byte 1144: RawRight needs 808 bytes, 0 left"},
        {"right raw only", cut(1952), "Data cut at byte 1952: RawLeft needs 808 bytes, 0 left"},
        {"level count only", cut(2764), "Data cut at byte 2764: LowLevelRight needs 160 bytes, 0 left"},
        {"in the levels", cut(3000), "Data cut at byte 2924: LowLevelLeft needs 160 bytes, 76 left"},
        {"levels only", cut(3404), "Data cut at byte 3404: ReservedB needs 2 bytes, 0 left"},
        {"one reserved word", cut(3406), "Data cut at byte 3406: ReservedA needs 2 bytes, 0 left"},
        // Header fields out of range.
        {"saccade time", [](const QByteArray &b) { return WithFloat(b, 4, 0.2f); },
         "Header: SaccadeTime 0.2 outside 0.5..10"},
        {"saccade time NaN",
         [](const QByteArray &b) { return WithFloat(b, 4, std::numeric_limits<float>::quiet_NaN()); },
         "Header: SaccadeTime nan outside 0.5..10"},
        {"SO pause", intAt(8, 60), "Header: SOPause 60 outside 0..59"},
        {"dark time", intAt(12, 61), "Header: DarkTime 61 outside 0..60"},
        {"light time", intAt(16, -1), "Header: LightTime -1 outside 0..60"},
        {"dark adaptation", intAt(20, 1000), "Header: DAdapt 1000 outside 0..60"},
        {"light adaptation", [](const QByteArray &b) { return WithU16(b, 24, 61); }, "Header: LAdapt 61 outside 0..60"},
        {"light pre-adaptation", [](const QByteArray &b) { return WithU16(b, 26, 65535); },
         "Header: LPAdapt 65535 outside 0..60"},
        {"cycles", intAt(32, 101), "Header: Cycles 101 outside 0..100"},
        {"cycle time", intAt(36, 0), "Header: CycleTime 0 outside 1..600"},
        {"right channel", intAt(64, 1 * 256 + 9), "Header: RightChannel 9 outside 0..8"},
        {"left channel", intAt(64, 200 * 256 + 2), "Header: LeftChannel 200 outside 0..8"},
        {"samples per tick 0", intAt(68, 0), "Header: SamplesPerTick 0 outside 1..1000"},
        {"samples per tick huge", intAt(68, 0x40000000), "Header: SamplesPerTick 1073741824 outside 1..1000"},
        {"ticks per block", intAt(76, 101), "Header: TicksPerBlock 101 outside 0..100"},
        {"both block fields 0", [](const QByteArray &b) { return WithInt(WithInt(b, 72, 0), 76, 0); },
         "Header: BlocksPerMinute 0 outside 1..120 with TicksPerBlock 0"},
        {"blocks per minute", [](const QByteArray &b) { return WithInt(WithInt(b, 72, 121), 76, 0); },
         "Header: BlocksPerMinute 121 outside 1..120 with TicksPerBlock 0"},
        {"blocks above the ticks", [](const QByteArray &b) { return WithInt(WithInt(b, 72, 30), 76, 0); },
         "Header: BlocksPerMinute 30 above 26 ticks a minute"},
        {"no block a minute", [](const QByteArray &b) { return WithInt(WithFloat(b, 4, 10.0f), 8, 59); },
         "Header: BlocksPerMinute 0 below 1 with SO: TicksPerBlock 5 above 0 ticks a minute"},
        // The largest program the limits admit, on the short BLOB: refused before sizing.
        {"largest program",
         [](const QByteArray &b) {
             // Each field is set to the end of its range that makes the program largest: the
             // saccade time to its minimum, as shorter ticks mean more of them, the others to
             // their maximum. So the range checks pass and the size check has to refuse.
             QByteArray big = WithFloat(b, 4, 0.5f);
             big = WithInt(WithInt(WithInt(big, 12, 60), 16, 60), 68, 1000);
             // The length stays 3408, so 3408 - 80 = 3328 bytes follow the header. The expected
             // text ends before the needed size, which this test leaves open.
             return WithInt(WithInt(big, 32, 100), 36, 600);
         },
         "Data cut: 3328 bytes after the header, at least"},
        // Counts that disagree with the header.
        {"FO count", intAt(196, 9),
         "Channel block of no known form; 28 bytes: FO count 9 differs from FOTickCount 8; 16 bytes: FO count"},
        {"tick count", intAt(328, 21),
         "Channel block of no known form; 28 bytes: tick amplitude count 21 differs "
         "from BlockCount 20; 16 bytes:"},
        {"median count", intAt(652, 19), "Median count 19 differs from BlockCount 20"},
        {"amplitude count", intAt(976, -1), "Amplitude count -1 differs from BlockCount 20"},
        {"peak block", intAt(108 + 36, 21), "ResultRight PeakIndex 21 outside 0..20"},
        {"trough block", intAt(152 + 40, -1), "ResultLeft TroughIndex -1 outside 0..20"},
    };

    // The row must exist before its BLOB can be replaced. The record stored here serves for that;
    // what is loaded below comes from the fixture file.
    TEOGData stored;
    FillCompact(stored, true);
    ASSERT_TRUE(Store(stored));
    const QByteArray good = Fixture("so_fo.bin");
    // The offsets in the table hold for this exact layout. With a base of another length the cases
    // would damage other items, so the test stops here.
    ASSERT_EQ(good.size(), 3408);

    TEOGData record;
    // Fills the record for the first turn; later turns rely on the good load at the end of the
    // loop.
    ASSERT_TRUE(record.ReadCheck(CheckRow())) << record.LastError.toStdString();
    for (const THostile &c : cases) {
        SCOPED_TRACE(c.Name);
        // Without data in the record the checks for clearing would prove nothing. An assertion, so
        // a failed reload in the turn before ends the test here.
        ASSERT_FALSE(record.Empty);
        const QByteArray bad = c.Make(good);
        SetRowBlob(bad);
        EXPECT_FALSE(record.ReadCheck(CheckRow()));
        // QLatin1String suffices, as the expected texts are plain ASCII. Comparing the start lets
        // a table entry leave out the rest of a long text.
        const QString expected = QStringLiteral("Load Check: ") + QLatin1String(c.Error);
        EXPECT_TRUE(record.LastError.startsWith(expected))
            << record.LastError.toStdString() << "\n expected: " << expected.toStdString();
        // The end of the text names the place and the step of the load. Together with the prefix
        // check it leaves the middle free.
        EXPECT_TRUE(record.LastError.endsWith(QLatin1String(", Pos: Loading data object Step: 1")))
            << record.LastError.toStdString();
        // Cleared: empty, not stored, no data; the program is the one before the load.
        EXPECT_TRUE(record.Empty);
        // A record that still counted as stored would claim a row whose data it does not hold.
        EXPECT_FALSE(record.Stored);
        EXPECT_EQ(record.SaccadeTime, 1.5f);
        EXPECT_EQ(record.DarkTime, 2);
        EXPECT_EQ(record.SamplesPerTick, 50);
        // The BLOB has 808 / 4 = 202 raw values a side, while 101 * 50 = 5050 are expected here,
        // so a size taken from the BLOB would show up.
        EXPECT_EQ(record.RawSampleCount, 101 * 50);
        EXPECT_EQ(record.ResultRight, TEOGResult());
        // The arrays must keep their length and hold zeros, not become empty: code that indexes by
        // the program's counts, 8 FO ticks and 20 blocks, stays within them.
        EXPECT_EQ(record.FOTickRight, std::vector<float>(8, 0.0f));
        EXPECT_EQ(record.BlockMedianLeft, std::vector<TIndexedValue>(20));
        // The name must survive the refusal, and its non-ASCII letter shows that the encoding does
        // too.
        EXPECT_EQ(record.Channel(1).Name, QStringLiteral("R\u00f6"));
        // The row is as it was.
        EXPECT_EQ(CheckRow().State(), TDataSetState::dsBrowse);
        // Compared with the damaged bytes, not with the good ones: the load must neither repair
        // nor clear what the row holds.
        EXPECT_EQ(CheckRow().FieldByName(QStringLiteral("Data"))->AsBlob(), bad);

        // The good BLOB loads again into the same record.
        SetRowBlob(good);
        // Shows that a refusal leaves nothing behind that hinders a later load, and sets up the
        // next turn.
        EXPECT_TRUE(record.ReadCheck(CheckRow())) << record.LastError.toStdString();
    }
}

// What the layout admits at the end of the data: no raw data, no levels, and counts that do not
// match are no damage but older records. None of them is read as a length.
TEST_F(EOGHostile, MissingOrForeignTrailingItemsLoadWithoutThem)
{
    // Raw and StoredLevels tell which trailing items must come from the BLOB. The raw count is at
    // 1140 and the level count at 2760. The overflowing count, 0x20000000, times 4 bytes gives
    // 2147483648, one more than a signed 32-bit length can hold. A matching count with its data
    // cut off is a different matter: the test above expects a refusal for that.
    const struct
    {
        const char *Name;
        std::function<QByteArray(const QByteArray &)> Make;
        bool Raw, StoredLevels;
    } cases[] = {
        {"no raw data", [](const QByteArray &b) { return b.left(1140); }, false, false},
        {"half a raw count", [](const QByteArray &b) { return b.left(1142); }, false, false},
        {"an overflowing raw count", [](const QByteArray &b) { return WithInt(b, 1140, 0x20000000); }, false, false},
        {"a negative raw count", [](const QByteArray &b) { return WithInt(b, 1140, -202); }, false, false},
        {"no levels", [](const QByteArray &b) { return b.left(2760); }, true, false},
        {"a foreign level count", [](const QByteArray &b) { return WithInt(b, 2760, 0x7FFFFFFF); }, true, false},
        {"everything", [](const QByteArray &b) { return b; }, true, true},
    };
    const QByteArray good = Fixture("so_fo.bin");
    TEOGData stored;
    FillCompact(stored, true);
    ASSERT_TRUE(Store(stored));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        SetRowBlob(c.Make(good));
        // New for each case, so zeros or levels seen below cannot be left over from the case
        // before.
        TEOGData record;
        ASSERT_TRUE(record.ReadCheck(CheckRow())) << record.LastError.toStdString();
        // The items before the raw count must arrive complete, whatever follows them.
        EXPECT_EQ(record.BlockAmpRight, stored.BlockAmpRight);
        EXPECT_EQ(record.ResultLeft, stored.ResultLeft);
        // Without raw data the array still has the program's 202 values, as zeros.
        EXPECT_EQ(record.RawRight, c.Raw ? stored.RawRight : std::vector<float>(202, 0.0f));
        if (c.StoredLevels) {
            EXPECT_EQ(record.HighLevelRight, stored.HighLevelRight);
        } else if (!c.Raw) {
            // With neither levels nor raw data the level is derived from the block median: half
            // its value, with position 0.
            EXPECT_EQ(record.HighLevelRight[0], (TIndexedValue{stored.BlockMedianRight[0].Value / 2, 0}));
        } else {
            // With raw data but no levels they are searched for in the signal. The exact result is
            // not pinned down; it must differ from the stored level, and its position must not be
            // 0, which tells it from the median fallback.
            EXPECT_NE(record.HighLevelRight[0], stored.HighLevelRight[0]) << "found again in the raw signal";
            EXPECT_NE(record.HighLevelRight[0].Pos, 0);
        }
    }
}

} // namespace
