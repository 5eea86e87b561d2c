#pragma once

#include "fullfield/model/spectra/spectrum_analysis.h"
#include "fullfield/model/step/test_set.h"

#include <cstdint>
#include <memory>

// One step of a sweep-acuity series: its pattern size in arc seconds, the first harmonic's
// amplitude and phase and the noise beside it.
struct TAcuityElement
{
    int PatternSecs;
    float Amplitude, Noise, Phase;
};

// Gives Step the stimulus code, the pattern, the amplitude and phase values and a five-line
// spectrum whose third line is the first harmonic, as a recorded steady-state step has them.
inline void FillAcuityStep(TTestSet &Step, const TAcuityElement &Element, int StimCode)
{
    Step.SetStimCode(uint8_t(StimCode));
    Step.PatternSecs = Element.PatternSecs;
    Step.CBMod = 1;
    Step.SetNumValues(2);
    Step.Value[0].VOp = 6;
    Step.Values[0][0] = Element.Amplitude;
    Step.Values[0][1] = Element.Phase;
    auto spectrum = std::make_unique<TSpecAnalyze>();
    spectrum->Magnitude = {0, Element.Noise, Element.Amplitude, Element.Noise, 0};
    spectrum->LineCount = 5;
    spectrum->H1Line = 3;
    Step.SetSpectrum(1, std::move(spectrum));
    Step.ValuesOutOfDate = false;
}
