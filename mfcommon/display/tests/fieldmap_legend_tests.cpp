/*
 * Checks the two legend widgets by calling them directly, with no window on screen. The range
 * legend is sized, asked for a scale and compared with a table of values worked out by hand. The
 * colour legend is drawn into an image whose end pixels are compared with LegendColor, then given
 * limits outside 0 to 1, which must raise ERangeError and leave the old limits in place.
 */
#include "mfcommon/display/controls/color_legend.h"
#include "mfcommon/display/controls/range_legend.h"

#include "platform/delphi/exceptions.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

TEST(RangeLegend, FitScaleChoosesTheLargestRoundValueThatFits)
{
    struct TCase
    {
        const char *Name;
        TLegendOrientation Orientation;
        int Length;
        double Pixels, Range, Value;
        int Size;
    };
    // Values follow the steps 1, 2, 5. In the first row a length of 51 leaves 50 of the 100
    // pixels, which cover 15 of the range 30; the largest step within that is 10, drawn as 10 / 30
    // * 100 = 33 pixels. In the second the box of 40 pixels is the limit, so 5 of 7 gives 29.
    const TCase Cases[] = {
        {"half the box", loVertical, 51, 100, 30, 10, 33},
        {"box shorter than legend", loHorizontal, 50, 40, 7, 5, 29},
        {"negative range", loVertical, 51, 100, -30, -10, 33},
        {"x = 2", loHorizontal, 50, 10, 2, 2, 10},
        {"x = 4.99", loHorizontal, 50, 10, 4.99, 2, 4},
        {"x = 5", loHorizontal, 50, 10, 5, 5, 10},
        {"x = 0.03", loHorizontal, 50, 10, 0.03, 0.02, 7},
        // Round values fit themselves, though their logarithms fall a hair short.
        {"x = 0.005", loHorizontal, 50, 10, 0.005, 0.005, 10},
        {"x = 0.05", loHorizontal, 50, 10, 0.05, 0.05, 10},
        {"x = 0.5", loHorizontal, 50, 10, 0.5, 0.5, 10},
        {"x = 50", loHorizontal, 50, 10, 50, 50, 10},
        {"x = 500", loHorizontal, 50, 10, 500, 500, 10},
        {"x = 5000", loHorizontal, 50, 10, 5000, 5000, 10},
        {"x = 0.002", loHorizontal, 50, 10, 0.002, 0.002, 10},
        {"x = 0.001", loHorizontal, 50, 10, 0.001, 0.001, 10},
        {"legend of one pixel", loHorizontal, 1, 40, 7, 0, 20},
        {"empty range", loVertical, 51, 40, 0, 0, 20},
    };
    for (const TCase &C : Cases) {
        TRangeLegend L;
        L.SetOrientation(C.Orientation);
        if (C.Orientation == loVertical)
            L.resize(50, C.Length);
        else
            L.resize(C.Length, 25);
        // Size takes no arguments and reports what the preceding FitScale call worked out, so the
        // order of these two checks matters.
        EXPECT_DOUBLE_EQ(L.FitScale(C.Pixels, C.Range), C.Value) << C.Name;
        EXPECT_EQ(L.Size(), C.Size) << C.Name;
    }
}

TEST(ColorLegend, BarEndsShowTheColoursOfColMinAndColMax)
{
    ReadColorLegendRanges(nullptr);
    TColorLegend L;
    L.SetColMin(0.2f);
    L.SetColMax(0.8f);
    for (TLegendOrientation O : {loVertical, loHorizontal}) {
        L.SetOrientation(O);
        L.resize(O == loVertical ? QSize(60, 101) : QSize(101, 40));
        QImage Image(L.size(), QImage::Format_RGB32);
        Image.fill(Qt::white);
        // DrawChildren without DrawWindowBackground keeps the white fill wherever the legend
        // itself paints nothing.
        L.render(&Image, QPoint(), QRegion(), QWidget::DrawChildren);
        // The maximum sits at the top of a vertical bar and at the right end of a horizontal one;
        // with 101 pixels the ends are 0 and 100.
        const QPoint Max = O == loVertical ? QPoint(0, 0) : QPoint(100, 0);
        const QPoint Min = O == loVertical ? QPoint(0, 100) : QPoint(0, 0);
        EXPECT_EQ(QColorToTColor(Image.pixelColor(Max)), LegendColor(true, 0.8)) << O;
        EXPECT_EQ(QColorToTColor(Image.pixelColor(Min)), LegendColor(true, 0.2)) << O;
    }
    // Without colour the grey scale.
    QImage Page(60, 101, QImage::Format_RGB32);
    QPainter P(&Page);
    L.SetOrientation(loVertical);
    L.DrawTo(P, QRect(0, 0, 60, 101), false);
    P.end();
    EXPECT_EQ(QColorToTColor(Page.pixelColor(0, 0)), LegendColor(false, 0.8));
}

TEST(ColorLegend, ColMinAndColMaxOutsideTheScaleAreRefused)
{
    TColorLegend L;
    struct TCase
    {
        bool Min;
        float Value;
        const char *Text;
    };
    const TCase Cases[] = {{true, 1.5f, "ColMin muß zwischen 0 und 1 liegen!"},
                           {true, -0.1f, "ColMin muß zwischen 0 und 1 liegen!"},
                           {false, 1.01f, "ColMax muß zwischen 0 und 1 liegen!"}};
    for (const TCase &C : Cases) {
        try {
            if (C.Min)
                L.SetColMin(C.Value);
            else
                L.SetColMax(C.Value);
            // Reached only when the setter returned without throwing.
            ADD_FAILURE() << C.Value;
        } catch (const ERangeError &E) {
            EXPECT_EQ(E.Message(), QString::fromUtf8(C.Text));
        }
    }
    EXPECT_EQ(L.ColMin(), 0.0f);
    EXPECT_EQ(L.ColMax(), 1.0f);
    // A bar of one pixel draws no colours.
    L.resize(1, 25);
    QImage Image(1, 25, QImage::Format_RGB32);
    Image.fill(Qt::white);
    L.render(&Image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(Image.pixelColor(0, 5), QColor(Qt::white));
}
