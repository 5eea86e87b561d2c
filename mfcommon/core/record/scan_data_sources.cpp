/*
 * Decides which data sources a mode offers and cuts the response curves for the chosen one out of
 * the raw buffers. SelectDataSource either fills the list or switches the source, and a switch
 * leads through RecalculateCurves to ExtractSegmentCurve for the recorded segments. The extraction
 * depends on the source list, the mode code, DataVersion and OldSokLayout, so these must be set
 * before it runs. The flicker average also needs the markers and the curve of group 1.
 */
#include "mfcommon/core/record/scan_data.h"

#include "common/math/array_ops.h"
#include "common/version/version_string.h"
#include "platform/delphi/exceptions.h"

#include <algorithm>

namespace {

constexpr uint32_t kLedNonLinearity = 0x4811;
// Second-order records before this version kept the difference of both halves, shifted by a
// frame, as their first source.
const char *const kSecondOrderSplitVersion = "3.11";

bool IsSecondOrder(uint32_t Code)
{
    return (Code & MfCode::KernelMask) >= MfCode::KernelSecond;
}

} // namespace

void TScanData::SelectDataSource(int Index)
{
    if (Index < 0) {
        const TMfMode &mode = m_raw->GetModeRecord();
        const uint32_t code = mode.Code;
        m_dataSources.clear();
        if (code == kLedNonLinearity)
            m_dataSources << QStringLiteral("1:1") << QStringLiteral("1:2");
        else if (IsSecondOrder(code))
            m_dataSources << QStringLiteral("SOK") << QStringLiteral("FOK") << QStringLiteral("SOR");
        else if (code & MfCode::Flicker) {
            m_dataSources << QStringLiteral("Raw");
            if (mode.RepCount >= 3) m_dataSources << QStringLiteral("Average");
        } else {
            m_dataSources << QStringLiteral("FOK");
        }
        // A source the new list does not hold would be read beyond it.
        if (m_dataSource >= m_dataSources.size()) m_dataSource = 0;
        return;
    }
    // Tested before the range, so asking for the source already selected never raises and costs no
    // new extraction.
    if (Index == m_dataSource) return;
    if (Index >= m_dataSources.size())
        throw ERangeError(QStringLiteral("Data Source Index out of range: %1").arg(Index));
    m_dataSource = Index;
    RecalculateCurves();
}

double TScanData::BaseFrequency() const
{
    const TMfMode &mode = m_raw->GetModeRecord();
    if (mode.Code & MfCode::Flicker) {
        // The length of one stimulus block in seconds: 2 frames of 16 samples at 0.001 s make
        // 0.032 s, which is 31.25 Hz. A period of 0 gives 0 instead of a division by zero.
        const double period = double(mode.StimBlockLen) * mode.SamplesPerFrame * double(m_raw->GetSamplePeriod());
        return period > 0 ? 1 / period : 0;
    }
    return (mode.Code & MfCode::VEP) ? 6.0 : 30.0;
}

void TScanData::RecalculateCurves()
{
    RebuildCurvesOfSource([&] { RecomputeSegments(); }, [&] { ComputeDefaultKinds(); });
}

void TScanData::RecomputeSegments()
{
    // Extraction discards earlier processing.
    ForRecordedSegments([&](int c, int s) { ExtractSegmentCurve(c, s); },
                        [&](int c) { ProcessingCounters[size_t(c - 1)].fill(0); });
}

void TScanData::ExtractSegmentCurve(int Channel, int Segment)
{
    TScanResult &record = CombRecord(Channel, Segment);
    const int length = m_raw->GetPlotLen();
    CurrentLength = length;
    const std::vector<float> &raw = m_raw->GetSelectedTakeData()[size_t(Channel - 1)][size_t(Segment - 1)];
    // Without raw samples the old curve stays as it is, and the channel is still marked dirty.
    if (raw.empty()) {
        MarkChannelDirty(Channel);
        return;
    }
    if (int(record.Curve.size()) != length) record.ResizeCurve(length);
    float *x = record.Curve.data();
    const int n = length;
    // Samples from 1; a buffer shorter than the source needs reads 0 beyond its end.
    auto R = [&raw](int i) { return i >= 1 && i <= int(raw.size()) ? raw[size_t(i - 1)] : 0.0f; };
    auto copyFrom = [&](int offset) {
        for (int i = 1; i <= n; ++i)
            x[i - 1] = R(offset + i);
    };
    // The second half minus the first: with n = 100, sample 1 becomes R(101) - R(1).
    auto halvesDifference = [&] {
        for (int i = 1; i <= n; ++i)
            x[i - 1] = R(n + i) - R(i);
    };
    const uint32_t code = m_raw->GetModeCode();
    const int source = m_dataSource;
    // One frame, at most all but one sample.
    const int frame = std::clamp(m_raw->GetSamplesPerFrame(), 0, std::max(n - 1, 0));

    if (m_dataSources.size() == 1) {
        copyFrom(0);
    } else if (OldSokLayout) {
        if (source == 0)
            copyFrom(0);
        else if (source == 1)
            copyFrom(n);
        else
            halvesDifference();
    } else if (IsSecondOrder(code)) {
        if (source == 1) {
            copyFrom(n);
        } else if (CompareVersions(DataVersion, QString::fromLatin1(kSecondOrderSplitVersion)) == -1) {
            // With n = 100 and a frame of 10, sample 1 becomes R(111) - R(11). Source 2 then
            // subtracts this shifted difference from the second half.
            halvesDifference();
            ShiftArrayLeft(x, n, frame);
            if (source == 2)
                for (int i = 1; i <= n; ++i)
                    x[i - 1] = R(n + i) - x[i - 1];
        } else if (source == 0) {
            copyFrom(0);
        } else {
            halvesDifference();
            // The last frame is held at the sample before it: with n = 100 and a frame of 10,
            // samples 91 to 100 repeat sample 90.
            for (int i = n - frame + 1; i <= n; ++i)
                x[i - 1] = x[n - frame - 1];
        }
    } else if (code == kLedNonLinearity) {
        copyFrom(source == 0 ? 0 : n);
    } else if ((code & MfCode::Flicker) && source == 1) {
        if (!ExtractFlickerAverage(Channel, record.Curve, raw)) return;
    } else {
        copyFrom(0);
    }
    MarkChannelDirty(Channel);
}

bool TScanData::ExtractFlickerAverage(int Channel, std::span<float> Curve, const std::vector<float> &Raw)
{
    // Zeroed first, so each failing return below leaves a flat curve.
    std::fill(Curve.begin(), Curve.end(), 0.0f);
    const int n = int(Curve.size());
    const TScanResult &all = m_results.Groups[size_t(Channel - 1)][size_t(ScanGroup::All - 1)];
    const int a = all.Markers[1].Position; // N1
    const int b = all.Markers[2].Position; // P1
    const int d = 2 * (b - a);
    // Needs P1 behind N1 and room for at least two estimated periods after N1; otherwise no period
    // can be measured.
    if (d < 1 || a < 1 || (n - a) / d < 2) return false;
    // The next P1 is the largest sample of the half period after the next N1.
    const int first = a + d;
    const int last = std::min(first + d - 1, int(all.Curve.size()));
    int j = 1;
    for (int i = first + 1; i <= last; ++i)
        if (all.Curve[size_t(i - 1)] > all.Curve[size_t(first + j - 2)]) j = i - first + 1;
    // The distance between the two P1 peaks. With a = 20, b = 35 and d = 30 the search starts at
    // 50; a peak at sample 66 gives j = 17 and a period of 31, which is 66 - 35.
    const int period = a + d + j - b - 1;
    if (period < 1) return false;
    const int count = (n - a) / period;
    if (count < 1) return false;
    // The longest stretch for which the last repetition still ends within the data. With n = 400,
    // a = 20 and period 31, count is 12 and width 8 + 20 + 31 = 59, and the last sample read is 11
    // * 31 + 59 = 400.
    const int width = std::min((n - a) % period + a + period, n);
    auto R = [&Raw](int i) { return i >= 1 && i <= int(Raw.size()) ? double(Raw[size_t(i - 1)]) : 0.0; };
    for (int i = 1; i <= width; ++i) {
        double sum = 0;
        for (int k = 0; k < count; ++k)
            sum += R(k * period + i);
        Curve[size_t(i - 1)] = float(sum / count);
    }
    // The rest repeats the averaged stretch from its start: with a width of 59, sample 60 equals
    // sample 1.
    for (int i = width + 1; i <= n; ++i)
        Curve[size_t(i - 1)] = Curve[size_t((i - width - 1) % width)];
    return true;
}
