#pragma once

#include <span>

// The VEP template: a weighted sum over three latency windows (62-78, 92-108 and 132-148 ms,
// weights -0.25, 1 and -0.75) after removing the mean of 42-188 ms, taken at shifts of the
// latency from -20 to +40 ms. It measures how much a curve looks like a pattern VEP. Only
// the first 2000 samples count.

// The score of the shift with the largest magnitude, with its sign (a later shift wins a tie);
// 0 when no shift fits into the data or the sample rate (Hz) is not usable.
double VepTemplateScore(const float *Data, int Count, double SampleRate);
// The same in a working buffer of the caller's, of at least kVepWorkSamples values, for callers
// that score many curves without allocating; a shorter buffer gives 0.
inline constexpr int kVepWorkSamples = 2000;
double VepTemplateScore(const float *Data, int Count, double SampleRate, std::span<double> Work);
// Replaces the data by the score curve: zero, with the score of every shift s at the sample of
// 100 ms + s. Scores that would fall behind the data are left out; nothing happens for a
// sample rate that is not usable.
void VepTemplateCurve(float *Data, int Count, double SampleRate);
