#pragma once

#include "platform/delphi/tcolor.h"

namespace perimetry {

// The colour of channel 1..8 on the live display, its labels, its switch on the Channels page
// and its impedance values; the table repeats after eight.
TColor LiveChannelColour(int Channel);

} // namespace perimetry
