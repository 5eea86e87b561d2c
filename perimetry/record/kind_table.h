#pragma once

// The analysis kinds 0..19 of the perimetry record, one table that the windows, printouts and
// exports read: names, display units and factors with and without area normalisation, whether
// the kind has curve markers, and the value type that the normals database is asked for.

#include <array>

namespace perimetry {

inline constexpr int kKindCount = 20;
inline constexpr int kKindNone = 19;

struct TKindInfo
{
    const char *Name;      // UTF-8
    const char *ShortName; // UTF-8
    const char *UnitNormalised;
    const char *UnitAbsolute;
    double ScaleNormalised;
    double ScaleAbsolute;
    bool HasMarkers;
    int NormalsValueType; // -1: not in the normals database
};

inline constexpr const char *kAmpNorm = "nV/deg\u00b2";
inline constexpr const char *kAmpAbs = "\u00b5V";
inline constexpr const char *kDegree = "\u00b0";

inline constexpr std::array<TKindInfo, kKindCount> kKinds{{
    {"Amplitude P1(b)", "Amp.P1", kAmpNorm, kAmpAbs, 1e9, 1e6, true, 1},
    {"Amplitude N1(a)", "Amp.N1", kAmpNorm, kAmpAbs, 1e9, 1e6, true, 2},
    {"Amplitude N2(c)", "Amp.N2", kAmpNorm, kAmpAbs, 1e9, 1e6, true, 3},
    {"Peak Time N1(a)", "PeT.N1", "ms", "ms", 1000, 1000, true, 10},
    {"Peak Time P1(b)", "PeT.P1", "ms", "ms", 1000, 1000, true, 11},
    {"Peak Time N2(c)", "PeT.N2", "ms", "ms", 1000, 1000, true, 12},
    {"SNR", "SNR", "", "", 1, 1, false, 20},
    {"DFT BW Ampl", "DFT BW", kAmpNorm, kAmpAbs, 1e9, 1e6, false, 30},
    {"DFT BW Phase [\u00b0]", "DFT BW P", kDegree, kDegree, 1, 1, false, -1},
    {"DFT BW Ph. [ms]", "DFT BW PT", "ms", "ms", 1000, 1000, false, -1},
    {"DFT 1H Ampl", "DFT 1H", kAmpNorm, kAmpAbs, 1e9, 1e6, false, 31},
    {"DFT 1H Phase", "DFT 1H P", kDegree, kDegree, 1, 1, false, -1},
    {"DFT 1H Ph. [ms]", "DFT 1H PT", "ms", "ms", 1000, 1000, false, -1},
    {"DFT 2H Ampl", "DFT 2H", kAmpNorm, kAmpAbs, 1e9, 1e6, false, 32},
    {"DFT 2H Phase", "DFT 2H P", kDegree, kDegree, 1, 1, false, -1},
    {"DFT 2H Ph. [ms]", "DFT 2H PT", "ms", "ms", 1000, 1000, false, -1},
    {"Quot DFT 1H/BW", "Quot 1H/BW", "", "", 1, 1, false, -1},
    {"VEP-Maximum", "MaxVEP", "", "", 1e9, 1e9, false, -1},
    {"Non-Linearity", "NL", "%", "%", 1, 1, false, -1},
    {"none", "none", "", "", 1, 1, false, -1},
}};

// The kinds that every recomputation of a channel brings up to date.
inline constexpr std::array<int, 10> kStandardKinds{0, 1, 2, 3, 4, 5, 6, 7, 10, 13};

// "1 Seg" .. "241 Segs" for the resolution indices 0..6.
inline constexpr std::array<const char *, 7> kResolutionNames{"1 Seg",   "7 Segs",   "19 Segs", "37 Segs",
                                                              "61 Segs", "103 Segs", "241 Segs"};

} // namespace perimetry
