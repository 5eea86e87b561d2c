/*
 * Tests the functions that build the download data for the stimulus and the small lookups around
 * them. The byte tests fill an input with chosen values and compare the result with literal hex,
 * which fixes both the order of the fields and the order of bytes within them. The remaining cases
 * cover rules with limits and fallbacks. The functions are called with plain values, without a
 * window or a device.
 */
#include "mfcommon/core/modes/mf_mode.h"
#include "perimetry/measure/core/stim_download.h"

#include <gtest/gtest.h>

using namespace perimetry;
using mfwindows::TFixType;

TEST(MeasureDownload, ProgramModeCarriesFourFrameLists)
{
    TMfMode mode;
    mode.RepCount = 2;
    mode.StimBlockLen = 3;
    mode.SegDelta = 0x1234;
    mode.SeqLen = 0x1FF;
    mode.LeadInSteps = 15;
    mode.TailSteps = 10;
    mode.HalfSecSteps = 5;
    mode.SokShift = 7;
    // Each word holds two frame lists, one in the low and one in the high 16 bits. A list becomes
    // one byte per frame, lowest bit first, StimBlockLen bytes long: 0b101 gives 01 00 01 and
    // 0b010 gives 00 01 00.
    mode.StimS1 = 0b101 | (0b010u << 16);
    mode.StimS0 = 0b011 | (0b100u << 16);
    const QByteArray data = ProgramModeData(mode);
    // Only the low byte of SegDelta goes out, 34 of 0x1234, while SeqLen takes two bytes, low one
    // first.
    EXPECT_EQ(data, QByteArray::fromHex("0203"
                                        "34"
                                        "ff01"
                                        "0f0a05"
                                        "07"
                                        "010001"
                                        "000100"
                                        "010100"
                                        "000001"
                                        "00"));
}

TEST(MeasureDownload, OffListCarriesTheDarkSet)
{
    EXPECT_EQ(OffListData(0), QByteArray::fromHex("08000000000000000000"));
    // Bit n lands in byte n / 8 after the two leading bytes: bit 1 sets 02 in the first of the
    // eight, bit 63 sets 80 in the last.
    EXPECT_EQ(OffListData((uint64_t(1) << 1) | (uint64_t(1) << 63)), QByteArray::fromHex("08000200000000000080"));
}

TEST(MeasureDownload, PatternBytes)
{
    TPatternInput in;
    in.Device = 0x0100;
    in.Light = 0x00332211;
    in.Dark = 0x00665544;
    in.Background = 0x00998877;
    in.Fixation = 0x000000FF;
    in.Edges = true;
    in.PatternType1 = true;
    in.Numbers = true;
    in.SloInput = 3;
    in.SloOutput = 1;
    in.SloRgbSync = true;
    in.FixType = TFixType::Dot;
    in.Blinking = true;
    in.FixSize = 3;
    in.ViewAngle = 30;
    in.RightEye = false;
    in.HraLineOffset = -2;
    in.StimBsRes = 4;
    const QByteArray data = PatternData(in);
    ASSERT_EQ(data.size(), 36);
    // Colours go out low byte first, the background before light and dark: 0x00998877 becomes 77
    // 88 99.
    EXPECT_EQ(data.left(16), QByteArray::fromHex("643a0000"
                                                 "778899"
                                                 "112233"
                                                 "445566"
                                                 "000000"));
    EXPECT_EQ(uint8_t(data[16]), 3);
    EXPECT_EQ(uint8_t(data[17]), 1);
    EXPECT_EQ(uint8_t(data[20]), 3);
    EXPECT_EQ(uint8_t(data[21]), 0x11);
    EXPECT_EQ(uint8_t(data[22]), 0x42);
    EXPECT_EQ(uint8_t(data[23]), 5); // 3 / 30 x 50
    EXPECT_EQ(data.mid(24, 3), QByteArray::fromHex("ff0000"));
    EXPECT_EQ(uint8_t(data[27]), 1);
    EXPECT_EQ(uint8_t(data[28]), 1);
    EXPECT_EQ(uint8_t(data[29]), 0xFE);
    EXPECT_EQ(uint8_t(data[31]), 4);
    EXPECT_EQ(PatternDisplayFlags(in), 7);
    // No device selected, a hexagon monitor's frame.
    in.Device = 0;
    EXPECT_EQ(uint8_t(PatternData(in)[2]), 15);
    EXPECT_EQ(PatternData(in).mid(13, 3), QByteArray::fromHex("ffffff"));
}

TEST(MeasureDownload, FixationSizeRule)
{
    struct TCase
    {
        TFixType Type;
        float Size;
        float Angle;
        // A cross takes size / angle x 100 and a dot x 50, so a cross of 1 at 30 gives 3 (from
        // 3.33) and a dot of 6 gives 10. A cross larger than the angle falls to 2, and an angle of
        // 0 gives 5.
        int Byte;
    };
    const TCase cases[] = {
        {TFixType::Cross, 1, 30, 3}, {TFixType::Cross, 30, 30, 100}, {TFixType::Cross, 31, 30, 2},
        {TFixType::Dot, 6, 30, 10},  {TFixType::Lines, 2, 30, 5},    {TFixType::Text, 2, 30, 5},
        {TFixType::Cross, 1, 0, 5},  {TFixType::Off, 1, 30, 5},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(FixationSizeByte(c.Type, c.Size, c.Angle), c.Byte) << int(c.Type) << " " << c.Size;
}

TEST(MeasureDownload, ClassTextCannotBreakTheIni)
{
    const auto text = [](const QByteArray &Data) {
        return PerimetryClassText(reinterpret_cast<const uint8_t *>(Data.constData()), int(Data.size()));
    };
    // Carriage return, line feed and the byte above 127 each become "_?_".
    EXPECT_EQ(text(QByteArray("Class A\r\n\xe9xy", 12)), QStringLiteral("Class A_?__?__?_xy"));
    EXPECT_EQ(text(QByteArray(12, '\0')), QStringLiteral("not set"));
    // The leading space is enough to make the text count as not set.
    EXPECT_EQ(text(QByteArray(" abc") + QByteArray(8, 'x')), QStringLiteral("not set"));
}

TEST(MeasureDownload, DevicesOffered)
{
    EXPECT_EQ(OfferedPerimetryDevices(0x0100, false), QStringList{QStringLiteral("CRT Dartboard")});
    EXPECT_EQ(OfferedPerimetryDevices(0x000F, false), QStringList{});
    // The flag adds "CRT Hexagons" in front, although the mask is the same as in the first call.
    EXPECT_EQ(OfferedPerimetryDevices(0x0100, true),
              (QStringList{QStringLiteral("CRT Hexagons"), QStringLiteral("CRT Dartboard")}));
    EXPECT_EQ(PerimetryDeviceMask(QStringLiteral("LED Ganzfeld 2")), 0x0200);
    EXPECT_EQ(PerimetryDeviceMask(QStringLiteral("None")), 0);
}

TEST(MeasureDownload, CurveLengthEntries)
{
    // R 1, L 5, V 3: n = 2 .. round(22.5) = 22 (halves to even).
    const QList<TCurveEntry> entries = CurveLengthEntries(1, 5, 3, 1.0 / 60);
    ASSERT_EQ(entries.size(), 21);
    EXPECT_EQ(entries.first().Frames, 2);
    EXPECT_EQ(entries.first().Ms, 33);
    EXPECT_EQ(NearestCurveEntry(entries, 300), 16); // 18 frames = 300 ms
    EXPECT_EQ(NearestCurveEntry({}, 300), -1);
    EXPECT_EQ(MonitorScreenHeight(QStringLiteral("19\"")), 260);
    EXPECT_EQ(MonitorScreenHeight(QStringLiteral("Usr")), 0);
}
