#include "common/plot/graph2d.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// Records the area of every paint the plot receives.
class TPaintRecorder : public QObject
{
public:
    std::vector<QRect> Rects;

    bool eventFilter(QObject *, QEvent *Event) override
    {
        if (Event->type() == QEvent::Paint) Rects.push_back(static_cast<QPaintEvent *>(Event)->rect());
        return false;
    }
};

// "same" or the number of differing pixels and the first of them.
std::string Compare(const QImage &a, const QImage &b)
{
    if (a.size() != b.size()) return "sizes differ";
    int n = 0;
    QPoint first;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((a.pixel(x, y) | 0xFF000000u) != (b.pixel(x, y) | 0xFF000000u) && n++ == 0) first = QPoint(x, y);
    if (n == 0) return "same";
    return std::to_string(n) + " pixels differ, first at " + std::to_string(first.x()) + "," +
           std::to_string(first.y());
}

// 6 channels of 1000 samples on a shown 400 x 100 plot, every pending paint done.
class PlotRepaint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Graph.resize(400, 100);
        Graph.SetSampleCount(1000);
        Graph.SetGridEnabled(true);
        for (int c = 1; c <= 6; ++c) {
            Graph.SetChanEnabled(c, true);
            Graph.SetChanVisible(c, true);
            Graph.SetChanOffset(c, 0.9f - 0.3f * c);
            std::vector<float> v(1000);
            for (int i = 0; i < 1000; ++i)
                v[size_t(i)] = 0.1f * float(std::sin(i * 0.02 * c));
            Graph.SetValuesNoPaint(c, 1, 1000, v.data());
        }
        Graph.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Graph));
        Settle();
        Graph.installEventFilter(&Recorder);
    }

    void Settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // What the screen shows once the pending paints are done.
    QImage OnScreen()
    {
        Settle();
        return Graph.screen()->grabWindow(Graph.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    }
    // The plot drawn anew from its data: background and every curve.
    QImage FullPaint()
    {
        Graph.Redraw();
        return Graph.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Samples written past the plot's own routines, which only a drawing of the whole picture
    // shows.
    void WriteBehindThePlot()
    {
        std::array<float *, Graph2DMaxChannels> buffers{};
        Graph.GetChanBuffers(buffers);
        for (int i = 100; i < 900; ++i)
            buffers[1][size_t(i)] = 0.05f * float(i % 7);
    }

    // Random single samples, whole-channel samples and blocks with gaps, as acquisition writes.
    void WriteLikeAcquisition(unsigned Seed)
    {
        std::mt19937 rng(Seed);
        // Not the first or last sample: those alone are not drawn at once.
        std::uniform_int_distribution<int> index(2, 999), chan(1, 6);
        std::uniform_real_distribution<float> value(-0.3f, 0.3f);
        for (int k = 0; k < 150; ++k)
            Graph.SetValue(chan(rng), index(rng), value(rng));
        std::array<float, 6> values{};
        std::array<const float *, 6> buffers{};
        for (int i = 300; i < 340; ++i) {
            for (size_t c = 0; c < 6; ++c) {
                values[c] = value(rng);
                buffers[c] = &values[c];
            }
            Graph.SetAllChanValues(i, 1, buffers);
        }
        for (int i = 504; i <= 597; i += 3)
            Graph.SetValue(2, i, std::numeric_limits<float>::infinity()); // gaps
        Graph.SetValues(3, 700, 50, nullptr);
    }

    TGraph2D Graph;
    TPaintRecorder Recorder;
};

// A paint copies the kept picture: what was written past the plot's routines shows only once
// the picture is drawn anew.
TEST_F(PlotRepaint, PaintsCopyTheKeptPicture)
{
    const QImage before = OnScreen();
    WriteBehindThePlot();
    Graph.update();
    EXPECT_EQ(Compare(OnScreen(), before), "same");
    Graph.Redraw();
    const QImage after = OnScreen();
    EXPECT_NE(Compare(after, before), "same");
    EXPECT_EQ(Compare(after, FullPaint()), "same");
}

// A new sample is drawn into the picture in a strip of a few pixels over the full height, which
// the next paint shows; no paint of the whole plot follows.
TEST_F(PlotRepaint, OneSampleRepaintsItsStrip)
{
    Graph.SetValue(1, 499, 0.05f);
    Settle();
    ASSERT_EQ(Recorder.Rects.size(), 1u);
    const QRect r = Recorder.Rects[0];
    EXPECT_EQ(r.top(), 0);
    EXPECT_EQ(r.height(), 100);
    EXPECT_LE(r.width(), 12);
    EXPECT_LE(r.left(), 199); // sample 499 at x = 199, the first of its column
    EXPECT_GE(r.right(), 200);

    // One sample of all six channels: one strip.
    Recorder.Rects.clear();
    const float values[6] = {0.01f, 0.02f, 0.03f, 0.04f, 0.05f, 0.06f};
    const float *buffers[6] = {values, values + 1, values + 2, values + 3, values + 4, values + 5};
    Graph.SetAllChanValues(698, 1, buffers); // the first sample of column 279
    Settle();
    ASSERT_EQ(Recorder.Rects.size(), 1u);
    EXPECT_LE(Recorder.Rects[0].width(), 12);
}

// A column of a plotted curve shows its first sample: a write behind a drawable one in the same
// column draws nothing, unless a gap or a fill comes or goes with it.
TEST_F(PlotRepaint, WritesHiddenInTheirColumnDrawNothing)
{
    const float empty = std::numeric_limits<float>::infinity();
    // Samples 499 and 500 both map to x = 199; 499 is the first of that column.
    const struct
    {
        const char *What;
        std::function<void(TGraph2D &)> Prepare;
        int Index;
        float Value;
        bool AllChannels; // SetAllChanValues, else SetValue of channel 1
        bool Paints;
    } cases[] = {
        {"behind a drawable sample", [](TGraph2D &) {}, 500, 0.05f, false, false},
        {"all channels at once", [](TGraph2D &) {}, 500, -0.05f, true, false},
        {"the first of its column", [](TGraph2D &) {}, 499, 0.05f, false, true},
        {"a gap made", [](TGraph2D &) {}, 500, empty, false, true},
        {"a gap filled", [&](TGraph2D &g) { g.SetValue(1, 500, empty); }, 500, 0.05f, false, true},
        {"behind a gap", [&](TGraph2D &g) { g.SetValue(1, 499, empty); }, 500, 0.05f, false, true},
        {"filled channel",
         [](TGraph2D &g) {
             g.ChanFilled[1] = true;
             g.Redraw();
         },
         500, 0.05f, false, true},
        {"dots", [](TGraph2D &g) { g.SetLineType(ltDot); }, 500, 0.05f, false, true},
        {"after an edge sample left pending", [](TGraph2D &g) { g.SetValue(1, 1, 0.2f); }, 2, 0.05f, false, true},
    };
    for (const auto &c : cases) {
        Settle(); // the picture valid, as while acquiring
        c.Prepare(Graph);
        Settle();
        Recorder.Rects.clear();
        if (c.AllChannels) {
            const std::array<float, 6> values{c.Value, c.Value, c.Value, c.Value, c.Value, c.Value};
            std::array<const float *, 6> buffers{};
            for (size_t i = 0; i < 6; ++i)
                buffers[i] = &values[i];
            Graph.SetAllChanValues(c.Index, 1, buffers);
        } else {
            Graph.SetValue(1, c.Index, c.Value);
        }
        Settle();
        EXPECT_EQ(Recorder.Rects.size(), c.Paints ? 1u : 0u) << c.What;
        EXPECT_EQ(Graph.GetValue(1, c.Index), c.Value) << c.What;
        EXPECT_EQ(Compare(OnScreen(), FullPaint()), "same") << c.What;
        Graph.ChanFilled[1] = false;
        Graph.SetLineType(ltPlot);
        Graph.Redraw();
    }
}

// However the samples arrive, the picture that the strips build is the one a drawing of the
// whole plot gives, for every line type and width, with and without FastChange.
TEST_F(PlotRepaint, StripsMatchFullRepaint)
{
    const struct
    {
        TLineType Type;
        int Width;
        bool Fast;
    } cases[] = {
        {ltPlot, 1, true},        {ltPlot, 2, true},        {ltPlot, 3, true},    {ltPlot, 4, true},
        {ltPlot, 1, false},       {ltUniPeek, 1, true},     {ltUniPeek, 3, true}, {ltBiPeek, 2, true},
        {ltUniPeekRoof, 1, true}, {ltUniPeekRoof, 3, true}, {ltDot, 2, true},
    };
    unsigned seed = 1;
    for (const auto &c : cases) {
        const std::string what = "line type " + std::to_string(c.Type) + ", width " + std::to_string(c.Width) +
                                 (c.Fast ? "" : ", without FastChange");
        Graph.SetLineType(c.Type);
        Graph.SetLineWidth(c.Width);
        Graph.SetFastChange(c.Fast);
        Settle();
        WriteLikeAcquisition(seed++);
        EXPECT_EQ(Compare(OnScreen(), FullPaint()), "same") << what;
    }
}

// The live display: one sample of the six channels at a time at the write cursor, the event
// loop run after each, over a whole sweep and on past the end. What the window shows is then
// what a drawing of the whole plot gives, for thin and wide pens and for bars with roofs.
TEST_F(PlotRepaint, SampleBySampleMatchesFullRepaint)
{
    const struct
    {
        TLineType Type;
        int Width;
    } cases[] = {{ltPlot, 1}, {ltPlot, 3}, {ltUniPeekRoof, 2}};
    for (const auto &c : cases) {
        Graph.SetLineType(c.Type);
        Graph.SetLineWidth(c.Width);
        Graph.SetWriteIndex(1);
        Settle();
        std::array<float, 6> values{};
        std::array<const float *, 6> buffers{};
        for (size_t k = 0; k < 6; ++k)
            buffers[k] = &values[k];
        for (int i = 0; i < 1100; ++i) {
            for (size_t k = 0; k < 6; ++k)
                values[k] = 0.12f * float(std::sin(i * 0.07 + double(k))) * float(1 + i % 3);
            Graph.AppendAllChanValues(1, buffers);
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(Compare(OnScreen(), FullPaint()), "same") << "line type " << c.Type << ", width " << c.Width;
    }
}

// Each new sample's segments reach the window at once: after the event loop has run, the window
// shows exactly the kept picture, also when a segment rises or falls across the whole plot.
TEST_F(PlotRepaint, UpdateCoversTheNewSegments)
{
    const struct
    {
        int Index;
        float Value;
        int Width;
    } cases[] = {
        {400, 0.9f, 1},                  // a steep rise from the curve to the top
        {401, -0.9f, 1},                 // and straight down to the bottom
        {402, 0.0f, 1},  {600, 0.8f, 4}, // a wide pen reaches past the columns of its ends
        {601, -0.8f, 4}, {603, 0.3f, 4},
    };
    for (const auto &c : cases) {
        Graph.SetLineWidth(c.Width);
        Settle();
        const float values[6] = {c.Value, -c.Value, c.Value / 2, -c.Value / 2, c.Value, -c.Value};
        const float *buffers[6] = {values, values + 1, values + 2, values + 3, values + 4, values + 5};
        Graph.SetAllChanValues(c.Index, 1, buffers);
        const QImage screen = OnScreen();
        EXPECT_EQ(Compare(screen, Graph.grab().toImage().convertToFormat(QImage::Format_RGB32)), "same")
            << "sample " << c.Index;
        EXPECT_EQ(Compare(screen, FullPaint()), "same") << "sample " << c.Index;
    }
}

// A resize, a change of scale and a change of colours draw the whole picture anew.
TEST_F(PlotRepaint, ChangesRedrawTheWholePicture)
{
    const struct
    {
        const char *What;
        std::function<void(TGraph2D &)> Change;
    } cases[] = {
        {"resize", [](TGraph2D &g) { g.resize(430, 120); }},
        {"value range", [](TGraph2D &g) { g.SetSampleMax(0.8f); }},
        {"sample count", [](TGraph2D &g) { g.SetSampleCount(1200); }},
        {"channel scale", [](TGraph2D &g) { g.SetChanScale(2, 1.5f); }},
        {"background colour", [](TGraph2D &g) { g.SetColor(clNavy); }},
        {"grid colour", [](TGraph2D &g) { g.SetGridColor(clYellow); }},
        {"channel colour", [](TGraph2D &g) { g.SetChanColor(2, clLime); }},
        {"line width", [](TGraph2D &g) { g.SetLineWidth(2); }},
    };
    for (const auto &c : cases) {
        WriteBehindThePlot();
        const QImage before = OnScreen();
        c.Change(Graph);
        const QImage after = OnScreen();
        const QImage full = FullPaint();
        EXPECT_EQ(Compare(after, full), "same") << c.What;
        // The samples written behind the plot show: the picture was drawn from the data.
        EXPECT_NE(Compare(after, before), "same") << c.What;
        // Then strips again, over the new picture.
        WriteLikeAcquisition(77);
        EXPECT_EQ(Compare(OnScreen(), FullPaint()), "same") << c.What;
    }
}

// Writes that draw nothing at once (unpainted, hidden, edge samples alone, a cleared tail) show
// at the next paint as a drawing of the whole plot would.
TEST_F(PlotRepaint, DeferredWritesShowAtTheNextPaint)
{
    const std::vector<float> block(40, 0.25f);
    const struct
    {
        const char *What;
        std::function<void(TGraph2D &)> Write;
    } cases[] = {
        {"unpainted block", [&](TGraph2D &g) { g.SetValuesNoPaint(2, 300, 40, block.data()); }},
        {"edge samples alone",
         [](TGraph2D &g) {
             g.SetValue(1, 1, -0.3f);
             g.SetValue(4, 1000, 0.3f);
         }},
        {"while hidden",
         [&](TGraph2D &g) {
             g.hide();
             g.SetValues(3, 600, 40, block.data());
             g.SetValue(5, 100, 0.2f);
             g.show();
             ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
         }},
        {"channel scale behind the write index",
         [&](TGraph2D &g) {
             g.SetValues(6, 1, 40, block.data());
             g.SetChanScale(6, 0.5f);
         }},
        {"cleared tail", [](TGraph2D &g) { g.ClearFrom(800); }},
    };
    for (const auto &c : cases) {
        c.Write(Graph);
        Graph.update(); // an exposure
        EXPECT_EQ(Compare(OnScreen(), FullPaint()), "same") << c.What;
    }
}

// Without FastChange the strip is only invalidated and painted by the event loop.
TEST_F(PlotRepaint, WithoutFastChange)
{
    Graph.SetFastChange(false);
    Graph.SetValue(4, 299, 0.2f); // the first sample of column 119
    EXPECT_TRUE(Recorder.Rects.empty());
    Settle();
    ASSERT_EQ(Recorder.Rects.size(), 1u);
    EXPECT_LE(Recorder.Rects[0].width(), 12);
    EXPECT_EQ(Compare(OnScreen(), FullPaint()), "same");
}

// A write of sample 1 alone or sample N alone is not drawn at once; the neighbour's write
// draws it.
TEST_F(PlotRepaint, EdgeSamplesWait)
{
    Graph.SetValue(1, 1, 0.3f);
    Graph.SetValue(1, 1000, 0.3f);
    Settle();
    EXPECT_TRUE(Recorder.Rects.empty());
    Graph.SetValue(1, 2, 0.3f);
    Settle();
    ASSERT_EQ(Recorder.Rects.size(), 1u);
    EXPECT_LE(Recorder.Rects[0].left(), 0);
    Graph.SetValue(1, 999, 0.3f);
    Settle();
    ASSERT_EQ(Recorder.Rects.size(), 2u);
    EXPECT_GE(Recorder.Rects[1].right(), 399);
    EXPECT_EQ(Compare(OnScreen(), FullPaint()), "same");
}

// A change of the static layer repaints the whole plot; a scale change repaints the written
// samples and the older ones behind them.
TEST_F(PlotRepaint, WholeAndWrittenRanges)
{
    Graph.SetChanOffset(1, 0.5f);
    EXPECT_TRUE(Recorder.Rects.empty());
    Settle();
    ASSERT_EQ(Recorder.Rects.size(), 1u);
    EXPECT_EQ(Recorder.Rects[0], QRect(0, 0, 400, 100));

    Graph.SetValues(1, 1, 250, nullptr); // write index 251
    Settle();
    Recorder.Rects.clear();
    Graph.SetChanScale(1, 2);
    Settle();
    ASSERT_EQ(Recorder.Rects.size(), 1u);
    EXPECT_EQ(Recorder.Rects[0], QRect(0, 0, 400, 100));
    EXPECT_EQ(Compare(OnScreen(), FullPaint()), "same");
}

} // namespace
