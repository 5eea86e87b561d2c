#pragma once

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace mfwindows {

// Where the curve-table pages place their columns and texts, in page fractions, and how the
// curves of a column are stacked.

// One column of the segment page: its x range and the segments it holds.
struct TCurveColumn
{
    double X1 = 0;
    double X2 = 0;
    int First = 1;
    int Last = 0;
};

// The columns of the segment page and the top left of its logo.
struct TSegmentColumns
{
    std::vector<TCurveColumn> Columns;
    double LogoX = 0;
    double LogoY = 0.3;
};

inline constexpr double kSegmentColumnTop = 0.29;
inline constexpr double kSegmentColumnBottom = 0.98;

// By the layout of the segment count (a count without a layout of its own takes the 61-segment
// one), the columns cut at the recording's last segment; none without a segment.
TSegmentColumns SegmentCurveColumns(int Segments);

// The vertical offset of row Row (1 = top) of Rows curves stacked in a plot of range Range
// (maximum minus minimum), Span and Min being the span and smallest minimum of the channel's
// curves; LinePixels is one text line and ColumnPixels the column's height in pixels.
double StackedRowOffset(double Range, double Span, double Min, int Rows, int Row, double LinePixels,
                        double ColumnPixels);

// The plot range [Min, Max], widened about its middle as far as needed, in which the curves of
// a column's rows, stacked by StackedRowOffset from the range's minimum, all lie: a column of
// many curves shows them smaller rather than let them spill over its frame. Extents holds each
// row's smallest and largest sample, none for a row left empty.
std::pair<double, double> FittedStackRange(double Min, double Max, double Span, double CurveMin,
                                           const std::vector<std::optional<std::pair<double, double>>> &Extents,
                                           double LinePixels, double ColumnPixels);

// The offsets of the value columns: index 0 the first column, 1 to 5 the further ones.
using TCurveTableOffsets = std::array<double, 6>;
// The plain columns (their last entry unused).
TCurveTableOffsets PlainColumnOffsets(bool View);
// The normal columns; Ratio: a ring page with the ratio column.
TCurveTableOffsets NormalColumnOffsets(bool View, bool Ratio);

} // namespace mfwindows
