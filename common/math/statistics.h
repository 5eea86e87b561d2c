#pragma once

// Statistics over sample arrays: regression line, median and correlation. Sample indices
// count from 1.

// The least-squares line y = slope * x + intercept through count points; both 0 for fewer
// than 2 points or x values without spread (|n Sxx - Sx^2| < 1e-20).
void LinearRegression(const float *x, const float *y, int count, float &slope, float &intercept);

// The median of values[index .. index + count - 1], and in medianIndex the sample it comes
// from. Count <= 1 gives sample index; count 2 the mean of both with index; an even count
// the mean of the two middle values with the sample of the lower one.
float FindMedian(const float *values, int index, int count, int &medianIndex);

// The magnitude of the Pearson correlation of x and y over samples start..end; 0 when
// start >= end or either curve is flat there.
float CorrelationCoef(const float *x, const float *y, int start, int end);
