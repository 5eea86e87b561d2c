/*
 * Checks a spot control by its geometry, by the pixels it paints and by the paint events it gets.
 * The fixture sizes one view to 400 x 400, and the drawing tests paint it into an image off
 * screen, so they need no window. Expected pixels are worked out by hand from position, radius and
 * screen size. The repaint test instead shows the view as a window and counts paint events through
 * an event filter.
 */
#include "devices/spot/controls/spot_view.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace {

// The alpha byte is FF in each colour because QImage::pixel returns opaque values for
// Format_RGB32; without it no comparison could match.
constexpr QRgb kLime = 0xFF00FF00;
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kAqua = 0xFF00FFFF;
constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kBlack = 0xFF000000;

// The default screen of 800 x 600 in a 400 x 400 control: drawn 400 x 300 from (0, 50); the
// square around it is the whole control, so one normalised unit is 200 pixels.
class SpotView : public ::testing::Test
{
protected:
    void SetUp() override { View.resize(400, 400); }

    // The view painted into a 400 x 400 image first filled blue.
    QImage Render(bool Coloured = true)
    {
        QImage image(400, 400, QImage::Format_RGB32);
        image.fill(kBlue);
        QPainter painter(&image);
        View.PaintTo(painter, QRect(0, 0, 400, 400), Coloured);
        painter.end();
        return image;
    }

    TSpotView View;
};

TEST_F(SpotView, DefaultScreenIsDrawnCentredAtItsAspect)
{
    EXPECT_EQ(View.ScreenWidth(), 800);
    EXPECT_EQ(View.ScreenHeight(), 600);
    EXPECT_EQ(View.DrawnScreen(), QRect(0, 50, 400, 300));
    EXPECT_EQ(View.FieldSquare(), QRect(0, 0, 400, 400));

    struct Case
    {
        int X, Y;
        bool Inside;
    };
    // The far edges count as inside: x 400 and y 350 are one past the last pixel, 399 and 349, of
    // the drawn rectangle.
    const Case cases[] = {{0, 50, true},  {400, 350, true},  {200, 200, true},
                          {0, 49, false}, {200, 351, false}, {401, 200, false}};
    for (const Case &c : cases)
        EXPECT_EQ(View.PointInField(c.X, c.Y), c.Inside) << c.X << "," << c.Y;

    // Positions are measured from the centre in units of 200 pixels on both axes: (300 - 200) /
    // 200 = 0.5 and (50 - 200) / 200 = -0.75. The top of the drawn screen is therefore at -0.75,
    // not at -1.
    EXPECT_DOUBLE_EQ(View.PixelToPosX(0), -1);
    EXPECT_DOUBLE_EQ(View.PixelToPosX(400), 1);
    EXPECT_DOUBLE_EQ(View.PixelToPosX(300), 0.5);
    EXPECT_DOUBLE_EQ(View.PixelToPosY(50), -0.75);
    EXPECT_DOUBLE_EQ(View.PixelToPosY(200), 0);
}

TEST_F(SpotView, RingCrossAndFramesLieWhereTheFormulasPutThem)
{
    // w = h + 100 = 401 inclusive: r = round(0.1 * 0.5 * 401) = 20, centre x =
    // round(100.25) + 200 = 300, centre y = round(-100.25) + 150 + 50 = 100, cross arm 4.
    View.SetSpot(0.5f, -0.5f, 0.1f, 0, 0);
    // Green is the middle byte, so this value means lime whether red or blue comes first.
    View.SetRingColor(0x00FF00);
    const QImage image = Render();

    struct Case
    {
        int X, Y;
        QRgb Colour;
        const char *What;
    };
    // The ring is hit at 300 - 20 = 280 and 100 - 20 = 80. The points 10 pixels from the centre
    // lie between cross arm and ring, so they show that the ring isn't filled.
    const Case cases[] = {
        {280, 100, kLime, "ring left"},      {300, 80, kLime, "ring top"},      {300, 100, kLime, "cross centre"},
        {303, 100, kLime, "cross right"},    {300, 97, kLime, "cross up"},      {297, 100, kLime, "cross left"},
        {310, 100, 0, "inside the ring"},    {300, 90, 0, "inside the ring"},   {200, 0, kAqua, "control top"},
        {200, 399, kAqua, "control bottom"}, {399, 20, kAqua, "control right"}, {200, 50, kRed, "screen top"},
        {200, 349, kRed, "screen bottom"},   {0, 200, kRed, "screen left"},     {200, 20, 0, "outside the screen"},
    };
    // A Colour of 0 in the table means the view's own background, read from its palette; no real
    // pixel is 0, as the image is opaque.
    const QRgb face = View.palette().color(View.backgroundRole()).rgb();
    for (const Case &c : cases)
        EXPECT_EQ(image.pixel(c.X, c.Y), c.Colour ? c.Colour : face) << c.What << " at " << c.X << "," << c.Y;

    // Not coloured: the spot in black, the frames as they are.
    const QImage plain = Render(false);
    EXPECT_EQ(plain.pixel(280, 100), kBlack);
    EXPECT_EQ(plain.pixel(300, 100), kBlack);
    EXPECT_EQ(plain.pixel(200, 50), kRed);
}

TEST_F(SpotView, TransparentKeepsWhatLiesBelow)
{
    View.SetShowFlags({ssfColored, ssfTransparent});
    const QImage image = Render();
    // Checked outside the drawn screen and inside it, away from the spot at the centre: the blue
    // of the image must remain, while the aqua frame is still painted.
    EXPECT_EQ(image.pixel(200, 20), kBlue);
    EXPECT_EQ(image.pixel(150, 150), kBlue);
    EXPECT_EQ(image.pixel(200, 0), kAqua);
}

TEST_F(SpotView, AngleTextStandsBesideTheSpotAwayFromTheEdges)
{
    // Diameter 30 * 0.1 * 2 = 6 degrees, area 36 pi / 4 = 28.274 square degrees.
    View.SetShowFlags({ssfColored, ssfTransparent, ssfAngle});
    View.SetRingColor(0x00FF00);
    View.SetRadius(0.1f);
    EXPECT_EQ(View.AngleText(), QStringLiteral("6.00deg (28.27deg2)"));

    struct Case
    {
        float X, Y;
        // Below is true for a spot in the upper half, whose text goes under it; StartsAtCentre is
        // true for a spot in the left half, whose text runs to the right from its centre.
        bool Below, StartsAtCentre;
    };
    // Centres (300, 100), (100, 100), (300, 300), (100, 300) and r = 20.
    const Case cases[] = {
        {0.5f, -0.5f, true, false}, {-0.5f, -0.5f, true, true}, {0.5f, 0.5f, false, false}, {-0.5f, 0.5f, false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.X) + "," + std::to_string(c.Y));
        View.SetPosX(c.X);
        View.SetPosY(c.Y);
        const int cx = c.X > 0 ? 300 : 100;
        const int cy = c.Y > 0 ? 300 : 100;
        const QImage image = Render();
        int below = 0, above = 0, left = 0, right = 0;
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 400; ++x) {
                // Text has the ring's colour, so ring and cross are cut out by a box of 21 pixels
                // each way, one more than r = 20; lime left over belongs to the text.
                if (image.pixel(x, y) != kLime || (std::abs(x - cx) <= 21 && std::abs(y - cy) <= 21)) continue;
                (y > cy ? below : above) += 1;
                (x >= cx ? right : left) += 1;
            }
        EXPECT_GT(c.Below ? below : above, 0);
        EXPECT_EQ(c.Below ? above : below, 0);
        EXPECT_GT(c.StartsAtCentre ? right : left, 0);
        EXPECT_EQ(c.StartsAtCentre ? left : right, 0);
    }
}

TEST_F(SpotView, SettersKeepTheirLimits)
{
    struct Case
    {
        void (TSpotView::*Set)(float);
        float (TSpotView::*Get)() const;
        float Value, Stored;
        const char *What;
    };
    const Case cases[] = {
        {&TSpotView::SetRadius, &TSpotView::Radius, -0.2f, 0, "radius below"},
        {&TSpotView::SetRadius, &TSpotView::Radius, 1.5f, 1, "radius above"},
        {&TSpotView::SetRadius, &TSpotView::Radius, 0.3f, 0.3f, "radius inside"},
        {&TSpotView::SetPosX, &TSpotView::PosX, -3, -1, "x below"},
        {&TSpotView::SetPosX, &TSpotView::PosX, 0.7f, 0.7f, "x inside"},
        {&TSpotView::SetPosY, &TSpotView::PosY, 1.01f, 1, "y above"},
        {&TSpotView::SetFixX, &TSpotView::FixX, -1.5f, -1, "fixation x below"},
        {&TSpotView::SetFixY, &TSpotView::FixY, 2, 1, "fixation y above"},
        {&TSpotView::SetXAngle, &TSpotView::XAngle, 500, 500, "angle any"},
    };
    for (const Case &c : cases) {
        (View.*c.Set)(c.Value);
        EXPECT_FLOAT_EQ((View.*c.Get)(), c.Stored) << c.What;
    }

    View.SetScreenSize(0, -5);
    EXPECT_EQ(View.ScreenWidth(), 1);
    EXPECT_EQ(View.ScreenHeight(), 1);
    // 1024 x 768 has the ratio 4 : 3 like 800 x 600, so the drawn rectangle is the default one:
    // 400 * 768 / 1024 = 300.
    View.SetScreenSize(1024, 768);
    EXPECT_EQ(View.DrawnScreen(), QRect(0, 50, 400, 300));
}

TEST_F(SpotView, SetSpotKeepsTheFixationCoordinatesApart)
{
    // Five different values, so two arguments swapped on the way to their fields would show.
    View.SetSpot(0.1f, 0.2f, 0.3f, 0.4f, -0.5f);
    EXPECT_FLOAT_EQ(View.PosX(), 0.1f);
    EXPECT_FLOAT_EQ(View.PosY(), 0.2f);
    EXPECT_FLOAT_EQ(View.Radius(), 0.3f);
    EXPECT_FLOAT_EQ(View.FixX(), 0.4f);
    EXPECT_FLOAT_EQ(View.FixY(), -0.5f);
}

// Counts the paints the view receives.
class TPaintCounter : public QObject
{
public:
    int Paints = 0;
    bool eventFilter(QObject *, QEvent *Event) override
    {
        if (Event->type() == QEvent::Paint) ++Paints;
        // False lets the event go on to the view; true would swallow the paint being counted.
        return false;
    }
};

TEST_F(SpotView, RepaintsOnlyOnChange)
{
    View.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&View));
    const auto settle = [] {
        // A widget's update only posts its paint, and handling one event can post another, hence
        // several passes.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    };
    settle();
    TPaintCounter counter;
    View.installEventFilter(&counter);

    // These cases repeat the view's defaults, such as position 0, radius 0.05, angle 30 and 800 x
    // 600. Changing a default means changing its case here.
    const std::function<void()> unchanged[] = {
        [&] { View.SetPosX(0); },
        [&] { View.SetRadius(0.05f); },
        [&] { View.SetRadius(0.05f); },
        [&] { View.SetXAngle(30); },
        [&] { View.SetRingColor(0x0000FF); },
        [&] {
            View.SetShowFlags({ssfColored, ssfOutline});
        },
        [&] { View.SetScreenSize(800, 600); },
        [&] { View.SetSpot(0, 0, 0.05f, 0, 0); },
        [&] {
            // -4 is limited to -1, a change from the default 0; the second call then finds -1
            // already stored.
            View.SetFixY(-4);
            View.SetFixY(-1);
        },
    };
    // The last case changes FixY once (to -1), which must paint; the others must not.
    for (size_t i = 0; i + 1 < std::size(unchanged); ++i) {
        unchanged[i]();
        settle();
        EXPECT_EQ(counter.Paints, 0) << "case " << i;
    }
    unchanged[std::size(unchanged) - 1]();
    settle();
    EXPECT_GE(counter.Paints, 1);

    const std::function<void()> changes[] = {
        [&] { View.SetPosX(0.25f); },
        [&] { View.SetRadius(0.2f); },
        [&] { View.SetXAngle(20); },
        [&] { View.SetRingColor(0x00FF00); },
        [&] { View.SetShowFlags({ssfAngle}); },
        [&] { View.SetScreenSize(640, 480); },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        // Cleared for each change, so a paint from an earlier one can't stand in for a missing
        // one.
        counter.Paints = 0;
        changes[i]();
        settle();
        EXPECT_GE(counter.Paints, 1) << "change " << i;
    }
}

} // namespace
