/*
 * Estimates the spatial frequency at which the response vanishes and derives an acuity from it.
 * SetRecord sizes the arrays; Calculate then collects one element per step, sorts the elements by
 * spatial frequency and fits a line through the falling part, whose zero crossing becomes Limit.
 * One of two fits is used, chosen by IsFreiburgMode, which also selects the factor for the
 * conversion to acuity. Step and element numbers are 1-based, while the vectors are indexed from
 * 0.
 */
#include "fullfield/model/acuity/acuity.h"

#include "common/config/general_data.h"
#include "common/ini/ext_inifile.h"
#include "common/math/statistics.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/spectra/spectrum_analysis.h"
#include "fullfield/model/step/test_set.h"

#include <algorithm>
#include <cmath>
#include <numeric>

void TAcuity::SetRecord(TPortData *ARecord)
{
    Record = ARecord;
    const int steps = Record ? Record->GetStepCount() : 0;
    // An equal step count keeps the arrays and their old contents, which the next Calculate
    // overwrites.
    if (steps == Count) return;
    FreeArrays();
    for (std::vector<float> *array : {&Amplitude, &Noise, &Phase, &SF, &LogSF})
        array->assign(size_t(steps), 0.0f);
    Count = steps;
}

void TAcuity::FreeArrays()
{
    for (std::vector<float> *array : {&Amplitude, &Noise, &Phase, &SF, &LogSF})
        array->clear();
    Count = 0;
}

// Also ends manual mode, so the next Calculate copies its fit here again.
void TAcuity::ResetManualFit()
{
    Manual = false;
    ManualLimit = Limit;
    ManualIntercept = Intercept;
}

namespace {
constexpr int kMaxAcuitySteps = 16;
// Noise up to this size counts as zero, which keeps it out of the divisions, and a slope below it
// counts as flat.
constexpr float kTiny = 1e-12f;
constexpr float kFreiburgSignificance = 2.82f;
constexpr float kLinearSignificance = 2.0f;
constexpr int kH1MagnitudeOp = 6;
const QString kOkulat = QStringLiteral("Okulat");
constexpr double kDefaultFactor = 30;
constexpr double kDefaultFactorFVEP = 17.6;
constexpr float kNoLogMAR = -1000;
} // namespace

// The stimulus code of the first step only supplies the default; a Freiburg entry in the ini file
// decides over it.
bool TAcuity::IsFreiburgMode() const
{
    const TTestSet *first = Record ? Record->GetStep(1) : nullptr;
    const bool pattern = first && (first->StimCode() == 3 || first->StimCode() == 4);
    const TExtInifile *ini = GeneralData().ProgIni;
    return ini ? ini->ReadBool(kOkulat, QStringLiteral("Freiburg"), pattern) : pattern;
}

// Divides by the frequency that stands for acuity 1.0. With the default factor of 30, 15 cycles
// per degree give 0.5.
float TAcuity::SpatialFrequencyToDecimalAcuity(float Sf) const
{
    const bool freiburg = IsFreiburgMode();
    const QString key = freiburg ? QStringLiteral("Factor_FVEP") : QStringLiteral("Factor");
    const double fallback = freiburg ? kDefaultFactorFVEP : kDefaultFactor;
    TExtInifile *ini = GeneralData().ProgIni;
    const double factor = ini ? ini->ReadOrAddFloat(kOkulat, key, fallback) : fallback;
    return float(Sf / factor);
}

float TAcuity::SpatialFrequencyToLogMAR(float Sf) const
{
    // Also keeps zero and negative frequencies away from the division and the logarithm. Above it,
    // 15 cycles per degree at factor 30 give log10(1 / 0.5), about 0.3.
    if (Sf <= 1) return kNoLogMAR;
    return float(std::log10(1.0 / SpatialFrequencyToDecimalAcuity(Sf)));
}

float TAcuity::GetLogMaxSpatialFrequency() const
{
    return MaxSF > 0 ? float(std::log10(MaxSF)) : 0.0f;
}

int TAcuity::ElementCount() const
{
    return Record ? std::min({Record->GetStepCount(), kMaxAcuitySteps, Count}) : 0;
}

void TAcuity::CollectStep(int I)
{
    const size_t i = size_t(I - 1);
    Amplitude[i] = 0;
    Phase[i] = 0;
    Noise[i] = 0;
    SF[i] = 1;
    LogSF[i] = 0;
    TTestSet *step = Record->GetStep(I);
    if (!step) return;
    // Has to happen before the values are read below.
    if (step->ValuesOutOfDate) step->RecalcValues();
    const TSpecAnalyze *spectrum = step->Spectrum(1);
    if (!spectrum) return;
    const int line = step->Value[0].VOp == kH1MagnitudeOp ? spectrum->H1Line : spectrum->H2Line;
    Amplitude[i] = step->GetValue(1, 1);
    const float phase = step->GetValue(1, 2);
    // Moves the upper half circle below zero: 270 becomes -90.
    Phase[i] = phase > 180 ? phase - 360 : phase;
    // The noise is the mean of the two lines beside the response line, 0.4 and 0.6 giving 0.5. At
    // either end of the spectrum the only neighbour is taken alone.
    const int lines = std::min(spectrum->LineCount, int(spectrum->Magnitude.size()));
    const auto magnitude = [spectrum](int L) { return spectrum->Magnitude[size_t(L - 1)]; };
    if (line < 1 || line > lines)
        Noise[i] = 0;
    else if (line == 1)
        Noise[i] = lines >= 2 ? magnitude(2) : 0.0f;
    else if (line == lines)
        Noise[i] = magnitude(line - 1);
    else
        Noise[i] = (magnitude(line - 1) + magnitude(line + 1)) / 2;
    SF[i] = step->GetSpatialFrequency();
    MaxSF = std::max(MaxSF, SF[i]);
}

// Sorts an index list and applies it to each array, so the values of one step stay together. Equal
// frequencies keep their step order. Afterwards an element number is no longer a step number.
void TAcuity::SortBySpatialFrequency(int N)
{
    std::vector<int> order(static_cast<size_t>(N));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [this](int A, int B) { return SF[size_t(A)] < SF[size_t(B)]; });
    for (std::vector<float> *array : {&Amplitude, &Noise, &Phase, &SF}) {
        std::vector<float> sorted(static_cast<size_t>(N));
        for (int k = 0; k < N; ++k)
            sorted[size_t(k)] = (*array)[size_t(order[size_t(k)])];
        std::copy(sorted.begin(), sorted.end(), array->begin());
    }
    for (int k = 0; k < N; ++k)
        LogSF[size_t(k)] = SF[size_t(k)] > 0 ? float(std::log10(SF[size_t(k)])) : 0.0f;
}

// The line a + b*x is zero at x = -a / b: slope -2 and intercept 10 give 5. On the log scale x is
// an exponent, so a zero at 1 means a limit of 10.
void TAcuity::SetFit(float Slope, float FittedIntercept, bool LogScale)
{
    if (std::fabs(Slope) < kTiny) {
        Limit = 0;
        return;
    }
    const double zero = -double(FittedIntercept) / Slope;
    Limit = float(LogScale ? std::pow(10.0, zero) : zero);
    Intercept = FittedIntercept;
}

// Searches from the highest frequency down for the last significant response m, then fits from the
// peak before it to one point beyond it. Amplitudes 3, 8, 6, 4, 1 with noise 1 give m = 4, start 2
// and end 5, so four points.
void TAcuity::FitFreiburg(int N)
{
    const auto amplitude = [this](int I) { return Amplitude[size_t(I - 1)]; };
    int m = 0;
    for (int i = N; i >= 1 && m == 0; --i) {
        const float noise = Noise[size_t(i - 1)];
        if (noise > kTiny && amplitude(i) / noise >= kFreiburgSignificance) m = i;
    }
    // With m at 0 or 1 there is no lower frequency to start the falling line from.
    if (m < 2) {
        FitCount = 0;
        Limit = 0;
        return;
    }
    int start = m - 1;
    for (int s = m - 1; s >= 1 && amplitude(s) >= amplitude(s + 1); --s)
        start = s;
    const int end = std::min(m + 1, N);
    FitCount = end - start + 1;
    FitStart = start;
    if (FitCount < 2) {
        Limit = 0;
        return;
    }
    float slope = 0, intercept = 0;
    LinearRegression(&LogSF[size_t(FitStart - 1)], &Amplitude[size_t(FitStart - 1)], FitCount, slope, intercept);
    SetFit(slope, intercept, true);
}

// Starts at the largest amplitude, the first one if several are equal, and runs up to and
// including the first point below twice its noise.
void TAcuity::FitLinear(int N)
{
    FitStart = 1;
    for (int i = 2; i <= N; ++i)
        if (Amplitude[size_t(i - 1)] > Amplitude[size_t(FitStart - 1)]) FitStart = i;
    FitCount = 0;
    for (int i = FitStart; i <= N; ++i) {
        const float amplitude = Amplitude[size_t(i - 1)];
        const float noise = Noise[size_t(i - 1)];
        if (noise <= kTiny) {
            // Without noise no ratio exists: a point without amplitude ends the range and is left
            // out, any other counts.
            if (amplitude < kTiny) break;
            ++FitCount;
            continue;
        }
        ++FitCount;
        if (amplitude / noise < kLinearSignificance) break;
    }
    if (FitCount < 3) {
        Limit = 0;
        return;
    }
    float slope = 0, intercept = 0;
    LinearRegression(&SF[size_t(FitStart - 1)], &Amplitude[size_t(FitStart - 1)], FitCount, slope, intercept);
    SetFit(slope, intercept, false);
}

// MaxSF is cleared first because CollectStep only raises it, and the sort must precede the fits,
// which expect rising frequencies.
void TAcuity::Calculate()
{
    if (!Record) return;
    MaxSF = 0;
    const int n = ElementCount();
    for (int i = 1; i <= n; ++i)
        CollectStep(i);
    SortBySpatialFrequency(n);
    if (n < 1) {
        FitCount = 0;
        Limit = 0;
    } else if (IsFreiburgMode()) {
        FitFreiburg(n);
    } else {
        FitLinear(n);
    }
    // Limit 0 means no fit, and LogMAR is then left as it was.
    if (Limit != 0) LogMAR = SpatialFrequencyToLogMAR(Limit);
    if (!Manual) ResetManualFit();
}
