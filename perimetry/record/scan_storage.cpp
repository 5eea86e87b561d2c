// The perimetry record into its Scan.db row, and the summary the examination grid shows.

#include "mfcommon/core/modes/mode_gen.h"
#include "mfcommon/core/record/scan_blob_parts.h"
#include "perimetry/record/scan_blobs.h"
#include "perimetry/record/scan_data.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/delphi/exceptions.h"
#include "records/exam/blob_stream.h"

#include <algorithm>

namespace perimetry {

namespace {

struct TStimKind
{
    uint16_t Mask;
    const char *Name;
};
constexpr TStimKind kStimKinds[] = {{0x100, "CRT Dartboard"}, {0x10, "SLO Rodenstock"},  {0x20, "HRA Heidelberg"},
                                    {0x40, "LED Ganzfeld 1"}, {0x200, "LED Ganzfeld 2"}, {0x80, "LED Stimulator"}};

void WriteCurve(TBlobWriter &W, const std::vector<float> &Curve, int Count)
{
    const int have = std::min(int(Curve.size()), Count);
    W.Floats(Curve.data(), have);
    W.Zeros(qsizetype(Count - have) * 4);
}

QString ErrorText(const std::exception &E)
{
    if (const auto *e = dynamic_cast<const Exception *>(&E)) return e->Message();
    return QString::fromUtf8(E.what());
}

} // namespace

QString ChannelFieldName(int Channel, const char *Name)
{
    return QStringLiteral("C%1").arg(Channel) + QLatin1String(Name);
}

bool TScanData::WriteCheck(TDataSet &Checks)
{
    QString position;
    try {
        ComputeStandardKinds();
        TScanRawData &raw = *m_raw;
        const auto field = [&](const QString &Name) { return Checks.FieldByName(Name); };
        std::vector<int> channels;
        for (int c = 1; c <= kChannels; ++c)
            if (raw.IsChannelSelected(c)) channels.push_back(c);
        const int segments = raw.GetSegmentCount();
        const int rawLength = raw.GetRawLength();
        const int curveLength = std::max(m_curveLength, 0);
        const TMfMode &mode = raw.GetModeRecord();
        Checks.Edit();

        position = QStringLiteral("Basic Data");
        if (TField *f = Checks.FindField(QStringLiteral("Version"))) f->SetAsString(DataVersion);
        field(QStringLiteral("ChanCtrl"))->SetAsInteger(int(raw.GetChannelMask()));
        field(QStringLiteral("Res"))->SetAsInteger(segments);
        field(QStringLiteral("CTime"))->SetAsFloat(raw.GetCTime());
        field(QStringLiteral("SyncFreq"))->SetAsFloat(raw.GetSyncFreq());
        field(QStringLiteral("SPerV"))->SetAsInteger(raw.GetSamplesPerFrame());
        field(QStringLiteral("Mode"))->SetAsInteger(int(mode.Code));
        field(QStringLiteral("StimDevice"))->SetAsInteger(int16_t(raw.StimBlock.Device()));

        position = QStringLiteral("Fixation Settings");
        field(QStringLiteral("FixRGB"))
            ->SetAsBlob(QByteArray(reinterpret_cast<const char *>(raw.Fixation.FixRGB.data()), 3));
        field(QStringLiteral("FixType"))->SetAsInteger(raw.Fixation.FixType);
        field(QStringLiteral("FixSize"))->SetAsInteger(raw.Fixation.FixSize);
        field(QStringLiteral("FixPos"))->SetAsInteger(raw.Fixation.FixPos);

        position = QStringLiteral("Stimulus Data");
        field(QStringLiteral("Distortion"))->SetAsFloat(raw.StimBlock.Distortion());
        field(QStringLiteral("AverageCnt"))->SetAsInteger(raw.AverageCnt);
        field(QStringLiteral("ArtifactLvl"))->SetAsInteger(raw.ArtifactLvl);
        field(QStringLiteral("Electrode"))->SetAsInteger(raw.Electrode);

        position = QStringLiteral("Electrode 3D Data");
        if (TField *f = Checks.FindField(QStringLiteral("ElecDataStored"))) {
            f->SetAsBoolean(raw.ElecDataStored);
            if (raw.ElecDataStored) {
                TBlobWriter w;
                ScanStore::WriteElectrodeStream(w, raw.ElecConfig, int(channels.size()));
                field(QStringLiteral("ElectrodeData"))->SetAsBlob(w.Bytes());
            }
        }

        position = QStringLiteral("View Angle");
        field(QStringLiteral("ViewAngle"))->SetAsFloat(raw.StimBlock.ViewAngle());

        position = QStringLiteral("BioStore");
        if (TField *f = Checks.FindField(QStringLiteral("BioStoreMode"))) {
            f->SetAsInteger(kBioStoreMode);
            field(QStringLiteral("Bio"))->SetAsBlob(WriteBioChunks(*this));
        }

        position = QStringLiteral("Amplifier Settings");
        for (int c : channels) {
            const TAmplChanRec &record = raw.GetChannelRecord(c);
            field(ChannelFieldName(c, "VMax"))->SetAsFloat(record.VMax);
            field(ChannelFieldName(c, "FLow"))->SetAsFloat(record.FLow);
            field(ChannelFieldName(c, "FHigh"))->SetAsFloat(record.FHigh);
        }
        for (int c = 1; c <= kChannels; ++c)
            field(ChannelFieldName(c, "Name"))->SetAsString(raw.GetChannelRecord(c).Name);

        const qsizetype blocks = qsizetype(channels.size()) * segments;
        position = QStringLiteral("Raw Plots");
        {
            TBlobWriter w;
            w.Reserve(blocks * rawLength * 4);
            for (int c : channels)
                for (int s = 1; s <= segments; ++s) {
                    position = QStringLiteral("Plots Write %1/%2").arg(c).arg(s);
                    WriteCurve(w, raw.ResultCurves()[size_t(c - 1)][size_t(s - 1)], rawLength);
                }
            field(QStringLiteral("RawPlots"))->SetAsBlob(w.Bytes());
        }
        position = QStringLiteral("Analyse Data");
        {
            TBlobWriter w;
            w.Reserve(blocks * TScanResult::kByteSize);
            for (int c : channels)
                for (int s = 1; s <= segments; ++s) {
                    position = QStringLiteral("Analyse Data Write %1/%2").arg(c).arg(s);
                    w.Bytes(CombRecord(c, s).ToBytes().constData(), TScanResult::kByteSize);
                }
            field(QStringLiteral("AnalyseData"))->SetAsBlob(w.Bytes());
        }
        position = QStringLiteral("Analyse Plots");
        {
            TBlobWriter w;
            w.Reserve(blocks * curveLength * 4);
            for (int c : channels)
                for (int s = 1; s <= segments; ++s) {
                    position = QStringLiteral("Analyse Data Write %1/%2").arg(c).arg(s);
                    WriteCurve(w, CombRecord(c, s).Curve, curveLength);
                }
            field(QStringLiteral("Plots"))->SetAsBlob(w.Bytes());
        }

        position = QStringLiteral("Analyse Mode");
        field(QStringLiteral("AnalyseMode"))->SetAsInteger((((m_dataSource + 64) & 0xFF) << 8) | m_analyseKind);

        position = QStringLiteral("Filter Settings");
        const auto counts =
            channels.empty() ? std::array<uint8_t, kProcessingSteps>{} : ProcessingCounts[size_t(channels.front() - 1)];
        field(QStringLiteral("Filter50Cnt"))->SetAsInteger(counts[1]);
        field(QStringLiteral("Filter100Cnt"))->SetAsInteger(counts[2]);
        field(QStringLiteral("SmoothCnt"))->SetAsInteger(counts[0]);
        field(QStringLiteral("Inverted"))->SetAsInteger(counts[4]);
        field(QStringLiteral("PowerFreq"))->SetAsFloat(raw.GetPowerLineFrequency());

        position = QStringLiteral("Mode Data");
        if (mode.Name.isEmpty())
            field(QStringLiteral("StimName"))->SetAsString(QString());
        else
            field(QStringLiteral("StimName"))->SetAsString(mode.Name.left(18));
        field(QStringLiteral("RepCount"))->SetAsInteger(mode.RepCount);
        field(QStringLiteral("StimBlockLen"))->SetAsInteger(mode.StimBlockLen);
        field(QStringLiteral("StimS0"))->SetAsInteger(int(mode.StimS0));
        field(QStringLiteral("StimS1"))->SetAsInteger(int(mode.StimS1));

        position = QStringLiteral("Search Ranges");
        field(QStringLiteral("SrchSta"))->SetAsFloat(ScanStore::PackSearchTimes(m_ranges.StartC, m_ranges.StartA));
        field(QStringLiteral("SrchSea"))->SetAsFloat(ScanStore::PackSearchTimes(m_ranges.EndC, m_ranges.EndA));
        field(QStringLiteral("SrchStb"))->SetAsFloat(m_ranges.StartB);
        field(QStringLiteral("SrchSeb"))->SetAsFloat(m_ranges.EndB);
        field(QStringLiteral("SrchSd"))->SetAsFloat(m_ranges.Delta);

        position = QStringLiteral("Sum Plots");
        field(QStringLiteral("SumCount"))->SetAsInteger(kGroups);
        {
            TBlobWriter data, plots, members;
            for (int c : channels)
                for (int g = 1; g <= kGroups; ++g) {
                    position = QStringLiteral("Sum Data Write %1/%2").arg(c).arg(g);
                    data.Bytes(GroupRecord(c, g).ToBytes().constData(), TScanResult::kByteSize);
                    position = QStringLiteral("Sum Plots Write %1/%2").arg(c).arg(g);
                    WriteCurve(plots, GroupRecord(c, g).Curve, curveLength);
                    position = QStringLiteral("Sum Members %1/%2").arg(c).arg(g);
                    const auto bytes = m_members[size_t(c - 1)][size_t(g - 1)].ToBytes();
                    members.Bytes(bytes.data(), qsizetype(bytes.size()));
                }
            field(QStringLiteral("SumData"))->SetAsBlob(data.Bytes());
            field(QStringLiteral("SumPlots"))->SetAsBlob(plots.Bytes());
            field(QStringLiteral("SumMembers"))->SetAsBlob(members.Bytes());
        }

        position = QStringLiteral("Posting");
        Checks.Post();
    } catch (const std::exception &e) {
        SetLastError(&Checks,
                     QStringLiteral("Store Check: ") + ErrorText(e) + QStringLiteral(", Read Position: ") + position);
        return false;
    }
    Loaded = true;
    return true;
}

bool TScanData::HasCheckInfo(TDataSet &, TDataSet &, QStringList &)
{
    return true;
}

bool TScanData::ShowCheckInfo(TDataSet &, TDataSet &Checks, QStringList &MemoLines)
{
    MemoLines.clear();
    try {
        const auto field = [&](const QString &Name) { return Checks.FieldByName(Name); };
        const uint32_t mask = uint32_t(field(QStringLiteral("ChanCtrl"))->AsInteger());
        if (mask == 0) {
            MemoLines << QStringLiteral("Check contains no valid data!");
            return true;
        }
        QString line = QStringLiteral("Parameter: ") + field(QStringLiteral("Res"))->AsString() +
                       QStringLiteral(" Segments, ") + QStringLiteral("Channels: ");
        for (int c = 1; c <= kChannels; ++c)
            if (mask & (1u << (c - 1))) line += QString::number(c) + QStringLiteral(", ");
        const uint16_t device = uint16_t(field(QStringLiteral("StimDevice"))->AsInteger());
        if (device & 0x000F) {
            line += QStringLiteral(", Stim.: CRT");
        } else {
            line += QStringLiteral(", Stim.: ");
            for (const TStimKind &kind : kStimKinds)
                if (kind.Mask & device) {
                    line += QLatin1String(kind.Name);
                    break;
                }
        }
        MemoLines << line;
        const uint32_t code = uint32_t(field(QStringLiteral("Mode"))->AsInteger());
        MemoLines.insert(0, ModeGen().ModeCodeToText(code, field(QStringLiteral("StimName"))->AsString()));
    } catch (const std::exception &e) {
        LastError = QStringLiteral("Extract check infos: ") + ErrorText(e);
        MemoLines = {QStringLiteral("Extracting check infos: Could not read from database")};
        return false;
    }
    return true;
}

} // namespace perimetry
