#include "platform/delphi/datetime.h"
#include "records/print/print_obj.h"

#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
constexpr int kPageWidth = 2100;
constexpr int kPageHeight = 2970;
} // namespace

// ---- page geometry ----

TEST(PrintGeometry, A4BitmapOfTwentyOneHundredPixels)
{
    TPrintObj p;
    p.SetupPage(QRect(0, 0, kPageWidth, kPageHeight), nullptr, okA4Bitmap, false);
    EXPECT_EQ(p.PixPerCmX, 100);
    EXPECT_EQ(p.PixPerCmY, 100);
    EXPECT_FLOAT_EQ(p.PageWidthMM, 210);
    EXPECT_FLOAT_EQ(p.PageHeightMM, 297);
    // Default margins 20, 10, 5, 10 mm.
    EXPECT_EQ(p.FrameLeft, 200);
    EXPECT_EQ(p.FrameTop, 50);
    EXPECT_EQ(p.FrameRight, 2000);
    EXPECT_EQ(p.FrameBottom, 2870);
    EXPECT_EQ(p.FrameWidth, 1800);
    EXPECT_EQ(p.FrameHeight, 2820);
    // Plot area: 2 pixels in at the sides, round(0.0707 x 2970) = 210 below the frame top,
    // round(0.0168 x 2970) = 50 above the frame bottom.
    EXPECT_EQ(p.PlotX, 202);
    EXPECT_EQ(p.PlotY, 260);
    EXPECT_EQ(p.PlotWidth, 1796);
    EXPECT_EQ(p.PlotHeight, 2560);
    EXPECT_EQ(p.PlotRect, QRect(202, 260, 1796, 2560));

    p.SetMargins(10, 15, 20, 25);
    EXPECT_EQ(p.FrameLeft, 100);
    EXPECT_EQ(p.FrameRight, 1950);
    EXPECT_EQ(p.FrameTop, 200);
    EXPECT_EQ(p.FrameBottom, 2720);
    // The margins stay for the next page set-up.
    p.SetupPage(QRect(10, 20, kPageWidth, kPageHeight), nullptr, okA4Bitmap, true);
    EXPECT_EQ(p.FrameLeft, 110);
    EXPECT_EQ(p.FrameTop, 220);
    EXPECT_TRUE(p.Veterinary);
}

TEST(PrintGeometry, ResolutionOfEachTarget)
{
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("p.pdf")));
    printer.setResolution(600);

    struct Case
    {
        QSize page;
        uint8_t kind;
        QPrinter *printer;
        float x, y;
    } cases[] = {
        {{2970, 2100}, okA4Bitmap, nullptr, 100, 100}, // landscape: 297 mm across
        {{794, 1123}, okA4Bitmap, nullptr, 38, 38},    // 96 dpi
        {{525, 743}, okA4Bitmap, nullptr, 25, 25},
        {{2480, 3508}, okPrinter, nullptr, 118, 118},  // no printer to ask: 300 dpi
        {{4960, 7016}, okPrinter, &printer, 236, 236}, // 600 / 2.54
    };
    for (const Case &c : cases) {
        TPrintObj p;
        p.SetupPage(QRect(QPoint(0, 0), c.page), c.printer, c.kind, false);
        EXPECT_EQ(p.PixPerCmX, c.x) << c.page.width();
        EXPECT_EQ(p.PixPerCmY, c.y) << c.page.width();
        EXPECT_EQ(p.OutputKind, c.kind);
    }

    // An unknown kind keeps the resolution it had.
    TPrintObj p;
    p.SetupPage(QRect(0, 0, kPageWidth, kPageHeight), nullptr, okA4Bitmap, false);
    p.SetupPage(QRect(0, 0, 500, 500), nullptr, 7, false);
    EXPECT_EQ(p.PixPerCmX, 100);
    EXPECT_FLOAT_EQ(p.PageWidthMM, 50);
}

TEST(PrintGeometry, ConversionsRoundHalvesToEven)
{
    TPrintObj p;
    p.SetupPage(QRect(0, 0, kPageWidth, kPageHeight), nullptr, okA4Bitmap, false);
    EXPECT_EQ(p.A4ToPixX(25), 250);
    EXPECT_EQ(p.A4ToPixY(21), 210);
    EXPECT_EQ(p.A4ToPixX(0.25f), 2); // 2.5
    EXPECT_EQ(p.A4ToPixX(0.75f), 8); // 7.5
    EXPECT_EQ(p.A4ToPixY(0.25f), 2);
    EXPECT_EQ(p.A4ToPixY(0.75f), 8);
    EXPECT_EQ(p.A4ToFrameX(25), 450);
    EXPECT_EQ(p.A4ToFrameY(8), 130);
    EXPECT_EQ(p.RelToPlotWidth(0.125f), 224); // 224.5
    EXPECT_EQ(p.RelToPlotWidth(0.375f), 674); // 673.5
    EXPECT_EQ(p.RelToPlotHeight(0.5f), 1280);
    EXPECT_EQ(p.RelToPlotX(0.5f), 1100);
    EXPECT_EQ(p.RelToPlotY(0.25f), 900);
    EXPECT_FLOAT_EQ(p.PlotHeightToRel(1280), 0.5f);
    EXPECT_FLOAT_EQ(p.PlotYToRel(900), 0.25f);
    EXPECT_EQ(p.MMToPixX(15), 150);
    EXPECT_EQ(p.MmToX(10), 302);
    EXPECT_EQ(p.MmToY(10), 360);
    EXPECT_FLOAT_EQ(TPrintObj::MMToRelX(21), 0.1f);
    EXPECT_FLOAT_EQ(TPrintObj::MMToRelY(297), 1.0f);

    // 25 pixels per centimetre: 2.5 pixels a millimetre.
    p.SetupPage(QRect(0, 0, 525, 743), nullptr, okA4Bitmap, false);
    EXPECT_EQ(p.MMToPixX(1), 2);
    EXPECT_EQ(p.MMToPixX(3), 8);
    EXPECT_EQ(p.MMToPixY(5), 12);
}

TEST(PrintGeometry, ValueAndDateTexts)
{
    EXPECT_EQ(TPrintObj::FormatValue(0.123456f), QStringLiteral("0.123"));
    EXPECT_EQ(TPrintObj::FormatValue(12.345f), QStringLiteral("12.3"));
    EXPECT_EQ(TPrintObj::FormatValue(2.0f), QStringLiteral("2"));
    const TDateTime t = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 0, 0);
    EXPECT_EQ(TPrintObj::FormatDateText(true, t), QStringLiteral("2024-03-05 14:07"));
    EXPECT_EQ(TPrintObj::FormatDateText(false, t), QStringLiteral("2024-03-05"));
    EXPECT_EQ(TPrintObj::FormatDateText(true, 0.5), QString());
}
