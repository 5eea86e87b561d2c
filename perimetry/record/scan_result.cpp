#include "perimetry/record/scan_result.h"

namespace perimetry {

void TScanResult::Reset(uint32_t ModeCode, int CurveLength)
{
    *this = TScanResult();
    if (ModeCode & 0x2) {
        MarkerKinds.fill(kMarkerLargestDeviation);
    } else {
        MarkerKinds = {kMarkerBaseline, kMarkerMinimum, kMarkerMaximum, kMarkerMinimum, kMarkerMaximum};
    }
    // Marker 0 is the baseline in every mode.
    MarkerKinds[0] = kMarkerBaseline;
    ResizeCurve(CurveLength);
}

} // namespace perimetry
