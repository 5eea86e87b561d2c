#pragma once

#include <vector>

// Subtracts Gain times the component of the curve along the cosine and sine tables (a mains
// notch): with C and S the sums of x(i) c(i) and x(i) s(i), x(i) - Gain (2C/n c(i) + 2S/n s(i)).
// Nothing happens when a table is shorter than the curve.
void RemoveMainsComponent(float *x, int n, const std::vector<float> &Cos, const std::vector<float> &Sin, float Gain);
