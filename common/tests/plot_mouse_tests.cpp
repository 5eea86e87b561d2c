/*
 * Drives a shown plot with synthetic mouse events and checks what its handlers report. The fixture
 * fixes the geometry, so that expected samples and values can be worked out by hand. Its click
 * handler appends to a list of reports and to a text log, which shows the order of the handlers.
 * Reports add up during a test, so the tests either clear the list before an action or count on
 * from the earlier ones.
 */
#include "common/plot/graph2d.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TReport
{
    Qt::MouseButton Button;
    int Index;
    float Value;
};

// 51 samples on 200 pixels (sample i at x = 4 (i - 1)), values -1..1 over 50 pixels.
class PlotMouse : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // 200 pixels over 50 gaps give the 4 pixels per sample. Sample 51 then falls on x = 200,
        // one past the last pixel column.
        Graph.resize(200, 50);
        Graph.SetSampleCount(51);
        Graph.OnGraphClick = [this](TGraph2D *sender, Qt::MouseButton button, int index, float value) {
            EXPECT_EQ(sender, &Graph);
            Reports.push_back({button, index, value});
            Log += "click ";
        };
        Graph.show();
        // A failed assertion here keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Graph));
    }

    void Move(QPoint pos, Qt::MouseButtons buttons)
    {
        // A move has no button that caused it, hence Qt::NoButton; the held ones travel in the
        // next argument. sendEvent returns after the plot has handled the event, so reports can be
        // checked at once.
        QMouseEvent event(QEvent::MouseMove, QPointF(pos), Graph.mapToGlobal(QPointF(pos)), Qt::NoButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(&Graph, &event);
    }

    TGraph2D Graph;
    std::vector<TReport> Reports;
    std::string Log;
};

// A press reports the sample under the mouse, limited to 1..N, and the value under it.
TEST_F(PlotMouse, PressReportsIndexAndValue)
{
    for (int i = 1; i <= 51; ++i) {
        Reports.clear();
        QTest::mouseClick(&Graph, Qt::LeftButton, {}, QPoint(4 * (i - 1), 25));
        ASSERT_EQ(Reports.size(), 1u);
        ASSERT_EQ(Reports[0].Index, i);
    }
    // Positions round to the nearest sample: x = 41 gives 41 / 4 + 1 = 11.25, sample 11, while 42
    // gives 11.5 and already sample 12. Row 10 is 1 - 10 / 25 = 0.6; rows -3 and 60 are limited to
    // the ends of the range.
    struct
    {
        QPoint Pos;
        int Index;
        float Value;
    } const cases[] = {
        {{-5, 25}, 1, 0.0f},  {{250, 25}, 51, 0.0f}, {{41, 10}, 11, 0.6f},
        {{42, -3}, 12, 1.0f}, {{43, 60}, 12, -1.0f}, {{100, 50}, 26, -1.0f},
    };
    for (const auto &c : cases) {
        Reports.clear();
        QTest::mousePress(&Graph, Qt::RightButton, {}, c.Pos);
        QTest::mouseRelease(&Graph, Qt::RightButton, {}, c.Pos);
        // The press makes the one report; the release adds none.
        ASSERT_EQ(Reports.size(), 1u);
        EXPECT_EQ(Reports[0].Button, Qt::RightButton);
        EXPECT_EQ(Reports[0].Index, c.Index) << c.Pos.x();
        EXPECT_FLOAT_EQ(Reports[0].Value, c.Value) << c.Pos.y();
        EXPECT_EQ(Graph.LastIndex(), c.Index);
    }
}

// The framework's events come first; a click is a left press and release on the plot.
TEST_F(PlotMouse, FrameworkEvents)
{
    Graph.OnMouseDown = [this](QObject *, Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
        Log += "down" + std::to_string(int(b)) + "@" + std::to_string(x) + "," + std::to_string(y) + " ";
    };
    Graph.OnMouseUp = [this](QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { Log += "up "; };
    Graph.OnClick = [this](QObject *) { Log += "onclick "; };
    QTest::mouseClick(&Graph, Qt::LeftButton, {}, QPoint(8, 20));
    EXPECT_EQ(Log, "down1@8,20 click up onclick ");
}

// Moves report only while a button is down, only when index or value change, once per button
// in the order left, right, middle; a drag keeps reporting outside the plot.
TEST_F(PlotMouse, MovesWithButtons)
{
    int moves = 0;
    Graph.OnMouseMove = [&](QObject *, Qt::MouseButtons, Qt::KeyboardModifiers, int, int) { ++moves; };
    Move(QPoint(40, 25), Qt::NoButton);
    EXPECT_TRUE(Reports.empty());
    EXPECT_EQ(moves, 1);

    // This press sets the sample and value, 11 and 0, that the following moves are compared with.
    QTest::mousePress(&Graph, Qt::LeftButton, {}, QPoint(40, 25));
    ASSERT_EQ(Reports.size(), 1u);
    Move(QPoint(40, 25), Qt::LeftButton);
    EXPECT_EQ(Reports.size(), 1u); // nothing changed
    Move(QPoint(41, 25), Qt::LeftButton);
    EXPECT_EQ(Reports.size(), 1u); // still sample 11 and value 0
    Move(QPoint(41, 24), Qt::LeftButton);
    ASSERT_EQ(Reports.size(), 2u);
    EXPECT_EQ(Reports[1].Index, 11);
    EXPECT_FLOAT_EQ(Reports[1].Value, 0.04f);

    // The test sends no press for right or middle: the reports follow the buttons held in the move
    // event. x = 80 gives 80 / 4 + 1 = 21.
    Move(QPoint(80, 0), Qt::LeftButton | Qt::RightButton | Qt::MiddleButton);
    ASSERT_EQ(Reports.size(), 5u);
    EXPECT_EQ(Reports[2].Button, Qt::LeftButton);
    EXPECT_EQ(Reports[3].Button, Qt::RightButton);
    EXPECT_EQ(Reports[4].Button, Qt::MiddleButton);
    for (int i = 2; i < 5; ++i) {
        EXPECT_EQ(Reports[size_t(i)].Index, 21);
        EXPECT_FLOAT_EQ(Reports[size_t(i)].Value, 1.0f);
    }

    Move(QPoint(-30, 90), Qt::RightButton);
    ASSERT_EQ(Reports.size(), 6u);
    EXPECT_EQ(Reports[5].Button, Qt::RightButton);
    EXPECT_EQ(Reports[5].Index, 1);
    EXPECT_FLOAT_EQ(Reports[5].Value, -1.0f);
    QTest::mouseRelease(&Graph, Qt::LeftButton, {}, QPoint(-30, 90));
    // The release leaves the last reported sample and value in place.
    EXPECT_EQ(Graph.LastIndex(), 1);
    EXPECT_FLOAT_EQ(Graph.LastValue(), -1.0f);
}

} // namespace
