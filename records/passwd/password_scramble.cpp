/*
 * Turns a password into hexadecimal text and back by combining each byte with the high byte of a
 * running key. Both directions advance the key with the scrambled byte, not the plain one, so they
 * pass through the same keys.
 */
#include "records/passwd/password_scramble.h"

#include <QByteArray>

#include <cstdint>

namespace {

// Stored values stay readable only with these three.
constexpr uint16_t kInitialKey = 0xB5E3;
constexpr uint16_t kMultiplier = 0x7C41;
constexpr uint16_t kAddend = 0x2D9B;

constexpr int kMaxLength = 255;

// The sum wraps to 16 bits before it is multiplied in 32 bits, where the product cannot overflow.
uint16_t NextKey(uint16_t key, uint8_t scrambled)
{
    return uint16_t((uint32_t(uint16_t(key + scrambled)) * kMultiplier + kAddend) & 0xFFFF);
}

bool IsHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
}

} // namespace

QString ScramblePassword(const QString &Plain)
{
    const QByteArray bytes = Plain.left(kMaxLength).toUtf8();
    QString out;
    out.reserve(bytes.size() * 2);
    uint16_t key = kInitialKey;
    for (const char p : bytes) {
        // The first key byte is 0xB5, so a leading "A" (0x41) gives 0xF4 and is written as "F4".
        const uint8_t c = uint8_t(uint8_t(p) ^ uint8_t(key >> 8));
        out += QStringLiteral("%1").arg(c, 2, 16, QLatin1Char('0')).toUpper();
        key = NextKey(key, c);
    }
    return out;
}

QString UnscramblePassword(const QString &Stored)
{
    QByteArray bytes;
    uint16_t key = kInitialKey;
    for (int i = 0; i + 1 < Stored.size(); i += 2) {
        if (!IsHexDigit(Stored.at(i)) || !IsHexDigit(Stored.at(i + 1))) break;
        const uint c = Stored.mid(i, 2).toUInt(nullptr, 16);
        bytes += char(uint8_t(c) ^ uint8_t(key >> 8));
        key = NextKey(key, uint8_t(c));
    }
    return QString::fromUtf8(bytes);
}
