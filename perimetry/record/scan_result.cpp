#include "perimetry/record/scan_result.h"

namespace perimetry {

void TScanResult::Reset(uint32_t ModeCode, int CurveLength)
{
    *this = TScanResult();
    if (ModeCode & 0x2) {
        MarkerKinds.fill(kSearchDeviation);
    } else {
        MarkerKinds = {kSearchMedian, kSearchMinimum, kSearchMaximum, kSearchMinimum, kSearchMaximum};
    }
    // Marker 0 is the baseline in every mode.
    MarkerKinds[0] = kSearchMedian;
    ResizeCurve(CurveLength);
}

} // namespace perimetry
