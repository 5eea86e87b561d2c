#pragma once

// The mains tables of a scan recording, which the mains steps of both scan records fit to a
// curve: the two phases of the mains frequency and of its double over one curve.

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace ScanMains {

// Tables of Length samples: with a = 2 pi Periods i / Span for sample i from 0, the cosine and
// the sine of a, then of 2a; with SineFirst each sine comes before its cosine.
inline void FillTables(std::array<std::vector<float>, 4> &Tables, int Length, double Periods, double Span,
                       bool SineFirst)
{
    for (std::vector<float> &table : Tables)
        table.assign(size_t(Length), 0.0f);
    const size_t first = SineFirst ? 1 : 0, second = 1 - first;
    for (int i = 0; i < Length; ++i) {
        const double a = 2 * std::numbers::pi * Periods * i / Span;
        Tables[first][size_t(i)] = float(std::cos(a));
        Tables[second][size_t(i)] = float(std::sin(a));
        Tables[2 + first][size_t(i)] = float(std::cos(2 * a));
        Tables[2 + second][size_t(i)] = float(std::sin(2 * a));
    }
}

} // namespace ScanMains
