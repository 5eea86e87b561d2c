/*
 * Runs the page layout check on small painted pages, good and bad, and tests what it reports.
 * Faults() lets a paint function draw on a fresh TPageRecorder, runs ExpectPageLaidOut on it and
 * returns the failures raised as strings, so that an expected failure does not fail the test
 * itself. kPages pairs paint functions with a piece of the message they must raise, or with
 * nullptr if the page must pass. The other tests look at the recorder: its size, its ink
 * measurement, its orientation and its clearing between pages.
 */
#include "common/testkit/page_checks.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// What the page check reports on a page that Paint draws, one text a fault.
std::vector<std::string> Faults(const std::function<void(QPainter &)> &Paint,
                                TPageRecorder::TOrientation Orientation = TPageRecorder::TOrientation::Portrait)
{
    TPageRecorder page(Orientation);
    {
        // The block ends the painter before the page is checked.
        QPainter painter(&page);
        // 10 pt at 300 dpi is about 42 px. The cases below count on this size for their texts to
        // fit or overrun, so another size can change their outcome.
        painter.setFont(QFont(QStringLiteral("Arial"), 10));
        Paint(painter);
    }
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        // While the reporter lives, failures raised on this thread go into results. Its block
        // closes before the return, so the caller's own expectations reach the real test again.
        ExpectPageLaidOut(page, QStringLiteral("test page"));
    }
    std::vector<std::string> faults;
    for (int i = 0; i < results.size(); ++i)
        faults.push_back(results.GetTestPartResult(i).message());
    return faults;
}

// A sine of 50 points across Frame, Amplitude times half the frame's height.
QPolygonF Sine(const QRect &Frame, double Amplitude)
{
    QPolygonF curve;
    // Dividing by 49 puts the first point on the left edge and the last at left + width. With
    // kPlot the middle is y = 1499: an Amplitude of 0.9 swings 270 px and stays inside 1200 to
    // 1799, while 1.3 swings 390 px, to about 1109 and 1889, and leaves the frame on both sides.
    for (int i = 0; i < 50; ++i)
        curve.append(QPointF(Frame.left() + Frame.width() * i / 49.0,
                             Frame.center().y() - Amplitude * Frame.height() / 2 * std::sin(i / 49.0 * 6.283)));
    return curve;
}

const QRect kPlot(300, 1200, 1200, 600);

// A header table of two cells, a plot with its curve and a logo: what a good page holds (at
// 300 dpi, 10 pt text is about 40 px high).
void GoodPage(QPainter &P)
{
    P.drawRect(QRect(200, 200, 800, 100));
    // Starts at x = 1000, where the first cell ends: a shared cell edge must not count as a fault.
    P.drawRect(QRect(1000, 200, 800, 100));
    P.drawText(QPoint(220, 270), QStringLiteral("Name: Smith, Anna"));
    P.drawText(QPoint(1020, 270), QStringLiteral("Date of Creation: 18/12/2026"));
    P.drawRect(kPlot);
    P.drawPolyline(Sine(kPlot, 0.9));
    // QRect::bottom() is top + height - 1, so the baseline is at 1799 + 60 = 1859, clear below the
    // frame.
    P.drawText(QPoint(kPlot.left(), kPlot.bottom() + 60), QStringLiteral("0 ms"));
    P.drawText(QPoint(kPlot.right() - 100, kPlot.bottom() + 60), QStringLiteral("250 ms"));
    QImage logo(200, 100, QImage::Format_RGB32);
    logo.fill(Qt::gray);
    P.drawImage(QRect(1900, 200, 200, 100), logo);
}

struct TPageFixture
{
    const char *Name;
    std::function<void(QPainter &)> Paint;
    // Otherwise a substring of the first message. Some stop in the middle of a coordinate, such as
    // "(20", so that the exact ink position may vary with the font.
    const char *Fault; // nullptr: passes
};

const TPageFixture kPages[] = {
    {"a page laid out well", GoodPage, nullptr},
    {"overlapping labels",
     [](QPainter &P) {
         P.drawText(QPoint(200, 400), QStringLiteral("b amplitude"));
         // Starts 100 px to the right and 10 px lower, inside the first label, which is wider than
         // that.
         P.drawText(QPoint(300, 410), QStringLiteral("b/a ratio"));
     },
     "text \"b amplitude\" (20"},
    {"a text past its cell",
     [](QPainter &P) {
         P.drawRect(QRect(200, 200, 300, 100));
         // The cell ends at x = 500 and leaves 280 px for this text. The same text passes in
         // GoodPage, where its cell leaves 780 px.
         P.drawText(QPoint(220, 270), QStringLiteral("Date of Creation: 18/12/2026"));
     },
     "runs past its frame (200, 200, 300 x 100)"},
    {"a text off the page", [](QPainter &P) { P.drawText(QPoint(2300, 270), QStringLiteral("Page 1 of 3")); },
     "text \"Page 1 of 3\""},
    {"a text cut by its clip",
     [](QPainter &P) {
         P.setClipRect(QRect(200, 200, 150, 100));
         P.drawText(QPoint(220, 270), QStringLiteral("Diagnosis"));
     },
     "is cut by its clip (200, 200, 150 x 100)"},
    {"a text cut by the rectangle it is drawn into",
     [](QPainter &P) {
         // No clip is set here, but without Qt::TextDontClip QPainter clips a text that does not
         // fit its rectangle, so the fault is the same as with setClipRect.
         P.drawText(QRect(200, 200, 150, 100), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Diagnosis"));
     },
     "is cut by its clip (200, 200, 150 x 100)"},
    {"a curve past its plot frame",
     [](QPainter &P) {
         P.drawRect(kPlot);
         P.drawPolyline(Sine(kPlot, 1.3));
     },
     "runs past its plot frame (300, 1200, 1200 x 600)"},
    {"a curve drawn line by line past its plot frame",
     [](QPainter &P) {
         P.drawRect(kPlot);
         const QPolygonF curve = Sine(kPlot, 1.3);
         // 49 separate segments must give the same fault as one polyline.
         for (qsizetype i = 1; i < curve.size(); ++i)
             P.drawLine(curve[i - 1], curve[i]);
     },
     "runs past its plot frame (300, 1200, 1200 x 600)"},
    {"a curve clipped to its plot frame",
     [](QPainter &P) {
         P.drawRect(kPlot);
         P.save();
         // The curve ends at x = 1500, one past QRect::right(), so the clip is a pixel larger than
         // the frame to the right and below.
         P.setClipRect(kPlot.adjusted(0, 0, 1, 1));
         P.drawPolyline(Sine(kPlot, 1.3));
         // Without this the clip would also cut the label, whose baseline at 1859 is below it.
         P.restore();
         P.drawText(QPoint(kPlot.left(), kPlot.bottom() + 60), QStringLiteral("0 ms"));
     },
     nullptr},
    {"a curve off the page", [](QPainter &P) { P.drawPolyline(Sine(QRect(2000, 3000, 800, 400), 0.5)); },
     "runs off the page (0, 0, 2480 x 3508)"},
    {"a picture over a text",
     [](QPainter &P) {
         P.drawText(QPoint(220, 270), QStringLiteral("Name: Smith"));
         QImage picture(300, 200, QImage::Format_RGB32);
         picture.fill(Qt::gray);
         // Covers x from 300 to 600, while the text starts at 220 and runs on beneath it.
         P.drawImage(QRect(300, 150, 300, 200), picture);
     },
     "picture (300, 150, 300 x 200) covers text \"Name: Smith\""},
    {"a picture over a curve",
     [](QPainter &P) {
         P.drawRect(kPlot);
         P.drawPolyline(Sine(kPlot, 0.9));
         QImage picture(300, 200, QImage::Format_RGB32);
         // The picture's corner is at the plot's middle, and the second half of the sine runs
         // below the middle line, through the picture.
         P.drawImage(QRect(kPlot.center(), QSize(300, 200)), picture);
     },
     "covers curve (300, "},
    {"a text written on a picture",
     [](QPainter &P) {
         QImage picture(300, 200, QImage::Format_RGB32);
         P.drawImage(QRect(200, 200, 600, 200), picture);
         // The reverse order of the covered text above: a text drawn after the picture stays
         // readable and is no fault.
         P.drawText(QPoint(220, 270), QStringLiteral("OD"));
     },
     nullptr},
    {"a cell drawn under a translation and a scale",
     [](QPainter &P) {
         P.translate(100, 100);
         P.scale(2, 2);
         // On the page this is 100 + 2 * 50 = 200 for the corner and 300 x 100 for the size. The
         // fault is expected in these page coordinates, not in the painter's.
         P.drawRect(QRect(50, 50, 150, 50));
         P.drawText(QPoint(60, 80), QStringLiteral("Right eye, left eye"));
     },
     "runs past its frame (200, 200, 300 x 100)"},
    {"a clip set under a translation that is undone",
     [](QPainter &P) {
         P.save();
         P.translate(1000, 0);
         P.setClipRect(QRect(200, 200, 400, 100));
         // The clip stays where it was set, at x = 1200 on the page, though the painter's origin
         // moves back. The text at 220 is thus wholly outside it.
         P.translate(-1000, 0);
         P.drawText(QPoint(220, 270), QStringLiteral("Diagnosis"));
         P.restore();
     },
     "is cut by its clip (1200, 200, 400 x 100)"},
};

TEST(ExpectPageLaidOutTest, FailsNamingTheElementAReaderSeesBadlyPlaced)
{
    for (const TPageFixture &fixture : kPages) {
        const std::vector<std::string> faults = Faults(fixture.Paint);
        if (!fixture.Fault) {
            EXPECT_TRUE(faults.empty()) << fixture.Name << ": " << (faults.empty() ? "" : faults.front());
            continue;
        }
        // A fatal assertion, since front() on an empty vector is undefined. It ends the test, so
        // the later fixtures are not run.
        ASSERT_FALSE(faults.empty()) << fixture.Name;
        EXPECT_NE(faults.front().find(fixture.Fault), std::string::npos) << fixture.Name << ": " << faults.front();
        EXPECT_NE(faults.front().find("(test page, A4 portrait at 300 dpi)"), std::string::npos) << faults.front();
    }
}

TEST(ExpectPageLaidOutTest, MeasuresTextsWithTheFontMetricsOfThePage)
{
    TPageRecorder page;
    EXPECT_EQ(page.width(), 2480);
    EXPECT_EQ(page.height(), 3508);
    {
        QPainter painter(&page);
        // 12 pt at 300 dpi: 50 px; a capital's ink is about seven tenths of that high.
        painter.setFont(QFont(QStringLiteral("Arial"), 12));
        painter.drawText(QPoint(100, 200), QStringLiteral("H"));
    }
    ASSERT_EQ(page.Texts().size(), 1u);
    const QRectF ink = page.Texts().front().Ink;
    // "H" has no descender, so its ink ends on the baseline at y = 200. The left edge may be a few
    // pixels past 100 because of the glyph's side bearing.
    EXPECT_NEAR(ink.bottom(), 200, 2);
    EXPECT_NEAR(ink.height(), 36, 3);
    EXPECT_NEAR(ink.left(), 100, 6);
}

TEST(ExpectPageLaidOutTest, ChecksALandscapePage)
{
    TPageRecorder page(TPageRecorder::TOrientation::Landscape);
    EXPECT_EQ(page.width(), 3508);
    EXPECT_EQ(page.height(), 2480);
    EXPECT_EQ(page.Format(), QStringLiteral("A4 landscape"));
    // Inside a landscape page, below a portrait one.
    const auto wide = [](QPainter &P) { P.drawText(QPoint(3000, 270), QStringLiteral("Page 1")); };
    EXPECT_TRUE(Faults(wide, TPageRecorder::TOrientation::Landscape).empty());
    EXPECT_FALSE(Faults(wide, TPageRecorder::TOrientation::Portrait).empty());
}

TEST(ExpectPageLaidOutTest, ForgetsThePreviousPage)
{
    TPageRecorder page;
    QPainter painter(&page);
    painter.drawText(QPoint(100, 200), QStringLiteral("one"));
    page.Clear();
    // The same painter goes on after Clear(), so clearing must not need a new one.
    painter.drawText(QPoint(100, 200), QStringLiteral("two"));
    ASSERT_EQ(page.Texts().size(), 1u);
    EXPECT_EQ(page.Texts().front().Text, QStringLiteral("two"));
    // The macro demands exactly one failure with this text. "three" lies on "two", which gives
    // that one; a leftover "one" in the same place would overlap as well.
    EXPECT_NONFATAL_FAILURE(
        {
            painter.drawText(QPoint(100, 200), QStringLiteral("three"));
            ExpectPageLaidOut(page, QStringLiteral("second page"));
        },
        "text \"two\"");
}

} // namespace
