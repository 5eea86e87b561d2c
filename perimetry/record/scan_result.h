#pragma once

#include "mfcommon/display/fieldmap/comb_types.h"
#include "perimetry/record/kind_table.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace perimetry {

inline constexpr int kMarkers = 5; // 0 baseline, 1 N1 (a), 2 P1 (b), 3 N2 (c), 4 spare

// Search modes of a marker.
inline constexpr uint8_t kSearchMinimum = 0;
inline constexpr uint8_t kSearchMaximum = 1;
inline constexpr uint8_t kSearchMedian = 2;
inline constexpr uint8_t kSearchDeviation = 3;

// The analysis of one segment or group curve. Its stored form is 156 little-endian bytes at
// fixed offsets, which older programs read too; the curve itself is stored apart.
class TScanResult
{
public:
    static constexpr int kByteSize = 156;
    static constexpr int32_t kTag = 0x29031999;

    int32_t Tag = kTag;
    std::vector<float> Curve;
    int32_t Length = 0;
    std::array<TCombMarker, kMarkers> Markers{{{0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}}};
    std::array<uint8_t, kMarkers> Modes{};
    std::array<uint8_t, kMarkers> Manual{};
    std::array<float, kKindCount> Results{};
    float Reserved = 0;
    float Rms = 0;
    float Area = 1.0f;

    // A fresh record for the mode code with a zero curve of Length samples.
    void Reset(uint32_t ModeCode, int CurveLength);
    void ResizeCurve(int Count);

    QByteArray ToBytes() const;
    void WriteTo(std::span<uint8_t, kByteSize> Bytes) const;
    // Every field but the curve from exactly kByteSize bytes; bytes 4..7 are ignored.
    void ReadFrom(std::span<const uint8_t, kByteSize> Bytes);
};

namespace ResultLayout {
inline constexpr int Tag = 0;
inline constexpr int CurveRef = 4;
inline constexpr int Length = 8;
inline constexpr int Markers = 12; // 5 x (float amplitude, int32 sample)
inline constexpr int Modes = 52;
inline constexpr int Manual = 57;
inline constexpr int Results = 64;
inline constexpr int Reserved = 144;
inline constexpr int Rms = 148;
inline constexpr int Area = 152;
static_assert(Markers + 8 * kMarkers == Modes);
static_assert(Results + 4 * kKindCount == Reserved);
static_assert(Area + 4 == TScanResult::kByteSize);
} // namespace ResultLayout

} // namespace perimetry
