#pragma once

#include "mfcommon/core/record/scan_limits.h"

#include <array>

// The display factors of the analysis kinds: the windows, printouts and exports show a stored
// value (volts, seconds, plain numbers) multiplied by its kind's factor, in the kind's display
// unit. Area-normalised amplitudes are shown in nV/deg², absolute ones in µV; peak and phase
// times in ms; phases, the quotient and the non-linearity as they are. The VEP template maximum
// keeps the factor 1e9 in both outputs.
// Index = kind 0..19 (amplitudes P1 N1 N2, peak times N1 P1 N2, scalar product,
// DFT 1H, 2H, 3H as amplitude, phase, phase time, quotient 2H/1H, VEP maximum, NL, off).
inline constexpr std::array<double, kScanKinds> kKindScaleNormalised{1e9, 1e9, 1e9, 1e3, 1e3, 1e3, 1e9, 1e9, 1, 1e3,
                                                                     1e9, 1,   1e3, 1e9, 1,   1e3, 1,   1e9, 1, 1};
inline constexpr std::array<double, kScanKinds> kKindScaleAbsolute{1e6, 1e6, 1e6, 1e3, 1e3, 1e3, 1e6, 1e6, 1, 1e3,
                                                                   1e6, 1,   1e3, 1e6, 1,   1e3, 1,   1e9, 1, 1};

// The factor of a kind in area-normalised or absolute output; 1 for a kind outside 0..19.
double KindScale(int Kind, bool Normalised);
