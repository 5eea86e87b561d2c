#pragma once

// Linear resampling of curves onto another number of samples or another time base.

// Stretches or squeezes a curve of srcLength samples (fractional: a length that is not whole
// reaches into sample Trunc(srcLength) + 1) onto count samples spaced evenly from the first
// source sample to position srcLength. Nothing when srcLength < 1 or count < 1.
void ResampleLinear(const float *src, float *dst, int count, float srcLength);

// Converts a curve of srcCount samples spanning srcDuration (first to last sample) to
// dstCount samples spanning dstDuration; destination samples beyond the end of the source
// are 0. A single sample on either side has no interval: dst is then filled with src[1].
void ResampleToTimeBase(const float *src, float *dst, int srcCount, float srcDuration, float dstDuration, int dstCount);
