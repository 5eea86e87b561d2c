// The scan record into its Scan.db row: settings, curves, analysis and groups, and the summary
// and code that the examination grid and the printout headers show.

#include "common/config/general_data.h"
#include "mfcommon/core/modes/mode_gen.h"
#include "mfcommon/core/record/scan_blob_parts.h"
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/core/record/scan_storage_layout.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/exceptions.h"
#include "platform/delphi/format.h"
#include "platform/text/cp1252.h"
#include "records/exam/blob_stream.h"

#include <algorithm>

using namespace ScanStore;

namespace {

constexpr uint16_t kSloDevice = 31;
constexpr uint16_t kMonitorNibble = 0x0F;

struct TStimKind
{
    uint16_t Mask;
    const char *Name;
};
constexpr TStimKind kStimKinds[] = {{0x0F, "Monitor Hexagons"}, {0x100, "Monitor Dartboard"}, {0x10, "SLO Rodenstock"},
                                    {0x20, "HRA Heidelberg"},   {0x40, "LED Ganzfeld 1"},     {0x200, "LED Ganzfeld 2"},
                                    {0x80, "LED Stimulator"}};

QString ChannelField(int Channel, const char *Name)
{
    return QStringLiteral("C%1").arg(Channel) + QLatin1String(Name);
}

// Curves of exactly Count samples, so that every blob divides by its channels and segments.
void WriteCurve(TBlobWriter &W, const std::vector<float> &Curve, int Count)
{
    const int have = std::min(int(Curve.size()), Count);
    W.Floats(Curve.data(), have);
    W.Zeros(qsizetype(Count - have) * 4);
}

} // namespace

QString ScanStore::ErrorText(const std::exception &E)
{
    if (const auto *e = dynamic_cast<const Exception *>(&E)) return e->Message();
    return QString::fromUtf8(E.what());
}

void TScanData::StreamElectrodeData(TBlobWriter &Stream) const
{
    WriteElectrodeStream(Stream, m_raw->ElecConfig, int(RecordedChannels(*m_raw).size()));
}

namespace {

QByteArray BioChunks(const TScanData &Data, const std::vector<int> &Channels)
{
    const TScanRawData &raw = Data.RawData();
    TBlobWriter w;
    WriteChunk(w, kChunkStimBlock,
               QByteArray(reinterpret_cast<const char *>(raw.StimBlock.Bytes.data()), TScanStimBlock::kSize));
    for (int c : Channels) {
        TBlobWriter p;
        p.Int(c);
        const auto &counters = Data.ProcessingCounters[size_t(c - 1)];
        p.Bytes(counters.data(), qsizetype(counters.size()));
        WriteChunk(w, kChunkCounters, p.Bytes());
    }
    for (int c : Channels) {
        const QString &formula = Data.ChannelFormula[size_t(c - 1)];
        if (formula.isEmpty()) continue;
        TBlobWriter p;
        p.Int(c);
        p.ShortString(formula);
        WriteChunk(w, kChunkFormula, p.Bytes());
    }
    if (Data.ExtraFlag) WriteChunk(w, kChunkExtraFlag, QByteArray());
    TBlobWriter back;
    for (uint16_t value : Data.ChanBack) {
        back.Byte(uint8_t(value & 0xFF));
        back.Byte(uint8_t(value >> 8));
    }
    WriteChunk(w, kChunkChanBack, back.Bytes());
    if (GeneralData().SLOEnabled) {
        TBlobWriter p;
        p.Int(raw.SloDx);
        p.Int(raw.SloDy);
        p.Int(raw.SloScale);
        WriteChunk(w, kChunkSlo, p.Bytes());
    }
    WriteChunk(w, kChunkEnd, QByteArray());
    return w.Bytes();
}

} // namespace

bool TScanData::WriteCheck(TDataSet &Checks)
{
    QString position;
    try {
        ComputeDefaultKinds();
        TScanRawData &raw = *m_raw;
        const auto field = [&](const QString &Name) { return Checks.FieldByName(Name); };
        const std::vector<int> channels = RecordedChannels(raw);
        const int segments = raw.GetSegmentCount();
        const int rawLength = raw.GetRawLength();
        const int curveLength = std::max(CurrentLength, 0);
        const TMfMode &mode = raw.GetModeRecord();

        position = QStringLiteral("Basic Data");
        Checks.Edit();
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
        field(QStringLiteral("AverageCnt"))->SetAsInteger(raw.CountValidTakes());
        field(QStringLiteral("ArtifactLvl"))->SetAsInteger(raw.ArtifactLvl);
        field(QStringLiteral("Electrode"))->SetAsInteger(raw.Electrode);

        position = QStringLiteral("Electrode 3D Data");
        if (TField *f = Checks.FindField(QStringLiteral("ElecDataStored"))) {
            f->SetAsBoolean(raw.ElecDataStored);
            TField *blob = field(QStringLiteral("ElectrodeData"));
            if (raw.ElecDataStored) {
                TBlobWriter w;
                StreamElectrodeData(w);
                blob->SetAsBlob(w.Bytes());
            } else {
                blob->Clear();
            }
        }

        position = QStringLiteral("View Angle");
        field(QStringLiteral("ViewAngle"))->SetAsFloat(raw.StimBlock.ViewAngle());

        position = QStringLiteral("BioStore");
        if (TField *f = Checks.FindField(QStringLiteral("BioStoreMode"))) {
            const QByteArray chunks = BioChunks(*this, channels);
            f->SetAsInteger(kBioStoreMode);
            field(QStringLiteral("Bio"))->SetAsBlob(chunks);
        }

        position = QStringLiteral("Amplifier Settings");
        for (int c : channels) {
            const TAmplChanRec &record = raw.GetChannelRecord(c);
            field(ChannelField(c, "VMax"))->SetAsFloat(record.VMax);
            field(ChannelField(c, "FLow"))->SetAsFloat(record.FLow);
            field(ChannelField(c, "FHigh"))->SetAsFloat(record.FHigh);
            field(ChannelField(c, "Name"))->SetAsString(record.Name);
        }

        const qsizetype blocks = qsizetype(channels.size()) * segments;
        position = QStringLiteral("Raw Plots");
        {
            TBlobWriter w;
            w.Reserve(blocks * rawLength * 4);
            for (int c : channels)
                for (int s = 1; s <= segments; ++s) {
                    position = QStringLiteral("Plots Write %1/%2").arg(c).arg(s);
                    WriteCurve(w, raw.GetAverage()[size_t(c - 1)][size_t(s - 1)], rawLength);
                }
            field(QStringLiteral("RawPlots"))->SetAsBlob(w.Bytes());
        }
        position = QStringLiteral("Analyse Data");
        {
            TBlobWriter w;
            w.Reserve(blocks * TScanResult::kByteSize);
            std::array<uint8_t, TScanResult::kByteSize> bytes{};
            for (int c : channels)
                for (int s = 1; s <= segments; ++s) {
                    position = QStringLiteral("Analyse Data Write %1/%2").arg(c).arg(s);
                    CombRecord(c, s).WriteTo(bytes);
                    w.Bytes(bytes.data(), qsizetype(bytes.size()));
                }
            field(QStringLiteral("AnalyseData"))->SetAsBlob(w.Bytes());
        }
        position = QStringLiteral("Analyse Plots");
        {
            TBlobWriter w;
            w.Reserve(blocks * curveLength * 4);
            for (int c : channels)
                for (int s = 1; s <= segments; ++s) {
                    position = QStringLiteral("Analyse Plots Write %1/%2").arg(c).arg(s);
                    WriteCurve(w, CombRecord(c, s).Curve, curveLength);
                }
            field(QStringLiteral("Plots"))->SetAsBlob(w.Bytes());
        }

        position = QStringLiteral("Analyse Mode");
        field(QStringLiteral("AnalyseMode"))
            ->SetAsInteger((((m_dataSource + kSourceBase) & 0xFF) << 8) | int(m_analyseKind));

        position = QStringLiteral("Filter Settings");
        const auto counters = channels.empty() ? std::array<uint8_t, kProcessingSteps>{}
                                               : ProcessingCounters[size_t(channels.front() - 1)];
        field(QStringLiteral("Filter50Cnt"))->SetAsInteger(counters[size_t(kCounterSteps[0])]);
        field(QStringLiteral("Filter100Cnt"))->SetAsInteger(counters[size_t(kCounterSteps[1])]);
        field(QStringLiteral("PowerFreq"))->SetAsFloat(raw.GetPowerFreq());
        field(QStringLiteral("SmoothCnt"))->SetAsInteger(counters[size_t(kCounterSteps[2])]);
        field(QStringLiteral("Inverted"))->SetAsInteger(counters[size_t(kCounterSteps[3])]);

        position = QStringLiteral("Mode Data");
        if (mode.Name.isEmpty())
            field(QStringLiteral("StimName"))->Clear();
        else
            field(QStringLiteral("StimName"))->SetAsString(mode.Name);
        field(QStringLiteral("RepCount"))->SetAsInteger(mode.RepCount);
        field(QStringLiteral("StimBlockLen"))->SetAsInteger(mode.ExtraFrames * 256 + mode.StimBlockLen);
        field(QStringLiteral("StimS0"))->SetAsInteger(int(mode.StimS0));
        field(QStringLiteral("StimS1"))->SetAsInteger(int(mode.StimS1));

        position = QStringLiteral("Search Ranges");
        field(QStringLiteral("SrchSta"))->SetAsFloat(PackSearchTimes(m_ranges.StartC, m_ranges.StartA));
        field(QStringLiteral("SrchSea"))->SetAsFloat(PackSearchTimes(m_ranges.EndC, m_ranges.EndA));
        field(QStringLiteral("SrchStb"))->SetAsFloat(m_ranges.StartB);
        field(QStringLiteral("SrchSeb"))->SetAsFloat(m_ranges.EndB);
        field(QStringLiteral("SrchSd"))->SetAsFloat(m_ranges.Delta);

        position = QStringLiteral("Sum Plots");
        field(QStringLiteral("SumCount"))->SetAsInteger(kSumCount);
        const qsizetype groups = qsizetype(channels.size()) * kSumCount;
        {
            TBlobWriter w;
            w.Reserve(groups * TScanResult::kByteSize);
            std::array<uint8_t, TScanResult::kByteSize> bytes{};
            for (int c : channels)
                for (int g = 1; g <= kSumCount; ++g) {
                    position = QStringLiteral("Sum Data Write %1/%2").arg(c).arg(g);
                    GroupRecord(c, g).WriteTo(bytes);
                    w.Bytes(bytes.data(), qsizetype(bytes.size()));
                }
            field(QStringLiteral("SumData"))->SetAsBlob(w.Bytes());
        }
        {
            TBlobWriter w;
            w.Reserve(groups * curveLength * 4);
            for (int c : channels)
                for (int g = 1; g <= kSumCount; ++g) {
                    position = QStringLiteral("Sum Plots Write %1/%2").arg(c).arg(g);
                    WriteCurve(w, GroupRecord(c, g).Curve, curveLength);
                }
            field(QStringLiteral("SumPlots"))->SetAsBlob(w.Bytes());
        }
        {
            TBlobWriter w;
            for (int c : channels)
                for (int g = 1; g <= kSumCount; ++g) {
                    position = QStringLiteral("Sum Members %1/%2").arg(c).arg(g);
                    const auto bytes = m_members[size_t(c - 1)][size_t(g - 1)].ToBytes();
                    w.Bytes(bytes.data(), qsizetype(bytes.size()));
                }
            field(QStringLiteral("SumMembers"))->SetAsBlob(w.Bytes());
        }

        position = QStringLiteral("Posting");
        Checks.Post();
    } catch (const std::exception &e) {
        SetLastError(&Checks,
                     QStringLiteral("Store Check: ") + ErrorText(e) + QStringLiteral(", Write Position: ") + position);
        return false;
    }
    (void)TSIROdata::WriteCheck(Checks);
    Modified = false;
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
        QStringList numbers;
        for (int c = 1; c <= kScanChannels; ++c) {
            if (!(mask & (1u << (c - 1)))) continue;
            QString text = QString::number(c);
            const TField *name = Checks.FindField(ChannelField(c, "Name"));
            if (name && !name->IsNull()) text += QStringLiteral(" (") + name->AsString() + QLatin1Char(')');
            numbers << text;
        }
        line += numbers.join(QStringLiteral(", "));
        const uint16_t device = uint16_t(field(QStringLiteral("StimDevice"))->AsInteger());
        if (device == kSloDevice) {
            line += QStringLiteral(", Stim.: SLO");
        } else if (device & kMonitorNibble) {
            line += QStringLiteral(", Stim.: Mon");
        } else {
            for (const TStimKind &kind : kStimKinds)
                if (kind.Mask & device) {
                    line += QStringLiteral(", Stim.: ") + QLatin1String(kind.Name);
                    break;
                }
        }
        MemoLines << line;
        const uint32_t code = uint32_t(field(QStringLiteral("Mode"))->AsInteger()) & ~0x8000u;
        MemoLines.insert(0, ModeGen().ModeCodeToText(code, field(QStringLiteral("StimName"))->AsString()));
    } catch (const std::exception &e) {
        LastError = QStringLiteral("Extract check infos: ") + ErrorText(e);
        MemoLines = {QStringLiteral("Extracting check infos: Could not read from database")};
        return false;
    }
    return true;
}

QString TScanData::GetExamCode()
{
    const TScanRawData &raw = *m_raw;
    const uint16_t device = raw.StimBlock.Device();
    const int stimulator = (device & kMonitorNibble) ? 1 : device & 0xFF;
    return Format(QStringLiteral("R%2.2dM%4.4xD%2.2dS%2.2xC%2.2dV%3.3dP%4.4d"),
                  {raw.GetSegmentCount(), raw.GetModeCode(), Round(double(raw.StimBlock.Distortion()) * 10), stimulator,
                   raw.GetChannelMask(), Round(double(raw.StimBlock.ViewAngle())), raw.GetRawLength()});
}
