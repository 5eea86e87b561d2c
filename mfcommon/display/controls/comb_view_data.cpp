/*
 * Feeds a comb view with its input: values, curves, markers and colours per segment, plus
 * highlights, fixation and corner labels. The setters store the input and then note how much work
 * is due: m_needRecalc where the geometry needs its values again, m_bufferDirty where the picture
 * alone is stale. Segment and set numbers count from 1 while the tables count from 0, so CheckComb
 * and PlotSet guard the subtraction. Value, curve and marker tables appear on first use, sized by
 * the layout that m_resolution selects.
 */
#include "mfcommon/display/controls/comb_view.h"

#include "common/geometry/comb_layout.h"
#include "common/geometry/siro_comb.h"
#include "mfcommon/display/fieldmap/comb_sets.h"
#include "platform/delphi/exceptions.h"

#include <algorithm>

namespace {
const char *const IndexError = "Index außerhalb des gültigen Bereichs!";
const char *const MarkerError = "Markernummer außerhalb des gültigen Bereichs!";
} // namespace

// Valid numbers run from 1 to the segment count of the layout before interpolation. Anything else
// throws, which keeps the N - 1 index of the callers inside their tables.
void TCombView::CheckComb(int N) const
{
    if (N < 1 || N > CombLayouts[size_t(m_resolution)].Count) throw ERangeError(QString::fromUtf8(IndexError));
}

std::optional<TCombView::TPlotTable> &TCombView::PlotSet(int Set)
{
    // Callers use sets 1..6; another number is refused rather than read outside the tables.
    if (Set < 1 || Set > PlotSetCount) throw ERangeError(QString::fromUtf8(IndexError));
    return m_plots[size_t(Set - 1)];
}

void TCombView::SetCombValue(int N, float Value)
{
    CheckComb(N);
    const size_t Count = size_t(CombLayouts[size_t(m_resolution)].Count);
    // The first write creates a table of zeros for all segments, so a single value can be set
    // without a prior SetValues.
    if (!m_values) m_values.emplace(Count, 0.0f);
    if ((*m_values)[size_t(N - 1)] == Value) return;
    (*m_values)[size_t(N - 1)] = Value;
    // An interpolated geometry holds more segments than there are input values, so one new value
    // cannot simply be stored there and a recalculation is requested.
    if (m_interpoled) {
        m_needRecalc = true;
    } else {
        m_bufferDirty = true;
        // While a recalculation is already pending the geometry is left alone; otherwise the one
        // value is patched in directly and the recalculation is spared.
        if (m_comb && !m_needRecalc) m_comb->Values(N) = Value;
    }
    update();
}

float TCombView::GetCombValue(int N)
{
    CheckComb(N);
    return m_values ? (*m_values)[size_t(N - 1)] : 0.0f;
}

// Copies one float per segment of the current layout, so the source must hold at least that many.
// Null drops the table, after which GetCombValue answers 0 for each valid segment.
void TCombView::SetValues(const float *Values)
{
    m_values.reset();
    if (Values) m_values.emplace(Values, Values + CombLayouts[size_t(m_resolution)].Count);
    m_needRecalc = true;
    update();
}

// Does nothing unless the current layout has 241 segments, because the expanded table has exactly
// that size; the old values then stay in place.
void TCombView::ExpandValuesTo241(const float *Values)
{
    if (CombLayouts[size_t(m_resolution)].Count != 241) return;
    m_values.reset();
    if (Values) {
        m_values.emplace(241, 0.0f);
        ExpandDartValues(Values, m_values->data());
    }
    // Also without values: the geometry still holds the old ones.
    m_needRecalc = true;
    update();
}

void TCombView::SetCombPlot(int Set, int N, const float *Samples)
{
    CheckComb(N);
    auto &Table = PlotSet(Set);
    if (!Table) Table.emplace(size_t(CombLayouts[size_t(m_resolution)].Count));
    TCurve &Curve = (*Table)[size_t(N - 1)];
    if (!Samples) {
        Curve.reset();
    } else {
        // A curve that already exists is overwritten in its old buffer, which therefore must still
        // be m_plotCount samples long.
        if (!Curve) Curve = std::make_unique<float[]>(size_t(std::max(0, m_plotCount)));
        std::copy(Samples, Samples + std::max(0, m_plotCount), Curve.get());
    }
    if (m_interpoled)
        m_needRecalc = true;
    else
        m_bufferDirty = true;
    update();
}

// The result points into the view's own buffer, or is null if the set or the curve is missing. It
// must not be freed, and it dangles once SetPlots or a null SetCombPlot releases that curve.
float *TCombView::GetCombPlot(int Set, int N)
{
    CheckComb(N);
    const auto &Table = PlotSet(Set);
    if (!Table) return nullptr;
    return (*Table)[size_t(N - 1)].get();
}

void TCombView::SetPlots(int Set, const float *const *Curves)
{
    auto &Table = PlotSet(Set);
    // Old curves go first, so a null entry in Curves leaves its segment without a curve instead of
    // keeping the previous one.
    if (Table)
        for (TCurve &C : *Table)
            C.reset();
    if (!Curves) {
        Table.reset();
    } else {
        const size_t Count = size_t(CombLayouts[size_t(m_resolution)].Count);
        const size_t Samples = size_t(std::max(0, m_plotCount));
        if (!Table) Table.emplace(Count);
        for (size_t I = 0; I < Count; ++I) {
            if (!Curves[I]) continue;
            (*Table)[I] = std::make_unique<float[]>(Samples);
            std::copy(Curves[I], Curves[I] + Samples, (*Table)[I].get());
        }
    }
    m_needRecalc = true;
    update();
}

void TCombView::ClearAllPlots()
{
    for (int Set = 1; Set <= PlotSetCount; ++Set)
        SetPlots(Set, nullptr);
}

// Works in place on the stored samples, so factors accumulate: 2 followed by 3 leaves the curve
// six times as high.
void TCombView::ScalePlots(int Set, float Factor)
{
    const auto &Table = PlotSet(Set);
    if (!Table) return;
    for (const TCurve &C : *Table)
        if (C)
            for (int I = 0; I < m_plotCount; ++I)
                C[size_t(I)] *= Factor;
}

void TCombView::SetCombMarker(int N, int Marker, const TCombMarker &Value)
{
    CheckComb(N);
    // Markers count from 0, unlike segments and sets, so MarkerCount itself is already out of
    // range.
    if (Marker < 0 || Marker >= MarkerCount) throw ERangeError(QString::fromUtf8(MarkerError));
    if (m_markers.empty()) m_markers.resize(size_t(CombLayouts[size_t(m_resolution)].Count));
    TCombMarker &M = m_markers[size_t(N - 1)][size_t(Marker)];
    if (M.Value == Value.Value && M.Position == Value.Position) return;
    M = Value;
    Redraw();
}

TCombMarker TCombView::GetCombMarker(int N, int Marker)
{
    CheckComb(N);
    if (Marker < 0 || Marker >= MarkerCount) throw ERangeError(QString::fromUtf8(MarkerError));
    if (m_markers.empty()) return {};
    return m_markers[size_t(N - 1)][size_t(Marker)];
}

void TCombView::SetCombPlotColor(int N, TColor Color)
{
    CheckComb(N);
    if (m_plotColor[size_t(N - 1)] == Color) return;
    m_plotColor[size_t(N - 1)] = Color;
    update();
}

TColor TCombView::GetCombColor(int N) const
{
    CheckComb(N);
    return m_fillColor[size_t(N - 1)];
}

void TCombView::SetPlotColorOfSet(const TCombSet &Set, TColor Color)
{
    const int Count = CombLayouts[size_t(m_resolution)].Count;
    for (int N = 1; N <= Count; ++N)
        if (Set.Contains(N)) m_plotColor[size_t(N - 1)] = Color;
    update();
}

void TCombView::SetCombColorOfSet(const TCombSet &Set, TColor Color)
{
    const int Count = CombLayouts[size_t(m_resolution)].Count;
    for (int N = 1; N <= Count; ++N)
        if (Set.Contains(N)) m_fillColor[size_t(N - 1)] = Color;
    update();
}

// N is not range checked. DrawHighlights compares it with the numbers 1 to GetCombCount(), so 0
// simply outlines no segment as active.
void TCombView::SetActiveComb(int N)
{
    EnsureGeometry();
    if (N == m_activeComb) return;
    m_activeComb = N;
    Redraw();
}

void TCombView::SetSelectedCombs(const TCombSet &Set)
{
    EnsureGeometry();
    m_selectedCombs = Set;
    Redraw();
}

void TCombView::SetFixation(const TCombFixation &Value)
{
    if (Value == m_fixation) return;
    m_fixation = Value;
    // Without a fixed segment the focus returns to the middle one, for example (241 + 1) / 2 =
    // 121. DrawRelief takes its peak from this focus; a non-zero segment leaves the focus as it
    // is.
    if (Value.Comb == 0) {
        const int Center = (CombLayouts[size_t(m_resolution)].Count + 1) / 2;
        if (m_focusComb != Center) {
            m_focusComb = Center;
            Recompute();
        }
    }
    update();
}

void TCombView::SetFixationAt(int Comb, int X, int Y)
{
    TCombFixation F;
    F.Comb = Comb;
    if (Comb != 0) {
        F.X = 0.5f;
        F.Y = 0.5f;
    } else {
        EnsureGeometry();
        const double MinX = m_comb->MinX(), MinY = m_comb->MinY();
        // Turns the pixel into a fraction of the geometry's extent, which DrawFixation later
        // multiplies out again. With bounds 0 and 199, X = 50 gives 50 / 200 = 0.25. A mirrored
        // view stores 0.75, and DrawFixation mirrors that back to pixel 50.
        F.X = float((X - MinX) / (double(m_comb->MaxX()) - MinX + 1));
        F.Y = float((Y - MinY) / (double(m_comb->MaxY()) - MinY + 1));
        if (m_mirroredVertical) F.Y = 1 - F.Y;
        if (m_mirroredHorizontal) F.X = 1 - F.X;
    }
    SetFixation(F);
}

// DrawLabels puts these two into the top left and top right corners; entries 2 and 3 from
// SetVerticalLabels go to the bottom left and bottom right.
void TCombView::SetHorizontalLabels(const QString &First, const QString &Second)
{
    if (m_labels[0] == First && m_labels[1] == Second) return;
    m_labels[0] = First;
    m_labels[1] = Second;
    update();
}

void TCombView::SetVerticalLabels(const QString &First, const QString &Second)
{
    if (m_labels[2] == First && m_labels[3] == Second) return;
    m_labels[2] = First;
    m_labels[3] = Second;
    update();
}
