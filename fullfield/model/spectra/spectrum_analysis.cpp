/*
 * Turns a steady-state curve into magnitudes and phases per frequency line and picks out the
 * harmonics of the stimulus. Setup fixes the window, the transform length and the kept lines, and
 * must succeed before Analyze does anything. Analyze resamples the curve if needed, runs it
 * through the borrowed FFT and fills the results that the getters read. It sets the FFT's callback
 * and length anew on each run, so one FFT can serve many spectra in turn.
 */
#include "fullfield/model/spectra/spectrum_analysis.h"

#include "fullfield/model/spectra/dsx_fast_fourier.h"

#include "common/math/numbers.h"
#include "platform/delphi/delphi_math.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
enum TPhaseMode { kRadians = 0, kDegrees = 1, kTime = 2 };

int LargestPowerOfTwoNotAbove(int N)
{
    // 13 gives 8. The result is never below 1, so Setup rejects a count of zero periods
    // beforehand.
    int p = 1;
    while (p * 2 <= N)
        p *= 2;
    return p;
}
} // namespace

bool TSpecAnalyze::Setup(TDSXFastFourier *AFFT, int APoints, float AInterval, float APeriod, bool Restrict, float F1,
                         float F2)
{
    // Cleared first, so that after a failed setup Analyze does nothing and GetPhase returns 0,
    // even if the arrays still hold earlier results.
    Valid = false;
    LineCount = 0;
    Periods = 0;
    FFT = AFFT;
    if (!FFT) return false;
    if (AInterval == 0 || APeriod == 0 || F1 < 0 || F2 < 1.0f) return false;
    // 1000 points at 0.001 s with a period of 0.03 s hold 33 whole periods, of which 32 are used;
    // they span 960 samples.
    const int whole = int(std::trunc(double(APoints) * AInterval / APeriod));
    if (whole < 1) return false;
    Periods = LargestPowerOfTwoNotAbove(whole);
    // Rounding to thousandths keeps a product such as 959.99999 from being cut to 959 below.
    Samples = float(double(Round(double(Periods) * APeriod / AInterval * 1000)) / 1000);
    // The smallest w with 2w >= the whole samples: a power of two of samples gives half of it.
    const int samples = int(std::trunc(Samples));
    // 960 samples give a length of 512, since 2 * 256 is still below 960 and 2 * 512 is not.
    int length = 1;
    while (2 * length < samples)
        length *= 2;
    FFTLength = length;
    if (FFTLength < 4) return false;
    // The window holds exactly Periods stimulus periods, so the stimulus frequency falls on
    // transform output number Periods and its harmonics on the multiples. In the example a line is
    // about 1.04 Hz wide.
    Resolution = float(1.0 / APeriod / Periods);
    if (Restrict) {
        // The limits may come in either order. In the example 0 to 35 Hz keeps outputs 0 to 33,
        // which is 34 lines.
        FirstLine = int(std::trunc(std::min(F1, F2) / Resolution));
        if (FirstLine >= FFTLength) return false;
        LastLine = std::min(int(std::trunc(std::max(F1, F2) / Resolution)), FFTLength - 1);
    } else {
        FirstLine = 0;
        LastLine = FFTLength - 1;
    }
    StartFrequency = FirstLine * Resolution;
    LineCount = LastLine - FirstLine + 1;
    Magnitude.assign(size_t(LineCount), 0.0f);
    Phase.assign(size_t(LineCount), 0.0f);
    // An empty ResampleBuf tells Analyze to use the curve as it stands.
    if (IsWithinRatio(float(FFTLength), Samples, 0.01f))
        ResampleBuf.clear();
    else
        ResampleBuf.assign(size_t(FFTLength), 0.0f);
    Interval = AInterval;
    Points = APoints;
    Period = APeriod;
    Valid = true;
    return true;
}

// Point k lies at source position 1 + k Samples / FFTLength (from 1), so the resampled curve
// keeps exactly the whole periods and the spacing GetSampleInterval states.
void TSpecAnalyze::Resample(const float *Curve)
{
    // With 960 samples on 512 points the step is 1.875, so point 2 lies at 3.75, three quarters of
    // the way from sample 3 to sample 4.
    const double step = double(Samples) / FFTLength;
    for (int k = 0; k < FFTLength; ++k) {
        const double position = k * step; // from 0
        const int i = int(position);
        // From the last sample on there is no right neighbour to interpolate with, so the last
        // sample is repeated.
        if (i >= Points - 1) {
            ResampleBuf[size_t(k)] = Points > 0 ? Curve[Points - 1] : 0.0f;
            continue;
        }
        const double fraction = position - i;
        ResampleBuf[size_t(k)] = float(Curve[i] + fraction * (double(Curve[i + 1]) - Curve[i]));
    }
}

void TSpecAnalyze::Analyze(const float *Curve)
{
    if (!Valid || !FFT) return;
    if (!ResampleBuf.empty() && Curve) {
        Resample(Curve);
        Input = ResampleBuf.data();
    } else {
        Input = Curve;
    }
    const float *input = Curve ? Input : nullptr;
    const int available = ResampleBuf.empty() ? Points : FFTLength;
    // Samples beyond those available read as 0, so a length above the point count cannot run past
    // the curve. The captured pointer must stay valid until Execute below has finished.
    FFT->OnGetData = [input, available](int Index, std::complex<double> &Value) {
        Value = {input && Index < available ? double(input[Index]) : 0.0, 0.0};
    };
    FFT->SetNumSamples(FFTLength);
    FFT->Execute();

    DC = float(std::abs(FFT->GetOutput(0)));
    for (int n = 1; n <= LineCount; ++n) {
        const std::complex<double> x = FFT->GetOutput(FirstLine + n - 1);
        Magnitude[size_t(n - 1)] = float(std::sqrt(x.real() * x.real() + x.imag() * x.imag()));
        Phase[size_t(n - 1)] = float(Angle0To2Pi(x.real(), x.imag()));
    }
    MaxMagnitude = 0;
    MaxLine = 0;
    for (int n = 1; n < LineCount; ++n)
        if (MaxLine == 0 || Magnitude[size_t(n - 1)] > MaxMagnitude) {
            MaxMagnitude = Magnitude[size_t(n - 1)];
            MaxLine = n;
        }
    const auto harmonic = [this](int H, float &HMagnitude, int &HLine) {
        const int line = H * Periods - FirstLine + 1;
        const bool inside = line >= 1 && line <= LineCount;
        HMagnitude = inside ? Magnitude[size_t(line - 1)] : 0.0f;
        HLine = inside ? line : 0;
    };
    harmonic(1, H1Magnitude, H1Line);
    harmonic(2, H2Magnitude, H2Line);
    harmonic(3, H3Magnitude, H3Line);
}

float TSpecAnalyze::GetBinFrequency(int N) const
{
    return (N - 1) * Resolution;
}

float TSpecAnalyze::GetBinPeriod(int N) const
{
    const float f = GetBinFrequency(N);
    return f == 0 ? f : 1.0f / f;
}

float TSpecAnalyze::GetPhase(int N, int Mode) const
{
    if (N < 2 || N > LineCount || N > int(Phase.size())) return 0;
    const double phase = Phase[size_t(N - 1)];
    switch (Mode) {
    case kDegrees: return float(phase * 180.0 / std::numbers::pi);
    // The phase as a share of the line's period: a quarter turn at a period of 0.04 s is 0.01 s.
    case kTime: return float(GetBinPeriod(N) * phase / (2 * std::numbers::pi));
    default: return float(phase);
    }
}

float TSpecAnalyze::GetResponseSNR() const
{
    // The first harmonic must not be the last line, because the line above it is read as noise.
    if (Magnitude.empty() || H1Line < 1 || H1Line >= LineCount) return 0;
    const float noise =
        H1Line == 1 ? Magnitude[size_t(H1Line)] : (Magnitude[size_t(H1Line - 2)] + Magnitude[size_t(H1Line)]) / 2;
    return noise > 0 ? Magnitude[size_t(H1Line - 1)] / noise : 0.0f;
}

float TSpecAnalyze::GetSampleInterval() const
{
    // The spacing after resampling: 0.001 s with 960 samples on 512 points becomes 0.001875 s.
    return Valid ? Interval * Samples / FFTLength : 1.0f;
}

float TSpecAnalyze::GetTimeSpan() const
{
    return Valid ? GetSampleInterval() * (FFTLength - 1) : 1.0f;
}
