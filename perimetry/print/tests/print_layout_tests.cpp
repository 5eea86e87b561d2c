// Where the perimetry printout places columns, blocks and panels, the stacked-row rule and the
// header's stimulus texts.

#include "perimetry/print/core/print_layout.h"
#include "perimetry/print/print_names.h"

#include <gtest/gtest.h>

using namespace perimetry;

namespace {

// Runs a table of cases through SegmentColumns, since the column limits follow no single formula.
// 103 segments make 3 x 21 + 2 x 20, and 241 make 49 + 4 x 48, so the longer columns come first
// there, while 37 and 61 put the extra segment in the last column. A count without a layout of its
// own gives no columns but still a logo place.
TEST(PrintLayout, SegmentColumnsByCountAndTheDartboardsLastSegment)
{
    struct TCase
    {
        int Segments;
        bool Dartboard;
        // The rows are kept apart from the limits because they can exceed Last - First + 1: the
        // dartboard's third column holds 41 to 58, 18 segments, on 21 rows.
        std::vector<std::array<int, 3>> Columns; // first, last, rows
        double LogoX;
    };
    // The dartboard is asked for by its stored count of 61, not by the 58 segments shown. 60 with
    // the flag set therefore has no columns, just as 0 and 20 have none without it.
    const TCase cases[] = {
        {1, false, {{1, 1, 1}}, 0.02},
        {19, false, {{1, 19, 19}}, 0.02},
        {37, false, {{1, 18, 18}, {19, 37, 19}}, 0.02},
        {61, false, {{1, 20, 20}, {21, 40, 20}, {41, 61, 21}}, 0.02},
        {61, true, {{1, 20, 20}, {21, 40, 20}, {41, 58, 21}}, 0.02},
        {103, false, {{1, 21, 21}, {22, 42, 21}, {43, 63, 21}, {64, 83, 20}, {84, 103, 20}}, 0.02},
        {241, false, {{1, 49, 49}, {50, 97, 48}, {98, 145, 48}, {146, 193, 48}, {194, 241, 48}}, 0.02},
        {0, false, {}, 0.02},
        {20, false, {}, 0.02},
        {60, true, {}, 0.02},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Segments);
        const TSegmentLayout layout = SegmentColumns(c.Segments, c.Dartboard);
        // Has to stop the test on a difference, because the loop below indexes the returned
        // columns by the number expected.
        ASSERT_EQ(layout.Columns.size(), c.Columns.size());
        for (size_t i = 0; i < c.Columns.size(); ++i) {
            EXPECT_EQ(layout.Columns[i].First, c.Columns[i][0]);
            EXPECT_EQ(layout.Columns[i].Last, c.Columns[i][1]);
            EXPECT_EQ(layout.Columns[i].Rows, c.Columns[i][2]);
        }
        EXPECT_DOUBLE_EQ(layout.LogoX, c.LogoX);
        // Left of the title, clear of every column.
        EXPECT_DOUBLE_EQ(layout.LogoY, 0.235);
        // With a height of 0.05 the logo ends at 0.235 + 0.05 = 0.285, which has to stay above the
        // line where the columns begin.
        EXPECT_LT(layout.LogoY + 0.05, kSegmentColumnTop);
    }
    // Index 2 exists because the dartboard case above has already asserted three columns.
    EXPECT_DOUBLE_EQ(SegmentColumns(61, true).Columns[2].X1, 0.67);
}

// The table is cut differently from the curve columns: 103 segments take four blocks here, not
// five columns, and the last block takes the remainder, 103 - 3 x 25 = 28. The dartboard ends at
// 58 in both.
TEST(PrintLayout, TableBlocksStartAtTheirFirstSegment)
{
    // Reduces the blocks to pairs of first and last segment, so that one comparison covers their
    // number, their order and their limits.
    const auto blocks = [](int Segments, bool Dartboard) {
        std::vector<std::pair<int, int>> out;
        for (const TBlockRange &b : SegmentTableBlocks(Segments, Dartboard))
            out.push_back({b.First, b.Last});
        return out;
    };
    using P = std::vector<std::pair<int, int>>;
    EXPECT_EQ(blocks(7, false), (P{{1, 7}}));
    EXPECT_EQ(blocks(37, false), (P{{1, 18}, {19, 37}}));
    EXPECT_EQ(blocks(61, true), (P{{1, 20}, {21, 40}, {41, 58}}));
    EXPECT_EQ(blocks(61, false), (P{{1, 20}, {21, 40}, {41, 61}}));
    EXPECT_EQ(blocks(103, false), (P{{1, 25}, {26, 50}, {51, 75}, {76, 103}}));
    EXPECT_EQ(blocks(241, false).size(), 5u);
    // A count without a table layout gives an empty list, as 0 does, and not one block over
    // everything.
    EXPECT_TRUE(blocks(60, false).empty());
    EXPECT_TRUE(blocks(0, false).empty());
    // Blocks count from 1 and share a width of 0.92 from 0.03 on, so block 3 of 3 starts at 0.03 +
    // 2 x 0.92 / 3 = 0.6433. Rows count from 1 too: the first lies one step of 0.014583 below
    // 0.33.
    EXPECT_DOUBLE_EQ(TableBlockX(1, 3), 0.03);
    EXPECT_DOUBLE_EQ(TableBlockX(3, 3), 0.03 + 0.92 / 3 * 2);
    EXPECT_DOUBLE_EQ(TableRowY(1), 0.33 + 0.014583);
}

TEST(PrintLayout, UserPanelsPerStyle)
{
    const int counts[] = {2, 4, 6, 3};
    for (int style = 0; style < 4; ++style)
        EXPECT_EQ(int(UserPanelRects(style).size()), counts[style]) << style;
    // A style on either side of 0 to 3 gives no panels, which a user page relies on when its file
    // names such a style.
    for (int style : {-1, 4, 7})
        EXPECT_TRUE(UserPanelRects(style).empty()) << style;
    // The middle between 0.25 and 0.98 is 0.615. The third panel of style 3 starts exactly there,
    // that of style 1 after a gap of 0.01, at 0.625.
    const double s = (0.98 + 0.25) / 2;
    const TRelRect third = UserPanelRects(3)[2];
    EXPECT_DOUBLE_EQ(third[1], s);
    EXPECT_DOUBLE_EQ(UserPanelRects(1)[2][1], s + 0.01);
    EXPECT_DOUBLE_EQ(UserPanelRects(2)[5][0], 0.66);
    EXPECT_DOUBLE_EQ(UserPanelRects(2)[5][2], 0.94);
}

// The arguments are range, band, base, spread, text height, number of rows and row. Row 1 is the
// topmost, so its offset is the largest and the last row's the smallest.
TEST(PrintLayout, StackedRowsFillTheRangeFromTheTop)
{
    // One row sits in the middle.
    EXPECT_DOUBLE_EQ(StackedOffset(10, 2, -1, 2, 0.1, 1, 1), 5);
    // Rows far apart keep their band: step (10 - 2) / 3 > 2 spreads them, b = 10 - 2 x 3 = 4.
    EXPECT_DOUBLE_EQ(StackedOffset(10, 2, -1, 2, 0.1, 4, 4), 2);
    // Row 1 stands three steps of 2 above row 4: 2 + 3 x 2 = 8.
    EXPECT_DOUBLE_EQ(StackedOffset(10, 2, -1, 2, 0.1, 4, 1), 6 + 2);
    // A text line taller than a step: b = R - t (n - 1).
    EXPECT_DOUBLE_EQ(StackedOffset(10, 2, -1, 2, 4, 4, 4), -1);
    // Rows that overlap (step below the band) keep the band and its base.
    EXPECT_DOUBLE_EQ(StackedOffset(10, 6, -1, 6, 0.1, 3, 3), 1);
    // The step would be (10 - 6) / 2 = 2, below the band of 6, so the rows overlap: row 3 stays at
    // 1 and row 1 lies two steps higher, at 5.
    EXPECT_DOUBLE_EQ(StackedOffset(10, 6, -1, 6, 0.1, 3, 1), 4 + 1);
    // The user groups' spread decides alone: a small band with a wide spread stays as it is.
    EXPECT_DOUBLE_EQ(StackedOffset(10, 1, -1, 6, 0.1, 3, 3), 1);
}

// Checks the chosen range twice: against limits worked out by hand, and by placing the rows with
// StackedOffset in that range. The two functions have to agree, so a change to the placing rule in
// one shows up here.
TEST(PrintLayout, StackedRangeHoldsEveryCurveAndTextOfAColumn)
{
    // Rows, band, base, spread, lowest and highest sample; column, text and heading pixels.
    const struct
    {
        const char *What;
        double R;
        TStackedColumn Column;
        double Least, Most;
    } cases[] = {
        {"four small rows fit the plot's own range", 10, {4, 1, -0.5, 1, -0.5, 0.5, 1000, 10, 10}, 10, 10},
        // 19 steps of the band and the trough of 0.7 below the lowest row's zero line.
        {"twenty rows of a deep trough", 3.3, {20, 1, -0.7, 1, -0.7, 0.3, 1000, 10, 12}, 20.4, 20.4 * 1.02},
        {"one row stands in the middle", 1, {1, 3, -2, 3, -2, 1, 1000, 10, 10}, 4, 4 * 1.02},
        // No range fits (Least above Most): a heading below the middle of the column, or nine
        // text lines of 30 pixels in 200.
        {"one row under a tall heading", 1, {1, 3, -2, 3, -2, 1, 1000, 10, 600}, 1e9, 0},
        {"more text lines than the column holds", 2, {10, 1, -0.5, 1, -0.5, 0.5, 200, 30, 10}, 1e9, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const double range = StackedRange(c.R, c.Column);
        if (c.Least > c.Most) {
            // No range fits: the plot keeps its own.
            EXPECT_DOUBLE_EQ(range, c.R);
            continue;
        }
        EXPECT_GE(range, c.Least * (1 - 1e-9));
        EXPECT_LE(range, c.Most * (1 + 1e-9));
        // Every row inside the plot, its band apart from the next, its text below the heading.
        const TStackedColumn &k = c.Column;
        // A text line has a fixed height in pixels, so in plot units it grows with the range: 10
        // of 1000 pixels in a range of 20.4 are 0.204.
        const double text = k.TextPixels * range / k.ColumnPixels;
        for (int v = 1; v <= k.Rows; ++v) {
            const double offset = StackedOffset(range, k.Band, k.Base, k.Spread, text, k.Rows, v);
            EXPECT_LE(offset + k.High, range * (1 + 1e-9)) << v;
            EXPECT_GE(offset + k.Low, -1e-9 * range) << v;
            if (v == 1) {
                // The space above the first row's zero line, turned back into pixels. With 20 rows
                // in 20.4, row 1 stands at 19.7 and leaves 0.7 x 1000 / 20.4, about 34 pixels, for
                // a heading of 12.
                EXPECT_GE((range - offset) * k.ColumnPixels / range, k.HeadPixels * (1 - 1e-9));
            }
            if (v > 1) {
                const double above = StackedOffset(range, k.Band, k.Base, k.Spread, text, k.Rows, v - 1);
                // Neighbouring rows need the larger of the two distances: the spread keeps the
                // curves apart, the text height their labels.
                EXPECT_GE(above - offset, std::max(k.Spread, text) * (1 - 1e-9)) << v;
            }
        }
    }
}

// Three inputs, each copied from the one before with a few fields changed, so a field not set
// again keeps its earlier value.
TEST(PrintLayout, StimulusRowsOfTheHeader)
{
    TStimulusIn dart;
    dart.ModeCode = 0x2002;
    dart.Device = 256;
    dart.Segments = 61;
    dart.ViewAngle = 30.4;
    dart.FixType = 2;
    TStimulusRows rows = StimulusRows(dart);
    EXPECT_TRUE(rows.Pattern);
    EXPECT_EQ(rows.Values[0], "CRT Dartboard");
    // Device 256 prints one segment fewer than the 61 stored; device 16 below prints all 61.
    EXPECT_EQ(rows.Values[1], "60 Segments");
    EXPECT_EQ(rows.Values[2], "30deg");
    EXPECT_EQ(rows.Values[3], "Dartboard");
    EXPECT_EQ(rows.Values[4], "Dot");

    TStimulusIn pattern = dart;
    pattern.Device = 16;
    pattern.Pattern1 = 4;
    pattern.Pattern2 = 2;
    pattern.Distortion = 12.5;
    pattern.FixSegment = 3;
    rows = StimulusRows(pattern);
    EXPECT_EQ(rows.Values[0], "SLO Rodenstock");
    EXPECT_EQ(rows.Values[1], "61 Segments");
    // The distortion of 12.5 loses its fraction, and a distortion of 0 drops its part of the text
    // altogether.
    EXPECT_EQ(rows.Values[3], "1:4/P2/D12%");
    EXPECT_EQ(rows.Values[4], "Seg 3/ Dot");
    pattern.Distortion = 0;
    EXPECT_EQ(StimulusRows(pattern).Values[3], "1:4/P2");

    TStimulusIn plain = pattern;
    // This mode code has no pattern, so row 3 falls back to the plain ratio although Pattern2 is
    // still set. Fixation type 9 has no text, which leaves the segment alone in row 4.
    plain.ModeCode = 0x2;
    plain.Device = 3;
    plain.FixType = 9;
    rows = StimulusRows(plain);
    EXPECT_FALSE(rows.Pattern);
    EXPECT_EQ(rows.Values[0], "CRT Monitor");
    EXPECT_EQ(rows.Values[3], "1 : 4");
    EXPECT_EQ(rows.Values[4], "Seg 3");
    // Device codes are compared whole and not bit by bit: 17 contains the bit of 16 and is still
    // unknown.
    for (const auto &[device, text] : std::vector<std::pair<int, QString>>{{32, "HRA Heidelberg"},
                                                                           {64, "LED Ganzfeld 1"},
                                                                           {128, "LED Stimulator"},
                                                                           {512, "LED Ganzfeld 2"},
                                                                           {17, "unknown"}})
        EXPECT_EQ(StimulatorText(device), text);
}

TEST(PrintLayout, TitlesOfKindsAndCurvePages)
{
    EXPECT_EQ(KindTitle(0), "Amplitudes P1(b)");
    EXPECT_EQ(KindTitle(4), "Peak Times P1(b)");
    EXPECT_EQ(KindTitle(6), "Signal/noise ratio");
    EXPECT_EQ(KindTitle(7), "Fourier Analysis Basewave");
    EXPECT_EQ(KindTitle(10), "Fourier Analysis 1st Harmonic");
    // Kind 8 lies between two titled kinds and has no title itself.
    EXPECT_TRUE(KindTitle(8).isEmpty());
    EXPECT_EQ(CurvePageTitle("Segments - ", "Amp.P1", "Amplitude P1(b)", false, false, true),
              "Segments - Amp.P1 (area-normalized)");
    EXPECT_EQ(CurvePageTitle("Rings - ", "Amp.N1", "Amplitude N1(a)", true, true, false),
              "Rings - Amp.N1 (totals, area-absolute)");
    // A peak time does not depend on area or totals, so its title takes the long name and no
    // bracket.
    EXPECT_EQ(CurvePageTitle("Quadrants - ", "PeT.P1", "Peak Time P1(b)", true, false, false),
              "Quadrants - Peak Time P1(b)");
}

TEST(PrintLayout, NameTablesOfTheUserPageDialog)
{
    EXPECT_EQ(PrintPanelTypes.size(), 7);
    EXPECT_EQ(PrintPanelTypes.at(3), "Good/Bad");
    EXPECT_EQ(PrintReferenceNames.size(), 5);
    EXPECT_EQ(PrintReferenceNames.at(1), "Rel. to int. Normal");
    // The index is the group number less one: ALL, six rings, four quadrants and eight user
    // groups, 1 + 6 + 4 + 8 = 19. The blank at the end belongs to the label.
    ASSERT_EQ(PrintGroupLabels.size(), 19);
    EXPECT_EQ(PrintGroupLabels.at(0), "ALL");
    EXPECT_EQ(PrintGroupLabels.at(6), "R6 ");
    EXPECT_EQ(PrintGroupLabels.at(7), "Q1 ");
    EXPECT_EQ(PrintGroupLabels.at(18), "U8 ");
    // Starts below 0 so that box 0 is accepted for the first page; after that the numbers have to
    // rise strictly, which rules out duplicates.
    int previous = -1;
    for (const TPrintPageInfo &page : PrintPages) {
        EXPECT_GT(page.Box, previous);
        previous = page.Box;
    }
    EXPECT_FALSE(PrintPages[1].Titled);
}

} // namespace
