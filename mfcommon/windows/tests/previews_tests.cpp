// The measurement preview question and the full-screen page preview, driven offscreen.

#include "common/dialogs/modal_runner.h"
#include "common/testkit/click_visible.h"
#include "common/testkit/laid_out.h"
#include "mfcommon/windows/printing/mpreview_form.h"
#include "mfcommon/windows/printing/preview_form.h"
#include "mfcommon/windows/printing/scan_page_printer.h"
#include "platform/testkit/qstring_printer.h"

#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace mfwindows;

namespace {

// A fresh form is built for each case, so a result left by one button can't pass for that of the
// next. The click has to hide the window and leave its number in the dialog, and Execute must
// return that same number.
TEST(MPreview, EachButtonClosesWithItsResult)
{
    struct TCase
    {
        const char *Button;
        const char *Caption;
        int Result;
    };
    // The ampersands are part of the expected text, because a Qt button's text() returns its
    // caption with the shortcut marker still in it.
    const TCase cases[] = {{"btnAccept", "A&ccept", 1}, {"btnPreview", "&Preview", 4}, {"btnDiscard", "Discard", 2}};
    for (const TCase &c : cases) {
        TfmMPreview form;
        EXPECT_EQ(form.windowTitle(), "Data successfully processed - Accept, Preview or Discard?");
        TScopedModalRunner runner([&](QDialog &Dialog) {
            form.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
            EXPECT_EQ(form.size(), QSize(400, 71));
            auto *button = form.findChild<QPushButton *>(c.Button);
            EXPECT_NE(button, nullptr) << c.Button;
            // EXPECT_NE does not stop the body, and an ASSERT macro can't be used in a lambda that
            // returns a value, so the null pointer is caught by hand before it is dereferenced.
            if (!button) return 0;
            EXPECT_EQ(button->text(), c.Caption);
            ClickVisible(button);
            EXPECT_FALSE(form.isVisible()) << c.Button;
            return Dialog.result();
        });
        EXPECT_EQ(form.Execute(), c.Result) << c.Button;
    }
}

// Escape stands for closing without a button. A plain QDialog answers it with reject and the
// result 0; here the result has to be 2, the same as for btnDiscard.
TEST(MPreview, ClosingTheWindowDiscards)
{
    TfmMPreview form;
    TScopedModalRunner runner([&](QDialog &Dialog) {
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
        QTest::keyClick(&form, Qt::Key_Escape);
        EXPECT_FALSE(form.isVisible());
        return Dialog.result();
    });
    EXPECT_EQ(form.Execute(), 2);
}

TEST(MPreview, IsLaidOut)
{
    TfmMPreview form;
    ExpectLaidOut(form);
}

// Records what the preview asks of the printout and paints a mark so the page shows.
class TRecordingPrinter : public TScanPagePrinter
{
public:
    // User tells which of the two print methods was called. A standard page leaves Style empty and
    // a user page leaves Kind at 0. The methods fill the struct by position, so the order of the
    // fields matters.
    struct TCall
    {
        bool User = false;
        int Kind = 0;
        QString Style;
        int Channel = 0;
        int PixelsPerCm = 0;
        bool Colored = false;
        QRect Rect;
    };

    void PrintScanPage(uint8_t Kind, int Channel, QPainter &Canvas, int PixelsPerCm, bool Colored,
                       const QRect &Rect) override
    {
        Calls.append({false, Kind, QString(), Channel, PixelsPerCm, Colored, Rect});
        // The square covers pixels 10 to 59 both ways, so a grab of the window is black at (20,
        // 20) and keeps the preview's own background at (600, 500).
        Canvas.fillRect(QRect(10, 10, 50, 50), Qt::black);
    }
    void PrintScanUserPage(const QString &Style, int Channel, QPainter &Canvas, int PixelsPerCm, bool Colored,
                           const QRect &Rect) override
    {
        Calls.append({true, 0, Style, Channel, PixelsPerCm, Colored, Rect});
        Canvas.fillRect(QRect(10, 10, 50, 50), Qt::black);
    }

    QList<TCall> Calls;
};

class PagePreview : public ::testing::Test
{
protected:
    // Executes the preview; Body acts on the shown window.
    int Run(TfmPreview &Form, const std::function<void()> &Body)
    {
        // The window is shown, exposed and activated before Body runs, since Body waits for paints
        // and sends keys. The lambda then returns whatever result Body's actions left in the
        // dialog.
        TScopedModalRunner runner([&](QDialog &Dialog) {
            Form.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&Form));
            Form.activateWindow();
            Body();
            return Dialog.result();
        });
        return Form.Execute();
    }
    // Waits for a paint that reaches the printer.
    bool WaitForCall(qsizetype Count)
    {
        // Events are processed for up to five seconds. Count is compared with the whole list, so
        // on a printer shared by several forms the calls of earlier forms count as well.
        return QTest::qWaitFor([&] { return m_printer.Calls.size() >= Count; }, 5000);
    }

    TRecordingPrinter m_printer;
};

TEST_F(PagePreview, DrawsTheStandardPageMaximisedOverTheClientArea)
{
    TfmPreview form(m_printer);
    // Channel 2 and Colored false differ from the 1 and true that a form passes on when neither is
    // set, so a preview that ignored the fields would fail here.
    form.PageKind = 3;
    form.Channel = 2;
    form.Colored = false;
    Run(form, [&] {
        EXPECT_TRUE(form.isMaximized());
        EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(form.windowTitle(), "Preview");
        ASSERT_TRUE(WaitForCall(1));
        // The call is copied, not referenced, because later paints append to the list and may move
        // its elements.
        const auto call = m_printer.Calls.last();
        EXPECT_FALSE(call.User);
        EXPECT_EQ(call.Kind, 3);
        EXPECT_EQ(call.Channel, 2);
        EXPECT_FALSE(call.Colored);
        EXPECT_EQ(call.Rect, QRect(0, 0, form.width(), form.height()));
        // The fixed numbers here and below need a test screen whose free area is 1280 by 1024
        // pixels.
        EXPECT_EQ(form.size(), QSize(1280, 1024));
        // 1280 / 21 = 60.95
        EXPECT_EQ(call.PixelsPerCm, 61);

        // White outside what the page drew, the page's own drawing inside.
        const QImage shot = form.grab().toImage();
        EXPECT_EQ(shot.pixelColor(600, 500), QColor(Qt::white));
        EXPECT_EQ(shot.pixelColor(20, 20), QColor(Qt::black));

        // A repaint draws the whole page again, at the new width after a resize.
        const qsizetype before = m_printer.Calls.size();
        // repaint() paints before it returns, so the count can be compared at once. The resize
        // further down is delivered through the event loop and therefore needs a wait.
        form.repaint();
        EXPECT_GT(m_printer.Calls.size(), before);
        form.setWindowState(Qt::WindowNoState);
        form.resize(1000, 700);
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_printer.Calls.last().Rect == QRect(0, 0, 1000, 700); }, 5000));
        // 1000 / 21 = 47.62
        EXPECT_EQ(m_printer.Calls.last().PixelsPerCm, 48);
        QTest::keyClick(&form, Qt::Key_A);
        EXPECT_FALSE(form.isVisible());
    });
}

// Where no window manager maximises a window, the preview still covers the screen's free area
// and not the size a new window starts at.
TEST_F(PagePreview, CoversTheScreensAvailableAreaOfItsOwn)
{
    TfmPreview form(m_printer);
    Run(form, [&] {
        ASSERT_TRUE(form.screen());
        // normalGeometry is what the window has when it is not maximised. Checking it as well as
        // geometry shows that the form was given the free area itself and does not owe its size to
        // being maximised.
        EXPECT_EQ(form.normalGeometry(), form.screen()->availableGeometry());
        EXPECT_EQ(form.geometry(), form.screen()->availableGeometry());
        QTest::keyClick(&form, Qt::Key_Escape);
    });
}

TEST_F(PagePreview, AStyleNameDrawsTheUserPage)
{
    TfmPreview form(m_printer);
    // PageKind is set as well, to show that a style name wins over it: no call may come from the
    // standard page method.
    form.PageKind = 5;
    form.StyleName = "Two maps";
    Run(form, [&] {
        ASSERT_TRUE(WaitForCall(1));
        for (const auto &call : m_printer.Calls) {
            EXPECT_TRUE(call.User);
            EXPECT_EQ(call.Style, "Two maps");
            EXPECT_EQ(call.Channel, 1);
            EXPECT_TRUE(call.Colored);
        }
    });
}

TEST_F(PagePreview, AnyKeyOrMouseButtonEndsIt)
{
    // Each ending closes its form, so the loop below builds a new one for every entry. The
    // furthest click, at (900, 900), needs a window larger than that.
    const std::function<void(QWidget &)> ends[] = {
        [](QWidget &w) { QTest::keyClick(&w, Qt::Key_Space); },
        [](QWidget &w) { QTest::keyClick(&w, Qt::Key_Escape); },
        [](QWidget &w) { QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(300, 300)); },
        [](QWidget &w) { QTest::mouseClick(&w, Qt::RightButton, {}, QPoint(5, 5)); },
        [](QWidget &w) { QTest::mouseClick(&w, Qt::MiddleButton, {}, QPoint(900, 900)); },
    };
    for (const auto &end : ends) {
        TfmPreview form(m_printer);
        Run(form, [&] {
            ASSERT_TRUE(WaitForCall(1));
            end(form);
            EXPECT_FALSE(form.isVisible());
        });
    }
}

// The scale is the width divided by 21, rounded to the nearest whole number. Cutting off would
// give 48 instead of 49 for 1024, and rounding up would give 11 instead of 10 for 220.
TEST(PreviewScale, TakesTheWindowAsTwentyOneCentimetres)
{
    // 21 cm at 1024 pixels: 48.76; at 800: 38.10; at 220: 10.48.
    EXPECT_EQ(PreviewPixelsPerCm(1024), 49);
    EXPECT_EQ(PreviewPixelsPerCm(800), 38);
    EXPECT_EQ(PreviewPixelsPerCm(220), 10);
    EXPECT_EQ(PreviewPixelsPerCm(0), 0);
}

TEST_F(PagePreview, IsLaidOut)
{
    TfmPreview form(m_printer);
    ExpectLaidOut(form);
}

} // namespace
