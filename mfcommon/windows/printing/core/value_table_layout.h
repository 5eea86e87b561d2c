#pragma once

#include <QString>

#include <vector>

namespace mfwindows {

// Where the value-table pages place their blocks, columns and rows, in page fractions.

inline constexpr double kValueHeaderLine1 = 0.30;
inline constexpr double kValueHeaderLine2 = 0.30 + 0.0145833;
inline constexpr double kValueRowStep = 0.0145833;

// The segments (or result groups) of a block, row by row.
using TValueBlock = std::vector<int>;

// Blocks of segments by the recording's segment count; none for a count without a layout.
std::vector<TValueBlock> SegmentValueBlocks(int Segments);
// All segments and the quadrants, the rings, the user groups.
std::vector<TValueBlock> GroupValueBlocks();
// The left of block C (1-based) of K.
double ValueBlockX(int C, int K);
inline double ValueRowY(int Row)
{
    return 0.33 + Row * kValueRowStep;
}

// A value column: its offset from the block's left and what it shows. On the amplitude page
// Kind is the wave value type with its Scale and its two heading lines; on the value pages it
// is the analysis kind, headed by its short name and unit.
struct TValueColumn
{
    double Offset = 0;
    int Kind = 0;
    double Scale = 1;
    QString Line1;
    QString Line2;
};
std::vector<TValueColumn> WaveColumns(bool N2);
std::vector<TValueColumn> KindColumns(bool N2, bool SecondHarmonic);

} // namespace mfwindows
