/*
 * Checks the main window's layout and its clock tick in a program set up with no stimulation
 * computer. SetUp lays out the configuration before Launch, and the tests then resize the real
 * window, let Qt deliver its events and compare widget geometry. Ticks are made by invoking
 * ClockEvent directly, so no test waits for real time.
 */
#include "common/controls/status_panel.h"
#include "fullfield/recording/tests/vantrel_fixture.h"

#include <QApplication>
#include <QStatusBar>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {
class VantrelLayout : public VantrelFixture
{
protected:
    void SetUp() override
    {
        VantrelFixture::SetUp();
        LayOutBase(SysIni(QStringLiteral("[Basics]\nStimulatorPC=0\n")));
        Launch();
    }

    static void Settle()
    {
        // One pass may not be enough: handling a resize can post layout requests that themselves
        // resize children. Ten passes let such chains run out before geometry is read.
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
    }
};
} // namespace

TEST_F(VantrelLayout, TheRecordingAndAnalysisPagesFillTheWindowFromTheirFirstShow)
{
    TfmPort &port = Port();
    port.show();
    port.resize(1280, 1000);
    Settle();
    for (QWidget *page : {Child<QWidget>(port, "tsTest"), Child<QWidget>(port, "tsEval")}) {
        port.SetActivePage(page);
        Settle();
        const QRect area = page->rect();
        SCOPED_TRACE(page->objectName().toStdString());
        if (page == Child<QWidget>(port, "tsTest")) {
            // The plots at the left, the controls at the right edge (5 pixels margin).
            EXPECT_EQ(Child<QWidget>(port, "paMLeft")->geometry().left(), 0);
            EXPECT_EQ(Child<QWidget>(port, "paTestCtrls")->geometry().right(), area.right() - 5);
            // QRect::right() is left + width - 1, so + 1 gives the first free pixel and + 10 the
            // gap. A left panel 900 wide at 0 has right() 899, and the controls must start at 910.
            EXPECT_EQ(Child<QWidget>(port, "paMLeft")->geometry().right() + 1 + 10,
                      Child<QWidget>(port, "paTestCtrls")->x());
            EXPECT_EQ(Child<QWidget>(port, "paMLeft")->height(), area.height());
            EXPECT_GT(Child<QWidget>(port, "paScopes")->height(), area.height() / 2);
        } else {
            EXPECT_GE(Child<QWidget>(port, "paEvalCtrls")->x(), area.width() / 2);
            EXPECT_LE(Child<QWidget>(port, "paEvalCtrls")->geometry().right(), area.right());
            EXPECT_EQ(Child<QTabWidget>(port, "pcTabs")->geometry().right() + 1 + 10,
                      Child<QWidget>(port, "paEvalCtrls")->x());
            EXPECT_GT(Child<QWidget>(port, "paEval")->height(), area.height() / 2);
            EXPECT_GT(Child<QWidget>(port, "paEval")->width(), area.width() / 2);
        }
    }
}

TEST_F(VantrelLayout, AMaximisedAndResizedWindowKeepsItsSizeOverAMinuteOfTicks)
{
    TfmPort &port = Port();
    port.show();
    port.showMaximized();
    Settle();
    port.showNormal();
    port.resize(1100, 800);
    Settle();
    const QSize size = port.size();
    for (int tick = 0; tick < 60; ++tick) {
        Invoke(&port, "ClockEvent");
        Settle();
    }
    EXPECT_EQ(port.size(), size);
    // Panel 0 takes what the four fixed panels leave.
    EXPECT_GT(Child<TStatusPanel>(port, "sbStatusPanel0")->width(),
              Child<QStatusBar>(port, "sbStatus")->width() - TfmPort::kStatusFixedWidth - 40);
    // Together with the check above this allows panel 0 at most 40 pixels less than the remainder,
    // and never more than it.
    EXPECT_LE(Child<TStatusPanel>(port, "sbStatusPanel0")->width(),
              Child<QStatusBar>(port, "sbStatus")->width() - TfmPort::kStatusFixedWidth);
}

TEST_F(VantrelLayout, TheFirstTickAfterActivationOnlyLoadsTheProgram)
{
    TfmPort &port = Port();
    port.SetFirstActivation(true);
    Invoke(&port, "FormActivate");
    // Without a pending load the first tick would be an ordinary one and the rest would prove
    // nothing.
    ASSERT_TRUE(port.WindowState().FLoadProgramPending);
    // Panel 1 is emptied first, so text found there later comes from a tick: none after the first,
    // some after the second.
    port.SetStatusText(1, QString());
    Invoke(&port, "ClockEvent");
    EXPECT_FALSE(port.WindowState().FLoadProgramPending);
    EXPECT_EQ(port.StatusText(1), QString());
    Invoke(&port, "ClockEvent");
    EXPECT_FALSE(port.StatusText(1).isEmpty());
}
