// The set-ups and loaders of the settings pages, in the order the window runs them; each
// page's own routines fill them.
#include "mfcommon/windows/acquisition/measure_form.h"

namespace mfwindows {

void TfmMeasure::LoadIntensityTable() {}
void TfmMeasure::FillLedProfiles() {}
void TfmMeasure::cvFixSelCombClick(QObject *, int) {}
void TfmMeasure::InitStimulusPage() {}
void TfmMeasure::BuildImpedancePanel() {}
void TfmMeasure::pcSettingsChange(QObject *) {}
bool TfmMeasure::pcSettingsChanging(int)
{
    return true;
}
void TfmMeasure::CloseImageFrame() {}
bool TfmMeasure::SelectStoredStimDevice()
{
    return true;
}
void TfmMeasure::LoadStimulusSettings() {}
void TfmMeasure::cbDeviceSelChange(QObject *)
{
    ApplySampleRateMaximum();
}

} // namespace mfwindows
