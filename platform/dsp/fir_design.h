#pragma once

#include <vector>

// Linear-phase FIR design by the Kaiser window method, always with an odd length (type I, so
// low-, high- and band-passes all have an exact centre tap and a delay of (length - 1) / 2).

enum class TFirKind { LowPass, HighPass, BandPass };

// Band edges in Hz. A low-pass uses PassHigh < StopHigh, a high-pass StopLow < PassLow, a
// band-pass StopLow < PassLow <= PassHigh < StopHigh (a pass band of one frequency is allowed).
struct TFirBands
{
    TFirKind Kind = TFirKind::LowPass;
    double StopLow = 0;
    double PassLow = 0;
    double PassHigh = 0;
    double StopHigh = 0;
    double SampleRate = 0;
};

// The largest deviation from 1 in the pass band, and the stop-band attenuation in dB.
struct TFirTolerance
{
    double Ripple = 0.01;
    double AttenuationDb = 40;
};

struct TFirDesign
{
    std::vector<double> Taps;
    double Beta = 0;
    TFirTolerance Measured; // of these taps against their bands
};

// Longer filters are refused: they would take seconds per curve and mean transitions far
// narrower than any recording needs.
constexpr int MaxFirLength = 16383;

// Kaiser's length estimate for the attenuation and the narrowest transition, made odd.
int KaiserFirLength(double attenuationDb, double transitionHz, double sampleRate);

// Designs every filter of the bank with one common odd length, the shortest at which each
// design, measured on its frequency response, meets the tolerance (searched from Kaiser's
// estimate, assuming longer filters comply better); so a weighted sum of the designs is again
// linear phase. Raises EDspError for edges that do not fit below the Nyquist frequency or a
// length beyond MaxFirLength.
std::vector<TFirDesign> DesignKaiserFirBank(const std::vector<TFirBands> &bank, const TFirTolerance &tolerance = {});
TFirDesign DesignKaiserFir(const TFirBands &bands, const TFirTolerance &tolerance = {});

// Ripple and attenuation of taps against their bands, measured on a dense grid of the frequency
// response (at least 16 points per sample rate / length) and at the band edges.
TFirTolerance MeasureFirResponse(const std::vector<double> &taps, const TFirBands &bands);
// |H(f)| at each frequency (Hz).
std::vector<double> FirAmplitudeAt(const std::vector<double> &taps, const std::vector<double> &frequencies,
                                   double sampleRate);
