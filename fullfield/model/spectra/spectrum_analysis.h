#pragma once

#include <vector>

class TDSXFastFourier;

// The spectrum of the steady-state response of one channel of a step: the curve cut to a
// power-of-two number of whole stimulus periods, resampled to a power-of-two length when
// needed, transformed, and described per line by magnitude and phase, with the largest line
// and the lines of the first three harmonics. Created on demand by the examination record;
// the step owns it.
class TSpecAnalyze
{
public:
    TSpecAnalyze() = default;
    TSpecAnalyze(const TSpecAnalyze &) = delete;
    TSpecAnalyze &operator=(const TSpecAnalyze &) = delete;

    // Points samples Interval seconds apart, stimulus Period seconds; with Restrict only the
    // lines from F1 to F2 Hz are kept. False, and not valid, when the sweep cannot be analysed.
    bool Setup(TDSXFastFourier *AFFT, int APoints, float AInterval, float APeriod, bool Restrict, float F1, float F2);
    // Curve holds at least the set-up point count; nullptr transforms zeros.
    void Analyze(const float *Curve);

    // Line n counts from 1.
    float GetBinFrequency(int N) const;
    float GetBinPeriod(int N) const;
    // Mode 0 radians, 1 degrees, 2 seconds; 0 for n < 2 or beyond the lines.
    float GetPhase(int N, int Mode) const;
    float GetResponseSNR() const;
    // Of the resampled curve; 1 when not valid.
    float GetSampleInterval() const;
    float GetTimeSpan() const;

    TDSXFastFourier *FFT = nullptr; // not owned
    const float *Input = nullptr;   // the curve transformed: the caller's or ResampleBuf
    std::vector<float> ResampleBuf; // empty when the curve is used as it stands
    bool Valid = false;
    float Interval = 0; // seconds
    int Points = 0;
    float Period = 0; // seconds
    int Periods = 0;
    float Samples = 0;
    int FFTLength = 0;
    float Resolution = 0; // Hz
    float StartFrequency = 0;
    int FirstLine = 0; // transform outputs kept, from 0
    int LastLine = 0;
    int LineCount = 0;
    float DC = 0;
    // Line n at index n-1.
    std::vector<float> Magnitude;
    std::vector<float> Phase; // radians, 0..2 pi
    float MaxMagnitude = 0;
    int MaxLine = 0;
    float H1Magnitude = 0;
    int H1Line = 0;
    float H2Magnitude = 0;
    int H2Line = 0;
    float H3Magnitude = 0;
    int H3Line = 0;

private:
    void Resample(const float *Curve);
};
