/*
 * Keeps the settings, takes and average of one recording consistent with each other. The setters
 * for mode, frame rate and response window derive the curve lengths first, then resize buffers and
 * rebuild the mains tables, which depend on those lengths. A take is obtained through AddTake,
 * filled, and then marked valid, which rebuilds the average from the valid takes. The analysis
 * reads either that average or one selected take. Channels, segments and the selected take count
 * from 1, with selection 0 meaning the average, while take indexes and the arrays inside count
 * from 0.
 */
#include "mfcommon/core/record/scan_raw_data.h"

#include "common/config/general_data.h"
#include "common/math/averaging.h"
#include "mfcommon/core/hardware/stim_colors.h"
#include "mfcommon/core/record/analysis_kinds.h"
#include "mfcommon/core/record/scan_mains_tables.h"
#include "mfcommon/display/fieldmap/comb_types.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/exceptions.h"
#include "platform/delphi/format.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr float kMaxSyncFreq = 250;
constexpr uint32_t kLedNonLinearity = 0x4811;

// A length from settings that may come from a damaged check: nothing, not a number or below 0
// gives 0, and no length exceeds Limit.
int LengthOf(double Value, int Limit)
{
    if (!std::isfinite(Value) || Value <= 0) return 0;
    // The value is limited before rounding so that a huge one, such as 1e300, still fits the
    // integer conversion. 76.8 gives 77.
    return int(std::min<int64_t>(Round(std::min(Value, double(Limit))), Limit));
}

// The upper bounds are inclusive and the number of cycles grows with the number of segments: 61
// segments give 8, 103 give 12 and 241 give 16.
int ProposedCyclesFor(int SegmentCount)
{
    if (SegmentCount <= 10) return 1;
    if (SegmentCount <= 25) return 2;
    if (SegmentCount <= 40) return 4;
    if (SegmentCount <= 80) return 8;
    if (SegmentCount <= 150) return 12;
    return 16;
}

// The kernel bits are compared as a number, so the second kernel and every higher value of that
// field double the length, as does one particular LED mode.
bool DoublesRawLength(uint32_t Code)
{
    return (Code & MfCode::KernelMask) >= MfCode::KernelSecond || Code == kLedNonLinearity;
}

// Zero-filled to Bytes / 4 floats, or freed for 0.
void Reallocate(std::vector<float> &Buffer, int32_t Bytes)
{
    // Swapping with a new vector releases the old memory, which a resize to a smaller size would
    // not do. Pointers taken from the buffer before are invalid afterwards.
    std::vector<float>(size_t(Bytes / 4), 0.0f).swap(Buffer);
}

} // namespace

const float *SegmentBuffer(const TChannelSegments &Buffers, int Channel, int Segment)
{
    if (Channel < 1 || Channel > kScanChannels || Segment < 1 || Segment > kScanSegments) return nullptr;
    const std::vector<float> &b = Buffers[size_t(Channel - 1)][size_t(Segment - 1)];
    return b.empty() ? nullptr : b.data();
}

float *SegmentBuffer(TChannelSegments &Buffers, int Channel, int Segment)
{
    // Casting the const away is allowed because Buffers itself came in as non-const; the range
    // checks stay in one place.
    return const_cast<float *>(SegmentBuffer(std::as_const(Buffers), Channel, Segment));
}

TScanRawData::TScanRawData()
{
    InitAmplChannels(m_channels, 1e-5f, 5, 100);
    TimeShifts.fill(1);
    StimBlock.SetDistortion(1.0f);
    m_powerFreq = GeneralData().LineFrequency;
    // The lengths must come before the mains tables, which need the sample period and the plot
    // length. The mains frequency is set directly above, so creating a record does not rename the
    // processing steps.
    RecomputeLengths();
    RecomputeBioLength();
    BuildMainsTables();
}

TScanRawData::~TScanRawData() = default;

void TScanRawData::SetResolution(int Index)
{
    if (Index == m_resolution) return;
    // Raised before anything is changed, so the record keeps its old resolution.
    if (Index < 0 || Index > 6) throw ERangeError(QStringLiteral("Resolution value out of range (0..6)"));
    m_resolution = Index;
    // No buffer is resized, because each selected channel holds buffers for the full kScanSegments
    // whatever the resolution; the count only limits how many of them RebuildAverage fills.
    m_segmentCount = ResToCombCount(Index);
    m_proposedCycles = ProposedCyclesFor(m_segmentCount);
}

void TScanRawData::SetModeRecord(const TMfMode &Mode)
{
    // The order matters: the tables need the new plot length, and the buffers are resized last,
    // when both the raw and the bio length are known.
    m_mode = Mode;
    RecomputeLengths();
    BuildMainsTables();
    RecomputeBioLength();
    ReallocateBuffers();
}

// With a window of 0.08 s the mode leaves with 3 repetitions and 0.24 s. Since RepCount is then 3,
// a second call does nothing.
void TScanRawData::AdjustCyclicMode()
{
    if (!m_mode.IsCycleCoded() || m_mode.RepCount != 1) return;
    m_mode.StepDuration *= 3;
    m_mode.RepCount = 3;
    SetCTime(m_cTime * 3);
}

void TScanRawData::SetSyncFreq(float Hz)
{
    // The negated comparison also rejects NaN, which would otherwise pass as a frequency.
    if (Hz == m_syncFreq || !(Hz > 0) || Hz > kMaxSyncFreq) return;
    m_syncFreq = Hz;
    const int oldRaw = m_rawLength;
    RecomputeLengths();
    if (m_rawLength != oldRaw) ReallocateBuffers();
    // Needed even when the raw length is unchanged, since a new frame rate changes the sample
    // period and with it the phase step of the tables.
    BuildMainsTables();
}

void TScanRawData::SetCTime(float Seconds)
{
    // A window of no length (or a damaged one) would free every take.
    if (Seconds == m_cTime || !(Seconds > 0) || !std::isfinite(Seconds)) return;
    m_cTime = Seconds;
    const int oldRaw = m_rawLength;
    RecomputeLengths();
    if (m_rawLength != oldRaw) ReallocateBuffers();
    BuildMainsTables();
}

void TScanRawData::SetPowerFreq(float Hz)
{
    if (Hz == m_powerFreq || !(Hz > 0)) return;
    m_powerFreq = Hz;
    BuildMainsTables();
    // The step names are shared by the whole process, so this changes them for every record, not
    // just this one.
    SetMainsProcessingNames(Hz);
}

// Call it after SetModeRecord, which derives both lengths anew and would replace the stored ones.
// The raw limit is twice the curve limit because some modes double the raw length. Plot length and
// mains tables stay as they are.
void TScanRawData::SetStoredLengths(int RawLength, int BioLength)
{
    m_rawLength = std::clamp(RawLength, 0, 2 * kMaxCurveLength);
    m_bioLength = std::clamp(BioLength, 0, kMaxBioLength);
    ReallocateBuffers();
}

// At 16 samples per frame, 60 Hz and a window of 0.08 s, the sample period is 1/960 s and the plot
// length 76.8, rounded to 77; a mode that doubles gets a raw length of 154. A cycle-coded mode
// takes three frames, here 48 samples, whatever the window is.
void TScanRawData::RecomputeLengths()
{
    const int spf = m_mode.SamplesPerFrame;
    m_samplePeriod = spf > 0 && m_syncFreq > 0 ? float(1.0 / double(m_syncFreq) / spf) : 0.0f;
    if (m_mode.IsCycleCoded())
        m_plotLen = std::clamp(3 * spf, 0, kMaxCurveLength);
    else
        m_plotLen = LengthOf(double(spf) * double(m_cTime) * double(m_syncFreq), kMaxCurveLength);
    m_rawLength = DoublesRawLength(m_mode.Code) ? 2 * m_plotLen : m_plotLen;
}

// One second of samples plus the whole run: 16 samples per frame at 60 Hz with 1000 steps of 16
// samples give 960 + 16000 = 16960. The frame rate is rounded first, so 59.94 counts as 60. The
// products are formed as doubles to avoid integer overflow before the limit applies.
void TScanRawData::RecomputeBioLength()
{
    const double second = double(m_mode.SamplesPerFrame) * double(LengthOf(m_syncFreq, int(kMaxSyncFreq)));
    const double run = double(m_mode.RunSteps) * double(m_mode.SamplesPerStep);
    m_bioLength = LengthOf(std::max(second, 0.0) + std::max(run, 0.0), kMaxBioLength);
}

void TScanRawData::BuildMainsTables()
{
    const double t = m_samplePeriod;
    const double f = m_powerFreq;
    if (!(t > 0) || !(f > 0)) {
        for (std::vector<float> &table : m_mainsTables)
            table.clear();
        return;
    }
    const int len = m_plotLen;
    // k is the number of whole mains periods nearest to the curve length, and m the samples these
    // periods take, plus 1. For 77 samples at 1/960 s and 50 Hz, 4.01 periods give k = 4, and 76.8
    // samples give m = 78.
    const double k = double(Round(len * t * f));
    const double m = double(Round(k / f / t) + 1);
    ScanMains::FillTables(m_mainsTables, len, k, m, false);
}

const std::vector<float> &TScanRawData::GetMainsTable(int Table) const
{
    // Gives an invalid table number something that outlives the call, as the result is a
    // reference.
    static const std::vector<float> none;
    return Table >= 1 && Table <= kMainsTables ? m_mainsTables[size_t(Table - 1)] : none;
}

// Sizes are in bytes, 4 for each float. An unselected channel needs 0, which makes Reallocate free
// its buffers.
int TScanRawData::SegBytes(int ChannelIndex) const
{
    return m_channels[size_t(ChannelIndex)].Selected ? m_rawLength * 4 : 0;
}

int TScanRawData::BioBytes(int ChannelIndex) const
{
    return m_channels[size_t(ChannelIndex)].Selected ? m_bioLength * 4 : 0;
}

// Only channels whose size differs are reallocated, so selecting a further channel keeps the
// samples of the others. Raw and working bio share one size entry and are always resized together.
void TScanRawData::SizeTake(TScanTake &Take) const
{
    for (int c = 0; c < kScanChannels; ++c) {
        const size_t ci = size_t(c);
        if (Take.SegBufSize[ci] != SegBytes(c)) {
            Take.SegBufSize[ci] = SegBytes(c);
            for (std::vector<float> &segment : Take.Segments[ci])
                Reallocate(segment, Take.SegBufSize[ci]);
        }
        if (Take.BioBufSize[ci] != BioBytes(c)) {
            Take.BioBufSize[ci] = BioBytes(c);
            Reallocate(Take.RawBio[ci], Take.BioBufSize[ci]);
            Reallocate(Take.WorkBio[ci], Take.BioBufSize[ci]);
        }
    }
}

void TScanRawData::ReallocateBuffers()
{
    for (int c = 0; c < kScanChannels; ++c) {
        const size_t ci = size_t(c);
        if (m_avgSize[ci] == SegBytes(c)) continue;
        m_avgSize[ci] = SegBytes(c);
        for (std::vector<float> &segment : m_average[ci])
            Reallocate(segment, m_avgSize[ci]);
    }
    for (const std::unique_ptr<TScanTake> &take : m_takes)
        SizeTake(*take);
    // Without samples or channels the takes hold nothing and are dropped. The current take index
    // is not reset here; GetCurrentTake corrects it on its next use.
    if (m_rawLength == 0 || GetChannelMask() == 0) m_takes.clear();
}

void TScanRawData::SetChannelMask(uint32_t Mask)
{
    const uint32_t old = GetChannelMask();
    for (int c = 0; c < kScanChannels; ++c)
        m_channels[size_t(c)].Selected = (Mask >> c) & 1u;
    // The mask is read back before comparing, so bits above the last scan channel have no effect.
    // Returning early keeps the buffers, but also leaves the channel list as it was.
    if (GetChannelMask() == old) return;
    UpdateChannelList();
    ReallocateBuffers();
}

uint32_t TScanRawData::GetChannelMask() const
{
    uint32_t mask = 0;
    for (int c = 0; c < kScanChannels; ++c)
        if (m_channels[size_t(c)].Selected) mask |= 1u << c;
    return mask;
}

bool TScanRawData::IsChannelSelected(int Channel) const
{
    return ValidChannel(Channel) && m_channels[size_t(Channel - 1)].Selected;
}

void TScanRawData::SelectChannel(int Channel)
{
    if (ValidChannel(Channel)) SetChannelMask(GetChannelMask() | (1u << (Channel - 1)));
}

void TScanRawData::DeselectChannel(int Channel)
{
    if (ValidChannel(Channel)) SetChannelMask(GetChannelMask() & ~(1u << (Channel - 1)));
}

void TScanRawData::SetChannelName(int Channel, const QString &Name)
{
    if (!ValidChannel(Channel)) return;
    m_channels[size_t(Channel - 1)].Name = Name.left(kNameLength);
    UpdateChannelList();
}

const TAmplChanRec &TScanRawData::GetChannelRecord(int Channel) const
{
    if (Channel < 1 || Channel > kAmplChannels) throw EListError(Channel);
    return m_channels[size_t(Channel - 1)];
}

// The flags of the scan channels are collected into a mask and the old flags put back, so that
// SetChannelMask still sees the difference and resizes the buffers. Copying the flags directly
// would make it return early. Records beyond the scan channels take their flag as it comes.
void TScanRawData::SetChannelRecords(const TAmplChanRecs &Records)
{
    uint32_t mask = 0;
    for (size_t i = 0; i < m_channels.size(); ++i) {
        const uint8_t selected = m_channels[i].Selected;
        m_channels[i] = Records[i];
        m_channels[i].Name = Records[i].Name.left(kNameLength);
        if (int(i) < kScanChannels) {
            if (Records[i].Selected) mask |= 1u << i;
            m_channels[i].Selected = selected;
        }
    }
    SetChannelMask(mask);
    // Needed as well, because SetChannelMask skips the list when the selection is unchanged,
    // although the names may be new.
    UpdateChannelList();
}

void TScanRawData::SetChannelSettings(int Channel, float VMax, float FLow, float FHigh)
{
    if (Channel < 1 || Channel > kAmplChannels) return;
    TAmplChanRec &record = m_channels[size_t(Channel - 1)];
    record.VMax = VMax;
    record.FLow = FLow;
    record.FHigh = FHigh;
}

void TScanRawData::UpdateChannelList()
{
    m_channelList.clear();
    for (int c = 1; c <= kScanChannels; ++c)
        if (IsChannelSelected(c)) m_channelList.append({m_channels[size_t(c - 1)].Name, c});
}

QString TScanRawData::GetChannelNamesText() const
{
    QString text;
    const int count = std::min(GeneralData().ChannelCount, kScanChannels);
    for (int c = 1; c <= count; ++c)
        if (IsChannelSelected(c)) text += m_channels[size_t(c - 1)].Name + QLatin1Char(' ');
    return text;
}

float TScanRawData::GetMaxChannelVoltage() const
{
    // This small start value keeps the result above 0 even when no channel is selected.
    float most = 1e-12f;
    for (int c = 1; c <= kScanChannels; ++c)
        if (IsChannelSelected(c)) most = std::max(most, m_channels[size_t(c - 1)].VMax);
    return most;
}

// A reused take already has the right size, since ReallocateBuffers covers invalid takes too, but
// it keeps its old samples until they are overwritten.
int TScanRawData::AddTake()
{
    for (size_t i = 0; i < m_takes.size(); ++i)
        if (!m_takes[i]->Valid) {
            m_currentTake = int(i);
            return m_currentTake;
        }
    auto take = std::make_unique<TScanTake>();
    SizeTake(*take);
    m_takes.push_back(std::move(take));
    m_currentTake = int(m_takes.size()) - 1;
    return m_currentTake;
}

// Can change the record: an index out of range goes back to take 0, and an empty list gets a new
// take. The callers that index m_takes with the result rely on this.
int TScanRawData::GetCurrentTake()
{
    if (m_currentTake >= 0 && m_currentTake < GetTakeCount()) return m_currentTake;
    if (!m_takes.empty()) {
        m_currentTake = 0;
        return 0;
    }
    return AddTake();
}

void TScanRawData::SetCurrentTake(int Index)
{
    if (Index >= 0 && Index < GetTakeCount()) m_currentTake = Index;
}

TChannelSegments &TScanRawData::GetCurrentTakeData()
{
    return m_takes[size_t(GetCurrentTake())]->Segments;
}

// Call it once the segment data is complete, because the average is computed from them right here.
void TScanRawData::MarkCurrentTakeValid()
{
    m_takes[size_t(GetCurrentTake())]->Valid = true;
    RebuildAverage();
}

// The takes stay allocated for AddTake to reuse; the average becomes all zeros with a count of 0.
void TScanRawData::InvalidateTakes()
{
    for (const std::unique_ptr<TScanTake> &take : m_takes)
        take->Valid = false;
    RebuildAverage();
}

int TScanRawData::CountValidTakes() const
{
    if (m_takes.empty()) return m_averagedTakes;
    return int(std::count_if(m_takes.begin(), m_takes.end(), [](const auto &take) { return take->Valid; }));
}

TScanTake &TScanRawData::GetTake(int Index)
{
    if (Index < 0 || Index >= GetTakeCount()) throw EListError(Index);
    return *m_takes[size_t(Index)];
}

const TScanTake &TScanRawData::GetTake(int Index) const
{
    if (Index < 0 || Index >= GetTakeCount()) throw EListError(Index);
    return *m_takes[size_t(Index)];
}

void TScanRawData::SetSelectedTake(int Take)
{
    // Take counts from 1 here, so the number of takes is itself allowed: with 3 takes, 3 is kept
    // and 4 becomes 0.
    m_selectedTake = !m_takes.empty() && Take >= 0 && Take <= GetTakeCount() ? Take : 0;
}

int TScanRawData::ValidSelectedTake() const
{
    return !m_takes.empty() && m_selectedTake >= 0 && m_selectedTake <= GetTakeCount() ? m_selectedTake : 0;
}

int TScanRawData::GetSelectedTake()
{
    m_selectedTake = ValidSelectedTake();
    return m_selectedTake;
}

const TChannelSegments &TScanRawData::GetSelectedTakeData()
{
    if (m_selectedTake <= 0 || m_takes.empty()) return m_average;
    // The selection may outlast its take when the list has shrunk. It then moves to the current
    // take, plus 1 because selections count from 1.
    if (m_selectedTake > GetTakeCount()) m_selectedTake = GetCurrentTake() + 1;
    return m_takes[size_t(m_selectedTake - 1)]->Segments;
}

// Starts from zero and adds the valid takes one by one. With no valid take it leaves zeros and a
// count of 0, so calling it on a check that was loaded without takes wipes the stored average.
void TScanRawData::RebuildAverage()
{
    m_averagedTakes = 0;
    for (int c = 0; c < kScanChannels; ++c)
        if (m_channels[size_t(c)].Selected)
            for (std::vector<float> &segment : m_average[size_t(c)])
                std::fill(segment.begin(), segment.end(), 0.0f);
    const int segments = std::min(m_segmentCount, kScanSegments);
    for (const std::unique_ptr<TScanTake> &take : m_takes) {
        if (!take->Valid) continue;
        for (int c = 0; c < kScanChannels; ++c) {
            if (!m_channels[size_t(c)].Selected) continue;
            for (int s = 0; s < segments; ++s) {
                std::vector<float> &avg = m_average[size_t(c)][size_t(s)];
                const std::vector<float> &src = take->Segments[size_t(c)][size_t(s)];
                const int count = int(std::min(avg.size(), src.size()));
                if (count > 0) AccumulateAverage(src.data(), avg.data(), 1, count, m_averagedTakes);
            }
        }
        // Raised only after all channels and segments of the take, since each of them needs the
        // same number of takes already averaged.
        ++m_averagedTakes;
    }
}

float *TScanRawData::GetRawBio(int Channel)
{
    if (!ValidChannel(Channel)) Channel = 1;
    std::vector<float> &bio = m_takes[size_t(GetCurrentTake())]->RawBio[size_t(Channel - 1)];
    return bio.empty() ? nullptr : bio.data();
}

float *TScanRawData::GetWorkBio(int Channel)
{
    if (!ValidChannel(Channel)) Channel = 1;
    std::vector<float> &bio = m_takes[size_t(GetCurrentTake())]->WorkBio[size_t(Channel - 1)];
    return bio.empty() ? nullptr : bio.data();
}

QString TScanRawData::GetStimColorsText()
{
    // This changes the stimulus block itself, not just the text, so later readers also see the
    // white on colour.
    if (StimBlock.OnColor() == 0 && StimBlock.OffColor() == 0) StimBlock.SetOnColor(0xFFFFFF);
    const TStimColorSet colors{0, StimBlock.OnColor(), StimBlock.OffColor(), StimBlock.BgColor()};
    const bool grey = StimColorsAreGrey(colors);
    auto text = [grey](TColor c) {
        // Grey colours have equal components, so the lowest byte alone is shown in decimal, as in
        // 255 for 0xFFFFFF. Otherwise all three colours appear as six hex digits.
        return grey ? QString::number(c & 0xFF) : Format(QStringLiteral("%.6x"), {unsigned(c)});
    };
    return QStringLiteral("On/Off/BG: ") + text(colors.OnColor) + QLatin1Char('/') + text(colors.OffColor) +
           QLatin1Char('/') + text(colors.BKColor);
}
