// The impedance run's part of the recording loop: which channel it samples, how sampling
// starts and what a tick does. The impedance page fills them in.

#include "perimetry/measure/measure_form.h"

namespace perimetry {

uint32_t TfmMeasure::ImpedanceMask() const
{
    return 0;
}

void TfmMeasure::StartImpedanceSampling() {}

void TfmMeasure::ImpedancePoll(int Count)
{
    Q_UNUSED(Count);
}

} // namespace perimetry
