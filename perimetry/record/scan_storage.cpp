// The perimetry record into its Scan.db row, and the summary the examination grid shows.

#include "mfcommon/core/record/scan_blob_parts.h"
#include "mfcommon/core/record/scan_row_header.h"
#include "mfcommon/core/record/scan_row_parts.h"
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

} // namespace

bool TScanData::WriteCheck(TDataSet &Checks)
{
    QString position;
    try {
        ComputeStandardKinds();
        TScanRawData &raw = *m_raw;
        const auto field = [&](const QString &Name) { return Checks.FieldByName(Name); };
        // The blob is built before its field is looked up, so a failure names the item written.
        const auto setBlob = [&](const QString &Name, const QByteArray &Bytes) { field(Name)->SetAsBlob(Bytes); };
        std::vector<int> channels;
        for (int c = 1; c <= kChannels; ++c)
            if (raw.IsChannelSelected(c)) channels.push_back(c);
        const int segments = raw.GetSegmentCount();
        const int rawLength = raw.GetRawLength();
        const int curveLength = std::max(m_curveLength, 0);
        const TMfMode &mode = raw.GetModeRecord();
        Checks.Edit();
        ScanStore::WriteRowHeader(Checks, raw, DataVersion, raw.AverageCnt, int(channels.size()), position);

        position = QStringLiteral("BioStore");
        if (TField *f = Checks.FindField(QStringLiteral("BioStoreMode"))) {
            f->SetAsInteger(kBioStoreMode);
            field(QStringLiteral("Bio"))->SetAsBlob(WriteBioChunks(*this));
        }

        position = QStringLiteral("Amplifier Settings");
        for (int c : channels) {
            const TAmplChanRec &record = raw.GetChannelRecord(c);
            field(ScanStore::ChannelField(c, "VMax"))->SetAsFloat(record.VMax);
            field(ScanStore::ChannelField(c, "FLow"))->SetAsFloat(record.FLow);
            field(ScanStore::ChannelField(c, "FHigh"))->SetAsFloat(record.FHigh);
        }
        for (int c = 1; c <= kChannels; ++c)
            field(ScanStore::ChannelField(c, "Name"))->SetAsString(raw.GetChannelRecord(c).Name);

        position = QStringLiteral("Raw Plots");
        setBlob(QStringLiteral("RawPlots"),
                ScanStore::CurvesBlob(channels, segments, rawLength, QStringLiteral("Plots Write "), position,
                                      [&](int c, int s) -> const std::vector<float> & {
                                          return raw.ResultCurves()[size_t(c - 1)][size_t(s - 1)];
                                      }));
        position = QStringLiteral("Analyse Data");
        setBlob(QStringLiteral("AnalyseData"),
                ScanStore::RecordsBlob(channels, segments, QStringLiteral("Analyse Data Write "), position,
                                       [&](int c, int s) -> const TScanResult & { return CombRecord(c, s); }));
        position = QStringLiteral("Analyse Plots");
        setBlob(
            QStringLiteral("Plots"),
            ScanStore::CurvesBlob(channels, segments, curveLength, QStringLiteral("Analyse Data Write "), position,
                                  [&](int c, int s) -> const std::vector<float> & { return CombRecord(c, s).Curve; }));

        position = QStringLiteral("Analyse Mode");
        field(QStringLiteral("AnalyseMode"))->SetAsInteger((((m_dataSource + 64) & 0xFF) << 8) | m_analyseKind);

        position = QStringLiteral("Filter Settings");
        const auto counts =
            channels.empty() ? std::array<uint8_t, kProcessingSteps>{} : ProcessingCounts[size_t(channels.front() - 1)];
        ScanStore::WriteFilterSettings(Checks, {counts[1], counts[2], counts[0], counts[4]},
                                       raw.GetPowerLineFrequency());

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
        ScanStore::WriteSearchRanges(Checks, m_ranges);

        position = QStringLiteral("Sum Plots");
        field(QStringLiteral("SumCount"))->SetAsInteger(kGroups);
        setBlob(QStringLiteral("SumData"),
                ScanStore::RecordsBlob(channels, kGroups, QStringLiteral("Sum Data Write "), position,
                                       [&](int c, int g) -> const TScanResult & { return GroupRecord(c, g); }));
        setBlob(
            QStringLiteral("SumPlots"),
            ScanStore::CurvesBlob(channels, kGroups, curveLength, QStringLiteral("Sum Plots Write "), position,
                                  [&](int c, int g) -> const std::vector<float> & { return GroupRecord(c, g).Curve; }));
        setBlob(QStringLiteral("SumMembers"), ScanStore::MembersBlob(channels, kGroups, QStringLiteral("Sum Members "),
                                                                     position, [&](int c, int g) -> const TCombSet & {
                                                                         return m_members[size_t(c - 1)][size_t(g - 1)];
                                                                     }));

        position = QStringLiteral("Posting");
        Checks.Post();
    } catch (const std::exception &e) {
        SetLastError(&Checks, QStringLiteral("Store Check: ") + ScanStore::ErrorText(e) +
                                  QStringLiteral(", Read Position: ") + position);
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
    return ScanStore::CheckInfo(Checks, MemoLines, LastError, ~0u, [](TDataSet &, uint32_t Mask, uint16_t Device) {
        QString line;
        for (int c = 1; c <= kChannels; ++c)
            if (Mask & (1u << (c - 1))) line += QString::number(c) + QStringLiteral(", ");
        if (Device & 0x000F) return line + QStringLiteral(", Stim.: CRT");
        line += QStringLiteral(", Stim.: ");
        for (const TStimKind &kind : kStimKinds)
            if (kind.Mask & Device) return line + QLatin1String(kind.Name);
        return line;
    });
}

} // namespace perimetry
