#pragma once

#include <vector>

// Causal convolution with a zero initial state: out[m] = sum over j <= m of taps[j] in[m - j],
// for m = 0 .. count - 1. Long filters on long blocks go through the FFT; the result is the
// same up to rounding.
void FirConvolve(const double *taps, int tapCount, const double *in, double *out, int count);

// A FIR filter with its delay line, so that consecutive blocks filter as one stream.
class TFirFilter
{
public:
    // Copies the taps and zeroes the delay line. Raises EDspError for a count below 1, missing
    // taps or taps that are not finite numbers; the filter is then empty.
    void SetTaps(const double *taps, int count);
    void Clear();
    int TapCount() const { return int(m_taps.size()); }
    const std::vector<double> &Taps() const { return m_taps; }
    // Filters count samples (in and out may be the same block); EDspError without taps.
    void Filter(const double *in, double *out, int count);

private:
    std::vector<double> m_taps;
    std::vector<double> m_delay; // the last TapCount() - 1 inputs, oldest first
};
