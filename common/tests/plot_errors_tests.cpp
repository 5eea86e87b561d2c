/*
 * Exercises the argument checks of a plot and the state that a refused call leaves behind. A table
 * pairs wrong calls with the exact text of their range errors; the later tests look at samples,
 * write index and settings afterwards. An empty sample reads back as infinity, which tells it from
 * a written one. The expected numbers rest on the starting state of 100 samples and write index 1.
 */
#include "common/plot/graph2d.h"

#include "platform/delphi/exceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

struct TErrorCase
{
    const char *Text;
    std::function<void(TGraph2D &)> Call;
};

// Every failed check raises the range error with its exact text.
TEST(PlotErrors, RangeErrorTexts)
{
    // Ten values cover the longest block in the table. Both arrays stand before the cases because
    // some lambdas hold them by reference.
    const float data[10] = {};
    const float *buffers[1] = {data};
    // The value in a SampleIndex+Count text is the last sample the block would reach: 95 + 10 - 1
    // = 104 and 100 + 2 - 1 = 101.
    const TErrorCase cases[] = {
        {"Chan out of range (1-32, Val:0)", [](TGraph2D &g) { g.SetChanEnabled(0, true); }},
        {"Chan out of range (1-32, Val:33)", [](TGraph2D &g) { g.SetChanVisible(33, true); }},
        {"Chan out of range (1-32, Val:-1)", [](TGraph2D &g) { g.GetChanEnabled(-1); }},
        {"Chan out of range (1-32, Val:0)", [](TGraph2D &g) { g.SetChanOffset(0, 1); }},
        {"Chan out of range (1-32, Val:0)", [](TGraph2D &g) { g.SetChanScale(0, 2); }},
        {"Chan out of range (1-32, Val:40)", [&](TGraph2D &g) { g.SetValues(40, 1, 1, data); }},
        {"SampleIndex out of range (1-100, Val:0)", [](TGraph2D &g) { g.SetValue(1, 0, 1); }},
        {"SampleIndex out of range (1-100, Val:101)", [](TGraph2D &g) { g.SetValue(2, 101, 1); }},
        {"SampleIndex out of range (1-100, Val:0)", [&](TGraph2D &g) { g.SetValues(1, 0, 5, data); }},
        {"SampleIndex+Count out of range (1-100, Val:104)", [&](TGraph2D &g) { g.SetValues(1, 95, 10, data); }},
        {"SampleIndex+Count out of range (1-100, Val:101)", [&](TGraph2D &g) { g.SetValuesNoPaint(1, 100, 2, data); }},
        {"Color Idx out of range (1-8, Val:9)", [](TGraph2D &g) { g.SetChanSegColor(1, 9, clRed); }},
        {"Color Idx out of range (1-8, Val:0)", [](TGraph2D &g) { g.SetChanSegStart(1, 0, 5); }},
        {"Chan out of range (1-32, Val:33)", [](TGraph2D &g) { g.SetChanSegStart(33, 2, 5); }},
        {"TagIndex out of range (1-384, Val:385)", [](TGraph2D &g) { g.SetTagKind(385, 1); }},
        {"TagIndex out of range (1-384, Val:0)", [](TGraph2D &g) { g.SetTagText(0, "x"); }},
        {"TagIndex out of range (1-384, Val:385)", [](TGraph2D &g) { g.GetTagFont(385); }},
        {"TagPlot out of range (1-384, Val:0)", [](TGraph2D &g) { g.SetTagPlot(0, 1); }},
        {"Chan out of range (0-32, Val:33)", [](TGraph2D &g) { g.SetTagPlot(1, 33); }},
        {"Chan out of range (0-32, Val:-1)", [](TGraph2D &g) { g.SetTagPlot(1, -1); }},
        {"SampleCount must be greater than 1", [](TGraph2D &g) { g.SetSampleCount(1); }},
        {"Tagsize too small", [](TGraph2D &g) { g.SetTagSize(0); }},
        {"GridSizeX must be greater than 0", [](TGraph2D &g) { g.SetGridSizeX(0); }},
        {"GridSizeY must be greater than 0", [](TGraph2D &g) { g.SetGridSizeY(-0.2f); }},
        {"Index + Count out of range (100)", [&](TGraph2D &g) { g.SetAllChanValues(95, 10, buffers); }},
        {"SampleIndex out of range (1-100, Val:0)", [&](TGraph2D &g) { g.SetAllChanValues(0, 1, buffers); }},
        {"Index out of range (1..100)", [](TGraph2D &g) { g.ClearFrom(0); }},
        {"Index out of range (1..100)", [](TGraph2D &g) { g.ClearFrom(101); }},
    };
    // A new plot for each case keeps the cases independent. Only channel 1 is enabled, yet the
    // write to channel 2 must raise its index error as well.
    for (const TErrorCase &c : cases) {
        TGraph2D g;
        g.SetChanEnabled(1, true);
        try {
            c.Call(g);
            // Reached only when the call returns normally. The failure is not fatal, so the
            // remaining cases still run.
            ADD_FAILURE() << "no error for " << c.Text;
        } catch (const ERangeError &e) {
            EXPECT_EQ(e.Message().toStdString(), c.Text);
        }
    }
}

// A failed check changes nothing.
TEST(PlotErrors, FailedCallChangesNothing)
{
    TGraph2D g;
    g.SetChanEnabled(1, true);
    const std::vector<float> data(10, 0.5f);
    // Samples 95 to 100 would fit, so a plot that copied before checking would leave 0.5 in them.
    EXPECT_THROW(g.SetValues(1, 95, 10, data.data()), ERangeError);
    for (int i = 1; i <= 100; ++i)
        ASSERT_TRUE(std::isinf(g.GetValue(1, i)));
    EXPECT_EQ(g.WriteIndex(), 1);
    EXPECT_THROW(g.SetGridSizeX(-1), ERangeError);
    EXPECT_FLOAT_EQ(g.GridSizeX(), 10);
    EXPECT_THROW(g.SetSampleCount(0), ERangeError);
    EXPECT_EQ(g.SampleCount(), 100);
    EXPECT_THROW(g.SetTagSize(-3), ERangeError);
    EXPECT_EQ(g.TagSize(), 4);
}

// A disabled channel ignores writes, but the indices are still checked; a count of 0 does
// nothing at all.
TEST(PlotErrors, DisabledChannelAndEmptyWrites)
{
    TGraph2D g;
    const float v = 1;
    EXPECT_NO_THROW(g.SetValue(3, 10, v));
    EXPECT_NO_THROW(g.SetValues(3, 1, 1, &v));
    EXPECT_EQ(g.WriteIndex(), 1);
    EXPECT_THROW(g.SetValue(3, 0, v), ERangeError);
    // With a count of 0 or less the call returns before the checks: channel 99 and samples 0 and
    // 500 raise nothing.
    EXPECT_NO_THROW(g.SetValues(99, 0, 0, nullptr));
    EXPECT_NO_THROW(g.SetValues(1, 500, -4, nullptr));
}

// More than a million samples in one write: the largest block the plot copies.
TEST(PlotErrors, LargestWrite)
{
    TGraph2D g;
    // Two million samples let the block 1 to 1,500,000 pass the index check, so that the block
    // limit is what refuses it.
    g.SetSampleCount(2000000);
    g.SetChanEnabled(1, true);
    try {
        g.SetValuesNoPaint(1, 1, 1500000, nullptr);
        ADD_FAILURE() << "no error";
    } catch (const ERangeError &e) {
        EXPECT_EQ(e.Message().toStdString(), "Array Values too small (must:1500000, is:1000000)");
    }
    // Exactly the limit, ending on the last sample: 1,000,001 + 1,000,000 - 1 = 2,000,000. A null
    // pointer writes zeros.
    EXPECT_NO_THROW(g.SetValuesNoPaint(1, 1000001, 1000000, nullptr));
    EXPECT_EQ(g.GetValue(1, 2000000), 0.0f);
    // The sample just before the second block is still empty, so the refused first write did not
    // reach it either.
    EXPECT_TRUE(std::isinf(g.GetValue(1, 1000000)));
}

// Switching roll-over off clears from the write index, which fails when it stands behind the
// last sample; roll-over then stays on.
TEST(PlotErrors, RollOverAfterZeroAll)
{
    TGraph2D g;
    g.SetChanEnabled(1, true);
    g.SetRollOver(true);
    g.ZeroAll();
    // ZeroAll leaves the index one past the last sample, outside the 1..100 that clearing accepts.
    EXPECT_EQ(g.WriteIndex(), 101);
    try {
        g.SetRollOver(false);
        ADD_FAILURE() << "no error";
    } catch (const ERangeError &e) {
        EXPECT_EQ(e.Message().toStdString(), "Index out of range (1..100)");
    }
    EXPECT_TRUE(g.RollOver());

    g.SetValue(1, 40, 0.5f); // write index 41
    // Clearing now starts at 41: sample 40 keeps its value, the zeros from ZeroAll in 41 to 100
    // become empty, and the write index does not move.
    g.SetRollOver(false);
    EXPECT_FALSE(g.RollOver());
    EXPECT_EQ(g.GetValue(1, 40), 0.5f);
    EXPECT_TRUE(std::isinf(g.GetValue(1, 41)));
    EXPECT_TRUE(std::isinf(g.GetValue(1, 100)));
    EXPECT_EQ(g.WriteIndex(), 41);
}

} // namespace
