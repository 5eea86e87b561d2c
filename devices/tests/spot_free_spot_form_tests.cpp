/*
 * Drives the free-spot frame with real mouse presses and button clicks and reads the result back
 * from its spot view. A press sets the position, plus and minus the radius, and the check box the
 * angle flag; the send button then passes position and radius to the host's OnSend.
 */
#include "devices/spot/controls/spot_view.h"
#include "devices/spot/free_spot_form.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The 451 x 240 view with the 800 x 600 screen: drawn 320 x 240 from x = 65; its square runs
// from y = -40 to 280, so one normalised unit is 160 pixels.
TEST(FreeSpot, PressInsideTheScreenPlacesTheSpot)
{
    TfrFreeSpot frame;
    TSpotView &view = *frame.svStimulus;
    ASSERT_EQ(view.DrawnScreen(), QRect(65, 0, 320, 240));
    EXPECT_TRUE(view.ShowFlags() == (TSpotShowFlags{ssfColored, ssfTransparent, ssfOutline}));

    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(65, 120));
    EXPECT_FLOAT_EQ(view.PosX(), -1);
    EXPECT_FLOAT_EQ(view.PosY(), 0);

    // The centre of the drawn screen is at (225, 120), so x is (305 - 225) / 160 = 0.5 and y is
    // (40 - 120) / 160 = -0.5; negative y points up.
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(305, 40));
    EXPECT_FLOAT_EQ(view.PosX(), 0.5f);
    EXPECT_FLOAT_EQ(view.PosY(), -0.5f);

    // Beside the drawn screen: nothing moves.
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(30, 120));
    // The drawn screen ends at x = 384, so 420 lies to its right, as 30 lies to its left.
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(420, 10));
    EXPECT_FLOAT_EQ(view.PosX(), 0.5f);
    EXPECT_FLOAT_EQ(view.PosY(), -0.5f);
}

TEST(FreeSpot, PlusAndMinusStopAtTheirLimits)
{
    struct Case
    {
        float Start;
        bool Plus;
        float Once, Twice;
    };
    // A step is 0.025. From 0.49 one click gives 0.515 and the next changes nothing; 0.03 falls to
    // 0.005 and stays there, so the radius does not reach zero.
    const Case cases[] = {
        {0.49f, true, 0.515f, 0.515f},
        {0.03f, false, 0.005f, 0.005f},
        {0.1f, true, 0.125f, 0.15f},
        {0.1f, false, 0.075f, 0.05f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Start);
        TfrFreeSpot frame;
        frame.svStimulus->SetRadius(c.Start);
        QPushButton *button = c.Plus ? frame.btnPlus : frame.btnMinus;
        button->click();
        EXPECT_FLOAT_EQ(frame.svStimulus->Radius(), c.Once);
        button->click();
        EXPECT_FLOAT_EQ(frame.svStimulus->Radius(), c.Twice);
    }
}

TEST(FreeSpot, ShowAngleSwitchesTheAngleText)
{
    TfrFreeSpot frame;
    EXPECT_EQ(frame.cbShowAngle->text(), QStringLiteral("Show Angle"));
    frame.cbShowAngle->click();
    EXPECT_TRUE(frame.svStimulus->ShowFlags().Contains(ssfAngle));
    EXPECT_TRUE(frame.svStimulus->ShowFlags().Contains(ssfTransparent));
    // The second click takes away the angle flag alone; the view's other flags have to survive
    // both changes.
    frame.cbShowAngle->click();
    EXPECT_FALSE(frame.svStimulus->ShowFlags().Contains(ssfAngle));
    EXPECT_TRUE(frame.svStimulus->ShowFlags().Contains(ssfTransparent));
}

TEST(FreeSpot, SendHandsTheSpotToTheHost)
{
    TfrFreeSpot frame;
    frame.btnSend->click(); // no host: nothing happens

    int calls = 0;
    frame.OnSend = [&](TfrFreeSpot *Sender, int Code, float X, float Y, float Radius) {
        ++calls;
        EXPECT_EQ(Sender, &frame);
        EXPECT_EQ(Code, 0);
        EXPECT_FLOAT_EQ(X, 0.25f);
        EXPECT_FLOAT_EQ(Y, -0.75f);
        EXPECT_FLOAT_EQ(Radius, 0.2f);
    };
    frame.svStimulus->SetSpot(0.25f, -0.75f, 0.2f, 0, 0);
    frame.btnSend->click();
    // The checks inside the handler prove nothing if it is not called, so the calls are counted.
    EXPECT_EQ(calls, 1);
}

} // namespace
