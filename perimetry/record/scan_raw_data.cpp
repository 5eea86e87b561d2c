/*
 * Keeps the settings of a recording and sizes its sample storage to match them. Mode, sync
 * frequency and analysis time meet in ApplySyncFreq, which derives the curve lengths and the
 * sample period, reallocates the curves when the raw length changes and rebuilds the mains tables.
 * The channel mask decides which channels own curve and bio storage, and the channel list is
 * rebuilt from it and the names. Takes are blended into the result curves by weight, and
 * SourceCurve hands the analysis one or the other.
 */
#include "perimetry/record/scan_raw_data.h"

#include "mfcommon/core/record/analysis_kinds.h"
#include "mfcommon/core/record/scan_mains_tables.h"

#include "common/config/general_data.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/exceptions.h"
#include "platform/delphi/format.h"
#include "platform/text/cp1252.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace perimetry {

namespace {

// Segments per resolution index 0..6. The largest equals kSegments, the fixed size of the curve
// arrays.
constexpr std::array<int, 7> kSegmentCounts{1, 7, 19, 37, 61, 103, 241};
constexpr uint32_t kRatioMode = 0x4811;
// Longer curves than any recording makes are refused, so a bad setting cannot take the memory.
constexpr int kMaxLength = 1 << 20;

// One set of labels for the whole program: SetPowerLineFrequency on any recording changes them for
// all. Slot 0 is a filler so that steps 1 and 2 index directly.
std::array<QString, 3> &StepNames()
{
    static std::array<QString, 3> names{QString(), QStringLiteral("50Hz"), QStringLiteral("100Hz")};
    return names;
}

int BoundedLength(double Value)
{
    // NaN, infinite and negative lengths become 0, which leaves the buffers empty.
    if (!std::isfinite(Value) || Value < 0) return 0;
    return int(std::min<double>(Round(Value), kMaxLength));
}

// The first Bytes Windows-1252 bytes of Text.
QString CutToBytes(const QString &Text, int Bytes)
{
    return DecodeWindows1252(EncodeWindows1252(Text).left(Bytes));
}

} // namespace

QString MainsStepName(int Step)
{
    return Step >= 1 && Step <= 2 ? StepNames()[size_t(Step)] : QString();
}

namespace {

// The multifocal program's step of a perimetry step, whose name and hint it shares: the
// perimetry steps leave out the two neighbourhood averages.
int SharedStep(int Step)
{
    // Step 0 stays 0 and the rest move up by two, for example kStepDsp from 3 to 5.
    return Step == kStepSmooth ? 0 : Step + 2;
}

} // namespace

QString ProcessingStepName(int Step)
{
    // The mains steps take their names from the current line frequency; their hints still come
    // from the shared table.
    if (Step == 1 || Step == 2) return MainsStepName(Step);
    return Step >= 0 && Step < kProcessingSteps ? ProcessingShortName(SharedStep(Step)) : QString();
}

QString ProcessingStepHint(int Step)
{
    return Step >= 0 && Step < kProcessingSteps ? ProcessingDescription(SharedStep(Step)) : QString();
}

TScanRawData::TScanRawData()
{
    m_mode.SamplesPerFrame = 8;
    m_powerFreq = GeneralData().LineFrequency;
    InitAmplChannels(m_channels, 0.00001f, 5, 100);
    for (int n = 1; n <= 8; ++n)
        m_channels[size_t(n - 1)].Selected = 0;
    // Called directly because m_syncFreq already starts at 60 and SetSyncFreq would return early,
    // leaving the lengths and the sample period at 0. It needs SamplesPerFrame, set above.
    ApplySyncFreq(60);
    UpdateProposedCycles();
}

// Resets only the counters. The old result curves stay readable until the next AddTakeToAverage
// replaces them.
void TScanRawData::ResetAverages()
{
    m_averages.fill(0);
    AverageCnt = 0;
    CycleCount = 0;
}

// Keeps a weighted running mean. With 2 averages, a result of 3 and a take of 6 at weight 1, the
// new value is (2*3 + 1*6) / 3 = 4. A negative weight takes a take out again: (3*4 - 1*6) / 2 = 3.
void TScanRawData::AddTakeToAverage(int Channel, int Weight, int Cycles)
{
    if (Channel < 1 || Channel > kChannels) return;
    const size_t c = size_t(Channel - 1);
    if (AverageCnt == 0) {
        // With nothing averaged yet there is nothing to take out.
        if (Weight < 0) return;
        for (auto &curve : m_result[c])
            std::fill(curve.begin(), curve.end(), 0.0f);
        CycleCount = Cycles;
    } else {
        CycleCount += Cycles;
    }
    const double n = m_averages[c];
    const double total = n + Weight;
    for (int s = 0; s < m_segmentCount; ++s) {
        std::vector<float> &result = m_result[c][size_t(s)];
        const std::vector<float> &take = m_take[c][size_t(s)];
        const size_t count = std::min(result.size(), take.size());
        // The first take of a channel is copied as it is. When the weights cancel to 0 the curve
        // is zeroed, which avoids dividing by zero.
        for (size_t i = 0; i < count; ++i)
            result[i] = n == 0       ? take[i]
                        : total != 0 ? float((n * result[i] + Weight * double(take[i])) / total)
                                     : 0.0f;
    }
    m_averages[c] = int16_t(total);
    AverageCnt = int16_t(total);
}

int16_t TScanRawData::GetChannelAverages(int Channel) const
{
    return Channel >= 1 && Channel <= kChannels ? m_averages[size_t(Channel - 1)] : 0;
}

std::vector<float> &TScanRawData::GetBioBuffer(int Channel)
{
    if (Channel < 1 || Channel > kChannels)
        throw ERangeError(QStringLiteral("Biosignal channel idx out of range (1..%1)").arg(kChannels));
    return m_bio[size_t(Channel - 1)];
}

bool TScanRawData::IsChannelSelected(int Channel) const
{
    // Channel 1 is bit 0, so mask 5 means channels 1 and 3. The Selected flag of the channel
    // record plays no part here.
    return Channel >= 1 && Channel <= kChannels && (m_mask & (1u << (Channel - 1)));
}

// Channels that were already selected pass through SelectChannel too, so their curves are zeroed
// even if the mask stays the same. Bits above channel 6 are ignored.
void TScanRawData::SetChannelMask(uint32_t Mask)
{
    for (int n = 1; n <= kChannels; ++n) {
        if (Mask & (1u << (n - 1)))
            SelectChannel(n);
        else
            DeselectChannel(n);
    }
}

void TScanRawData::SelectChannel(int Channel)
{
    if (Channel < 1 || Channel > kChannels) return;
    m_mask |= 1u << (Channel - 1);
    ResizeChannel(Channel - 1);
    TAmplChanRec &record = m_channels[size_t(Channel - 1)];
    // A newly selected channel takes over the range and band-pass of channel 1; its name stays.
    record.VMax = m_channels[0].VMax;
    record.FLow = m_channels[0].FLow;
    record.FHigh = m_channels[0].FHigh;
    UpdateChannelList();
    // This zeroes the bio buffers of all selected channels, not just the new one.
    ResizeBioBuffers();
}

void TScanRawData::DeselectChannel(int Channel)
{
    if (Channel < 1 || Channel > kChannels) return;
    m_mask &= ~(1u << (Channel - 1));
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    for (auto &curve : m_take[size_t(Channel - 1)])
        std::vector<float>().swap(curve);
    for (auto &curve : m_result[size_t(Channel - 1)])
        std::vector<float>().swap(curve);
    UpdateChannelList();
    ResizeBioBuffers();
}

void TScanRawData::SetChannelName(int Channel, const QString &Name)
{
    if (Channel < 1 || Channel > kChannels) return;
    m_channels[size_t(Channel - 1)].Name = CutToBytes(Name, kNameBytes);
    UpdateChannelList();
}

const TAmplChanRec &TScanRawData::GetChannelRecord(int Channel) const
{
    // Out-of-range numbers are clamped to the eight records instead of failing, so 0 yields record
    // 1 and 9 yields record 8.
    return m_channels[size_t(std::clamp(Channel, 1, 8) - 1)];
}

TAmplChanRec &TScanRawData::ChannelRecord(int Channel)
{
    return m_channels[size_t(std::clamp(Channel, 1, 8) - 1)];
}

void TScanRawData::SetChannelRecords(const TAmplChanRecs &Records)
{
    m_channels = Records;
    for (TAmplChanRec &record : m_channels)
        record.Name = CutToBytes(record.Name, kNameBytes);
    UpdateChannelList();
}

void TScanRawData::UpdateChannelList()
{
    // The entries hold copies of the names, so a name written through ChannelRecord shows up only
    // after this has run again.
    m_channelList.clear();
    for (int n = 1; n <= kChannels; ++n)
        if (IsChannelSelected(n)) m_channelList.append({m_channels[size_t(n - 1)].Name, n});
}

QString TScanRawData::EyePrefixedName(bool Right, const QString &Name)
{
    const QString prefix = Right ? QStringLiteral("R_") : QStringLiteral("L_");
    if (Name.startsWith(prefix)) return Name;
    // Any single character before an underscore counts as an old prefix: for the right eye "L_Oz"
    // becomes "R_Oz", while plain "Oz" also becomes "R_Oz".
    if (Name.size() >= 2 && Name[1] == QLatin1Char('_')) return prefix + Name.mid(2, 20);
    return prefix + Name;
}

void TScanRawData::SetEye(bool Right)
{
    // SetChannelName cuts to 10 bytes, so a new prefix on a full-length name pushes out its last
    // two characters.
    for (int n = 1; n <= kChannels; ++n)
        SetChannelName(n, EyePrefixedName(Right, m_channels[size_t(n - 1)].Name));
}

// The index is checked before anything changes. No curves are resized, because a selected channel
// has storage for all 241 segments at any resolution.
void TScanRawData::SetResolution(int Index)
{
    if (Index < 0 || Index > 6)
        throw ERangeError(QStringLiteral("Resolution index out of range (0..6) : %1").arg(Index));
    m_resolution = Index;
    m_segmentCount = kSegmentCounts[size_t(Index)];
    UpdateProposedCycles();
}

void TScanRawData::UpdateProposedCycles()
{
    const int n = m_segmentCount;
    // For the seven segment counts 1, 7, 19, 37, 61, 103 and 241 this gives 1, 1, 2, 4, 8, 12 and
    // 16 cycles.
    m_proposedCycles = n > 150 ? 16 : n > 80 ? 12 : n > 40 ? 8 : n >= 26 ? 4 : n <= 10 ? 1 : 2;
}

void TScanRawData::SetSyncFreq(float Hz)
{
    // Writing the test as !(Hz > 0) turns away NaN as well as zero and negative values.
    if (Hz == m_syncFreq || !(Hz > 0) || Hz > kMaxSyncFreq) return;
    ApplySyncFreq(Hz);
}

void TScanRawData::ApplySyncFreq(float Hz)
{
    m_syncFreq = Hz;
    const int spv = m_mode.SamplesPerFrame;
    const uint32_t code = m_mode.Code;
    // Cyclic modes always analyse three frames, whatever the analysis time. Otherwise 60 Hz, 0.08
    // s and 8 samples per frame give 38.4, rounded to 38 samples.
    m_analysisLength = (code & MfCode::Cycle) ? BoundedLength(3.0 * spv) : BoundedLength(double(Hz) * m_cTime * spv);
    // Second-order and higher kernels and the ratio mode store two stretches of the analysis
    // length one after the other.
    const bool twoHalves = (code & MfCode::KernelMask) >= MfCode::KernelSecond || code == kRatioMode;
    const int raw = twoHalves ? 2 * m_analysisLength : m_analysisLength;
    m_samplePeriod = spv > 0 ? float(1.0 / Hz / spv) : 0.0f;
    // Curves and averages are discarded only when the raw length really changes; a new frequency
    // that gives the same length keeps them.
    if (raw != m_rawLength) {
        m_rawLength = raw;
        for (int c = 0; c < kChannels; ++c)
            if (m_mask & (1u << c)) ResizeChannel(c);
        ResetAverages();
    }
    BuildMainsTables();
}

void TScanRawData::SetCTime(float Seconds)
{
    if (Seconds == m_cTime) return;
    m_cTime = Seconds;
    ApplySyncFreq(m_syncFreq);
}

void TScanRawData::SetModeRecord(const TMfMode &Mode)
{
    m_mode = Mode;
    // The mode must be stored first, since the lengths are derived from its code and its samples
    // per frame.
    ApplySyncFreq(m_syncFreq);
    ResizeBioBuffers();
    UpdateProposedCycles();
}

void TScanRawData::SetPowerLineFrequency(float Hz)
{
    if (!(Hz > 0) || Hz == m_powerFreq) return;
    m_powerFreq = Hz;
    BuildMainsTables();
    // The format drops a zero decimal: 60 gives "60Hz" and "120Hz", 16.7 gives "16.7Hz" and
    // "33.4Hz".
    StepNames()[1] = FormatFloat(QStringLiteral("0.#"), Hz) + QStringLiteral("Hz");
    StepNames()[2] = FormatFloat(QStringLiteral("0.#"), 2.0 * Hz) + QStringLiteral("Hz");
}

void TScanRawData::Update()
{
    // Once RepCount is 3 this test fails, so a second call does not triple the times again.
    if (!(m_mode.Code & MfCode::Cycle) || m_mode.RepCount != 1) return;
    m_mode.RepCount = 3;
    m_mode.StepDuration *= 3;
    SetCTime(m_cTime * 3);
}

void TScanRawData::SetStoredLengths(int AnalysisLength, int RawLength)
{
    m_analysisLength = std::clamp(AnalysisLength, 0, kMaxLength);
    m_rawLength = std::clamp(RawLength, 0, kMaxLength);
    for (int c = 0; c < kChannels; ++c)
        if (m_mask & (1u << c)) ResizeChannel(c);
    // The tables use the sample period in force now; SetSamplePeriod does not rebuild them, so it
    // has to come first.
    BuildMainsTables();
}

void TScanRawData::BuildMainsTables()
{
    const double t = m_samplePeriod;
    const double f = m_powerFreq;
    for (auto &table : m_mainsTables)
        table.clear();
    // Without a valid period or line frequency the tables stay empty.
    if (!(t > 0) || !(f > 0)) return;
    const int len = m_analysisLength;
    // Here a is the number of whole mains periods in the analysis window and c the samples they
    // span, plus one. With 38 samples at 480 Hz and 50 Hz mains, 3.96 is cut to 3, and c is 29 + 1
    // = 30.
    const double a = std::trunc(len * t * f);
    const double c = double(Round((a / f) / t) + 1);
    ScanMains::FillTables(m_mainsTables, len, a, c, true);
}

std::vector<float> *TScanRawData::TakeCurve(int Channel, int Segment)
{
    if (Channel < 1 || Channel > kChannels || Segment < 1 || Segment > kSegments) return nullptr;
    auto &curve = m_take[size_t(Channel - 1)][size_t(Segment - 1)];
    return curve.empty() ? nullptr : &curve;
}

std::vector<float> *TScanRawData::ResultCurve(int Channel, int Segment)
{
    if (Channel < 1 || Channel > kChannels || Segment < 1 || Segment > kSegments) return nullptr;
    auto &curve = m_result[size_t(Channel - 1)][size_t(Segment - 1)];
    return curve.empty() ? nullptr : &curve;
}

float *TScanRawData::SourceCurve(int Channel, int Segment)
{
    std::vector<float> *curve = DataTake != 0 ? TakeCurve(Channel, Segment) : ResultCurve(Channel, Segment);
    // Checking the size lets callers use m_rawLength samples without a test of their own. The
    // pointer lasts only until the channel is next resized or deselected.
    return curve && int(curve->size()) >= m_rawLength ? curve->data() : nullptr;
}

void TScanRawData::TakeChannelSettings(int Target, int From)
{
    // Both numbers are clamped to 1..8. The name and the channel mask are not touched.
    const TAmplChanRec from = GetChannelRecord(From);
    TAmplChanRec &to = ChannelRecord(Target);
    to.Selected = from.Selected;
    to.VMax = from.VMax;
    to.FLow = from.FLow;
    to.FHigh = from.FHigh;
}

// Expects Channel in 1..6. Copied curves are fitted to this object's raw length, cut if longer and
// padded with zeros if shorter. AverageCnt and CycleCount stay as they are.
void TScanRawData::CopyCurvesFrom(const TScanRawData &Source, int Channel)
{
    const size_t c = size_t(Channel - 1);
    for (int s = 0; s < kSegments; ++s) {
        m_take[c][size_t(s)] = Source.m_take[c][size_t(s)];
        m_take[c][size_t(s)].resize(size_t(m_rawLength), 0.0f);
        m_result[c][size_t(s)] = Source.m_result[c][size_t(s)];
        m_result[c][size_t(s)].resize(size_t(m_rawLength), 0.0f);
    }
    m_averages[c] = Source.m_averages[c];
}

// Index counts from 0, unlike the public channel numbers. Samples are wiped even when the length
// stays the same.
void TScanRawData::ResizeChannel(int Index)
{
    for (auto &curve : m_take[size_t(Index)])
        curve.assign(size_t(m_rawLength), 0.0f);
    for (auto &curve : m_result[size_t(Index)])
        curve.assign(size_t(m_rawLength), 0.0f);
}

void TScanRawData::ResizeBioBuffers()
{
    // One second of samples at the rounded sync rate plus the whole run. The products are formed
    // in double, so long runs cannot overflow an int before BoundedLength caps them.
    const double length =
        double(Round(m_syncFreq)) * m_mode.SamplesPerFrame + double(m_mode.SamplesPerStep) * double(m_mode.RunSteps);
    m_bioLength = BoundedLength(length);
    for (int c = 0; c < kChannels; ++c) {
        if (m_mask & (1u << c))
            m_bio[size_t(c)].assign(size_t(m_bioLength), 0.0f);
        else
            std::vector<float>().swap(m_bio[size_t(c)]);
    }
}

} // namespace perimetry
