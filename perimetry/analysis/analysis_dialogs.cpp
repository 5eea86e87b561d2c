// The multifocal windows' shared dialogs on the perimetry record: the search windows of the
// automatic markers, the CSV export and the combined view of two response types.

#include "common/plot/graph2d.h"
#include "mfcommon/windows/analysis/fo_so_view_form.h"
#include "mfcommon/windows/export/exp_scan_form.h"
#include "mfcommon/windows/export/scan_export_record.h"
#include "mfcommon/windows/normals/search_ranges_form.h"
#include "perimetry/analysis/analysis_form.h"
#include "perimetry/record/kind_table.h"
#include "perimetry/record/scan_data.h"
#include "platform/ui/message_dialogs.h"

#include <QComboBox>
#include <QSignalBlocker>

#include <algorithm>

namespace perimetry {

namespace {

// The export's view of the perimetry record, with the window's switch of the analysis kind.
// The record's groups are its own 19 (no neighbourhoods to leave out); it compares with no
// normals, as the program collects none in a study mode.
class TPerimetryExportRecord : public mfwindows::TScanExportRecord
{
public:
    TPerimetryExportRecord(TfmAnalysis &Window, TScanData &Data) : FWindow(Window), FData(Data) {}

    const TSIROdata &Examination() const override { return FData; }
    mfwindows::TExportRecording Recording() const override
    {
        const TScanRawData &raw = FData.RawData();
        mfwindows::TExportRecording r;
        for (const TChannelEntry &entry : raw.GetChannelList())
            r.Channels.append({entry.Name, entry.Channel});
        r.SegmentCount = raw.GetSegmentCount();
        r.StimDevice = raw.StimBlock.Device();
        r.ModeName = raw.GetModeRecord().Name;
        r.Distortion = raw.StimBlock.Distortion();
        r.ViewAngle = raw.StimBlock.ViewAngle();
        r.SyncFreq = raw.GetSyncFreq();
        r.FramesPerMStep = int(raw.GetModeRecord().RepCount) * int(raw.GetModeRecord().StimBlockLen);
        r.SamplePeriod = raw.GetSamplePeriod();
        r.PlotLen = raw.GetAnalysisLength();
        // The recording keeps its averaged cycles, not a list of takes; no artifact count.
        r.ValidTakes = raw.AverageCnt;
        r.ArtifactLvl = raw.ArtifactLvl;
        r.ArtifactCount = -1;
        r.Electrode = raw.Electrode;
        r.MainsFreq = raw.GetPowerLineFrequency();
        for (int c = 1; c <= int(r.Amplifiers.size()); ++c) {
            const TAmplChanRec &rec = raw.GetChannelRecord(c);
            r.Amplifiers[size_t(c - 1)] = {rec.VMax, rec.FLow, rec.FHigh};
        }
        return r;
    }
    QString PrintFileName() const override { return FData.BuildPrintFileName(); }

    QList<mfwindows::TExportGroup> ExportGroups() const override
    {
        QList<mfwindows::TExportGroup> groups;
        const QStringList names = TScanData::GetGroupNames();
        for (int g = 1; g <= int(names.size()); ++g)
            groups.append({g, names.at(g - 1), false});
        return groups;
    }
    QString KindName(int Kind) const override
    {
        return ValidKind(Kind) ? QString::fromUtf8(kKinds[size_t(Kind)].Name) : QString();
    }
    QString KindUnit(int Kind, bool Normalised) const override
    {
        if (!ValidKind(Kind)) return QString();
        const TKindInfo &info = kKinds[size_t(Kind)];
        return QString::fromUtf8(Normalised ? info.UnitNormalised : info.UnitAbsolute);
    }
    double KindFactor(int Kind, bool Normalised) const override
    {
        if (!ValidKind(Kind)) return 1;
        const TKindInfo &info = kKinds[size_t(Kind)];
        return Normalised ? info.ScaleNormalised : info.ScaleAbsolute;
    }

    QStringList GetDataSources() const override { return FData.GetDataSources(); }
    int GetDataSource() const override { return FData.GetDataSource(); }
    void SelectDataSource(int Index) override { FData.SelectDataSource(Index); }
    int GetAnalyseKind() const override { return FData.GetAnalyseKind(); }
    void SetAnalyseKind(int Kind) override { FData.SetAnalyseKind(Kind); }
    bool GetNormalized() const override { return FData.GetNormalized(); }
    // The group's mean member area (times its members with group totals) and the segment's area.
    float GetGroupValue(int Channel, int Group) override { return FData.GetGroupNormFactor(Channel, Group); }
    float GetCombValue(int Channel, int Segment) override { return FData.GetCombArea(Channel, Segment); }
    float GetGroupResult(int Channel, int Group) override { return FData.GetGroupResult(Channel, Group); }
    float GetCombResult(int Channel, int Segment) override { return FData.GetCombResult(Channel, Segment); }
    float GetGroupWaveValue(int Channel, int Group, int Type) override
    {
        return FData.GetGroupWaveValue(Channel, Group, Type);
    }
    float GetCombWaveValue(int Channel, int Segment, int Type) override
    {
        return FData.GetCombWaveValue(Channel, Segment, Type);
    }
    std::span<const float> GetGroupCurve(int Channel, int Group) override
    {
        return FData.GetGroupCurve(Channel, Group);
    }
    std::span<const float> GetCombCurve(int Channel, int Segment) override
    {
        return FData.GetCombCurve(Channel, Segment);
    }
    TCombSet GetGroupCombs(int Channel, int Group) const override { return FData.GetGroupCombs(Channel, Group); }
    void SetGroupCombs(int Channel, int Group, const TCombSet &Combs) override
    {
        FData.SetGroupCombs(Channel, Group, Combs);
    }

    void SwitchAnalysis(int Channel, int Kind) override
    {
        FWindow.SetChannel(Channel);
        FWindow.SetAnalyse(Kind);
        // A kind the window does not offer for the record is still the column's kind.
        if (FData.GetAnalyseKind() != Kind) FData.SetAnalyseKind(Kind);
    }
    bool ZScoresWanted() override { return false; }
    double NormalMean(int) override { return 0; }
    double NormalSDev(int) override { return 0; }

private:
    static bool ValidKind(int Kind) { return Kind >= 0 && Kind < kKindCount; }

    TfmAnalysis &FWindow;
    TScanData &FData;
};

} // namespace

bool TfmAnalysis::OpenSearchRanges(const QString &Caption)
{
    // The curve plots of the result pages show the windows as tags while the dialog is open.
    auto *plots = findChild<TGraph2D *>(QStringLiteral("scPlots"));
    auto *groups = findChild<TGraph2D *>(QStringLiteral("scGrps"));
    mfwindows::TfmSearchRanges dialog({FData.get(), plots, groups, FCWaveShown, [this] { RefreshViews(); }}, this);
    dialog.setWindowTitle(Caption);
    return dialog.Execute() == mrOk;
}

void TfmAnalysis::ExportCsv()
{
    const int channel = CurrentChannel();
    const int kind = FData->GetAnalyseKind();
    {
        TPerimetryExportRecord record(*this, *FData);
        mfwindows::TfmExpScan dialog(this);
        dialog.Execute(&record);
    }
    // The export switched kinds, and channels with them, as it went.
    SetChannel(channel);
    FData->SetAnalyseKind(kind);
    {
        const QSignalBlocker quiet(cbAnalyse);
        cbAnalyse->setCurrentIndex(cbAnalyse->findData(kind));
    }
    RefreshViews();
}

void TfmAnalysis::ShowCombinedView()
{
    const int channel = CurrentChannel();
    if (FData->Empty || channel < 1 || channel > kChannels) return;
    mfwindows::TfmFOSOView view(this);
    view.Execute(FData->GetDataSources(), *FData, std::max(FData->GetDataSource(), 0), channel);
}

} // namespace perimetry
