// The acquisition window as the analysis window reaches it.

#include "common/dialogs/modal_runner.h"
#include "mfcommon/windows/acquisition/measure_form.h"

namespace mfwindows {

int TfmMeasure::ShowModal()
{
    return RunModal(*this);
}

void TfmMeasure::ClearTakes()
{
    (void)ClearTakes(true);
}

void TfmMeasure::AdoptCheckSettings(const TScanData &Check)
{
    // The settings of a stored check are not taken over yet; the window keeps its own.
    (void)Check;
}

} // namespace mfwindows
