/*
 * Drives the preview dialog through its own buttons, keys and mouse clicks and compares size,
 * zoom, page and result afterwards; the last test paints with the painter alone. The fixture plays
 * the part of the printing code: the form asks its OnNextPage call-back for the next page, and the
 * answer in Done decides whether the preview stays open. One form lives for each test, so the
 * steps within a test build on each other.
 */
#include "records/print/preview_form.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

namespace {

class PreviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Done = true lets the preview close. With three pages the first two calls go to pages 2
        // and 3 and the third ends it; m_turns counts that last call too.
        m_form.Painter->OnNextPage = [this](QObject *, bool &Done) {
            ++m_turns;
            if (m_page < m_pages) {
                ++m_page;
                Done = false;
            } else {
                Done = true;
            }
        };
    }

    TfmPreview m_form;
    int m_pages = 3;
    int m_page = 1;
    int m_turns = 0;
};

TEST_F(PreviewTest, OpensAtNineTenthsOfTheScreenHeightInItsAspect)
{
    m_form.show();
    const int screen = QGuiApplication::primaryScreen()->geometry().height();
    // 0.9 of the screen high, 0.7 of that wide, each rounded.
    const int height = int(std::lround(0.9 * screen));
    // A screen 800 pixels high gives a height of 720 and a width of 504, taken from the rounded
    // height.
    EXPECT_EQ(m_form.geometry(), QRect(20, 20, int(std::lround(height * 0.7)), height));
    EXPECT_EQ(m_form.windowTitle(), QStringLiteral("Preview"));
    EXPECT_FLOAT_EQ(m_form.Painter->Zoom, 1.0f);
    EXPECT_EQ(m_form.lbScale->text(), QStringLiteral("1 : 1.0"));
    EXPECT_EQ(QSize(m_form.BaseWidth, m_form.BaseHeight), m_form.sbPaint->viewport()->size());
    EXPECT_EQ(m_form.paPaint->size(), m_form.sbPaint->viewport()->size());
}

TEST_F(PreviewTest, ZoomStepsByOneAndAHalfAndNeverBelowOne)
{
    m_form.show();
    struct Step
    {
        QPushButton *button;
        float zoom;
        const char *label;
    };
    // The order matters, as each click starts from the zoom left by the one before. The label has
    // one decimal, so 2.25 reads 2.3; zooming out at 1.0 changes nothing.
    const Step steps[] = {
        {m_form.btnZoomOut, 1.0f, "1 : 1.0"},  {m_form.btnZoomIn, 1.5f, "1 : 1.5"},
        {m_form.btnZoomIn, 2.25f, "1 : 2.3"},  {m_form.btnZoomIn, 3.375f, "1 : 3.4"},
        {m_form.btnZoomOut, 2.25f, "1 : 2.3"}, {m_form.btnZoomOut, 1.5f, "1 : 1.5"},
        {m_form.btnZoomOut, 1.0f, "1 : 1.0"},  {m_form.btnZoomOut, 1.0f, "1 : 1.0"},
    };
    for (const Step &s : steps) {
        s.button->click();
        EXPECT_FLOAT_EQ(m_form.Painter->Zoom, s.zoom);
        EXPECT_EQ(m_form.lbScale->text(), QLatin1String(s.label));
        // A base width of 501 at 1.5 gives 751.5 and so 752, while 503 gives 754.5 and so 754.
        EXPECT_EQ(m_form.paPaint->size(),
                  // Sizes round half to even, as the print geometry does everywhere.
                  QSize(int(std::nearbyint(double(m_form.BaseWidth) * double(s.zoom))),
                        int(std::nearbyint(double(m_form.BaseHeight) * double(s.zoom)))));
        EXPECT_EQ(m_form.paPaint->pos(), QPoint(0, 0));
    }
    const auto wheel = [&](int Delta) {
        // 120 is one notch of a usual wheel. sendEvent returns after the event is handled, so the
        // zoom can be read at once.
        QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, Delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(m_form.sbPaint->viewport(), &event);
    };
    wheel(120);
    EXPECT_FLOAT_EQ(m_form.Painter->Zoom, 1.5f) << "wheel up zooms in";
    wheel(-120);
    EXPECT_FLOAT_EQ(m_form.Painter->Zoom, 1.0f) << "wheel down zooms out";
}

TEST_F(PreviewTest, OkTurnsThePagesAndClosesAfterTheLast)
{
    m_form.show();
    QCoreApplication::processEvents();
    for (int page = 2; page <= 3; ++page) {
        m_form.BitBtn1->click();
        EXPECT_TRUE(m_form.isVisible()) << "page " << page << " of 3 is shown";
        EXPECT_EQ(m_page, page);
    }
    QTest::mouseClick(m_form.Painter, Qt::LeftButton);
    EXPECT_FALSE(m_form.isVisible()) << "a click on the last page acts as OK";
    EXPECT_EQ(m_form.result(), QDialog::Accepted);
}

TEST_F(PreviewTest, EscapeOrAClickBesideThePageEndsThePreview)
{
    for (bool escape : {true, false}) {
        m_form.show();
        m_form.setResult(0);
        if (escape)
            QTest::keyClick(&m_form, Qt::Key_Escape);
        else
            QTest::mouseClick(&m_form, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        EXPECT_FALSE(m_form.isVisible());
        EXPECT_EQ(m_form.result(), QDialog::Rejected);
    }
    EXPECT_EQ(m_turns, 0) << "no page was turned";
}

TEST_F(PreviewTest, ThePainterFillsWhiteAndHandsOverItsWholeArea)
{
    TPainter painter;
    painter.resize(60, 40);
    QRect given;
    painter.OnPaintPage = [&](QObject *Sender, QPainter *Canvas, const QRect &Rect) {
        EXPECT_EQ(Sender, &painter);
        given = Rect;
        Canvas->fillRect(QRect(10, 10, 5, 5), Qt::black);
    };
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(Qt::red);
    {
        // The block ends the painter before the pixels are read. The red ground proves that the
        // white comes from Paint.
        QPainter canvas(&image);
        painter.Paint(canvas);
    }
    EXPECT_EQ(given, QRect(0, 0, 60, 40));
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(59, 39), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(12, 12), qRgb(0, 0, 0));
}

} // namespace
