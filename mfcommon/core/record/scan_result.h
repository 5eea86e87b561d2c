#pragma once

#include "mfcommon/core/record/result_record.h"
#include "mfcommon/core/record/scan_limits.h"
#include <QString>

#include <cstdint>
#include <span>

// Marker kinds: what the search looks for.
inline constexpr uint8_t kMarkerMinimum = 0;
inline constexpr uint8_t kMarkerMaximum = 1;
inline constexpr uint8_t kMarkerBaseline = 2;
inline constexpr uint8_t kMarkerLargestDeviation = 3;

// The analysis of one response curve of a segment or group: four markers, the results of the
// analysis kinds, RMS and area. It owns its curve. The 144-byte little-endian form is the
// record of the stored analysis blobs; the curve itself is not part of it.
class TScanResult : public TResultRecord<kScanMarkers, kScanKinds>
{
public:
    TScanResult() { MarkerKinds = {kMarkerBaseline, kMarkerMinimum, kMarkerMaximum, kMarkerMinimum}; }

    // The defaults of a fresh analysis for the mode code, with a zero curve of CurveLength
    // samples: every marker at sample 1 and amplitude 0, marker 0 the baseline, markers 1..3
    // minimum, maximum, minimum (largest deviation for mfVEP codes).
    void Reset(uint32_t ModeCode, int CurveLength);
    // Everything of Other but the curve, which stays this record's own.
    void AssignKeepingCurve(const TScanResult &Other);

    // Reads every field but the curve from the first kByteSize bytes; bytes 4..7 are ignored.
    // Shorter input changes nothing and gives false with a text naming the sizes.
    [[nodiscard]] bool ReadFrom(std::span<const uint8_t> Bytes, QString &Error);
};

// Byte offsets of the stored form.
namespace ScanResultLayout {
using L = TScanResult::Layout;
inline constexpr int Tag = L::Tag;
inline constexpr int CurveRef = L::CurveRef;
inline constexpr int Length = L::Length;
inline constexpr int Markers = L::Markers;
inline constexpr int MarkerKinds = L::MarkerKinds;
inline constexpr int Manual = L::Manual;
inline constexpr int Results = L::Results;
inline constexpr int Reserved = L::Reserved;
inline constexpr int Rms = L::Rms;
inline constexpr int Area = L::Area;
static_assert(MarkerKinds == 44 && Manual == 48 && Results == 52 && Reserved == 132 && Area == 140);
static_assert(TScanResult::kByteSize == 144);
} // namespace ScanResultLayout
