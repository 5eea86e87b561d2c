/*
 * Checks the colour adjustment of camera frames on single pixels. A table of settings covers
 * brightness, contrast and saturation against values worked out by hand, and a second test
 * compares hue rotations with one another. Both go through one helper that wraps a colour in an
 * image, applies the settings and reads the colour back.
 */
#include "imaging/camera/colour_control.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// One pixel is enough because the tests look at colour alone. The result is rounded to 8 bits per
// channel, so applying it twice rounds twice.
QRgb Apply(QRgb In, const TColourSettings &Settings)
{
    QImage image(1, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, In);
    return ApplyColourSettings(image, Settings).pixel(0, 0);
}

// Expected values by hand with BT.601 luma 0.299 R + 0.587 G + 0.114 B.
TEST(ColourControl, SettingsActOnLumaAndChroma)
{
    // The four settings are brightness, contrast, hue in degrees and saturation, with 10000
    // standing for a factor of 1 in contrast and saturation. Brightness is neutral at 750 and
    // moves luma by 255 / 10000 a step: (10000 - 750) * 0.0255 = 235.875 and (0 - 750) * 0.0255 =
    // -19.125. Contrast works around 128, so 100 at factor 2 becomes 128 - 56 = 72. The grey of
    // the second case is 59.8 + 17.61 + 1.14 = 78.55, rounded to 79.
    struct TCase
    {
        const char *What;
        TColourSettings Settings;
        QRgb In, Out;
    } cases[] = {
        {"defaults leave the frame", {}, qRgb(200, 30, 10), qRgb(200, 30, 10)},
        {"saturation 0 is grey at the luma", {750, 10000, 0, 0}, qRgb(200, 30, 10), qRgb(79, 79, 79)},
        {"brightness 10000 adds 235.875 on luma", {10000, 10000, 0, 10000}, qRgb(0, 0, 0), qRgb(236, 236, 236)},
        {"brightness 0 takes 19.125 off", {0, 10000, 0, 10000}, qRgb(100, 100, 100), qRgb(81, 81, 81)},
        {"contrast 0 leaves mid-grey", {750, 0, 0, 10000}, qRgb(10, 10, 10), qRgb(128, 128, 128)},
        {"contrast 2 doubles the distance from mid-grey",
         {750, 20000, 0, 10000},
         qRgb(100, 100, 100),
         qRgb(72, 72, 72)},
        {"hue turns no grey", {750, 10000, 90, 10000}, qRgb(60, 60, 60), qRgb(60, 60, 60)},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        const QRgb out = Apply(c.In, c.Settings);
        EXPECT_NEAR(qRed(out), qRed(c.Out), 1);
        EXPECT_NEAR(qGreen(out), qGreen(c.Out), 1);
        EXPECT_NEAR(qBlue(out), qBlue(c.Out), 1);
    }
}

// Two turns of 90 degrees must equal one of 180. The tolerance of 2 allows for the additional
// rounding between the two steps.
TEST(ColourControl, HueRotatesChromaKeepingLuma)
{
    // A clipped channel would lose chroma and change the luma, so the input stays in the middle of
    // the range. Its luma is about 117.8; half a turn negates the chroma, which takes red from 140
    // to about 96 and blue from 100 to about 136.
    const QRgb in = qRgb(140, 110, 100); // far from clipping
    const QRgb half = Apply(Apply(in, {750, 10000, 90, 10000}), {750, 10000, 90, 10000});
    const QRgb turned = Apply(in, {750, 10000, 180, 10000});
    EXPECT_NEAR(qRed(half), qRed(turned), 2);
    EXPECT_NEAR(qBlue(half), qBlue(turned), 2);
    auto luma = [](QRgb p) { return 0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p); };
    EXPECT_NEAR(luma(turned), luma(in), 2);
    EXPECT_LT(qRed(turned), qBlue(turned)) << "the reddish tone turned bluish";
}

} // namespace
