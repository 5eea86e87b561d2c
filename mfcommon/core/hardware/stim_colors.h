#pragma once

#include "platform/delphi/tcolor.h"

#include <cstdint>

class TXmlElement;

// The stimulus colours of a recording as the scan protocol carries them.
struct TStimColorSet
{
    int32_t Contrast = 0;
    TColor OnColor = 0;
    TColor OffColor = 0;
    TColor BKColor = 0;
};

// Red, green and blue equal.
[[nodiscard]] bool IsGreyColor(TColor Color);
// The on, off and background colours are grey levels; the contrast is not looked at.
[[nodiscard]] bool StimColorsAreGrey(const TStimColorSet &Colors);
// A child "Colors" of Node with the four values; the contrast means something only for grey
// stimuli and is written as -1 for coloured ones.
void WriteStimColors(TXmlElement &Node, const TStimColorSet &Colors);
