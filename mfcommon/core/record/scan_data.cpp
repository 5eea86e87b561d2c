/*
 * Sets up the examination record, returns its analysis to a defined start and moves a finished
 * recording into it. AssignRawData drives the rest: it copies the settings and the valid takes,
 * rebuilds the average, calls ResetAnalysis, refills the source list and then extracts the curves.
 * The order matters because each of these steps reads the raw data or the version left by the ones
 * before it.
 */
#include "mfcommon/core/record/scan_data.h"

#include "common/config/general_data.h"
#include "mfcommon/core/record/scan_raw_copy.h"
#include "mfcommon/core/signals/vep_template.h"
#include "platform/clock/clock.h"
#include "platform/delphi/exceptions.h"

namespace {

constexpr uint16_t kMonitorDevices = 15;
constexpr uint16_t kMonitorDevicesWithSlo = 31;

} // namespace

TScanData::TScanData(QObject *AOwner) : TSIROdata(AOwner), TScanResults(std::make_unique<TScanRawData>())
{
    CheckType = QString::fromLatin1(kCheckType);
    Stored = false;
    DataVersion = QString::fromLatin1(kDataVersion);
    OldSokLayout = false;
    m_vepWork.resize(kVepWorkSamples);
    TScanData::Clear();
}

TScanData::~TScanData() = default;

void TScanData::Clear()
{
    TSIROdata::Clear();
    m_raw->SetChannelMask(0);
    NormalChannelMask = 0;
}

bool TScanData::SetNormalChannel(int Channel, bool On)
{
    if (Channel < 1 || Channel > kScanChannels || IsNormalChannel(Channel) == On) return false;
    // Bit Channel - 1 stands for the channel: with mask 5 (channels 1 and 3), marking channel 2
    // adds 2 and gives 7. The arithmetic runs in unsigned int, hence the cast back.
    NormalChannelMask =
        uint8_t(On ? NormalChannelMask | (1u << (Channel - 1)) : NormalChannelMask & ~(1u << (Channel - 1)));
    return true;
}

void TScanData::ResetAnalysis()
{
    ClearExamData();
    CurrentLength = m_raw->GetPlotLen();
    const uint32_t code = m_raw->GetModeCode();
    for (auto &channel : m_results.Segments)
        for (TScanResult &result : channel)
            result.Reset(code, CurrentLength);
    // The groups copy the first segment result as their template, so this loop has to follow the
    // reset of the segments.
    for (auto &channel : m_results.Groups)
        for (TScanResult &result : channel) {
            result.ResizeCurve(CurrentLength);
            result.AssignKeepingCurve(m_results.Segments[0][0]);
        }
    for (QString &formula : ChannelFormula)
        formula.clear();
    ChanBack.fill(0);
    NormalChannelMask = 0;
    for (auto &counts : m_memberCounts)
        counts.fill(0);
    m_dirty.fill(false);
    m_curveMin.fill(0);
    m_curveMax.fill(0);
    for (auto &counters : ProcessingCounters)
        counters.fill(0);
    ValueTypes.fill(0);
    m_analyseKind = kKindOff;
    CurrentChannel = 0;
    Empty = m_raw->CountValidTakes() == 0;
    // With an empty list, SelectDataSource(0) would raise ERangeError if another source was still
    // selected, so the index is set directly. With a filled list, a change of source also extracts
    // the curves anew.
    if (m_dataSources.isEmpty())
        m_dataSource = 0;
    else
        SelectDataSource(0);
}

void TScanData::AssignRawData(const TScanRawData &Source)
{
    TScanRawData &own = *m_raw;
    // Its own recording: clearing the takes first would lose them.
    if (&Source == &own) return;
    own.ClearTakes();
    own.SetResolution(Source.GetResolution());
    own.SetModeRecord(Source.GetModeRecord());
    own.SetCTime(Source.GetCTime());
    own.SetSyncFreq(Source.GetSyncFreq());
    own.SetPowerFreq(Source.GetPowerFreq());
    own.SloScale = Source.SloScale;
    own.SloDx = Source.SloDx;
    own.SloDy = Source.SloDy;
    ScanRecording::CopyStimulusSettings(own, Source);
    // Only the exact device value 15 is widened to 31; any other value keeps what the source
    // recorded.
    if (GeneralData().SLOEnabled && own.StimBlock.Device() == kMonitorDevices)
        own.StimBlock.SetDevice(kMonitorDevicesWithSlo);
    own.SetChannelRecords(Source.GetChannelRecords());
    // The copy loop below asks this mask which channels to take, so it must be set before the
    // takes.
    own.SetChannelMask(Source.GetChannelMask());
    own.SetStoredLengths(Source.GetRawLength(), Source.GetBioLength());
    OldSokLayout = false;

    // The selection counts from 1 and the loop from 0: a selected take 3 copies index 2 alone, and
    // a value of 0 copies each valid take.
    const int selected = Source.ValidSelectedTake();
    for (int i = 0; i < Source.GetTakeCount(); ++i) {
        const TScanTake &from = Source.GetTake(i);
        if (!from.Valid || (selected > 0 && i != selected - 1)) continue;
        TScanTake &to = own.GetTake(own.AddTake());
        for (int c = 1; c <= kScanChannels; ++c) {
            if (!own.IsChannelSelected(c)) continue;
            for (int s = 0; s < kScanSegments; ++s) {
                const std::vector<float> &src = from.Segments[size_t(c - 1)][size_t(s)];
                std::vector<float> &dst = to.Segments[size_t(c - 1)][size_t(s)];
                // Copies no more than the shorter buffer holds, so differing lengths neither read
                // nor write past an end.
                std::copy_n(src.begin(), std::min(src.size(), dst.size()), dst.begin());
            }
            MarkChannelDirty(c);
        }
        to.Valid = true;
    }
    own.RebuildAverage();
    own.SetSelectedTake(0);
    ResetAnalysis();
    // Must precede RecalculateCurves: ExtractSegmentCurve compares this version with 3.11 and
    // would read a second-order recording in the older arrangement if a loaded record's version
    // were still set.
    DataVersion = QString::fromLatin1(kDataVersion);
    // A negative index only refills the source list for the new mode and extracts nothing, which
    // is why RecalculateCurves is called separately below.
    SelectDataSource(-1);
    if (own.CountValidTakes() > 0) {
        RecalculateCurves();
        CreationDate = Source.RecordedAt > 0 ? Source.RecordedAt : Clock().Now();
        Modified = true;
    } else {
        Modified = false;
    }
}

bool TScanData::HasSameExamCode(TScanData *Other)
{
    return Other && GetExamCode() == Other->GetExamCode();
}

bool TScanData::IsNonVepMode() const
{
    return (m_raw->GetModeCode() & MfCode::OpTypeMask) != MfCode::VEP;
}

QString TScanData::GetEyeText(const TScanRawData &RawData, int Channel)
{
    if (!RawData.IsChannelSelected(Channel) || (RawData.GetModeCode() & MfCode::OpTypeMask) != MfCode::ERG)
        return QStringLiteral("?");
    // Upper case makes the prefix test ignore case: "od 2" gives "R", while "Oz" matches no prefix
    // and gives "?".
    const QString name = RawData.GetChannelRecord(Channel).Name.toUpper();
    if (name.startsWith(QLatin1Char('R')) || name.startsWith(QLatin1String("OD"))) return QStringLiteral("R");
    if (name.startsWith(QLatin1Char('L')) || name.startsWith(QLatin1String("OS"))) return QStringLiteral("L");
    return QStringLiteral("?");
}
