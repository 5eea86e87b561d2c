// The result text: the first three harmonics of every segment's curve, and the nonlinearity
// report of the LED-NonLinarity mode, against values worked out by hand.
//
// These tests read the response curves through the record's accessors and so depend on the
// analysis leaving a curve as it was set when only markers and groups are brought up to date.

#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/core/tests/qstring_stream.h"

#include "mfcommon/core/tests/scan_fixture.h"
#include "platform/clock/clock.h"
#include "platform/delphi/format_settings.h"
#include "platform/testkit/format_settings_restorer.h"

#include <gtest/gtest.h>

namespace {

class ScanResultText : public ScanFixture
{
protected:
    void SetUp() override
    {
        ScanFixture::SetUp();
        FormatSettings().ShortDateFormat = QStringLiteral("dd.mm.yyyy");
        FormatSettings().DateSeparator = QLatin1Char('.');
        FormatSettings().LongTimeFormat = QStringLiteral("hh:nn:ss");
    }

    // 7 segments; raw data as the mode doubles it.
    static void Record(TScanData &Data, uint32_t Code, uint8_t RepCount = 1)
    {
        TScanRawData &raw = Data.RawData();
        raw.SetResolution(1);
        TMfMode mode = Mode(Code, 2, 10, 4);
        mode.RepCount = RepCount;
        raw.SetCTime(0.05f);
        raw.SetModeRecord(mode);
        raw.SetChannelMask(0b10);
        Data.ResetAnalysis();
    }

    TTestClock m_clock{EncodeDate(2024, 5, 17) + EncodeTime(8, 5, 9, 0)};
    TScopedClock m_scope{m_clock};
    TFormatSettingsRestorer m_formats;
};

TEST_F(ScanResultText, HarmonicsOfEverySegmentCurve)
{
    TScanData data;
    Record(data, 0x1101);
    // A single sample of s at the end of the curve: each harmonic is 2 s / 6.
    for (int s = 1; s <= 7; ++s) {
        std::vector<float> &curve = data.CombRecord(2, s).Curve;
        ASSERT_EQ(curve.size(), 6u);
        curve[5] = float(s);
    }
    QString text;
    data.GetResultText(text);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 1 + 1 + 1 + 7 + 1) << text;
    EXPECT_EQ(lines[0], QStringLiteral("17.05.2024 08:05:09"));
    EXPECT_EQ(lines[1], QStringLiteral("Ratio 1:1"));
    EXPECT_EQ(lines[2], QStringLiteral("Channel 2 Combs 7"));
    EXPECT_EQ(lines[3], QStringLiteral("u1: 3.3333333E-0001;3.3333333E-0001;3.3333333E-0001;"));
    EXPECT_EQ(lines[5], QStringLiteral("u3: 1.0000000E+0000;1.0000000E+0000;1.0000000E+0000;"));
    EXPECT_EQ(lines[9], QStringLiteral("u7: 2.3333333E+0000;2.3333333E+0000;2.3333333E+0000;"));
    EXPECT_TRUE(lines[10].isEmpty());

    data.RawData().StimBlock.SetDisplayFlags(0x03);
    data.GetResultText(text);
    EXPECT_EQ(text.split(QStringLiteral("\r\n"))[1], QStringLiteral("Ratio 1:2"));
}

TEST_F(ScanResultText, NonLinearityOfTheLedMode)
{
    TScanData data;
    Record(data, 0x4811);
    ASSERT_EQ(data.CurrentLength, 6);
    // First half: one sample of s at its end; second half: 2 s. Every harmonic is s / 3 and
    // 2 s / 3, so q = 0.4 + 1.88 = 2.28 and v = 1 / (-1.09 - sqrt(2.28)) = -0.384620.
    TChannelSegments &average = data.RawData().GetAverage();
    for (int s = 1; s <= 6; ++s) {
        std::vector<float> &raw = average[1][size_t(s - 1)];
        ASSERT_EQ(raw.size(), 12u);
        raw[5] = float(s);
        raw[11] = float(2 * s);
    }
    QString text;
    data.GetResultText(text);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 1 + 1 + 3 * 7 + 1) << text;
    EXPECT_EQ(lines[1], QStringLiteral("Channel 2 Combs 7"));
    EXPECT_EQ(lines[2], QStringLiteral("## Wabe 1 NL -0.3846 77% ##"));
    EXPECT_EQ(lines[3], QStringLiteral("u1 33333333.3333 u2 33333333.3333 u3 33333333.3333"));
    EXPECT_EQ(lines[4], QString::fromUtf8("u1\u00b4 66666666.6667 u2\u00b4 66666666.6667 u3\u00b4 66666666.6667"));
    EXPECT_EQ(lines[5], QStringLiteral("## Wabe 2 NL -0.3846 77% ##"));
    EXPECT_EQ(lines[6], QStringLiteral("u1 66666666.6667 u2 66666666.6667 u3 66666666.6667"));
    // Segment 7 has no harmonics: no ratio, v = 0.
    EXPECT_EQ(lines[20], QStringLiteral("## Wabe 7 NL 0.0000 0% ##"));
    EXPECT_EQ(lines[21], QStringLiteral("u1 0.0000 u2 0.0000 u3 0.0000"));
}

TEST_F(ScanResultText, NonLinearityWithoutSamplesLeavesTheTextAlone)
{
    TScanData data;
    Record(data, 0x4811, 7); // 6 samples in 7 repetitions: none per repetition
    QString text = QStringLiteral("before");
    data.GetResultText(text);
    EXPECT_EQ(text, QStringLiteral("before"));
}

} // namespace
