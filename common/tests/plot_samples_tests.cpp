#include "common/plot/graph2d.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>
#include <vector>

namespace {

bool Empty(float v)
{
    return std::isinf(v) && v > 0;
}

std::vector<float> Ramp(int n, float step = 0.01f)
{
    std::vector<float> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[size_t(i)] = float(i) * step;
    return v;
}

TEST(PlotSamples, NewChannelIsEmpty)
{
    TGraph2D g;
    EXPECT_FALSE(g.GetChanEnabled(1));
    g.SetChanEnabled(1, true);
    EXPECT_TRUE(g.GetChanEnabled(1));
    EXPECT_FALSE(g.GetChanVisible(1));
    for (int i = 1; i <= g.SampleCount(); ++i)
        ASSERT_TRUE(Empty(g.GetValue(1, i)));
    std::array<float *, Graph2DMaxChannels> buffers{};
    g.GetChanBuffers(buffers);
    EXPECT_NE(buffers[0], nullptr);
    EXPECT_EQ(buffers[1], nullptr);
    buffers[0][4] = 0.25f; // the owner may write into the buffer directly
    EXPECT_EQ(g.GetValue(1, 5), 0.25f);
    g.SetChanEnabled(1, false);
    g.GetChanBuffers(buffers);
    EXPECT_EQ(buffers[0], nullptr);
}

TEST(PlotSamples, WritesMoveTheWriteIndex)
{
    TGraph2D g;
    g.SetChanEnabled(1, true);
    g.SetChanEnabled(2, true);
    const std::vector<float> ramp = Ramp(10);
    g.SetValues(1, 11, 10, ramp.data());
    EXPECT_EQ(g.WriteIndex(), 21);
    EXPECT_TRUE(Empty(g.GetValue(1, 10)));
    EXPECT_FLOAT_EQ(g.GetValue(1, 11), 0);
    EXPECT_FLOAT_EQ(g.GetValue(1, 20), 0.09f);
    EXPECT_TRUE(Empty(g.GetValue(1, 21)));

    g.SetValues(2, 1, 3, nullptr); // no data: zeros
    EXPECT_EQ(g.GetValue(2, 3), 0.0f);
    EXPECT_TRUE(Empty(g.GetValue(2, 4)));
    EXPECT_EQ(g.WriteIndex(), 4);

    g.SetValue(2, 50, -0.5f);
    EXPECT_EQ(g.WriteIndex(), 51);

    // Element c - 1 feeds channel c; null entries, disabled channels and channels past the
    // array are skipped.
    g.SetChanEnabled(3, true);
    const float a[2] = {0.1f, 0.2f}, c[2] = {0.3f, 0.4f};
    const float *all[3] = {a, nullptr, c};
    g.SetChanEnabled(4, true);
    g.SetAllChanValues(60, 2, std::span<const float *const>(all, 2));
    EXPECT_FLOAT_EQ(g.GetValue(1, 61), 0.2f);
    EXPECT_TRUE(Empty(g.GetValue(2, 60)));
    EXPECT_TRUE(Empty(g.GetValue(3, 60))); // past the two elements passed
    EXPECT_EQ(g.WriteIndex(), 62);
    g.SetAllChanValues(99, 2, all);
    EXPECT_FLOAT_EQ(g.GetValue(3, 100), 0.4f);
    EXPECT_TRUE(Empty(g.GetValue(4, 100)));
    EXPECT_EQ(g.WriteIndex(), 101);

    g.ClearFrom(61);
    EXPECT_FLOAT_EQ(g.GetValue(1, 60), 0.1f);
    EXPECT_TRUE(Empty(g.GetValue(1, 61)));
    EXPECT_TRUE(Empty(g.GetValue(3, 100)));
    EXPECT_EQ(g.WriteIndex(), 61);
    g.ZeroAll();
    EXPECT_EQ(g.GetValue(4, 1), 0.0f);
    EXPECT_EQ(g.WriteIndex(), 101);
    g.ClearAll();
    EXPECT_TRUE(Empty(g.GetValue(4, 1)));
    EXPECT_EQ(g.WriteIndex(), 1);
}

// Appending goes on at the write cursor and wraps to sample 1 at the end of the plot, for
// every enabled channel and for more rows than the plot holds.
TEST(PlotSamples, AppendAllChanValuesRolls)
{
    TGraph2D g;
    g.SetSampleCount(10);
    g.SetChanEnabled(1, true);
    g.SetChanEnabled(2, true);
    const std::vector<float> a = Ramp(25, 1.0f);
    std::vector<float> b(25, -1.0f);
    const float *rows[2] = {a.data(), b.data()};
    g.SetWriteIndex(8);
    g.AppendAllChanValues(5, rows);
    EXPECT_FLOAT_EQ(g.GetValue(1, 8), 0.0f);
    EXPECT_FLOAT_EQ(g.GetValue(1, 10), 2.0f);
    EXPECT_FLOAT_EQ(g.GetValue(1, 1), 3.0f);
    EXPECT_FLOAT_EQ(g.GetValue(1, 2), 4.0f);
    EXPECT_FLOAT_EQ(g.GetValue(2, 2), -1.0f);
    EXPECT_TRUE(Empty(g.GetValue(1, 3)));
    EXPECT_EQ(g.WriteIndex(), 3);
    // 25 rows from sample 3: the last ten land on 8..10 and 1..7 as rows 15..24.
    g.AppendAllChanValues(25, rows);
    EXPECT_EQ(g.WriteIndex(), 8);
    EXPECT_FLOAT_EQ(g.GetValue(1, 7), 24.0f);
    EXPECT_FLOAT_EQ(g.GetValue(1, 8), 15.0f);
    EXPECT_FLOAT_EQ(g.GetValue(1, 10), 17.0f);
    g.AppendAllChanValues(0, rows);
    EXPECT_EQ(g.WriteIndex(), 8);
}

// A new sample count keeps the samples it can and appends empty ones; tags beyond the new
// count plus one move onto the last sample.
TEST(PlotSamples, SampleCountChange)
{
    TGraph2D g;
    g.SetChanEnabled(1, true);
    const std::vector<float> ramp = Ramp(100);
    g.SetValues(1, 1, 100, ramp.data());
    g.SetTagIndex(1, 500);
    g.SetTagIndex(2, 101);
    g.SetTagIndex(3, 102);
    g.SetTagIndex(4, 7);

    g.SetSampleCount(150);
    EXPECT_EQ(g.SampleCount(), 150);
    EXPECT_FLOAT_EQ(g.GetValue(1, 100), 0.99f);
    EXPECT_TRUE(Empty(g.GetValue(1, 101)));
    EXPECT_TRUE(Empty(g.GetValue(1, 150)));
    EXPECT_EQ(g.WriteIndex(), 101);
    EXPECT_EQ(g.GetTagIndex(1), 150);
    EXPECT_EQ(g.GetTagIndex(2), 101);

    g.SetSampleCount(100);
    EXPECT_EQ(g.GetTagIndex(1), 100);
    EXPECT_EQ(g.GetTagIndex(2), 101);
    EXPECT_EQ(g.GetTagIndex(3), 100);
    g.SetSampleCount(50);
    EXPECT_FLOAT_EQ(g.GetValue(1, 50), 0.49f);
    EXPECT_EQ(g.WriteIndex(), 51);
    EXPECT_EQ(g.GetTagIndex(1), 50);
    EXPECT_EQ(g.GetTagIndex(2), 50);
    EXPECT_EQ(g.GetTagIndex(3), 50);
    EXPECT_EQ(g.GetTagIndex(4), 7);
    EXPECT_FALSE(g.GetChanEnabled(2)); // disabled channels get no buffer
}

TEST(PlotSamples, SampleRange)
{
    TGraph2D g;
    g.SetSampleMax(5);
    g.SetSampleMin(-5);
    EXPECT_EQ(g.SampleMin(), -5.0f);
    EXPECT_EQ(g.SampleMax(), 5.0f);
    g.SetSampleMax(-7); // below the minimum: the two swap
    EXPECT_EQ(g.SampleMin(), -7.0f);
    EXPECT_EQ(g.SampleMax(), -5.0f);
    g.SetSampleMin(2);
    EXPECT_EQ(g.SampleMin(), -5.0f);
    EXPECT_EQ(g.SampleMax(), 2.0f);

    g.SetSampleMax(0);
    g.SetSampleMin(0);
    EXPECT_EQ(g.SampleMin(), 0.0f);
    EXPECT_EQ(g.SampleMax(), 1e-12f);
    // In single precision 1 + 1e-12 is 1: the range still does not collapse.
    g.SetSampleMax(1);
    g.SetSampleMin(1);
    EXPECT_EQ(g.SampleMin(), 1.0f);
    EXPECT_GT(g.SampleMax(), 1.0f);
    EXPECT_LT(g.SampleMax(), 1.000001f);
}

// Colour k runs up to the start of colour k + 1; a start of 0 ends the list.
TEST(PlotSamples, ColourSegments)
{
    TGraph2D g;
    EXPECT_EQ(g.GetChanColor(1), clGreen);
    EXPECT_EQ(g.GetChanColor(2), clRed);
    EXPECT_EQ(g.GetChanColor(4), TColor(0x0080FF));
    EXPECT_EQ(g.GetChanColor(7), clAqua);
    EXPECT_EQ(g.GetChanColor(8), clPurple);
    EXPECT_EQ(g.GetChanColor(9), clGreen);
    EXPECT_EQ(g.GetChanColor(32), clPurple);
    EXPECT_EQ(g.GetChanSegColor(5, 8), clTeal);

    for (int k = 1; k <= 8; ++k)
        g.SetChanSegColor(1, k, TColor(k));
    g.SetChanSegStart(1, 2, 20);
    g.SetChanSegStart(1, 3, 50);
    struct
    {
        int i, last;
        TColor color;
        int count;
    } const cases[] = {
        {1, 100, 1, 19},  {19, 100, 1, 1}, {20, 100, 2, 30}, {49, 100, 2, 1},
        {50, 100, 3, 51}, {10, 15, 1, 6},  {30, 40, 2, 11},  {99, 100, 3, 2},
    };
    for (const auto &c : cases) {
        int count = 0;
        EXPECT_EQ(g.GetSegColorAt(1, c.i, c.last, count), c.color) << c.i;
        EXPECT_EQ(count, c.count) << c.i;
    }
    // All seven starts set: from the start of an eighth colour on, colour 7 runs on.
    for (int k = 2; k <= 8; ++k)
        g.SetChanSegStart(1, k, k * 10);
    int count = 0;
    EXPECT_EQ(g.GetSegColorAt(1, 75, 100, count), TColor(7));
    EXPECT_EQ(count, 5);
    EXPECT_EQ(g.GetSegColorAt(1, 80, 100, count), TColor(7));
    EXPECT_EQ(count, 21);
}

TEST(PlotSamples, AssignCopiesLookAndChannels)
{
    TGraph2D src;
    src.SetColor(clBlack);
    src.SetGridEnabled(true);
    src.SetGridStyle(gsDots);
    src.SetGridSizeX(25);
    src.SetSampleCount(300);
    src.SetSampleMax(3);
    src.SetSampleMin(-2);
    src.SetChanEnabled(4, true);
    src.SetChanVisible(4, true);
    src.SetChanOffset(4, 0.5f);
    src.SetChanScale(4, 2);
    src.SetChanColor(4, clYellow);
    src.SetChanSegColor(4, 2, clBlue);
    src.SetTagKind(1, 4);
    src.SetCaption(0, "x", clWhite, 8);

    TGraph2D g;
    g.SetChanEnabled(1, true);
    g.Assign(&src);
    EXPECT_EQ(g.Color(), clBlack);
    EXPECT_TRUE(g.GridEnabled());
    EXPECT_EQ(g.GridStyle(), gsDots);
    EXPECT_FLOAT_EQ(g.GridSizeX(), 25);
    EXPECT_EQ(g.SampleCount(), 300);
    EXPECT_EQ(g.SampleMin(), -2.0f);
    EXPECT_EQ(g.SampleMax(), 3.0f);
    EXPECT_FALSE(g.GetChanEnabled(1));
    EXPECT_TRUE(g.GetChanEnabled(4));
    EXPECT_TRUE(g.GetChanVisible(4));
    EXPECT_FLOAT_EQ(g.GetChanOffset(4), 0.5f);
    EXPECT_FLOAT_EQ(g.GetChanScale(4), 1);
    EXPECT_EQ(g.GetChanColor(4), clYellow);
    EXPECT_EQ(g.GetChanSegColor(4, 2), TColor(0x0080FF)); // only the first colour
    EXPECT_EQ(g.GetTagKind(1), 0);
    EXPECT_EQ(g.GetCaption(0), QString());

    QObject other;
    g.Assign(&other); // anything else is ignored
    EXPECT_EQ(g.SampleCount(), 300);

    // A range wholly above or below the old one arrives unchanged.
    src.SetSampleMax(10);
    src.SetSampleMin(5);
    TGraph2D above;
    above.Assign(&src);
    EXPECT_EQ(above.SampleMin(), 5.0f);
    EXPECT_EQ(above.SampleMax(), 10.0f);
    src.SetSampleMin(-10);
    src.SetSampleMax(-5);
    TGraph2D below;
    below.Assign(&src);
    EXPECT_EQ(below.SampleMin(), -10.0f);
    EXPECT_EQ(below.SampleMax(), -5.0f);
}

TEST(PlotSamples, TagsAndCaptions)
{
    TGraph2D g;
    g.SetTagKind(5, 12);
    g.SetTagStep(5, 25);
    g.SetTagText(5, "T");
    g.SetTagIndex(5, 9);
    g.SetTagValue(5, 0.5f);
    g.SetTagPlot(5, 3);
    g.SetTagColor(5, clRed);
    g.SetTagPenStyle(5, Qt::DashLine);
    TGraph2DFont *font = g.GetTagFont(5);
    EXPECT_EQ(font->Name(), QStringLiteral("Arial"));
    EXPECT_EQ(font->Size(), 10);
    EXPECT_EQ(font->Color(), clWhite);
    font->SetSize(12);

    g.ClearTags();
    EXPECT_EQ(g.GetTagKind(5), 0);
    EXPECT_EQ(g.GetTagText(5), QString());
    EXPECT_EQ(g.GetTagIndex(5), 0);
    EXPECT_EQ(g.GetTagValue(5), 0.0f);
    EXPECT_EQ(g.GetTagPlot(5), 0);
    EXPECT_EQ(g.GetTagColor(5), clWhite);
    EXPECT_EQ(g.GetTagPenStyle(5), Qt::SolidLine);
    EXPECT_FLOAT_EQ(g.GetTagStep(5), 25); // steps and fonts stay
    EXPECT_EQ(g.GetTagFont(5), font);
    EXPECT_EQ(font->Size(), 12);

    g.SetCaption(4, "bottom", clYellow, 9);
    EXPECT_EQ(g.GetCaption(4), QStringLiteral("bottom"));
    g.SetCaption(8, "ignored", clYellow, 9); // only 0..7 exist
    EXPECT_EQ(g.GetCaption(8), QString());
    EXPECT_EQ(g.GetCaption(-1), QString());
}

// What changes the static layer marks it for a rebuild; a kind-3 tag's index and a kind-1
// tag's value do not.
TEST(PlotSamples, BackgroundRebuilds)
{
    TGraph2D g;
    auto clean = [&] {
        g.grab(); // a paint rebuilds the layer
        ASSERT_FALSE(g.BackgroundDirty());
    };
    clean();
    g.SetTagKind(1, 3);
    EXPECT_TRUE(g.BackgroundDirty());
    clean();
    g.SetTagIndex(1, 40);
    EXPECT_FALSE(g.BackgroundDirty());
    g.SetTagValue(1, 0.5f);
    EXPECT_TRUE(g.BackgroundDirty());
    clean();
    g.SetTagKind(2, 1);
    clean();
    g.SetTagValue(2, 0.5f);
    EXPECT_FALSE(g.BackgroundDirty());
    g.SetTagIndex(2, 5);
    EXPECT_TRUE(g.BackgroundDirty());
    clean();
    g.GetTagFont(2)->SetBold(true);
    EXPECT_TRUE(g.BackgroundDirty());
    clean();
    // A caption set again as it stands changes nothing; its text, colour or size each do.
    g.SetCaption(4, "Skipping: 2", clRed, 12);
    EXPECT_TRUE(g.BackgroundDirty());
    clean();
    g.SetCaption(4, "Skipping: 2", clRed, 12);
    EXPECT_FALSE(g.BackgroundDirty());
    for (const auto &[text, colour, size] :
         {std::tuple{"Skipping: 1", clRed, 12}, std::tuple{"Skipping: 1", clLime, 12},
          std::tuple{"Skipping: 1", clLime, 9}, std::tuple{"", clLime, 9}}) {
        g.SetCaption(4, text, colour, size);
        EXPECT_TRUE(g.BackgroundDirty()) << text << " " << size;
        clean();
    }

    // Curve-only changes leave the layer alone.
    g.SetChanEnabled(1, true);
    g.SetChanVisible(1, true);
    g.SetChanColor(1, clRed);
    g.SetChanScale(1, 3);
    g.SetLineType(ltDot);
    g.SetLineWidth(2);
    g.SetValue(1, 5, 0.5f);
    EXPECT_FALSE(g.BackgroundDirty());
    g.SetChanOffset(1, 0.2f);
    EXPECT_TRUE(g.BackgroundDirty());
    clean();
    g.SetSampleMax(2);
    EXPECT_TRUE(g.BackgroundDirty());
}

// The automatic grid takes a 1-2-5 spacing and writes it into captions 5 and 0.
TEST(PlotSamples, AutomaticGrid)
{
    TGraph2D g;
    g.AutoXDivs = 10;
    g.AutoYDivs = 4;
    g.SampleTime = 0.001f;
    g.XUnit = "s";
    g.YUnit = "V";
    g.SetSampleCount(1000);
    EXPECT_FLOAT_EQ(g.GridSizeX(), 100);
    EXPECT_EQ(g.GetCaption(5), QStringLiteral("100ms/div"));
    g.SetSampleMax(0.002f);
    g.SetSampleMin(-0.002f);
    EXPECT_FLOAT_EQ(g.GridSizeY(), 0.001f);
    EXPECT_EQ(g.GetCaption(0), QStringLiteral("1mV/div"));
}

// Within 12 pixels (16 with kind 10 asked); ties go to the lower number; vertical lines count
// only the horizontal distance; a tag on a channel takes the channel's scaled sample.
TEST(PlotSamples, FindNearestTag)
{
    TGraph2D g;
    g.resize(101, 100); // sample i at x = i - 1; value v at y = 50 - 50 v
    g.SetSampleCount(101);
    g.SetTagIndex(1, 51);
    g.SetTagValue(1, 0);
    g.SetTagKind(1, 4); // (50, 50)
    g.SetTagIndex(2, 71);
    g.SetTagValue(2, 0);
    g.SetTagKind(2, 4); // (70, 50)
    g.SetTagIndex(3, 21);
    g.SetTagKind(3, 1); // x = 20
    g.SetTagIndex(4, 31);
    g.SetTagKind(4, 10); // (30, 50)

    EXPECT_EQ(g.FindNearestTag(50, 50, TagKinds({4})), 1);
    EXPECT_EQ(g.FindNearestTag(60, 50, TagKinds({4})), 1); // 10 and 10: the lower number
    EXPECT_EQ(g.FindNearestTag(61, 50, TagKinds({4})), 2);
    EXPECT_EQ(g.FindNearestTag(50, 62, TagKinds({4})), 0); // exactly 12 is not closer
    EXPECT_EQ(g.FindNearestTag(50, 61, TagKinds({4})), 1);
    EXPECT_EQ(g.FindNearestTag(50, 50, TagKinds({5})), 0);
    EXPECT_EQ(g.FindNearestTag(22, 95, TagKinds({1})), 3);
    EXPECT_EQ(g.FindNearestTag(45, 50, TagKinds({10})), 4); // 15 pixels, within 16
    EXPECT_EQ(g.FindNearestTag(45, 50, TagKinds({10, 4})), 1);
    EXPECT_EQ(g.FindNearestTag(45, 60, TagKinds({4})), 1);

    g.SetChanEnabled(2, true);
    g.SetValue(2, 81, 0.25f);
    g.SetChanScale(2, 2);
    g.SetChanOffset(2, 0.1f); // shown at 0.6: y = 20
    g.SetTagIndex(5, 81);
    g.SetTagPlot(5, 2);
    g.SetTagKind(5, 5);
    EXPECT_EQ(g.FindNearestTag(80, 22, TagKinds({5})), 5); // also on a hidden channel
    EXPECT_EQ(g.FindNearestTag(80, 50, TagKinds({5})), 0);
}

} // namespace
