// The perimetry record's life: creation, reset, taking over a recording, and the analysis
// curves built from the raw curves by data source.

#include "perimetry/record/scan_data.h"

#include "common/version/version_string.h"
#include "mfcommon/core/record/scan_raw_copy.h"
#include "mfcommon/core/signals/vep_template.h"
#include "platform/clock/clock.h"
#include "platform/delphi/exceptions.h"

#include <algorithm>

namespace perimetry {

namespace {

constexpr uint32_t kRatioMode = 0x4811;

// Sample I (0-based) of Raw, 0 beyond it.
float At(const std::vector<float> &Raw, int I)
{
    return I >= 0 && I < int(Raw.size()) ? Raw[size_t(I)] : 0.0f;
}

} // namespace

TScanData::TScanData(QObject *AOwner) : TSIROdata(AOwner), TScanResults(std::make_unique<TScanRawData>())
{
    CheckType = QStringLiteral("SCAN");
    DataVersion = QString::fromLatin1(kRecordVersion);
    Halved = false;
    m_vepWork.resize(kVepWorkSamples);
    RebuildDataSources();
    // Clear leaves no channel selected, so the ResetAnalysis after it finds the record empty.
    TScanData::Clear();
    ResetAnalysis();
}

TScanData::~TScanData() = default;

void TScanData::Clear()
{
    TSIROdata::Clear();
    m_raw->SetChannelMask(0);
}

// Brings all segment and group records back to one initial state for the present mode and analysis
// length. It builds no curves and clears the dirty flags, so a caller that has raw curves must run
// RebuildCurves afterwards, which marks the recorded channels for computation again.
void TScanData::ResetAnalysis()
{
    BestOfDone = false;
    BestOfChannel = 0;
    m_curveLength = m_raw->GetAnalysisLength();
    TScanResult initial;
    initial.Reset(m_raw->GetModeCode(), 0);
    for (int c = 0; c < kChannels; ++c) {
        for (TScanResult &record : m_results.Segments[size_t(c)]) {
            record = initial;
            record.ResizeCurve(m_curveLength);
        }
        for (TScanResult &record : m_results.Groups[size_t(c)]) {
            record = initial;
            record.ResizeCurve(m_curveLength);
        }
        Formula[size_t(c)].clear();
        ElectrodeMask[size_t(c)] = 0;
        m_memberCounts[size_t(c)].fill(0);
        m_dirty[size_t(c)] = false;
        m_curveMin[size_t(c)] = 0;
        m_curveMax[size_t(c)] = 0;
        ProcessingCounts[size_t(c)].fill(0);
    }
    m_analyseKind = kKindNone;
    AnalysisTypeChoice.fill(0);
    CurrentChannel = 0;
    Empty = !((m_raw->DataTake != 0 || m_raw->AverageCnt != 0) && m_raw->GetChannelMask() != 0);
    m_dataSource = 0;
    IsNormal = false;
}

void TScanData::AssignRawData(const TScanRawData &Source)
{
    TScanRawData &raw = *m_raw;
    // No channel is selected while resolution, mode and timing change. The source's mask follows
    // them, so the curves are copied only once these settings are in place.
    raw.SetChannelMask(0);
    raw.SetChannelRecords(Source.GetChannelRecords());
    raw.SetResolution(Source.GetResolution());
    raw.SetModeRecord(Source.GetModeRecord());
    raw.SetCTime(Source.GetCTime());
    raw.SetSyncFreq(1);
    raw.SetSyncFreq(Source.GetSyncFreq());
    raw.SetChannelMask(Source.GetChannelMask());
    raw.SetChannelRecords(Source.GetChannelRecords());
    raw.SetPowerLineFrequency(Source.GetPowerLineFrequency());
    raw.AverageCnt = Source.AverageCnt;
    ScanRecording::CopyStimulusSettings(raw, Source);
    for (int c = 1; c <= kChannels; ++c) {
        if (!raw.IsChannelSelected(c)) continue;
        raw.CopyCurvesFrom(Source, c);
        MarkChannelDirty(c);
    }
    raw.DataTake = Source.DataTake;
    Halved = false;
    // Empty is worked out from the mask, DataTake and AverageCnt, so all three are set before the
    // reset. The version and the source names must in turn be set before RebuildCurves, because
    // BuildCombCurve chooses its formula by them.
    ResetAnalysis();
    DataVersion = QString::fromLatin1(kRecordVersion);
    RebuildDataSources();
    if (Empty) {
        Modified = false;
    } else {
        RebuildCurves();
        CreationDate = Clock().Now();
    }
}

// The order of the names is the meaning of m_dataSource in BuildCombCurve, and a list of one name
// makes it copy the raw curve as it is.
void TScanData::RebuildDataSources()
{
    const uint32_t code = m_raw->GetModeCode();
    if (code == kRatioMode)
        m_dataSources = {QStringLiteral("1:1"), QStringLiteral("1:2")};
    else if ((code & MfCode::KernelMask) >= MfCode::KernelSecond)
        m_dataSources = {QStringLiteral("SOK"), QStringLiteral("FOK"), QStringLiteral("SOR")};
    else if (code & MfCode::Flicker) {
        m_dataSources = {QStringLiteral("Raw")};
        if (m_raw->GetModeRecord().RepCount > 2) m_dataSources.append(QStringLiteral("Average"));
    } else
        m_dataSources = {QStringLiteral("FOK")};
}

void TScanData::SelectDataSource(int Index)
{
    if (Index < 0) {
        // A negative index refreshes the names only; the selected source and the curves stay.
        RebuildDataSources();
        return;
    }
    if (Index == m_dataSource) return;
    if (Index >= int(m_dataSources.size()))
        throw ERangeError(QStringLiteral("Data Source Index out of range: %1").arg(Index));
    m_dataSource = Index;
    RestoreCurves();
}

// A raw curve can hold two parts of L samples each, the first from index 0 and the second from
// index L. The selected source is one part, their difference or an average; samples missing from
// the raw curve read as 0.
void TScanData::BuildCombCurve(int Channel, int Segment)
{
    CheckChannel(Channel);
    CheckComb(Segment);
    const size_t c = size_t(Channel - 1);
    TScanResult &record = m_results.Segments[c][size_t(Segment - 1)];
    const int L = m_raw->GetAnalysisLength();
    m_curveLength = L;
    record.Curve.assign(size_t(std::max(L, 0)), 0.0f);
    record.Length = int32_t(record.Curve.size());
    std::vector<float> *rawCurve =
        m_raw->DataTake != 0 ? m_raw->TakeCurve(Channel, Segment) : m_raw->ResultCurve(Channel, Segment);
    // Marked before the early return, because the curve has already been replaced by zeros and the
    // old results no longer belong to it.
    MarkChannelDirty(Channel);
    if (!rawCurve || L <= 0) return;
    const std::vector<float> &raw = *rawCurve;
    float *out = record.Curve.data();
    const int s = m_dataSource;
    const uint32_t code = m_raw->GetModeCode();
    const int spv = std::clamp(m_raw->GetSamplesPerFrame(), 0, L);
    auto first = [&](int i) { return At(raw, i); };
    auto second = [&](int i) { return At(raw, L + i); };

    if (m_dataSources.size() == 1) {
        for (int i = 0; i < L; ++i)
            out[i] = first(i);
    } else if (Halved) {
        for (int i = 0; i < L; ++i)
            out[i] = s == 0 ? first(i) : s == 1 ? second(i) : second(i) - first(i);
    } else if (code == kRatioMode) {
        for (int i = 0; i < L; ++i)
            out[i] = s == 0 ? first(i) : second(i);
    } else if (code & MfCode::Flicker) {
        if (s == 0)
            for (int i = 0; i < L; ++i)
                out[i] = first(i);
        else
            BuildFlickerAverage(Channel, raw, record.Curve);
    } else if ((code & MfCode::KernelMask) >= MfCode::KernelSecond) {
        if (s == 1) {
            for (int i = 0; i < L; ++i)
                out[i] = second(i);
        } else if (CompareVersions(QStringLiteral("3.11"), DataVersion) <= 0) {
            if (s == 0) {
                for (int i = 0; i < L; ++i)
                    out[i] = first(i);
            } else {
                // The last spv samples of the difference are not used; they repeat the last one
                // before them. With L = 100 and spv = 10, samples 90 to 99 take the value of
                // sample 89.
                const int n = L - spv;
                for (int i = 0; i < n; ++i)
                    out[i] = second(i) - first(i);
                for (int i = std::max(n, 0); i < L; ++i)
                    out[i] = n > 0 ? out[n - 1] : 0.0f;
            }
        } else {
            // Records before 3.11 get source 0 as the difference of the parts moved forward by spv
            // samples, and source 2 as the second part minus that. With spv = 10, d[0] takes the
            // difference at 10. The move can be done in place because each read lies at or ahead
            // of its write.
            std::vector<float> d(size_t(L), 0.0f);
            for (int i = 0; i < L; ++i)
                d[size_t(i)] = second(i) - first(i);
            const int n = L - spv;
            for (int i = 0; i < n; ++i)
                d[size_t(i)] = d[size_t(i + spv)];
            for (int i = std::max(n, 0); i < L; ++i)
                d[size_t(i)] = n > 0 ? d[size_t(n - 1)] : d[size_t(i)];
            for (int i = 0; i < L; ++i)
                out[i] = s == 0 ? d[size_t(i)] : second(i) - d[size_t(i)];
        }
    }
}

// Averages the raw curve over its repetitions, with the period measured on group 1's curve and
// markers 1 and 2. These come from the last computation, so they must not be reset before this
// runs. Markers that give no usable period leave Out as the caller filled it.
void TScanData::BuildFlickerAverage(int Channel, const std::vector<float> &Raw, std::vector<float> &Out)
{
    const TScanResult &all = m_results.Groups[size_t(Channel - 1)][0];
    const int L = int(Out.size());
    const int m1 = all.Markers[1].Position;
    const int m2 = all.Markers[2].Position;
    const int h = 2 * (m2 - m1);
    if (h < 1 || m1 < 1 || m1 > L || (L - m1) / h < 2) return;
    // First maximum of the group curve among the h samples from m1 + h (1-based), as an offset.
    int l = 1;
    float best = At(all.Curve, m1 + h - 1);
    for (int j = 2; j <= h; ++j) {
        const float v = At(all.Curve, m1 + h + j - 2);
        if (v > best) {
            best = v;
            l = j;
        }
    }
    // The period is the distance from marker 2 to the maximum found. With m1 = 11 and m2 = 21, h
    // is 20 and samples 31 to 50 are searched; a maximum at 42 gives l = 12 and p = 21.
    const int p = h + m1 + l - m2 - 1;
    if (p < 1) return;
    const int n = (L - m1) / p;
    // The width is chosen so that the last repetition ends exactly at L and does not reach the
    // second part. With L = 100, m1 = 11 and p = 21, n is 4 and w is 5 + 11 + 21 = 37, and 37 + 3
    // * 21 = 100.
    const int w = std::min(((L - m1) % p) + m1 + p, L);
    if (n < 1) return;
    for (int v = 1; v <= w; ++v) {
        double sum = 0;
        for (int k = 0; k < n; ++k)
            sum += At(Raw, v - 1 + k * p);
        Out[size_t(v - 1)] = float(sum / n);
    }
    // The rest of the curve repeats the averaged stretch from its start, so with w = 37 sample 38
    // equals sample 1.
    for (int v = w + 1; v <= L; ++v)
        Out[size_t(v - 1)] = Out[size_t((v - 1 - w) % w)];
}

void TScanData::RebuildCurves()
{
    // The curves are taken from the raw data again, which undoes applied processing steps, so
    // their counts go back to 0.
    ForRecordedSegments([&](int c, int s) { BuildCombCurve(c, s); },
                        [&](int c) { ProcessingCounts[size_t(c - 1)].fill(0); });
}

void TScanData::RestoreCurves()
{
    RebuildCurvesOfSource([&] { RebuildCurves(); }, [&] { ComputeStandardKinds(); });
}

bool TScanData::IsNonVepMode() const
{
    return (m_raw->GetModeCode() & MfCode::OpTypeMask) != MfCode::VEP;
}

TColor TScanData::GetGroupColor(int N)
{
    static constexpr uint32_t kBase[8] = {0x008000, 0x0000FF, 0x008080, 0x0080FF,
                                          0x808000, 0x000080, 0xFFFF00, 0x800080};
    // The eight base colours repeat, each round 16 darker per colour byte and not below 0. Group 9
    // has n = 8 and turns 0x008000 into 0x007000. Numbers below 1 get the colour of group 1.
    const int n = std::max(N, 1) - 1;
    const uint32_t base = kBase[n % 8];
    const int darker = 16 * (n / 8);
    uint32_t colour = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int byte = std::max(int((base >> shift) & 0xFF) - darker, 0);
        colour |= uint32_t(byte) << shift;
    }
    return TColor(colour);
}

} // namespace perimetry
