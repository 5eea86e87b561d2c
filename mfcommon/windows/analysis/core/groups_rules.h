#pragma once

#include "platform/delphi/tcolor.h"

#include <QString>

namespace mfwindows {

// Rules of the groups page that do not depend on controls.

// The colour of ring, quadrant or user group N (1 to 8; button face otherwise), red-green-blue
// with blue in the high byte.
[[nodiscard]] TColor GroupColor(int N);

// The first of the four shown segments, moved so that Selected is among them and kept within
// 1 .. Count - 3.
[[nodiscard]] int FirstShownSegment(int First, int Selected, int Count);

// Whether the kind column is shown: it is hidden where it repeats a fixed column.
[[nodiscard]] bool KindColumnShown(int Kind, bool AreaNormalised, bool Erg);

// "<value> (<min>-<max>)", with " !)" when the value lies outside (limits count as inside).
[[nodiscard]] QString NormalRangeText(const QString &Value, double V, const QString &MinText, double Min,
                                      const QString &MaxText, double Max);

// A ring ratio: no decimals from 10, one from 1, two significant digits below.
[[nodiscard]] QString RingRatioText(double Ratio);
// A ring-ratio limit: no decimals from 100, one from 10, two from 1, three significant below.
[[nodiscard]] QString RingRatioLimitText(double Limit);

// The group number of the selection of a block state: ring n is group n + 1, quadrant n group
// n + 7, user group n group n + 13; 0 for the segment state.
[[nodiscard]] int GroupOfBlock(int BlockState, int Number);

} // namespace mfwindows
