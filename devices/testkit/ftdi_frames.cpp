/*
 * Builds frames with a 12-byte header, low byte first in its multi-byte fields, and a subtractive
 * checksum; an acknowledge is such a frame with command 1 and a 4-byte payload.
 */
#include "devices/testkit/ftdi_frames.h"

QByteArray FTDIFrame(int Address, uint16_t Command, const QByteArray &Payload, uint32_t HeaderField, uint8_t Byte3)
{
    const int length = 12 + int(Payload.size());
    QByteArray f(12, '\0');
    f[0] = 'R';
    f[2] = char(Address);
    f[3] = char(Byte3);
    for (int i = 0; i < 4; ++i)
        f[4 + i] = char((HeaderField >> (8 * i)) & 0xFF);
    f[8] = char(length & 0xFF);
    f[9] = char(length >> 8);
    f[10] = char(Command & 0xFF);
    f[11] = char(Command >> 8);
    f += Payload;
    // Needs the finished header and payload, as it covers index 2 to the end: for FTDIAck(1) those
    // bytes sum to 0x1A, so f[1] becomes 0x94.
    uint8_t sum = 0xAE;
    for (int i = 2; i < f.size(); ++i)
        sum = uint8_t(sum - uint8_t(f[i]));
    f[1] = char(sum);
    return f;
}

QByteArray FTDIAck(int Address, uint16_t Code)
{
    QByteArray payload(4, '\0');
    payload[0] = char(Code != 0);
    payload[2] = char(Code & 0xFF);
    payload[3] = char(Code >> 8);
    return FTDIFrame(Address, 1, payload);
}
