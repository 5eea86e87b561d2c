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

// Pairs a device bit with the name shown for it. The table is searched in order, so a device with
// more than one of these bits gets the name that stands first: 0x110 shows the 0x100 entry.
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
    TScanRawData &raw = *m_raw;
    QString position;
    try {
        // Runs inside the try, before position has a value, so a failure here is reported with
        // nothing after "Read Position".
        ComputeStandardKinds();
        const auto field = [&](const QString &Name) { return Checks.FieldByName(Name); };
        // Selected channel numbers, counted from 1 and ascending. ReadChecked builds its list the
        // same way and walks the blobs by channel and then segment, so the two orders must stay
        // equal.
        std::vector<int> channels;
        for (int c = 1; c <= kChannels; ++c)
            if (raw.IsChannelSelected(c)) channels.push_back(c);
        const int curveLength = std::max(m_curveLength, 0);
        Checks.Edit();
        ScanStore::WriteRowHeader(Checks, raw, DataVersion, raw.AverageCnt, int(channels.size()), position);

        position = QStringLiteral("BioStore");
        // A table may lack this column. Then no Bio blob is written, and on loading the processing
        // counts come from the filter columns instead.
        if (TField *f = Checks.FindField(QStringLiteral("BioStoreMode"))) {
            f->SetAsInteger(ScanStore::kBioStoreMode);
            field(QStringLiteral("Bio"))->SetAsBlob(WriteBioChunks(*this));
        }

        position = QStringLiteral("Amplifier Settings");
        // Only selected channels store their amplifier values; the loader gives the others fixed
        // defaults. Names are stored for every channel.
        for (int c : channels) {
            const TAmplChanRec &record = raw.GetChannelRecord(c);
            field(ScanStore::ChannelField(c, "VMax"))->SetAsFloat(record.VMax);
            field(ScanStore::ChannelField(c, "FLow"))->SetAsFloat(record.FLow);
            field(ScanStore::ChannelField(c, "FHigh"))->SetAsFloat(record.FHigh);
        }
        for (int c = 1; c <= kChannels; ++c)
            field(ScanStore::ChannelField(c, "Name"))->SetAsString(raw.GetChannelRecord(c).Name);

        ScanStore::WriteRowCurves(
            Checks, *this, channels, curveLength,
            [&](int c, int s) -> const std::vector<float> & {
                return raw.ResultCurves()[size_t(c - 1)][size_t(s - 1)];
            },
            QStringLiteral("Analyse Data Write "), position);

        position = QStringLiteral("Analyse Mode");
        // The high byte holds the data source plus 64, the low byte the analysis kind. Source 2
        // with kind 3 gives (66 << 8) | 3 = 16899. The loader takes a high byte below 64 as the
        // older form and then uses source 0, so the 64 must stay.
        field(QStringLiteral("AnalyseMode"))->SetAsInteger((((m_dataSource + 64) & 0xFF) << 8) | m_analyseKind);

        position = QStringLiteral("Filter Settings");
        // The row has room for one set of counts, so the first selected channel speaks for all,
        // and zeros are written when none is selected. The order 1, 2, 0, 4 below must match the
        // one ReadChecked uses to unpack them.
        const auto counts =
            channels.empty() ? std::array<uint8_t, kProcessingSteps>{} : ProcessingCounts[size_t(channels.front() - 1)];
        ScanStore::WriteFilterSettings(Checks, {counts[1], counts[2], counts[0], counts[4]},
                                       raw.GetPowerLineFrequency());

        position = QStringLiteral("Mode Data");
        const TMfMode &mode = raw.GetModeRecord();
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

        ScanStore::WriteRowGroups(Checks, *this, channels, curveLength, position);

        position = QStringLiteral("Posting");
        // Comes last, so an exception in any step above leaves the function before the row is
        // posted.
        Checks.Post();
    } catch (const std::exception &e) {
        // position still holds the label of the step that was running, which tells where the write
        // stopped.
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
    // The lambda turns a row's channel mask and device word into one line of text. Bit 0 stands
    // for channel 1, so mask 0x5 lists channels 1 and 3.
    return ScanStore::CheckInfo(Checks, MemoLines, LastError, ~0u, [](TDataSet &, uint32_t Mask, uint16_t Device) {
        QString line;
        for (int c = 1; c <= kChannels; ++c)
            if (Mask & (1u << (c - 1))) line += QString::number(c) + QStringLiteral(", ");
        // Any of the low four bits means CRT and wins over the table below. A device that matches
        // neither ends with the bare label.
        if (Device & 0x000F) return line + QStringLiteral(", Stim.: CRT");
        line += QStringLiteral(", Stim.: ");
        for (const TStimKind &kind : kStimKinds)
            if (kind.Mask & Device) return line + QLatin1String(kind.Name);
        return line;
    });
}

} // namespace perimetry
