#pragma once

#include <cmath>
#include <cstdint>

// Rounding as the original runtime did it: halves go to the even neighbour.
inline int64_t Round(double value)
{
    return static_cast<int64_t>(std::nearbyint(value)); // default FE_TONEAREST: ties to even
}

// Cuts towards zero.
inline int64_t Trunc(double value)
{
    return static_cast<int64_t>(std::trunc(value));
}
