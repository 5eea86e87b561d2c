#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// The vector types of the calculation library. Routines that change a caller's vector take
// it by reference.
using TStringArray = std::vector<QString>;
using TBoolArray = std::vector<bool>;
using TIntVector = std::vector<int32_t>;
using TDblVector = std::vector<double>;
using TMultipleDblVectors = std::vector<TDblVector>; // a set of curves

inline void ReleaseVector(TDblVector &v)
{
    TDblVector().swap(v);
}
inline void ReleaseVector(TIntVector &v)
{
    TIntVector().swap(v);
}
inline void ReleaseVectors(TMultipleDblVectors &v)
{
    TMultipleDblVectors().swap(v);
}

// Extremes of a range of a vector, with the indices of their first occurrences.
struct TExtremaInfo
{
    double MinValue = 0;
    double MaxValue = 0;
    int32_t MinIdx = 0;
    int32_t MaxIdx = 0;
};
