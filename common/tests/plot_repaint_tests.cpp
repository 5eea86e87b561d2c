#include "common/plot/graph2d.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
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

    QImage OnScreen()
    {
        return Graph.screen()->grabWindow(Graph.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    }
    QImage FullPaint() { return Graph.grab().toImage().convertToFormat(QImage::Format_RGB32); }

    TGraph2D Graph;
    TPaintRecorder Recorder;
};

// A new sample is drawn at once, in a strip of a few pixels over the full height, and no
// paint of the whole plot follows.
TEST_F(PlotRepaint, OneSampleRepaintsItsStrip)
{
    Graph.SetValue(1, 500, 0.05f);
    ASSERT_EQ(Recorder.Rects.size(), 1u);
    const QRect r = Recorder.Rects[0];
    EXPECT_EQ(r.top(), 0);
    EXPECT_EQ(r.height(), 100);
    EXPECT_LE(r.width(), 12);
    EXPECT_LE(r.left(), 199); // sample 500 at x = 199
    EXPECT_GE(r.right(), 200);
    Settle();
    EXPECT_EQ(Recorder.Rects.size(), 1u);

    // One sample of all six channels: one strip.
    Recorder.Rects.clear();
    const float values[6] = {0.01f, 0.02f, 0.03f, 0.04f, 0.05f, 0.06f};
    const float *buffers[6] = {values, values + 1, values + 2, values + 3, values + 4, values + 5};
    Graph.SetAllChanValues(700, 1, buffers);
    ASSERT_EQ(Recorder.Rects.size(), 1u);
    EXPECT_LE(Recorder.Rects[0].width(), 12);
    Settle();
    EXPECT_EQ(Recorder.Rects.size(), 1u);
}

// The picture after many single-sample updates is the one a paint of the whole plot draws.
TEST_F(PlotRepaint, UpdatesMatchFullPaint)
{
    std::mt19937 rng(7);
    // Not the first or last sample: those alone are not drawn at once.
    std::uniform_int_distribution<int> index(2, 999), chan(1, 6);
    std::uniform_real_distribution<float> value(-0.3f, 0.3f);
    for (int k = 0; k < 300; ++k)
        Graph.SetValue(chan(rng), index(rng), value(rng));
    for (int i = 4; i <= 997; i += 3)
        Graph.SetValue(2, i, std::numeric_limits<float>::infinity()); // gaps
    Graph.SetValues(3, 200, 50, nullptr);
    EXPECT_GT(Recorder.Rects.size(), 300u);
    const QImage screen = OnScreen();
    ASSERT_EQ(screen.size(), QSize(400, 100));
    EXPECT_EQ(Compare(screen, FullPaint()), "same");

    // Also with wide pens and roofed bars.
    Graph.SetLineWidth(3);
    Settle();
    for (int k = 0; k < 100; ++k)
        Graph.SetValue(chan(rng), index(rng), value(rng));
    EXPECT_EQ(Compare(OnScreen(), FullPaint()), "same");
    Graph.SetLineType(ltUniPeekRoof);
    Settle();
    for (int k = 0; k < 100; ++k)
        Graph.SetValue(chan(rng), index(rng), value(rng));
    EXPECT_EQ(Compare(OnScreen(), FullPaint()), "same");
}

// Without FastChange the strip is only invalidated and painted by the event loop.
TEST_F(PlotRepaint, WithoutFastChange)
{
    Graph.SetFastChange(false);
    Graph.SetValue(4, 300, 0.2f);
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
    EXPECT_TRUE(Recorder.Rects.empty());
    Graph.SetValue(1, 2, 0.3f);
    ASSERT_EQ(Recorder.Rects.size(), 1u);
    EXPECT_LE(Recorder.Rects[0].left(), 0);
    Graph.SetValue(1, 999, 0.3f);
    ASSERT_EQ(Recorder.Rects.size(), 2u);
    EXPECT_GE(Recorder.Rects[1].right(), 399);
    EXPECT_EQ(Compare(OnScreen(), FullPaint()), "same");
}

// A change of the static layer repaints the whole plot; a scale change redraws the written
// samples at once and the older ones behind them at the next paint.
TEST_F(PlotRepaint, WholeAndWrittenRanges)
{
    Graph.SetChanOffset(1, 0.5f);
    EXPECT_TRUE(Recorder.Rects.empty());
    Settle();
    ASSERT_EQ(Recorder.Rects.size(), 1u);
    EXPECT_EQ(Recorder.Rects[0], QRect(0, 0, 400, 100));

    Recorder.Rects.clear();
    Graph.SetValues(1, 1, 250, nullptr); // write index 251
    Recorder.Rects.clear();
    Graph.SetChanScale(1, 2);
    ASSERT_EQ(Recorder.Rects.size(), 1u);
    EXPECT_LE(Recorder.Rects[0].left(), 0);
    EXPECT_GE(Recorder.Rects[0].right(), 100); // sample 252 at x = 100
    EXPECT_LT(Recorder.Rects[0].right(), 110);
    Settle();
    ASSERT_EQ(Recorder.Rects.size(), 2u);
    EXPECT_LE(Recorder.Rects[1].left(), 100);
    EXPECT_GE(Recorder.Rects[1].right(), 399);
    EXPECT_EQ(Compare(OnScreen(), FullPaint()), "same");
}

} // namespace
