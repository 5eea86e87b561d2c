// The normal references of the current channel as the views read them: the normals-database
// set (mode 1) or the reference record (mode 2).

#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/windows/analysis/analysis_form.h"
#include "mfcommon/windows/normals/norm_db.h"

#include <algorithm>

namespace mfwindows {

namespace {

bool RecordedChannel(TScanData &Data, int Channel)
{
    return !Data.Empty && Channel >= 1 && Channel <= 6 && Data.RawData().IsChannelSelected(Channel);
}

} // namespace

bool TfmAnalysis::SelectNormalsForChannel()
{
    return false;
}

void TfmAnalysis::ReloadInternalNormals() {}

int TfmAnalysis::NormalValdef(int Which) const
{
    if (NormalReferenceMode != 1) return 1;
    switch (Which) {
    case 0: return 2;
    case 1: return 3;
    case 3: return 4;
    default: return 1;
    }
}

double TfmAnalysis::NormalRefMin(int Which)
{
    const int kind = std::clamp(int(FData->GetAnalyseKind()), 0, 19);
    if (NormalReferenceMode == 1) return FNormDB->GetMinVal(NormalValdef(Which)) * KindScale[size_t(kind)];
    if (NormalReferenceMode == 2 && FRefData && RecordedChannel(*FRefData, FRefData->CurrentChannel))
        return FRefData->GetChannelResultMin(FRefData->CurrentChannel);
    return 0;
}

double TfmAnalysis::NormalRefMax(int Which)
{
    const int kind = std::clamp(int(FData->GetAnalyseKind()), 0, 19);
    if (NormalReferenceMode == 1) return FNormDB->GetMaxVal(NormalValdef(Which)) * KindScale[size_t(kind)];
    if (NormalReferenceMode == 2 && FRefData && RecordedChannel(*FRefData, FRefData->CurrentChannel))
        return FRefData->GetChannelResultMax(FRefData->CurrentChannel);
    return 0;
}

double TfmAnalysis::NormalRefCombValue(int Which, int Segment)
{
    const int kind = std::clamp(int(FData->GetAnalyseKind()), 0, 19);
    if (NormalReferenceMode == 1) {
        const std::vector<float> &values = FNormDB->Vals[size_t(NormalValdef(Which) - 1)];
        if (Segment < 1 || size_t(Segment) > values.size()) return 0;
        return values[size_t(Segment - 1)] * KindScale[size_t(kind)];
    }
    if (NormalReferenceMode == 2 && FRefData && RecordedChannel(*FRefData, FRefData->CurrentChannel)) {
        if (Segment < 1 || Segment > FRefData->RawData().GetSegmentCount()) return 0;
        const double result = FRefData->GetCombResult(FRefData->CurrentChannel, Segment);
        return Which == 0 ? result * 0.8 : Which == 1 ? result * 1.2 : 0;
    }
    return 0;
}

} // namespace mfwindows
