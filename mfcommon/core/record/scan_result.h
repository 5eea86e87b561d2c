#pragma once

#include "mfcommon/core/record/scan_limits.h"
#include "mfcommon/display/fieldmap/comb_types.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// Marker kinds: what the search looks for.
inline constexpr uint8_t kMarkerMinimum = 0;
inline constexpr uint8_t kMarkerMaximum = 1;
inline constexpr uint8_t kMarkerBaseline = 2;
inline constexpr uint8_t kMarkerLargestDeviation = 3;

// The analysis of one response curve of a segment or group: four markers, the results of the
// analysis kinds, RMS and area. It owns its curve. The 144-byte little-endian form is the
// record of the stored analysis blobs; the curve itself is not part of it.
class TScanResult
{
public:
    static constexpr int kByteSize = 144;
    static constexpr int32_t kTag = 0x29031999;

    int32_t Tag = kTag;
    std::vector<float> Curve;
    int32_t Length = 0; // samples of the curve
    std::array<TCombMarker, kScanMarkers> Markers{{{0, 1}, {0, 1}, {0, 1}, {0, 1}}};
    std::array<uint8_t, kScanMarkers> MarkerKinds{kMarkerBaseline, kMarkerMinimum, kMarkerMaximum, kMarkerMinimum};
    std::array<uint8_t, kScanMarkers> Manual{};
    std::array<float, kScanKinds> Results{};
    float Reserved = 0;
    float Rms = 0;
    float Area = 1.0f;

    // The defaults of a fresh analysis for the mode code, with a zero curve of CurveLength
    // samples: every marker at sample 1 and amplitude 0, marker 0 the baseline, markers 1..3
    // minimum, maximum, minimum (largest deviation for mfVEP codes).
    void Reset(uint32_t ModeCode, int CurveLength);
    // Everything of Other but the curve, which stays this record's own.
    void AssignKeepingCurve(const TScanResult &Other);
    // The curve zero-filled to Count samples; Length follows.
    void ResizeCurve(int Count);

    // The stored form; bytes 4..7 (the curve's place in memory) are written 0.
    QByteArray ToBytes() const;
    void WriteTo(std::span<uint8_t, kByteSize> Bytes) const;
    // Reads every field but the curve from the first kByteSize bytes; bytes 4..7 are ignored.
    // Shorter input changes nothing and gives false with a text naming the sizes.
    [[nodiscard]] bool ReadFrom(std::span<const uint8_t> Bytes, QString &Error);
};

// Byte offsets of the stored form.
namespace ScanResultLayout {
inline constexpr int Tag = 0;
inline constexpr int CurveRef = 4;
inline constexpr int Length = 8;
inline constexpr int Markers = 12; // 4 x (float amplitude, int32 sample)
inline constexpr int MarkerKinds = 44;
inline constexpr int Manual = 48;
inline constexpr int Results = 52;
inline constexpr int Reserved = 132;
inline constexpr int Rms = 136;
inline constexpr int Area = 140;
static_assert(Results + kScanKinds * 4 == Reserved);
static_assert(Area + 4 == TScanResult::kByteSize);
} // namespace ScanResultLayout
