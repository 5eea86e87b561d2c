#pragma once

#include <QString>

// Applies the named filters of dsp_filt.ini to curves in place, or opens the signal-processing
// form on them so that the operator can define filters. GUI thread only: the taps and the
// form are process-wide.

// Count samples per curve, SampleRate in Hz. An empty FilterName means "DSP", an empty
// CurveName "Curve ". Returns 1 when the curves were filtered, 0 otherwise: always 0 when
// Interactive, and 0 without a box when the filter cannot be set up for these curves (no
// curves, no sample rate, values outside the set-up ranges, a design that does not fit the
// sample rate). The decimal separator is "." during the call. Library errors raise Exception
// "NSP-Error: ..."; curves filtered before stay filtered.
int RunDspFilter(float *const *Curves, int NCurves, int Count, const QString &CurveName, float SampleRate, bool Cyclic,
                 const QString &FilterName, bool Interactive);
// RunDspFilter with one curve, not cyclic.
int RunDspFilterOnCurve(float *Curve, int Count, const QString &CurveName, float SampleRate, const QString &FilterName,
                        bool Interactive);

// Sets up the filter with Count taps (0 or less: no filter). Exception "NSP-Error: ..." for
// taps that are not numbers; no filter is set then.
void SetFirTaps(int Count, const double *Taps);
// Number of taps last set; 0 or less means no filter.
int FirTapCount();
// Filters one curve of Count samples in place with the taps last set; nothing without taps or
// samples. The curve is extended by h = taps div 2 samples before and taps - h after (copies of
// the end samples, or the curve continued cyclically), and output sample k is element 2h + k
// of the filtered block, so an odd symmetric filter has no delay.
void FirFilterCurve(int Count, float *Data, bool Cyclic);

// True when the operator saved or deleted a filter during the last interactive call.
bool DspFiltersChanged();
// The filter in effect at the end of the last call.
QString LastDspFilterName();

class TfmDspProz;
// The form of the interactive calls, created by the first one and kept; nullptr before.
TfmDspProz *DspFilterForm();
