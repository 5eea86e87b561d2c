/*
 * Adapts the scan data object to the record interface that the export dialog and the CSV writer
 * work with. Recording gathers the raw data's settings into one value, and ExportGroups lists the
 * groups with their names and a blanked flag. Nearly all other methods pass straight through to
 * FData, so selecting a kind or source or changing group members alters the shared object itself.
 * That is why the writer sets kind and source back when it is done.
 */
#include "mfcommon/windows/export/scan_export_record.h"

#include "mfcommon/core/record/analysis_kinds.h"
#include "mfcommon/core/record/kind_scale.h"
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/windows/export/scan_csv_export.h"

namespace mfwindows {

const TSIROdata &TScanDataExportRecord::Examination() const
{
    // A reference into FData, not a copy, so it must not be used beyond the data's lifetime.
    return FData;
}

TExportRecording TScanDataExportRecord::Recording() const
{
    const TScanRawData &raw = FData.RawData();
    TExportRecording r;
    // Keeps the order of the raw list, because the dialog's rows and the writer's ChannelIndex
    // address entries by position.
    for (const TScanChannelEntry &entry : raw.GetChannelList())
        r.Channels.append({entry.Name, entry.Channel});
    r.SegmentCount = raw.GetSegmentCount();
    r.StimDevice = raw.StimBlock.Device();
    r.ModeName = raw.GetModeRecord().Name;
    r.Distortion = raw.StimBlock.Distortion();
    r.ViewAngle = raw.StimBlock.ViewAngle();
    r.SyncFreq = raw.GetSyncFreq();
    // Repetitions times stimulus block length: 2 repetitions of a block of 4 give 8 frames.
    r.FramesPerMStep = int(raw.GetModeRecord().RepCount) * int(raw.GetModeRecord().StimBlockLen);
    r.SamplePeriod = raw.GetSamplePeriod();
    r.PlotLen = raw.GetPlotLen();
    r.ValidTakes = raw.CountValidTakes();
    r.ArtifactLvl = raw.ArtifactLvl;
    r.ArtifactCount = raw.ArtifactCount;
    r.Electrode = raw.Electrode;
    r.MainsFreq = raw.GetPowerFreq();
    // Channel records count from 1 and the array from 0; the writer undoes the same shift with c -
    // 1.
    for (int c = 1; c <= int(r.Amplifiers.size()); ++c) {
        const TAmplChanRec &rec = raw.GetChannelRecord(c);
        r.Amplifiers[size_t(c - 1)] = {rec.VMax, rec.FLow, rec.FHigh};
    }
    return r;
}

QString TScanDataExportRecord::PrintFileName() const
{
    return FData.BuildPrintFileName();
}

QList<TExportGroup> TScanDataExportRecord::ExportGroups() const
{
    QList<TExportGroup> groups;
    // The upper bound is exclusive, so the last group listed is FirstUser + Users - 1.
    for (int g = ScanGroup::All; g < ScanGroup::FirstUser + ScanGroup::Users; ++g) {
        // The neighbourhoods of the plots page are no groups of the examination.
        const bool neighbourhood = g == ScanGroup::FirstUser - 2 || g == ScanGroup::FirstUser - 1;
        // The two neighbourhood groups stay in the list with the flag set, because the writer
        // needs their numbers to empty them.
        groups.append({g, ExportGroupName(g), neighbourhood});
    }
    return groups;
}

QString TScanDataExportRecord::KindName(int Kind) const
{
    return AnalysisKindName(Kind);
}

QString TScanDataExportRecord::KindUnit(int Kind, bool Normalised) const
{
    return AnalysisKindUnit(Kind, Normalised);
}

double TScanDataExportRecord::KindFactor(int Kind, bool Normalised) const
{
    // The writer multiplies results by this to reach display units and divides the latency normals
    // by it to get back to seconds.
    return KindScale(Kind, Normalised);
}

QStringList TScanDataExportRecord::GetDataSources() const
{
    return FData.GetDataSources();
}

int TScanDataExportRecord::GetDataSource() const
{
    return FData.GetDataSource();
}

void TScanDataExportRecord::SelectDataSource(int Index)
{
    FData.SelectDataSource(Index);
}

int TScanDataExportRecord::GetAnalyseKind() const
{
    return FData.GetAnalyseKind();
}

void TScanDataExportRecord::SetAnalyseKind(int Kind)
{
    // The narrowing keeps only the low eight bits, so a kind has to lie within 0 to 255.
    FData.SetAnalyseKind(uint8_t(Kind));
}

bool TScanDataExportRecord::GetNormalized() const
{
    return FData.GetNormalized();
}

float TScanDataExportRecord::GetGroupValue(int Channel, int Group)
{
    return FData.GetGroupValue(Channel, Group);
}

float TScanDataExportRecord::GetCombValue(int Channel, int Segment)
{
    return FData.GetCombValue(Channel, Segment);
}

float TScanDataExportRecord::GetGroupResult(int Channel, int Group)
{
    return FData.GetGroupResult(Channel, Group);
}

float TScanDataExportRecord::GetCombResult(int Channel, int Segment)
{
    return FData.GetCombResult(Channel, Segment);
}

float TScanDataExportRecord::GetGroupWaveValue(int Channel, int Group, int Type)
{
    return FData.GetGroupWaveValue(Channel, Group, Type);
}

float TScanDataExportRecord::GetCombWaveValue(int Channel, int Segment, int Type)
{
    return FData.GetCombWaveValue(Channel, Segment, Type);
}

std::span<const float> TScanDataExportRecord::GetGroupCurve(int Channel, int Group)
{
    // A span does not own its points; the writer copies them before it asks for the next curve.
    return FData.GetGroupCurve(Channel, Group);
}

std::span<const float> TScanDataExportRecord::GetCombCurve(int Channel, int Segment)
{
    return FData.GetCombCurve(Channel, Segment);
}

TCombSet TScanDataExportRecord::GetGroupCombs(int Channel, int Group) const
{
    return FData.GetGroupCombs(Channel, Group);
}

void TScanDataExportRecord::SetGroupCombs(int Channel, int Group, const TCombSet &Combs)
{
    // Changes the groups of the data itself, so later reads of this group see the new members.
    FData.SetGroupCombs(Channel, Group, Combs);
}

// The channel is ignored: here the kind is set on the data as a whole, exactly as SetAnalyseKind
// does.
void TScanDataExportRecord::SwitchAnalysis(int, int Kind)
{
    FData.SetAnalyseKind(uint8_t(Kind));
}

} // namespace mfwindows
