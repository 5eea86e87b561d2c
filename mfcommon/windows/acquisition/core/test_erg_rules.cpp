/*
 * Works out the sample window for the base-wave analysis and the levels of an artificial test
 * signal.
 */
#include "mfcommon/windows/acquisition/core/test_erg_rules.h"

#include "common/convert/scale_steps.h"

#include <algorithm>

namespace mfwindows {

TBaseWaveWindow BaseWaveWindow(bool Flicker, int StepSamples, int S, float SamplePeriod, bool Harmonic)
{
    TBaseWaveWindow window{0, 0};
    if (Flicker && StepSamples > 0) {
        // With S = 1000 and StepSamples = 300 the window is 900 samples and 3 cycles, or 6 for the
        // harmonic. A curve shorter than one step gives 0 for both.
        const int a = S / StepSamples;
        window = {a * StepSamples, Harmonic ? 2 * a : a};
    } else {
        window = {SamplePeriod > 0 ? PointCount(SamplePeriod, 0.066f) : S, Harmonic ? 4 : 2};
    }
    window.N = std::min(window.N, S);
    return window;
}

TArtSignalLevels ArtSignalLevels(double Volts, int Segments, int Noise, int Needles, int NeedleScale, int Hum,
                                 int SoScale, bool SoEnabled)
{
    const double scale = double(Segments) * Volts;
    TArtSignalLevels levels;
    levels.Noise = Noise * 0.25 * scale;
    levels.SpikeProbability = Needles * 0.01;
    // The added 1 gives item 0 an amplitude of half the scale.
    levels.SpikeAmplitude = (NeedleScale + 1) * 0.5 * scale;
    levels.Hum = Hum * 0.05 * scale;
    levels.InteractScale = SoEnabled ? SoScale / 10.0 : 0.0;
    return levels;
}

} // namespace mfwindows
