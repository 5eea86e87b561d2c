/*
 * Lays out the value tables: which numbers fill each block, where a block starts and which columns
 * it shows. SegmentValueBlocks and GroupValueBlocks give the rows, ValueBlockX the left edge of a
 * block, and WaveColumns or KindColumns the offsets added to that edge.
 */
#include "mfcommon/windows/printing/core/value_table_layout.h"

#include "mfcommon/core/record/scan_data.h"

#include <numeric>

namespace mfwindows {

namespace {

// Blocks of consecutive numbers ending at the given last numbers.
std::vector<TValueBlock> Runs(std::initializer_list<int> Ends)
{
    std::vector<TValueBlock> blocks;
    int first = 1;
    for (int end : Ends) {
        // The ends must rise, or this size would wrap around. Ends 18 and 37 give the blocks 1 to
        // 18 and 19 to 37.
        TValueBlock block(size_t(end - first + 1));
        std::iota(block.begin(), block.end(), first);
        blocks.push_back(std::move(block));
        first = end + 1;
    }
    return blocks;
}

} // namespace

std::vector<TValueBlock> SegmentValueBlocks(int Segments)
{
    // Up to 19 any count fits one block; above that only the listed counts have a layout, so 60
    // gives none.
    if (Segments >= 1 && Segments <= 19) return Runs({Segments});
    switch (Segments) {
    case 37: return Runs({18, 37});
    case 61: return Runs({20, 40, 61});
    case 103: return Runs({25, 50, 75, 103});
    case 241: return Runs({49, 97, 145, 193, 241});
    default: return {};
    }
}

std::vector<TValueBlock> GroupValueBlocks()
{
    using namespace ScanGroup;
    // Braces make a block holding the number All; parentheses would make a block of that many
    // zeros.
    TValueBlock first{All};
    TValueBlock rings, users;
    for (int q = 0; q < Quadrants; ++q)
        first.push_back(FirstQuadrant + q);
    for (int r = 0; r < Rings; ++r)
        rings.push_back(FirstRing + r);
    for (int u = 0; u < Users; ++u)
        users.push_back(FirstUser + u);
    return {first, rings, users};
}

double ValueBlockX(int C, int K)
{
    // K must be at least 1. Block 2 of 5 starts at 0.184 + 0.03 = 0.214.
    return 0.92 / K * (C - 1) + 0.03;
}

std::vector<TValueColumn> WaveColumns(bool N2)
{
    const QString micro = QStringLiteral("[\u00b5V]");
    const QString ms = QStringLiteral("ms");
    // Each wave takes two columns, amplitude then time. The time column has no first line because
    // it stands under the wave's name.
    std::vector<TValueColumn> columns{{0.02, 1, 1e6, QStringLiteral("N1-Wave"), micro},
                                      {0.05, 10, 1e3, {}, ms},
                                      {0.08, 2, 1e6, QStringLiteral("P1-Wave"), micro},
                                      {0.11, 11, 1e3, {}, ms}};
    if (N2) {
        columns.push_back({0.14, 3, 1e6, QStringLiteral("N2-Wave"), micro});
        columns.push_back({0.17, 12, 1e3, {}, ms});
    }
    return columns;
}

std::vector<TValueColumn> KindColumns(bool N2, bool SecondHarmonic)
{
    std::vector<TValueColumn> columns{{0.02, 0, 1, {}, {}}, {0.05, 1, 1, {}, {}}};
    // p is the next free offset, so leaving out N2 closes the gap: the later columns start at 0.08
    // instead of 0.11.
    double p = 0.08;
    if (N2) {
        columns.push_back({0.08, 2, 1, {}, {}});
        p = 0.11;
    }
    columns.push_back({p, 6, 1, {}, {}});
    columns.push_back({p + 0.03, 7, 1, {}, {}});
    if (SecondHarmonic) columns.push_back({p + 0.06, 10, 1, {}, {}});
    return columns;
}

} // namespace mfwindows
