/*
 * Looks up a channel's colour in a constant table.
 */
#include "perimetry/measure/core/channel_colours.h"

#include <array>

namespace perimetry {

TColor LiveChannelColour(int Channel)
{
    static constexpr std::array<TColor, 8> kColours = {0x00FFFF, 0xFFFF00, 0x0080FF, 0x00FF00,
                                                       0xFF00FF, 0xFFA0A0, 0x008000, 0x0000FF};
    // The second modulo lifts negative remainders: channel 0 gives -1, then index 7.
    return kColours[size_t(((Channel - 1) % 8 + 8) % 8)];
}

} // namespace perimetry
