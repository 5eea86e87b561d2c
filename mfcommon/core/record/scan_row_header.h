#pragma once

// The columns every scan row begins with, which the multifocal and the perimetry record write
// and read alike: channels, resolution, timing, mode, device, fixation, stimulus values,
// electrode data and view angle. TRaw is either program's raw data; each keeps its own blobs,
// defaults and what it makes of the analyse mode.

#include "mfcommon/core/modes/mf_mode.h"
#include "mfcommon/core/record/scan_blob_parts.h"
#include "mfcommon/core/record/scan_row_parts.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "records/exam/blob_stream.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace ScanStore {

// The segment counts a row's Res field may hold, by resolution index.
inline constexpr int kRowSegmentCounts[] = {1, 7, 19, 37, 61, 103, 241};
inline constexpr int kRowChannels = 6;

// "Basic Data" to "View Angle" into a row in edit: AverageCnt is what the program counts as
// averaged takes, Channels the number of recorded channels. ElectrodeData is cleared when the
// record keeps none, so no earlier electrodes stay behind.
template <class TRaw>
void WriteRowHeader(TDataSet &Checks, TRaw &Raw, const QString &Version, int AverageCnt, int Channels,
                    QString &Position)
{
    const auto field = [&](const QString &Name) { return Checks.FieldByName(Name); };
    Position = QStringLiteral("Basic Data");
    if (TField *f = Checks.FindField(QStringLiteral("Version"))) f->SetAsString(Version);
    field(QStringLiteral("ChanCtrl"))->SetAsInteger(int(Raw.GetChannelMask()));
    field(QStringLiteral("Res"))->SetAsInteger(Raw.GetSegmentCount());
    field(QStringLiteral("CTime"))->SetAsFloat(Raw.GetCTime());
    field(QStringLiteral("SyncFreq"))->SetAsFloat(Raw.GetSyncFreq());
    field(QStringLiteral("SPerV"))->SetAsInteger(Raw.GetSamplesPerFrame());
    field(QStringLiteral("Mode"))->SetAsInteger(int(Raw.GetModeRecord().Code));
    field(QStringLiteral("StimDevice"))->SetAsInteger(int16_t(Raw.StimBlock.Device()));

    Position = QStringLiteral("Fixation Settings");
    WriteFixation(Checks, Raw.Fixation);

    Position = QStringLiteral("Stimulus Data");
    field(QStringLiteral("Distortion"))->SetAsFloat(Raw.StimBlock.Distortion());
    field(QStringLiteral("AverageCnt"))->SetAsInteger(AverageCnt);
    field(QStringLiteral("ArtifactLvl"))->SetAsInteger(Raw.ArtifactLvl);
    field(QStringLiteral("Electrode"))->SetAsInteger(Raw.Electrode);

    Position = QStringLiteral("Electrode 3D Data");
    if (TField *f = Checks.FindField(QStringLiteral("ElecDataStored"))) {
        f->SetAsBoolean(Raw.ElecDataStored);
        TField *blob = field(QStringLiteral("ElectrodeData"));
        if (Raw.ElecDataStored) {
            TBlobWriter w;
            WriteElectrodeStream(w, Raw.ElecConfig, Channels);
            blob->SetAsBlob(w.Bytes());
        } else {
            blob->Clear();
        }
    }

    Position = QStringLiteral("View Angle");
    field(QStringLiteral("ViewAngle"))->SetAsFloat(Raw.StimBlock.ViewAngle());
}

// What the header gives that each program applies in its own way.
struct TRowHeader
{
    float CTime = 0;
    float SyncFreq = 0;
    int AnalyseMode = 0;
    QString Version;
};

// "Resolution" to "3D Elec Data" from a row whose channel mask is not empty: the resolution,
// device, fixation, stimulus controls and electrodes into Raw (stimulus block and fixation
// cleared first), the mode's fields into Mode. The view angle stays with the program, which
// reads it before or after its Bio chunks.
template <class TRaw> TRowHeader ReadRowHeader(TDataSet &Checks, TRaw &Raw, TMfMode &Mode, QString &Position)
{
    const auto field = [&](const QString &Name) { return Checks.FieldByName(Name); };
    TRowHeader header;
    Raw.StimBlock.Bytes.fill(0);
    Raw.Fixation = {};
    Position = QStringLiteral("Resolution");
    const int res = field(QStringLiteral("Res"))->AsInteger();
    for (int i = 0; i < int(std::size(kRowSegmentCounts)); ++i)
        if (kRowSegmentCounts[i] == res) Raw.SetResolution(i);
    Position = QStringLiteral("Curve Time");
    header.CTime = float(field(QStringLiteral("CTime"))->AsFloat());
    Position = QStringLiteral("Samples/Frame");
    Mode.SamplesPerFrame = field(QStringLiteral("SPerV"))->AsInteger();
    Position = QStringLiteral("Device");
    Raw.StimBlock.SetDevice(uint16_t(field(QStringLiteral("StimDevice"))->AsInteger()));
    Position = QStringLiteral("Fixation Settings");
    ReadFixation(Checks, Raw.Fixation);

    Position = QStringLiteral("Mode Data");
    Mode.Name = field(QStringLiteral("StimName"))->AsString().left(18);
    Mode.DefName = Mode.Name;
    Mode.Code = uint32_t(field(QStringLiteral("Mode"))->AsInteger()) & ~0x8000u;
    Mode.RepCount = uint8_t(field(QStringLiteral("RepCount"))->AsInteger());
    Mode.StimBlockLen = uint8_t(field(QStringLiteral("StimBlockLen"))->AsInteger());
    Mode.StimS0 = uint32_t(field(QStringLiteral("StimS0"))->AsInteger());
    Mode.StimS1 = uint32_t(field(QStringLiteral("StimS1"))->AsInteger());

    Position = QStringLiteral("Analyse Mode");
    const TField *version = Checks.FindField(QStringLiteral("Version"));
    header.Version = version ? version->AsString().left(20) : QStringLiteral("0");
    header.AnalyseMode = field(QStringLiteral("AnalyseMode"))->AsInteger();
    header.SyncFreq = float(field(QStringLiteral("SyncFreq"))->AsFloat());

    Position = QStringLiteral("Stim Controls");
    Raw.StimBlock.SetDistortion(float(field(QStringLiteral("Distortion"))->AsFloat()));
    Raw.ArtifactLvl = field(QStringLiteral("ArtifactLvl"))->AsInteger();
    Raw.Electrode = field(QStringLiteral("Electrode"))->AsInteger();
    Position = QStringLiteral("3D Elec Data");
    const TField *stored = Checks.FindField(QStringLiteral("ElecDataStored"));
    const TField *elecData = Checks.FindField(QStringLiteral("ElectrodeData"));
    if (!stored || !elecData || elecData->IsNull()) {
        Raw.ElecDataStored = false;
        Raw.ElecConfig.Clear();
    } else {
        Raw.ElecDataStored = stored->AsBoolean();
        if (Raw.ElecDataStored) {
            TBlobReader reader(elecData->AsBlob());
            ReadElectrodeStream(reader, Raw.ElecConfig, kRowChannels);
        }
    }
    return header;
}

// "Raw Plots" to "Analyse Plots" into a row in edit: per recorded channel and segment the raw
// curve (RawCurveOf, the raw length), the analysis record and its curve (CurveLength
// samples). PlotsLabel names a curve of Plots in the position. Each blob is built before its
// field is looked up, so a failure names the item written.
template <class TRecord, class TRawCurveOf>
void WriteRowCurves(TDataSet &Checks, TRecord &Record, const std::vector<int> &Channels, int CurveLength,
                    TRawCurveOf &&RawCurveOf, const QString &PlotsLabel, QString &Position)
{
    const int segments = Record.RawData().GetSegmentCount();
    const int rawLength = Record.RawData().GetRawLength();
    Position = QStringLiteral("Raw Plots");
    QByteArray blob = CurvesBlob(Channels, segments, rawLength, QStringLiteral("Plots Write "), Position, RawCurveOf);
    Checks.FieldByName(QStringLiteral("RawPlots"))->SetAsBlob(blob);
    Position = QStringLiteral("Analyse Data");
    blob = RecordsBlob(
        Channels, segments, QStringLiteral("Analyse Data Write "),
        Position, [&](int c, int s) -> const auto & { return Record.CombRecord(c, s); });
    Checks.FieldByName(QStringLiteral("AnalyseData"))->SetAsBlob(blob);
    Position = QStringLiteral("Analyse Plots");
    blob = CurvesBlob(Channels, segments, CurveLength, PlotsLabel, Position,
                      [&](int c, int s) -> const std::vector<float> & { return Record.CombRecord(c, s).Curve; });
    Checks.FieldByName(QStringLiteral("Plots"))->SetAsBlob(blob);
}

// "Sum Plots" into a row in edit: the group count, then per recorded channel the group
// records, their curves (CurveLength samples) and member sets.
template <class TRecord>
void WriteRowGroups(TDataSet &Checks, TRecord &Record, const std::vector<int> &Channels, int CurveLength,
                    QString &Position)
{
    constexpr int groups = TRecord::kGroupCount;
    Position = QStringLiteral("Sum Plots");
    Checks.FieldByName(QStringLiteral("SumCount"))->SetAsInteger(groups);
    QByteArray blob = RecordsBlob(
        Channels, groups, QStringLiteral("Sum Data Write "),
        Position, [&](int c, int g) -> const auto & { return Record.GroupRecord(c, g); });
    Checks.FieldByName(QStringLiteral("SumData"))->SetAsBlob(blob);
    blob = CurvesBlob(Channels, groups, CurveLength, QStringLiteral("Sum Plots Write "), Position,
                      [&](int c, int g) -> const std::vector<float> & { return Record.GroupRecord(c, g).Curve; });
    Checks.FieldByName(QStringLiteral("SumPlots"))->SetAsBlob(blob);
    blob = MembersBlob(Channels, groups, QStringLiteral("Sum Members "), Position,
                       [&](int c, int g) -> const TCombSet & { return Record.MembersOf(c, g); });
    Checks.FieldByName(QStringLiteral("SumMembers"))->SetAsBlob(blob);
}

} // namespace ScanStore
