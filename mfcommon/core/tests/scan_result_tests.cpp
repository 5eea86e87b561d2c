#include "mfcommon/core/record/scan_result.h"

#include "platform/testkit/qstring_printer.h"

#include <gtest/gtest.h>

namespace {

// 144 bytes from hex text, blanks ignored.
QByteArray Hex(const char *Text)
{
    return QByteArray::fromHex(QByteArray(Text).replace(' ', ""));
}

// The reset record of a 38-sample curve, written out from the record's table: tag, curve
// place 0, length 38, four markers at amplitude 0 and sample 1, the kinds, no manual flag,
// twenty results 0, reserved 0, RMS 0, area 1.0.
QByteArray ResetBytes(const char *Kinds)
{
    return Hex("99190329 00000000 26000000"
               "00000000 01000000 00000000 01000000 00000000 01000000 00000000 01000000") +
           Hex(Kinds) + Hex("00000000") + QByteArray(80, '\0') + Hex("00000000 00000000 0000803f");
}

TEST(ScanResult, ResetRecordsAreTheTablesBytes)
{
    struct TCase
    {
        uint32_t Code;
        const char *Kinds;
    };
    const TCase cases[] = {
        {0x1101, "02000100"}, // mfERG: baseline, minimum, maximum, minimum
        {0x1102, "02030303"}, // mfVEP: the three of largest deviation
        {0x1202, "02030303"},
    };
    for (const TCase &c : cases) {
        TScanResult r;
        r.Results.fill(7);
        r.Manual.fill(1);
        r.Reset(c.Code, 38);
        const QByteArray bytes = r.ToBytes();
        ASSERT_EQ(bytes.size(), 144);
        EXPECT_EQ(bytes.toHex(), ResetBytes(c.Kinds).toHex()) << std::hex << c.Code;
        EXPECT_EQ(r.Curve, std::vector<float>(38, 0.0f));
    }
}

TEST(ScanResult, EveryFieldAtItsOffsetAndBack)
{
    TScanResult r;
    r.Curve = {1, 2, 3};
    r.Length = 300;
    r.Markers = {{{1.5f, 1}, {-2.0f, 19}, {0.25f, 55}, {2.0f, 65536}}};
    r.MarkerKinds = {2, 1, 0, 3};
    r.Manual = {0, 1, 0, 1};
    r.Results[0] = 1.5f;
    r.Results[19] = -2.0f;
    r.Reserved = 0.5f;
    r.Rms = 0.25f;
    r.Area = 2.0f;
    const QByteArray expected = Hex("99190329 00000000 2c010000"
                                    "0000c03f 01000000 000000c0 13000000 0000803e 37000000 00000040 00000100"
                                    "02010003 00010001 0000c03f") +
                                QByteArray(72, '\0') + Hex("000000c0 0000003f 0000803e 00000040");
    EXPECT_EQ(r.ToBytes().toHex(), expected.toHex());

    // The curve's place is not read back: a record from disk keeps the curve it has.
    QByteArray stored = expected;
    stored.replace(4, 4, Hex("deadbeef"));
    TScanResult back;
    back.Curve = {9};
    QString error;
    ASSERT_TRUE(back.ReadFrom(std::span(reinterpret_cast<const uint8_t *>(stored.constData()), 144), error));
    EXPECT_EQ(back.Curve, std::vector<float>{9});
    EXPECT_EQ(back.ToBytes().toHex(), expected.toHex());
    EXPECT_EQ(back.Markers[3].Position, 65536);
    EXPECT_EQ(back.Manual[3], 1);
}

TEST(ScanResult, ShortInputIsRefusedAndChangesNothing)
{
    TScanResult r;
    r.Reset(0x1101, 4);
    const QByteArray before = r.ToBytes();
    const QByteArray other = QByteArray(144, '\x55');
    for (int size : {0, 1, 143}) {
        QString error;
        EXPECT_FALSE(r.ReadFrom(std::span(reinterpret_cast<const uint8_t *>(other.constData()), size_t(size)), error));
        EXPECT_EQ(error, QStringLiteral("Scan result record too short: %1 bytes, 144 needed").arg(size));
        EXPECT_EQ(r.ToBytes(), before);
    }
    // Longer input: the first 144 bytes are the record.
    QString error;
    const QByteArray longer = before + QByteArray(12, '\x7f');
    TScanResult read;
    EXPECT_TRUE(read.ReadFrom(std::span(reinterpret_cast<const uint8_t *>(longer.constData()), 156), error));
    EXPECT_EQ(read.ToBytes(), before);
}

TEST(ScanResult, CopiesKeepTheirOwnCurve)
{
    TScanResult a, b;
    a.Reset(0x1102, 3);
    a.Curve = {1, 2, 3};
    a.Results[4] = 5;
    b.Curve = {7, 7};
    b.AssignKeepingCurve(a);
    EXPECT_EQ(b.Curve, (std::vector<float>{7, 7}));
    EXPECT_EQ(b.Results[4], 5);
    EXPECT_EQ(b.MarkerKinds[1], kMarkerLargestDeviation);
    b.AssignKeepingCurve(b);
    EXPECT_EQ(b.Curve, (std::vector<float>{7, 7}));
}

} // namespace
