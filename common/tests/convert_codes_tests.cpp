/*
 * Holds small conversions between codes, text, bytes and bits to tables of literal inputs and
 * expected results. The table loops stream the input into the failure message, so a broken row
 * names itself. Bit fields and hex text are also sent through both directions, which ties the
 * packing and unpacking sides to the same layout. The float parsing test changes the decimal
 * separator in the global FormatSettings() and holds a restorer object while it does.
 */
#include "common/convert/hex_bits.h"
#include "common/convert/sex_code.h"
#include "common/convert/snellen.h"
#include "common/convert/text_convert.h"
#include "platform/delphi/format_settings.h"
#include "platform/testkit/format_settings_restorer.h"

#include <gtest/gtest.h>

#include <tuple>

TEST(ConvertCodes, AcuityToSnellen)
{
    // The comparison sign belongs to the lower number of the fraction, so it runs against the
    // acuity: 3 would be 6/2, which is under 6/3 and gives "<6/3". Neighbouring rows pin the
    // limits: 2.5 is already "<6/3" while 2.49 is "6/3", and 0.1 is still "6/60" while 0.099 is
    // past it.
    const std::pair<float, QString> cases[] = {
        {3, "<6/3"},      {2.5f, "<6/3"},    {2.49f, "6/3"},   {1.99f, "6/3"},   {1.98f, "6/3.75"}, {1.58f, "6/3.75"},
        {1.25f, "6/4.8"}, {1.0f, "6/6"},     {0.99f, "6/7.5"}, {0.79f, "6/7.5"}, {0.63f, "6/10"},   {0.5f, "6/12"},
        {0.39f, "6/15"},  {0.316f, "6/20"},  {0.25f, "6/24"},  {0.199f, "6/30"}, {0.158f, "6/38"},  {0.125f, "6/48"},
        {0.1f, "6/60"},   {0.099f, ">6/60"}, {0.05f, ">6/60"}, {0, ">6/60"},
    };
    for (const auto &[acuity, text] : cases)
        EXPECT_EQ(AcuityToSnellen(acuity), text) << acuity;
}

TEST(ConvertCodes, SexCodeToText)
{
    // An empty code gives a single space, but an unknown one gives empty text, so the two stay
    // distinguishable. "Sx" shows that a character after the code letter is ignored.
    const std::pair<QString, QString> cases[] = {
        {"", " "},
        {"c", "Male (castrated)"},
        {"F", "Female"},
        {"m", "Male"},
        {"s", "Female (speyed)"},
        {"Sx", "Female (speyed)"},
        {"X", ""},
        {"1", ""},
    };
    for (const auto &[code, text] : cases)
        EXPECT_EQ(SexCodeToText(code), text) << code.toStdString();
}

TEST(ConvertCodes, HexToInt)
{
    // Surrounding blanks and a leading $ are accepted, the C prefix 0x is not. Text that can't be
    // read gives 0, so a caller can't tell "zz" from a real "0".
    const std::pair<QString, int> cases[] = {
        {"ff", 255}, {" $1A ", 26}, {"FF", 255}, {"7fffffff", 2147483647}, {"0", 0}, {"", 0},
        {"$", 0},    {"zz", 0},     {"0x1f", 0},
    };
    for (const auto &[text, value] : cases)
        EXPECT_EQ(HexToInt(text), value) << text.toStdString();
}

TEST(ConvertCodes, HexAndBytes)
{
    EXPECT_EQ(HexStrToBytes("0aFF10"), QByteArray("\x0a\xff\x10", 3));
    // A pair that is not hex still takes up one byte, as zero, so the bytes after it keep their
    // positions. The explicit length is needed because a QByteArray built from the literal alone
    // would stop at the first zero byte.
    EXPECT_EQ(HexStrToBytes("zz01"), QByteArray("\x00\x01", 2));
    EXPECT_EQ(HexStrToBytes(""), QByteArray());
    // A lone last digit is no byte, whatever the length.
    EXPECT_EQ(HexStrToBytes("a"), QByteArray());
    EXPECT_EQ(HexStrToBytes("abc"), QByteArray("\xab", 1));
    EXPECT_EQ(HexStrToBytes("0102f"), QByteArray("\x01\x02", 2));

    EXPECT_EQ(BytesToHexStr(QByteArray("\x00\x0f\xab\xff", 4)), "000FABFF");
    EXPECT_EQ(BytesToHexStr(QByteArray()), "");
    // 200 bytes would need 400 digits. 127 bytes fill 254 characters and one more would need 256,
    // so the tail is dropped without an error and the way back yields just the first 127 bytes.
    QByteArray many;
    for (int i = 0; i < 200; ++i)
        many.append(char(i));
    const QByteArray hex = BytesToHexStr(many);
    EXPECT_EQ(hex.size(), 254); // whole bytes within 255 characters
    EXPECT_EQ(hex.left(8), "00010203");
    EXPECT_EQ(HexStrToBytes(hex), many.left(127));
}

TEST(ConvertCodes, BitFields)
{
    // Only the lowest n bits are mirrored and the rest are dropped, which is why 0xFFFF0000 over
    // 16 bits gives 0. A width of 40 acts like 32, and a width of 0 gives 0.
    const std::tuple<uint32_t, int, uint32_t> reversed[] = {
        {0b1011, 4, 0b1101}, {1, 32, 0x80000000u},         {0xFFFF0000u, 16, 0},         {1, 8, 0x80},
        {0xF0, 0, 0},        {0x12345678, 32, 0x1E6A2C48}, {0x12345678, 40, 0x1E6A2C48},
    };
    for (const auto &[value, n, result] : reversed)
        EXPECT_EQ(ReverseBits(value, n), result) << value << " " << n;

    // The value is cut to the field width before it is shifted: 0x1F in 3 bits is 7, and 7 moved
    // up by 4 is 0x70.
    EXPECT_EQ(PackBitField(0x1F, 4, 3, false), 0x70u);
    // With the last argument true the bits are mirrored inside the field first: 001 becomes 100,
    // and 4 moved up by 8 is 0x400.
    EXPECT_EQ(PackBitField(0b001, 8, 3, true), 0x400u);
    EXPECT_EQ(PackBitField(0xFFFFFFFF, 0, 32, false), 0xFFFFFFFFu);
    EXPECT_EQ(PackBitField(1, 31, 1, false), 0x80000000u);
    // Shifting a 32-bit value by 32 is undefined in C++, so a start beyond the top bit must have
    // its own result, 0, here and when extracting.
    EXPECT_EQ(PackBitField(1, 32, 1, false), 0u);
    EXPECT_EQ(PackBitField(0xFF, 0, 0, false), 0u);

    EXPECT_EQ(ExtractBitField(0x70, 4, 3, false), 7u);
    EXPECT_EQ(ExtractBitField(0x400, 8, 3, true), 1u);
    EXPECT_EQ(ExtractBitField(0xABCD1234, 16, 16, false), 0xABCDu);
    EXPECT_EQ(ExtractBitField(0x80000000, 31, 1, false), 1u);
    EXPECT_EQ(ExtractBitField(0xFFFFFFFF, 32, 4, false), 0u);
    for (uint32_t v = 0; v < 64; ++v)
        EXPECT_EQ(ExtractBitField(PackBitField(v, 5, 6, true), 5, 6, true), v);
}

TEST(ConvertCodes, StrToFloatAnySep)
{
    const TFormatSettingsRestorer restore;
    FormatSettings().DecimalSeparator = QLatin1Char('.');
    EXPECT_DOUBLE_EQ(StrToFloatAnySep("1,5"), 1.5);
    EXPECT_DOUBLE_EQ(StrToFloatAnySep("-2.25"), -2.25);
    EXPECT_DOUBLE_EQ(StrToFloatAnySep("abc"), 0);
    EXPECT_DOUBLE_EQ(StrToFloatAnySep(""), 0);
    // Either separator may mark the decimals, but there is no support for digit grouping, so text
    // holding both reads as 0.
    EXPECT_DOUBLE_EQ(StrToFloatAnySep("1,234.5"), 0);
    // The call must leave the global separator as it found it, whichever of the two is set.
    EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char('.'));
    FormatSettings().DecimalSeparator = QLatin1Char(',');
    EXPECT_DOUBLE_EQ(StrToFloatAnySep("3.5"), 3.5);
    EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char(','));
}

TEST(ConvertCodes, TextLines)
{
    const std::pair<QString, QStringList> cases[] = {
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}}, {"a\r\n", {"a"}}, {"", {}},
        {"a\r\n\r\nb", {"a", "", "b"}},         {"\n", {""}},     {"a\n\rb", {"a", "", "b"}},
    };
    for (const auto &[text, lines] : cases) {
        // The old entry shows that the list is replaced, not appended to.
        QStringList result{"old"};
        TextToStrings(text, result);
        EXPECT_EQ(result, lines) << text.toStdString();
    }

    QStringList lines;
    SplitToStrings("a;b;;c", lines, QLatin1Char(';'));
    EXPECT_EQ(lines, QStringList({"a", "b", "", "c"}));
    // A closing separator ends the last item and opens no empty one, while the empty item between
    // two separators above is kept.
    SplitToStrings("a;", lines, QLatin1Char(';'));
    EXPECT_EQ(lines, QStringList({"a"}));
}

TEST(ConvertCodes, IsPrintableChar)
{
    EXPECT_TRUE(IsPrintableChar(QLatin1Char(' ')));
    EXPECT_TRUE(IsPrintableChar(QLatin1Char('~')));
    EXPECT_TRUE(IsPrintableChar(QLatin1Char('A')));
    EXPECT_FALSE(IsPrintableChar(QChar(0x1F)));
    EXPECT_FALSE(IsPrintableChar(QChar(0x7F)));
    // The accepted range ends at the tilde, so a visible character beyond ASCII, such as the micro
    // sign, is refused too.
    EXPECT_FALSE(IsPrintableChar(QChar(0x00B5)));
}
