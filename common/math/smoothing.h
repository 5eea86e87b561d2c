#pragma once

// Moving-average smoothing, trend removal and tail flattening of sample arrays.

// Dst gets the moving average of src over an odd window of width | 1 samples centred on each
// sample; window parts beyond the array are left out of the mean, and the first and last
// samples are copied. With tol != 0 each mean is replaced by the mean of those window samples
// that lie within the band (1 -+ tol) times the window sample nearest the plain mean. With
// keepRange the result is stretched to the peak-to-peak and shifted to the minimum of src
// (unless it is flat). A count of at most width div 2 + 1 gives all zeros.
// src and dst must not overlap.
void SmoothMovingAverage(const float *src, int count, int width, float *dst, float tol, bool keepRange);

// values := SmoothMovingAverage(values) with tol 0, keeping the range.
void SmoothInPlace(float *values, int count, int width);

// Spikes replaced by their local median, for count > 10 only: in sample order, each value
// outside [(1 - tol) m, (1 + tol) m], m the median (FindMedian) of the up to 11 samples
// i - 5 .. i + 5 within the array, becomes m; later windows see the replaced values.
void MedianSpikeFilter(float *values, int count, float tol);

// Subtracts the range-keeping moving average from values; nothing when width > count div 2.
void RemoveTrend(float *values, int count, int width);

// Replaces the last n samples (the zero tail behind a marker) by the baseline before them
// plus the sample's deviation from its 21-sample local mean. Nothing when count < n or no
// sample precedes the tail.
void FlattenTail(float *values, int count, int n);
