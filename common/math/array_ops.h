#pragma once

// Extrema and element-wise operations on sample arrays. An array is passed as its first
// value and a count; sample indices taken or returned count from 1.

// Sorts values ascending in place and moves indices along; stable (insertion sort), so equal
// values keep their order. Nothing for count < 2.
void SortWithIndex(float *values, int *indices, int count);

// The largest value, and in index its sample (the first when it occurs more than once); for
// count < 2 the first value and 1 (for count < 1, which holds no value, 0 and 1).
float FindMax(const float *values, int count, int &index);
// The smallest value and its sample, likewise.
float FindMin(const float *values, int count, int &index);
// Both extremes with the samples of their first occurrences.
void FindMinMax(const float *values, int count, float &min, float &max, int &minIndex, int &maxIndex);

// The arithmetic mean (summed in double); 0 for count < 1.
float MeanValue(const float *values, int count);

// Max - min; when min < 0 < max, twice the larger of -min and max.
float SignalRange(const float *values, int count);

// Subtracts the mean from every value.
void RemoveMean(float *values, int count);

// The RMS about the mean; removes the mean in place. 0 for count < 1, the value itself for
// count 1.
float AcRms(float *values, int count);

void NegateArray(float *values, int count);
// dst[i] += src[i]
void AddArray(const float *src, float *dst, int count);
void ScaleArray(float *values, int count, float factor);

// Moves every value n places towards the start and repeats the last value in the last n
// places; n is limited to count - 1.
void ShiftArrayLeft(float *values, int count, int n);
