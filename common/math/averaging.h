#pragma once

// The running average of sweeps, and the mean and median of a set of curves.

// Adds the sweep src with the given weight to dst, the average of avgs sweeps so far:
// avgs = 0 copies src; otherwise dst[i] = (avgs * dst[i] + weight * src[i]) / (avgs + weight).
// A missing array is logged with "AVG: SRC=..., DST=..., Weigth=..., Count=..., Avgs=..., idx=..."
// and raises Exception; a total weight of 0 leaves dst as it is.
void AccumulateAverage(const float *src, float *dst, int weight, int count, int avgs);

// True when the absolute sum of the first min(length, 10) samples exceeds 1e-12: a curve of
// zeros was never recorded. False for a missing curve.
bool IsCurvePresent(const float *curve, int length);

// Result := the mean of the present curves among curves[0 .. count-1] (missing ones, nullptr,
// are passed over), zeros when none is present. Returns the number of curves averaged.
int AverageCurves(const float *const *curves, float *result, int count, int length);

// Result := per sample the median of the present curves (the mean of the two middle values
// for an even number), zeros when none is present. Returns the number of curves used.
int MedianCurves(const float *const *curves, float *result, int count, int length);
