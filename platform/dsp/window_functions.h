#pragma once

#include <vector>

// The window functions of the spectrum and of the FIR design, numbered as the spectrum's
// window menu lists them.
enum class TWindowKind {
    Rectangular = 0,
    Hanning = 1,
    Hamming = 2,
    FlatTop = 3,
    Bartlet = 4,
    Blackman = 5,
    BlackmanHarris = 6,
    BlackmanExact = 7,
    CosineTappered = 8,
    Kaiser = 9,
    Chebyshev = 10,
    Exponent = 11,
};
constexpr int WindowKindCount = 12;

// Shape parameters of the windows that have one.
struct TWindowParams
{
    // Side-lobe level of the Chebyshev window, and of the Kaiser window unless KaiserBeta is set.
    double SideLobeDb = 40;
    // Kaiser shape; below 0 it follows from SideLobeDb.
    double KaiserBeta = -1;
    // Share of the length in the two cosine tapers of the cosine-tapered window.
    double TaperFraction = 0.2;
    // Value of the exponential window at its last sample (first sample 1).
    double ExponentFinal = 0.1;
};

// Count samples of the window. Symmetric windows (w[i] == w[count-1-i]) serve filter design;
// periodic ones (the symmetric window of count + 1 samples without its last) serve spectra.
// Raises EDspError for a count below 1 or a kind outside the list.
std::vector<double> MakeWindow(TWindowKind kind, int count, bool symmetric, const TWindowParams &params = {});

// Modified Bessel function of the first kind, order 0.
double BesselI0(double x);
// Kaiser beta that gives a FIR design with this stop-band attenuation (Kaiser's design formula).
double KaiserBetaForAttenuation(double attenuationDb);
// Kaiser beta whose window has side lobes this far below its main lobe.
double KaiserBetaForSideLobes(double sideLobeDb);
