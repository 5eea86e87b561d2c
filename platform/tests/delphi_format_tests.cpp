/*
 * Checks the conversions between numbers, booleans and text, and the rounding and integer division
 * that go with them. Most written forms are compared through ExpectAll, while the readers run
 * through tables that put the same text to the testing, raising and defaulting variants and expect
 * them to agree. Separators and boolean texts are shared state: tests that change a separator undo
 * it through TFormatSettingsRestorer or TDecimalSeparatorGuard, and the test for boolean texts
 * clears them itself. Tests that set no separator rely on '.' for decimals and ',' for groups.
 */
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/exceptions.h"
#include "platform/delphi/format.h"
#include "platform/delphi/format_settings.h"
#include "platform/testkit/format_settings_restorer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct TextCase
{
    // Holds the finished text, so the conversion runs while the list is being built. Settings must
    // be changed before that, and an exception from one row ends the test before any row is
    // compared.
    QString actual;
    const char *expected;
};

void ExpectAll(const std::vector<TextCase> &cases)
{
    // The number in a failure message is the zero-based position in the list, so it shifts when a
    // row is put in above. toStdString() yields UTF-8, which the expected literal must match.
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(cases[i].actual.toStdString(), cases[i].expected) << "case " << i;
}

} // namespace

TEST(DelphiFormat, IntegersTextsAndWidths)
{
    // Precision on an integer is a minimum number of digits and is applied before the width:
    // "%5.3d" turns 4 into 004 and then pads to five. Each '*' takes an argument ahead of the
    // value, so {8, 8, 255} is width, precision, value. A negative int is shown by its 32-bit
    // pattern under %u and %x, while %d prints the smallest int64_t in full.
    ExpectAll({
        {Format("%d", {42}), "42"},
        {Format("%d", {-42}), "-42"},
        {Format("%.3d", {7}), "007"},
        {Format("%.3d", {-7}), "-007"},
        {Format("%5d|%-5d|", {12, 12}), "   12|12   |"},
        {Format("%5.3d", {4}), "  004"},
        {Format("%u", {-1}), "4294967295"},
        {Format("%x", {255}), "FF"},
        {Format("%X", {255}), "FF"},
        {Format("%.4x", {255}), "00FF"},
        {Format("%x", {-1}), "FFFFFFFF"},
        {Format("%*.*x", {8, 8, 255}), "000000FF"},
        {Format("%*d", {4, 3}), "   3"},
        {Format("%p", {0x12FF7C}), "0012FF7C"},
        {Format("%s and %s", {"one", QStringLiteral("two")}), "one and two"},
        {Format("%.3s|%6s|%-6s|", {"abcdef", "ab", "ab"}), "abc|    ab|ab    |"},
        {Format("%s", {QChar(u'ü')}), "ü"},
        {Format("100%%", {}), "100%"},
        {Format("%d%%", {50}), "50%"},
        {Format("%d", {int64_t(-9223372036854775807LL - 1)}), "-9223372036854775808"},
        {Format("no specifiers", {}), "no specifiers"},
    });
}

TEST(DelphiFormat, IndexSpecifierResetsTheArgumentCursor)
{
    // An index moves the cursor, and the next plain specifier goes on from there. In "%1:s %s %0:s
    // %s" index 1 gives b, the next c, index 0 gives a, and the next b.
    ExpectAll({
        {Format("%1:s %0:s", {"a", "b"}), "b a"},
        {Format("%1:s %s %0:s %s", {"a", "b", "c"}), "b c a b"},
        {Format("%0:s-%0:s", {"x"}), "x-x"},
        {Format("%1:-4d|", {1, 2}), "2   |"},
    });
}

TEST(DelphiFormat, Floats)
{
    // Precision means decimals for %f and %n but significant digits for %e and %g, so "%.3e" gives
    // -1.23E-003 with two decimals. Without one, %f and %n show two decimals and %e fifteen
    // digits. Exponents have at least three digits, signed under %e and without a plus under %g. A
    // negative value that rounds to zero loses its sign.
    ExpectAll({
        {Format("%5.2f", {3.14159}), " 3.14"},
        {Format("%f", {2.0}), "2.00"},
        {Format("%.0f", {2.5}), "3"}, // halves away from zero on the decimal digits
        {Format("%.2f", {0.125}), "0.13"},
        {Format("%.2f", {-0.001}), "0.00"},
        {Format("%.1f", {-2.25}), "-2.3"},
        {Format("%-8.1f|", {1.25}), "1.3     |"},
        {Format("%e", {100.0}), "1.00000000000000E+002"},
        {Format("%.3e", {-0.0012345}), "-1.23E-003"},
        {Format("%e", {0.0}), "0.00000000000000E+000"},
        {Format("%g", {0.5}), "0.5"},
        {Format("%g", {1.0 / 3}), "0.333333333333333"},
        {Format("%.3g", {1234.0}), "1.23E003"},
        {Format("%g", {1e20}), "1E020"},
        {Format("%n", {1234567.891}), "1,234,567.89"},
        {Format("%.0n", {-1234.5}), "-1,235"},
        {Format("%m", {1234.5}), "1,234.50"},
        {Format("%f", {std::numeric_limits<double>::quiet_NaN()}), "NAN"},
        {Format("%f", {-std::numeric_limits<double>::infinity()}), "-INF"},
    });
}

TEST(DelphiFormat, FloatsUseTheProcessSeparators)
{
    TFormatSettingsRestorer restore;
    // Both separators are swapped together; with only one changed, "%n" would use the same
    // character for groups and decimals.
    FormatSettings().DecimalSeparator = QLatin1Char(',');
    FormatSettings().ThousandSeparator = QLatin1Char('.');
    // In the FormatFloat pattern ',' and '.' keep their fixed meaning whatever the settings are;
    // only the output changes, to 1.234,50.
    ExpectAll({
        {Format("%.2f", {3.14159}), "3,14"},
        {Format("%n", {1234567.891}), "1.234.567,89"},
        {Format("%e", {1.5}), "1,50000000000000E+000"},
        {FloatToStr(1.5), "1,5"},
        {FormatFloat("#,##0.00", 1234.5), "1.234,50"},
    });
}

TEST(DelphiFormat, BadFormatsAndArgumentsRaiseConvertErrors)
{
    const struct
    {
        const char *format;
        // An initializer_list merely refers to its elements. Reading the rows by reference is
        // fine, but a list copied out of the table would not carry the arguments with it.
        std::initializer_list<TVarRec> args;
    } cases[] = {
        {"%d", {1.5}},    {"%f", {1}}, {"%s", {1}}, {"%d", {"1"}}, {"%x", {2.0}},     {"%d", {}},      {"%d %d", {1}},
        {"%2:d", {1, 2}}, {"%", {1}},  {"%5", {1}}, {"%k", {1}},   {"%*d", {"a", 1}}, {"%.*f", {1.5}},
    };
    // Kinds are not converted into each other: 1 does not serve %f and 1.5 does not serve %d.
    // Other rows run out of arguments, point an index past the end, break off after '%', or give
    // '*' something that is not an integer.
    for (const auto &c : cases)
        EXPECT_THROW(Format(QString::fromUtf8(c.format), c.args), EConvertError) << c.format;
    try {
        Format("Value %d", {"x"});
        FAIL();
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Format 'Value %d' invalid or incompatible with argument"));
    }
    // A missing argument has a message of its own, apart from the one for a wrong kind; both quote
    // the whole format.
    try {
        Format("Value %d", {});
        FAIL();
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("No argument for format 'Value %d'"));
    }
}

TEST(DelphiFloatToStr, FifteenDigitsAndShortExponents)
{
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 prints as 0.3. Plain notation holds
    // from 0.0001 up to fifteen integer digits; 0.00001 and 1E15 switch to an exponent. Sixteen
    // nines do not fit into fifteen digits and round up to 1E16. Negative zero prints without a
    // sign.
    ExpectAll({
        {FloatToStr(0), "0"},
        {FloatToStr(-0.0), "0"},
        {FloatToStr(1), "1"},
        {FloatToStr(-2.5), "-2.5"},
        {FloatToStr(0.1 + 0.2), "0.3"},
        {FloatToStr(1.0 / 3), "0.333333333333333"},
        {FloatToStr(2.0 / 3), "0.666666666666667"},
        {FloatToStr(0.0001), "0.0001"},
        {FloatToStr(0.00001), "1E-5"},
        {FloatToStr(0.000015), "1.5E-5"},
        {FloatToStr(-0.00001), "-1E-5"},
        {FloatToStr(1E15), "1E15"},
        {FloatToStr(1.5E20), "1.5E20"},
        {FloatToStr(123456789012345.0), "123456789012345"},
        {FloatToStr(999999999999999.0), "999999999999999"},
        {FloatToStr(9999999999999999.0), "1E16"},
        {FloatToStr(1.23456789012345678), "1.23456789012346"},
        {FloatToStr(100), "100"},
        {FloatToStr(1E-300), "1E-300"},
        {FloatToStr(std::numeric_limits<double>::quiet_NaN()), "NAN"},
        {FloatToStr(std::numeric_limits<double>::infinity()), "INF"},
        {FloatToStr(-std::numeric_limits<double>::infinity()), "-INF"},
    });
}

TEST(DelphiFloatToStr, FloatToStrFForms)
{
    using F = TFloatFormat;
    // The third argument limits the significant digits, and the last depends on the form: decimals
    // for fixed, number and currency, minimum exponent digits for general and exponent. So 12.345
    // with three digits and two decimals is cut to 12.3 and padded to 12.30. When the integer part
    // alone needs more digits than allowed, as 123456 does with four, the fixed form changes to
    // 1.235E5.
    ExpectAll({
        {FloatToStrF(3.14159, F::ffGeneral, 3, 0), "3.14"},
        {FloatToStrF(1234.5, F::ffGeneral, 3, 0), "1.23E3"},
        {FloatToStrF(1234.5, F::ffGeneral, 3, 2), "1.23E03"},
        {FloatToStrF(0.000012, F::ffGeneral, 15, 2), "1.2E-05"},
        {FloatToStrF(1234.5, F::ffExponent, 4, 2), "1.235E+03"},
        {FloatToStrF(0.5, F::ffExponent, 3, 0), "5.00E-1"},
        {FloatToStrF(-1234.5, F::ffExponent, 2, 4), "-1.2E+0003"},
        {FloatToStrF(7, F::ffExponent, 1, 1), "7E+0"},
        {FloatToStrF(3.14159, F::ffFixed, 15, 2), "3.14"},
        {FloatToStrF(2.5, F::ffFixed, 15, 0), "3"},
        {FloatToStrF(1.005, F::ffFixed, 15, 2), "1.01"},
        {FloatToStrF(-1.5, F::ffFixed, 15, 3), "-1.500"},
        {FloatToStrF(0.0004, F::ffFixed, 15, 3), "0.000"},
        {FloatToStrF(12.345, F::ffFixed, 3, 2), "12.30"}, // precision limits the digits
        {FloatToStrF(123456.0, F::ffFixed, 4, 2), "1.235E5"},
        {FloatToStrF(1234567.891, F::ffNumber, 15, 2), "1,234,567.89"},
        {FloatToStrF(-999.999, F::ffNumber, 15, 2), "-1,000.00"},
        {FloatToStrF(123.0, F::ffNumber, 15, 0), "123"},
        {FloatToStrF(1234.5, F::ffCurrency, 15, 2), "1,234.50"},
    });
}

TEST(DelphiFormatFloat, PlaceholdersSectionsAndExponents)
{
    // '0' forces a digit and '#' shows one only where needed, so "#.##" turns 0.5 into .5 and 0
    // into an empty text. With an exponent, the integer placeholders set how many digits stand
    // before the point: "00.0E+0" writes 1234.5 as 12.3E+2. Rounding starts from the decimal
    // digits, so 1.005 gives 1.01 although the stored double lies slightly below it. Literals
    // between placeholders split the digits, as in 12-34.
    ExpectAll({
        // The runtime's own table of examples.
        {FormatFloat("0", 1234), "1234"},
        {FormatFloat("0", -1234), "-1234"},
        {FormatFloat("0", 0.5), "1"},
        {FormatFloat("0", 0), "0"},
        {FormatFloat("0.00", 1234), "1234.00"},
        {FormatFloat("0.00", 0.5), "0.50"},
        {FormatFloat("#.##", 1234), "1234"},
        {FormatFloat("#.##", -1234), "-1234"},
        {FormatFloat("#.##", 0.5), ".5"},
        {FormatFloat("#.##", 0), ""},
        {FormatFloat("#,##0.00", 1234), "1,234.00"},
        {FormatFloat("#,##0.00", -1234), "-1,234.00"},
        {FormatFloat("#,##0.00", 0), "0.00"},
        {FormatFloat("#,##0.00;(#,##0.00)", -1234), "(1,234.00)"},
        {FormatFloat("#,##0.00;(#,##0.00)", 0.5), "0.50"},
        {FormatFloat("#,##0.00;;Zero", 1234), "1,234.00"},
        {FormatFloat("#,##0.00;;Zero", -1234), "-1,234.00"},
        {FormatFloat("#,##0.00;;Zero", 0), "Zero"},
        {FormatFloat("0.000E+00", 1234), "1.234E+03"},
        {FormatFloat("0.000E+00", -1234), "-1.234E+03"},
        {FormatFloat("0.000E+00", 0.5), "5.000E-01"},
        {FormatFloat("0.000E+00", 0), "0.000E+00"},
        {FormatFloat("#.###E-0", 1234), "1.234E3"},
        {FormatFloat("#.###E-0", 0.5), "5E-1"},
        {FormatFloat("#.###E-0", 0), "0E0"},
        // Rounding on the decimal digits, halves away from zero.
        {FormatFloat("0.00", 2.5), "2.50"},
        {FormatFloat("0.00", 0.125), "0.13"},
        {FormatFloat("0.00", -0.125), "-0.13"},
        {FormatFloat("0.00", 1.005), "1.01"},
        {FormatFloat("0", 2.5), "3"},
        {FormatFloat("0", -2.5), "-3"},
        {FormatFloat("0.00", 9.999), "10.00"},
        {FormatFloat("0.00", -0.001), "0.00"},
        {FormatFloat("0.00;(0.00);'nil'", -0.001), "nil"},
        {FormatFloat("#,##0.0", 1234.56), "1,234.6"},
        {FormatFloat("#,##0", 1234567), "1,234,567"},
        {FormatFloat("#,##0", 999.5), "1,000"},
        {FormatFloat("0.000E+00", 1234.5), "1.235E+03"},
        {FormatFloat("0.0e-00", 0.000123), "1.2e-04"},
        {FormatFloat("00.0E+0", 1234.5), "12.3E+2"},
        {FormatFloat("0.0##", 1.2), "1.2"},
        {FormatFloat("0.0##", 1.23456), "1.235"},
        {FormatFloat("000", 7), "007"},
        {FormatFloat("0.", 5), "5"},
        // Literals in quotes and plain characters stay where they are.
        {FormatFloat("0.0 'mV'", 1.25), "1.3 mV"},
        {FormatFloat("\"x=\"0", 3), "x=3"},
        {FormatFloat("0' ; '0", 12), "1 ; 2"},
        {FormatFloat("00-00", 1234), "12-34"},
        {FormatFloat("0.0 ms", 3), "3.0 ms"},
        {FormatFloat("", 1.5), "1.5"},
        {FormatFloat("0.00", std::numeric_limits<double>::quiet_NaN()), "NAN"},
    });
}

TEST(DelphiStrToFloat, ReadsOnlyTheProcessDecimalSeparator)
{
    TFormatSettingsRestorer restore;
    const struct
    {
        char separator;
        const char *text;
        bool ok;
        // Not read in the refused rows. These include "1e999", which overflows a double, and "1
        // 000", since grouping is not accepted in input.
        double value;
    } cases[] = {
        {'.', "1.5", true, 1.5},  {'.', "  -2.25  ", true, -2.25}, {'.', "+3", true, 3},
        {'.', "1e3", true, 1000}, {'.', "1.5E-2", true, 0.015},    {'.', ".5", true, 0.5},
        {'.', "5.", true, 5},     {'.', "1,5", false, 0},          {'.', "1.2.3", false, 0},
        {'.', "", false, 0},      {'.', "   ", false, 0},          {'.', "abc", false, 0},
        {'.', "1e", false, 0},    {'.', "1e+", false, 0},          {'.', "12abc", false, 0},
        {'.', "1 000", false, 0}, {'.', "1e999", false, 0},        {'.', "-", false, 0},
        {',', "1,5", true, 1.5},  {',', "-0,25E1", true, -2.5},    {',', "1.5", false, 0},
    };
    for (const auto &c : cases) {
        // Set for each row, because the same text can change sides: "1,5" is refused under '.' and
        // read as 1.5 under ','.
        FormatSettings().DecimalSeparator = QLatin1Char(c.separator);
        double v = -99;
        EXPECT_EQ(TryStrToFloat(QString::fromUtf8(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
            EXPECT_DOUBLE_EQ(StrToFloat(QString::fromUtf8(c.text)), c.value) << c.text;
        } else {
            // A refused text must leave the caller's variable as it was.
            EXPECT_EQ(v, -99) << c.text;
            EXPECT_THROW(StrToFloat(QString::fromUtf8(c.text)), EConvertError) << c.text;
            EXPECT_EQ(StrToFloatDef(QString::fromUtf8(c.text), 7.5), 7.5) << c.text;
        }
    }
}

TEST(DelphiStrToFloat, RoundTripsThroughFloatToStrWithACommaSeparator)
{
    TDecimalSeparatorGuard guard(QLatin1Char(','));
    EXPECT_EQ(FloatToStr(3.25), QStringLiteral("3,25"));
    // 3.25 is exact in binary and short in decimal, so the round trip can be compared for
    // equality.
    EXPECT_EQ(StrToFloat(FloatToStr(3.25)), 3.25);
    EXPECT_THROW(StrToFloat("3.25"), EConvertError);
}

TEST(DelphiStrToInt, DecimalAndHexWithin32Bits)
{
    const struct
    {
        const char *text;
        bool ok;
        // The smallest int is spelled -2147483647 - 1 because the literal 2147483648 does not fit
        // an int before the minus is applied.
        int value;
    } cases[] = {
        {"0", true, 0},
        {"  42 ", true, 42},
        {"-17", true, -17},
        {"+5", true, 5},
        {"$FF", true, 255},
        {"$ff", true, 255},
        {"0x1A", true, 26},
        {"0X1a", true, 26},
        {"-$10", true, -16},
        {"$FFFFFFFF", true, -1}, // the full 32-bit pattern, as the original read hex
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"$100000000", false, 0},
        {"99999999999999999999999", false, 0},
        {"", false, 0},
        {"$", false, 0},
        {"0x", false, 0},
        {"1.5", false, 0},
        {"12a", false, 0},
        {"1 2", false, 0},
        {"FF", false, 0},
    };
    // Hex needs a prefix, '$' or 0x, and a sign goes in front of it: "-$10" is -16, while a bare
    // "FF" is refused. Hex may fill 32 bits, so eight F digits read as -1; a ninth digit, as in
    // "$100000000", is too much.
    for (const auto &c : cases) {
        int v = -99;
        EXPECT_EQ(TryStrToInt(QString::fromUtf8(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
            EXPECT_EQ(StrToInt(QString::fromUtf8(c.text)), c.value) << c.text;
        } else {
            EXPECT_THROW(StrToInt(QString::fromUtf8(c.text)), EConvertError) << c.text;
            EXPECT_EQ(StrToIntDef(QString::fromUtf8(c.text), 3), 3) << c.text;
        }
    }
    EXPECT_EQ(StrToInt64("9223372036854775807"), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(StrToInt64("-9223372036854775808"), std::numeric_limits<int64_t>::min());
    // The text refused above for 32 bits is valid here, and surrounding blanks are ignored.
    EXPECT_EQ(StrToInt64(" $100000000 "), int64_t(1) << 32);
    EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
    EXPECT_EQ(StrToInt64Def("x", -4), -4);
}

TEST(DelphiConversions, IntToHexIntToStrAndBooleans)
{
    // The second argument of IntToHex is a minimum and never cuts digits: 0xABCDEF with 2 keeps
    // all six. A negative int gives eight digits for its 32 bits, while an int64_t value is taken
    // in full.
    ExpectAll({
        {IntToHex(255, 4), "00FF"},
        {IntToHex(0xABCDEF, 2), "ABCDEF"},
        {IntToHex(0, 0), "0"},
        {IntToHex(-1, 2), "FFFFFFFF"},
        {IntToHex(int64_t(1) << 40, 4), "10000000000"},
        {IntToStr(-123), "-123"},
        {IntToStr(int64_t(1) << 40), "1099511627776"},
        {BoolToStr(true), "1"},
        {BoolToStr(false), "0"},
    });
    // Numbers count as true unless they are zero, so -1 is read as true although BoolToStr writes
    // 1. The words are matched without regard to case.
    EXPECT_TRUE(StrToBool("1"));
    EXPECT_TRUE(StrToBool("-1"));
    EXPECT_TRUE(StrToBool("true"));
    EXPECT_FALSE(StrToBool("0"));
    EXPECT_FALSE(StrToBool("FALSE"));
    EXPECT_THROW(StrToBool("yes"), EConvertError);
}

TEST(DelphiConversions, BooleanTextsOnceSetAreReadAndWritten)
{
    // Needs a process in which no texts are set yet; the clearing at the end puts that state back
    // for tests that follow.
    EXPECT_FALSE(BoolTextsAssigned());
    EXPECT_EQ(BoolToText(true), "True");
    // The first text of each list is the one written, and the others are accepted on reading. Case
    // and surrounding blanks do not matter, and numbers such as "2" still work.
    SetBoolTexts({"true", "wahr", "ja"}, {"false", "falsch", "nein"});
    EXPECT_TRUE(BoolTextsAssigned());
    EXPECT_EQ(BoolToText(true), "true");
    EXPECT_EQ(BoolToText(false), "false");
    EXPECT_TRUE(StrToBool(" JA "));
    EXPECT_FALSE(StrToBool("Falsch"));
    EXPECT_TRUE(StrToBool("2"));
    try {
        StrToBool("yes");
        // ADD_FAILURE() records the failure and carries on, unlike FAIL(), so the texts are still
        // cleared below.
        ADD_FAILURE() << "no error for an unknown text";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), "'yes' is not a valid boolean value");
    }
    // One list without the other is refused; two empty lists remove the texts.
    EXPECT_THROW(SetBoolTexts({"an"}, {}), EConvertError);
    SetBoolTexts({}, {});
    EXPECT_FALSE(BoolTextsAssigned());
    EXPECT_THROW(StrToBool("ja"), EConvertError);
}

TEST(DelphiMath, RoundHalvesToEvenTruncAndDiv)
{
    // Halves go to the even neighbour: 2.5 to 2 and 3.5 to 4. This differs on purpose from the
    // text functions above, which write 2.5 without decimals as 3. 1e15 + 0.5 is still exact in a
    // double, so that row is a true half.
    const struct
    {
        double value;
        int64_t rounded;
        int64_t truncated;
    } cases[] = {
        {2.5, 2, 2}, {3.5, 4, 3},    {-2.5, -2, -2}, {-3.5, -4, -3}, {0.5, 0, 0},
        {1.5, 2, 1}, {2.4999, 2, 2}, {2.5001, 3, 2}, {-0.7, -1, 0},  {1e15 + 0.5, 1000000000000000, 1000000000000000},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Round(c.value), c.rounded) << c.value;
        EXPECT_EQ(Trunc(c.value), c.truncated) << c.value;
    }
    EXPECT_THROW(Round(std::numeric_limits<double>::quiet_NaN()), EInvalidOp);
    // 1e19 is beyond the int64_t maximum of about 9.22e18.
    EXPECT_THROW(Trunc(1e19), EInvalidOp);

    EXPECT_EQ(DelphiDiv(7, 2), 3);
    // The quotient is cut toward zero and the remainder takes the sign of the dividend, so that -7
    // = -3 * 2 + -1 and 7 = -3 * -2 + 1.
    EXPECT_EQ(DelphiDiv(-7, 2), -3);
    EXPECT_EQ(DelphiDiv(7, -2), -3);
    EXPECT_EQ(DelphiMod(-7, 2), -1);
    EXPECT_EQ(DelphiMod(7, -2), 1);
    // The true quotient 2^63 does not fit, and the plain C++ division would be undefined. The
    // result is expected to wrap to the minimum with remainder 0.
    EXPECT_EQ(DelphiDiv(std::numeric_limits<int64_t>::min(), -1), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(DelphiMod(std::numeric_limits<int64_t>::min(), -1), 0);
    EXPECT_THROW(DelphiDiv(1, 0), EDivByZero);
    EXPECT_THROW(DelphiMod(1, 0), EDivByZero);
}

TEST(DelphiFormatSettings, DecimalSeparatorGuardRestoresOnException)
{
    // The final check only means something if '.' was in force before the guard, so another start
    // value ends the test here.
    ASSERT_EQ(FormatSettings().DecimalSeparator, QLatin1Char('.'));
    try {
        // Declared inside the try block, so that stack unwinding destroys the guard before the
        // handler runs.
        TDecimalSeparatorGuard guard(QLatin1Char(','));
        EXPECT_EQ(FloatToStr(0.5), QStringLiteral("0,5"));
        throw EConvertError(QStringLiteral("x"));
    } catch (const EConvertError &) {
    }
    EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char('.'));
}
