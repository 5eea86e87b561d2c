#pragma once

#include "platform/delphi/tcolor.h"

#include <array>

// Channel n (1..8) is drawn in the n-th colour wherever its number or switch appears, the same
// as the traces of the recording windows.
constexpr std::array<TColor, 8> AmplChannelColours = {clYellow,  clAqua,   0x0080FF, clLime,
                                                      clFuchsia, 0xFFA0A0, clGreen,  clRed};

// The curve colours of channels 1..8, in which the impedance values are written.
constexpr std::array<TColor, 8> AmplCurveColours = {clGreen, clRed,    clOlive, 0x0080FF,
                                                    clTeal,  clMaroon, clAqua,  clPurple};
