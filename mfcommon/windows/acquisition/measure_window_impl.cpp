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

} // namespace mfwindows
