// The scan record into its Scan.db row: settings, curves, analysis and groups, and the summary
// and code that the examination grid and the printout headers show.

#include "common/config/general_data.h"
#include "mfcommon/core/modes/mode_gen.h"
#include "mfcommon/core/record/scan_blob_parts.h"
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/core/record/scan_row_header.h"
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

// 31 is 0x1F and so also has the low four bits set (31 & 0x0F = 15). ShowCheckInfo must compare
// for it before testing kMonitorNibble, or it would be shown as a monitor.
constexpr uint16_t kSloDevice = 31;
constexpr uint16_t kMonitorNibble = 0x0F;

struct TStimKind
{
    uint16_t Mask;
    const char *Name;
};
// Any shared bit is a match and the first entry in table order wins: 0x240 would give "LED
// Ganzfeld 1", because 0x40 stands before 0x200.
constexpr TStimKind kStimKinds[] = {{0x0F, "Monitor Hexagons"}, {0x100, "Monitor Dartboard"}, {0x10, "SLO Rodenstock"},
                                    {0x20, "HRA Heidelberg"},   {0x40, "LED Ganzfeld 1"},     {0x200, "LED Ganzfeld 2"},
                                    {0x80, "LED Stimulator"}};

} // namespace

namespace {

// Builds the Bio field as a run of chunks closed by the end chunk. Only the listed channels get
// counts and formulas; their numbers start at 1, the arrays at 0.
QByteArray BioChunks(const TScanData &Data, const std::vector<int> &Channels)
{
    const TScanRawData &raw = Data.RawData();
    TBlobWriter w;
    WriteStimBlockChunk(w, raw.StimBlock);
    for (int c : Channels)
        WriteCountsChunk(w, c, Data.ProcessingCounters[size_t(c - 1)]);
    for (int c : Channels) {
        const QString &formula = Data.ChannelFormula[size_t(c - 1)];
        // An empty formula is stored by leaving its chunk out.
        if (formula.isEmpty()) continue;
        TBlobWriter p;
        p.Int(c);
        p.ShortString(formula);
        WriteChunk(w, kChunkFormula, p.Bytes());
    }
    // The chunk's presence is the flag; it has no payload.
    if (Data.ExtraFlag) WriteChunk(w, kChunkExtraFlag, QByteArray());
    WriteMasksChunk(w, Data.ChanBack);
    // This depends on the program's configuration, not on the record, so a stored check may lack
    // the chunk.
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

// Fills the whole row between one Edit and one Post. The helpers update position by reference, so
// whichever step throws, the handler can report where, and the method returns false.
bool TScanData::WriteCheck(TDataSet &Checks)
{
    QString position;
    try {
        ComputeDefaultKinds();
        TScanRawData &raw = *m_raw;
        const auto field = [&](const QString &Name) { return Checks.FieldByName(Name); };
        // This one list fixes the channel order of all blobs below, so they stay aligned with each
        // other.
        const std::vector<int> channels = RecordedChannels(raw);
        // A negative length would reach CurvesBlob as a negative size; 0 gives empty curves
        // instead.
        const int curveLength = std::max(CurrentLength, 0);
        const TMfMode &mode = raw.GetModeRecord();

        Checks.Edit();
        WriteRowHeader(Checks, raw, DataVersion, raw.CountValidTakes(), int(channels.size()), position);

        position = QStringLiteral("BioStore");
        // A table without this field skips the chunks altogether. They are built before either
        // field is set, so a failure in BioChunks leaves both untouched.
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

        // The callback gets numbers from 1, hence the - 1 on both indexes. Its reference return
        // type must stay spelled out: a copy would leave TCurveOf referring to a destroyed
        // temporary.
        WriteRowCurves(
            Checks, *this, channels, curveLength,
            [&](int c, int s) -> const std::vector<float> & { return raw.GetAverage()[size_t(c - 1)][size_t(s - 1)]; },
            QStringLiteral("Analyse Plots Write "), position);

        position = QStringLiteral("Analyse Mode");
        // The data source, shifted by kSourceBase, goes into the high byte and the kind into the
        // low byte: a shifted source of 3 with kind 2 gives 3 * 256 + 2 = 770. The kind must fit 8
        // bits.
        field(QStringLiteral("AnalyseMode"))
            ->SetAsInteger((((m_dataSource + kSourceBase) & 0xFF) << 8) | int(m_analyseKind));

        position = QStringLiteral("Filter Settings");
        // front() on an empty list is undefined, so a record without channels stores zeros. The
        // counts of the other channels are kept only in the Bio chunks.
        const auto counters = channels.empty() ? std::array<uint8_t, kProcessingSteps>{}
                                               : ProcessingCounters[size_t(channels.front() - 1)];
        WriteFilterSettings(Checks,
                            {counters[size_t(kCounterSteps[0])], counters[size_t(kCounterSteps[1])],
                             counters[size_t(kCounterSteps[2])], counters[size_t(kCounterSteps[3])]},
                            raw.GetPowerFreq());

        position = QStringLiteral("Mode Data");
        if (mode.Name.isEmpty())
            field(QStringLiteral("StimName"))->Clear();
        else
            field(QStringLiteral("StimName"))->SetAsString(mode.Name);
        field(QStringLiteral("RepCount"))->SetAsInteger(mode.RepCount);
        // Two values share the field: 2 extra frames and a block length of 5 give 517.
        // ReadRowHeader's uint8_t cast takes back only the low byte, 5.
        field(QStringLiteral("StimBlockLen"))->SetAsInteger(mode.ExtraFrames * 256 + mode.StimBlockLen);
        // Values with the top bit set are stored as negative integers; ReadRowHeader's cast to
        // uint32_t restores the same bits.
        field(QStringLiteral("StimS0"))->SetAsInteger(int(mode.StimS0));
        field(QStringLiteral("StimS1"))->SetAsInteger(int(mode.StimS1));

        position = QStringLiteral("Search Ranges");
        WriteSearchRanges(Checks, m_ranges);

        WriteRowGroups(Checks, *this, channels, curveLength, position);

        // Without its own position, an error from Post would be blamed on the last member set.
        position = QStringLiteral("Posting");
        Checks.Post();
    } catch (const std::exception &e) {
        SetLastError(&Checks,
                     QStringLiteral("Store Check: ") + ErrorText(e) + QStringLiteral(", Write Position: ") + position);
        return false;
    }
    (void)TSIROdata::WriteCheck(Checks);
    // Reached only once Post has gone through, so a failed store leaves Modified as it was. The
    // result of the base class call is ignored.
    Modified = false;
    return true;
}

bool TScanData::HasCheckInfo(TDataSet &, TDataSet &, QStringList &)
{
    return true;
}

// Bit 15 of the mode code is masked out, as ReadRowHeader does on loading.
bool TScanData::ShowCheckInfo(TDataSet &, TDataSet &Checks, QStringList &MemoLines)
{
    return CheckInfo(Checks, MemoLines, LastError, ~0x8000u, [](TDataSet &Row, uint32_t Mask, uint16_t Device) {
        QStringList numbers;
        for (int c = 1; c <= kScanChannels; ++c) {
            // Channel c is bit c - 1: a mask of 5 lists channels 1 and 3.
            if (!(Mask & (1u << (c - 1)))) continue;
            QString text = QString::number(c);
            const TField *name = Row.FindField(ChannelField(c, "Name"));
            if (name && !name->IsNull()) text += QStringLiteral(" (") + name->AsString() + QLatin1Char(')');
            numbers << text;
        }
        QString line = numbers.join(QStringLiteral(", "));
        if (Device == kSloDevice) {
            line += QStringLiteral(", Stim.: SLO");
        } else if (Device & kMonitorNibble) {
            line += QStringLiteral(", Stim.: Mon");
        } else {
            // A device that matches no entry leaves the line without a stimulator.
            for (const TStimKind &kind : kStimKinds)
                if (kind.Mask & Device) {
                    line += QStringLiteral(", Stim.: ") + QLatin1String(kind.Name);
                    break;
                }
        }
        return line;
    });
}

QString TScanData::GetExamCode()
{
    const TScanRawData &raw = *m_raw;
    const uint16_t device = raw.StimBlock.Device();
    // Any device with a low-nibble bit counts as 1; others give their low byte, printed in hex, so
    // 0x40 appears as S40.
    const int stimulator = (device & kMonitorNibble) ? 1 : device & 0xFF;
    // Precisions are minimum digits, padded with zeros: 7 segments give R07, 103 give R103.
    // Distortion is in tenths, so 1.0 gives D10, and the channel mask is decimal, so channels 1
    // and 2 give C03.
    return Format(QStringLiteral("R%2.2dM%4.4xD%2.2dS%2.2xC%2.2dV%3.3dP%4.4d"),
                  {raw.GetSegmentCount(), raw.GetModeCode(), Round(double(raw.StimBlock.Distortion()) * 10), stimulator,
                   raw.GetChannelMask(), Round(double(raw.StimBlock.ViewAngle())), raw.GetRawLength()});
}
