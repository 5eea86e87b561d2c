// The page routines that taking a record in and recomputing run. The pages draw their curves,
// legends, tables and overlays themselves; here each routine hands the segment values of the
// current channel to its map, which is what the window's value routine decides.

#include "common/plot/graph2d.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/windows/analysis/analysis_form.h"

#include <QComboBox>

namespace mfwindows {

void TfmAnalysis::LoadImageList() {}

void TfmAnalysis::UpdateImageOverlay() {}

} // namespace mfwindows
