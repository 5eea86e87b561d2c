#pragma once

#include <QString>
#include <cstdint>

// Little-endian packing of the framed devices' payloads. Positions count from 1, as the
// device tables give them.

void WriteU16LE(uint8_t *Buffer, int Position, uint16_t Value);
void WriteU32LE(uint8_t *Buffer, int Position, uint32_t Value);
void WriteI32LE(uint8_t *Buffer, int Position, int32_t Value);
uint16_t ReadU16LE(const uint8_t *Buffer, int Position);
uint32_t ReadU32LE(const uint8_t *Buffer, int Position);
// The characters from Position up to a zero byte or MaxCount characters, in the devices'
// Windows-1252.
QString ReadZString(const uint8_t *Buffer, int Position, int MaxCount);
