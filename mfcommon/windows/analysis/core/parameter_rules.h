#pragma once

#include <QString>

#include <cstdint>

namespace mfwindows {

// The stimulus device of a record's device code: the first row of the device table whose mask
// shares a bit with the code; empty when none does.
[[nodiscard]] QString StimDeviceName(uint16_t Code);
// The name of a fixation type as the dictionary knows it; "Unknown" for a type without one.
[[nodiscard]] QString FixationTypeName(int Type);
// The recorded channels 1..6 of a channel mask, as "1,3"; empty when none is recorded.
[[nodiscard]] QString ChannelNumbersText(uint32_t Mask);

} // namespace mfwindows
