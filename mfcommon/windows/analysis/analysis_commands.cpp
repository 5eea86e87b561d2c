// Stand-in for the analysis window's host services until its commands land: what the
// acquisition window asks of it.

#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/windows/analysis/analysis_form.h"

namespace mfwindows {

QString TfmAnalysis::PatientName() const
{
    return FData->GetPatientName(false);
}

float TfmAnalysis::AmplitudeRange() const
{
    return cvPlots->PlotMax() - cvPlots->PlotMin();
}

void TfmAnalysis::SetOrientationLabels(TCombView &View, const TScanRawData &, int)
{
    SetOrientationLabels(View);
}

} // namespace mfwindows
