/*
 * Checks how numbers become short text with an SI prefix, alone, with a unit or as a range. The
 * results depend on two process-wide settings, the decimal separator and the micro sign, so the
 * fixture sets both before each test and individual tests may then change them. Scale lookup and
 * prefix lookup are tested apart from the formatting, because their upper ends differ.
 */
#include "common/convert/micro_sign.h"
#include "common/convert/si_text.h"
#include "platform/delphi/format_settings.h"
#include "platform/testkit/format_settings_restorer.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// This is U+00B5. The Greek letter mu, U+03BC, looks the same but would not compare equal.
const QString kMicro = QString(QChar(0x00B5));

class ConvertSiText : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The old sign has to be read before SetMicroSign replaces it, since TearDown writes this
        // member back for whatever runs next.
        m_savedMicro = MicroSign();
        FormatSettings().DecimalSeparator = QLatin1Char('.');
        SetMicroSign(QChar(0x00B5));
    }
    void TearDown() override { SetMicroSign(m_savedMicro); }

private:
    // As a member it is built before SetUp runs, so it exists before the separator is changed.
    TFormatSettingsRestorer m_settings;
    QChar m_savedMicro;
};

struct TSiCase
{
    int Digits;
    double X;
    QString Expected;
};

TEST_F(ConvertSiText, FloatToSITextPicksPrefixAndDigits)
{
    // From 3 digits up, the count means significant digits when there is a prefix (1234 gives
    // 1.23K), and one less without (1.234 gives 1.2). Whole digits are never cut, so 123.4 stays
    // 123. At 1 or 2 the count means decimals instead: 0.0123 with 2 gives 12.30m.
    const TSiCase cases[] = {
        {3, 0, "0.000"},
        {3, 5e-13, "0.000"}, // below 1e-12 counts as zero
        {3, 999.7, "1.00K"}, // just below a decade goes up to it
        {3, 0.0009996, "1.00m"},
        {3, -0.0005, "-500" + kMicro},
        {2, 0.0123, "12.30m"}, // two digits or fewer: decimals
        {1, 0.5, "500.0m"},
        {3, 0.001234, "1.23m"},
        {3, 1234, "1.23K"},
        {3, 12.34, "12"}, // no prefix: one digit less
        {3, 1.234, "1.2"},
        {3, 123.4, "123"},
        {5, 123.4, "123.4"},
        {4, 12.34, "12.3"},
        {3, 5e-10, "500p"},
        {3, 2.5e-8, "25.0n"},
        {3, 2.2e-6, "2.20" + kMicro},
        {3, 4.7e6, "4.70M"},
        {3, -1.5e10, "-15.0G"},
        {4, 0.0456, "45.60m"},
    };
    for (const TSiCase &c : cases)
        EXPECT_EQ(FloatToSIText(c.Digits, c.X), c.Expected) << c.Digits << " " << c.X;
}

TEST_F(ConvertSiText, UsesDecimalSeparatorAndMicroSign)
{
    // Both settings are changed after SetUp and must show in the next call, so neither may be
    // cached.
    FormatSettings().DecimalSeparator = QLatin1Char(',');
    EXPECT_EQ(FloatToSIText(3, 0.001234), "1,23m");
    SetMicroSign(QLatin1Char('u'));
    EXPECT_EQ(FloatToSIText(3, 2.2e-6), "2,20u");
    EXPECT_EQ(MicroSign(), QLatin1Char('u'));
    QString prefix;
    GetSIScale(3e-6f, prefix);
    EXPECT_EQ(prefix, "u");
    EXPECT_EQ(GetSIPrefixChar(3e-6), QLatin1Char('u'));
}

TEST_F(ConvertSiText, NonFiniteValuesGetNoPrefix)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(FloatToSIText(3, inf), "INF");
    EXPECT_EQ(FloatToSIText(3, -inf), "-INF");
    EXPECT_EQ(FloatToSIText(3, nan), "NAN");
    // The starting "x" proves that the prefix is cleared, not just left alone, when there is none
    // to report.
    QString prefix = "x";
    EXPECT_FLOAT_EQ(GetSIScale(std::numeric_limits<float>::infinity(), prefix), 1.0f);
    EXPECT_EQ(prefix, "");
    // Infinity is treated as too large for the prefixes and gives a question mark, while NaN gives
    // a blank.
    EXPECT_EQ(GetSIPrefixChar(inf), QLatin1Char('?'));
    EXPECT_EQ(GetSIPrefixChar(nan), QLatin1Char(' '));
}

TEST_F(ConvertSiText, UnitTexts)
{
    // Volts per degree divides by the size: 0.01 / 2 = 0.005, shown as 5.00mV/deg. A size of 0
    // can't be divided by, so plain volts come back, just as when the flag is false.
    EXPECT_EQ(FormatVolts(3, 0.0000123), "12.3" + kMicro + "V");
    EXPECT_EQ(FormatVoltsPerDegree(3, true, 2, 0.01), "5.00mV/deg");
    EXPECT_EQ(FormatVoltsPerDegree(3, true, 0, 0.01), "10.0mV");
    EXPECT_EQ(FormatVoltsPerDegree(3, false, 2, 0.01), "10.0mV");
    EXPECT_EQ(FormatSeconds(0.25f), "250ms");
    EXPECT_EQ(FormatSeconds(1.5f), "1.5s");
    EXPECT_EQ(FormatValueWithUnit(3, "Hz", 1234), "1.23KHz");
    // Without a unit the count is the plain number of significant digits: 12.345 gives 12.3 here,
    // where FloatToSIText with 3 digits would drop to 12.
    EXPECT_EQ(FormatValueWithUnit(3, "", 12.345), "12.3");
    EXPECT_EQ(FormatValueWithUnit(2, "", 12.345), "12");
    EXPECT_EQ(FormatRangeWithUnit(3, "V", 0.001, 0.002), "1.00mV-2.00mV");
    EXPECT_EQ(FormatRangeWithUnit(2, "", 1.5, 2.6), "1.5-2.6");
}

TEST_F(ConvertSiText, ScaleAndPrefixChar)
{
    struct TScaleCase
    {
        float X;
        float Factor;
        QString Prefix;
    };
    // The factor is what X is multiplied by: 0.0025 * 1e3 = 2.5 with "m". The switch to K comes at
    // 999.5, which would round to 1000 in three digits. This scale stops at G, so 3e13 stays
    // there, while GetSIPrefixChar below goes on to T and then to a question mark.
    const TScaleCase cases[] = {
        {0, 1, ""},           {5e-13f, 1, ""},    {3e-10f, 1e12f, "p"}, {3e-8f, 1e9f, "n"},   {5e-6f, 1e6f, kMicro},
        {0.0025f, 1e3f, "m"}, {-7, 1, ""},        {999, 1, ""},         {999.5f, 1e-3f, "K"}, {2e4f, 1e-3f, "K"},
        {3e7f, 1e-6f, "M"},   {3e9f, 1e-9f, "G"}, {3e13f, 1e-9f, "G"},
    };
    for (const TScaleCase &c : cases) {
        QString prefix;
        EXPECT_FLOAT_EQ(GetSIScale(c.X, prefix), c.Factor) << c.X;
        EXPECT_EQ(prefix, c.Prefix) << c.X;
    }

    const std::pair<double, char16_t> chars[] = {
        {0, ' '},     {5e-13, ' '}, {3e-12, 'p'}, {3e-9, 'n'}, {3e-6, 0x00B5}, {3e-3, 'm'}, {-3, ' '},
        {999.5, 'K'}, {3e6, 'M'},   {3e9, 'G'},   {3e12, 'T'}, {9e14, 'T'},    {3e15, '?'},
    };
    for (const auto &[x, prefix] : chars)
        EXPECT_EQ(GetSIPrefixChar(x), QChar(prefix)) << x;
}

TEST_F(ConvertSiText, FormatWithSIPrefix)
{
    // The pattern is applied to the scaled number: 0.0025 becomes 2.5, then "2.50", then prefix
    // and unit follow.
    EXPECT_EQ(FormatWithSIPrefix("0.00", "A", 0.0025), "2.50mA");
    EXPECT_EQ(FormatWithSIPrefix("0", "Hz", 50), "50Hz");
    // The second value takes the first value's prefix.
    EXPECT_EQ(FormatRangeWithSIPrefix("0.0", "V", 0.002, 0.015), "2.0mV-15.0mV");
    EXPECT_EQ(FormatRangeWithSIPrefix("0", "Hz", 500, 2000), "500Hz-2000Hz");
}

TEST_F(ConvertSiText, ShortNumberTexts)
{
    // Two significant digits are kept, padded with a zero if needed (1 gives "1.0"). For -123 they
    // don't cover the whole part, hence the exponent form. FloatToText3 writes 1000 in full and
    // does not pad -2.5.
    const std::pair<double, QString> two[] = {
        {12.6, "13"}, {10, "10"}, {1.26, "1.3"}, {1, "1.0"}, {0.01234, "0.012"}, {-5.5, "-5.5"}, {-123, "-1.2E2"},
    };
    for (const auto &[x, text] : two)
        EXPECT_EQ(FloatToText2(x), text) << x;
    const std::pair<double, QString> three[] = {
        {1000, "1000"}, {123.4, "123"}, {12.34, "12.3"}, {1.234, "1.23"}, {0.012345, "0.0123"}, {-2.5, "-2.5"},
    };
    for (const auto &[x, text] : three)
        EXPECT_EQ(FloatToText3(x), text) << x;

    EXPECT_EQ(FloatToFixedStr(2, 3.14159), "3.14");
    EXPECT_EQ(FloatToFixedStr(0, 2.71828), "3");
    // In these two calls the count sets both the significant digits and the width of the exponent:
    // 2 gives E+04, 3 gives E-003.
    EXPECT_EQ(FloatToExpStr(2, 12345.0f), "1.2E+04");
    EXPECT_EQ(FloatToExpStr(3, 0.00123f), "1.23E-003");
}

} // namespace
