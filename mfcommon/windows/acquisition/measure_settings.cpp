// The set-ups and loaders of the settings pages, in the order the window runs them; each
// page's own routines fill them.
#include "mfcommon/windows/acquisition/measure_form.h"

namespace mfwindows {

void TfmMeasure::BuildImpedancePanel() {}
void TfmMeasure::pcSettingsChange(QObject *) {}
bool TfmMeasure::pcSettingsChanging(int)
{
    return true;
}
void TfmMeasure::CloseImageFrame() {}

} // namespace mfwindows
