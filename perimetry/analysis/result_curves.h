#pragma once

// Small helpers of the result pages' curve plots and boards.

#include "common/plot/graph2d.h"
#include "mfcommon/display/fieldmap/comb_types.h"
#include "perimetry/controls/dart_types.h"

#include <algorithm>
#include <vector>

namespace perimetry {

// The members 1..Segments of a record's group as a board's selection.
inline TDartSegSet ToDartSet(const TCombSet &Set, int Segments)
{
    TDartSegSet out;
    for (int s = 1; s <= Segments; ++s)
        if (Set.Contains(s)) out.Include(s);
    return out;
}

// A curve shown in Row of a plot, padded with its last sample (or cut) to the sample count.
inline void SetRowCurve(TGraph2D &Plot, int Row, const std::vector<float> &Curve)
{
    const int n = Plot.SampleCount();
    std::vector<float> samples(size_t(n), Curve.empty() ? 0.0f : Curve.back());
    std::copy_n(Curve.begin(), std::min<size_t>(Curve.size(), size_t(n)), samples.begin());
    Plot.SetChanEnabled(Row, true);
    Plot.SetChanVisible(Row, true);
    Plot.SetValuesNoPaint(Row, 1, n, samples.data());
}

// A row hidden with its three marker tags.
inline void HideRow(TGraph2D &Plot, int Row)
{
    Plot.SetChanVisible(Row, false);
    Plot.SetChanEnabled(Row, false);
    for (int t = 4 * Row - 2; t <= 4 * Row; ++t)
        Plot.SetTagKind(t, 0);
}

} // namespace perimetry
