// The CSV export of the current record, opened from the button "Exp. CSV".

#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/windows/analysis/analysis_form.h"
#include "mfcommon/windows/analysis/core/mf_switches.h"
#include "mfcommon/windows/export/exp_scan_form.h"
#include "mfcommon/windows/export/scan_export_record.h"

#include <QComboBox>

namespace mfwindows {

namespace {

// The window's side of the export: its own switch of the analysis kind, made for the exported
// channel so that the normals it selects are that channel's, and its normal references.
class TAnalysisExportRecord : public TScanDataExportRecord
{
public:
    explicit TAnalysisExportRecord(TfmAnalysis &Window) : TScanDataExportRecord(Window.Data()), FWindow(Window) {}

    void SwitchAnalysis(int Channel, int Kind) override
    {
        FData.CurrentChannel = Channel;
        FWindow.SetAnalyse(Kind, true);
        // A kind the window does not offer for the record is still the column's kind.
        if (FData.GetAnalyseKind() != Kind) FData.SetAnalyseKind(uint8_t(Kind));
    }
    bool ZScoresWanted() override
    {
        const TMfSwitches &s = MfSwitches();
        return (s.IsStudyModeC() || s.IsStudyModeN()) && FWindow.NormalReferenceMode == 1;
    }
    double NormalMean(int Segment) override { return FWindow.NormalRefCombValue(2, Segment); }
    double NormalSDev(int Segment) override { return FWindow.NormalRefCombValue(3, Segment); }

private:
    TfmAnalysis &FWindow;
};

} // namespace

void TfmAnalysis::btnExpCSVClick(QObject *)
{
    const int index = cbAnalyse->currentIndex();
    const int channel = FData->CurrentChannel;
    {
        TAnalysisExportRecord record(*this);
        TfmExpScan dialog(this);
        dialog.Execute(&record);
    }
    // The export switched kinds, and channels with them, as it went.
    FData->CurrentChannel = channel;
    cbAnalyse->setCurrentIndex(index);
    AnalysisChange(cbAnalyse);
}

} // namespace mfwindows
