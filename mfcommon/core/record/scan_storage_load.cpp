// The scan record from its Scan.db row, in every layout that older programs wrote. Nothing of
// a blob is trusted: every size, count and length is checked against the blob before it is
// read, so a damaged row fails with its position and never reads past its bytes.

#include "common/config/general_data.h"
#include "common/config/guarded_ini.h"
#include "common/dialogs/message_routines.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "mfcommon/core/record/scan_blob_parts.h"
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/core/record/scan_row_header.h"
#include "mfcommon/core/record/scan_storage_layout.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/delphi/datetime.h"
#include "platform/delphi/exceptions.h"
#include "platform/delphi/format.h"
#include "records/exam/blob_stream.h"

#include <algorithm>
#include <cmath>

using namespace ScanStore;

namespace {

constexpr int kCurrentLayout = TScanResult::kByteSize;
// Size of one older result record. LoadAnalyseData rearranges such a record into the current
// layout before reading it.
constexpr int kLayout156 = 156;
constexpr int kMaxFormulaBytes = 255;
// This and the two defaults after it are put in place before the row header is read.
constexpr int kDefaultSamplesPerFrame = 8;
constexpr float kDefaultSyncFreq = 72;
constexpr float kDefaultCTime = 0.08f;
// Compared with the kernel bits of the mode code. Together with a data source byte below
// kSourceBase it marks a row in the old layout.
constexpr uint32_t kKernelSecondOnly = 0x200;

// Gives 0 when there is no program ini, and ReadCheck takes a corrva of 0 as no correction.
double ReadOrAddProgFloat(const char *Key)
{
    TExtInifile *ini = GeneralData().ProgIni;
    if (!ini) return 0;
    return GuardedIniAccess(*ini,
                            [&] { return ini->ReadOrAddFloat(QStringLiteral("Controls"), QLatin1String(Key), 0); });
}

} // namespace

// Takes exactly StoredSize bytes from the stream and picks the layout by that size alone, since
// the record carries no version of its own here. The current size is read directly, 156 bytes are
// rearranged first, and other sizes are offered to ReadOlderLayout. What none of them accepts ends
// in UnknownVersion, which must not return, because the code after each call relies on the check
// having held.
void TScanData::LoadAnalyseData(TBlobReader &Stream, TScanResult &Record, int StoredSize)
{
    using L = TScanResult::Layout;
    // Has to come before the allocation: a negative size would turn into a huge size_t.
    if (StoredSize < 0 || StoredSize > Stream.Left()) UnknownVersion();
    std::vector<uint8_t> stored(static_cast<size_t>(StoredSize));
    Stream.Bytes(stored.data(), StoredSize);
    const uint8_t *b = stored.data();
    QString error;
    std::array<uint8_t, kCurrentLayout> bytes{};
    const auto sizeText = [&] {
        return Format(QStringLiteral("Load Analyse Data size: found %d, expected %d, Pat %s, %s"),
                      {StoredSize, kCurrentLayout, GetPatientName(false), DateTimeToStr(CreationDate)});
    };

    if (StoredSize == kCurrentLayout) {
        if (!Record.ReadFrom(stored, error)) UnknownVersion();
        return;
    }
    // In this layout the marker kinds start at byte 52, the manual flags at byte 57 and the
    // results at byte 64, while the bytes before the marker kinds are unchanged. The target starts
    // zeroed, so positions that no copy reaches stay 0.
    if (StoredSize == kLayout156) {
        std::copy_n(b, L::MarkerKinds, bytes.begin());
        for (int k = 0; k < kScanMarkers; ++k) {
            bytes[size_t(L::MarkerKinds + k)] = b[52 + k];
            bytes[size_t(L::Manual + k)] = b[57 + k];
        }
        std::copy_n(b + 64, kCurrentLayout - L::Results, bytes.begin() + L::Results);
        if (!Record.ReadFrom(bytes, error)) UnknownVersion();
        return;
    }
    if (Record.ReadOlderLayout(b, StoredSize)) return;
    // A size that is too small is only noted in the debug log, while one that is too large goes
    // through LogErrorAndSave. Both fail the row.
    if (StoredSize < kCurrentLayout) {
        WriteDebugLine(kLogDatabase, sizeText());
        UnknownVersion();
    }
    LogErrorAndSave(sizeText());
    UnknownVersion();
}

// Brings results, sum groups, counters, formulas and masks to a blank state for curves of the
// given length. It also wipes ProcessingCounters, ChannelFormula and ChanBack, so a caller that
// has already read these must keep copies and put them back, as ReadCheck does.
void TScanData::ResetResultsForLoad(int CurveLength)
{
    const uint32_t code = m_raw->GetModeCode();
    CurrentLength = CurveLength;
    NormalChannelMask = 0;
    for (auto &channel : m_results.Segments)
        for (TScanResult &result : channel)
            result.Reset(code, CurveLength);
    // The groups take over the values of the first segment record, so the segments have to be
    // reset before this loop. Each group curve is resized on its own because the assignment leaves
    // curves out.
    for (auto &channel : m_results.Groups)
        for (TScanResult &result : channel) {
            result.ResizeCurve(CurveLength);
            result.AssignKeepingCurve(m_results.Segments[0][0]);
        }
    for (auto &channel : m_members)
        channel.fill(TCombSet());
    for (auto &counts : m_memberCounts)
        counts.fill(0);
    for (auto &counters : ProcessingCounters)
        counters.fill(0);
    for (auto &state : KindState)
        state.fill(0);
    for (QString &formula : ChannelFormula)
        formula.clear();
    ChanBack.fill(0);
    ValueTypes.fill(0);
    m_dirty.fill(false);
    m_curveMin.fill(0);
    m_curveMax.fill(0);
    m_analyseKind = kKindOff;
}

// Spreads the chunks of the Bio blob over the raw data and this record. A chunk type not listed
// here is passed over. CountersRead is set only when a counter chunk was found, otherwise
// ReadCheck falls back to the counters in the row.
void TScanData::ReadBioChunks(const QByteArray &Blob, bool &CountersRead)
{
    TScanRawData &raw = *m_raw;
    ReadChunks(Blob, [&](int32_t type, TBlobReader &payload) {
        switch (type) {
        case kChunkStimBlock: ReadStimBlockChunk(payload, raw.StimBlock); break;
        case kChunkCounters:
            ReadCountsChunk(payload, [&](int c) { return std::span<uint8_t>(ProcessingCounters[size_t(c - 1)]); });
            CountersRead = true;
            break;
        case kChunkFormula: {
            // Channel and text are both read before the channel is tested, so a number outside
            // 1..kScanChannels drops just this formula.
            const int32_t channel = payload.Int();
            const QString formula = payload.ShortString();
            if (channel >= 1 && channel <= kScanChannels) ChannelFormula[size_t(channel - 1)] = formula;
            break;
        }
        case kChunkChanBack: ReadMasksChunk(payload, ChanBack); break;
        // The presence of the chunk is the whole information; its payload is not looked at.
        case kChunkExtraFlag: ExtraFlag = true; break;
        case kChunkSlo:
            raw.SloDx = payload.Int();
            raw.SloDy = payload.Int();
            raw.SloScale = payload.Int();
            break;
        default: break;
        }
    });
}

// Loads one row step by step: header, chunks, amplifier records, lengths, then the blobs, and last
// the default kinds. The order matters, since the channel records fix the number of blocks, that
// number gives the curve length, and the length sizes the results. Returns true for a loaded row
// and also for one without channels, which is marked Empty. On an exception the record is cleared,
// LastError holds the text and the result is false.
bool TScanData::ReadCheck(TDataSet &Checks)
{
    // Names the step in progress. It is declared outside the try block so that the handler can put
    // it into the error text.
    QString position;
    TScanRawData &raw = *m_raw;
    bool ok = false;
    try {
        const auto field = [&](const QString &Name) { return Checks.FieldByName(Name); };
        // A working copy that ReadRowHeader receives together with the raw data. It takes effect
        // only with SetModeRecord after the header.
        TMfMode mode = raw.GetModeRecord();
        mode.SamplesPerFrame = kDefaultSamplesPerFrame;
        raw.ClearTakes();
        raw.SetSyncFreq(kDefaultSyncFreq);
        raw.SetCTime(kDefaultCTime);

        position = QStringLiteral("Channels");
        const TField *chanCtrl = field(QStringLiteral("ChanCtrl"));
        const uint32_t mask = chanCtrl->IsNull() ? 0u : uint32_t(chanCtrl->AsInteger());
        // A null or zero channel mask means an examination without recordings. That is not a
        // failure, so the blobs are left unread and the result is true.
        if (mask == 0) {
            Clear();
            (void)TSIROdata::ReadCheck(Checks);
            Empty = true;
            raw.ArtifactCount = -1;
            return true;
        }

        const TRowHeader header = ReadRowHeader(Checks, raw, mode, position);
        raw.SetModeRecord(mode);

        OldSokLayout = false;
        DataVersion = header.Version;
        SelectDataSource(-1);
        float cTime = header.CTime;
        // AnalyseMode holds the analyse kind in its low byte and the data source in the next one.
        // For 0x4203 the kind is 3 and the source byte is 0x42 = 66, which gives source 66 - 64 =
        // 2. A byte below 64 means that no source was stored, and source 0 is used.
        int source = (header.AnalyseMode >> 8) & 0xFF;
        if (source >= kSourceBase) {
            source -= kSourceBase;
        } else {
            source = 0;
            if ((mode.Code & MfCode::KernelMask) == kKernelSecondOnly) {
                // In the old layout each stored plot is twice as long as the curve that is used.
                // The time is halved here, the curve length further down, and the second half of
                // each plot is skipped while reading.
                OldSokLayout = true;
                cTime /= 2;
            }
        }
        // A stored source that is not in the present list falls back to the first one.
        m_dataSource = source < m_dataSources.size() ? source : 0;
        raw.SetCTime(cTime);
        raw.SetSyncFreq(header.SyncFreq);

        // Cleared before the chunks, which set it again.
        ExtraFlag = false;
        bool countersRead = false;
        int curveLength = 0;
        position = QStringLiteral("BioStore");
        // These copies carry the chunk values past ResetResultsForLoad, which clears the members.
        // The reset cannot run earlier because the curve length is not known yet.
        std::array<std::array<uint8_t, kProcessingSteps>, kScanChannels> counters{};
        std::array<QString, kScanChannels> formulas;
        std::array<uint16_t, kScanChannels> chanBack{};
        {
            const TField *bioMode = Checks.FindField(QStringLiteral("BioStoreMode"));
            // FindField is used so that a table without this column still loads; the Bio blob is
            // then left alone.
            if (bioMode && !bioMode->IsNull() && bioMode->AsInteger() == kBioStoreMode) {
                ProcessingCounters = {};
                ChannelFormula = {};
                ChanBack = {};
                ReadBioChunks(field(QStringLiteral("Bio"))->AsBlob(), countersRead);
                counters = ProcessingCounters;
                formulas = ChannelFormula;
                chanBack = ChanBack;
            }
        }

        position = QStringLiteral("View Angle");
        raw.StimBlock.SetViewAngle(float(field(QStringLiteral("ViewAngle"))->AsFloat()));
        BoundStimulusValues(raw.StimBlock);
        const double corrva = ReadOrAddProgFloat("corrva");
        const double origva = ReadOrAddProgFloat("origva");
        const double viewAngle = raw.StimBlock.ViewAngle();
        // The angle is replaced only if it lies within 10 percent of origva. With origva 30 and
        // corrva 28, angles between 27 and 33 become 28. An origva of 0 matches no angle, so the
        // correction is then off.
        if (corrva > 0 && 0.9 * origva < viewAngle && viewAngle < 1.1 * origva) {
            raw.StimBlock.SetViewAngle(float(corrva));
            ShowMessageText(TranslateText(QStringLiteral("VA changed to ")) + FloatToStr(corrva));
        }

        position = QStringLiteral("Amplifier Settings");
        TAmplChanRecs records = raw.GetChannelRecords();
        for (int c = 1; c <= kScanChannels; ++c) {
            TAmplChanRec &record = records[size_t(c - 1)];
            // Bit 0 stands for channel 1, so a mask of 0x05 selects channels 1 and 3. Channels
            // that are not selected get fixed amplifier values instead of those in the row.
            record.Selected = (mask >> (c - 1)) & 1u;
            if (record.Selected) {
                record.VMax = float(field(ChannelField(c, "VMax"))->AsFloat());
                record.FLow = float(field(ChannelField(c, "FLow"))->AsFloat());
                record.FHigh = float(field(ChannelField(c, "FHigh"))->AsFloat());
            } else {
                record.VMax = 1e-5f;
                record.FLow = 5;
                record.FHigh = 100;
            }
            if (const TField *name = Checks.FindField(ChannelField(c, "Name"))) record.Name = name->AsString().left(10);
        }
        raw.SetChannelRecords(records);
        raw.UpdateChannelList();

        position = QStringLiteral("Read blob sizes");
        // Depends on the channel records set just before. All blobs hold their blocks in this
        // order, channel by channel and within a channel by segment or group.
        const std::vector<int> channels = RecordedChannels(raw);
        const int segments = raw.GetSegmentCount();
        const QByteArray rawPlots = field(QStringLiteral("RawPlots"))->AsBlob();
        const QByteArray plots = field(QStringLiteral("Plots"))->AsBlob();
        const QByteArray analyseData = field(QStringLiteral("AnalyseData"))->AsBlob();

        position = QStringLiteral("Calc PlotLen/Curvelen");
        const qsizetype blocks = qsizetype(channels.size()) * segments;
        // Bytes that one sample of every block takes. With 2 channels and 61 segments there are
        // 122 blocks and 488 bytes, so a Plots blob of 48800 bytes holds curves of 100 samples.
        // Refusing a block of 0 also protects the divisions that follow.
        const qsizetype block = blocks * 4;
        if (block <= 0 || rawPlots.size() % block != 0 || plots.size() % block != 0) UnknownVersion();
        curveLength = int(std::min<qsizetype>(plots.size() / block, TScanRawData::kMaxCurveLength + 1));
        if (OldSokLayout) curveLength /= 2;
        const qsizetype rawLength = rawPlots.size() / block;
        if (curveLength > TScanRawData::kMaxCurveLength || rawLength > 2 * TScanRawData::kMaxCurveLength)
            UnknownVersion();
        // Must come before the averages are read, as each buffer is compared with rawLength there.
        raw.SetStoredLengths(int(rawLength), raw.GetBioLength());
        ResetResultsForLoad(curveLength);
        // Puts back what the reset has just cleared.
        ProcessingCounters = counters;
        ChannelFormula = formulas;
        ChanBack = chanBack;
        raw.SetAveragedTakes(field(QStringLiteral("AverageCnt"))->AsInteger());
        // The record size is not stored but follows from the blob: 19032 bytes over 122 blocks
        // give 156, which selects the older layout.
        const int storedSize = int(analyseData.size() / blocks);

        position = QStringLiteral("RawPlots stream");
        {
            TBlobReader reader(rawPlots);
            for (int c : channels)
                for (int s = 1; s <= segments; ++s) {
                    position = QStringLiteral("Reading Raw Data %1/%2").arg(c).arg(s);
                    std::vector<float> &buffer = raw.GetAverage()[size_t(c - 1)][size_t(s - 1)];
                    // Floats writes rawLength values into the buffer, so a buffer of another size
                    // must fail first.
                    if (qsizetype(buffer.size()) != rawLength) UnknownVersion();
                    reader.Floats(buffer.data(), int(rawLength));
                }
        }
        position = QStringLiteral("AnalyseData");
        {
            TBlobReader reader(analyseData);
            for (int c : channels)
                for (int s = 1; s <= segments; ++s) {
                    position = QStringLiteral("Reading Analysed Data %1/%2").arg(c).arg(s);
                    TScanResult &record = CombRecord(c, s);
                    LoadAnalyseData(reader, record, storedSize);
                    // The curve length worked out from Plots replaces whatever length the stored
                    // record brought along. The manual markers are then tested against it, and one
                    // outside the curve fails the row.
                    record.Length = curveLength;
                    if (!record.ManualMarkersWithin(curveLength)) UnknownVersion();
                }
        }
        position = QStringLiteral("Plots");
        {
            TBlobReader reader(plots);
            for (int c : channels)
                for (int s = 1; s <= segments; ++s) {
                    position = QStringLiteral("Reading Analyse Plots %1/%2").arg(c).arg(s);
                    TScanResult &record = CombRecord(c, s);
                    reader.Floats(record.Curve.data(), curveLength);
                    // Steps over the unused second half, so that the next block starts at the
                    // right place.
                    if (OldSokLayout) reader.Skip(qsizetype(curveLength) * 4);
                }
        }

        position = QStringLiteral("Filter Settings");
        raw.SetPowerFreq(float(field(QStringLiteral("PowerFreq"))->AsFloat()));
        // The row has only one set of counters, so every recorded channel gets the same values.
        // kCounterSteps tells which processing step each column belongs to.
        if (!countersRead) {
            const TRowCounts values = ReadRowCounts(Checks);
            for (int c : channels)
                for (size_t i = 0; i < values.size(); ++i)
                    ProcessingCounters[size_t(c - 1)][size_t(kCounterSteps[i])] = values[i];
        }

        position = QStringLiteral("Search Ranges");
        ReadSearchRanges(Checks, m_ranges);

        position = QStringLiteral("Sum Plots");
        const int sumCount = field(QStringLiteral("SumCount"))->AsInteger();
        // Groups are indexed up to this count, so it is bounded before anything is read. With 0
        // the groups stay as the reset left them.
        if (sumCount < 0 || sumCount > kSumCount) UnknownVersion();
        if (sumCount > 0) {
            const QByteArray sumData = field(QStringLiteral("SumData"))->AsBlob();
            const qsizetype groupBlocks = qsizetype(channels.size()) * sumCount;
            // Found in the same way as the segment record size. The divisor cannot be 0, since
            // there is at least one channel and one group here.
            const int sumSize = int(sumData.size() / groupBlocks);
            {
                TBlobReader reader(sumData);
                for (int c : channels)
                    for (int g = 1; g <= sumCount; ++g) {
                        position = QStringLiteral("Sum Data %1/%2").arg(c).arg(g);
                        TScanResult &record = GroupRecord(c, g);
                        LoadAnalyseData(reader, record, sumSize);
                        record.Length = curveLength;
                        if (!record.ManualMarkersWithin(curveLength)) UnknownVersion();
                    }
            }
            {
                TBlobReader reader(field(QStringLiteral("SumPlots"))->AsBlob());
                for (int c : channels)
                    for (int g = 1; g <= sumCount; ++g) {
                        position = QStringLiteral("Sum Plots %1/%2").arg(c).arg(g);
                        reader.Floats(GroupRecord(c, g).Curve.data(), curveLength);
                        if (OldSokLayout) reader.Skip(qsizetype(curveLength) * 4);
                    }
            }
            {
                TBlobReader reader(field(QStringLiteral("SumMembers"))->AsBlob());
                std::array<uint8_t, TCombSet::ByteCount> bytes{};
                for (int c : channels)
                    for (int g = 1; g <= sumCount; ++g) {
                        position = QStringLiteral("Sum Sets %1/%2").arg(c).arg(g);
                        reader.Bytes(bytes.data(), qsizetype(bytes.size()));
                        m_members[size_t(c - 1)][size_t(g - 1)] = TCombSet::FromBytes(bytes);
                    }
            }
        }

        position = QStringLiteral("Analyse Mode");
        // Has to follow ResetResultsForLoad, which switches the kind off and clears the dirty
        // marks that are set next.
        SetAnalyseKind(uint8_t(header.AnalyseMode & 0xFF));
        for (int c : channels)
            MarkChannelDirty(c);
        Empty = false;
        if (raw.GetAveragedTakes() == 0) raw.SetAveragedTakes(1);

        position = QStringLiteral("Process read data");
        // The time is kept across ComputeDefaultKinds, so that computing while loading does not
        // pass for a new calculation. Modified is cleared afterwards for the same reason.
        const TDateTime lastCalc = LastCalcTime;
        ComputeDefaultKinds();
        LastCalcTime = lastCalc;
        Modified = false;

        // A mode with both bits counts as ERG. With neither, class and system keep their values.
        if (mode.Code & MfCode::ERG) {
            CheckClass = QStringLiteral("mfERG");
            ExamSystem = QStringLiteral("Eye");
        } else if (mode.Code & MfCode::VEP) {
            CheckClass = QStringLiteral("mfVECP");
            ExamSystem = QStringLiteral("Visual System");
        }

        if (GeneralData().SLOEnabled && GeneralData().SysIni) {
            TExtInifile &sys = *GeneralData().SysIni;
            const QString section = QStringLiteral("ZQSLO");
            // When this is switched on, the ini values win over those from the chunk, and a key
            // that is missing gives 0.
            if (GuardedReadOrAddBool(sys, section, QStringLiteral("ReplacePositionOnLoad"), false)) {
                raw.SloDy = sys.ReadInteger(section, QStringLiteral("gt"), 0);
                raw.SloDx = sys.ReadInteger(section, QStringLiteral("gl"), 0);
                raw.SloScale = sys.ReadInteger(section, QStringLiteral("gs"), 0);
            }
        }
        (void)TSIROdata::ReadCheck(Checks);
        ok = true;
    } catch (const std::exception &e) {
        // Built before Clear, while the record still has the patient name and creation date to
        // report.
        const QString text = QStringLiteral("Load Check: ") + ErrorText(e) + QStringLiteral(", Read Position: ") +
                             position + QStringLiteral(", ") + GetPatientName(false) + QStringLiteral(", ") +
                             DateTimeToStr(CreationDate);
        Clear();
        LastError = text;
        WriteDebugLine(kLogDatabase, text);
    }
    raw.ArtifactCount = -1;
    return ok;
}
