#pragma once

#include "mfcommon/core/record/result_record.h"
#include "perimetry/record/kind_table.h"

#include <cstdint>

namespace perimetry {

inline constexpr int kMarkers = 5; // 0 baseline, 1 N1 (a), 2 P1 (b), 3 N2 (c), 4 spare

// The analysis of one segment or group curve. Its stored form is 156 little-endian bytes at
// fixed offsets, which older programs read too; the curve itself is stored apart. MarkerKinds
// holds each marker's search mode.
class TScanResult : public TResultRecord<kMarkers, kKindCount>
{
public:
    // A fresh record for the mode code with a zero curve of Length samples.
    void Reset(uint32_t ModeCode, int CurveLength);
};

// Older programs read the record at these offsets.
static_assert(TScanResult::Layout::MarkerKinds == 52 && TScanResult::Layout::Manual == 57);
static_assert(TScanResult::Layout::Results == 64 && TScanResult::Layout::Rms == 148);
static_assert(TScanResult::Layout::Area == 152 && TScanResult::kByteSize == 156);

} // namespace perimetry
