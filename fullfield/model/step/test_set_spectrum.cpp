// The spectral values of a step: harmonic frequencies, magnitudes, ratios and phases.

#include "fullfield/model/step/test_set.h"

#include "fullfield/model/spectra/spectrum_analysis.h"

namespace {
// Looks up one spectral quantity of a channel by operation number. ComputeValue passes its own
// operation code straight in, so these numbers must match TValueOp's range from kFirstSpectral to
// kLastSpectral. Mode matters just for the phases.
enum TSpectralOp {
    kH1Frequency = 5,
    kH1Magnitude = 6,
    kH2Magnitude = 7,
    kH2Ratio = 8,
    kH3Magnitude = 9,
    kH3Ratio = 10,
    kH1Phase = 11,
    kH2Phase = 12,
    kH3Phase = 13,
};

constexpr float kSmallestFirstHarmonic = 1e-20f;

// A vanishing first harmonic gives 0 instead of a division by zero or a huge quotient; magnitudes
// 2 and 4 give 0.5.
float Ratio(float Harmonic, float First)
{
    return First < kSmallestFirstHarmonic ? 0.0f : Harmonic / First;
}
} // namespace

float TTestSet::GetSpectrumValue(int C, int Operation, int Mode) const
{
    const TSpecAnalyze *spectrum = Spectrum(C);
    // A channel without a spectrum reads as 0, the same as an unknown operation.
    if (!spectrum) return 0;
    switch (Operation) {
    case kH1Frequency: return spectrum->GetBinFrequency(spectrum->H1Line);
    case kH1Magnitude: return spectrum->H1Magnitude;
    case kH2Magnitude: return spectrum->H2Magnitude;
    case kH2Ratio: return Ratio(spectrum->H2Magnitude, spectrum->H1Magnitude);
    case kH3Magnitude: return spectrum->H3Magnitude;
    case kH3Ratio: return Ratio(spectrum->H3Magnitude, spectrum->H1Magnitude);
    case kH1Phase: return spectrum->GetPhase(spectrum->H1Line, Mode);
    case kH2Phase: return spectrum->GetPhase(spectrum->H2Line, Mode);
    case kH3Phase: return spectrum->GetPhase(spectrum->H3Line, Mode);
    default: return 0;
    }
}
