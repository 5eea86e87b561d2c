#pragma once

#include "platform/dsp/window_functions.h"

#include <vector>

// A one-sided amplitude spectrum: bin k lies at k * BinHz. The amplitude is scaled by the
// window's coherent gain so that a sine of amplitude A shows A at its frequency; the phase
// (degrees) is that of a sine, so A sin(2 pi f t + phi) shows phi at f (t = 0 at sample 0).
struct TSpectrum
{
    double BinHz = 0;
    std::vector<double> Amplitude;
    std::vector<double> PhaseDeg;
};

struct TSpectrumPeak
{
    double Frequency = 0;
    double Amplitude = 0;
    double PhaseDeg = 0;
};

// Windows count samples, pads them with zeros to zeroPadding times the next power of two and
// transforms them. EDspError for count < 1, zeroPadding < 1 or a rate that is not positive.
TSpectrum AmplitudeSpectrum(const double *data, int count, double sampleRate, TWindowKind window, int zeroPadding,
                            const TWindowParams &params = {});

// The local maxima of the amplitude between fromHz and toHz, each placed by a parabola through
// its bin and the two neighbours, the largest first, at most maxPeaks of them.
std::vector<TSpectrumPeak> FindSpectrumPeaks(const TSpectrum &spectrum, int maxPeaks, double fromHz, double toHz);
