/*
 * Resets a result record to its defaults for a mode, copies another record's fields around its own
 * curve, and loads the stored form once its size is checked.
 */
#include "mfcommon/core/record/scan_result.h"

#include "mfcommon/core/record/result_record_copy.h"

#include "mfcommon/core/modes/mf_mode.h"

#include <algorithm>

void TScanResult::Reset(uint32_t ModeCode, int CurveLength)
{
    *this = TScanResult();
    // Must follow the assignment above, which would overwrite it; starting at 1 leaves marker 0
    // the baseline.
    if (ModeCode & MfCode::VEP) std::fill(MarkerKinds.begin() + 1, MarkerKinds.end(), kMarkerLargestDeviation);
    ResizeCurve(CurveLength);
}

void TScanResult::AssignKeepingCurve(const TScanResult &Other)
{
    ::AssignKeepingCurve(*this, Other);
}

bool TScanResult::ReadFrom(std::span<const uint8_t> Bytes, QString &Error)
{
    if (Bytes.size() < size_t(kByteSize)) {
        Error = QStringLiteral("Scan result record too short: %1 bytes, %2 needed").arg(Bytes.size()).arg(kByteSize);
        return false;
    }
    ReadFields(Bytes.first<kByteSize>());
    return true;
}
