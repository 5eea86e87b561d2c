#include "common/controls/ostrel_logo.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

QImage DrawnLogo(TOstrelLogo &Logo, int Width, bool Colored)
{
    QImage image(Width + 20, Width + 20, QImage::Format_RGB32);
    image.fill(QColor(128, 128, 128));
    QPainter painter(&image);
    Logo.DrawLogo(painter, QRect(0, 0, Width, Logo.HeightForWidth(Width)), Colored);
    return image;
}

} // namespace

TEST(OstrelLogo, HeightFollowsWidth)
{
    TOstrelLogo logo;
    EXPECT_EQ(logo.width(), 100);
    EXPECT_EQ(logo.height(), 94); // round(100 x 0.9396)
    logo.SetBounds(3, 4, 120, 10);
    EXPECT_EQ(logo.geometry(), QRect(3, 4, 120, 113));
    logo.SetLogoOnly(true);
    EXPECT_EQ(logo.height(), 100);
    EXPECT_EQ(logo.HeightForWidth(120), 100);
    EXPECT_EQ(logo.WidthForHeight(100), 120); // round(100 / 0.8333)
    logo.SetLogoOnly(false);
    EXPECT_EQ(logo.WidthForHeight(113), 120); // round(113 / 0.9396)
    EXPECT_EQ(logo.height(), 113);
}

TEST(OstrelLogo, VersionIsReadOnly)
{
    TOstrelLogo logo;
    logo.SetVersion("other");
    EXPECT_EQ(logo.Version(), "ZQ TOstrelLogo v1.0");
    EXPECT_EQ(logo.property("Version").toString(), "ZQ TOstrelLogo v1.0");
}

// Width 120: box (0,0)-(119,99), h = 49, P1 (21,0), P2 (70,0), P3 (119,0), P4 (0,99),
// P5 (49,99), P6 (98,99), C (59,49); name line at rows 100..111.
TEST(OstrelLogo, DrawsTheEmblemAndTheNameLine)
{
    TOstrelLogo logo;
    logo.SetColor(clLime);
    const QImage colored = DrawnLogo(logo, 120, true);
    EXPECT_EQ(colored.pixelColor(90, 30), QColor(Qt::green)); // right triangle
    EXPECT_EQ(colored.pixelColor(37, 30), QColor(Qt::green)); // left triangle, over the band
    EXPECT_EQ(colored.pixelColor(60, 20), QColor(Qt::white)); // the band
    EXPECT_EQ(colored.pixelColor(0, 99), QColor(Qt::black));  // band outline at P4
    EXPECT_EQ(colored.pixelColor(5, 5), QColor(128, 128, 128));
    int maroon = 0, belowName = 0;
    for (int y = 100; y < 135; ++y)
        for (int x = 0; x < 140; ++x) {
            if (colored.pixelColor(x, y) == QColor(0x80, 0, 0)) ++maroon;
            if (y > 112 && colored.pixelColor(x, y) != QColor(128, 128, 128)) ++belowName;
        }
    EXPECT_GT(maroon, 30);
    EXPECT_EQ(belowName, 0);

    const QImage plain = DrawnLogo(logo, 120, false);
    EXPECT_EQ(plain.pixelColor(90, 30), QColor(Qt::white));
    int black = 0;
    for (int y = 100; y < 113; ++y)
        for (int x = 0; x < 120; ++x)
            if (plain.pixelColor(x, y) == QColor(Qt::black)) ++black;
    EXPECT_GT(black, 30);

    logo.SetLogoOnly(true);
    const QImage only = DrawnLogo(logo, 120, false);
    for (int x = 0; x < 140; ++x)
        EXPECT_EQ(only.pixelColor(x, 105), QColor(128, 128, 128)) << x;
}
