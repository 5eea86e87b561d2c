#pragma once

// The running average of sweeps.

// Adds the sweep src with the given weight to dst, the average of avgs sweeps so far:
// avgs = 0 copies src; otherwise dst[i] = (avgs * dst[i] + weight * src[i]) / (avgs + weight).
// A missing array raises Exception; a total weight of 0 leaves dst as it is.
void AccumulateAverage(const float *src, float *dst, int weight, int count, int avgs);
