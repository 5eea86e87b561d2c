#pragma once

// Four samples at a time for the loops that run over every sample of every sweep, which the
// compiler leaves scalar at our optimisation level. Each lane is the same IEEE operation as the
// scalar expression, so the results do not change. Vectors stay local to the loops: passed by
// value, the double ones would have no fixed calling convention without AVX.

#include <cstring>

using TFloatLanes = float __attribute__((vector_size(16)));
using TDoubleLanes = double __attribute__((vector_size(32)));
using TMaskLanes = int __attribute__((vector_size(16)));

constexpr int kLanes = 4;

inline TFloatLanes LoadLanes(const float *Values)
{
    TFloatLanes lanes;
    std::memcpy(&lanes, Values, sizeof lanes);
    return lanes;
}

inline void StoreLanes(float *Values, const TFloatLanes &Lanes)
{
    std::memcpy(Values, &Lanes, sizeof Lanes);
}
