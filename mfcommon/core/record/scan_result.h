#pragma once

#include "mfcommon/core/record/result_record.h"
#include "mfcommon/core/record/scan_limits.h"
#include <QString>

#include <cstdint>
#include <span>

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

// Older programs read the record at these offsets.
static_assert(TScanResult::Layout::MarkerKinds == 44 && TScanResult::Layout::Manual == 48);
static_assert(TScanResult::Layout::Results == 52 && TScanResult::Layout::Reserved == 132);
static_assert(TScanResult::Layout::Area == 140 && TScanResult::kByteSize == 144);
