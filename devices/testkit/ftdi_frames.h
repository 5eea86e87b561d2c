#pragma once

#include <QByteArray>

#include <cstdint>

// A frame as the data logger II sends it on its command channel, 12-byte header; the checksum
// makes all bytes but the start tag sum to 0xAE.
QByteArray FTDIFrame(int Address, uint16_t Command, const QByteArray &Payload = {}, uint32_t HeaderField = 8,
                     uint8_t Byte3 = 0);
// An acknowledge from Address, with an error code when Code is not 0.
QByteArray FTDIAck(int Address, uint16_t Code = 0);
