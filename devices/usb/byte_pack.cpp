/*
 * Moves integers and zero-ended text between byte buffers and values, byte by byte, so neither
 * alignment nor the host's byte order matters. No function checks bounds: Position must be at
 * least 1 and the whole field must lie inside the buffer.
 */
#include "devices/usb/byte_pack.h"

#include "platform/text/cp1252.h"

#include <QByteArray>

void WriteU16LE(uint8_t *Buffer, int Position, uint16_t Value)
{
    Buffer[Position - 1] = uint8_t(Value & 0xFF);
    Buffer[Position] = uint8_t(Value >> 8);
}

void WriteU32LE(uint8_t *Buffer, int Position, uint32_t Value)
{
    for (int i = 0; i < 4; ++i)
        Buffer[Position - 1 + i] = uint8_t((Value >> (8 * i)) & 0xFF);
}

void WriteI32LE(uint8_t *Buffer, int Position, int32_t Value)
{
    // The cast keeps the bit pattern: -2 is stored as FE FF FF FF.
    WriteU32LE(Buffer, Position, uint32_t(Value));
}

uint16_t ReadU16LE(const uint8_t *Buffer, int Position)
{
    return uint16_t(Buffer[Position - 1] | (Buffer[Position] << 8));
}

uint32_t ReadU32LE(const uint8_t *Buffer, int Position)
{
    uint32_t value = 0;
    // Starts at the highest byte, so each shift makes room for the next lower one.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | Buffer[Position - 1 + i];
    return value;
}

QString ReadZString(const uint8_t *Buffer, int Position, int MaxCount)
{
    QByteArray bytes;
    for (int i = 0; i < MaxCount; ++i) {
        const uint8_t c = Buffer[Position - 1 + i];
        if (c == 0) break;
        bytes.append(char(c));
    }
    return DecodeWindows1252(bytes);
}
