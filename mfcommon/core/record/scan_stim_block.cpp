/*
 * Reads and writes numbers in the block as little-endian on any host, floats by their bit pattern:
 * 1.0f becomes 00 00 80 3F. Offsets are not checked; the whole value must lie within kSize.
 */
#include "mfcommon/core/record/scan_stim_block.h"

#include <QtEndian>

#include <bit>

uint16_t TScanStimBlock::ReadU16(int At) const
{
    return qFromLittleEndian<uint16_t>(Bytes.data() + At);
}

void TScanStimBlock::WriteU16(int At, uint16_t Value)
{
    qToLittleEndian(Value, Bytes.data() + At);
}

uint32_t TScanStimBlock::ReadU32(int At) const
{
    return qFromLittleEndian<uint32_t>(Bytes.data() + At);
}

void TScanStimBlock::WriteU32(int At, uint32_t Value)
{
    qToLittleEndian(Value, Bytes.data() + At);
}

float TScanStimBlock::ReadFloat(int At) const
{
    return std::bit_cast<float>(ReadU32(At));
}

void TScanStimBlock::WriteFloat(int At, float Value)
{
    WriteU32(At, std::bit_cast<uint32_t>(Value));
}
