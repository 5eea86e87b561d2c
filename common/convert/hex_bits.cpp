/*
 * Converts between hex text and numbers or bytes, and moves bit fields in and out of 32-bit words.
 * Packing and extracting both cut the field with LowBits and use ReverseBits, so they undo each
 * other for fields that fit the word.
 */
#include "common/convert/hex_bits.h"

#include "platform/delphi/format.h"

#include <algorithm>

namespace {

constexpr int kShortStringMax = 255;

uint32_t LowBits(uint32_t value, int n)
{
    if (n <= 0) return 0;
    // Shifting a 32-bit value by 32 is undefined in C++, so the full width is answered without a
    // mask.
    if (n >= 32) return value;
    return value & ((uint32_t(1) << n) - 1);
}

} // namespace

int HexToInt(const QString &Text)
{
    QString text = Text.trimmed().toLower();
    if (!text.startsWith(QLatin1Char('$'))) text.prepend(QLatin1Char('$'));
    int value = 0;
    return TryStrToInt(text, value) ? value : 0;
}

QByteArray HexStrToBytes(const QByteArray &Hex)
{
    // Whole pairs only: a lone last digit has no byte to complete.
    const int pairs = int(Hex.size() / 2);
    QByteArray bytes;
    bytes.reserve(pairs);
    for (int i = 0; i < pairs; ++i)
        bytes.append(char(HexToInt(QString::fromLatin1(Hex.mid(2 * i, 2)))));
    return bytes;
}

QByteArray BytesToHexStr(const QByteArray &Bytes)
{
    // 255 / 2 is 127, so at most 127 bytes are written, as 254 digits.
    const int count = std::min(int(Bytes.size()), kShortStringMax / 2);
    QByteArray text;
    text.reserve(2 * count);
    for (int i = 0; i < count; ++i)
        text.append(IntToHex(uint8_t(Bytes.at(i)), 2).toLatin1());
    return text;
}

uint32_t ReverseBits(uint32_t Value, int N)
{
    N = std::min(N, 32);
    uint32_t result = 0;
    for (int i = 0; i < N; ++i) {
        result = (result << 1) | (Value & 1);
        Value >>= 1;
    }
    return result;
}

uint32_t PackBitField(uint32_t Value, int Shift, int N, bool Reverse)
{
    uint32_t field = LowBits(Value, N);
    if (Reverse) field = ReverseBits(field, N);
    // Shifts outside 0 to 31 are undefined in C++ and are handled here: a negative one leaves the
    // field at bit 0. Normally, value 6 with N = 3, Shift = 4 and Reverse goes from 110 to 011 and
    // ends as 0x30.
    if (Shift < 0 || Shift >= 32) return Shift < 0 ? field : 0;
    return field << Shift;
}

uint32_t ExtractBitField(uint32_t Value, int Shift, int N, bool Reverse)
{
    const uint32_t shifted = Shift <= 0 ? Value : (Shift >= 32 ? 0 : Value >> Shift);
    const uint32_t field = LowBits(shifted, N);
    return Reverse ? ReverseBits(field, N) : field;
}
