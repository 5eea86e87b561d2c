/*
 * Works out the geometry of the curve tables: which segments share a column, how the curves of a
 * column are stacked and where the value columns stand. FittedStackRange tries a plot range by
 * asking StackedRowOffset for the place of each filled row, and widens it until the curves fit.
 * Drawing has to use the same span, minimum, row count and pixel sizes as the fit, or the result
 * no longer holds. Nothing is kept between calls.
 */
#include "mfcommon/windows/printing/core/curve_table_layout.h"

#include "mfcommon/display/fieldmap/comb_types.h"

#include <algorithm>

namespace mfwindows {

TSegmentColumns SegmentCurveColumns(int Segments)
{
    TSegmentColumns layout;
    if (Segments < 1) return layout;
    switch (CombCountToRes(Segments)) {
    case Res1:
    case Res7:
    case Res19:
        layout.Columns = {{0.40, 0.51, 1, 19}};
        // The logo starts 0.01 to the right of the first column's left edge in each layout.
        layout.LogoX = 0.41;
        break;
    case Res37:
        layout.Columns = {{0.15, 0.26, 1, 18}, {0.55, 0.66, 19, 37}};
        layout.LogoX = 0.16;
        break;
    case Res103:
        layout.Columns = {{0.01, 0.12, 1, 21},
                          {0.21, 0.32, 22, 42},
                          {0.41, 0.52, 43, 63},
                          {0.61, 0.72, 64, 83},
                          {0.81, 0.92, 84, 103}};
        layout.LogoX = 0.02;
        break;
    case Res241:
        layout.Columns = {{0.01, 0.12, 1, 49},
                          {0.21, 0.32, 50, 97},
                          {0.41, 0.52, 98, 145},
                          {0.61, 0.72, 146, 193},
                          {0.81, 0.92, 194, 241}};
        layout.LogoX = 0.02;
        break;
    default:
        layout.Columns = {{0.01, 0.12, 1, 20}, {0.34, 0.45, 21, 40}, {0.67, 0.78, 41, 61}};
        layout.LogoX = 0.02;
        break;
    }
    std::vector<TCurveColumn> kept;
    for (TCurveColumn column : layout.Columns) {
        // Cuts the fixed layout to the recording: with 30 segments the three-column layout keeps 1
        // to 20 and 21 to 30, and the column starting at 41 is dropped.
        column.Last = std::min(column.Last, Segments);
        if (column.First <= column.Last) kept.push_back(column);
    }
    layout.Columns = kept;
    return layout;
}

double StackedRowOffset(double Range, double Span, double Min, int Rows, int Row, double LinePixels,
                        double ColumnPixels)
{
    if (Rows <= 1) return Range / 2;
    // A column never laid out still divides by one pixel.
    const double t = LinePixels * Range / std::max(ColumnPixels, 1.0);
    // The step at which the first and last curve just touch the ends of the range; t above is the
    // height of one text line in plot units.
    const double s = (Range - Span) / (Rows - 1);
    double c = 0, b = 0;
    if (t > s) {
        // Text needs more room than s gives, so rows stand one text line apart, centred on the
        // range.
        c = Range - t * (Rows - 1);
        b = -c / 2;
    } else if (s > Span) {
        // There is room to spare, so rows stand exactly one Span apart and the stack is centred.
        // Range 10, Span 2 and 3 rows give c = 6 and the offsets 7, 5 and 3.
        c = Range - (Rows - 1) * Span;
        b = -c / 2;
    } else {
        // Curves have to overlap: the last row's minimum sits on the bottom and the others follow
        // in steps of s.
        c = Span;
        b = Min;
    }
    return (Range - c) * (Rows - Row) / (Rows - 1) - b;
}

std::pair<double, double> FittedStackRange(double Min, double Max, double Span, double CurveMin,
                                           const std::vector<std::optional<std::pair<double, double>>> &Extents,
                                           double LinePixels, double ColumnPixels)
{
    const double middle = (Min + Max) / 2;
    double range = Max - Min;
    // The negated test also catches NaN. A range of zero would stay zero however often it is
    // multiplied.
    if (!(range > 0)) range = Span > 0 ? Span : 1;
    const int rows = int(Extents.size());
    const auto fits = [&](double Range) {
        const double low = middle - Range / 2;
        for (int i = 1; i <= rows; ++i) {
            const auto &extent = Extents[size_t(i - 1)];
            // An empty row cannot break the fit, but it still counts in rows and keeps its slot.
            if (!extent) continue;
            const double offset = low + StackedRowOffset(Range, Span, CurveMin, rows, i, LinePixels, ColumnPixels);
            if (extent->first + offset < low || extent->second + offset > low + Range) return false;
        }
        return true;
    };
    // A fifth more each time: the curves shrink in small steps until the column holds them.
    for (int step = 0; step < 60 && !fits(range); ++step)
        range *= 1.2;
    // The range comes back after 60 widenings even if a row still sticks out. Text-line spacing
    // grows along with the range, so some stacks would never fit.
    return {middle - range / 2, middle + range / 2};
}

TCurveTableOffsets PlainColumnOffsets(bool View)
{
    if (View) return {0, 0.03, 0.077, 0.11, 0.15, 0};
    return {0, 0.06, 0.14, 0.19, 0.24, 0};
}

TCurveTableOffsets NormalColumnOffsets(bool View, bool Ratio)
{
    // Ratio matters only in the view.
    if (!View) return {0, 0.06, 0.14, 0.19, 0.24, 0.29};
    if (Ratio) return {0, 0.03, 0.068, 0.1, 0.145, 0.19};
    return {0, 0.03, 0.08, 0.11, 0.14, 0.17};
}

} // namespace mfwindows
