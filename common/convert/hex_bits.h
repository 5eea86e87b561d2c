#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// Hexadecimal texts with or without "$"; 0 for an empty or invalid text.
int HexToInt(const QString &Text);
// Each pair of hex digits becomes one byte; an invalid pair gives 0, a lone last digit is
// left out.
QByteArray HexStrToBytes(const QByteArray &Hex);
// Two upper-case hex digits a byte, whole bytes only and at most 255 characters.
QByteArray BytesToHexStr(const QByteArray &Bytes);

// The lowest N bits (N at most 32) in reverse order.
uint32_t ReverseBits(uint32_t Value, int N);
// Value cut to N bits, reversed over them when Reverse, moved up by Shift. Bits shifted past
// bit 31 are lost.
uint32_t PackBitField(uint32_t Value, int Shift, int N, bool Reverse);
// The N-bit field at Shift, reversed when Reverse.
uint32_t ExtractBitField(uint32_t Value, int Shift, int N, bool Reverse);
