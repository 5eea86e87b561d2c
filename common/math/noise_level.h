#pragma once

#include <QString>

// A noise-level estimate from the first three harmonics of one period of n samples of two
// curves, as the text shown with the group values: one line, or three lines ended by CR LF.
QString NoiseLevelText(const float *curve1, const float *curve2, int n, bool oneLine);
