#pragma once

// Where the perimetry printout places its panels, curve columns and table blocks, in page
// fractions, and the texts that follow from the recording alone. No widget is involved.

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace perimetry {

// A relative rectangle: left, top, right, bottom.
using TRelRect = std::array<double, 4>;

// The panels of a user page's layout style 0..3; none for any other style.
std::vector<TRelRect> UserPanelRects(int Style);

// One column of stacked segment curves: its x range, its segments and the rows it is spaced for.
struct TSegmentColumn
{
    double X1 = 0;
    double X2 = 0;
    int First = 1;
    int Last = 0;
    int Rows = 0;
};
struct TSegmentLayout
{
    std::vector<TSegmentColumn> Columns;
    // The logo's top left: left of the title, above the columns, whose tops hold the scale
    // captions and the first curves.
    double LogoX = 0.02;
    double LogoY = 0.235;
};
inline constexpr double kSegmentColumnTop = 0.29;
// Above the channel's name in the footer.
inline constexpr double kSegmentColumnBottom = 0.94;
// By the recording's segment count; on the dartboard (61 segments stored, 58 shown) the third
// column ends at the board's last segment. A count without a layout has no column; the logo
// stands in the same place on every segments page.
TSegmentLayout SegmentColumns(int Segments, bool Dartboard);

// The segments of the blocks of the amplitude and value tables, first and last per block.
struct TBlockRange
{
    int First = 1;
    int Last = 0;
};
std::vector<TBlockRange> SegmentTableBlocks(int Segments, bool Dartboard);
// The left of block K (1-based) of Blocks.
double TableBlockX(int K, int Blocks);
inline constexpr double kTableNameY = 0.3;
inline constexpr double kTableStep = 0.014583;
inline double TableUnitY()
{
    return kTableNameY + kTableStep;
}
inline double TableRowY(int Row)
{
    return 0.33 + kTableStep * Row;
}

// The vertical offset of row V (1 = top) of N curves stacked in a plot of range R: Band and
// Base are the curves' band and its lower end; Spread (the band's stand-in in the test that
// decides whether rows are spread out, the user groups' spread) and TextUnits, one text line
// in value units.
double StackedOffset(double R, double Band, double Base, double Spread, double TextUnits, int N, int V);

// A column of stacked curves as the page draws it: the rows it is spaced for, StackedOffset's
// band, base and spread, the lowest and highest sample of its curves about their zero line,
// and in pixels the column's height, a row's text line (hanging from the row's zero line) and
// the heading line above the first row.
struct TStackedColumn
{
    int Rows = 0;
    double Band = 0;
    double Base = 0;
    double Spread = 0;
    double Low = 0;
    double High = 0;
    double ColumnPixels = 0;
    double TextPixels = 0;
    double HeadPixels = 0;
};
// The plot range, at least R, in which StackedOffset keeps every curve of Column inside the
// plot and off its neighbours' bands, each row's text line clear of the next and the first
// row's text below the heading. Many rows of large curves need more than the plot's own range;
// a column that fits in no range keeps R.
[[nodiscard]] double StackedRange(double R, const TStackedColumn &Column);

// The device text of a stimulator code, the fixation text of a fixation type.
QString StimulatorText(int Device);
QString FixationText(int Type);

// The values of the stimulus rows of the header: device, resolution, view angle,
// pattern/distortion and fixation.
struct TStimulusIn
{
    uint32_t ModeCode = 0;
    int Device = 0;
    int Segments = 0;
    double ViewAngle = 0;
    double Distortion = 0;
    double Pattern1 = 0;
    double Pattern2 = 0;
    int FixSegment = 0;
    int FixType = 0;
};
struct TStimulusRows
{
    bool Pattern = false; // a pattern recording: "Dist/Patt:" in place of "Distortion:"
    std::array<QString, 5> Values;
};
TStimulusRows StimulusRows(const TStimulusIn &In);

// The page title of the current analysis kind, untranslated.
QString KindTitle(int Kind);
// The title of a curve page: Prefix ("Segments - " ..), the kind's short name and " (", for
// groups "totals, " or "averages, ", then the area suffix; a peak-time kind (its title holding
// "Pe") is titled Prefix and its full name.
QString CurvePageTitle(const QString &Prefix, const QString &ShortName, const QString &Name, bool Groups, bool Totals,
                       bool Normalized);

} // namespace perimetry
