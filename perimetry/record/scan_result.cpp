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
    ResizeCurve(CurveLength);
}

} // namespace perimetry
