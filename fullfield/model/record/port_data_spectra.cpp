// The spectra of the steady-state curves of the current group.

#include "fullfield/model/record/port_data.h"

#include "fullfield/model/spectra/dsx_fast_fourier.h"
#include "fullfield/model/spectra/spectrum_analysis.h"
#include "fullfield/model/step/test_set.h"

#include <algorithm>

void TPortData::ComputeSpectra()
{
    if (!m_fft) m_fft = std::make_unique<TDSXFastFourier>();
    for (int n = 1; n <= GetGroupCurveCount(); ++n) {
        int channel = 0;
        TTestSet *step = nullptr;
        if (!GetCurve(n, channel, step) || !step) continue;
        const float *curve = step->Curve(channel);
        if (step->GetAverageCount(channel) == 0 || !curve || !step->IsSteadyState()) {
            step->SetSpectrum(channel, nullptr);
            continue;
        }
        // The limit stays changed on the step and is saved with its file, as it always was.
        const float rate = step->StimRate();
        step->FFTFreqHigh = std::clamp(step->FFTFreqHigh, 3.5f * rate, 4.0f * rate);
        TSpecAnalyze *spectrum = step->Spectrum(channel);
        if (!spectrum) {
            step->SetSpectrum(channel, std::make_unique<TSpecAnalyze>());
            spectrum = step->Spectrum(channel);
        }
        spectrum->Setup(m_fft.get(), step->SampleCount(), step->GetSampleInterval(), step->GetStimPeriod(), true, 0,
                        step->FFTFreqHigh);
        spectrum->Analyze(curve);
        step->SpectrumValid = true;
    }
}

bool TPortData::GetCurveSpectrum(int N, TSpecAnalyze *&Spectrum) const
{
    Spectrum = nullptr;
    int channel = 0;
    TTestSet *step = nullptr;
    if (!GetCurve(N, channel, step) || !step) return false;
    Spectrum = step->Spectrum(channel);
    // Setup sets the line count only when it succeeds, and a spectrum is made only to be set up.
    return Spectrum != nullptr && Spectrum->FFT != nullptr;
}
