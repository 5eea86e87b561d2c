#pragma once

#include <QString>

#include <cstdint>

// The steps of a filter batch on Count curves of Length 32-bit floats; a missing curve
// (nullptr) is passed over.

// One filter on every curve in place: code 1..3 smooths with SmoothWidth once to three times,
// 4 subtracts a moving average of PeriodLength, 5 the mean, 6 runs the DSP filter named
// after the first ":" of FilterName directly at SampleRate; other codes do nothing.
void ApplyFilter(float *const *Curves, int Count, int Length, float SampleRate, int PeriodLength, int SmoothWidth,
                 const QString &FilterName, uint8_t FilterCode);

// The result curve of ResultCode into Out (Length samples); returns the number of curves used.
// Best-of raises EDivByZero at a SampleRate of 0 and passes the calculation library's errors
// on; it reports the curves kept.
int ComputeBatchResult(const float *const *Curves, float *Out, int Count, int Length, int SmoothWidth, int PeriodLength,
                       float SampleRate, uint8_t ResultCode);
