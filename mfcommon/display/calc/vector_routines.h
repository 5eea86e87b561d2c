#pragma once

#include "mfcommon/display/calc/calc_types.h"

#include <cstdint>

// The vector routines of the calculation library. Indices count from 0; failures raise
// EBaseException with erInvalidParameter and a text that names the argument.

// Resolves StartIdx..EndIdx inside Low..High: an EndIdx of -1 means High; Clamp pulls both
// into Low..High. Then each must lie in Low..High and StartIdx must not exceed EndIdx.
void CheckIndexRange(int Low, int High, int &StartIdx, int &EndIdx, bool Clamp);
void CheckIndexRange(int High, int &StartIdx, int &EndIdx, bool Clamp);

// 2^e with e = floor(log2 |X|), plus one with StepUp, with the sign of X (100 gives 128 with
// StepUp). Worked out on the bits, so exact powers are never missed; X = 0 raises.
int64_t NextPowerOfTwo(bool StepUp, int64_t X);
// The same for any Base > 1 on a float X.
double NextPowerOfBase(double Base, bool StepUp, double X);

// Shell sort of V[0..High] with Knuth's gaps; equal elements keep their order.
void SortVector(TDblVector &V, int High);

// Smallest and largest value of V[StartIdx .. min(EndIdx, High)], first occurrences. Raises
// "GetExtremaInfo [start...end]" when EndIdx <= StartIdx or StartIdx >= High.
void GetExtremaInfo(const TDblVector &V, int High, int StartIdx, int EndIdx, TExtremaInfo &Info);
void GetExtremaInfo(const TDblVector &V, int High, TExtremaInfo &Info);

double MeanValue(const TDblVector &V, int High, int StartIdx, int EndIdx);
// Sorts V[0..High] in place.
double MedianValue(TDblVector &V, int High);

// Sab / sqrt(Saa * Sbb) over the range, the curves not centred: offsets count, so the factor
// compares whole shapes (-1..1); 0 when Sab is 0.
double CorrelationFactor(const TDblVector &A, const TDblVector &B, int StartIdx, int EndIdx);

// The number of vectors and their common length, both at most 65535.
void CheckVectors(const TMultipleDblVectors &Vectors, uint16_t &Count, uint16_t &Length);

// Sample-wise median and mean of a set of vectors of one length.
void MedianCurve(const TMultipleDblVectors &Vectors, TDblVector &Result);
void MeanCurve(const TMultipleDblVectors &Vectors, TDblVector &Result);

// Drops the curve that correlates worst with the median of the rest until every remaining one
// correlates better than CorrelationFactor (0 is taken as 1), MinCount of them are left (0: no
// limit) or one is. Result is the mean of the remaining curves (a copy of the last one), and
// Indices their input positions in input order.
void BestOfCurve(const TMultipleDblVectors &Vectors, int MinCount, TIntVector &Indices, double CorrelationFactor,
                 TDblVector &Result);
