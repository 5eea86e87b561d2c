#pragma once

#include <cstdint>
#include <vector>

// Signal helpers on single curves of 32-bit samples: a FIR filter, single-frequency amplitude
// and phase, and a sine fit. Counts are in samples, phases in radians 0..2 pi.

// Sets up the filter that ApplyFirFilter uses (one for the whole program, GUI thread only).
// A count of 0 or less releases it. Taps that are not finite numbers raise Exception
// "NSP-Error: ..." and leave no filter.
void FirInit(const double *Taps, int TapCount);
// Filters the data in place with the taps of FirInit: the curve is extended by h = taps div 2
// samples before and taps - h after (copies of the end samples, or the curve continued when
// Circular), and sample k becomes element 2h + k of the filtered block, so an odd symmetric
// filter has no delay. Nothing happens without a filter.
void ApplyFirFilter(int Count, float *Data, bool Circular);

// Amplitude and phase of Frequency (Hz) in the data: the amplitude from all samples, the
// phase of A cos(2 pi f t - phase) from the samples up to the end of the last whole cycle
// (0 when that end lies beyond the data).
// A sample rate of 0 or less, or no data, gives 0 and 0; a negative frequency a phase of 0.
void SineComponent(const float *Data, int Count, double &Amplitude, double &Phase, double SampleRate, double Frequency);

// The cosines and sines that SineComponent weighs Count samples of Frequency at SampleRate
// with, for many curves of one length: SineComponent over a table gives the same values to
// the bit.
class TSineTable
{
public:
    void Build(int Count, double SampleRate, double Frequency);
    bool Fits(int Count, double SampleRate, double Frequency) const
    {
        return Count == m_count && SampleRate == m_rate && Frequency == m_frequency && m_built;
    }
    int Count() const { return m_count; }

private:
    friend void SineComponent(const float *Data, const TSineTable &Table, double &Amplitude, double &Phase);
    bool m_built = false;
    bool m_empty = true; // the arguments give 0 and 0
    int m_count = 0;
    double m_rate = 0;
    double m_frequency = 0;
    int64_t m_phaseAt = -1;
    std::vector<double> m_cos, m_sin;
};
// SineComponent of Table.Count() samples of Data.
void SineComponent(const float *Data, const TSineTable &Table, double &Amplitude, double &Phase);
// Amplitude and phase of the component with Cycles periods over the Count samples (a DFT
// term; Cycles need not be whole).
double SineAmplitudeAndPhase(const float *Data, int Count, double &Phase, double Cycles);
// Replaces the data by the sine of Frequency that SineComponent finds in it; nothing happens
// for a sample rate of 0 or less.
void SineFit(float *Data, int Count, double SampleRate, double Frequency);
