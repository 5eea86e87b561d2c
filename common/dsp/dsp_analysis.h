#pragma once

#include "platform/dsp/frequency_analysis.h"

#include <QString>
#include <algorithm>
#include <vector>

// The computations behind the signal-processing form's displays, without widgets.

// Amplitude and phase of one frequency: cycles whole or partial periods over n values.
struct TSingleFreq
{
    double Amplitude = 0;
    double Phase = 0; // radians, of a sine: A sin(2 pi cycles i / n + Phase)
};
// S = sum sin(w i) v[i], C = sum cos(w i) v[i] with w = 2 pi cycles / n; amplitude
// hypot(2S/n, 2C/n); the phase from the partial sums after the last whole cycle, 0 when
// cycles is not positive.
TSingleFreq SingleFreqDFT(const double *values, int n, double cycles);
// The angle of the point (s, c): pi/2 or -pi/2 for s = 0, 0 for the origin.
double PhaseAngle(double s, double c);
// 90 - x brought into -180..180 (degrees).
double WrapPhase(double x);

struct TDftResult
{
    std::vector<TSpectrumPeak> Points; // from..to in steps of (to - from) / steps, both ends included
    std::vector<TSpectrumPeak> Peaks;  // largest first, at most maxPeaks
};
// The stepped single-frequency DFT; a point larger than the next and not smaller than the
// previous one is a peak.
TDftResult ExecDFT(const double *values, int n, double sampleRate, double from, double to, int steps, int maxPeaks);

// The number in front of the last character of the repeat text ("10x" gives 10), 1 when it is
// none.
int RepeatFactor(const QString &text);
// The zoom bar's maximum for this many available samples.
int ZoomMaximum(int available);
// 2^(zoomMax - zoomPosition + 6), at most the available samples.
int DataWindowLength(int zoomMax, int zoomPosition, int available);
// N samples of the curve times unitFactor from the 1-based sample min(available - N + 1,
// movePosition), wrapping after the curve's own count.
std::vector<double> BuildDataWindow(const float *curve, int count, int available, int n, int movePosition,
                                    double unitFactor);
// The largest power of two up to 4096 that fits in n (0 for n < 1).
int SpectrumLength(int n);

// The count samples of data with before samples ahead and after samples behind them: copies
// of the end samples, or the data continued cyclically. Filtering this block and keeping its
// part from element 2 x (taps div 2) on (FilteredWindow) leaves an odd symmetric filter
// without delay.
template <typename T> std::vector<double> EndPaddedBlock(const T *data, int count, int before, int after, bool cyclic)
{
    std::vector<double> block;
    if (!data || count < 1) return block;
    block.resize(size_t(before) + size_t(count) + size_t(after));
    for (int i = 0; i < int(block.size()); ++i) {
        const int k = i - before; // the data sample at this element
        block[size_t(i)] = cyclic ? data[((k % count) + count) % count] : data[std::clamp(k, 0, count - 1)];
    }
    return block;
}

// The preview of a filter on a window: h = taps div 2 copies of the first sample, the window,
// h copies of the last, filtered; the block as filtered (window.size() + 2h values) of which the
// filtered window is the part from element 2h on. Without taps the block is the window.
std::vector<double> FilterPreviewBlock(const std::vector<double> &window, const std::vector<double> &taps);
std::vector<double> FilteredWindow(const std::vector<double> &block, int tapCount, int windowLength);
// Filters count samples in place: their EndPaddedBlock with h = tapCount div 2 before and
// tapCount - h after, convolved from a zero state, sample k taken from element 2h + k (so an
// odd symmetric filter has no delay). Nothing without taps or samples.
void FilterCurveInPlace(const double *taps, int tapCount, float *data, int count, bool cyclic);
