#pragma once

#include "mfcommon/core/record/scan_stim_block.h"

#include <cstdint>

namespace mfwindows {

// The stimulus settings the programming leaves in the recording's stimulus block beside the
// fields the block names itself, so that a stored check can be repeated with them: the pattern
// code sent to the stimulator, the comb gap in percent, the fixation colour and the HRA line
// offset (the flash length on the flash devices), and the marker that they are set.
inline uint8_t StimPattern(const TScanStimBlock &Block)
{
    return Block.Pattern();
}

inline float StimCombGap(const TScanStimBlock &Block)
{
    return Block.CombGap();
}

inline TColor StimFixColor(const TScanStimBlock &Block)
{
    return Block.FixColor();
}

inline int32_t StimHraOrFlash(const TScanStimBlock &Block)
{
    return Block.LineOffset();
}

inline uint8_t StimMarker(const TScanStimBlock &Block)
{
    return Block.Marker();
}

// Writes the four and the marker.
inline void SetProgrammedStimFields(TScanStimBlock &Block, uint8_t Pattern, float CombGap, TColor FixColor,
                                    int32_t HraOrFlash)
{
    Block.SetPattern(Pattern);
    Block.SetCombGap(CombGap);
    Block.SetFixColor(FixColor);
    Block.SetLineOffset(HraOrFlash);
    Block.SetMarker(TScanStimBlock::kProgrammedMarker);
}

} // namespace mfwindows
