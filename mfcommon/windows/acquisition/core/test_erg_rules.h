#pragma once

namespace mfwindows {

// The window of the base-wave analysis: N samples holding k cycles of the wanted component.
struct TBaseWaveWindow
{
    int N;
    int Cycles;
};
// Flicker modes use whole m-steps of StepSamples; other modes 66 ms. Harmonic doubles k; N is
// at most the curve's S samples.
TBaseWaveWindow BaseWaveWindow(bool Flicker, int StepSamples, int S, float SamplePeriod, bool Harmonic);

// The artificial eye's levels from the voltage per segment and the five boxes' items.
struct TArtSignalLevels
{
    double Noise;
    double SpikeProbability;
    double SpikeAmplitude;
    double Hum;
    double InteractScale;
};
TArtSignalLevels ArtSignalLevels(double Volts, int Segments, int Noise, int Needles, int NeedleScale, int Hum,
                                 int SoScale, bool SoEnabled);

} // namespace mfwindows
