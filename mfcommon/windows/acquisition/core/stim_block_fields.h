#pragma once

#include "mfcommon/core/record/scan_stim_block.h"

#include <cstdint>
#include <cstring>

namespace mfwindows {

// The stimulus settings the programming leaves in the recording's stimulus block beside the
// fields the block names itself, so that a stored check can be repeated with them: the pattern
// code sent to the stimulator, the comb gap in percent, the fixation colour and the HRA line
// offset (the flash length on the flash devices), and the marker that they are set.
namespace StimBlockField {
constexpr int PatternAt = 12;
constexpr int CombGapAt = 16;
constexpr int FixColorAt = 24;
constexpr int HraFlashAt = 40;
constexpr int MarkerAt = 44;
constexpr uint8_t ProgrammedMarker = 21;
} // namespace StimBlockField

inline uint32_t StimBlockU32(const TScanStimBlock &Block, int At)
{
    return uint32_t(Block.Bytes[size_t(At)]) | uint32_t(Block.Bytes[size_t(At + 1)]) << 8 |
           uint32_t(Block.Bytes[size_t(At + 2)]) << 16 | uint32_t(Block.Bytes[size_t(At + 3)]) << 24;
}

inline void SetStimBlockU32(TScanStimBlock &Block, int At, uint32_t Value)
{
    for (int i = 0; i < 4; ++i)
        Block.Bytes[size_t(At + i)] = uint8_t(Value >> (8 * i));
}

inline uint8_t StimPattern(const TScanStimBlock &Block)
{
    return Block.Bytes[StimBlockField::PatternAt];
}

inline float StimCombGap(const TScanStimBlock &Block)
{
    const uint32_t bits = StimBlockU32(Block, StimBlockField::CombGapAt);
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline TColor StimFixColor(const TScanStimBlock &Block)
{
    return StimBlockU32(Block, StimBlockField::FixColorAt);
}

inline int32_t StimHraOrFlash(const TScanStimBlock &Block)
{
    return int32_t(StimBlockU32(Block, StimBlockField::HraFlashAt));
}

inline uint8_t StimMarker(const TScanStimBlock &Block)
{
    return Block.Bytes[StimBlockField::MarkerAt];
}

// Writes the four and the marker.
inline void SetProgrammedStimFields(TScanStimBlock &Block, uint8_t Pattern, float CombGap, TColor FixColor,
                                    int32_t HraOrFlash)
{
    Block.Bytes[StimBlockField::PatternAt] = Pattern;
    uint32_t bits = 0;
    std::memcpy(&bits, &CombGap, sizeof bits);
    SetStimBlockU32(Block, StimBlockField::CombGapAt, bits);
    SetStimBlockU32(Block, StimBlockField::FixColorAt, FixColor);
    SetStimBlockU32(Block, StimBlockField::HraFlashAt, uint32_t(HraOrFlash));
    Block.Bytes[StimBlockField::MarkerAt] = StimBlockField::ProgrammedMarker;
}

} // namespace mfwindows
