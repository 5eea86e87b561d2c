// The perimetry record from its Scan.db row, in every layout the row has had.

#include "mfcommon/core/record/scan_blob_parts.h"
#include "mfcommon/core/record/scan_row_header.h"
#include "mfcommon/core/record/scan_row_parts.h"
#include "perimetry/record/scan_blobs.h"
#include "perimetry/record/scan_data.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/delphi/exceptions.h"
#include "platform/text/cp1252.h"
#include "records/exam/blob_stream.h"

#include <algorithm>
#include <new>

namespace perimetry {

namespace {

// Bytes of one group's member set in the SumMembers blob, used both to check the blob's size and
// to step through it.
constexpr int kSetBytes = TCombSet::ByteCount;

// Count floats from the reader into Curve, which holds at least Count.
void ReadCurve(TBlobReader &R, std::vector<float> &Curve, int Count)
{
    // Checked before the copy, so a short blob rejects the row instead of giving a partly filled
    // curve: 100 samples need 400 bytes left. The code here and below relies on UnknownVersion not
    // returning.
    if (R.Left() < qsizetype(Count) * 4) ScanStore::UnknownVersion();
    R.Floats(Curve.data(), Count);
}

} // namespace

// Wraps ReadChecked so that a failure becomes a false result and a text in LastError. Position is
// passed by reference, so it still names the failing step after the exception. What was read
// before the failure stays in the record.
bool TScanData::ReadCheck(TDataSet &Checks)
{
    QString position;
    bool ok = false;
    try {
        ReadChecked(Checks, position);
        // Also reached for a row with no channels, which counts as a successful read of an empty
        // record.
        ok = true;
    } catch (const std::bad_alloc &e) {
        // This handler must stand before the one for std::exception, its base class, which would
        // otherwise catch it first. The message carries no read position.
        LastError = QStringLiteral("Load Check: ") + QString::fromUtf8(e.what());
    } catch (const std::exception &e) {
        LastError =
            QStringLiteral("Load Check: ") + ScanStore::ErrorText(e) + QStringLiteral(", Read Position: ") + position;
    }
    // Set after success and failure alike.
    m_raw->CycleCount = -1;
    return ok;
}

// Reads the row in an order the steps depend on: the channel mask and the mode give the number of
// curves, that number turns blob sizes into curve lengths, and the lengths are needed to read
// records, plots and groups. Any size that does not fit ends the read with an exception.
void TScanData::ReadChecked(TDataSet &Checks, QString &Position)
{
    TScanRawData &raw = *m_raw;
    const auto field = [&](const QString &Name) { return Checks.FieldByName(Name); };
    raw.ModeRecord().SamplesPerFrame = 8;
    // Holds only until the row header has been read and its own timing is set below.
    raw.SetStoredTiming(72, 0.08f);

    Position = QStringLiteral("Channels");
    const TField *chanCtrl = field(QStringLiteral("ChanCtrl"));
    // A null field counts as no channels. Only the low six bits are kept, so 0x45 becomes 0x05.
    const uint32_t mask = chanCtrl->IsNull() ? 0u : uint32_t(chanCtrl->AsInteger()) & 0x3Fu;
    raw.SetChannelMask(mask);
    // Not an error: the record is cleared and marked empty, and the remaining columns are not
    // touched.
    if (mask == 0) {
        Clear();
        Empty = true;
        return;
    }
    std::vector<int> channels;
    for (int c = 1; c <= kChannels; ++c)
        if (raw.IsChannelSelected(c)) channels.push_back(c);
    // Covers all channels, not just the selected ones, so nothing from an earlier row remains.
    // Steps that the row does not store keep this zero.
    for (int c = 0; c < kChannels; ++c) {
        Formula[size_t(c)].clear();
        ElectrodeMask[size_t(c)] = 0;
        ProcessingCounts[size_t(c)].fill(0);
    }
    BestOfDone = false;
    BestOfChannel = 0;

    TMfMode &mode = raw.ModeRecord();
    const ScanStore::TRowHeader header = ScanStore::ReadRowHeader(Checks, raw, mode, Position);

    // Must be reset before the data sources are rebuilt; they are built again further down if the
    // row turns out to be halved.
    Halved = false;
    DataVersion = header.Version;
    RebuildDataSources();
    // Undoes the packing in WriteCheck: 16899 has the high byte 66, which gives source 2 after the
    // 64 is taken off.
    int source = (header.AnalyseMode >> 8) & 0xFF;
    float curveTime = header.CTime;
    if (source >= 64) {
        source -= 64;
    } else {
        // An older row has no usable source number. If its mode is a second-kernel one, the stored
        // plots span twice the curve kept here, so the time is halved now and the analysis length
        // further down; the two must stay in step.
        source = 0;
        if ((mode.Code & MfCode::KernelMask) == MfCode::KernelSecond) {
            Halved = true;
            curveTime = header.CTime / 2;
            RebuildDataSources();
        }
    }
    // A source beyond the list built for this mode falls back to the first one.
    if (source >= int(m_dataSources.size())) source = 0;
    m_dataSource = source;
    const float syncFreq = header.SyncFreq;
    raw.SetStoredTiming(syncFreq, curveTime);
    // Seconds per sample: 75 frames per second with 8 samples each give 1 / 600, about 0.00167.
    // The period is 0 when either number is not positive, which avoids a division by zero.
    raw.SetSamplePeriod(syncFreq > 0 && mode.SamplesPerFrame > 0 ? float(1.0 / syncFreq / mode.SamplesPerFrame) : 0.0f);

    Position = QStringLiteral("View Angle");
    raw.StimBlock.SetViewAngle(float(field(QStringLiteral("ViewAngle"))->AsFloat()));
    IsNormal = false;

    Position = QStringLiteral("BioStore");
    // Turns true only when the Bio blob supplied the processing counts; otherwise the row's filter
    // columns are read further down.
    bool countsRead = false;
    if (const TField *f = Checks.FindField(QStringLiteral("BioStoreMode"));
        f && f->AsInteger() == ScanStore::kBioStoreMode)
        countsRead = ReadBioChunks(*this, field(QStringLiteral("Bio"))->AsBlob());
    ScanStore::BoundStimulusValues(raw.StimBlock);

    Position = QStringLiteral("Amplifier Settings");
    for (int c = 1; c <= kChannels; ++c) {
        TAmplChanRec &record = raw.ChannelRecord(c);
        // For an unselected channel the row's values are ignored and fixed ones set, as WriteCheck
        // stores no amplifier settings for it.
        if (raw.IsChannelSelected(c)) {
            record.Selected = 1;
            record.VMax = float(field(ScanStore::ChannelField(c, "VMax"))->AsFloat());
            record.FLow = float(field(ScanStore::ChannelField(c, "FLow"))->AsFloat());
            record.FHigh = float(field(ScanStore::ChannelField(c, "FHigh"))->AsFloat());
        } else {
            record.Selected = 0;
            record.VMax = 0.00001f;
            record.FLow = 5;
            record.FHigh = 100;
        }
        // The limit is in bytes, so the name is cut in its Windows-1252 form, where each character
        // takes one byte, and then decoded again. A missing column leaves the name as it was.
        if (const TField *f = Checks.FindField(ScanStore::ChannelField(c, "Name")))
            record.Name = DecodeWindows1252(EncodeWindows1252(f->AsString()).left(TScanRawData::kNameBytes));
    }
    // Follows the loop because the Selected flags have just changed.
    raw.UpdateChannelList();

    Position = QStringLiteral("Read blob sizes");
    const QByteArray rawPlots = field(QStringLiteral("RawPlots"))->AsBlob();
    const QByteArray plots = field(QStringLiteral("Plots"))->AsBlob();
    const QByteArray analyseData = field(QStringLiteral("AnalyseData"))->AsBlob();

    Position = QStringLiteral("Calc PlotLen/Curvelen");
    const int segments = raw.GetSegmentCount();
    const qsizetype blocks = qsizetype(channels.size()) * segments;
    // Bytes that one sample takes across all curves, at four bytes per float. Two channels with 60
    // segments make 120 curves and 480 bytes, so a plot blob of 96000 bytes holds 200 samples per
    // curve. The test for h <= 0 must come first, since the remainders and quotients divide by it.
    const qsizetype h = 4 * blocks;
    if (h <= 0 || rawPlots.size() % h != 0 || plots.size() % h != 0) ScanStore::UnknownVersion();
    int analysisLength = int(plots.size() / h);
    // Keeps the stored length before halving. With 200 stored samples in a halved row, 100 are
    // read and the other 100 are stepped over, or the next curve would start in the wrong place.
    const int plotStride = analysisLength;
    if (Halved) analysisLength /= 2;
    const int rawLength = int(rawPlots.size() / h);
    // A row without curves is no check of any layout.
    if (rawLength < 1 || analysisLength < 1) ScanStore::UnknownVersion();
    raw.SetStoredLengths(analysisLength, rawLength);
    raw.AverageCnt = int16_t(field(QStringLiteral("AverageCnt"))->AsInteger());
    m_curveLength = rawLength;
    // Derived from the blob, so rows with shorter records can be read too: 18720 bytes for 120
    // curves give the full 156. A larger record than this is refused. Rounding down keeps every
    // record read below inside the blob.
    const qsizetype recordSize = analyseData.size() / blocks;
    if (recordSize < 1 || recordSize > TScanResult::kByteSize) ScanStore::UnknownVersion();

    Position = QStringLiteral("Raw Data Blob Creation");
    {
        TBlobReader r(rawPlots);
        for (int c : channels)
            for (int s = 1; s <= segments; ++s) {
                Position = QStringLiteral("Reading Raw Data %1/%2").arg(c).arg(s);
                ReadCurve(r, *raw.ResultCurve(c, s), rawLength);
            }
    }
    {
        const auto *bytes = reinterpret_cast<const uint8_t *>(analyseData.constData());
        qsizetype at = 0;
        for (int c : channels)
            for (int s = 1; s <= segments; ++s) {
                Position = QStringLiteral("Reading Analysed Data %1/%2").arg(c).arg(s);
                TScanResult &record = m_results.Segments[size_t(c - 1)][size_t(s - 1)];
                // Makes room for the samples, which come from the Plots blob in a later loop;
                // ReadCurve needs a curve that is already long enough.
                record.ResizeCurve(analysisLength);
                ReadResultRecord(bytes + at, int(recordSize), record);
                // The length comes from the plot blob, whatever the record itself held.
                record.Length = analysisLength;
                // Manual markers must lie within the curve just sized; otherwise the whole row is
                // refused.
                if (!record.ManualMarkersWithin(analysisLength)) ScanStore::UnknownVersion();
                at += recordSize;
            }
    }
    {
        TBlobReader r(plots);
        for (int c : channels)
            for (int s = 1; s <= segments; ++s) {
                Position = QStringLiteral("Reading Analyse Plots %1/%2").arg(c).arg(s);
                ReadCurve(r, m_results.Segments[size_t(c - 1)][size_t(s - 1)].Curve, analysisLength);
                // Steps over the unused second half of a halved curve, and over nothing in other
                // rows.
                r.Skip(qsizetype(plotStride - analysisLength) * 4);
            }
    }

    Position = QStringLiteral("Filter Settings");
    raw.SetPowerLineFrequency(float(field(QStringLiteral("PowerFreq"))->AsFloat()));
    // The row has one set of counts, which goes to every selected channel in the order WriteCheck
    // stored it. Step 3 is not in it and stays 0.
    if (!countsRead) {
        const ScanStore::TRowCounts values = ScanStore::ReadRowCounts(Checks);
        for (int c : channels) {
            auto &counts = ProcessingCounts[size_t(c - 1)];
            counts[1] = values[0];
            counts[2] = values[1];
            counts[0] = values[2];
            counts[4] = values[3];
        }
    }
    ScanStore::ReadSearchRanges(Checks, m_ranges);

    const int sumCount = field(QStringLiteral("SumCount"))->AsInteger();
    // Without stored groups, each group of a selected channel still gets a curve of the analysis
    // length.
    if (sumCount < 1) {
        for (int c : channels)
            for (TScanResult &group : m_results.Groups[size_t(c - 1)])
                group.ResizeCurve(analysisLength);
    } else {
        Position = QStringLiteral("Sum Data");
        const QByteArray sumData = field(QStringLiteral("SumData"))->AsBlob();
        const QByteArray sumPlots = field(QStringLiteral("SumPlots"))->AsBlob();
        const QByteArray sumMembers = field(QStringLiteral("SumMembers"))->AsBlob();
        const qsizetype groups = qsizetype(channels.size()) * sumCount;
        // A row of more groups keeps the first ones and steps over the rest.
        const int kept = std::min(sumCount, kGroups);
        // Group records have the size found for the segment records. The test counts the groups
        // that will be stepped over as well, since the offset passes them too.
        if (sumData.size() < groups * recordSize) ScanStore::UnknownVersion();
        const auto *bytes = reinterpret_cast<const uint8_t *>(sumData.constData());
        qsizetype at = 0;
        // The offset moves in the loop header, so that continue also passes the record of a group
        // that is not kept. The loop over the member sets does the same.
        for (int c : channels)
            for (int g = 1; g <= sumCount; ++g, at += recordSize) {
                if (g > kept) continue;
                Position = QStringLiteral("Sum Data %1/%2").arg(c).arg(g);
                TScanResult &group = m_results.Groups[size_t(c - 1)][size_t(g - 1)];
                group.ResizeCurve(analysisLength);
                ReadResultRecord(bytes + at, int(recordSize), group);
                group.Length = analysisLength;
                if (!group.ManualMarkersWithin(analysisLength)) ScanStore::UnknownVersion();
            }
        TBlobReader r(sumPlots);
        for (int c : channels)
            for (int g = 1; g <= sumCount; ++g) {
                Position = QStringLiteral("Sum Plots %1/%2").arg(c).arg(g);
                if (g <= kept)
                    ReadCurve(r, m_results.Groups[size_t(c - 1)][size_t(g - 1)].Curve, analysisLength);
                else
                    r.Skip(qsizetype(analysisLength) * 4);
                // Applies to kept and skipped groups alike: both branches above moved by the
                // analysis length, which in a halved row is only half of what is stored.
                r.Skip(qsizetype(plotStride - analysisLength) * 4);
            }
        if (sumMembers.size() < groups * kSetBytes) ScanStore::UnknownVersion();
        at = 0;
        for (int c : channels)
            for (int g = 1; g <= sumCount; ++g, at += kSetBytes) {
                if (g > kept) continue;
                Position = QStringLiteral("Sum Sets %1/%2").arg(c).arg(g);
                std::array<uint8_t, kSetBytes> set{};
                std::copy_n(sumMembers.constData() + at, kSetBytes, set.begin());
                m_members[size_t(c - 1)][size_t(g - 1)] = TCombSet::FromBytes(set);
            }
    }

    const int kind = header.AnalyseMode & 0xFF;
    // A kind outside the known range becomes kKindNone, so it cannot later serve as an index.
    m_analyseKind = kind < kKindCount ? kind : kKindNone;
    MarkRecordedDirty();
    Empty = false;
    // A stored average count of 0 is taken as 1.
    if (raw.AverageCnt == 0) raw.AverageCnt = 1;
    Position = QStringLiteral("Process read data");
    // The row keeps no signal-to-noise values: a best-of record gets them from its raw curves.
    RestoreBestOfState();
    // Computing the kinds can move the change date, and merely reading a row must not, so the date
    // is put back. Modified is cleared after that for the same reason.
    const TDateTime changed = ChangeDate;
    ComputeStandardKinds();
    ChangeDate = changed;
    Modified = false;
    Loaded = true;
}

} // namespace perimetry
